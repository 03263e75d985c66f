// The names of the working directory's files, one per call, in directory order or sorted,
// leaving out what the exclusion patterns match.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/directory.h"

namespace lomarix {

namespace platform {
class DirectorySnapshot;
}
struct Settings;

// True when the pattern matches the whole name (both upper-case); '*' tries only the first
// occurrence of the character after it.
bool MatchWildcard(const char* pattern, const char* name);
// Negative when a comes first, positive when b does, 0 when equal; a '.' sorts first.
int CompareFileNames(const char* a, const char* b);
// False when a pattern matches the upper-case name.
bool KeepFile(const std::optional<std::vector<std::string>>& patterns, const std::string& upper);
// Whether a name can stand as the first word of a list entry and be read back: at most 12
// bytes, none of them 32 or below.
bool NameFitsList(const std::string& name, bool long_names = false);

class FileScanner {
 public:
  FileScanner();
  ~FileScanner();
  FileScanner(const FileScanner&) = delete;
  FileScanner& operator=(const FileScanner&) = delete;

  // With `entries` (a snapshot of the working directory) the scan walks it instead of
  // reading the directory again; it must outlive the scan.
  void StartScan(const Settings& settings, const platform::DirectorySnapshot* entries = nullptr);
  // The next name as the file system stores it, or "" when there is none left.
  const std::string& NextFileName();
  // The area could not be read to its end: the names given are not all there are.
  bool Failed() const;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace lomarix
