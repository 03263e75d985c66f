#include "filelist/previous_list.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <vector>

#include "core/fatal.h"
#include "core/run.h"
#include "filelist/list_columns.h"
#include "util/text_file.h"
#include "util/text_lines.h"

namespace lomarix {

namespace {

// First words longer than a DOS name mark headings, not entries.
constexpr std::size_t kWordRead = 15;
constexpr std::size_t kMaxName = 13;

bool AboveBlank(char c) { return static_cast<unsigned char>(c) > 32; }

// One physical line of the list as the lookup sees it: up to and with its newline, cut at a
// zero byte, tabs expanded, carriage returns removed.
void CleanLine(const char* begin, std::size_t length, std::string& line) {
  // Most lines hold no zero byte, no tab and no carriage return but the one of their CRLF.
  std::size_t body = length;
  if (body > 0 && begin[body - 1] == '\n') --body;
  std::size_t text = body;
  if (text > 0 && begin[text - 1] == '\r') --text;
  bool plain = true;
  for (std::size_t i = 0; i < text && plain; ++i) {
    char c = begin[i];
    plain = c != '\0' && c != '\t' && c != '\r';
  }
  if (plain) {
    line.assign(begin, text);
    if (body < length) line.push_back('\n');
    return;
  }
  const void* zero = std::memchr(begin, '\0', length);
  if (zero != nullptr) length = static_cast<std::size_t>(static_cast<const char*>(zero) - begin);
  line.assign(begin, length);
  if (std::memchr(begin, '\t', length) != nullptr) ExpandTabs(line);
  if (std::memchr(line.data(), '\r', line.size()) != nullptr) {
    line.erase(std::remove(line.begin(), line.end(), '\r'), line.end());
  }
}

// The first byte of a line once carriage returns are gone; a zero byte ends the line.
char FirstByte(const char* at, const char* end) {
  while (at < end && *at == '\r') ++at;
  return at < end ? *at : '\0';
}

const char* LineEnd(const char* at, const char* end) {
  const void* newline = std::memchr(at, '\n', static_cast<std::size_t>(end - at));
  return newline == nullptr ? end : static_cast<const char*>(newline) + 1;
}

// Appends one line and its zero; a line without a newline gets one. A line that does not fit
// is cut so that it still ends with a newline; false once the buffer is full.
bool AppendLine(DescriptionBuffer& buffer, std::size_t& used, const char* text,
                std::size_t length) {
  if (length > 0 && text[length - 1] == '\n') --length;
  std::size_t room = buffer.size() - used;
  if (room < 3) return false;
  bool cut = length + 2 > room;
  if (cut) length = room - 2;
  char* out = buffer.begin() + used;
  std::memcpy(out, text, length);
  out[length] = '\n';
  out[length + 1] = '\0';
  used += length + 2;
  ++buffer.line_count;
  return !cut;
}

// The first word of an entry line as the lookup compares it: up to 15 bytes above 32,
// carriage returns passed over. Its length (above 13: no entry); `upper` and `stored` get
// its first 13 bytes.
std::size_t EntryWord(const char* at, const char* next, char* upper, char* stored) {
  std::size_t taken = 0;
  for (const char* c = at; c < next && taken < kWordRead; ++c) {
    if (*c == '\r') continue;
    if (!AboveBlank(*c)) break;
    if (taken < kMaxName) {
      upper[taken] = UpperAscii(*c);
      stored[taken] = *c;
    }
    ++taken;
  }
  return taken;
}

// File managers write descript.ion entries as `"name" text`, quoting the name. The name inside
// the quotes when it is one a list can hold (up to 12 bytes above 32) and the quotes close the
// first word: its length, 0 for any other line; `upper` and `stored` get the name.
constexpr std::size_t kMaxQuotedName = 12;
std::size_t QuotedWord(const char* at, const char* next, char* upper, char* stored) {
  if (at == next || *at != '"') return 0;
  std::size_t taken = 0;
  for (const char* c = at + 1; c < next; ++c) {
    if (*c == '"') {
      const char* after = c + 1;
      while (after < next && *after == '\r') ++after;
      if (taken == 0 || (after < next && AboveBlank(*after))) return 0;
      return taken;
    }
    if (!AboveBlank(*c) || taken == kMaxQuotedName) return 0;
    upper[taken] = UpperAscii(*c);
    stored[taken] = *c;
    ++taken;
  }
  return 0;
}

std::uint32_t HashName(std::string_view name) {
  std::uint32_t hash = 2166136261u;  // FNV-1a
  for (char c : name) hash = (hash ^ static_cast<unsigned char>(c)) * 16777619u;
  return hash;
}

}  // namespace

// The whole list in memory and a hash table over the upper-cased names of its entries, so
// that a lookup costs one probe, not a search of the list.
struct PreviousList::Index {
  struct Key {
    std::size_t line : 63;    // offset of the entry line in `text`
    std::size_t quoted : 1;   // the name is the one inside the quotes of the first word
    std::uint32_t hash;       // of the upper-cased name
    std::uint32_t next_same;  // the next entry of the same upper-cased name, or kNone
  };
  static constexpr std::uint32_t kNone = 0xFFFFFFFFu;
  std::string text;                   // the whole list, as bytes
  std::vector<Key> keys;              // in list order
  std::vector<std::uint32_t> slots;   // index + 1 of the first entry of each name, 0: empty
  std::uint32_t mask = 0;
  std::string line;  // the line being copied, kept so that its room is reused
  // Names expected soon, one step of their lookup's reads fetched per name expected.
  struct Expected {
    std::uint32_t hash = 0;
    std::uint32_t held = 0;  // the slot's value once its slot is fetched
    bool valid = false;
  };
  Expected expected[2];

  bool Load(const std::string& path);
  void Expect(const std::string& name);
  // The first entry of the upper-cased name, or kNone.
  std::uint32_t Find(std::string_view upper, std::uint32_t hash) const;
  // The entry the lookup gives the file `name`, or kNone; `first` gets the first entry of the
  // name. Names that differ only in case are different files here: each keeps its own entry,
  // and only a name without one of its own takes the first that matches ignoring case.
  std::uint32_t Choose(const std::string& name, std::uint32_t& first) const;
  std::string_view Name(const Key& key, char* upper, char* stored) const {
    // The word ends at the line's newline at the latest, so the text's end bounds it.
    const char* at = text.data() + key.line;
    const char* end = text.data() + text.size();
    std::size_t length =
        key.quoted ? QuotedWord(at, LineEnd(at, end), upper, stored) : EntryWord(at, end, upper, stored);
    return std::string_view(upper, length);
  }
};

std::uint32_t PreviousList::Index::Find(std::string_view upper, std::uint32_t hash) const {
  if (slots.empty()) return kNone;
  char name[kMaxName];
  char stored[kMaxName];
  for (std::uint32_t slot = hash & mask;; slot = (slot + 1) & mask) {
    std::uint32_t held = slots[slot];
    if (held == 0) return kNone;
    const Key& key = keys[held - 1];
    if (key.hash == hash && Name(key, name, stored) == upper) return held - 1;
  }
}

// Each call moves the two names expected before one step on: the entry line of the older
// one, the entry of the other; then the new name's slot. Linear probing keeps most names in
// the slot they hash to, so only that one is fetched.
void PreviousList::Index::Expect(const std::string& name) {
  if (slots.empty()) return;
  const Expected& older = expected[1];
  if (older.valid && older.held != 0) {
    std::size_t line = keys[older.held - 1].line;
    __builtin_prefetch(text.data() + line);
    // An entry of two lines spans two or three cache lines.
    for (std::size_t ahead = 64; ahead <= 128 && text.size() - line > ahead; ahead += 64) {
      __builtin_prefetch(text.data() + line + ahead);
    }
  }
  expected[1] = expected[0];
  Expected& newer = expected[1];
  if (newer.valid) {
    newer.held = slots[newer.hash & mask];
    if (newer.held != 0) __builtin_prefetch(&keys[newer.held - 1]);
  }
  char upper[kMaxName];
  std::size_t length = std::min(name.size(), kMaxName);
  for (std::size_t i = 0; i < length; ++i) upper[i] = UpperAscii(name[i]);
  expected[0].hash = HashName(std::string_view(upper, length));
  expected[0].valid = true;
  __builtin_prefetch(&slots[expected[0].hash & mask]);
}

std::uint32_t PreviousList::Index::Choose(const std::string& name, std::uint32_t& first) const {
  std::string wanted = UpperAscii(name);
  first = Find(wanted, HashName(wanted));
  if (first == kNone) return kNone;
  char upper[kMaxName];
  char stored[kMaxName];
  for (std::uint32_t same = first; same != kNone; same = keys[same].next_same) {
    std::size_t length = Name(keys[same], upper, stored).size();
    if (std::string_view(stored, length) == name) return same;
  }
  return first;
}

bool PreviousList::Index::Load(const std::string& path) {
  LineReader reader;
  if (!reader.Open(path, FileMode::kBytes)) return false;
  reader.ReadRest(text);
  reader.Close();

  const char* begin = text.data();
  const char* end = begin + text.size();
  char upper[kMaxName];
  char stored[kMaxName];
  for (const char* at = begin; at < end;) {
    const char* next = LineEnd(at, end);
    if (AboveBlank(FirstByte(at, next))) {
      // A quoted name is found by the name inside the quotes and, as the list has it, by the
      // whole first word.
      for (bool quoted : {false, true}) {
        std::size_t taken =
            quoted ? QuotedWord(at, next, upper, stored) : EntryWord(at, next, upper, stored);
        if (taken == 0 || taken > kMaxName || keys.size() >= kNone - 1) continue;
        Key key;
        key.line = static_cast<std::size_t>(at - begin);
        key.quoted = quoted;
        key.hash = HashName(std::string_view(upper, taken));
        key.next_same = kNone;
        keys.push_back(key);
      }
    }
    at = next;
  }
  keys.shrink_to_fit();

  std::size_t capacity = 16;
  while (capacity < keys.size() * 2) capacity *= 2;
  slots.assign(capacity, 0);
  mask = static_cast<std::uint32_t>(capacity - 1);
  // From the last entry to the first, so that each name's chain runs in list order and the
  // table holds its first entry.
  char other[kMaxName];
  char other_stored[kMaxName];
  for (std::size_t i = keys.size(); i-- > 0;) {
    Key& key = keys[i];
    // The name is read back only where a hash is met again.
    std::string_view name;
    for (std::uint32_t slot = key.hash & mask;; slot = (slot + 1) & mask) {
      std::uint32_t held = slots[slot];
      if (held == 0) {
        slots[slot] = static_cast<std::uint32_t>(i + 1);
        break;
      }
      const Key& first = keys[held - 1];
      if (first.hash != key.hash) continue;
      if (name.empty()) name = Name(key, upper, stored);
      if (Name(first, other, other_stored) == name) {
        key.next_same = held - 1;
        slots[slot] = static_cast<std::uint32_t>(i + 1);
        break;
      }
    }
  }
  return true;
}

PreviousList::PreviousList() = default;
PreviousList::~PreviousList() = default;
PreviousList::PreviousList(PreviousList&&) noexcept = default;
PreviousList& PreviousList::operator=(PreviousList&&) noexcept = default;

bool DetectDescriptionColumn(const std::string& path, const Settings& settings,
                             std::uint16_t& column) {
  ColumnScan scan;
  if (!ScanColumns(path, settings, std::string(), scan)) return false;
  column = scan.column;
  return true;
}

std::uint16_t ListDescriptionColumn(const Settings& settings) {
  std::uint16_t column = kNoColumn;
  if (!DetectDescriptionColumn(settings.bbs_file, settings, column)) {
    std::printf("Error open %s", settings.bbs_file.c_str());
    ExitProgram(1);
  }
  if (column < kNoColumn) {
    std::printf("Auto allign=%u\n", static_cast<unsigned>(column + 1));
    return column;
  }
  // ALLIGN 0 gives 65535, a column that no line reaches.
  return static_cast<std::uint16_t>(settings.allign - 1);
}

namespace {

// The run ends with the backup and its mark kept, so that the next run reads the backup.
[[noreturn]] void OldListUnreadable(Run& run) {
  run.list_file.Close();
  FatalError("Error read old list, the old list is kept in " + run.previous_list_path);
}

}  // namespace

std::size_t DescriptionFromPreviousList(Run& run, const std::string& name) {
  DescriptionBuffer& buffer = run.description;
  if (!run.previous_list) run.previous_list = std::make_shared<PreviousList>();
  PreviousList& list = *run.previous_list;
  const Settings& settings = run.settings;
  buffer.line_count = 0;
  std::size_t used = 0;

  if (list.state_ == PreviousList::State::kPending) {
    ColumnScan scan;
    if (ScanColumns(run.previous_list_path, settings, run.start_dir, scan)) {
      list.state_ = PreviousList::State::kReady;
      list.column_ = LookupColumn(scan, settings.allign, run.layout.description_column);
      list.words_ = scan.words;
    } else {
      // The old list moved aside by this run holds every old description: a list written
      // without them must not replace it (out of file descriptors, a list made unreadable).
      if (run.backup_made) OldListUnreadable(run);
      list.state_ = PreviousList::State::kMissing;
    }
  }
  if (list.state_ == PreviousList::State::kMissing) return 0;
  if (list.column_ == kUnreachableColumn) return 0;
  // The list is read once; the lookups then cost no more than a search of its names.
  if (!list.index_) {
    auto index = std::make_unique<PreviousList::Index>();
    if (!index->Load(run.previous_list_path)) {
      if (run.backup_made) OldListUnreadable(run);
      return 0;
    }
    list.index_ = std::move(index);
  }
  PreviousList::Index& index = *list.index_;

  std::uint32_t first = PreviousList::Index::kNone;
  std::uint32_t chosen = index.Choose(name, first);
  if (chosen == PreviousList::Index::kNone) return 0;

  const char* end = index.text.data() + index.text.size();
  const PreviousList::Index::Key& key = index.keys[chosen];
  const char* at = index.text.data() + key.line;
  std::string& line = index.line;
  bool entry_line = true;
  std::size_t entry_column = list.column_;
  while (at < end) {
    // The next entry's line ends the description; it is not read further.
    if (!entry_line && AboveBlank(FirstByte(at, end))) break;
    const char* next = LineEnd(at, end);
    CleanLine(at, static_cast<std::size_t>(next - at), line);
    std::size_t column = entry_column;
    if (entry_line) {
      std::size_t start = std::string::npos;
      if (key.quoted) start = QuotedEntryStart(line);
      if (start == std::string::npos) {
        start = OwnLayoutStart(line, column, run.layout, settings, list.words_);
        // The whole entry is read at the column it was written at.
        if (start != std::string::npos) entry_column = run.layout.description_column - 1u;
      }
      column = start != std::string::npos ? start
                                           : EntryLineStart(line, column, settings.user_string,
                                                            list.words_);
    }
    entry_line = false;
    at = next;
    if (line.size() <= column || line[column] == '\n') continue;
    if (settings.diz_left) {
      while (column < line.size() && line[column] == ' ') ++column;
    }
    if (!AppendLine(buffer, used, line.data() + column, line.size() - column)) break;
  }
  return used;
}

void ExpectPreviousListLookup(Run& run, const std::string& name) {
  if (run.previous_list && run.previous_list->index_) run.previous_list->index_->Expect(name);
}

std::vector<DroppedEntry> DroppedPreviousEntries(Run& run,
                                                 const std::vector<std::string>& listed) {
  if (!run.previous_list) run.previous_list = std::make_shared<PreviousList>();
  PreviousList& list = *run.previous_list;
  if (!list.index_) {
    auto index = std::make_unique<PreviousList::Index>();
    if (!index->Load(run.previous_list_path)) return {};
    list.index_ = std::move(index);
  }
  const PreviousList::Index& index = *list.index_;
  std::vector<bool> taken(index.keys.size(), false);
  std::vector<bool> name_taken(index.keys.size(), false);  // every entry of a name a file took
  for (const std::string& name : listed) {
    std::uint32_t first = PreviousList::Index::kNone;
    std::uint32_t chosen = index.Choose(name, first);
    if (chosen == PreviousList::Index::kNone) continue;
    taken[chosen] = true;
    if (name_taken[first]) continue;  // its chain is marked already
    for (std::uint32_t same = first; same != PreviousList::Index::kNone;
         same = index.keys[same].next_same) {
      name_taken[same] = true;
    }
  }
  // One entry line may hold two names (a quoted one is known with and without its quotes);
  // it is taken when either is, and named by the last, the one inside the quotes.
  std::vector<DroppedEntry> dropped;
  char upper[kMaxName];
  char stored[kMaxName];
  for (std::size_t i = 0; i < index.keys.size();) {
    std::size_t line = index.keys[i].line;
    bool line_taken = false;
    bool duplicate = false;
    std::string name;
    for (; i < index.keys.size() && index.keys[i].line == line; ++i) {
      std::string_view upper_name = index.Name(index.keys[i], upper, stored);
      line_taken = line_taken || taken[i];
      duplicate = duplicate || name_taken[i];
      name.assign(stored, upper_name.size());
    }
    if (line_taken) continue;
    // The entry's lines as the list holds them, up to the next entry line.
    const char* begin = index.text.data() + line;
    const char* end = index.text.data() + index.text.size();
    const char* after = LineEnd(begin, end);
    while (after < end && !AboveBlank(FirstByte(after, end))) after = LineEnd(after, end);
    dropped.push_back({name, duplicate, std::string(begin, after)});
  }
  return dropped;
}

}  // namespace lomarix
