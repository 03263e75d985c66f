// Files replaced whole on POSIX (Linux): written beside the old one, flushed, renamed over it.
#include "platform/replace.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/directory.h"
#include "platform/files.h"
#include "platform/internal_posix.h"
#include "platform/process.h"

namespace lomarix::platform {

namespace {

bool MoveOverFile(const std::string& from, const std::string& to) {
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
  // set-id bits, so the mode comes after it. What is already so is not set again.
  bool same_owner = beside.empty() && from_st.st_uid == old_st.st_uid &&
                    from_st.st_gid == old_st.st_gid;
  bool owner_set = false;
  if (!same_owner && geteuid() == 0) {
    if (chown(source.c_str(), old_st.st_uid, old_st.st_gid) != 0) old_st.st_mode &= 0777;
    owner_set = true;
  }
  if (owner_set || !beside.empty() || (from_st.st_mode & 07777) != (old_st.st_mode & 07777)) {
    chmod(source.c_str(), old_st.st_mode & 07777);
  }
  // A rename over the old file, not a swap of names and a delete: ext4 then starts writing the
  // new file out at once, so that a power cut soon after a run leaves the old archive or the
  // new one, not an empty file.
  if (rename(source.c_str(), to.c_str()) != 0) {
    if (!beside.empty()) unlink(beside.c_str());
    return false;
  }
  return true;
}

}  // namespace

bool MoveOver(const std::string& from, const std::string& to) { return MoveOverFile(from, to); }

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

// mkstemp makes a file for its owner alone; a report, page or cache is as readable as any other
// file.
bool MakeReadableAsAnyFile(int fd) {
  mode_t mask = umask(0);
  umask(mask);
  return fchmod(fd, 0666 & ~mask) == 0;
}

}  // namespace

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

// A signal waits until the temporary file is renamed or gone: else every Ctrl-C or SIGTERM
// that met the write left one more hidden file beside the report or the cache.
bool WriteFileAtomically(const std::string& path, const std::string& bytes) {
  HoldTerminatingSignals();
  bool ok = WriteTempAndRename(path, bytes);
  ReleaseTerminatingSignals();
  return ok;
}

std::FILE* CreateReplacement(const std::string& path, std::string& temp) {
  if (ReplacementNoted()) return nullptr;
  // Recorded as an absolute path: the removal on a signal must not depend on the directory
  // the program is in by then.
  std::string absolute = path;
  if (absolute.empty() || absolute[0] != '/') absolute = CurrentDir() + "/" + absolute;
  if (absolute.size() + 8 >= kNotedPathMax) return nullptr;
  HoldTerminatingSignals();
  std::FILE* file = nullptr;
  int fd = CreateTempBeside(absolute, temp);
  if (fd >= 0) {
    NoteReplacement(temp);
    if (MakeReadableAsAnyFile(fd)) file = fdopen(fd, "wb");
    if (file == nullptr) {
      close(fd);
      unlink(temp.c_str());
      ForgetReplacement();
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
  ForgetReplacement();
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
  ForgetReplacement();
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

}  // namespace lomarix::platform
