// The system's reasons for failed calls, and the directory a file of ours is to go into.
#include "platform/os.h"
#include "platform/win32_text.h"

#include <windows.h>

namespace lomarix::platform {

std::string LastErrorText() {
  // The code is read before any other call, since a later system call may replace it.
  DWORD error = GetLastError();
  wchar_t* text = nullptr;
  // With ALLOCATE_BUFFER the system stores the address of its own buffer in `text`, hence the cast
  // and the LocalFree below; IGNORE_INSERTS is needed because no arguments are passed for
  // placeholders.
  DWORD length = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                    FORMAT_MESSAGE_IGNORE_INSERTS,
                                nullptr, error, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::wstring reason = length > 0 ? std::wstring(text, length) : L"error " + std::to_wstring(error);
  if (text != nullptr) LocalFree(text);
  while (!reason.empty() && (reason.back() == L'\n' || reason.back() == L'\r' ||
                             reason.back() == L'.' || reason.back() == L' ')) {
    reason.pop_back();
  }
  return Narrow(reason);
}

// Creates at most one level; "" means there is nothing to report, anything else is the message.
std::string PrepareDirectoryOf(const std::string& path) {
  std::string::size_type slash = path.find_last_of("\\/");
  if (slash == std::string::npos || slash == 0 || path[slash - 1] == ':') return "";
  std::string dir = path.substr(0, slash);
  if (GetFileAttributesW(Wide(dir).c_str()) != INVALID_FILE_ATTRIBUTES) return "";
  DWORD error = GetLastError();
  // Other errors, such as denied access, don't show that the directory is missing.
  if (error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND) return "";
  std::string::size_type up = dir.find_last_of("\\/");
  std::string parent = up == std::string::npos ? "." : dir.substr(0, up == 0 ? 1 : up);
  // For "C:\out\a.txt" the parent is cut to "C:", which would mean that drive's current directory,
  // so it becomes "C:\".
  if (!parent.empty() && parent.back() == ':') parent += '\\';
  DWORD attributes = GetFileAttributesW(Wide(parent).c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
    return dir + " does not exist";
  }
  // Another process may have created it since the check above.
  if (!CreateDirectoryW(Wide(dir).c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS) {
    return dir + ": " + LastErrorText();
  }
  return "";
}

}  // namespace lomarix::platform
