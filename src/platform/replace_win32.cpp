// Files replaced whole on Windows: written beside the old one, flushed, moved over it.
#include "platform/replace.h"

#include "platform/internal_win32.h"

#include <fcntl.h>
#include <io.h>

#include <cwchar>

#include "platform/process.h"

namespace lomarix::platform {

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
  if (!NoteReplacement(wide_temp)) {
    CloseHandle(handle);
    DeleteFileW(wide_temp.c_str());
    return nullptr;
  }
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
  if (ReplacementNoted()) return nullptr;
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
  ForgetReplacement();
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

}  // namespace lomarix::platform
