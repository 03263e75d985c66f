// Directories on POSIX (Linux).
#include "platform/directory.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>

namespace lomarix::platform {

// Directory work done straight on Linux system calls: moving between directories, making and
// removing them, and listing what they hold. Removal runs through RemoveEntriesOf, which recurses
// on open descriptors, while RemoveTree and EmptyDir decide which directory is opened for it.
// Listing reads a directory live or packs it into a snapshot with a kind byte per name, and
// DirectorySearch filters either source through SearchTakes. That filter looks links up relative
// to the working directory, so the directory must stay the same while a search runs.
std::string CurrentDir() {
  std::vector<char> buffer(PATH_MAX);
  // PATH_MAX is only a first guess: a longer path fails with ERANGE and the buffer doubles, 4096
  // to 8192 bytes on Linux, until it fits.
  while (getcwd(buffer.data(), buffer.size()) == nullptr) {
    if (errno != ERANGE) return ".";
    buffer.resize(buffer.size() * 2);
  }
  return buffer.data();
}

bool ChangeDirectory(const std::string& path) { return chdir(path.c_str()) == 0; }

bool ChangeDrive(int) { return true; }

namespace {

// Empties the directory open as dir_fd (which it takes over), walking down by descriptors, so
// that a link planted anywhere in the tree is removed and never followed.
bool RemoveEntriesOf(int dir_fd) {
  // On success the stream owns the descriptor and closedir releases it; after a failure it still
  // has to be closed here.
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
      // O_NOFOLLOW covers the time since the lookup: a link that has replaced the directory makes
      // this open fail.
      int sub = openat(dirfd(dir), name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
      if (sub < 0 && errno == EACCES) {
        // An unpacker may leave a directory that its owner cannot read.
        fchmodat(dirfd(dir), name, 0700, 0);
        sub = openat(dirfd(dir), name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
      }
      if (sub < 0 || !RemoveEntriesOf(sub)) ok = false;
      // Tried even when the subdirectory was not fully emptied; it then fails and the loop goes on
      // with the siblings. The name is still valid, since the recursion reads from a stream of its
      // own.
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
  // The result can be dropped: rmdir refuses a directory that still holds something, so it decides
  // the outcome.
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

std::string MakeUniqueDir(const std::string& parent, const std::string& prefix) {
  std::string pattern = parent + prefix + "XXXXXX";
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back('\0');
  // mkdtemp overwrites the six X's in place, hence the writable buffer with its own NUL.
  if (mkdtemp(buffer.data()) == nullptr) return "";
  return std::string(buffer.data()) + "/";
}

bool MakePrivateDirectory(const std::string& path) { return mkdir(path.c_str(), 0700) == 0; }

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
  // stat follows a link to its target, so a dangling link fails here and is left out.
  return stat(name, &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace

bool DirectorySnapshot::Read(const std::string& dir) {
  records_.clear();
  read_ = false;
  DIR* handle = opendir(dir.c_str());
  if (handle == nullptr) return false;
  for (;;) {
    // readdir returns null both at the end and on an error; only errno tells them apart, so it is
    // cleared before each call.
    errno = 0;
    dirent* entry = readdir(handle);
    if (entry == nullptr) break;
    if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) continue;
    records_ += KindByte(entry->d_type);
    // The extra byte is the NUL that ends the record: a regular file "a.txt" takes 7 bytes, and
    // Next moves from 0 to 7.
    records_.append(entry->d_name, std::strlen(entry->d_name) + 1);
  }
  // Taken before closedir, which could change errno.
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

// Only the address is kept, so the snapshot must outlive the search and not be read again
// meanwhile.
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
    // The caller's string also receives the names that are skipped, so after false it may hold one
    // of them.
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

}  // namespace lomarix::platform
