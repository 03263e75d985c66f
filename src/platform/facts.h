// What the rules of paths, names and child programs take from the system the program runs on.
// The rest of the program asks these questions and never tests for a system itself.
#pragma once

namespace lomarix::platform {

// Drive letters, '\' paths and names that ignore case: the DOS rules hold as they are. Else
// one tree under '/' with names that keep their case.
constexpr bool DosFileSystem() {
#if defined(_WIN32)
  return true;
#else
  return false;
#endif
}

// The path separator; the routine names of the program call it "backslash".
constexpr char PathSeparator() { return DosFileSystem() ? '\\' : '/'; }

// Whether worker threads may run child programs beside each other: on Windows a console
// break ends the one child that runs, so children there run one at a time.
constexpr bool ChildrenFromWorkers() { return !DosFileSystem(); }

// Where a system-wide configuration lives when none sits next to the program, with a
// trailing separator; "" where the system has no such place (a Windows program keeps its
// configuration next to itself, or names it in LOMARIX_CFG).
constexpr const char* SystemConfigDir() { return DosFileSystem() ? "" : "/etc/lomarix/"; }

}  // namespace lomarix::platform
