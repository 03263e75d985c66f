// Child programs: started without a shell, fenced in by limits of their own, waited for.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace lomarix::platform {

// What a child may use. The child always runs with standard input on the null device, in a
// session of its own without a controlling terminal, with no descriptor of ours but 0, 1, 2.
struct ChildLimits {
  unsigned seconds = 60;          // then its whole process group is killed; 0: no limit
  std::uint64_t file_bytes = 0;   // largest file it may write; 0: no limit of ours
  // What it may add to its working directory in all, its files and those below counted
  // together; then its whole process group is killed. 0: no limit.
  std::uint64_t written_bytes = 0;
};

// Where a child runs, set for the child alone so that the program's own working directory
// and standard streams never change for it (other threads may start children meanwhile): its
// working directory (empty: ours), and its output and errors to the null device.
struct ChildPlace {
  std::string working_dir;
  bool quiet = false;
};

// RunProgram's result when the time limit ended the child.
constexpr int kChildTimedOut = -2;
// RunProgram's result when the child was ended for what it wrote in all (written_bytes).
constexpr int kChildWroteTooMuch = -3;

// Runs a program synchronously: argv[0] is the program path (no search of the command path;
// a relative one resolves against the child's working directory). Never through a shell.
// Returns the exit status, 128 + the signal number when the child was killed, -1 when it
// could not be started, kChildTimedOut and kChildWroteTooMuch. The limits are the child's
// alone: nothing of the program's own changes while it starts.
int RunProgram(const std::vector<std::string>& argv, const ChildLimits& limits,
               const ChildPlace& place = ChildPlace());

#if defined(_WIN32)
// One argument of a Windows command line, quoted so that the C runtime splits it back into
// the same bytes.
std::string QuoteArgument(const std::string& argument);
#endif

}  // namespace lomarix::platform
