// Directories: the working directory, reading and emptying directories, making them.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace lomarix::platform {

// Absolute path of the working directory: "/" at the root on POSIX; "X:\path", root
// "X:\", on Windows.
std::string CurrentDir();
bool ChangeDirectory(const std::string& path);
// Makes drive 0 (A) to 25 (Z) the current one; always true where there are no drives.
bool ChangeDrive(int drive);

// Removes whatever the path names: a file, link, FIFO or device is unlinked, a directory goes
// with everything below it. Symbolic links are removed, never followed. A missing path is no
// error; false when something is left.
bool RemoveTree(const std::string& path);
// Removes everything a directory holds and keeps the directory, links removed and never
// followed. False when the path is no directory itself (a link to one included) or when
// something is left.
bool EmptyDir(const std::string& path);

// Makes a new directory of its own (mode 0700) in `parent` (which ends in the separator),
// named `prefix` and a unique tail; its path with the separator, or "" when none can be made.
std::string MakeUniqueDir(const std::string& parent, const std::string& prefix);
// Creates a directory of mode 0700; false when it cannot be made.
bool MakePrivateDirectory(const std::string& path);

// Names of every entry of a directory but "." and "..", as stored, in directory order.
std::vector<std::string> EntriesIn(const std::string& dir);

// The entries of a directory read in one pass, in the order the file system returns them, so
// that several uses share the pass: a 100,000-file area costs tens of milliseconds to read.
// Names are as stored, packed into one buffer (a few bytes per entry beyond the name).
class DirectorySnapshot {
 public:
  // False when the directory cannot be read (then it holds nothing).
  bool Read(const std::string& dir);
  // Whether the last Read could read the directory.
  bool IsRead() const { return read_; }
  // The next entry but "." and ".." from `at` (0 for the first), advancing it; `kind`, when
  // given, gets the entry's kind byte.
  bool Next(std::size_t& at, std::string& name, char* kind = nullptr) const;

 private:
  std::string records_;  // per entry a kind byte, the name and a NUL
  bool read_ = false;
};

// The snapshot's records are the same on every system.
inline bool DirectorySnapshot::Next(std::size_t& at, std::string& name, char* kind) const {
  if (at >= records_.size()) return false;
  std::size_t end = records_.find('\0', at + 1);
  if (end == std::string::npos) return false;
  if (kind != nullptr) *kind = records_[at];
  name.assign(records_, at + 1, end - at - 1);
  at = end + 1;
  return true;
}

// Walks the current directory once, in the order the file system returns it, yielding the
// regular files (symbolic links followed, dangling ones left out) whose names do not begin
// with a dot. Names are as stored.
class DirectorySearch {
 public:
  DirectorySearch();
  // The same walk over a snapshot of the current directory, in place of reading it again.
  explicit DirectorySearch(const DirectorySnapshot& snapshot);
  ~DirectorySearch();
  DirectorySearch(const DirectorySearch&) = delete;
  DirectorySearch& operator=(const DirectorySearch&) = delete;
  // False when there is no further file (or the directory cannot be read).
  bool Next(std::string& name);
  // The directory could not be opened, or reading it failed before its end.
  bool Failed() const;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace lomarix::platform
