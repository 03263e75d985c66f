#include "filelist/scanner.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <utility>

#include "config/settings.h"
#include "platform/directory.h"
#include "platform/facts.h"
#include "util/text_lines.h"

namespace lomarix {

namespace {

// A name to sort: its bytes in the arena are the upper-case name mapped to ranks (the order of
// the ranks is the list's order, so one memcmp compares two names), then the stored name. The
// first 8 ranks, big-endian in `key`, settle most comparisons without touching the arena.
struct SortedName {
  std::uint64_t key;
  std::uint32_t at;
  std::uint32_t length;
};

// The list's order of bytes: the end first, then the dot, then every other byte as it is.
unsigned char SortRank(unsigned char c) {
  if (c == '.') return 1;
  return c < '.' ? static_cast<unsigned char>(c + 1) : c;
}

// Names equal when upper-cased (README and readme) are ordered by their stored bytes, so the
// order does not depend on the directory's own order.
struct SortsBefore {
  const char* arena;
  bool operator()(const SortedName& a, const SortedName& b) const {
    if (a.key != b.key) return a.key < b.key;
    const char* x = arena + a.at;
    const char* y = arena + b.at;
    if (a.length > 8 && b.length > 8) {
      int order = std::memcmp(x + 8, y + 8, std::min(a.length, b.length) - 8);
      if (order != 0) return order < 0;
    }
    if (a.length != b.length) return a.length < b.length;
    return std::memcmp(x + a.length, y + b.length, a.length) < 0;
  }
};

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
  std::string arena;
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

bool NameFitsList(const std::string& name, bool long_names) {
  if (!long_names) {
    if (name.size() > 12) return false;
    for (char c : name) {
      if (static_cast<unsigned char>(c) <= 32) return false;
    }
    return true;
  }
  // A blank is written inside quotes, so the name may hold blanks but no quote.
  for (char c : name) {
    if (static_cast<unsigned char>(c) < 32 || c == '"') return false;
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
  state_->arena.clear();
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
    std::string upper;
    while (search->Next(found)) {
      upper = found;
      for (char& c : upper) c = UpperAscii(c);
      if (!KeepFile(settings.except_patterns, upper)) continue;
      // A name that begins with 0xFF never sorts before the batch's empty-slot marker.
      if (static_cast<unsigned char>(upper[0]) == 0xFF) continue;
      SortedName entry{0, static_cast<std::uint32_t>(s.arena.size()),
                       static_cast<std::uint32_t>(upper.size())};
      for (std::size_t i = 0; i < 8; ++i) {
        unsigned char rank = i < upper.size() ? SortRank(static_cast<unsigned char>(upper[i])) : 0;
        entry.key = entry.key << 8 | rank;
      }
      for (char c : upper) s.arena.push_back(static_cast<char>(SortRank(static_cast<unsigned char>(c))));
      s.arena += platform::DosFileSystem() ? upper : found;
      s.sorted.push_back(entry);
    }
    s.failed = search->Failed();
    std::sort(s.sorted.begin(), s.sorted.end(), SortsBefore{s.arena.data()});
    s.position = 0;
  }
  if (s.position >= s.sorted.size()) {
    s.sorted.clear();
    s.sorted.shrink_to_fit();
    s.arena.clear();
    s.arena.shrink_to_fit();
    s.finished = true;
    return s.name;
  }
  const SortedName& next = s.sorted[s.position++];
  s.name.assign(s.arena, next.at + next.length, next.length);
  return s.name;
}

}  // namespace lomarix
