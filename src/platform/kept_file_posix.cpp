// Files the program keeps between runs: read only where no other user can have put them, and
// replaced under a lock that runs sharing them take in turn.
#include "platform/kept_file.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/internal_posix.h"
#include "platform/process.h"

namespace lomarix::platform {

namespace {

bool OfSafeUser(const struct stat& st) { return st.st_uid == 0 || st.st_uid == geteuid(); }
bool OthersMayWrite(const struct stat& st) { return (st.st_mode & (S_IWGRP | S_IWOTH)) != 0; }

std::string DirectoryPart(const std::string& path) {
  std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string NamePart(const std::string& path) {
  std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The directory and every one above it: a user who may rename entries in one of them could
// put a file of their own in the place of ours.
bool SafeDirectoryChain(const std::string& dir, std::string& why) {
  std::vector<char> buffer(PATH_MAX);
  if (realpath(dir.c_str(), buffer.data()) == nullptr) {
    why = dir + ": " + std::strerror(errno);
    return false;
  }
  for (std::string at = buffer.data();;) {
    struct stat st;
    if (stat(at.c_str(), &st) != 0) {
      why = at + ": " + std::strerror(errno);
      return false;
    }
    if (!OfSafeUser(st)) {
      why = at + " belongs to another user";
      return false;
    }
    if (OthersMayWrite(st) && (st.st_mode & S_ISVTX) == 0) {
      why = at + " can be written by other users";
      return false;
    }
    if (at == "/") return true;
    at = DirectoryPart(at);
  }
}

// Why a file opened at the path is not one of ours, or "".
std::string NotOurs(const std::string& path, const struct stat& st) {
  if (!S_ISREG(st.st_mode)) return path + " is not a plain file";
  if (!OfSafeUser(st)) return path + " belongs to another user";
  if (OthersMayWrite(st)) return path + " can be written by other users";
  return "";
}

}  // namespace

KeptFileRead ReadKeptFile(const std::string& path, std::string& bytes, std::string& why) {
  bytes.clear();
  if (!SafeDirectoryChain(DirectoryPart(path), why)) return KeptFileRead::kRefused;
  // Never blocks on a FIFO, never follows a link; what was opened is judged by itself.
  int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) {
    if (errno == ENOENT) return KeptFileRead::kMissing;
    if (errno == ELOOP) {
      why = path + " is a symbolic link";
      return KeptFileRead::kRefused;
    }
    why = path + ": " + std::strerror(errno);
    return KeptFileRead::kUnreadable;
  }
  struct stat st;
  if (fstat(fd, &st) != 0) {
    why = path + ": " + std::strerror(errno);
    close(fd);
    return KeptFileRead::kUnreadable;
  }
  why = NotOurs(path, st);
  if (!why.empty()) {
    close(fd);
    return KeptFileRead::kRefused;
  }
  // Grown by doubling, the buffer would hold up to twice the file, and three times during a
  // move.
  if (S_ISREG(st.st_mode) && st.st_size > 0) bytes.reserve(static_cast<std::size_t>(st.st_size));
  char chunk[65536];
  for (;;) {
    ssize_t got = read(fd, chunk, sizeof chunk);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      why = path + ": " + std::strerror(errno);
      close(fd);
      bytes.clear();
      return KeptFileRead::kUnreadable;
    }
    if (got == 0) break;
    bytes.append(chunk, static_cast<std::size_t>(got));
  }
  close(fd);
  return KeptFileRead::kRead;
}

namespace {

bool SameFile(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

}  // namespace

KeptFileLock::KeptFileLock(const std::string& path, unsigned wait_seconds) : path_(path) {
  std::string dir = DirectoryPart(path);
  if (!SafeDirectoryChain(dir, why_)) return;
  lock_ = (dir == "/" ? "" : dir) + "/." + NamePart(path) + ".lock";
  // A signal from here on waits until the lock file is gone again.
  HoldTerminatingSignals();
  timespec start{};
  clock_gettime(CLOCK_MONOTONIC, &start);
  for (;;) {
    // 0600: a lock file that others can open, they can hold for ever.
    fd_ = open(lock_.c_str(), O_RDWR | O_CREAT | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY,
               0600);
    if (fd_ < 0) {
      why_ = lock_ + ": " + std::strerror(errno);
      return;
    }
    struct stat st;
    if (fstat(fd_, &st) != 0) {
      why_ = lock_ + ": " + std::strerror(errno);
      return;
    }
    why_ = NotOurs(lock_, st);
    if (!why_.empty()) return;
    for (;;) {
      if (flock(fd_, LOCK_EX | LOCK_NB) == 0) break;
      if (errno != EWOULDBLOCK && errno != EINTR) {
        why_ = lock_ + ": " + std::strerror(errno);
        return;
      }
      timespec now{};
      clock_gettime(CLOCK_MONOTONIC, &now);
      long long waited_ms =
          (now.tv_sec - start.tv_sec) * 1000LL + (now.tv_nsec - start.tv_nsec) / 1000000;
      if (waited_ms >= wait_seconds * 1000LL) {
        why_ = lock_ + " is held by another run";
        return;
      }
      timespec pause = {0, 20 * 1000 * 1000};
      nanosleep(&pause, nullptr);
    }
    // The holder before removes the file as it lets go: a lock on a file that no longer
    // has the name is no lock.
    struct stat named;
    if (stat(lock_.c_str(), &named) == 0 && SameFile(named, st)) {
      held_ = true;
      return;
    }
    close(fd_);
    fd_ = -1;
  }
}

KeptFileLock::~KeptFileLock() {
  if (held_) unlink(lock_.c_str());
  if (fd_ >= 0) close(fd_);
  if (!lock_.empty()) ReleaseTerminatingSignals();
}

bool KeptFileLock::Replace(const std::string& bytes) {
  if (!held_) return false;
  return WriteTempAndRename(path_, bytes);
}

}  // namespace lomarix::platform
