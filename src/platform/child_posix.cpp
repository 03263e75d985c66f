// Child programs on POSIX (Linux): started without a shell, fenced in by limits of their own,
// waited for until they end or a limit ends them.
#include "platform/child.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "platform/internal_posix.h"

extern char** environ;

namespace lomarix::platform {

namespace {

long long MonotonicMs() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<long long>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

// How often the working directory of a child with a bound on what it writes is looked at.
constexpr int kWrittenPollMs = 10;
// Directories below the working directory that count; an unpacker here makes none or few.
constexpr int kWrittenDepth = 8;

// The room the files below a directory take (their length, or the blocks they hold when
// more), links not followed. `dir_fd` is consumed.
std::uint64_t BytesBelow(int dir_fd, int depth) {
  DIR* dir = fdopendir(dir_fd);
  if (dir == nullptr) {
    close(dir_fd);
    return 0;
  }
  std::uint64_t total = 0;
  while (dirent* entry = readdir(dir)) {
    const char* name = entry->d_name;
    if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) continue;
    struct stat st;
    // An entry that went meanwhile counts no more.
    if (fstatat(dirfd(dir), name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
    std::uint64_t held = static_cast<std::uint64_t>(st.st_blocks) * 512;
    std::uint64_t length = st.st_size > 0 ? static_cast<std::uint64_t>(st.st_size) : 0;
    total += length > held ? length : held;
    if (S_ISDIR(st.st_mode) && depth > 0) {
      int sub = openat(dirfd(dir), name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
      if (sub >= 0) total += BytesBelow(sub, depth - 1);
    }
  }
  closedir(dir);
  return total;
}

std::uint64_t BytesIn(const char* dir) {
  int fd = open(dir, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  return fd < 0 ? 0 : BytesBelow(fd, kWrittenDepth);
}

// Everything the child needs between vfork and exec, made ready before: it shares our memory
// and the stack of the thread that starts it, so it may only make plain system calls.
struct ChildSetup {
  char* const* argv = nullptr;
  const char* working_dir = nullptr;  // nullptr: ours
  bool quiet = false;
  bool limit_files = false;
  rlimit files{};
  volatile int failed = 0;  // the errno of the step that failed, written by the child
};

// Signals whose handling the child must not inherit (an ignored signal stays ignored across
// exec), beside every one we catch.
constexpr int kDefaultInChild[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE, SIGXFSZ, SIGCHLD};

[[noreturn]] void FailInChild(ChildSetup& setup) {
  setup.failed = errno != 0 ? errno : EINVAL;
  _exit(127);
}

// The child's own session, input from the null device, its working directory, no descriptor
// of ours beyond 0, 1, 2, default signals, its limit, then the program.
[[noreturn]] void BecomeChild(ChildSetup& setup) {
  struct sigaction default_action {};
  default_action.sa_handler = SIG_DFL;
  sigemptyset(&default_action.sa_mask);
  for (int sig = 1; sig < NSIG; ++sig) {
    struct sigaction now {};
    if (sig == SIGKILL || sig == SIGSTOP || sigaction(sig, nullptr, &now) != 0) continue;
    bool caught = (now.sa_flags & SA_SIGINFO) != 0 ||
                  (now.sa_handler != SIG_DFL && now.sa_handler != SIG_IGN);
    bool listed = false;
    for (int reset : kDefaultInChild) listed = listed || reset == sig;
    if (caught || listed) sigaction(sig, &default_action, nullptr);
  }
  if (setsid() < 0) FailInChild(setup);
  int input = open(kNullDevice, O_RDONLY);
  if (input < 0 || (input != 0 && dup2(input, 0) < 0)) FailInChild(setup);
  if (input != 0) close(input);
  if (setup.quiet) {
    int output = open(kNullDevice, O_WRONLY);
    if (output < 0 || dup2(output, 1) < 0 || dup2(output, 2) < 0) FailInChild(setup);
    if (output > 2) close(output);
  }
  if (setup.working_dir != nullptr && chdir(setup.working_dir) != 0) FailInChild(setup);
#if defined(SYS_close_range)
  if (syscall(SYS_close_range, 3u, ~0u, 0u) != 0)
#endif
  {
    rlimit open_files{};
    rlim_t last = getrlimit(RLIMIT_NOFILE, &open_files) == 0 ? open_files.rlim_cur : 1024;
    if (last == RLIM_INFINITY || last > 65536) last = 65536;
    for (rlim_t fd = 3; fd < last; ++fd) close(static_cast<int>(fd));
  }
  // Lowered for this process only: the program's own writes keep their limit.
  if (setup.limit_files && setrlimit(RLIMIT_FSIZE, &setup.files) != 0) FailInChild(setup);
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  execve(setup.argv[0], setup.argv, ChildEnvironment());
  FailInChild(setup);
}

// Starts the child; its pid, or -1 when it could not be started (the program not found or
// not executable included: the parent goes on only once the child has run it or failed).
pid_t StartChild(ChildSetup& setup) {
  // No signal of ours may reach the child before it has its own handling.
  sigset_t all, old;
  sigfillset(&all);
  pthread_sigmask(SIG_BLOCK, &all, &old);
  pid_t pid = -1;
  // Once the program ends on a signal, a worker thread starts nothing more.
  if (!EndingOnSignal()) {
    pid = vfork();
    if (pid == 0) BecomeChild(setup);
  }
  pthread_sigmask(SIG_SETMASK, &old, nullptr);
  if (pid > 0 && setup.failed != 0) {
    while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
    }
    return -1;
  }
  return pid;
}

enum class WaitEnd { kExited, kTimedOut, kWroteTooMuch };

// Waits for the child's end until the deadline (none when negative); with a bound on what it
// writes, its working directory is looked at every few milliseconds meanwhile.
WaitEnd WaitForExit(pid_t pid, long long deadline_ms, const char* watched, std::uint64_t baseline,
                    std::uint64_t bound) {
  int pidfd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
  WaitEnd end = WaitEnd::kTimedOut;
  for (;;) {
    long long left = deadline_ms < 0 ? -1 : deadline_ms - MonotonicMs();
    if (deadline_ms >= 0 && left <= 0) break;
    if (bound > 0) {
      std::uint64_t now = BytesIn(watched);
      if (now > baseline && now - baseline > bound) {
        end = WaitEnd::kWroteTooMuch;
        break;
      }
      if (left < 0 || left > kWrittenPollMs) left = kWrittenPollMs;
    }
    if (pidfd >= 0) {
      pollfd wait_for{pidfd, POLLIN, 0};
      int ready = poll(&wait_for, 1, left < 0 || left > INT_MAX ? -1 : static_cast<int>(left));
      if (ready > 0) {
        end = WaitEnd::kExited;
        break;
      }
      if (ready < 0 && errno != EINTR) {
        close(pidfd);
        pidfd = -1;
      }
    } else {
      // Kernels before 5.3 have no process descriptors: look every few milliseconds.
      siginfo_t info{};
      if (waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
          info.si_pid == pid) {
        end = WaitEnd::kExited;
        break;
      }
      timespec pause_for{0, 5 * 1000 * 1000};
      nanosleep(&pause_for, nullptr);
    }
  }
  if (pidfd >= 0) close(pidfd);
  // A child that wrote past the bound between two looks has not stayed within it either.
  if (end == WaitEnd::kExited && bound > 0) {
    std::uint64_t now = BytesIn(watched);
    if (now > baseline && now - baseline > bound) end = WaitEnd::kWroteTooMuch;
  }
  return end;
}

}  // namespace

int RunProgram(const std::vector<std::string>& argv, const ChildLimits& limits,
               const ChildPlace& place) {
  if (argv.empty() || argv[0].empty()) return -1;
  CatchTerminatingSignals();
  std::vector<char*> args;
  args.reserve(argv.size() + 1);
  for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);

  // The child gets nothing of ours: standard input from the null device (a password prompt
  // reads end of file instead of our input), a session of its own without a controlling
  // terminal (no prompt on /dev/tty), no descriptor beyond 0, 1 and 2, default signals.
  ChildSetup setup;
  setup.argv = args.data();
  setup.working_dir = place.working_dir.empty() ? nullptr : place.working_dir.c_str();
  setup.quiet = place.quiet;
  if (limits.file_bytes > 0 && getrlimit(RLIMIT_FSIZE, &setup.files) == 0) {
    if (setup.files.rlim_cur == RLIM_INFINITY || setup.files.rlim_cur > limits.file_bytes) {
      setup.files.rlim_cur = static_cast<rlim_t>(limits.file_bytes);
    }
    setup.limit_files = true;
  }
  const char* watched = setup.working_dir != nullptr ? setup.working_dir : ".";
  // What was there before (the configured TMPDIR may hold files of its own) is not counted.
  std::uint64_t baseline = limits.written_bytes > 0 ? BytesIn(watched) : 0;

  // A child that shares our console writes after what we wrote.
  if (!place.quiet) {
    std::fflush(stdout);
    std::fflush(stderr);
  }
  pid_t pid = StartChild(setup);
  if (pid < 0) return -1;
  NoteChild(pid);
  if (EndingOnSignal()) kill(-pid, SIGKILL);

  long long deadline = limits.seconds > 0 ? MonotonicMs() + 1000LL * limits.seconds : -1;
  WaitEnd end = WaitForExit(pid, deadline, watched, baseline, limits.written_bytes);
  // The child is in a process group of its own: whatever it started goes with it.
  if (end != WaitEnd::kExited) kill(-pid, SIGKILL);
  ForgetChild(pid);
  int status = 0;
  pid_t got;
  while ((got = waitpid(pid, &status, 0)) < 0 && errno == EINTR) {
  }
  if (got < 0) return -1;
  if (end == WaitEnd::kTimedOut) return kChildTimedOut;
  if (end == WaitEnd::kWroteTooMuch) return kChildWroteTooMuch;
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return 0;
}

}  // namespace lomarix::platform
