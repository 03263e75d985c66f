// The platform services on Windows. Narrow strings hold names in the OEM code page, the one
// the console shows and DOS programs wrote their lists in; every call into the system goes
// through the wide API, so no name is cut to the ANSI code page on the way.
#include "platform/os.h"
#include "platform/win32_text.h"

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
// Headers that need windows.h before them.
#include <fcntl.h>
#include <io.h>
#include <sddl.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// The names of this interface are also the system's macros.
#undef DeleteFile
#undef CopyFile

namespace lomarix::platform {

const char* const kNullDevice = "nul";
// A Windows program keeps its configuration next to itself (or names it in LOMARIX_CFG).
const char* const kSystemConfigDir = "";

namespace {

// A character that the code page cannot hold becomes this control byte, so that the name
// counts as one the list cannot hold and is reported instead of being listed under a wrong
// name.
constexpr char kUnrepresentable = '\x01';

}  // namespace

std::wstring Wide(const std::string& text) {
  if (text.empty()) return std::wstring();
  int size =
      MultiByteToWideChar(CP_OEMCP, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(size), L'\0');
  MultiByteToWideChar(CP_OEMCP, 0, text.data(), static_cast<int>(text.size()), &wide[0], size);
  return wide;
}

std::string Narrow(const wchar_t* text, std::size_t length) {
  if (length == 0) return std::string();
  const char unrepresentable[2] = {kUnrepresentable, '\0'};
  BOOL lossy = FALSE;
  int count = static_cast<int>(length);
  int size = WideCharToMultiByte(CP_OEMCP, WC_NO_BEST_FIT_CHARS, text, count, nullptr, 0,
                                 unrepresentable, &lossy);
  std::string narrow(static_cast<std::size_t>(size), '\0');
  WideCharToMultiByte(CP_OEMCP, WC_NO_BEST_FIT_CHARS, text, count, &narrow[0], size,
                      unrepresentable, &lossy);
  return narrow;
}

std::string Narrow(const std::wstring& text) { return Narrow(text.data(), text.size()); }

namespace {

// The private temporary directory must go on every way out, a console break included, and
// the break handler runs on a thread of its own: its path lives in a fixed buffer.
wchar_t g_private_dir[MAX_PATH + 64] = L"";
wchar_t g_private_parent[MAX_PATH + 64] = L"";
// A file being written to replace another (CreateReplacement), removed the same way.
wchar_t g_replacement[MAX_PATH + 64] = L"";

std::string MakePrivateDirIn(const std::wstring& base);

void RemoveReplacement() {
  if (g_replacement[0] == L'\0') return;
  SetFileAttributesW(g_replacement, FILE_ATTRIBUTE_NORMAL);
  DeleteFileW(g_replacement);
  g_replacement[0] = L'\0';
}

// Removes the files in `dir` (a buffer of MAX_PATH + 64 + MAX_PATH + 2 characters holding a
// path of `length` characters) and, `depth` levels down, its directories; the buffer ends
// as it began. Allocates nothing.
bool RemoveTreeQuietly(wchar_t* dir, std::size_t length, int depth) {
  dir[length] = L'\\';
  dir[length + 1] = L'*';
  dir[length + 2] = L'\0';
  WIN32_FIND_DATAW entry;
  HANDLE search = FindFirstFileW(dir, &entry);
  if (search != INVALID_HANDLE_VALUE) {
    do {
      if (std::wcscmp(entry.cFileName, L".") == 0 || std::wcscmp(entry.cFileName, L"..") == 0) {
        continue;
      }
      std::size_t name_length = std::wcslen(entry.cFileName);
      if (length + 1 + name_length + 3 > MAX_PATH + 64 + MAX_PATH + 2) continue;
      std::wmemcpy(dir + length + 1, entry.cFileName, name_length + 1);
      if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
        if (depth > 0 && !(entry.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
          RemoveTreeQuietly(dir, length + 1 + name_length, depth - 1);
        }
        RemoveDirectoryW(dir);
      } else if (!DeleteFileW(dir)) {
        SetFileAttributesW(dir, FILE_ATTRIBUTE_NORMAL);
        DeleteFileW(dir);
      }
    } while (FindNextFileW(search, &entry));
    FindClose(search);
  }
  dir[length] = L'\0';
  return RemoveDirectoryW(dir) || GetLastError() == ERROR_FILE_NOT_FOUND;
}

// Also called from the break handler while the main thread is held where it stood, maybe
// inside the heap: nothing here allocates.
void RemovePrivateDir() {
  RemoveReplacement();
  if (g_private_dir[0] == L'\0') return;
  // A directory that is some process's working directory cannot be removed.
  SetCurrentDirectoryW(g_private_parent);
  static wchar_t path[MAX_PATH + 64 + MAX_PATH + 2];
  std::size_t dir_length = std::wcslen(g_private_dir);
  // Files that a child just ended still holds go a moment later.
  for (int attempt = 0; attempt < 20; ++attempt) {
    std::wmemcpy(path, g_private_dir, dir_length + 1);
    if (RemoveTreeQuietly(path, dir_length, 2)) break;
    Sleep(50);
  }
  g_private_dir[0] = L'\0';
}

// While a step that must not be cut in half runs, a console break is only noted here.
volatile LONG g_hold_breaks = 0;
volatile LONG g_held_break = 0;

// The child that runs now, so that a break ends it before the private directory goes: a
// directory in which a process works cannot be removed.
HANDLE volatile g_running_job = nullptr;
HANDLE volatile g_running_process = nullptr;

HANDLE g_main_thread = nullptr;

// Ends the program on a console break. From the handler's own thread the main thread is held
// first, so that it neither goes on with the run nor writes half a list while the child and the
// private directory go; its buffered console output is then lost, not flushed under a lock it
// may hold.
[[noreturn]] void EndOnBreak(bool from_handler) {
  if (from_handler && g_main_thread != nullptr) {
    SuspendThread(g_main_thread);
  } else {
    std::fflush(stdout);
  }
  HANDLE job = InterlockedExchangePointer(const_cast<PVOID*>(&g_running_job), nullptr);
  HANDLE process = InterlockedExchangePointer(const_cast<PVOID*>(&g_running_process), nullptr);
  if (job != nullptr) {
    TerminateJobObject(job, STATUS_CONTROL_C_EXIT);
    for (int waited = 0; waited < 40; ++waited) {
      JOBOBJECT_BASIC_ACCOUNTING_INFORMATION info{};
      if (!QueryInformationJobObject(job, JobObjectBasicAccountingInformation, &info, sizeof info,
                                     nullptr) ||
          info.ActiveProcesses == 0) {
        break;
      }
      Sleep(50);
    }
  }
  if (process != nullptr) WaitForSingleObject(process, 2000);
  RemovePrivateDir();
  TerminateProcess(GetCurrentProcess(), STATUS_CONTROL_C_EXIT);
  for (;;) Sleep(INFINITE);
}

BOOL WINAPI OnConsoleBreak(DWORD) {
  if (InterlockedCompareExchange(&g_hold_breaks, 0, 0) != 0) {
    InterlockedExchange(&g_held_break, 1);
    return TRUE;
  }
  EndOnBreak(true);
}

bool g_break_handler_set = false;

void CatchConsoleBreaks() {
  if (g_break_handler_set) return;
  DuplicateHandle(GetCurrentProcess(), GetCurrentThread(), GetCurrentProcess(), &g_main_thread, 0,
                  FALSE, DUPLICATE_SAME_ACCESS);
  g_break_handler_set = SetConsoleCtrlHandler(OnConsoleBreak, TRUE) != 0;
}

int saved_stdout = -1;
int saved_stderr = -1;

// Every child runs in a job of its own, so that it and everything it starts can be ended
// together, and nothing it starts outlives this program.
HANDLE NewKillOnCloseJob() {
  HANDLE job = CreateJobObjectW(nullptr, nullptr);
  if (job == nullptr) return nullptr;
  JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
  limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
  SetInformationJobObject(job, JobObjectExtendedLimitInformation, &limits, sizeof limits);
  return job;
}

bool IsFileAttributes(DWORD attributes) {
  return attributes != INVALID_FILE_ATTRIBUTES &&
         (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)) == 0;
}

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

}  // namespace

std::string QuoteArgument(const std::string& argument) {
  if (!argument.empty() && argument.find_first_of(" \t\n\v\"") == std::string::npos) {
    return argument;
  }
  // The C runtime's rule: backslashes are literal unless a quote follows them; then each
  // pair gives one backslash and an odd one makes the quote literal.
  std::string quoted = "\"";
  std::size_t backslashes = 0;
  for (char c : argument) {
    if (c == '\\') {
      ++backslashes;
      continue;
    }
    if (c == '"') {
      quoted.append(backslashes * 2 + 1, '\\');
    } else {
      quoted.append(backslashes, '\\');
    }
    backslashes = 0;
    quoted += c;
  }
  quoted.append(backslashes * 2, '\\');
  quoted += '"';
  return quoted;
}

std::string CurrentDir() {
  DWORD size = GetCurrentDirectoryW(0, nullptr);
  if (size == 0) return ".";
  std::wstring buffer(size, L'\0');
  DWORD got = GetCurrentDirectoryW(size, &buffer[0]);
  if (got == 0 || got >= size) return ".";
  buffer.resize(got);
  return Narrow(buffer);
}

bool ChangeDirectory(const std::string& path) {
  return !path.empty() && SetCurrentDirectoryW(Wide(path).c_str()) != 0;
}

bool ChangeDrive(int drive) {
  if (drive < 0 || drive > 25) return false;
  // "X:" alone is that drive's own current directory, as the system remembers it.
  const wchar_t path[3] = {static_cast<wchar_t>(L'A' + drive), L':', L'\0'};
  return SetCurrentDirectoryW(path) != 0;
}

namespace {

// A stdio stream over a handle of ours, which it then owns; nullptr (the handle closed) when
// none can be made.
std::FILE* StreamOfHandle(HANDLE handle, int flags, const char* mode) {
  int fd = _open_osfhandle(reinterpret_cast<intptr_t>(handle), flags);
  if (fd < 0) {
    CloseHandle(handle);
    return nullptr;
  }
  std::FILE* stream = _fdopen(fd, mode);
  if (stream == nullptr) _close(fd);
  return stream;
}

}  // namespace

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
      disposition = CREATE_ALWAYS;
      flags |= update ? _O_RDWR : _O_WRONLY;
      break;
    case 'a':
      access = GENERIC_WRITE | (update ? GENERIC_READ : 0);
      disposition = OPEN_ALWAYS;
      flags |= (update ? _O_RDWR : _O_WRONLY) | _O_APPEND;
      break;
    default:
      return nullptr;
  }
  HANDLE file = CreateFileW(Wide(path).c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                            disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return nullptr;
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

bool IsPlainFile(const std::string& path) {
  HANDLE file =
      CreateFileW(Wide(path).c_str(), FILE_READ_ATTRIBUTES,
                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                  FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  BY_HANDLE_FILE_INFORMATION info;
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
  if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) return EntryKind::kLink;
  if (attributes & FILE_ATTRIBUTE_DIRECTORY) return EntryKind::kDirectory;
  if (attributes & FILE_ATTRIBUTE_DEVICE) return EntryKind::kOther;
  return EntryKind::kFile;
}

namespace {

bool DeleteWide(const std::wstring& path, bool directory) {
  auto remove = [&] {
    return directory ? RemoveDirectoryW(path.c_str()) != 0 : DeleteFileW(path.c_str()) != 0;
  };
  if (remove()) return true;
  SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
  return remove();
}

bool RemoveTreeWide(const std::wstring& path);

// Everything in the directory; false when anything stays.
bool RemoveChildrenWide(const std::wstring& dir) {
  bool ok = true;
  WIN32_FIND_DATAW entry;
  HANDLE search = FindFirstFileW((dir + L"\\*").c_str(), &entry);
  if (search != INVALID_HANDLE_VALUE) {
    do {
      if (std::wcscmp(entry.cFileName, L".") == 0 || std::wcscmp(entry.cFileName, L"..") == 0) {
        continue;
      }
      if (!RemoveTreeWide(dir + L"\\" + entry.cFileName)) ok = false;
    } while (FindNextFileW(search, &entry));
    FindClose(search);
  }
  return ok;
}

// A junction or a directory link is removed as the link it is; what it points to stays.
bool RemoveTreeWide(const std::wstring& path) {
  DWORD attributes = GetFileAttributesW(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return GetLastError() == ERROR_FILE_NOT_FOUND;
  bool directory = (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  if (!directory || (attributes & FILE_ATTRIBUTE_REPARSE_POINT)) return DeleteWide(path, directory);
  bool ok = RemoveChildrenWide(path);
  return DeleteWide(path, true) && ok;
}

}  // namespace

bool RemoveTree(const std::string& path) { return RemoveTreeWide(Wide(path)); }

bool EmptyDir(const std::string& path) {
  std::wstring dir = Wide(path);
  while (dir.size() > 1 && (dir.back() == L'\\' || dir.back() == L'/')) dir.pop_back();
  DWORD attributes = GetFileAttributesW(dir.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY) ||
      (attributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
    return false;
  }
  return RemoveChildrenWide(dir);
}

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
  if (got == 0 || got >= 32768) return "";
  std::wstring target(buffer, got);
  if (target.compare(0, 4, L"\\\\?\\") == 0) target.erase(0, 4);
  return Narrow(target);
}

bool DeleteFile(const std::string& path) { return DeleteFileW(Wide(path).c_str()) != 0; }

bool ClearReadOnly(const std::string& path) {
  std::wstring wide = Wide(path);
  DWORD attributes = GetFileAttributesW(wide.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return false;
  return SetFileAttributesW(wide.c_str(),
                            attributes & ~static_cast<DWORD>(FILE_ATTRIBUTE_READONLY)) != 0;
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
  if (CreateHardLinkW(wide_link.c_str(), wide_target.c_str(), nullptr)) return true;
  return CreateSymbolicLinkW(wide_link.c_str(), wide_target.c_str(), kAllowUnprivileged) != 0;
}

bool RenameFile(const std::string& from, const std::string& to) {
  // As on POSIX the target is replaced, so an archive can be put back from its copy, also
  // from a temporary directory on another drive.
  return MoveFileExW(Wide(from).c_str(), Wide(to).c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_COPY_ALLOWED | MOVEFILE_WRITE_THROUGH) !=
         0;
}

bool CopyFile(const std::string& from, const std::string& to) {
  return CopyFileW(Wide(from).c_str(), Wide(to).c_str(), FALSE) != 0;
}

bool CopyToNewFile(const std::string& from, const std::string& to) {
  return CopyFileW(Wide(from).c_str(), Wide(to).c_str(), TRUE) != 0;
}

std::FILE* CreateNewFile(const std::string& path) {
  HANDLE handle = CreateFileW(Wide(path).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                              CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return nullptr;
  return StreamOfHandle(handle, _O_RDWR | _O_BINARY, "w+b");
}

std::string MakeUniqueDir(const std::string& parent, const std::string& prefix) {
  LARGE_INTEGER counter;
  QueryPerformanceCounter(&counter);
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string path = parent + prefix + std::to_string(GetCurrentProcessId()) + "." +
                       std::to_string((counter.QuadPart + attempt) % 1000000);
    if (CreateDirectoryW(Wide(path).c_str(), nullptr)) return path + "\\";
    if (GetLastError() != ERROR_ALREADY_EXISTS) return "";
  }
  return "";
}

bool MoveOver(const std::string& from, const std::string& to) {
  return MoveFileExW(Wide(from).c_str(), Wide(to).c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_COPY_ALLOWED | MOVEFILE_WRITE_THROUGH) !=
         0;
}

namespace {

// A temporary file of its own beside the path, made exclusively, hidden as the dot names of
// POSIX are; INVALID_HANDLE_VALUE when none can be made. `share` is what others may do with it
// while it is open.
HANDLE CreateTempBeside(const std::string& path, std::wstring& temp, DWORD share = 0) {
  std::size_t slash = path.find_last_of("\\/:");
  std::size_t base = slash == std::string::npos ? 0 : slash + 1;
  std::wstring stem = Wide(path.substr(0, base) + "." + path.substr(base) + ".");
  LARGE_INTEGER counter;
  QueryPerformanceCounter(&counter);
  unsigned long long seed =
      static_cast<unsigned long long>(counter.QuadPart) ^ GetCurrentProcessId();
  for (int attempt = 0; attempt < 100; ++attempt) {
    seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
    wchar_t suffix[16];
    std::swprintf(suffix, 16, L"%06llx", (seed >> 40) & 0xFFFFFFULL);
    temp = stem + suffix;
    HANDLE file = CreateFileW(temp.c_str(), GENERIC_WRITE, share, nullptr, CREATE_NEW,
                              FILE_ATTRIBUTE_HIDDEN, nullptr);
    if (file != INVALID_HANDLE_VALUE || GetLastError() != ERROR_FILE_EXISTS) return file;
  }
  return INVALID_HANDLE_VALUE;
}

}  // namespace

bool WriteFileAtomically(const std::string& path, const std::string& bytes) {
  std::wstring temp;
  HANDLE file = CreateTempBeside(path, temp);
  if (file == INVALID_HANDLE_VALUE) return false;
  bool ok = true;
  const char* at = bytes.data();
  std::size_t left = bytes.size();
  while (ok && left > 0) {
    DWORD chunk = left > (1u << 30) ? (1u << 30) : static_cast<DWORD>(left);
    DWORD written = 0;
    if (!WriteFile(file, at, chunk, &written, nullptr) || written == 0) ok = false;
    at += written;
    left -= written;
  }
  if (ok && !FlushFileBuffers(file)) ok = false;
  if (!CloseHandle(file)) ok = false;
  // The report itself is an ordinary file, not a hidden one.
  if (ok) SetFileAttributesW(temp.c_str(), FILE_ATTRIBUTE_NORMAL);
  if (ok && !MoveFileExW(temp.c_str(), Wide(path).c_str(),
                         MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    ok = false;
  }
  if (!ok) {
    DWORD error = GetLastError();  // the reason to report, not the removal's
    DeleteFileW(temp.c_str());
    SetLastError(error);
  }
  return ok;
}

namespace {

std::FILE* CreateReplacementHeld(const std::string& path, std::string& temp) {
  std::wstring wide_temp;
  // Made hidden, as the dot names of POSIX are, until it takes the old file's place. A console
  // break deletes it while our handle is still open; it is gone once the process has ended.
  HANDLE handle = CreateTempBeside(path, wide_temp, FILE_SHARE_DELETE);
  if (handle == INVALID_HANDLE_VALUE) return nullptr;
  if (wide_temp.size() >= sizeof g_replacement / sizeof g_replacement[0]) {
    CloseHandle(handle);
    DeleteFileW(wide_temp.c_str());
    return nullptr;
  }
  std::wmemcpy(g_replacement, wide_temp.c_str(), wide_temp.size() + 1);
  std::FILE* file = StreamOfHandle(handle, _O_WRONLY | _O_BINARY, "wb");
  if (file == nullptr) {
    RemoveReplacement();
    return nullptr;
  }
  temp = Narrow(wide_temp);
  return file;
}

}  // namespace

std::FILE* CreateReplacement(const std::string& path, std::string& temp) {
  if (g_replacement[0] != L'\0') return nullptr;
  // A break waits until the file is made and its name recorded; this also sets the handler
  // that removes it, which a run without a private directory would not have.
  HoldTerminatingSignals();
  std::FILE* file = CreateReplacementHeld(path, temp);
  ReleaseTerminatingSignals();
  return file;
}

bool PutReplacement(const std::string& temp, const std::string& path) {
  HoldTerminatingSignals();
  std::wstring wide_temp = Wide(temp);
  SetFileAttributesW(wide_temp.c_str(), FILE_ATTRIBUTE_NORMAL);
  bool ok = MoveFileExW(wide_temp.c_str(), Wide(path).c_str(),
                        MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
  if (!ok) DeleteFileW(wide_temp.c_str());
  g_replacement[0] = L'\0';
  ReleaseTerminatingSignals();
  return ok;
}

void DiscardReplacement(const std::string&) {
  HoldTerminatingSignals();
  RemoveReplacement();
  ReleaseTerminatingSignals();
}

bool IsReplaceableFile(const std::string& path) {
  HANDLE file = CreateFileW(Wide(path).c_str(), FILE_READ_ATTRIBUTES,
                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  BY_HANDLE_FILE_INFORMATION info{};
  bool ok = GetFileInformationByHandle(file, &info) != 0;
  CloseHandle(file);
  constexpr DWORD kNotPlain =
      FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_REPARSE_POINT;
  return ok && (info.dwFileAttributes & kNotPlain) == 0 && info.nNumberOfLinks == 1;
}

bool CanCreateBeside(const std::string& path) {
  std::wstring temp;
  HANDLE file = CreateTempBeside(path, temp);
  if (file == INVALID_HANDLE_VALUE) return false;
  CloseHandle(file);
  DeleteFileW(temp.c_str());
  return true;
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
      facts.opened = true;
      facts.size = static_cast<std::uint64_t>(size.QuadPart);
      facts.date = LocalDate(written);
    }
    CloseHandle(file);
    if (facts.opened) return facts;
  }
  WIN32_FILE_ATTRIBUTE_DATA entry;
  if (GetFileAttributesExW(wide.c_str(), GetFileExInfoStandard, &entry)) {
    facts.date = LocalDate(entry.ftLastWriteTime);
  }
  return facts;
}

OpenDirectory::OpenDirectory(const std::string& path) : prefix_(path) {
  DWORD attributes = GetFileAttributesW(Wide(path).c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) fd_ = 0;
  if (!prefix_.empty() && prefix_.back() != '\\' && prefix_.back() != '/') prefix_ += '\\';
}

OpenDirectory::~OpenDirectory() = default;

FileFacts OpenDirectory::Facts(const std::string& name) const {
  return GetFileFacts(fd_ < 0 ? name : prefix_ + name);
}

bool OpenDirectory::Identity(const std::string& name, FileIdentity& identity) const {
  std::wstring wide = Wide(fd_ < 0 ? name : prefix_ + name);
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
  identity.size = (static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
  identity.modified_ns = ticks(info.ftLastWriteTime);
  // Windows keeps no change time; a copy put in the old one's place is created anew.
  identity.changed_ns = ticks(info.ftCreationTime);
  identity.inode = (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
  identity.device = info.dwVolumeSerialNumber;
  return true;
}

// Children are run one at a time here (kParallelChildren), so no worker ever asks for these.
int RunProgram(const std::vector<std::string>& argv, const ChildLimits& limits,
               const ChildPlace&) {
  return RunProgram(argv, limits);
}

// No worker threads run here (kParallelChildren): add mode alone asks, for a directory of its
// own in a configured TMPDIR that other runs share. It goes as the private directory goes.
std::string MakeWorkerRoot(const std::string& parent) {
  if (g_private_dir[0] != L'\0') return "";
  std::wstring base = Wide(parent);
  if (!base.empty() && base.back() != L'\\' && base.back() != L'/') base += L'\\';
  return MakePrivateDirIn(base);
}

bool MakePrivateDirectory(const std::string& path) {
  return CreateDirectoryW(Wide(path).c_str(), nullptr) != 0;
}

void LeaveTerminatingSignalsToMainThread() {}

bool PathExists(const std::string& path) {
  if (GetFileAttributesW(Wide(path).c_str()) != INVALID_FILE_ATTRIBUTES) return true;
  DWORD error = GetLastError();
  return error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND;
}

bool IsDirectory(const std::string& path) {
  DWORD attributes = GetFileAttributesW(Wide(path).c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

namespace {

// Whether an entry found counts as one of the directory's regular files.
bool SearchTakes(const WIN32_FIND_DATAW& entry) {
  if (entry.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_HIDDEN |
                                FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_DEVICE)) {
    return false;
  }
  // The program's own working files beside the list (".files.bbs.incomplete") begin with
  // a dot on every system; a dot name is no DOS name either.
  return entry.cFileName[0] != L'.';
}

}  // namespace

bool DirectorySnapshot::Read(const std::string& dir) {
  records_.clear();
  read_ = false;
  std::wstring pattern = Wide(dir);
  if (!pattern.empty() && pattern.back() != L'\\' && pattern.back() != L'/') pattern += L'\\';
  pattern += L'*';
  WIN32_FIND_DATAW entry;
  HANDLE search = FindFirstFileW(pattern.c_str(), &entry);
  if (search == INVALID_HANDLE_VALUE) return false;
  do {
    if (std::wcscmp(entry.cFileName, L".") == 0 || std::wcscmp(entry.cFileName, L"..") == 0) {
      continue;
    }
    records_ += SearchTakes(entry) ? 'f' : 'o';
    records_ += Narrow(entry.cFileName, std::wcslen(entry.cFileName));
    records_ += '\0';
  } while (FindNextFileW(search, &entry));
  read_ = GetLastError() == ERROR_NO_MORE_FILES;
  FindClose(search);
  records_.shrink_to_fit();
  return read_;
}

struct DirectorySearch::State {
  HANDLE search = INVALID_HANDLE_VALUE;
  bool first = true;
  bool failed = false;
  WIN32_FIND_DATAW entry;
  const DirectorySnapshot* snapshot = nullptr;
  std::size_t at = 0;
};

DirectorySearch::DirectorySearch() : state_(new State) {
  state_->search = FindFirstFileW(L"*", &state_->entry);
  // An empty drive root has no "." entry: nothing found is no failure.
  state_->failed =
      state_->search == INVALID_HANDLE_VALUE && GetLastError() != ERROR_FILE_NOT_FOUND;
}

DirectorySearch::DirectorySearch(const DirectorySnapshot& snapshot) : state_(new State) {
  state_->snapshot = &snapshot;
  state_->failed = !snapshot.IsRead();
}

bool DirectorySearch::Failed() const { return state_->failed; }

DirectorySearch::~DirectorySearch() {
  if (state_->search != INVALID_HANDLE_VALUE) FindClose(state_->search);
}

bool DirectorySearch::Next(std::string& name) {
  State& s = *state_;
  if (s.snapshot != nullptr) {
    char kind;
    while (s.snapshot->Next(s.at, name, &kind)) {
      if (kind == 'f') return true;
    }
    return false;
  }
  if (s.search == INVALID_HANDLE_VALUE) return false;
  for (;;) {
    if (!s.first && !FindNextFileW(s.search, &s.entry)) {
      if (GetLastError() != ERROR_NO_MORE_FILES) s.failed = true;
      return false;
    }
    s.first = false;
    if (!SearchTakes(s.entry)) continue;
    name = Narrow(s.entry.cFileName, std::wcslen(s.entry.cFileName));
    return true;
  }
}

namespace {

// The names in a directory whose find data `keep` accepts.
template <typename Keep>
std::vector<std::string> NamesIn(const std::string& dir, Keep keep) {
  std::vector<std::string> names;
  std::wstring pattern = Wide(dir);
  if (!pattern.empty() && pattern.back() != L'\\' && pattern.back() != L'/') pattern += L'\\';
  pattern += L'*';
  WIN32_FIND_DATAW entry;
  HANDLE search = FindFirstFileW(pattern.c_str(), &entry);
  if (search == INVALID_HANDLE_VALUE) return names;
  do {
    if (keep(entry)) names.push_back(Narrow(entry.cFileName, std::wcslen(entry.cFileName)));
  } while (FindNextFileW(search, &entry));
  FindClose(search);
  return names;
}

}  // namespace

std::vector<std::string> RegularFilesIn(const std::string& dir) {
  return NamesIn(dir, [](const WIN32_FIND_DATAW& entry) {
    return !(entry.dwFileAttributes &
             (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DEVICE));
  });
}

std::vector<std::string> EntriesIn(const std::string& dir) {
  return NamesIn(dir, [](const WIN32_FIND_DATAW& entry) {
    return std::wcscmp(entry.cFileName, L".") != 0 && std::wcscmp(entry.cFileName, L"..") != 0;
  });
}

// Windows locks no directory, so the lock is a mutex named after the directory's identity
// (volume and file index, the same however its path is spelled). Runs in one logon session
// (lomarix-all) share it; the system gives it up, as abandoned, however its holder ends.
DirectoryLock::DirectoryLock(const std::string& dir) {
  HANDLE handle = CreateFileW(Wide(dir).c_str(), FILE_READ_ATTRIBUTES,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return;
  BY_HANDLE_FILE_INFORMATION info;
  bool known = GetFileInformationByHandle(handle, &info) != 0;
  CloseHandle(handle);
  if (!known) return;
  wchar_t name[96];
  std::swprintf(name, 96, L"Local\\lomarix.tmpdir.%08lx.%08lx%08lx",
                static_cast<unsigned long>(info.dwVolumeSerialNumber),
                static_cast<unsigned long>(info.nFileIndexHigh),
                static_cast<unsigned long>(info.nFileIndexLow));
  HANDLE mutex = CreateMutexW(nullptr, FALSE, name);
  if (mutex == nullptr) return;
  DWORD waited = WaitForSingleObject(mutex, INFINITE);
  if (waited != WAIT_OBJECT_0 && waited != WAIT_ABANDONED) {
    CloseHandle(mutex);
    return;
  }
  mutex_ = mutex;
}

DirectoryLock::~DirectoryLock() {
  if (mutex_ == nullptr) return;
  ReleaseMutex(mutex_);
  CloseHandle(mutex_);
}

LockResult LockFileExclusive(const std::string& path, unsigned wait_seconds) {
  // Not inherited by child programs; the system drops the lock when the process ends.
  HANDLE file = CreateFileW(Wide(path).c_str(), GENERIC_READ | GENERIC_WRITE,
                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_ALWAYS, FILE_ATTRIBUTE_HIDDEN, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    file = CreateFileW(Wide(path).c_str(), GENERIC_READ,
                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                       OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  }
  if (file == INVALID_HANDLE_VALUE) {
    bool there = GetFileAttributesW(Wide(path).c_str()) != INVALID_FILE_ATTRIBUTES;
    return there ? LockResult::kUnavailable : LockResult::kNoPlace;
  }
  ULONGLONG start = GetTickCount64();
  for (;;) {
    OVERLAPPED whole{};
    if (LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &whole)) {
      return LockResult::kTaken;  // the handle stays open
    }
    if (GetLastError() != ERROR_LOCK_VIOLATION) {
      CloseHandle(file);
      return LockResult::kUnavailable;
    }
    if (GetTickCount64() - start >= static_cast<ULONGLONG>(wait_seconds) * 1000) {
      CloseHandle(file);
      return LockResult::kBusy;
    }
    Sleep(100);
  }
}

namespace {

// The program as configured; a path without an extension is tried with .COM, then .EXE.
// No search of the command path: a relative path is relative to the working directory.
std::wstring FindProgram(const std::string& path) {
  std::size_t name = path.find_last_of("\\/:");
  name = name == std::string::npos ? 0 : name + 1;
  std::vector<std::string> candidates;
  if (path.find('.', name) == std::string::npos) {
    candidates = {path + ".COM", path + ".EXE"};
  } else {
    candidates = {path};
  }
  for (const std::string& candidate : candidates) {
    std::wstring wide = Wide(candidate);
    if (IsFileAttributes(GetFileAttributesW(wide.c_str()))) return wide;
  }
  return std::wstring();
}

HANDLE InheritableCopy(HANDLE handle) {
  HANDLE copy = nullptr;
  if (handle == nullptr || handle == INVALID_HANDLE_VALUE) return nullptr;
  if (!DuplicateHandle(GetCurrentProcess(), handle, GetCurrentProcess(), &copy, 0, TRUE,
                       DUPLICATE_SAME_ACCESS)) {
    return nullptr;
  }
  return copy;
}

HANDLE OpenNullDevice(DWORD access) {
  SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  HANDLE handle = CreateFileW(L"NUL", access, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                              OPEN_EXISTING, 0, nullptr);
  return handle == INVALID_HANDLE_VALUE ? nullptr : handle;
}

// The handles a child gets: standard input on the null device, standard output and error
// as ours are at that moment (the null device while they are hidden).
struct ChildStreams {
  HANDLE input = nullptr;
  HANDLE output = nullptr;
  HANDLE error = nullptr;
  ChildStreams() {
    input = OpenNullDevice(GENERIC_READ);
    output = InheritableCopy(reinterpret_cast<HANDLE>(_get_osfhandle(1)));
    if (output == nullptr) output = OpenNullDevice(GENERIC_WRITE);
    error = InheritableCopy(reinterpret_cast<HANDLE>(_get_osfhandle(2)));
    if (error == nullptr) error = OpenNullDevice(GENERIC_WRITE);
  }
  ~ChildStreams() {
    for (HANDLE handle : {input, output, error}) {
      if (handle != nullptr) CloseHandle(handle);
    }
  }
  ChildStreams(const ChildStreams&) = delete;
  ChildStreams& operator=(const ChildStreams&) = delete;
};

// How often the working directory is looked at while a child with a file limit runs.
constexpr DWORD kFileLimitPollMs = 20;
// A child ended at the file limit counts as failed, as one killed by SIGXFSZ does on POSIX.
constexpr int kChildStoppedBySize = 128 + 25;

// The files of the working directory: the largest one's size and all of them together.
struct WorkingDirFiles {
  std::uint64_t largest = 0;
  std::uint64_t total = 0;
};
WorkingDirFiles LookAtWorkingDir() {
  WorkingDirFiles files;
  WIN32_FIND_DATAW entry;
  HANDLE search = FindFirstFileW(L"*", &entry);
  if (search == INVALID_HANDLE_VALUE) return files;
  do {
    if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
    // The directory's own record of the size lags behind a file still open for writing on
    // NTFS; the file's attributes do not.
    WIN32_FILE_ATTRIBUTE_DATA now;
    if (!GetFileAttributesExW(entry.cFileName, GetFileExInfoStandard, &now)) continue;
    std::uint64_t size = (static_cast<std::uint64_t>(now.nFileSizeHigh) << 32) | now.nFileSizeLow;
    if (size > files.largest) files.largest = size;
    files.total += size;
  } while (FindNextFileW(search, &entry));
  FindClose(search);
  return files;
}

}  // namespace

int RunProgram(const std::vector<std::string>& argv, const ChildLimits& limits) {
  if (argv.empty() || argv[0].empty()) return -1;
  std::wstring program = FindProgram(argv[0]);
  if (program.empty()) return -1;

  // The child splits this line back into the same arguments; no cmd.exe ever reads it.
  std::string line = QuoteArgument(Narrow(program));
  for (std::size_t i = 1; i < argv.size(); ++i) line += " " + QuoteArgument(argv[i]);
  std::wstring command_line = Wide(line);

  std::fflush(stdout);
  std::fflush(stderr);
  ChildStreams streams;
  if (streams.input == nullptr || streams.output == nullptr || streams.error == nullptr) return -1;

  // Only the three standard handles are inherited, none of the files this program has open.
  HANDLE inherited[3] = {streams.input, streams.output, streams.error};
  SIZE_T list_size = 0;
  InitializeProcThreadAttributeList(nullptr, 1, 0, &list_size);
  std::vector<char> list_memory(list_size);
  auto* attributes = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(list_memory.data());
  if (!InitializeProcThreadAttributeList(attributes, 1, 0, &list_size)) return -1;
  bool listed = UpdateProcThreadAttribute(attributes, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST,
                                          inherited, sizeof inherited, nullptr, nullptr) != 0;

  STARTUPINFOEXW startup{};
  startup.StartupInfo.cb = sizeof startup;
  startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
  startup.StartupInfo.hStdInput = streams.input;
  startup.StartupInfo.hStdOutput = streams.output;
  startup.StartupInfo.hStdError = streams.error;
  startup.lpAttributeList = listed ? attributes : nullptr;

  HANDLE job = NewKillOnCloseJob();
  PROCESS_INFORMATION process{};
  DWORD flags =
      CREATE_SUSPENDED | CREATE_UNICODE_ENVIRONMENT | (listed ? EXTENDED_STARTUPINFO_PRESENT : 0);
  BOOL started = CreateProcessW(program.c_str(), &command_line[0], nullptr, nullptr, TRUE, flags,
                                nullptr, nullptr, &startup.StartupInfo, &process);
  DeleteProcThreadAttributeList(attributes);
  if (!started) {
    if (job != nullptr) CloseHandle(job);
    return -1;
  }
  if (job != nullptr) AssignProcessToJobObject(job, process.hProcess);
  InterlockedExchangePointer(const_cast<PVOID*>(&g_running_process), process.hProcess);
  InterlockedExchangePointer(const_cast<PVOID*>(&g_running_job), job);
  ResumeThread(process.hThread);
  CloseHandle(process.hThread);

  // Windows has no limit on the size of the files a process writes: the files of the working
  // directory, where an unpacker extracts, are looked at while it runs, and the child ends
  // when one reaches the limit.
  auto forget_child = [] {
    InterlockedExchangePointer(const_cast<PVOID*>(&g_running_job), nullptr);
    InterlockedExchangePointer(const_cast<PVOID*>(&g_running_process), nullptr);
  };
  auto end_job = [&] {
    forget_child();
    if (job == nullptr || !TerminateJobObject(job, 1)) TerminateProcess(process.hProcess, 1);
    WaitForSingleObject(process.hProcess, INFINITE);
    CloseHandle(process.hProcess);
    if (job != nullptr) CloseHandle(job);
  };
  const ULONGLONG start = GetTickCount64();
  const ULONGLONG limit_ms = static_cast<ULONGLONG>(limits.seconds) * 1000;
  const bool watch = limits.file_bytes > 0 || limits.written_bytes > 0;
  // What was there before is not counted against what the child writes.
  const std::uint64_t baseline = limits.written_bytes > 0 ? LookAtWorkingDir().total : 0;
  for (;;) {
    DWORD slice = INFINITE;
    if (watch) slice = kFileLimitPollMs;
    if (limits.seconds > 0) {
      ULONGLONG spent = GetTickCount64() - start;
      DWORD left = spent >= limit_ms ? 0 : static_cast<DWORD>(limit_ms - spent);
      if (slice == INFINITE || left < slice) slice = left;
    }
    if (WaitForSingleObject(process.hProcess, slice) != WAIT_TIMEOUT) break;
    if (limits.seconds > 0 && GetTickCount64() - start >= limit_ms) {
      end_job();
      return kChildTimedOut;
    }
    if (!watch) continue;
    WorkingDirFiles files = LookAtWorkingDir();
    if (limits.file_bytes > 0 && files.largest >= limits.file_bytes) {
      end_job();
      return kChildStoppedBySize;
    }
    if (limits.written_bytes > 0 && files.total > baseline &&
        files.total - baseline > limits.written_bytes) {
      end_job();
      return kChildWroteTooMuch;
    }
  }
  forget_child();
  DWORD code = 0;
  if (!GetExitCodeProcess(process.hProcess, &code)) code = 1;
  CloseHandle(process.hProcess);
  // Whatever the child left running ends with the job.
  if (job != nullptr) CloseHandle(job);
  // A crash status (0xC0000005) does not fit a positive int; it still counts as a failure.
  return code <= static_cast<DWORD>(INT_MAX) ? static_cast<int>(code) : 255;
}

void HideStandardStreams() {
  std::fflush(stdout);
  std::fflush(stderr);
  saved_stdout = _dup(1);
  saved_stderr = _dup(2);
  int null_fd = _open(kNullDevice, _O_WRONLY);
  if (null_fd >= 0) {
    _dup2(null_fd, 1);
    _dup2(null_fd, 2);
    _close(null_fd);
  }
}

void RestoreStandardStreams() {
  std::fflush(stdout);
  std::fflush(stderr);
  if (saved_stdout >= 0) {
    _dup2(saved_stdout, 1);
    _close(saved_stdout);
    saved_stdout = -1;
  }
  if (saved_stderr >= 0) {
    _dup2(saved_stderr, 2);
    _close(saved_stderr);
    saved_stderr = -1;
  }
}

std::uint64_t FreeMemory() {
  MEMORYSTATUSEX status{};
  status.dwLength = sizeof status;
  if (!GlobalMemoryStatusEx(&status)) return 0;
  return status.ullAvailPhys;
}

std::string OwnProgramPath(const char* argv0) {
  std::wstring buffer(MAX_PATH, L'\0');
  for (;;) {
    DWORD got = GetModuleFileNameW(nullptr, &buffer[0], static_cast<DWORD>(buffer.size()));
    if (got == 0) break;
    if (got < buffer.size()) {
      buffer.resize(got);
      return Narrow(buffer);
    }
    buffer.resize(buffer.size() * 2);
  }
  return argv0 != nullptr ? argv0 : "lomarix.exe";
}

namespace {

// Full control for the user who runs the program and for nobody else.
bool OwnerOnlySecurity(SECURITY_ATTRIBUTES& attributes, PSECURITY_DESCRIPTOR& descriptor) {
  HANDLE token = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return false;
  DWORD size = 0;
  GetTokenInformation(token, TokenUser, nullptr, 0, &size);
  std::vector<char> user(size);
  bool ok = size > 0 && GetTokenInformation(token, TokenUser, user.data(), size, &size);
  CloseHandle(token);
  if (!ok) return false;
  wchar_t* sid = nullptr;
  if (!ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER*>(user.data())->User.Sid, &sid)) {
    return false;
  }
  std::wstring sddl = std::wstring(L"D:P(A;OICI;FA;;;") + sid + L")";
  LocalFree(sid);
  if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl.c_str(), SDDL_REVISION_1,
                                                            &descriptor, nullptr)) {
    return false;
  }
  attributes = SECURITY_ATTRIBUTES{sizeof(SECURITY_ATTRIBUTES), descriptor, FALSE};
  return true;
}

// A directory only this user may enter, in `base` (which ends in a separator), recorded as
// the private directory that goes on every way out.
std::string MakePrivateDirIn(const std::wstring& base) {
  if (base.empty() || base.size() > MAX_PATH) return "";
  SECURITY_ATTRIBUTES security{};
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  SECURITY_ATTRIBUTES* use_security = OwnerOnlySecurity(security, descriptor) ? &security : nullptr;
  LARGE_INTEGER counter;
  QueryPerformanceCounter(&counter);
  unsigned long long seed = static_cast<unsigned long long>(counter.QuadPart) ^
                            (static_cast<unsigned long long>(GetCurrentProcessId()) << 32);
  std::wstring made;
  for (int attempt = 0; attempt < 100 && made.empty(); ++attempt) {
    seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
    wchar_t name[32];
    std::swprintf(name, 32, L"lomarix.%06llx", (seed >> 40) & 0xFFFFFFULL);
    std::wstring path = std::wstring(base) + name;
    // CreateDirectoryW fails on any existing name, a planted link or junction included.
    if (CreateDirectoryW(path.c_str(), use_security)) {
      made = path;
    } else if (GetLastError() != ERROR_ALREADY_EXISTS) {
      break;
    }
  }
  if (descriptor != nullptr) LocalFree(descriptor);
  if (made.empty() || made.size() >= MAX_PATH) return "";
  std::wcscpy(g_private_dir, made.c_str());
  std::wcscpy(g_private_parent, base.c_str());
  CatchConsoleBreaks();
  std::atexit(RemovePrivateDir);
  return Narrow(made) + "\\";
}

}  // namespace

// Windows gives each user a temporary directory of their own, and its directories' rights
// are not the owner and mode bits checked on POSIX: a configured one is used as it is.
std::string PrepareConfiguredTempDir(const std::string& configured, std::string&) {
  return configured;
}

std::string MakePrivateTempDir(std::string&) {
  wchar_t base[MAX_PATH + 1];
  DWORD length = GetTempPathW(MAX_PATH + 1, base);
  if (length == 0 || length > MAX_PATH) return "";
  return MakePrivateDirIn(base);
}

void HoldTerminatingSignals() {
  InterlockedExchange(&g_held_break, 0);
  InterlockedExchange(&g_hold_breaks, 1);
  CatchConsoleBreaks();
}

void ReleaseTerminatingSignals() {
  InterlockedExchange(&g_hold_breaks, 0);
  if (InterlockedCompareExchange(&g_held_break, 0, 0) != 0) EndOnBreak(false);
}

[[noreturn]] void ExitProcess(int code) {
  std::fflush(stdout);
  RemovePrivateDir();
  std::exit(code);
}

}  // namespace lomarix::platform
