// Locks that runs sharing a list or a temporary directory take in turn.
#pragma once

#include <string>

namespace lomarix::platform {

// An exclusive lock (flock) on the file at the path, created when missing (mode 0644, never
// through a symbolic link). Tried again until wait_seconds have passed. The lock lasts until
// the process ends; the kernel drops it however the process ends, and child programs do not
// inherit it. kUnavailable: something is at the path that cannot be locked (a directory, a
// link, a FIFO, a file that cannot be opened); kNoPlace: nothing is there and no lock file
// can be made (a directory that may not be written, or none).
enum class LockResult { kTaken, kBusy, kUnavailable, kNoPlace };
LockResult LockFileExclusive(const std::string& path, unsigned wait_seconds);

// An exclusive lock on a directory itself, held while the object lives; it waits as long as
// another process holds it (a holder is bounded by the children's time limit), and the
// kernel drops it however the holder ends. Nothing is locked where the directory cannot be
// opened.
class DirectoryLock {
 public:
  explicit DirectoryLock(const std::string& dir);
  ~DirectoryLock();
  DirectoryLock(const DirectoryLock&) = delete;
  DirectoryLock& operator=(const DirectoryLock&) = delete;

 private:
#if defined(_WIN32)
  void* mutex_ = nullptr;
#else
  int fd_ = -1;
#endif
};

}  // namespace lomarix::platform
