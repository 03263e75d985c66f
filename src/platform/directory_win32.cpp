// Directories on Windows.
#include "platform/directory.h"

#include "platform/internal_win32.h"

#include <cstring>

namespace lomarix::platform {

// Directory work done through the wide Windows calls, with paths converted by Wide on the way in
// and names by Narrow on the way out. Removal is a mutual recursion: RemoveTreeWide removes one
// path and hands a real directory to RemoveChildrenWide, which calls it back for each entry.
// Listing reads a directory live or into a snapshot. SearchTakes picks the regular files from the
// attributes that come with each entry, so a snapshot stores the finished verdict and
// DirectorySearch needs no further lookup.
std::string CurrentDir() {
  DWORD size = GetCurrentDirectoryW(0, nullptr);
  if (size == 0) return ".";
  std::wstring buffer(size, L'\0');
  DWORD got = GetCurrentDirectoryW(size, &buffer[0]);
  // The first call counts the closing NUL and the second does not: "C:\tmp" gives 7, then 6. A
  // result of 7 or more means the directory changed to a longer path in between, and the buffer
  // was not filled.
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

// The "." and ".." that every directory but a drive's root lists.
bool DotEntry(const wchar_t* name) {
  return std::wcscmp(name, L".") == 0 || std::wcscmp(name, L"..") == 0;
}

// The search pattern of everything in `dir`.
std::wstring EveryEntryOf(const std::string& dir) {
  std::wstring pattern = Wide(dir);
  // A separator is added only where none is: "C:\a" gives "C:\a\*" and "C:\" gives "C:\*". An
  // empty path gives "*", the working directory.
  if (!pattern.empty() && pattern.back() != L'\\' && pattern.back() != L'/') pattern += L'\\';
  return pattern + L'*';
}

// Windows refuses to delete a read-only file, so a first failure resets the attributes and tries
// once more. The attributes stay reset when the second try fails too.
bool DeleteWide(const std::wstring& path, bool directory) {
  auto remove = [&] {
    return directory ? RemoveDirectoryW(path.c_str()) != 0 : DeleteFileW(path.c_str()) != 0;
  };
  if (remove()) return true;
  SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
  return remove();
}

// Declared ahead because the two removal functions call each other.
bool RemoveTreeWide(const std::wstring& path);

// Everything in the directory; false when anything stays.
bool RemoveChildrenWide(const std::wstring& dir) {
  bool ok = true;
  WIN32_FIND_DATAW entry;
  HANDLE search = FindFirstFileW((dir + L"\\*").c_str(), &entry);
  if (search != INVALID_HANDLE_VALUE) {
    do {
      if (DotEntry(entry.cFileName)) continue;
      // A failure is noted but does not stop the loop, so as much as possible is removed.
      if (!RemoveTreeWide(dir + L"\\" + entry.cFileName)) ok = false;
    } while (FindNextFileW(search, &entry));
    FindClose(search);
  }
  return ok;
}

// A junction or a directory link is removed as the link it is; what it points to stays.
bool RemoveTreeWide(const std::wstring& path) {
  // For a link these are the attributes of the link itself, which is what lets the test below
  // catch it before anything descends into its target.
  DWORD attributes = GetFileAttributesW(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return GetLastError() == ERROR_FILE_NOT_FOUND;
  bool directory = (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  // A directory link carries the directory attribute as well, so it is removed with
  // RemoveDirectoryW, not DeleteFileW.
  if (!directory || (attributes & FILE_ATTRIBUTE_REPARSE_POINT)) return DeleteWide(path, directory);
  bool ok = RemoveChildrenWide(path);
  // The deletion comes first in the expression so that it is tried even when a child stayed.
  return DeleteWide(path, true) && ok;
}

}  // namespace

bool RemoveTree(const std::string& path) { return RemoveTreeWide(Wide(path)); }

bool EmptyDir(const std::string& path) {
  std::wstring dir = Wide(path);
  while (dir.size() > 1 && (dir.back() == L'\\' || dir.back() == L'/')) dir.pop_back();
  DWORD attributes = GetFileAttributesW(dir.c_str());
  // Refuses a missing path, a file and a directory link before anything is deleted.
  if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY) ||
      (attributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
    return false;
  }
  return RemoveChildrenWide(dir);
}

std::string MakeUniqueDir(const std::string& parent, const std::string& prefix) {
  LARGE_INTEGER counter;
  QueryPerformanceCounter(&counter);
  for (int attempt = 0; attempt < 100; ++attempt) {
    // The name joins the process id and a number below 1000000 taken from the counter. With
    // process 1234 and a counter of 1999999, the first try ends in "1234.999999" and the second in
    // "1234.0".
    std::string path = parent + prefix + std::to_string(GetCurrentProcessId()) + "." +
                       std::to_string((counter.QuadPart + attempt) % 1000000);
    if (CreateDirectoryW(Wide(path).c_str(), nullptr)) return path + "\\";
    // Only a taken name is worth another try; a missing parent or a denied access would fail the
    // same way 100 times.
    if (GetLastError() != ERROR_ALREADY_EXISTS) return "";
  }
  return "";
}

bool MakePrivateDirectory(const std::string& path) {
  return CreateDirectoryW(Wide(path).c_str(), nullptr) != 0;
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
  WIN32_FIND_DATAW entry;
  HANDLE search = FindFirstFileW(EveryEntryOf(dir).c_str(), &entry);
  if (search == INVALID_HANDLE_VALUE) return false;
  do {
    if (DotEntry(entry.cFileName)) continue;
    // The whole filter, dot names included, is applied now, because the attributes are not kept in
    // the record.
    records_ += SearchTakes(entry) ? 'f' : 'o';
    records_ += Narrow(entry.cFileName, std::wcslen(entry.cFileName));
    records_ += '\0';
  } while (FindNextFileW(search, &entry));
  // FindNextFileW returns false at the end and on an error alike. The code is read before
  // FindClose, which could change it.
  read_ = GetLastError() == ERROR_NO_MORE_FILES;
  FindClose(search);
  records_.shrink_to_fit();
  return read_;
}

struct DirectorySearch::State {
  HANDLE search = INVALID_HANDLE_VALUE;
  // FindFirstFileW already delivers an entry, so the first step of a live walk must use it before
  // asking for another; otherwise that entry would be lost.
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
  // Only the address is kept, so the snapshot must outlive the search. The search handle stays
  // invalid, and the destructor then closes nothing.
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
    // The flag is tested first, so the entry found by the constructor is examined before the walk
    // moves on.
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

std::vector<std::string> EntriesIn(const std::string& dir) {
  std::vector<std::string> names;
  WIN32_FIND_DATAW entry;
  HANDLE search = FindFirstFileW(EveryEntryOf(dir).c_str(), &entry);
  // A directory that cannot be read gives the same empty list as one without entries.
  if (search == INVALID_HANDLE_VALUE) return names;
  do {
    if (DotEntry(entry.cFileName)) continue;
    names.push_back(Narrow(entry.cFileName, std::wcslen(entry.cFileName)));
  } while (FindNextFileW(search, &entry));
  FindClose(search);
  return names;
}

}  // namespace lomarix::platform
