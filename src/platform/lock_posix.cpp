// Locks on POSIX (Linux): flock on a file or on a directory itself.
#include "platform/lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>

namespace lomarix::platform {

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

}  // namespace lomarix::platform
