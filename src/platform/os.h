// The operating-system services the program needs, behind one small interface.
// Only the files of this folder include OS headers.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace lomarix::platform {

#if defined(_WIN32)
// Drive letters, '\' paths and names that ignore case: the DOS rules hold as they are.
constexpr bool kDosFileSystem = true;
constexpr char kSeparator = '\\';
#else
// One tree under '/', names that keep their case.
constexpr bool kDosFileSystem = false;
// The path separator; the routine names of the program call it "backslash".
constexpr char kSeparator = '/';
#endif
// The null device.
extern const char* const kNullDevice;
// Where a system-wide configuration lives when none sits next to the program, with a
// trailing separator; "" where the system has no such place.
extern const char* const kSystemConfigDir;

// Absolute path of the working directory: "/" at the root on POSIX; "X:\path", root
// "X:\", on Windows.
std::string CurrentDir();
bool ChangeDirectory(const std::string& path);
// Makes drive 0 (A) to 25 (Z) the current one; always true where there are no drives.
bool ChangeDrive(int drive);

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
// Removes whatever the path names: a file, link, FIFO or device is unlinked, a directory goes
// with everything below it. Symbolic links are removed, never followed. A missing path is no
// error; false when something is left.
bool RemoveTree(const std::string& path);
// Removes everything a directory holds and keeps the directory, links removed and never
// followed. False when the path is no directory itself (a link to one included) or when
// something is left.
bool EmptyDir(const std::string& path);
// The path that a chain of symbolic links leads to, whether or not that exists: a relative
// link text counts from the link's own directory. The path itself when it is no link; "" for
// a loop or a link that cannot be read.
std::string FollowLinks(const std::string& path);

// Whether the program may follow the chain of symbolic links at a path, as the kernel's
// protected_symlinks would in a shared directory: each link was made by the running user, or
// by the owner of the directory it sits in and leads to a place that owner may write itself.
// So a link that someone else planted in a directory they may write never makes the program
// read or write through it where they could not.
enum class LinkTrust { kTrusted, kMadeByOther, kOutOfReach };
struct LinkCheck {
  LinkTrust trust = LinkTrust::kTrusted;
  std::string link;    // the link that is not followed
  std::string target;  // where it leads (kOutOfReach)
};
LinkCheck CheckLinks(const std::string& path);

// Deletes a file; false when it could not be deleted.
bool DeleteFile(const std::string& path);
// Adds the owner's write permission; false when the file does not exist or cannot be changed.
bool ClearReadOnly(const std::string& path);
bool RenameFile(const std::string& from, const std::string& to);
// Creates a symbolic link at `link` (never over an existing name); false when it cannot.
bool MakeSymbolicLink(const std::string& target, const std::string& link);
bool CopyFile(const std::string& from, const std::string& to);
// For the fixed names the program makes in TMPDIR: the file is made afresh, never over an
// existing name and never through a link. nullptr (or false) when it cannot be.
std::FILE* CreateNewFile(const std::string& path);
bool CopyToNewFile(const std::string& from, const std::string& to);
// Makes a new directory of its own (mode 0700) in `parent` (which ends in the separator),
// named `prefix` and a unique tail; its path with the separator, or "" when none can be made.
std::string MakeUniqueDir(const std::string& parent, const std::string& prefix);
// Puts `from` in the place of `to` at once, with the permissions (and, where allowed, the
// owner) that `to` had; across file systems through a copy beside `to`. False when `to` is
// unchanged.
bool MoveOver(const std::string& from, const std::string& to);
// Replaces a file with the given bytes so that a reader sees the old file or the whole new
// one, never a part: a temporary file beside it, flushed to disk, renamed over it. False when
// a step failed; the temporary file is then gone again.
bool WriteFileAtomically(const std::string& path, const std::string& bytes);
// A file written whole beside `path` before it takes its place, so that a run cut short
// leaves the old file (or none), never a part of the new one. The new file is readable as any
// file the user makes; until PutReplacement it is removed on every way out, a terminating
// signal included. One at a time; nullptr when none can be made.
std::FILE* CreateReplacement(const std::string& path, std::string& temp);
// Flushes the finished replacement to disk and puts it in the place of `path`, with the
// permissions (and, where allowed, the owner) of the file there. False when `path` is
// unchanged; the replacement is then gone.
bool PutReplacement(const std::string& temp, const std::string& path);
// Removes a replacement that is not to be used.
void DiscardReplacement(const std::string& temp);
// True when a replacement can take the file's place without changing what it means: a plain
// file of one name that the running user may write.
bool IsReplaceableFile(const std::string& path);
// True when a file can be made beside the path (one is made and removed again).
bool CanCreateBeside(const std::string& path);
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

// False only when nothing at all has the name (a file that cannot be read still exists).
bool PathExists(const std::string& path);
// True when the path names a directory.
bool IsDirectory(const std::string& path);

// A directory held open, so that the facts of its files cost one lookup of the name each
// instead of a walk of the whole path.
class OpenDirectory {
 public:
  explicit OpenDirectory(const std::string& path);
  ~OpenDirectory();
  OpenDirectory(const OpenDirectory&) = delete;
  OpenDirectory& operator=(const OpenDirectory&) = delete;
  bool IsOpen() const { return fd_ >= 0; }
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

// Names of the regular files in a directory (symbolic links are not followed), as stored.
std::vector<std::string> RegularFilesIn(const std::string& dir);

// What a child may use. The child always runs with standard input on the null device, in a
// session of its own without a controlling terminal, with no descriptor of ours but 0, 1, 2.
struct ChildLimits {
  unsigned seconds = 60;          // then its whole process group is killed; 0: no limit
  std::uint64_t file_bytes = 0;   // largest file it may write; 0: no limit of ours
  // What it may add to its working directory in all, its files and those below counted
  // together; then its whole process group is killed. 0: no limit.
  std::uint64_t written_bytes = 0;
};

// For a child started by one of several threads at once, where the program's own working
// directory and standard streams cannot be changed for it: its working directory (empty:
// ours), and its output and errors to the null device.
struct ChildPlace {
  std::string working_dir;
  bool quiet = false;
};

// Whether RunProgram takes working_dir and quiet, so that children can be run from several
// threads at once.
#if defined(_WIN32)
constexpr bool kParallelChildren = false;
#else
constexpr bool kParallelChildren = true;
#endif

// A private directory (mode 0700) inside `parent` for the program's worker threads, removed
// with everything in it (two levels deep) on every way out, signals included. Its path with
// a trailing separator, or "" when it cannot be made.
std::string MakeWorkerRoot(const std::string& parent);
// Creates a directory of mode 0700; false when it cannot be made.
bool MakePrivateDirectory(const std::string& path);
// The calling thread leaves the terminating signals to the main thread, whose handler does
// the cleanup.
void LeaveTerminatingSignalsToMainThread();

// RunProgram's result when the time limit ended the child.
constexpr int kChildTimedOut = -2;
// RunProgram's result when the child was ended for what it wrote in all (written_bytes).
constexpr int kChildWroteTooMuch = -3;

// Names of every entry of a directory but "." and "..", as stored, in directory order.
std::vector<std::string> EntriesIn(const std::string& dir);

// An exclusive lock (flock) on the file at the path, created when missing (mode 0644, never
// through a symbolic link). Tried again until wait_seconds have passed. The lock lasts until
// the process ends; the kernel drops it however the process ends, and child programs do not
// inherit it. kUnavailable: something is at the path that cannot be locked (a directory, a
// link, a FIFO, a file that cannot be opened); kNoPlace: nothing is there and no lock file
// can be made (a directory that may not be written, or none).
enum class LockResult { kTaken, kBusy, kUnavailable, kNoPlace };
LockResult LockFileExclusive(const std::string& path, unsigned wait_seconds);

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

// Runs a program synchronously: argv[0] is the program path (no search of the command path;
// a relative one resolves against the working directory). Never through a shell.
// Returns the exit status, 128 + the signal number when the child was killed, -1 when it
// could not be started, kChildTimedOut and kChildWroteTooMuch. The limits are the child's
// alone: nothing of the program's own changes while it starts.
int RunProgram(const std::vector<std::string>& argv, const ChildLimits& limits);
// The same with the child's own working directory and output (see kParallelChildren).
int RunProgram(const std::vector<std::string>& argv, const ChildLimits& limits,
               const ChildPlace& place);

#if defined(_WIN32)
// One argument of a Windows command line, quoted so that the C runtime splits it back into
// the same bytes.
std::string QuoteArgument(const std::string& argument);
#endif

// Point standard output and error at the null device, and back. Always used in pairs.
void HideStandardStreams();
void RestoreStandardStreams();

// Bytes of memory still available to the program.
std::uint64_t FreeMemory();

// The program's own path (the real file behind any symbolic link).
std::string OwnProgramPath(const char* argv0);

// Creates a private directory (mode 0700) under the system's temporary directory, removed
// with its contents when the program ends (ExitProcess, a normal exit or a terminating
// signal). Returns its path with a trailing separator, or "" when it cannot be made; `why`
// then says why in one line where there is more to say. On POSIX the environment's TMPDIR,
// when it is set, must pass the checks of PrepareConfiguredTempDir.
std::string MakePrivateTempDir(std::string& why);

// A configured temporary directory, made safe for fixed names: one that is ours and that no
// one else can write to is used as it is; one that others can write to but not take entries
// from (a sticky directory such as /tmp, owned by us or by root) is used through a private
// directory made inside it as MakePrivateTempDir makes one. Any other is refused: the result
// is "" and `why` says why in one line. Otherwise the result ends in the separator.
std::string PrepareConfiguredTempDir(const std::string& configured, std::string& why);

// A terminating signal (interrupt, hang-up, termination, quit) kills the children being
// waited for, removes the private temporary directory and ends the process as the signal
// would; the handler only hands it to a watcher thread, which does that work.
// Between these two such a signal is only noted, and the process ends on it at the release: for a step that must not be cut in half, such as an
// archive that a packer rewrites and that is put back from its copy when the packer fails.
void HoldTerminatingSignals();
void ReleaseTerminatingSignals();

// Flushes standard output, removes the private temporary directory and ends the process.
[[noreturn]] void ExitProcess(int code);

}  // namespace lomarix::platform
