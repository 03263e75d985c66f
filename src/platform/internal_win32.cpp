// What the Windows sources of this folder share. Narrow strings hold names in the OEM code
// page, the one the console shows and DOS programs wrote their lists in; every call into the
// system goes through the wide API, so no name is cut to the ANSI code page on the way.
#include "platform/internal_win32.h"

#include <fcntl.h>
#include <io.h>

namespace lomarix::platform {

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

}  // namespace lomarix::platform
