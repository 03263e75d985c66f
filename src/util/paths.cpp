/*
 * Edits and compares paths as text; only changing the directory and looking up a name reach the
 * file system. The platform's DOS test decides whether drive letters count and whether case
 * matters. Comparisons by place go through NormalizePath, while WrittenInDir compares the spelling
 * as given. The functions keep no state between calls.
 */
#include "paths.h"

#include <vector>

#include "platform/directory.h"
#include "platform/facts.h"
#include "platform/files.h"
#include "util/text_lines.h"

namespace lomarix {

constexpr char kPathSeparator = platform::PathSeparator();

void AddTrailingBackslash(std::string& path) {
  // An empty path must stay empty, because a lone separator would name the root.
  if (path.size() >= 2 && path.back() != kPathSeparator) path += kPathSeparator;
}

void DropTrailingBackslash(std::string& path) {
  if (!path.empty() && path.back() == kPathSeparator) path.pop_back();
}

namespace {

bool IsDriveLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// "X:\" and "\" are roots and keep their separator.
bool EndsInRoot(const std::string& path) {
  // Callers rule out the empty path first; a single character other than the separator has nothing
  // to drop anyway.
  if (path.size() == 1) return true;
  return platform::DosFileSystem() && path.size() >= 2 && path[path.size() - 2] == ':';
}

}  // namespace

bool ChangeDir(const std::string& path) {
  std::string copy = path;
  if (platform::DosFileSystem()) {
    // Names ignore case on a DOS file system; a drive letter in front switches the drive.
    copy = UpperAscii(copy);
    // The subtraction below relies on the upper-casing above: "c:\work\" becomes "C:\WORK\" and
    // selects drive 2.
    if (copy.size() >= 3 && IsDriveLetter(copy[0]) && copy[1] == ':' && copy[2] == kPathSeparator) {
      platform::ChangeDrive(copy[0] - 'A');
    }
  }
  // Names are case-sensitive on POSIX, so there the copy keeps its case.
  if (!copy.empty() && !EndsInRoot(copy)) DropTrailingBackslash(copy);
  return platform::ChangeDirectory(copy);
}

bool IsAbsolutePath(const std::string& path) {
  if (path.empty()) return false;
  if (platform::DosFileSystem()) {
    return path[0] == '\\' || path[0] == '/' || (path.size() >= 2 && path[1] == ':');
  }
  return path[0] == kPathSeparator;
}

// Keeps the components as a stack that ".." pops. In a relative path a ".." with nothing left to
// pop stays, so "a/../../b" gives "../b".
std::string NormalizePath(const std::string& path) {
  std::string prefix =
      !path.empty() && path[0] == kPathSeparator ? std::string(1, kPathSeparator) : "";
  std::vector<std::string> parts;
  std::size_t at = prefix.size();
  // At `at == size` the part is empty and dropped, so a trailing separator leaves no trace; `end +
  // 1` then ends the loop.
  while (at <= path.size()) {
    std::size_t end = path.find(kPathSeparator, at);
    if (end == std::string::npos) end = path.size();
    std::string part = path.substr(at, end - at);
    if (part == ".." && !parts.empty() && parts.back() != "..") {
      parts.pop_back();
    } else if (part == ".." && !prefix.empty()) {
      // Above the root is the root.
    } else if (!part.empty() && part != ".") {
      parts.push_back(std::move(part));
    }
    at = end + 1;
  }
  std::string out = prefix;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i > 0) out += kPathSeparator;
    out += parts[i];
  }
  // "a/.." leaves nothing, which is the working directory.
  return out.empty() ? "." : out;
}

std::size_t LastPathComponent(const std::string& path) {
  std::size_t at =
      platform::DosFileSystem() ? path.find_last_of(":\\") : path.rfind(kPathSeparator);
  return at == std::string::npos ? 0 : at + 1;
}

// The search stops at a separator, so a dot in a directory name is not taken for an extension:
// "a.b/c" with ".bak" gives "a.b/c.bak". Ending at index 1 also keeps the unsigned index from
// wrapping.
void ReplaceExtension(std::string& path, const std::string& extension) {
  if (path.empty()) return;
  // The first character is never looked at, so ".name" has no extension.
  for (std::size_t i = path.size() - 1; i >= 1; --i) {
    if (path[i] == '.') {
      path.resize(i);
      break;
    }
    if (path[i] == kPathSeparator || (platform::DosFileSystem() && path[i] == ':')) break;
  }
  path += extension;
}

std::string PathFromConfig(std::string path) {
  // On a DOS file system the configuration's paths are already native.
  if (platform::DosFileSystem()) return path;
  // Every backslash is converted, so a configured name can't contain a literal one here.
  for (char& c : path) {
    if (c == '\\') c = kPathSeparator;
  }
  return path;
}

std::string FindNameIgnoringCase(const std::string& name) {
  if (platform::CanOpenForReading(name)) return name;
  platform::DirectorySearch search;
  std::string found;
  while (search.Next(found)) {
    // Where several names differ only in case, the order of the search decides.
    if (EqualIgnoringCase(found, name)) return found;
  }
  return "";
}

bool SamePath(const std::string& a, const std::string& b) {
  std::string left = NormalizePath(a);
  std::string right = NormalizePath(b);
  return platform::DosFileSystem() ? EqualIgnoringCase(left, right) : left == right;
}

// Splits the normalized path, so "AREA//area.rpt" yields the parent "AREA" and the name
// "area.rpt". A bare name has an empty parent, which SamePath turns into ".", so it matches `dir`
// given as "." or "", but not the working directory's absolute path.
std::string NameDirectlyIn(const std::string& dir, const std::string& path) {
  if (path.empty()) return "";
  std::string normal = NormalizePath(path);
  std::size_t name = LastPathComponent(normal);
  std::string parent = normal.substr(0, name);
  DropTrailingBackslash(parent);
  return SamePath(parent, dir) ? normal.substr(name) : std::string();
}

bool WrittenInDir(const std::string& path, const std::string& dir) {
  std::string parent = path.substr(0, LastPathComponent(path));
  if (parent.empty()) return true;
  DropTrailingBackslash(parent);
  // An exact comparison, case included, so `dir` must come without a trailing separator.
  return parent == dir;
}

std::vector<std::string> PathComponents(const std::string& path) {
  std::vector<std::string> parts;
  std::size_t at = 0;
  while (at <= path.size()) {
    std::size_t end = path.find('/', at);
    if (end == std::string::npos) end = path.size();
    std::string part = path.substr(at, end - at);
    if (part == "..") {
      // Unlike NormalizePath, a ".." with nothing before it is discarded: "../a/./b" gives "a" and
      // "b".
      if (!parts.empty()) parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(std::move(part));
    }
    at = end + 1;
  }
  return parts;
}

}  // namespace lomarix
