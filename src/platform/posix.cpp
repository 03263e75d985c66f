// The platform services on POSIX (Linux).
#include "platform/os.h"
#include "platform/posix_children.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <poll.h>
#include <pthread.h>
#include <semaphore.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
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

extern char** environ;

namespace lomarix::platform {

const char* const kNullDevice = "/dev/null";
const char* const kSystemConfigDir = "/etc/lomarix/";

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

void AddChild(pid_t pid) {
  for (auto& slot : g_children) {
    pid_t empty = 0;
    if (slot.compare_exchange_strong(empty, pid)) return;
  }
}

void DropChild(pid_t pid) {
  for (auto& slot : g_children) {
    pid_t mine = pid;
    if (slot.compare_exchange_strong(mine, 0)) return;
  }
}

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

void CatchTerminatingSignals() {
  static std::once_flag once;
  std::call_once(once, StartSignalWatch);
}

int saved_stdout = -1;
int saved_stderr = -1;

}  // namespace

void CatchSignalsBeforeChildren() { CatchTerminatingSignals(); }
bool EndingOnSignal() { return g_terminating.load() != 0; }
void NoteChild(pid_t pid) { AddChild(pid); }
void ForgetChild(pid_t pid) { DropChild(pid); }

std::string CurrentDir() {
  std::vector<char> buffer(PATH_MAX);
  while (getcwd(buffer.data(), buffer.size()) == nullptr) {
    if (errno != ERANGE) return ".";
    buffer.resize(buffer.size() * 2);
  }
  return buffer.data();
}

bool ChangeDirectory(const std::string& path) { return chdir(path.c_str()) == 0; }

bool ChangeDrive(int) { return true; }

std::FILE* OpenFile(const std::string& path, const char* mode) {
  return std::fopen(path.c_str(), mode);
}

bool IsPlainFile(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

namespace {

// A FIFO would block the open until someone writes to it, so the open does not wait; only a
// regular file is then kept, back in blocking mode. -1 for anything else.
int OpenRegularForReading(const std::string& path) {
  int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return -1;
  struct stat st;
  int flags = fcntl(fd, F_GETFL);
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || flags < 0 ||
      fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

}  // namespace

bool CanOpenForReading(const std::string& path) {
  int fd = OpenRegularForReading(path);
  if (fd < 0) return false;
  close(fd);
  return true;
}

std::FILE* OpenForReading(const std::string& path) {
  int fd = OpenRegularForReading(path);
  if (fd < 0) return nullptr;
  std::FILE* file = fdopen(fd, "rb");
  if (file == nullptr) close(fd);
  return file;
}

EntryKind KindOf(const std::string& path) {
  struct stat st;
  if (lstat(path.c_str(), &st) != 0) return EntryKind::kMissing;
  if (S_ISREG(st.st_mode)) return EntryKind::kFile;
  if (S_ISDIR(st.st_mode)) return EntryKind::kDirectory;
  if (S_ISLNK(st.st_mode)) return EntryKind::kLink;
  return EntryKind::kOther;
}

namespace {

// Empties the directory open as dir_fd (which it takes over), walking down by descriptors, so
// that a link planted anywhere in the tree is removed and never followed.
bool RemoveEntriesOf(int dir_fd) {
  DIR* dir = fdopendir(dir_fd);
  if (dir == nullptr) {
    close(dir_fd);
    return false;
  }
  bool ok = true;
  while (dirent* entry = readdir(dir)) {
    const char* name = entry->d_name;
    if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) continue;
    struct stat st;
    if (fstatat(dirfd(dir), name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
    if (S_ISDIR(st.st_mode)) {
      int sub = openat(dirfd(dir), name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
      if (sub < 0 && errno == EACCES) {
        // An unpacker may leave a directory that its owner cannot read.
        fchmodat(dirfd(dir), name, 0700, 0);
        sub = openat(dirfd(dir), name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
      }
      if (sub < 0 || !RemoveEntriesOf(sub)) ok = false;
      if (unlinkat(dirfd(dir), name, AT_REMOVEDIR) != 0) ok = false;
    } else if (unlinkat(dirfd(dir), name, 0) != 0) {
      ok = false;
    }
  }
  closedir(dir);
  return ok;
}

}  // namespace

bool RemoveTree(const std::string& path) {
  struct stat st;
  if (lstat(path.c_str(), &st) != 0) return errno == ENOENT;
  if (!S_ISDIR(st.st_mode)) return unlink(path.c_str()) == 0 || errno == ENOENT;
  int fd = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0 && errno == EACCES) {
    chmod(path.c_str(), 0700);
    fd = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  }
  if (fd >= 0) RemoveEntriesOf(fd);
  return rmdir(path.c_str()) == 0 || errno == ENOENT;
}

bool EmptyDir(const std::string& path) {
  // A trailing separator would make the kernel follow a link in the last place.
  std::string dir = path;
  while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
  int fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  return fd >= 0 && RemoveEntriesOf(fd);
}

std::string FollowLinks(const std::string& path) {
  std::string at = path;
  // The kernel's own limit of links in one path.
  for (int hops = 0; hops < 40; ++hops) {
    struct stat st;
    if (lstat(at.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return at;
    std::vector<char> text(static_cast<std::size_t>(st.st_size > 0 ? st.st_size : PATH_MAX) + 1);
    ssize_t got = readlink(at.c_str(), text.data(), text.size());
    if (got <= 0 || static_cast<std::size_t>(got) >= text.size()) return "";
    std::string target(text.data(), static_cast<std::size_t>(got));
    if (target[0] != '/') {
      std::size_t slash = at.rfind('/');
      target = (slash == std::string::npos ? std::string() : at.substr(0, slash + 1)) + target;
    }
    at = target;
  }
  return "";
}

bool DeleteFile(const std::string& path) { return unlink(path.c_str()) == 0; }

bool ClearReadOnly(const std::string& path) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0) return false;
  return chmod(path.c_str(), (st.st_mode & 07777) | S_IWUSR) == 0;
}

bool MakeSymbolicLink(const std::string& target, const std::string& link) {
  return symlink(target.c_str(), link.c_str()) == 0;
}

bool RenameFile(const std::string& from, const std::string& to) {
  return rename(from.c_str(), to.c_str()) == 0;
}

namespace {

bool CopyByHand(int in, int out) {
  char buffer[65536];
  for (;;) {
    ssize_t got = read(in, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return got == 0;
    for (ssize_t done = 0; done < got;) {
      ssize_t put = write(out, buffer + done, got - done);
      if (put < 0 && errno == EINTR) continue;
      if (put <= 0) return false;
      done += put;
    }
  }
}

// False only on a real failure; where the kernel cannot copy between the two files, the
// copy is done by hand from wherever the kernel stopped.
bool CopyInKernel(int in, int out) {
  for (;;) {
    ssize_t got = copy_file_range(in, nullptr, out, nullptr, 1 << 30, 0);
    if (got > 0) continue;
    if (got == 0) return true;
    if (errno == EINTR) continue;
    if (errno == EXDEV || errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP) {
      return CopyByHand(in, out);
    }
    return false;
  }
}

}  // namespace

namespace {

bool CopyWithFlags(const std::string& from, const std::string& to, int flags) {
  int in = open(from.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return false;
  int out = open(to.c_str(), flags, 0600);
  if (out < 0) {
    close(in);
    return false;
  }
  // A clone shares the blocks (btrfs, XFS); else the kernel copies without a trip through
  // our buffers; a plain read/write loop is the last resort.
  bool ok = ioctl(out, FICLONE, in) == 0 || CopyInKernel(in, out);
  close(in);
  if (close(out) != 0) ok = false;
  return ok;
}

}  // namespace

bool CopyFile(const std::string& from, const std::string& to) {
  return CopyWithFlags(from, to, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC);
}

bool CopyToNewFile(const std::string& from, const std::string& to) {
  return CopyWithFlags(from, to, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC);
}

std::FILE* CreateNewFile(const std::string& path) {
  int fd = open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return nullptr;
  std::FILE* file = fdopen(fd, "w+b");
  if (file == nullptr) close(fd);
  return file;
}

std::string MakeUniqueDir(const std::string& parent, const std::string& prefix) {
  std::string pattern = parent + prefix + "XXXXXX";
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back('\0');
  if (mkdtemp(buffer.data()) == nullptr) return "";
  return std::string(buffer.data()) + "/";
}

bool MoveOver(const std::string& from, const std::string& to) {
  struct stat old_st;
  if (lstat(to.c_str(), &old_st) != 0 || !S_ISREG(old_st.st_mode)) return false;
  std::string source = from;
  std::string beside;
  // A file of another file system goes first into a new file beside the target, so that the
  // last step is still a rename.
  struct stat from_st;
  if (stat(from.c_str(), &from_st) != 0) return false;
  if (from_st.st_dev != old_st.st_dev) {
    std::size_t slash = to.rfind('/');
    std::string dir = slash == std::string::npos ? "" : to.substr(0, slash + 1);
    std::string name = slash == std::string::npos ? to : to.substr(slash + 1);
    beside = dir + "." + name + ".XXXXXX";
    std::vector<char> buffer(beside.begin(), beside.end());
    buffer.push_back('\0');
    int fd = mkstemp(buffer.data());
    if (fd < 0) return false;
    close(fd);
    beside = buffer.data();
    if (!CopyFile(from, beside)) {
      unlink(beside.c_str());
      return false;
    }
    source = beside;
  }
  // Best effort: an owner can only be given by root, and a change of owner clears the
  // set-id bits, so the mode comes after it.
  if (geteuid() == 0 && chown(source.c_str(), old_st.st_uid, old_st.st_gid) != 0) {
    old_st.st_mode &= 0777;
  }
  chmod(source.c_str(), old_st.st_mode & 07777);
  if (rename(source.c_str(), to.c_str()) != 0) {
    if (!beside.empty()) unlink(beside.c_str());
    return false;
  }
  return true;
}

namespace {

// A temporary file of its own beside the path, made exclusively; -1 when none can be made.
int CreateTempBeside(const std::string& path, std::string& temp) {
  std::size_t slash = path.rfind('/');
  std::size_t base = slash == std::string::npos ? 0 : slash + 1;
  std::string pattern = path.substr(0, base) + "." + path.substr(base) + ".XXXXXX";
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back('\0');
  int fd = mkstemp(buffer.data());
  if (fd >= 0) temp = buffer.data();
  return fd;
}

}  // namespace

namespace {

// mkstemp makes a file for its owner alone; a report or page is as readable as any other file.
bool MakeReadableAsAnyFile(int fd) {
  mode_t mask = umask(0);
  umask(mask);
  return fchmod(fd, 0666 & ~mask) == 0;
}

bool WriteTempAndRename(const std::string& path, const std::string& bytes) {
  std::string temp;
  int fd = CreateTempBeside(path, temp);
  if (fd < 0) return false;
  bool ok = MakeReadableAsAnyFile(fd);
  const char* at = bytes.data();
  std::size_t left = bytes.size();
  while (ok && left > 0) {
    ssize_t written = write(fd, at, left);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) {
      ok = false;
      break;
    }
    at += written;
    left -= static_cast<std::size_t>(written);
  }
  if (ok && fsync(fd) != 0) ok = false;
  if (close(fd) != 0) ok = false;
  if (ok && rename(temp.c_str(), path.c_str()) != 0) ok = false;
  if (!ok) unlink(temp.c_str());
  return ok;
}

}  // namespace

// A signal waits until the temporary file is renamed or gone: else every Ctrl-C or SIGTERM
// that met the write left one more hidden file beside the report or the cache.
bool WriteFileAtomically(const std::string& path, const std::string& bytes) {
  HoldTerminatingSignals();
  bool ok = WriteTempAndRename(path, bytes);
  ReleaseTerminatingSignals();
  return ok;
}

std::FILE* CreateReplacement(const std::string& path, std::string& temp) {
  if (g_replacement[0] != '\0') return nullptr;
  // Recorded as an absolute path: the removal on a signal must not depend on the directory
  // the program is in by then.
  std::string absolute = path;
  if (absolute.empty() || absolute[0] != '/') absolute = CurrentDir() + "/" + absolute;
  if (absolute.size() + 8 >= sizeof g_replacement) return nullptr;
  HoldTerminatingSignals();
  std::FILE* file = nullptr;
  int fd = CreateTempBeside(absolute, temp);
  if (fd >= 0) {
    std::memcpy(g_replacement, temp.c_str(), temp.size() + 1);
    if (MakeReadableAsAnyFile(fd)) file = fdopen(fd, "wb");
    if (file == nullptr) {
      close(fd);
      unlink(g_replacement);
      g_replacement[0] = '\0';
    }
  }
  ReleaseTerminatingSignals();
  return file;
}

bool PutReplacement(const std::string& temp, const std::string& path) {
  HoldTerminatingSignals();
  bool ok = false;
  int fd = open(temp.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd >= 0) {
    ok = fsync(fd) == 0;
    close(fd);
  }
  if (ok) ok = IsPlainFile(path) ? MoveOver(temp, path) : rename(temp.c_str(), path.c_str()) == 0;
  if (!ok) unlink(temp.c_str());
  g_replacement[0] = '\0';
  ReleaseTerminatingSignals();
  return ok;
}

bool IsReplaceableFile(const std::string& path) {
  struct stat st;
  if (lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_nlink != 1) return false;
  return faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) == 0;
}

void DiscardReplacement(const std::string& temp) {
  HoldTerminatingSignals();
  unlink(temp.c_str());
  g_replacement[0] = '\0';
  ReleaseTerminatingSignals();
}

bool CanCreateBeside(const std::string& path) {
  HoldTerminatingSignals();
  std::string temp;
  int fd = CreateTempBeside(path, temp);
  if (fd >= 0) {
    close(fd);
    unlink(temp.c_str());
  }
  ReleaseTerminatingSignals();
  return fd >= 0;
}

namespace {

// Where every reading class has the read bit, the file can be opened, so its size is known
// from the one lookup; only where a bit is missing does opening it tell whether the rule "a file
// that cannot be opened gets size 0" applies.
bool MayDenyReading(const struct stat& st) { return (st.st_mode & 0444) != 0444; }

FileDate LocalDate(time_t when) {
  FileDate date;
  std::tm local{};
  if (localtime_r(&when, &local) == nullptr) return date;
  date.day = static_cast<unsigned>(local.tm_mday);
  date.month = static_cast<unsigned>(local.tm_mon + 1);
  date.year = static_cast<unsigned>(local.tm_year + 1900);
  return date;
}

FileFacts FactsAt(int dir_fd, const char* name) {
  FileFacts facts;
  struct stat st;
  if (fstatat(dir_fd, name, &st, 0) != 0) return facts;
  facts.date = LocalDate(st.st_mtime);
  if (!MayDenyReading(st)) {
    facts.opened = true;
    facts.size = static_cast<std::uint64_t>(st.st_size);
    return facts;
  }
  int fd = openat(dir_fd, name, O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return facts;
  struct stat opened;
  if (fstat(fd, &opened) == 0) {
    facts.opened = true;
    facts.size = static_cast<std::uint64_t>(opened.st_size);
    facts.date = LocalDate(opened.st_mtime);
  }
  close(fd);
  return facts;
}

}  // namespace

FileFacts GetFileFacts(const std::string& path) { return FactsAt(AT_FDCWD, path.c_str()); }

OpenDirectory::OpenDirectory(const std::string& path)
    : fd_(open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {}

OpenDirectory::~OpenDirectory() {
  if (fd_ >= 0) close(fd_);
}

FileFacts OpenDirectory::Facts(const std::string& name) const {
  return FactsAt(fd_ < 0 ? AT_FDCWD : fd_, name.c_str());
}

bool OpenDirectory::Identity(const std::string& name, FileIdentity& identity) const {
  struct stat st;
  if (fstatat(fd_ < 0 ? AT_FDCWD : fd_, name.c_str(), &st, 0) != 0) return false;
  identity.size = static_cast<std::uint64_t>(st.st_size);
  identity.modified_ns = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
  identity.changed_ns = static_cast<std::int64_t>(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec;
  identity.inode = static_cast<std::uint64_t>(st.st_ino);
  identity.device = static_cast<std::uint64_t>(st.st_dev);
  return true;
}

bool PathExists(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0 || errno != ENOENT;
}

bool IsDirectory(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

namespace {

// A snapshot's kind bytes: what the directory entry's type tells without a lookup.
constexpr char kKindRegular = 'f';
constexpr char kKindLookUp = 'l';  // a symbolic link, or a type the file system did not give
constexpr char kKindOther = 'o';

char KindByte(unsigned char type) {
  if (type == DT_REG) return kKindRegular;
  if (type == DT_LNK || type == DT_UNKNOWN) return kKindLookUp;
  return kKindOther;
}

// Whether an entry of the current directory counts as one of its regular files.
bool SearchTakes(const char* name, char kind) {
  if (name[0] == '.') return false;
  if (kind == kKindRegular) return true;
  if (kind != kKindLookUp) return false;
  struct stat st;
  return stat(name, &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace

bool DirectorySnapshot::Read(const std::string& dir) {
  records_.clear();
  read_ = false;
  DIR* handle = opendir(dir.c_str());
  if (handle == nullptr) return false;
  for (;;) {
    errno = 0;
    dirent* entry = readdir(handle);
    if (entry == nullptr) break;
    if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) continue;
    records_ += KindByte(entry->d_type);
    records_.append(entry->d_name, std::strlen(entry->d_name) + 1);
  }
  read_ = errno == 0;
  closedir(handle);
  records_.shrink_to_fit();
  return read_;
}

struct DirectorySearch::State {
  DIR* dir = nullptr;
  bool failed = false;
  const DirectorySnapshot* snapshot = nullptr;
  std::size_t at = 0;
};

DirectorySearch::DirectorySearch() : state_(new State) {
  state_->dir = opendir(".");
  state_->failed = state_->dir == nullptr;
}

DirectorySearch::DirectorySearch(const DirectorySnapshot& snapshot) : state_(new State) {
  state_->snapshot = &snapshot;
  state_->failed = !snapshot.IsRead();
}

bool DirectorySearch::Failed() const { return state_->failed; }

DirectorySearch::~DirectorySearch() {
  if (state_->dir != nullptr) closedir(state_->dir);
}

bool DirectorySearch::Next(std::string& name) {
  State& s = *state_;
  if (s.snapshot != nullptr) {
    char kind;
    while (s.snapshot->Next(s.at, name, &kind)) {
      if (SearchTakes(name.c_str(), kind)) return true;
    }
    return false;
  }
  if (s.dir == nullptr) return false;
  for (;;) {
    errno = 0;
    dirent* entry = readdir(s.dir);
    if (entry == nullptr) {
      if (errno != 0) s.failed = true;
      return false;
    }
    if (!SearchTakes(entry->d_name, KindByte(entry->d_type))) continue;
    name = entry->d_name;
    return true;
  }
}

std::vector<std::string> RegularFilesIn(const std::string& dir) {
  std::vector<std::string> names;
  DIR* handle = opendir(dir.c_str());
  if (handle == nullptr) return names;
  int dir_fd = dirfd(handle);
  while (dirent* entry = readdir(handle)) {
    bool regular = entry->d_type == DT_REG;
    if (entry->d_type == DT_UNKNOWN) {
      struct stat st;
      regular =
          fstatat(dir_fd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode);
    }
    if (regular) names.emplace_back(entry->d_name);
  }
  closedir(handle);
  return names;
}

std::vector<std::string> EntriesIn(const std::string& dir) {
  std::vector<std::string> names;
  DIR* handle = opendir(dir.c_str());
  if (handle == nullptr) return names;
  while (dirent* entry = readdir(handle)) {
    if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) continue;
    names.emplace_back(entry->d_name);
  }
  closedir(handle);
  return names;
}

DirectoryLock::DirectoryLock(const std::string& dir) {
  fd_ = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd_ < 0) return;
  while (flock(fd_, LOCK_EX) != 0) {
    if (errno == EINTR) continue;
    close(fd_);
    fd_ = -1;
    return;
  }
}

DirectoryLock::~DirectoryLock() {
  if (fd_ >= 0) close(fd_);
}

LockResult LockFileExclusive(const std::string& path, unsigned wait_seconds) {
  // Without waiting on the open: a FIFO planted as the lock would block it.
  int fd = open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0644);
  // A list in a directory this user cannot write: another user's lock file can still be
  // locked when it can be read.
  if (fd < 0 && (errno == EACCES || errno == EROFS)) {
    fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  }
  struct stat st;
  if (fd < 0) {
    return lstat(path.c_str(), &st) == 0 ? LockResult::kUnavailable : LockResult::kNoPlace;
  }
  // A directory, a FIFO or a device there is no lock file that another run would take.
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    return LockResult::kUnavailable;
  }
  struct timespec start;
  clock_gettime(CLOCK_MONOTONIC, &start);
  for (;;) {
    if (flock(fd, LOCK_EX | LOCK_NB) == 0) return LockResult::kTaken;  // fd stays open
    if (errno != EWOULDBLOCK && errno != EINTR) {
      close(fd);
      return LockResult::kUnavailable;
    }
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    long long waited_ms =
        (now.tv_sec - start.tv_sec) * 1000LL + (now.tv_nsec - start.tv_nsec) / 1000000;
    if (waited_ms >= wait_seconds * 1000LL) {
      close(fd);
      return LockResult::kBusy;
    }
    struct timespec pause = {0, 100 * 1000 * 1000};
    nanosleep(&pause, nullptr);
  }
}

void HideStandardStreams() {
  std::fflush(stdout);
  std::fflush(stderr);
  saved_stdout = dup(1);
  saved_stderr = dup(2);
  int null_fd = open(kNullDevice, O_WRONLY);
  if (null_fd >= 0) {
    dup2(null_fd, 1);
    dup2(null_fd, 2);
    close(null_fd);
  }
}

void RestoreStandardStreams() {
  std::fflush(stdout);
  std::fflush(stderr);
  if (saved_stdout >= 0) {
    dup2(saved_stdout, 1);
    close(saved_stdout);
    saved_stdout = -1;
  }
  if (saved_stderr >= 0) {
    dup2(saved_stderr, 2);
    close(saved_stderr);
    saved_stderr = -1;
  }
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

std::string MakePrivateDirIn(std::string base) {
  if (base.size() > 1 && base.back() == '/') base.pop_back();
  std::string pattern = base + "/lomarix.XXXXXX";
  if (pattern.size() >= sizeof g_private_dir) return "";
  if (!MakeRecordedTempDir(pattern, g_private_dir)) return "";
  static std::once_flag once;
  std::call_once(once, [] { std::atexit(RemovePrivateDir); });
  return std::string(g_private_dir) + "/";
}

bool OwnedBySafeUser(const struct stat& st) { return st.st_uid == 0 || st.st_uid == geteuid(); }
bool OthersMayWrite(const struct stat& st) { return (st.st_mode & (S_IWGRP | S_IWOTH)) != 0; }

enum class TempDirKind { kOurs, kSticky, kRefused };

// Whether no other user can swap or plant entries in a temporary directory: kOurs for one of
// ours that only we may write to, kSticky for one that others may write to but not take
// entries from, else kRefused with `why`. `real` is its real path, so that no link on the way
// can be turned somewhere else after the check.
TempDirKind CheckTempDir(const std::string& shown, std::string& real, std::string& why) {
  std::vector<char> buffer(PATH_MAX);
  if (realpath(shown.c_str(), buffer.data()) == nullptr) {
    why = shown + ": " + std::strerror(errno);
    return TempDirKind::kRefused;
  }
  real = buffer.data();
  struct stat st;
  if (stat(real.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
    why = shown + ": not a directory";
    return TempDirKind::kRefused;
  }
  // Every directory above it: a user who may rename entries there could swap it for another.
  for (std::string above = real; above != "/";) {
    std::size_t slash = above.rfind('/');
    above = slash == 0 ? "/" : above.substr(0, slash);
    struct stat up;
    if (stat(above.c_str(), &up) != 0) continue;
    if (!OwnedBySafeUser(up)) {
      why = above + " belongs to another user";
      return TempDirKind::kRefused;
    }
    if (OthersMayWrite(up) && (up.st_mode & S_ISVTX) == 0) {
      why = above + " can be written by other users";
      return TempDirKind::kRefused;
    }
  }
  if (st.st_uid == geteuid() && !OthersMayWrite(st)) return TempDirKind::kOurs;
  if (!OwnedBySafeUser(st)) {
    why = shown + " belongs to another user (make it yourself with mode 0700, or leave TMPDIR unset)";
    return TempDirKind::kRefused;
  }
  if ((st.st_mode & S_ISVTX) == 0) {
    why = shown + " can be written by other users and is not sticky (chmod 0700 or +t)";
    return TempDirKind::kRefused;
  }
  return TempDirKind::kSticky;
}

}  // namespace

std::string MakePrivateTempDir(std::string& why) {
  const char* base = std::getenv("TMPDIR");
  if (base == nullptr || base[0] != '/') return MakePrivateDirIn("/tmp");
  // An inherited TMPDIR (kept by su, or set by another user's profile) is checked as a
  // configured one is: its owner could otherwise swap the private directory for their own.
  std::string shown = base;
  if (shown.size() > 1 && shown.back() == '/') shown.pop_back();
  std::string real;
  if (CheckTempDir(shown, real, why) == TempDirKind::kRefused) {
    why = "TMPDIR in the environment: " + why;
    return "";
  }
  std::string made = MakePrivateDirIn(real);
  if (made.empty()) why = shown + ": no private directory can be made in it: " + std::strerror(errno);
  return made;
}

std::string PrepareConfiguredTempDir(const std::string& configured, std::string& why) {
  std::string shown = configured;
  if (shown.size() > 1 && shown.back() == '/') shown.pop_back();
  std::string real;
  switch (CheckTempDir(shown, real, why)) {
    case TempDirKind::kRefused:
      return "";
    case TempDirKind::kOurs:
      return configured;
    case TempDirKind::kSticky:
      break;
  }
  std::string made = MakePrivateDirIn(real);
  if (made.empty()) why = shown + ": no private directory can be made in it: " + std::strerror(errno);
  return made;
}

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

std::string MakeWorkerRoot(const std::string& parent) {
  std::string pattern = parent;
  if (!pattern.empty() && pattern.back() != '/') pattern += '/';
  pattern += "lomarix-workers.XXXXXX";
  if (pattern.size() >= sizeof g_worker_root || g_worker_root[0] != '\0') return "";
  if (!MakeRecordedTempDir(pattern, g_worker_root)) return "";
  static bool registered = false;
  if (!registered) std::atexit(RemovePrivateDir);
  registered = true;
  return std::string(g_worker_root) + "/";
}

bool MakePrivateDirectory(const std::string& path) { return mkdir(path.c_str(), 0700) == 0; }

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

}  // namespace lomarix::platform
