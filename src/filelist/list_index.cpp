#include "filelist/list_index.h"

#include <algorithm>
#include <cstring>

#include "filelist/list_line.h"
#include "util/text_file.h"
#include "util/text_lines.h"

namespace lomarix {

namespace {

// The first word of an entry line as the lookup compares it: up to two bytes more than the
// longest name, above 32, carriage returns passed over. Its length (above the longest name: no
// entry); `upper` and `stored` get its first bytes, up to the longest name.
std::size_t EntryName(const char* at, const char* next, char* upper, char* stored,
                      bool long_names) {
  std::size_t longest = long_names ? kMaxLongName : kMaxListName;
  std::size_t read = long_names ? kMaxLongName + 2 : kEntryWordRead;
  std::size_t taken = 0;
  for (const char* c = at; c < next && taken < read; ++c) {
    if (*c == '\r') continue;
    if (!AboveBlank(*c)) break;
    if (taken < longest) {
      upper[taken] = UpperAscii(*c);
      stored[taken] = *c;
    }
    ++taken;
  }
  return taken;
}

// File managers write descript.ion entries as `"name" text`, quoting the name. The name inside
// the quotes when it is one a list can hold (up to 12 bytes above 32; with long names up to 255
// bytes, blanks too) and the quotes close the first word: its length, 0 for any other line;
// `upper` and `stored` get the name.
constexpr std::size_t kMaxQuotedName = 12;
std::size_t QuotedWord(const char* at, const char* next, char* upper, char* stored,
                       bool long_names) {
  if (at == next || *at != '"') return 0;
  std::size_t longest = long_names ? kMaxLongName : kMaxQuotedName;
  std::size_t taken = 0;
  for (const char* c = at + 1; c < next; ++c) {
    if (*c == '"') {
      const char* after = c + 1;
      while (after < next && *after == '\r') ++after;
      if (taken == 0 || (after < next && AboveBlank(*after))) return 0;
      return taken;
    }
    bool allowed = AboveBlank(*c) || (long_names && *c == ' ');
    if (!allowed || taken == longest) return 0;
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

std::string_view ListIndex::Name(const Key& key, char* upper, char* stored) const {
  // The word ends at the line's newline at the latest, so the text's end bounds it.
  const char* at = text_.data() + key.line;
  const char* end = text_.data() + text_.size();
  std::size_t length = key.quoted ? QuotedWord(at, LineEnd(at, end), upper, stored, long_names_)
                                  : EntryName(at, end, upper, stored, long_names_);
  return std::string_view(upper, length);
}

std::uint32_t ListIndex::Find(std::string_view upper, std::uint32_t hash) const {
  if (slots_.empty()) return kNone;
  char name[kNameRoom];
  char stored[kNameRoom];
  for (std::uint32_t slot = hash & mask_;; slot = (slot + 1) & mask_) {
    std::uint32_t held = slots_[slot];
    if (held == 0) return kNone;
    const Key& key = keys_[held - 1];
    if (key.hash == hash && Name(key, name, stored) == upper) return held - 1;
  }
}

// Each call moves the two names expected before one step on: the entry line of the older
// one, the entry of the other; then the new name's slot. Linear probing keeps most names in
// the slot they hash to, so only that one is fetched.
void ListIndex::Expect(const std::string& name) {
  if (slots_.empty()) return;
  const Expected& older = expected_[1];
  if (older.valid && older.held != 0) {
    std::size_t line = keys_[older.held - 1].line;
    __builtin_prefetch(text_.data() + line);
    // An entry of two lines spans two or three cache lines.
    for (std::size_t ahead = 64; ahead <= 128 && text_.size() - line > ahead; ahead += 64) {
      __builtin_prefetch(text_.data() + line + ahead);
    }
  }
  expected_[1] = expected_[0];
  Expected& newer = expected_[1];
  if (newer.valid) {
    newer.held = slots_[newer.hash & mask_];
    if (newer.held != 0) __builtin_prefetch(&keys_[newer.held - 1]);
  }
  char upper[kNameRoom];
  std::size_t length = std::min(name.size(), long_names_ ? kMaxLongName : kMaxListName);
  for (std::size_t i = 0; i < length; ++i) upper[i] = UpperAscii(name[i]);
  expected_[0].hash = HashName(std::string_view(upper, length));
  expected_[0].valid = true;
  __builtin_prefetch(&slots_[expected_[0].hash & mask_]);
}

std::uint32_t ListIndex::Choose(const std::string& name, std::uint32_t& first) const {
  std::string wanted = UpperAscii(name);
  first = Find(wanted, HashName(wanted));
  if (first == kNone) return kNone;
  char upper[kNameRoom];
  char stored[kNameRoom];
  for (std::uint32_t same = first; same != kNone; same = keys_[same].next_same) {
    std::size_t length = Name(keys_[same], upper, stored).size();
    if (std::string_view(stored, length) == name) return same;
  }
  return first;
}

bool ListIndex::Load(const std::string& path, bool long_names) {
  long_names_ = long_names;
  const std::size_t longest = long_names ? kMaxLongName : kMaxListName;
  LineReader reader;
  if (!reader.Open(path, FileMode::kBytes)) return false;
  reader.ReadRest(text_);
  reader.Close();

  const char* begin = text_.data();
  const char* end = begin + text_.size();
  char upper[kNameRoom];
  char stored[kNameRoom];
  for (const char* at = begin; at < end;) {
    const char* next = LineEnd(at, end);
    if (AboveBlank(FirstByte(at, next))) {
      // A quoted name is found by the name inside the quotes and, as the list has it, by the
      // whole first word.
      for (bool quoted : {false, true}) {
        std::size_t taken =
            quoted ? QuotedWord(at, next, upper, stored, long_names)
                   : EntryName(at, next, upper, stored, long_names);
        if (taken == 0 || taken > longest || keys_.size() >= kNone - 1) continue;
        Key key;
        key.line = static_cast<std::size_t>(at - begin);
        key.quoted = quoted;
        key.hash = HashName(std::string_view(upper, taken));
        key.next_same = kNone;
        keys_.push_back(key);
      }
    }
    at = next;
  }
  keys_.shrink_to_fit();

  std::size_t capacity = 16;
  while (capacity < keys_.size() * 2) capacity *= 2;
  slots_.assign(capacity, 0);
  mask_ = static_cast<std::uint32_t>(capacity - 1);
  // From the last entry to the first, so that each name's chain runs in list order and the
  // table holds its first entry.
  char other[kNameRoom];
  char other_stored[kNameRoom];
  for (std::size_t i = keys_.size(); i-- > 0;) {
    Key& key = keys_[i];
    // The name is read back only where a hash is met again.
    std::string_view name;
    for (std::uint32_t slot = key.hash & mask_;; slot = (slot + 1) & mask_) {
      std::uint32_t held = slots_[slot];
      if (held == 0) {
        slots_[slot] = static_cast<std::uint32_t>(i + 1);
        break;
      }
      const Key& first = keys_[held - 1];
      if (first.hash != key.hash) continue;
      if (name.empty()) name = Name(key, upper, stored);
      if (Name(first, other, other_stored) == name) {
        key.next_same = held - 1;
        slots_[slot] = static_cast<std::uint32_t>(i + 1);
        break;
      }
    }
  }
  return true;
}

}  // namespace lomarix
