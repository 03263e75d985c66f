// What the Windows sources of this folder share; no other folder includes it.
#pragma once

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <cstddef>
#include <cstdio>
#include <string>

// The names of the platform interface are also the system's macros.
#undef DeleteFile
#undef CopyFile

namespace lomarix::platform {

// Names between the program's OEM code page and the wide characters of the system calls.
std::wstring Wide(const std::string& text);
std::string Narrow(const wchar_t* text, std::size_t length);
std::string Narrow(const std::wstring& text);

// A stdio stream over a handle of ours, which it then owns; nullptr (the handle closed) when
// none can be made.
std::FILE* StreamOfHandle(HANDLE handle, int flags, const char* mode);

// Installs the handler that ends the program on a console break (once).
void CatchConsoleBreaks();
// The child that runs now, so that a break ends it before the private directory goes: a
// directory in which a process works cannot be removed.
void NoteRunningChild(HANDLE job, HANDLE process);
void ForgetRunningChild();

// The private temporary directory, removed with what it holds on every way out: `dir` was
// made in `parent` (which ends in a separator), both shorter than MAX_PATH.
bool HasPrivateDir();
void RecordPrivateDir(const std::wstring& dir, const std::wstring& parent);

// The file being written to replace another (CreateReplacement), removed the same way while
// it is noted. False when its name is too long to be noted.
bool NoteReplacement(const std::wstring& path);
bool ReplacementNoted();
void ForgetReplacement();
// Deletes the noted replacement, if any, and forgets it.
void RemoveReplacement();

}  // namespace lomarix::platform
