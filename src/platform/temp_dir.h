// The program's temporary directories: private ones, removed with their contents on every way
// out, and configured ones made safe for fixed names.
#pragma once

#include <string>

namespace lomarix::platform {

// Creates a private directory (mode 0700) under the system's temporary directory, removed
// with its contents when the program ends (ExitProcess, a normal exit or a terminating
// signal). Returns its path with a trailing separator, or "" when it cannot be made; `why`
// then says why in one line where there is more to say. On POSIX the environment's TMPDIR,
// when it is set, must pass the checks of PrepareConfiguredTempDir.
std::string MakePrivateTempDir(std::string& why);

// A configured temporary directory, made safe for fixed names: one that is ours and that no
// one else can write to is used as it is; one that others can write to but not take entries
// from (a sticky directory such as /tmp, owned by us or by root) is used through a private
// directory made inside it as MakePrivateTempDir makes one. Any other is refused: the result
// is "" and `why` says why in one line. Otherwise the result ends in the separator.
std::string PrepareConfiguredTempDir(const std::string& configured, std::string& why);

// A private directory (mode 0700) inside `parent` for the program's worker threads, removed
// with everything in it (two levels deep) on every way out, signals included. Its path with
// a trailing separator, or "" when it cannot be made.
std::string MakeWorkerRoot(const std::string& parent);

}  // namespace lomarix::platform
