// Files: opening, kinds, facts, copies, renames, links and deletion.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

namespace lomarix::platform {

// std::fopen for a path of this program; on Windows the handle is not inherited by children.
std::FILE* OpenFile(const std::string& path, const char* mode);

// True when the path names a regular file (links followed) that can be opened for reading.
// Nothing else is opened for reading: a FIFO would block, a device would never end.
bool CanOpenForReading(const std::string& path);
// Opens a regular file for reading as bytes; nullptr when it cannot be opened or is none.
std::FILE* OpenForReading(const std::string& path);
// True when the path itself is a regular file: not a symbolic link, FIFO, device or directory.
bool IsPlainFile(const std::string& path);

// What a path names itself, symbolic links not followed.
enum class EntryKind { kMissing, kFile, kDirectory, kLink, kOther };
EntryKind KindOf(const std::string& path);
// False only when nothing at all has the name (a file that cannot be read still exists).
bool PathExists(const std::string& path);
// True when the path names a directory.
bool IsDirectory(const std::string& path);
// The path that a chain of symbolic links leads to, whether or not that exists: a relative
// link text counts from the link's own directory. The path itself when it is no link; "" for
// a loop or a link that cannot be read.
std::string FollowLinks(const std::string& path);

// Deletes one name of the program's own making (a file or a link, never what a link leads
// to); false when it could not be deleted, a missing name included.
bool DeleteFile(const std::string& path);
// Deletes a file of the area even when it is read-only; a missing file is no error. False
// when the file exists and cannot be deleted.
bool DeleteFileForced(const std::string& path);
// Gives `from` the name `to`, replacing a file there.
bool RenameFile(const std::string& from, const std::string& to);
// Creates a symbolic link at `link` (never over an existing name); false when it cannot.
bool MakeSymbolicLink(const std::string& target, const std::string& link);
bool CopyFile(const std::string& from, const std::string& to);
// For the fixed names the program makes in TMPDIR: the file is made afresh, never over an
// existing name and never through a link. nullptr (or false) when it cannot be.
std::FILE* CreateNewFile(const std::string& path);
// Opens a file made by CreateNewFile in a directory of the program's own, to be written again
// from its start: a regular file of the running user with one name, never through a link.
// nullptr when it is not that. Before it is closed, CutAtPosition ends it where the writing did.
std::FILE* RewriteOwnFile(const std::string& path);
// Ends the file at the stream's position, when it is longer; false when it cannot.
bool CutAtPosition(std::FILE* file);
// A copy made afresh, never over an existing name, with the permissions of `from`.
bool CopyToNewFile(const std::string& from, const std::string& to);
// A small file read whole in one go, so that what is checked and what is copied are the same
// bytes: a regular file (no link followed) of at most `limit` bytes, with its permission bits.
// False for anything else, and where the system reads such files through their names alone.
bool ReadSmallFile(const std::string& path, std::size_t limit, std::string& bytes,
                   unsigned& mode);
// CopyToNewFile of bytes read by ReadSmallFile.
bool WriteNewFile(const std::string& path, const std::string& bytes, unsigned mode);

// The system's reason for the last call that failed, in its own words ("Permission denied").
std::string LastErrorText();
// Makes the directory that `path` lies in when it is missing and the one above it is the
// running user's own. "" when the directory is there now; else why it is not, naming it.
std::string PrepareDirectoryOf(const std::string& path);

struct FileDate {
  unsigned day = 0;
  unsigned month = 0;
  unsigned year = 0;
};

// Length and last-write date (local time) of a file. `opened` is false when the file could
// not be opened for reading; the date then comes from the directory entry when there is one.
struct FileFacts {
  bool opened = false;
  std::uint64_t size = 0;
  FileDate date;
};
FileFacts GetFileFacts(const std::string& path);

// A file's identity as far as its metadata tells: a rewrite, a replacement or a touch
// changes at least one field. Times in nanoseconds.
struct FileIdentity {
  std::uint64_t size = 0;
  std::int64_t modified_ns = 0;
  std::int64_t changed_ns = 0;
  std::uint64_t inode = 0;
  std::uint64_t device = 0;
  bool operator==(const FileIdentity& o) const {
    return size == o.size && modified_ns == o.modified_ns && changed_ns == o.changed_ns &&
           inode == o.inode && device == o.device;
  }
};

// False when the file cannot be looked up.
bool GetFileIdentity(const std::string& path, FileIdentity& identity);

// A directory held open, so that the facts of its files cost one lookup of the name each
// instead of a walk of the whole path.
class OpenDirectory {
 public:
  explicit OpenDirectory(const std::string& path);
  ~OpenDirectory();
  OpenDirectory(const OpenDirectory&) = delete;
  OpenDirectory& operator=(const OpenDirectory&) = delete;
  // As GetFileFacts for a file of this directory.
  FileFacts Facts(const std::string& name) const;
  // What tells one version of a file from another; false when it cannot be looked up.
  bool Identity(const std::string& name, FileIdentity& identity) const;

 private:
  int fd_ = -1;
#if defined(_WIN32)
  // Windows has no lookup relative to an open directory: its path, with a separator.
  std::string prefix_;
#endif
};

}  // namespace lomarix::platform
