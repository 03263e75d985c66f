#include "filelist/scanner.h"

#include <algorithm>
#include <utility>

#include "config/settings.h"
#include "platform/directory.h"
#include "platform/facts.h"
#include "util/text_lines.h"

namespace lomarix {

namespace {

struct SortedName {
  std::string upper;
  std::string stored;
};

// Names equal when upper-cased (README and readme) are ordered by their stored bytes, so the
// order does not depend on the directory's own order.
bool SortsBefore(const SortedName& a, const SortedName& b) {
  int order = CompareFileNames(a.upper.c_str(), b.upper.c_str());
  if (order != 0) return order < 0;
  return a.stored < b.stored;
}

// Names ignore case on a DOS file system, and the list shows them in upper case as DOS did;
// elsewhere a name is kept as stored, since that is the only form that opens it.
std::string StoredForm(const std::string& found, const std::string& upper) {
  return platform::DosFileSystem() ? upper : found;
}

}  // namespace

struct FileScanner::State {
  const Settings* settings = nullptr;
  const platform::DirectorySnapshot* entries = nullptr;
  bool started = false;
  bool finished = false;
  std::unique_ptr<platform::DirectorySearch> search;
  std::vector<SortedName> sorted;
  std::size_t position = 0;
  std::string name;
  bool failed = false;
};

FileScanner::FileScanner() : state_(new State) {}
FileScanner::~FileScanner() = default;

bool MatchWildcard(const char* pattern, const char* name) {
  const unsigned char* p = reinterpret_cast<const unsigned char*>(pattern);
  const unsigned char* n = reinterpret_cast<const unsigned char*>(name);
  while (*p != '\0') {
    if (*p == '?') {
      if (*n == '\0') return false;
      ++p;
      ++n;
    } else if (*p == '*') {
      while (*p == '*') ++p;
      if (*p == '\0') return true;
      if (*p == '?') continue;
      // Only the first occurrence is tried: A*B does not match AXBYB.
      while (*n != '\0' && *n != *p) ++n;
      if (*n == '\0') return false;
      ++p;
      ++n;
    } else {
      if (*n != *p) return false;
      ++p;
      ++n;
    }
  }
  return *n == '\0';
}

int CompareFileNames(const char* a, const char* b) {
  const unsigned char* x = reinterpret_cast<const unsigned char*>(a);
  const unsigned char* y = reinterpret_cast<const unsigned char*>(b);
  for (;; ++x, ++y) {
    if (*x == '\0' || *y == '\0') {
      if (*x == *y) return 0;
      return *x == '\0' ? -1 : 1;
    }
    if (*x == *y) continue;
    // The dot sorts first, so a base name comes before its longer relatives: AB.TXT, AB1.
    if (*x == '.') return -1;
    if (*y == '.') return 1;
    return *x < *y ? -1 : 1;
  }
}

bool KeepFile(const std::optional<std::vector<std::string>>& patterns, const std::string& upper) {
  if (!patterns) return true;
  for (const std::string& pattern : *patterns) {
    if (pattern.empty()) break;
    if (MatchWildcard(pattern.c_str(), upper.c_str())) return false;
  }
  return true;
}

bool NameFitsList(const std::string& name) {
  if (name.size() > 12) return false;
  for (char c : name) {
    if (static_cast<unsigned char>(c) <= 32) return false;
  }
  return true;
}

void FileScanner::StartScan(const Settings& settings,
                            const platform::DirectorySnapshot* entries) {
  state_->settings = &settings;
  state_->entries = entries;
  state_->started = false;
  state_->finished = false;
  state_->search.reset();
  state_->sorted.clear();
  state_->position = 0;
  state_->name.clear();
  state_->failed = false;
}

bool FileScanner::Failed() const { return state_->failed; }

const std::string& FileScanner::NextFileName() {
  State& s = *state_;
  s.name.clear();
  if (s.finished || s.settings == nullptr) return s.name;
  const Settings& settings = *s.settings;

  if (!settings.sort_files) {
    if (!s.started) {
      s.search.reset(s.entries != nullptr ? new platform::DirectorySearch(*s.entries)
                                          : new platform::DirectorySearch);
      s.started = true;
    }
    std::string found;
    while (s.search->Next(found)) {
      std::string upper = UpperAscii(found);
      if (!KeepFile(settings.except_patterns, upper)) continue;
      s.name = StoredForm(found, upper);
      return s.name;
    }
    s.failed = s.search->Failed();
    s.search.reset();
    s.finished = true;
    return s.name;
  }

  if (!s.started) {
    // One pass over the directory and one sort give the same order as a pass per batch of 16.
    s.started = true;
    std::unique_ptr<platform::DirectorySearch> search(
        s.entries != nullptr ? new platform::DirectorySearch(*s.entries)
                             : new platform::DirectorySearch);
    std::string found;
    while (search->Next(found)) {
      std::string upper = UpperAscii(found);
      SortedName entry{upper, StoredForm(found, upper)};
      if (!KeepFile(settings.except_patterns, entry.upper)) continue;
      // A name that begins with 0xFF never sorts before the batch's empty-slot marker.
      if (static_cast<unsigned char>(entry.upper[0]) == 0xFF) continue;
      s.sorted.push_back(std::move(entry));
    }
    s.failed = search->Failed();
    std::sort(s.sorted.begin(), s.sorted.end(), SortsBefore);
    s.position = 0;
  }
  if (s.position >= s.sorted.size()) {
    s.sorted.clear();
    s.sorted.shrink_to_fit();
    s.finished = true;
    return s.name;
  }
  s.name = std::move(s.sorted[s.position++].stored);
  return s.name;
}

}  // namespace lomarix
