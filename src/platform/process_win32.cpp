// The process on Windows: console breaks, the removal of what must not outlive it, its end,
// its memory and its own path.
#include "platform/process.h"

#include "platform/internal_win32.h"

#include <cstdio>
#include <cstdlib>
#include <cwchar>

namespace lomarix::platform {

namespace {

// The private temporary directory must go on every way out, a console break included, and
// the break handler runs on a thread of its own: its path lives in a fixed buffer.
wchar_t g_private_dir[MAX_PATH + 64] = L"";
wchar_t g_private_parent[MAX_PATH + 64] = L"";
// A file being written to replace another (CreateReplacement), removed the same way.
wchar_t g_replacement[MAX_PATH + 64] = L"";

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

}  // namespace

void CatchConsoleBreaks() {
  if (g_break_handler_set) return;
  DuplicateHandle(GetCurrentProcess(), GetCurrentThread(), GetCurrentProcess(), &g_main_thread, 0,
                  FALSE, DUPLICATE_SAME_ACCESS);
  g_break_handler_set = SetConsoleCtrlHandler(OnConsoleBreak, TRUE) != 0;
}

void RemoveReplacement() {
  if (g_replacement[0] == L'\0') return;
  SetFileAttributesW(g_replacement, FILE_ATTRIBUTE_NORMAL);
  DeleteFileW(g_replacement);
  g_replacement[0] = L'\0';
}

bool NoteReplacement(const std::wstring& path) {
  if (path.size() >= sizeof g_replacement / sizeof g_replacement[0]) return false;
  std::wmemcpy(g_replacement, path.c_str(), path.size() + 1);
  return true;
}

bool ReplacementNoted() { return g_replacement[0] != L'\0'; }

void ForgetReplacement() { g_replacement[0] = L'\0'; }

void NoteRunningChild(HANDLE job, HANDLE process) {
  InterlockedExchangePointer(const_cast<PVOID*>(&g_running_process), process);
  InterlockedExchangePointer(const_cast<PVOID*>(&g_running_job), job);
}

void ForgetRunningChild() {
  InterlockedExchangePointer(const_cast<PVOID*>(&g_running_job), nullptr);
  InterlockedExchangePointer(const_cast<PVOID*>(&g_running_process), nullptr);
}

bool HasPrivateDir() { return g_private_dir[0] != L'\0'; }

void RecordPrivateDir(const std::wstring& dir, const std::wstring& parent) {
  std::wcscpy(g_private_dir, dir.c_str());
  std::wcscpy(g_private_parent, parent.c_str());
  CatchConsoleBreaks();
  std::atexit(RemovePrivateDir);
}

void LeaveTerminatingSignalsToMainThread() {}

void HoldTerminatingSignals() {
  InterlockedExchange(&g_held_break, 0);
  InterlockedExchange(&g_hold_breaks, 1);
  CatchConsoleBreaks();
}

void ReleaseTerminatingSignals() {
  InterlockedExchange(&g_hold_breaks, 0);
  if (InterlockedCompareExchange(&g_held_break, 0, 0) != 0) EndOnBreak(false);
}

void SettleTimeZone() {}

[[noreturn]] void ExitProcess(int code) {
  std::fflush(stdout);
  RemovePrivateDir();
  std::exit(code);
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

}  // namespace lomarix::platform
