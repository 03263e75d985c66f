// The one way out of the program.
#pragma once

#include <string>

namespace lomarix {

// Prints the message and a newline on standard output and ends the program with code 1.
[[noreturn]] void FatalError(const std::string& message);
// Ends the program; the private temporary directory goes with it.
[[noreturn]] void ExitProgram(int code);
// Deletes a file even when it is read-only; a missing file is no error. Ends the program with
// " Error delete file" when the file exists and cannot be deleted.
void RemoveFile(const std::string& path);

}  // namespace lomarix
