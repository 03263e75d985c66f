// The one way out of the program.
#pragma once

#include <string>

namespace lomarix {

// Prints the message and a newline on standard output and ends the program with code 1.
[[noreturn]] void FatalError(const std::string& message);
// Ends the program; the private temporary directory goes with it.
[[noreturn]] void ExitProgram(int code);

}  // namespace lomarix
