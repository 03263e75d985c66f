// Files the program keeps for itself between runs (the description cache): read only where no
// other user can have put them, replaced under a lock that runs sharing them take in turn.
#pragma once

#include <string>

namespace lomarix::platform {

// A file that the program keeps for itself between runs (the description cache), read only
// where no other user can have made or changed it: a plain file of the running user or root
// that only they may write, in a directory that others cannot replace it in (it and every
// directory above it: of the user or root, and sticky where others may write), the rules of a
// configured TMPDIR. Nothing that is not a plain file is opened for reading, so a FIFO at the
// path cannot block the run. kRefused and kUnreadable say why in `why`, in one line.
enum class KeptFileRead { kRead, kMissing, kRefused, kUnreadable };
KeptFileRead ReadKeptFile(const std::string& path, std::string& bytes, std::string& why);

// An exclusive lock for the steps in which runs read, merge and replace a kept file: taken on
// a lock file beside it (a dot, its name and ".lock"; made with mode 0600, used only when it is
// a plain file of the running user or root), waited for up to wait_seconds, held while the
// object lives and removed with it. Meanwhile a terminating signal waits, so that a run ends
// with the file old or new and no lock or temporary file left; the kernel drops the lock
// however a holder ends.
class KeptFileLock {
 public:
  KeptFileLock(const std::string& path, unsigned wait_seconds);
  ~KeptFileLock();
  KeptFileLock(const KeptFileLock&) = delete;
  KeptFileLock& operator=(const KeptFileLock&) = delete;
  bool held() const { return held_; }
  // Why it is not held, in one line.
  const std::string& why() const { return why_; }
  // While held: puts the bytes in the file's place at once (written beside it, flushed,
  // renamed), readable as any file the user makes. False when the file is unchanged.
  bool Replace(const std::string& bytes);

 private:
  std::string path_;
  std::string lock_;
  bool held_ = false;
  std::string why_;
#if defined(_WIN32)
  void* handle_ = nullptr;
#else
  int fd_ = -1;
#endif
};

}  // namespace lomarix::platform
