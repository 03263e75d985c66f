// Files the program keeps between runs, on Windows: only a plain file is read (no device, no
// reparse point), and runs replace it under a lock file beside it. Who owns the file and its
// directory is not checked here yet.
#include "platform/kept_file.h"

#include <string>

#include "platform/internal_win32.h"
#include "platform/replace.h"

namespace lomarix::platform {

// Reads a kept file whole into memory and lets cooperating runs take turns replacing it. The
// reader takes no lock and reports its outcome as a KeptFileRead, with the reason in `why` for a
// refusal or failure. A writer first constructs a KeptFileLock, which tries for the lock file
// until its time is up, then calls Replace while that object lives.
KeptFileRead ReadKeptFile(const std::string& path, std::string& bytes, std::string& why) {
  bytes.clear();
  // The flags open a link itself, not its target, and let a directory open too, so the check below
  // can refuse both.
  HANDLE file = CreateFileW(Wide(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE,
                            nullptr, OPEN_EXISTING,
                            FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    DWORD error = GetLastError();
    if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) {
      return KeptFileRead::kMissing;
    }
    why = path + " cannot be opened";
    return KeptFileRead::kUnreadable;
  }
  BY_HANDLE_FILE_INFORMATION info;
  // Asked of the open handle, not the path, so the file checked is the one read.
  if (GetFileType(file) != FILE_TYPE_DISK || !GetFileInformationByHandle(file, &info) ||
      (info.dwFileAttributes &
       (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DEVICE)) != 0) {
    CloseHandle(file);
    why = path + " is not a plain file";
    return KeptFileRead::kRefused;
  }
  char chunk[65536];
  for (;;) {
    DWORD got = 0;
    if (!ReadFile(file, chunk, sizeof chunk, &got, nullptr)) {
      CloseHandle(file);
      bytes.clear();
      why = path + " cannot be read";
      return KeptFileRead::kUnreadable;
    }
    if (got == 0) break;
    bytes.append(chunk, got);
  }
  CloseHandle(file);
  return KeptFileRead::kRead;
}

KeptFileLock::KeptFileLock(const std::string& path, unsigned wait_seconds) : path_(path) {
  // "C:\a\list" gives "C:\a\.list.lock", and a bare "list" gives ".list.lock".
  std::size_t name = path.find_last_of("\\/:");
  name = name == std::string::npos ? 0 : name + 1;
  lock_ = path.substr(0, name) + "." + path.substr(name) + ".lock";
  const std::string& lock = lock_;
  HANDLE file = CreateFileW(Wide(lock).c_str(), GENERIC_READ | GENERIC_WRITE,
                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_ALWAYS, FILE_ATTRIBUTE_HIDDEN, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    why_ = lock + " cannot be made";
    return;
  }
  handle_ = file;
  ULONGLONG start = GetTickCount64();
  for (;;) {
    OVERLAPPED whole{};
    // One byte at offset 0 is locked; Windows allows this even in an empty file.
    if (LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &whole)) {
      held_ = true;
      return;
    }
    if (GetLastError() != ERROR_LOCK_VIOLATION) {
      why_ = lock + " cannot be locked";
      return;
    }
    // Checked after a try, so a wait of 0 still tries once. Widening before the multiplication
    // keeps long waits from wrapping.
    if (GetTickCount64() - start >= static_cast<ULONGLONG>(wait_seconds) * 1000) {
      why_ = lock + " is held by another run";
      return;
    }
    Sleep(50);
  }
}

KeptFileLock::~KeptFileLock() {
  // Closing the handle also gives up the lock; the lock file stays for later runs.
  if (handle_ != nullptr) CloseHandle(static_cast<HANDLE>(handle_));
}

bool KeptFileLock::Replace(const std::string& bytes) {
  return held_ && WriteFileAtomically(path_, bytes);
}

}  // namespace lomarix::platform
