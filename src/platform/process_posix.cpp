// The process on POSIX (Linux): terminating signals, the removal of what must not outlive it,
// its end, its memory and its own path.
#include "platform/process.h"

#include <fcntl.h>
#include <pthread.h>
#include <semaphore.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/sysinfo.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>
#include <vector>

#include "platform/directory.h"
#include "platform/internal_posix.h"

extern char** environ;

namespace lomarix::platform {

namespace {

// The private temporary directory is an OS resource that must go on every way out, signals
// included, so its path lives here in a fixed buffer.
char g_private_dir[PATH_MAX] = "";

struct LinuxDirent {
  unsigned long long d_ino;
  long long d_off;
  unsigned short d_reclen;
  unsigned char d_type;
  char d_name[1];
};

// Removes what a directory holds, `depth` levels down (the add mode's work directory holds
// the archive's copy and what its packer left).
void EmptyDirectory(int dir_fd, int depth) {
  alignas(8) char buffer[4096];
  long got;
  // Removing entries while the directory is read is safe: those not yet read still come.
  while ((got = syscall(SYS_getdents64, dir_fd, buffer, sizeof buffer)) > 0) {
    for (long at = 0; at < got;) {
      auto* entry = reinterpret_cast<LinuxDirent*>(buffer + at);
      at += entry->d_reclen;
      const char* name = entry->d_name;
      if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) continue;
      if (unlinkat(dir_fd, name, 0) == 0) continue;
      if (depth > 0) {
        int sub = openat(dir_fd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (sub >= 0) {
          EmptyDirectory(sub, depth - 1);
          close(sub);
        }
      }
      unlinkat(dir_fd, name, AT_REMOVEDIR);
    }
  }
}

// Plain system calls only, no allocation and no lock: this also runs while another thread is
// stopped at any point of its work, inside malloc or stdio included. `depth` levels of
// subdirectories go with it.
bool RemoveTreeQuietly(int parent_fd, const char* path, int depth) {
  int dir_fd = openat(parent_fd, path, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (dir_fd >= 0) {
    EmptyDirectory(dir_fd, depth);
    close(dir_fd);
  }
  return unlinkat(parent_fd, path, AT_REMOVEDIR) == 0 || errno == ENOENT;
}

// The worker threads' directories: the root, and in it one per worker with one per job.
char g_worker_root[PATH_MAX] = "";
// A file being written to replace another (CreateReplacement), absolute.
char g_replacement[PATH_MAX] = "";

// Set once the program ends on a signal: no further child may start.
std::atomic<int> g_terminating{0};

void RemovePrivateDir() {
  // Children killed a moment ago may still be writing, and a worker thread may still be
  // between two steps: what they leave goes on the next pass.
  for (int pass = 0; pass < 200; ++pass) {
    bool gone = true;
    if (g_worker_root[0] != '\0') gone = RemoveTreeQuietly(AT_FDCWD, g_worker_root, 2);
    if (g_private_dir[0] != '\0') gone = RemoveTreeQuietly(AT_FDCWD, g_private_dir, 3) && gone;
    if (gone || !g_terminating.load()) break;
    timespec pause_for{0, 5 * 1000 * 1000};
    nanosleep(&pause_for, nullptr);
  }
  g_worker_root[0] = '\0';
  g_private_dir[0] = '\0';
  if (g_replacement[0] != '\0') unlink(g_replacement);
  g_replacement[0] = '\0';
}

// The process groups of the children being waited for; a terminating signal ends them with
// the program, since a child in a session of its own no longer gets the terminal's Ctrl-C.
constexpr int kMaxChildren = 64;
std::atomic<pid_t> g_children[kMaxChildren];

// Kills the children's process groups and waits (without reaping: their waiter may still do
// that) until each child is gone, so that none writes into TMPDIR while it is removed.
void KillChildren() {
  for (auto& slot : g_children) {
    pid_t pid = slot.load();
    if (pid > 0) kill(-pid, SIGKILL);
  }
  for (auto& slot : g_children) {
    pid_t pid = slot.load();
    if (pid <= 0) continue;
    siginfo_t info{};
    while (waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOWAIT) != 0 && errno == EINTR) {
    }
  }
}

constexpr int kTerminatingSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

// While a step that must not be cut in half runs, a terminating signal is only noted.
std::atomic<int> g_hold_signals{0};
std::atomic<int> g_held_signal{0};
// The handler only hands the signal over; the watcher thread does the cleanup.
sem_t g_wake;
std::atomic<int> g_wake_signal{0};

[[noreturn]] void TerminateOn(int sig) {
  g_terminating.store(1);
  KillChildren();
  RemovePrivateDir();
  signal(sig, SIG_DFL);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, sig);
  pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
  raise(sig);
  _exit(128 + sig);
}

void* WatchSignals(void*) {
  for (;;) {
    while (sem_wait(&g_wake) != 0) {
    }
    int sig = g_wake_signal.load();
    if (sig != 0) TerminateOn(sig);
  }
}

void OnTerminatingSignal(int sig) {
  if (g_hold_signals.load()) {
    g_held_signal.store(sig);
    return;
  }
  g_wake_signal.store(sig);
  sem_post(&g_wake);
  // The thread that was interrupted stays here, so that it cannot go on with a half-removed
  // temporary directory or exit first; the watcher ends the process.
  for (;;) pause();
}

void StartSignalWatch() {
  sem_init(&g_wake, 0, 0);
  // The watcher never takes a terminating signal itself: they reach the working threads,
  // whose handler wakes it.
  sigset_t block, old;
  sigemptyset(&block);
  for (int sig : kTerminatingSignals) sigaddset(&block, sig);
  pthread_sigmask(SIG_BLOCK, &block, &old);
  pthread_t thread;
  if (pthread_create(&thread, nullptr, WatchSignals, nullptr) == 0) pthread_detach(thread);
  pthread_sigmask(SIG_SETMASK, &old, nullptr);

  struct sigaction action {};
  action.sa_handler = OnTerminatingSignal;
  sigemptyset(&action.sa_mask);
  for (int sig : kTerminatingSignals) sigaddset(&action.sa_mask, sig);
  for (int sig : kTerminatingSignals) sigaction(sig, &action, nullptr);
  // A write past a file-size limit set from outside fails as a full disk does, and is
  // reported as such, rather than ending the program before it has cleaned up.
  signal(SIGXFSZ, SIG_IGN);
}

}  // namespace

void CatchTerminatingSignals() {
  static std::once_flag once;
  std::call_once(once, StartSignalWatch);
}

bool EndingOnSignal() { return g_terminating.load() != 0; }

void NoteChild(pid_t pid) {
  for (auto& slot : g_children) {
    pid_t empty = 0;
    if (slot.compare_exchange_strong(empty, pid)) return;
  }
}

void ForgetChild(pid_t pid) {
  for (auto& slot : g_children) {
    pid_t mine = pid;
    if (slot.compare_exchange_strong(mine, 0)) return;
  }
}

namespace {

// Makes the directory of a mkdtemp pattern and stores its name in `slot`, for the removal at
// exit. The handlers come first, and a signal waits while the directory is made and its name
// stored: one that came in between would leave the directory behind.
bool MakeRecordedTempDir(const std::string& pattern, char (&slot)[PATH_MAX]) {
  CatchTerminatingSignals();
  sigset_t block, old;
  sigemptyset(&block);
  for (int sig : kTerminatingSignals) sigaddset(&block, sig);
  pthread_sigmask(SIG_BLOCK, &block, &old);
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back('\0');
  bool made = mkdtemp(buffer.data()) != nullptr;
  if (made) std::strcpy(slot, buffer.data());
  pthread_sigmask(SIG_SETMASK, &old, nullptr);
  return made;
}

char (&SlotOf(RemovedOnExit kind))[PATH_MAX] {
  return kind == RemovedOnExit::kPrivateDir ? g_private_dir : g_worker_root;
}

}  // namespace

std::string MakeDirRemovedOnExit(const std::string& pattern, RemovedOnExit kind) {
  char (&slot)[PATH_MAX] = SlotOf(kind);
  if (pattern.size() >= sizeof slot) return "";
  if (!MakeRecordedTempDir(pattern, slot)) return "";
  static std::once_flag private_once;
  static std::once_flag workers_once;
  std::call_once(kind == RemovedOnExit::kPrivateDir ? private_once : workers_once,
                 [] { std::atexit(RemovePrivateDir); });
  return slot;
}

bool HasDirRemovedOnExit(RemovedOnExit kind) { return SlotOf(kind)[0] != '\0'; }

bool ReplacementNoted() { return g_replacement[0] != '\0'; }

void NoteReplacement(const std::string& path) {
  std::memcpy(g_replacement, path.c_str(), path.size() + 1);
}

void ForgetReplacement() { g_replacement[0] = '\0'; }

void HoldTerminatingSignals() {
  CatchTerminatingSignals();
  g_held_signal.store(0);
  g_hold_signals.store(1);
}

void ReleaseTerminatingSignals() {
  g_hold_signals.store(0);
  int held = g_held_signal.exchange(0);
  if (held != 0) {
    std::fflush(stdout);
    TerminateOn(held);
  }
}

void LeaveTerminatingSignalsToMainThread() {
  sigset_t block;
  sigemptyset(&block);
  for (int sig : kTerminatingSignals) sigaddset(&block, sig);
  pthread_sigmask(SIG_BLOCK, &block, nullptr);
}

[[noreturn]] void ExitProcess(int code) {
  std::fflush(stdout);
  // Unpackers that worker threads started must not write on into what is removed next.
  g_terminating.store(1);
  KillChildren();
  RemovePrivateDir();
  std::exit(code);
}

namespace {
std::vector<char*>* given_environment = nullptr;
}  // namespace

void SettleTimeZone() {
  if (std::getenv("TZ") != nullptr || given_environment != nullptr) return;
  // The strings stay: setenv only grows the array, it does not free what it held.
  given_environment = new std::vector<char*>;
  for (char** at = environ; *at != nullptr; ++at) given_environment->push_back(*at);
  given_environment->push_back(nullptr);
  // What an unset TZ means to the C library, named.
  if (setenv("TZ", ":/etc/localtime", 0) != 0) return;
  tzset();
}

char** ChildEnvironment() {
  return given_environment != nullptr ? given_environment->data() : environ;
}

std::uint64_t FreeMemory() {
  // MemAvailable is what the kernel can hand out without swapping.
  if (FILE* meminfo = std::fopen("/proc/meminfo", "r")) {
    char line[256];
    unsigned long long kib = 0;
    bool found = false;
    while (std::fgets(line, sizeof line, meminfo) != nullptr) {
      if (std::sscanf(line, "MemAvailable: %llu kB", &kib) == 1) {
        found = true;
        break;
      }
    }
    std::fclose(meminfo);
    if (found) return kib * 1024ULL;
  }
  struct sysinfo info;
  if (sysinfo(&info) == 0) return static_cast<std::uint64_t>(info.freeram) * info.mem_unit;
  return 0;
}

std::string OwnProgramPath(const char* argv0) {
  std::vector<char> buffer(PATH_MAX);
  ssize_t got = readlink("/proc/self/exe", buffer.data(), buffer.size() - 1);
  if (got > 0) return std::string(buffer.data(), static_cast<size_t>(got));
  std::string name = argv0 != nullptr ? argv0 : "lomarix";
  if (name.find('/') == std::string::npos) {
    const char* path = std::getenv("PATH");
    std::string dirs = path != nullptr ? path : "";
    size_t start = 0;
    while (start <= dirs.size()) {
      size_t end = dirs.find(':', start);
      if (end == std::string::npos) end = dirs.size();
      std::string candidate = dirs.substr(start, end - start);
      if (candidate.empty()) candidate = ".";
      candidate += "/" + name;
      if (access(candidate.c_str(), X_OK) == 0) {
        name = candidate;
        break;
      }
      start = end + 1;
    }
  }
  if (!name.empty() && name[0] != '/') name = CurrentDir() + "/" + name;
  if (realpath(name.c_str(), buffer.data()) != nullptr) return buffer.data();
  return name;
}

}  // namespace lomarix::platform
