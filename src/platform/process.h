// The process itself: terminating signals, its end, its memory and its own path.
#pragma once

#include <cstdint>
#include <string>

namespace lomarix::platform {

// A terminating signal (interrupt, hang-up, termination, quit) kills the children being
// waited for, removes the private temporary directory and ends the process as the signal
// would; the handler only hands it to a watcher thread, which does that work.
// Between these two such a signal is only noted, and the process ends on it at the release:
// for a step that must not be cut in half, such as an archive that a packer rewrites and that
// is put back from its copy when the packer fails.
void HoldTerminatingSignals();
void ReleaseTerminatingSignals();
// The calling thread leaves the terminating signals to the main thread, whose handler does
// the cleanup.
void LeaveTerminatingSignalsToMainThread();

// With TZ unset the C library looks at the zone file again on every conversion of a local
// time (libarchive converts each member's date); the zone is named once so that it reads it
// once. The children get the environment as the program got it. Called before any thread.
void SettleTimeZone();

// Flushes standard output, removes the private temporary directory and ends the process.
[[noreturn]] void ExitProcess(int code);

// Bytes of memory still available to the program.
std::uint64_t FreeMemory();

// The program's own path (the real file behind any symbolic link).
std::string OwnProgramPath(const char* argv0);

}  // namespace lomarix::platform
