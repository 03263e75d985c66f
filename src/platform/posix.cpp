// The platform services on POSIX (Linux).
#include "platform/os.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <signal.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysinfo.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

extern char** environ;

namespace lomarix::platform {

const char* const kNullDevice = "/dev/null";
const char* const kSystemConfigDir = "/etc/lomarix/";

namespace {

// The private temporary directory is an OS resource that must go on every way out, signals
// included, so its path lives here in a fixed buffer that a signal handler may read.
char g_private_dir[PATH_MAX] = "";

void RemovePrivateDir() {
  if (g_private_dir[0] == '\0') return;
  DIR* dir = opendir(g_private_dir);
  if (dir != nullptr) {
    int dir_fd = dirfd(dir);
    while (dirent* entry = readdir(dir)) {
      if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) continue;
      unlinkat(dir_fd, entry->d_name, 0);
    }
    closedir(dir);
  }
  rmdir(g_private_dir);
  g_private_dir[0] = '\0';
}

// While a step that must not be cut in half runs, a terminating signal is only noted here.
volatile sig_atomic_t g_hold_signals = 0;
volatile sig_atomic_t g_held_signal = 0;

void OnTerminatingSignal(int sig) {
  if (g_hold_signals) {
    g_held_signal = sig;
    return;
  }
  RemovePrivateDir();
  signal(sig, SIG_DFL);
  raise(sig);
}

void CatchTerminatingSignals() {
  struct sigaction action {};
  action.sa_handler = OnTerminatingSignal;
  sigemptyset(&action.sa_mask);
  for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) sigaction(sig, &action, nullptr);
}

int saved_stdout = -1;
int saved_stderr = -1;

}  // namespace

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

bool CanOpenForReading(const std::string& path) {
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st;
  bool is_file = fstat(fd, &st) == 0 && !S_ISDIR(st.st_mode);
  close(fd);
  return is_file;
}

std::FILE* OpenForReading(const std::string& path) {
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return nullptr;
  struct stat st;
  if (fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
    close(fd);
    return nullptr;
  }
  std::FILE* file = fdopen(fd, "rb");
  if (file == nullptr) close(fd);
  return file;
}

bool DeleteFile(const std::string& path) { return unlink(path.c_str()) == 0; }

bool ClearReadOnly(const std::string& path) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0) return false;
  return chmod(path.c_str(), (st.st_mode & 07777) | S_IWUSR) == 0;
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

bool CopyFile(const std::string& from, const std::string& to) {
  int in = open(from.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return false;
  int out = open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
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

bool WriteFileAtomically(const std::string& path, const std::string& bytes) {
  std::string temp;
  int fd = CreateTempBeside(path, temp);
  if (fd < 0) return false;
  // mkstemp makes the file for its owner alone; a report is as readable as any other file.
  mode_t mask = umask(0);
  umask(mask);
  bool ok = fchmod(fd, 0666 & ~mask) == 0;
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

bool CanCreateBeside(const std::string& path) {
  std::string temp;
  int fd = CreateTempBeside(path, temp);
  if (fd < 0) return false;
  close(fd);
  unlink(temp.c_str());
  return true;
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

struct DirectorySearch::State {
  DIR* dir = nullptr;
};

DirectorySearch::DirectorySearch() : state_(new State) { state_->dir = opendir("."); }

DirectorySearch::~DirectorySearch() {
  if (state_->dir != nullptr) closedir(state_->dir);
}

bool DirectorySearch::Next(std::string& name) {
  if (state_->dir == nullptr) return false;
  while (dirent* entry = readdir(state_->dir)) {
    if (entry->d_name[0] == '.') continue;
    bool regular;
    if (entry->d_type == DT_REG) {
      regular = true;
    } else if (entry->d_type == DT_LNK || entry->d_type == DT_UNKNOWN) {
      struct stat st;
      regular = stat(entry->d_name, &st) == 0 && S_ISREG(st.st_mode);
    } else {
      regular = false;
    }
    if (!regular) continue;
    name = entry->d_name;
    return true;
  }
  return false;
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

int RunProgram(const std::vector<std::string>& argv) {
  if (argv.empty() || argv[0].empty()) return -1;
  std::vector<char*> args;
  args.reserve(argv.size() + 1);
  for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);
  std::fflush(stdout);
  std::fflush(stderr);
  pid_t pid;
  // glibc's posix_spawn reports a failed exec as its result, so "not started" is exact.
  if (posix_spawn(&pid, args[0], nullptr, nullptr, args.data(), environ) != 0) return -1;
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return 0;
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

std::string MakePrivateTempDir() {
  const char* base = std::getenv("TMPDIR");
  std::string pattern = (base != nullptr && base[0] == '/') ? base : "/tmp";
  if (pattern.size() > 1 && pattern.back() == '/') pattern.pop_back();
  pattern += "/lomarix.XXXXXX";
  if (pattern.size() >= sizeof g_private_dir) return "";
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back('\0');
  if (mkdtemp(buffer.data()) == nullptr) return "";
  std::strcpy(g_private_dir, buffer.data());
  CatchTerminatingSignals();
  std::atexit(RemovePrivateDir);
  return std::string(g_private_dir) + "/";
}

void HoldTerminatingSignals() {
  g_held_signal = 0;
  g_hold_signals = 1;
  CatchTerminatingSignals();
}

void ReleaseTerminatingSignals() {
  g_hold_signals = 0;
  if (g_held_signal != 0) {
    std::fflush(stdout);
    OnTerminatingSignal(g_held_signal);
  }
}

[[noreturn]] void ExitProcess(int code) {
  std::fflush(stdout);
  RemovePrivateDir();
  std::exit(code);
}

}  // namespace lomarix::platform
