// Files on POSIX (Linux).
#include "platform/files.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <ctime>
#include <vector>

namespace lomarix::platform {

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

namespace {

// Adds the owner's write permission; false when the file does not exist or cannot be changed.
bool ClearReadOnly(const std::string& path) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0) return false;
  return chmod(path.c_str(), (st.st_mode & 07777) | S_IWUSR) == 0;
}

}  // namespace

bool DeleteFileForced(const std::string& path) {
  if (DeleteFile(path)) return true;
  if (!ClearReadOnly(path)) return true;
  return DeleteFile(path);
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

bool CopyWithFlags(const std::string& from, const std::string& to, int flags, bool same_mode) {
  int in = open(from.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return false;
  mode_t mode = 0600;
  struct stat st;
  if (same_mode && fstat(in, &st) == 0) mode = st.st_mode & 0777;
  int out = open(to.c_str(), flags, mode);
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
  return CopyWithFlags(from, to, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, false);
}

// With the original's permissions, so that a copy that takes the original's place later
// needs no change of mode then.
bool CopyToNewFile(const std::string& from, const std::string& to) {
  return CopyWithFlags(from, to, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, true);
}

bool ReadSmallFile(const std::string& path, std::size_t limit, std::string& bytes,
                   unsigned& mode) {
  int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st;
  bool ok = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size >= 0 &&
            static_cast<std::uint64_t>(st.st_size) <= limit;
  if (ok) {
    // Room for one byte more than the size tells a file that grew since.
    std::size_t size = static_cast<std::size_t>(st.st_size);
    bytes.resize(size + 1);
    std::size_t have = 0;
    while (ok && have < size) {
      ssize_t got = read(fd, &bytes[have], bytes.size() - have);
      if (got < 0 && errno == EINTR) continue;
      ok = got > 0;
      if (ok) have += static_cast<std::size_t>(got);
    }
    ok = ok && have == size;
    bytes.resize(have);
    mode = st.st_mode & 0777;
  }
  close(fd);
  return ok;
}

bool WriteNewFile(const std::string& path, const std::string& bytes, unsigned mode) {
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode & 0777);
  if (fd < 0) return false;
  const char* at = bytes.data();
  std::size_t left = bytes.size();
  bool ok = true;
  while (ok && left > 0) {
    ssize_t put = write(fd, at, left);
    if (put < 0 && errno == EINTR) continue;
    ok = put > 0;
    if (ok) {
      at += put;
      left -= static_cast<std::size_t>(put);
    }
  }
  if (close(fd) != 0) ok = false;
  return ok;
}

std::FILE* CreateNewFile(const std::string& path) {
  int fd = open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return nullptr;
  std::FILE* file = fdopen(fd, "w+b");
  if (file == nullptr) close(fd);
  return file;
}

std::FILE* RewriteOwnFile(const std::string& path) {
  int fd = open(path.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return nullptr;
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != geteuid() ||
      st.st_nlink != 1) {
    close(fd);
    return nullptr;
  }
  std::FILE* file = fdopen(fd, "r+b");
  if (file == nullptr) close(fd);
  return file;
}

// Emptying the file first would give its blocks back only to take them again: a description
// of the same length is written over the old one.
bool CutAtPosition(std::FILE* file) {
  if (std::fflush(file) != 0) return false;
  off_t at = ftello(file);
  struct stat st;
  int fd = fileno(file);
  if (at < 0 || fstat(fd, &st) != 0) return false;
  return st.st_size <= at || ftruncate(fd, at) == 0;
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

namespace {

bool IdentityAt(int dir_fd, const char* name, FileIdentity& identity) {
  struct stat st;
  if (fstatat(dir_fd, name, &st, 0) != 0) return false;
  identity.size = static_cast<std::uint64_t>(st.st_size);
  identity.modified_ns = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
  identity.changed_ns = static_cast<std::int64_t>(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec;
  identity.inode = static_cast<std::uint64_t>(st.st_ino);
  identity.device = static_cast<std::uint64_t>(st.st_dev);
  return true;
}

}  // namespace

bool OpenDirectory::Identity(const std::string& name, FileIdentity& identity) const {
  return IdentityAt(fd_ < 0 ? AT_FDCWD : fd_, name.c_str(), identity);
}

bool GetFileIdentity(const std::string& path, FileIdentity& identity) {
  return IdentityAt(AT_FDCWD, path.c_str(), identity);
}

bool PathExists(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0 || errno != ENOENT;
}

bool IsDirectory(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string LastErrorText() { return std::strerror(errno); }

std::string PrepareDirectoryOf(const std::string& path) {
  std::string::size_type slash = path.find_last_of('/');
  if (slash == std::string::npos || slash == 0) return "";
  std::string dir = path.substr(0, slash);
  struct stat st;
  if (stat(dir.c_str(), &st) == 0 || errno != ENOENT) return "";
  std::string::size_type up = dir.find_last_of('/');
  std::string parent = up == std::string::npos ? "." : up == 0 ? "/" : dir.substr(0, up);
  // Only a directory of the user's own gets one more: elsewhere (/var/cache) the directory is
  // made by whoever owns the place, with the owner and permissions meant for it.
  if (stat(parent.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != geteuid()) {
    return dir + " does not exist";
  }
  if (mkdir(dir.c_str(), 0777) != 0 && errno != EEXIST) return dir + ": " + std::strerror(errno);
  return "";
}

}  // namespace lomarix::platform
