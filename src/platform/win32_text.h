// Names between the program's OEM code page and the wide characters of the system calls.
#pragma once
#include <cstddef>
#include <string>

namespace lomarix::platform {

std::wstring Wide(const std::string& text);
std::string Narrow(const wchar_t* text, std::size_t length);
std::string Narrow(const std::wstring& text);

}  // namespace lomarix::platform
