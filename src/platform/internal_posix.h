// What the POSIX sources of this folder share; no other folder includes it.
#pragma once

#include <sys/types.h>

#include <climits>
#include <string>

namespace lomarix::platform {

constexpr const char* kNullDevice = "/dev/null";

// Installs the handlers that end the children with the program and remove what must not
// outlive it (once).
void CatchTerminatingSignals();
// True once the program ends on a signal: no further child may start.
bool EndingOnSignal();
// The children being waited for, whose process groups a terminating signal kills.
void NoteChild(pid_t pid);
void ForgetChild(pid_t pid);

// The directories removed with everything in them on every way out, signals included: the
// private temporary directory (three levels deep) and the worker threads' root (two).
enum class RemovedOnExit { kPrivateDir, kWorkerRoot };
// Makes the directory of a mkdtemp pattern as the one of its kind (in the place of one made
// before); its path without a trailing separator, or "" when it cannot be made.
std::string MakeDirRemovedOnExit(const std::string& pattern, RemovedOnExit kind);
bool HasDirRemovedOnExit(RemovedOnExit kind);

// The environment as the program got it, for the children (see SettleTimeZone).
char** ChildEnvironment();

// The file being written to replace another (CreateReplacement), removed the same way while
// it is noted. Its path is absolute and shorter than kNotedPathMax.
constexpr std::size_t kNotedPathMax = PATH_MAX;
bool ReplacementNoted();
void NoteReplacement(const std::string& path);
void ForgetReplacement();

// Writes the bytes to a new file beside `path`, as readable as any other file, and renames it
// over `path` once they are on the disk; false (and no new file left) when any step fails.
bool WriteTempAndRename(const std::string& path, const std::string& bytes);

}  // namespace lomarix::platform
