// Locks on Windows: a byte range of a lock file, and a named mutex for a directory.
#include "platform/lock.h"

#include "platform/internal_win32.h"

#include <cwchar>

namespace lomarix::platform {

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

}  // namespace lomarix::platform
