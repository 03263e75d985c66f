// Files on Windows.
#include "platform/files.h"

#include "platform/internal_win32.h"

#include <fcntl.h>
#include <io.h>

#include <cstring>

namespace lomarix::platform {

namespace {

// Implements the platform's file operations on Windows through the system's wide calls: paths go
// through Wide() first, and names that come back go through Narrow(). The functions that hand out
// a stdio stream open a system handle and give it to StreamOfHandle, which owns it from then on,
// also on failure. The queries report attributes, date, size or identity and close the handles
// they open before they return. Failures come back as false, nullptr, an empty string or default
// values; LastErrorText words the thread's last system error, so it has to be called before
// another system call replaces that error.
FileDate LocalDate(const FILETIME& written) {
  FileDate date;
  SYSTEMTIME utc;
  SYSTEMTIME local;
  // The zone rules of that day, not of today: a summer date stays a summer date.
  if (FileTimeToSystemTime(&written, &utc) &&
      SystemTimeToTzSpecificLocalTime(nullptr, &utc, &local)) {
    date.day = local.wDay;
    date.month = local.wMonth;
    date.year = local.wYear;
  }
  return date;
}

// Removes just the read-only bit and keeps the others: attributes 0x21 (read-only and archive)
// become 0x20. Windows refuses to delete a file while the bit is set.
bool ClearReadOnly(const std::string& path) {
  std::wstring wide = Wide(path);
  DWORD attributes = GetFileAttributesW(wide.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return false;
  return SetFileAttributesW(wide.c_str(),
                            attributes & ~static_cast<DWORD>(FILE_ATTRIBUTE_READONLY)) != 0;
}

// Links need a privilege on Windows, whose unpackers do not read wildcards in an archive's

}  // namespace

// The mode is translated twice, into access and disposition for the system and into flags for the
// C runtime; the two must agree, or the stream fails on its first read or write. Deletion is not
// shared, so nobody can delete or rename the file while the stream is open.
std::FILE* OpenFile(const std::string& path, const char* mode) {
  // Opened by the system rather than by _wfopen, whose handles every child would inherit.
  const bool update = std::strchr(mode, '+') != nullptr;
  DWORD access = 0;
  DWORD disposition = 0;
  int flags = _O_BINARY;
  switch (mode[0]) {
    case 'r':
      access = GENERIC_READ | (update ? GENERIC_WRITE : 0);
      disposition = OPEN_EXISTING;
      flags |= update ? _O_RDWR : _O_RDONLY;
      break;
    case 'w':
      access = GENERIC_WRITE | (update ? GENERIC_READ : 0);
      // An existing file is emptied here, by the system; _fdopen does not truncate, whatever its
      // mode says.
      disposition = CREATE_ALWAYS;
      flags |= update ? _O_RDWR : _O_WRONLY;
      break;
    case 'a':
      access = GENERIC_WRITE | (update ? GENERIC_READ : 0);
      disposition = OPEN_ALWAYS;
      // _O_APPEND makes the runtime move to the end before each write. OPEN_ALWAYS alone would
      // leave the position at 0 and overwrite the start of an existing file.
      flags |= (update ? _O_RDWR : _O_WRONLY) | _O_APPEND;
      break;
    default:
      return nullptr;
  }
  HANDLE file = CreateFileW(Wide(path).c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                            disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return nullptr;
  // No CloseHandle if this fails: StreamOfHandle has already closed the handle.
  return StreamOfHandle(file, flags, mode);
}

std::FILE* OpenForReading(const std::string& path) {
  // A directory is no file to read.
  DWORD attributes = GetFileAttributesW(Wide(path).c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
    return nullptr;
  }
  return OpenFile(path, "rb");
}

// The entry itself is judged, not what it leads to: the reparse flag opens a link instead of its
// target, and backup semantics let a directory open so that its attributes can rule it out. Asking
// for attributes alone needs no right to read the contents.
bool IsPlainFile(const std::string& path) {
  HANDLE file =
      CreateFileW(Wide(path).c_str(), FILE_READ_ATTRIBUTES,
                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                  FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  BY_HANDLE_FILE_INFORMATION info;
  // The disk test comes first and turns away devices and pipes, for which the file information
  // means nothing.
  bool plain = GetFileType(file) == FILE_TYPE_DISK && GetFileInformationByHandle(file, &info) &&
               (info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT |
                                         FILE_ATTRIBUTE_DEVICE)) == 0;
  CloseHandle(file);
  return plain;
}

bool CanOpenForReading(const std::string& path) {
  // Without backup semantics a directory cannot be opened, as the test wants.
  HANDLE file = CreateFileW(Wide(path).c_str(), GENERIC_READ,
                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  CloseHandle(file);
  return true;
}

EntryKind KindOf(const std::string& path) {
  DWORD attributes = GetFileAttributesW(Wide(path).c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return EntryKind::kMissing;
  // Tested before the directory bit, because a link to a directory or a junction has both: 0x410
  // is 0x400 (reparse point) and 0x10 (directory), and must give kLink.
  if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) return EntryKind::kLink;
  if (attributes & FILE_ATTRIBUTE_DIRECTORY) return EntryKind::kDirectory;
  if (attributes & FILE_ATTRIBUTE_DEVICE) return EntryKind::kOther;
  return EntryKind::kFile;
}

// Only the last part of the path is examined: a path that is no link itself, or is missing, comes
// back as given, even when a directory above it is a link. An empty result means that the target
// could not be opened or named.
std::string FollowLinks(const std::string& path) {
  if (KindOf(path) != EntryKind::kLink) return path;
  HANDLE file = CreateFileW(Wide(path).c_str(), FILE_READ_ATTRIBUTES,
                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  // The system follows the whole chain itself; where it cannot, the link leads nowhere.
  if (file == INVALID_HANDLE_VALUE) return "";
  wchar_t buffer[32768];
  DWORD got = GetFinalPathNameByHandleW(file, buffer, 32768, FILE_NAME_NORMALIZED);
  CloseHandle(file);
  // On success the length excludes the final null; a buffer that is too small gives the size
  // needed instead. So 32768 or more means that the buffer holds no usable name.
  if (got == 0 || got >= 32768) return "";
  std::wstring target(buffer, got);
  // The system answers in its extended form; `\\?\C:\data\a.txt` becomes `C:\data\a.txt`.
  if (target.compare(0, 4, L"\\\\?\\") == 0) target.erase(0, 4);
  return Narrow(target);
}

bool DeleteFile(const std::string& path) { return DeleteFileW(Wide(path).c_str()) != 0; }

bool DeleteFileForced(const std::string& path) {
  if (DeleteFile(path)) return true;
  if (!ClearReadOnly(path)) return true;
  return DeleteFile(path);
}

// Links need a privilege on Windows, whose unpackers do not read wildcards in an archive's
// name anyway: the archive is named as it is.
bool MakeSymbolicLink(const std::string& target, const std::string& link) {
  // A symbolic link needs a privilege or the developer mode on Windows; a hard link, which
  // serves a program that only reads the file as well, needs neither, so it comes first. It
  // cannot reach another drive; there the symbolic link is tried. Neither is made over an
  // existing name.
  constexpr DWORD kAllowUnprivileged = 0x2;
  std::wstring wide_target = Wide(target);
  std::wstring wide_link = Wide(link);
  // A hard link to a plain file is a second name for the same file: KindOf then says kFile and
  // FollowLinks returns the link's own path, unlike after the symbolic link below.
  if (CreateHardLinkW(wide_link.c_str(), wide_target.c_str(), nullptr)) return true;
  return CreateSymbolicLinkW(wide_link.c_str(), wide_target.c_str(), kAllowUnprivileged) != 0;
}

// On another drive the move becomes a copy followed by a delete, so it is not one atomic step
// there. Write-through keeps the call from returning before the move has reached the disk.
bool RenameFile(const std::string& from, const std::string& to) {
  // As on POSIX the target is replaced, so an archive can be put back from its copy, also
  // from a temporary directory on another drive.
  return MoveFileExW(Wide(from).c_str(), Wide(to).c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_COPY_ALLOWED | MOVEFILE_WRITE_THROUGH) !=
         0;
}

// The last argument means "fail if the target exists": FALSE here overwrites it, TRUE in
// CopyToNewFile leaves it alone and fails.
bool CopyFile(const std::string& from, const std::string& to) {
  return CopyFileW(Wide(from).c_str(), Wide(to).c_str(), FALSE) != 0;
}

bool CopyToNewFile(const std::string& from, const std::string& to) {
  return CopyFileW(Wide(from).c_str(), Wide(to).c_str(), TRUE) != 0;
}

// The copy and the checks go through the file itself here.
bool ReadSmallFile(const std::string&, std::size_t, std::string&, unsigned&) { return false; }

bool WriteNewFile(const std::string&, const std::string&, unsigned) { return false; }

// CREATE_NEW checks and creates in one step, so of two runs that want the same name only one gets
// it. The share mode of 0 keeps others from opening the file until the stream is closed.
std::FILE* CreateNewFile(const std::string& path) {
  HANDLE handle = CreateFileW(Wide(path).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                              CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return nullptr;
  return StreamOfHandle(handle, _O_RDWR | _O_BINARY, "w+b");
}

// The counterpart of CreateNewFile: the file must exist already and is emptied as it opens. A
// missing file gives nullptr, and so does one that somebody else has open for reading or writing.
std::FILE* RewriteOwnFile(const std::string& path) {
  HANDLE handle = CreateFileW(Wide(path).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                              TRUNCATE_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return nullptr;
  return StreamOfHandle(handle, _O_RDWR | _O_BINARY, "w+b");
}

bool CutAtPosition(std::FILE* file) {
  // Flushed before the cut: bytes still in the stream's buffer would otherwise be written
  // afterwards and make the file grow again.
  if (std::fflush(file) != 0) return false;
  long long at = _ftelli64(file);
  // With the stream at position 40 of a 100-byte file, 40 bytes remain. A failed position query
  // gives -1 and leaves the file as it is.
  return at >= 0 && _chsize_s(_fileno(file), at) == 0;
}

FileFacts GetFileFacts(const std::string& path) {
  FileFacts facts;
  std::wstring wide = Wide(path);
  HANDLE file = CreateFileW(wide.c_str(), GENERIC_READ,
                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file != INVALID_HANDLE_VALUE) {
    LARGE_INTEGER size;
    FILETIME written;
    if (GetFileSizeEx(file, &size) && GetFileTime(file, nullptr, nullptr, &written)) {
      // Set only once both size and time are known, so a caller that sees `opened` can rely on the
      // two.
      facts.opened = true;
      facts.size = static_cast<std::uint64_t>(size.QuadPart);
      facts.date = LocalDate(written);
    }
    CloseHandle(file);
    if (facts.opened) return facts;
  }
  // For what cannot be opened to read, such as a directory or a file locked by another program,
  // the date still comes from its attributes; size and `opened` keep their defaults.
  WIN32_FILE_ATTRIBUTE_DATA entry;
  if (GetFileAttributesExW(wide.c_str(), GetFileExInfoStandard, &entry)) {
    facts.date = LocalDate(entry.ftLastWriteTime);
  }
  return facts;
}

// No handle is kept here: fd_ serves as a mark, set to 0 when the path is a directory, and Facts
// and Identity build a full path from prefix_ at each call. The separator is added once, so
// `C:\data` and `C:\data\` both give `C:\data\a.txt` for the name `a.txt`.
OpenDirectory::OpenDirectory(const std::string& path) : prefix_(path) {
  DWORD attributes = GetFileAttributesW(Wide(path).c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) fd_ = 0;
  if (!prefix_.empty() && prefix_.back() != '\\' && prefix_.back() != '/') prefix_ += '\\';
}

OpenDirectory::~OpenDirectory() = default;

FileFacts OpenDirectory::Facts(const std::string& name) const {
  // Without a directory the name is used as it stands, and so is resolved against the current
  // directory if it is relative.
  return GetFileFacts(fd_ < 0 ? name : prefix_ + name);
}

namespace {

// Links are followed, so the identity is that of the target, and backup semantics let directories
// be asked as well. `identity` is written only after the system has answered; on false it is
// unchanged.
bool IdentityOfPath(const std::string& path, FileIdentity& identity) {
  std::wstring wide = Wide(path);
  HANDLE file = CreateFileW(wide.c_str(), FILE_READ_ATTRIBUTES,
                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  BY_HANDLE_FILE_INFORMATION info;
  bool ok = GetFileInformationByHandle(file, &info) != 0;
  CloseHandle(file);
  if (!ok) return false;
  auto ticks = [](const FILETIME& time) {
    return static_cast<std::int64_t>((static_cast<std::uint64_t>(time.dwHighDateTime) << 32) |
                                     time.dwLowDateTime) *
           100;
  };
  // Widened before the shift, since a 32-bit value cannot be shifted by 32. High 1 and low 5 give
  // 4294967301.
  identity.size = (static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
  identity.modified_ns = ticks(info.ftLastWriteTime);
  // Windows keeps no change time; a copy put in the old one's place is created anew.
  identity.changed_ns = ticks(info.ftCreationTime);
  // The index tells files apart only within one volume, so it has to be compared together with the
  // device.
  identity.inode = (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
  identity.device = info.dwVolumeSerialNumber;
  return true;
}

}  // namespace

bool OpenDirectory::Identity(const std::string& name, FileIdentity& identity) const {
  return IdentityOfPath(fd_ < 0 ? name : prefix_ + name, identity);
}

bool GetFileIdentity(const std::string& path, FileIdentity& identity) {
  return IdentityOfPath(path, identity);
}

bool PathExists(const std::string& path) {
  if (GetFileAttributesW(Wide(path).c_str()) != INVALID_FILE_ATTRIBUTES) return true;
  DWORD error = GetLastError();
  // Only the two "not found" errors prove absence. After another error, such as access denied, the
  // path counts as existing.
  return error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND;
}

// A link to a directory counts as one here, while KindOf calls it kLink.
bool IsDirectory(const std::string& path) {
  DWORD attributes = GetFileAttributesW(Wide(path).c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

std::string LastErrorText() {
  DWORD error = GetLastError();
  wchar_t* text = nullptr;
  // The system allocates the text and stores its address through the cast pointer, hence the
  // LocalFree below. Inserts are ignored because some messages contain placeholders such as %1,
  // for which there are no arguments.
  DWORD length = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                    FORMAT_MESSAGE_IGNORE_INSERTS,
                                nullptr, error, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::wstring reason = length > 0 ? std::wstring(text, length) : L"error " + std::to_wstring(error);
  if (text != nullptr) LocalFree(text);
  // System messages end in a full stop and a line break; "Access is denied.\r\n" becomes "Access
  // is denied", which fits into a longer line.
  while (!reason.empty() && (reason.back() == L'\n' || reason.back() == L'\r' ||
                             reason.back() == L'.' || reason.back() == L' ')) {
    reason.pop_back();
  }
  return Narrow(reason);
}

// Makes at most one missing level, the last: for `out\logs\a.txt` it creates `out\logs` if `out`
// exists, and otherwise reports that `out\logs` does not exist. An empty result means that there
// is no complaint.
std::string PrepareDirectoryOf(const std::string& path) {
  std::string::size_type slash = path.find_last_of("\\/");
  // Nothing to make for a bare name, for `\a.txt` (separator at 0) or for `C:\a.txt` (a colon just
  // before the separator at 2).
  if (slash == std::string::npos || slash == 0 || path[slash - 1] == ':') return "";
  std::string dir = path.substr(0, slash);
  if (GetFileAttributesW(Wide(dir).c_str()) != INVALID_FILE_ATTRIBUTES) return "";
  DWORD error = GetLastError();
  // An error other than "not found" does not show that the directory is missing, so nothing is
  // created and nothing reported.
  if (error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND) return "";
  std::string::size_type up = dir.find_last_of("\\/");
  std::string parent = up == std::string::npos ? "." : dir.substr(0, up == 0 ? 1 : up);
  // For `C:\new` the parent is cut to `C:`, which means the current directory of that drive; the
  // added separator makes it the root.
  if (!parent.empty() && parent.back() == ':') parent += '\\';
  DWORD attributes = GetFileAttributesW(Wide(parent).c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
    return dir + " does not exist";
  }
  // Another process may have made the directory since the check above; that is as good as making
  // it here.
  if (!CreateDirectoryW(Wide(dir).c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS) {
    return dir + ": " + LastErrorText();
  }
  return "";
}

}  // namespace lomarix::platform
