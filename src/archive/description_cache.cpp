/*
 * Remembers for the archives of each directory what was read from their members, and answers from
 * that while an archive's identity and recipe are unchanged. Load hands the file's bytes to Parse,
 * which checks them and leaves slots that point into them instead of copying. Open looks a slot up
 * by hash: an entry still served from the bytes comes back through current_, a new or replaced one
 * through live_. Members added to current_ are taken over by Commit, at the start of the next
 * Open. The pointers need bytes_ unchanged until Clear.
 */
#include "archive/description_cache.h"

#include <cstdint>
#include <cstring>
#include <utility>

#include "archive/cache_file_format.h"
#include "platform/files.h"
#include "platform/kept_file.h"
#include "util/paths.h"

namespace lomarix {

using namespace cache_file;

namespace {

// Reads five numbers of 8 bytes in the order in which PutIdentity writes them; the two must change
// together, and kVersion with them.
bool SameIdentity(const char* at, const platform::FileIdentity& identity) {
  return Word(at, 8) == identity.size &&
         Word(at + 8, 8) == static_cast<std::uint64_t>(identity.modified_ns) &&
         Word(at + 16, 8) == static_cast<std::uint64_t>(identity.changed_ns) &&
         Word(at + 24, 8) == identity.inode && Word(at + 32, 8) == identity.device;
}

// Bounds-checked reading of the file's bytes.
class Cursor {
 public:
  Cursor(const char* at, const char* end) : at_(at), end_(end) {}
  bool Number(std::uint64_t& value, int bytes) {
    if (end_ - at_ < bytes) return false;
    value = Word(at_, bytes);
    at_ += bytes;
    return true;
  }
  // The view points into the buffer, nothing is copied. The length is compared with what is left
  // before at_ moves, so a huge length cannot carry the pointer past the end.
  bool Text(std::string_view& text, std::uint64_t limit) {
    std::uint64_t length;
    if (!Number(length, 4) || length > limit || static_cast<std::uint64_t>(end_ - at_) < length) {
      return false;
    }
    text = std::string_view(at_, static_cast<std::size_t>(length));
    at_ += length;
    return true;
  }
  bool Skip(std::size_t bytes) {
    if (static_cast<std::size_t>(end_ - at_) < bytes) return false;
    at_ += bytes;
    return true;
  }
  const char* at() const { return at_; }
  std::size_t left() const { return static_cast<std::size_t>(end_ - at_); }
  bool AtEnd() const { return at_ == end_; }

 private:
  const char* at_;
  const char* end_;
};

// An entry's members, as checked when the file was read.
bool NextMember(Cursor& in, CachedMemberView& member) {
  std::uint64_t found;
  // The found byte must be 0 or 1; any other value makes the whole file count as damaged when it
  // is parsed.
  if (!in.Text(member.name, kMaxText) || !in.Number(found, 1) || found > 1 ||
      !in.Text(member.bytes, kCachedMemberCap)) {
    return false;
  }
  member.found = found == 1;
  return true;
}

// The group is mixed into the start value, so one archive name in two directories gets two hashes.
// Multiplying by an odd number keeps the start values of different groups different.
std::uint32_t NameHash(std::uint32_t group, std::string_view name) {
  std::uint32_t hash = 2166136261u ^ (group * 0x9E3779B1u);  // FNV-1a
  for (char c : name) hash = (hash ^ static_cast<unsigned char>(c)) * 16777619u;
  // Names that differ in one digit spread over the whole table, not into one run of it.
  hash ^= hash >> 16;
  hash *= 0x85EBCA6Bu;
  hash ^= hash >> 13;
  return hash;
}

// As the start directory is written: no separator at the end but the root's own.
std::string DirectoryOf(const std::string& path) {
  std::string dir = path.substr(0, LastPathComponent(path));
  DropTrailingBackslash(dir);
  return dir;
}

}  // namespace

// A word at a time: a change of any one word changes the sum, as every step is one-to-one.
std::uint64_t CacheFileChecksum(const char* data, std::size_t length) {
  // The length is part of the start value because the tail is padded with zeros: "abc" and "abc"
  // with a zero byte after it would otherwise give the same sum.
  std::uint64_t hash = 0x9E3779B97F4A7C15ull ^ length;
  std::size_t i = 0;
  for (; i + 8 <= length; i += 8) {
    std::uint64_t word;
    std::memcpy(&word, data + i, 8);
    hash = (hash ^ word) * 0xFF51AFD7ED558CCDull;
    hash ^= hash >> 29;
  }
  // Zero to seven bytes are left here: of 20 bytes, two words went through the loop and four
  // remain. With none left the tail is 0 and the step still runs.
  std::uint64_t tail = Word(data + i, static_cast<int>(length - i));
  hash = (hash ^ tail) * 0xC4CEB9FE1A85EC53ull;
  return hash ^ (hash >> 32);
}

// Kept members are parsed anew from the file's bytes on each call, then the added ones are
// searched. The first of a name wins, so remembering a name again does not change the answer. The
// view borrows its text from the bytes or from members.
std::optional<CachedMemberView> CachedArchive::Member(const std::string& name) const {
  Cursor in(kept, kept + kept_length);
  CachedMemberView view;
  for (std::uint32_t i = 0; i < kept_count && NextMember(in, view); ++i) {
    if (view.name == name) return view;
  }
  for (const CachedMember& member : members) {
    if (member.name == name) return CachedMemberView{member.name, member.found, member.bytes};
  }
  return std::nullopt;
}

// A member of exactly kCachedMemberCap bytes is still taken. One too long, or one beyond
// kMaxMembers, is not stored but sets spoiled, which makes Commit take the entry over even when no
// member was added.
void CachedArchive::Remember(const std::string& name, bool found, std::string bytes) {
  if (bytes.size() > kCachedMemberCap || member_count() >= kMaxMembers) {
    spoiled = true;
    return;
  }
  members.push_back(CachedMember{name, found, std::move(bytes)});
}

void DescriptionCache::Clear() {
  bytes_.clear();
  groups_.clear();
  slots_.clear();
  table_.clear();
  live_.clear();
  // These are positions in the containers just emptied, so they must go too. recipes_ is left
  // alone, which keeps last_recipe_ pointing at a string that exists.
  last_group_ = kNone;
  next_slot_ = 0;
  current_slot_ = kNone;
  changed_ = false;
}

DescriptionCache::LoadResult DescriptionCache::Parse(std::string bytes) {
  Clear();
  if (bytes.size() < kMagicLength + 4 + 8 || std::memcmp(bytes.data(), kMagic, kMagicLength) != 0) {
    return LoadResult::kDamaged;
  }
  // The version is looked at before the sum, so a file of another layout is reported as such and
  // not as damaged, however its sum was made.
  if (Word(bytes.data() + kMagicLength, 4) != kVersion) return LoadResult::kOtherVersion;
  std::size_t body = bytes.size() - 8;
  if (Word(bytes.data() + body, 8) != CacheFileChecksum(bytes.data(), body)) {
    return LoadResult::kDamaged;
  }
  // The bytes must be in their final place before ParseGroups runs, as it stores pointers into
  // them.
  bytes_ = std::move(bytes);
  LoadResult result = ParseGroups();
  if (result != LoadResult::kLoaded) Clear();
  return result;
}

DescriptionCache::LoadResult DescriptionCache::ParseGroups() {
  Cursor in(bytes_.data() + kMagicLength + 4, bytes_.data() + bytes_.size() - 8);
  std::uint64_t group_count;
  // Bounds the count before memory is reserved for it: a group takes at least 12 bytes, so with
  // 100 bytes left more than 8 groups are refused.
  if (!in.Number(group_count, 4) || group_count > in.left() / kGroupLeast) {
    return LoadResult::kDamaged;
  }
  groups_.reserve(static_cast<std::size_t>(group_count));
  for (std::uint64_t g = 0; g < group_count; ++g) {
    Group group;
    group.begin = in.at();
    std::string_view dir;
    std::uint64_t recipes, entries;
    if (!in.Text(dir, kMaxText) || !in.Number(recipes, 4) || recipes > kMaxRecipes) {
      return LoadResult::kDamaged;
    }
    group.dir.assign(dir.data(), dir.size());
    // The group is not in groups_ yet, so a hit means that the directory came up before in this
    // file.
    if (FindGroup(dir) != kNone) return LoadResult::kDamaged;
    for (std::uint64_t r = 0; r < recipes; ++r) {
      std::string_view recipe;
      if (!in.Text(recipe, kMaxText)) return LoadResult::kDamaged;
      group.recipes.push_back(recipe);
    }
    if (!in.Number(entries, 4) || entries == 0 || entries > in.left() / kEntryLeast) {
      return LoadResult::kDamaged;
    }
    slots_.reserve(slots_.size() + static_cast<std::size_t>(entries));
    for (std::uint64_t e = 0; e < entries; ++e) {
      Slot slot;
      slot.at = in.at();
      slot.group = static_cast<std::uint32_t>(g);
      std::string_view name;
      std::uint64_t recipe, members;
      // The recipe number is checked against this group's list here; StoredFits and Knows later
      // use it as an index without checking again. An entry without members is refused, so Knows
      // need not look for that either.
      if (!in.Text(name, kMaxText) || !in.Skip(kIdentityBytes) || !in.Number(recipe, 4) ||
          recipe >= recipes || !in.Number(members, 4) || members == 0 || members > kMaxMembers) {
        return LoadResult::kDamaged;
      }
      CachedMemberView member;
      // Walks the members only to check them and to find the entry's end; CachedArchive::Member
      // reads them again when asked.
      for (std::uint64_t m = 0; m < members; ++m) {
        if (!NextMember(in, member)) return LoadResult::kDamaged;
      }
      slot.length = static_cast<std::uint32_t>(in.at() - slot.at);
      slot.hash = NameHash(slot.group, name);
      slots_.push_back(slot);
    }
    group.end = in.at();
    groups_.push_back(std::move(group));
  }
  if (!in.AtEnd()) return LoadResult::kDamaged;
  // One pass over the names into the table; a name twice in a directory is no file of ours.
  std::size_t places = 64;
  while (places < 2 * slots_.size()) places *= 2;
  // A power of two, so that a mask can replace the division, and at least twice the slots: 100
  // slots give 256 places. Index therefore never has to grow the table in the loop below.
  table_.assign(places, 0);
  // All slots are in slots_ already, though not yet in the table. Starting from 0, the shortcut in
  // FindIn would meet slot 0 itself and take it for a duplicate.
  next_slot_ = kNone;  // each name against those before it only
  for (std::uint32_t s = 0; s < slots_.size(); ++s) {
    if (FindIn(slots_[s].group, NameOf(slots_[s]), slots_[s].hash) != kNone) {
      return LoadResult::kDamaged;
    }
    Index(s);
  }
  next_slot_ = 0;
  return LoadResult::kLoaded;
}

DescriptionCache::LoadResult DescriptionCache::Load(const std::string& path, std::string& why) {
  Clear();
  loaded_ = false;
  platform::FileIdentity before;
  // Taken before the reading: if the file is replaced in between, the identity kept is the older
  // one, never that of contents that were not read.
  bool identified = platform::GetFileIdentity(path, before);
  std::string bytes;
  switch (platform::ReadKeptFile(path, bytes, why)) {
    case platform::KeptFileRead::kMissing:
      return LoadResult::kMissing;
    case platform::KeptFileRead::kRefused:
      return LoadResult::kRefused;
    case platform::KeptFileRead::kUnreadable:
      return LoadResult::kUnreadable;
    case platform::KeptFileRead::kRead:
      break;
  }
  LoadResult result = Parse(std::move(bytes));
  if (result == LoadResult::kLoaded && identified) {
    loaded_ = true;
    loaded_identity_ = before;
  }
  return result;
}

DescriptionCache::LoadResult DescriptionCache::Load(const std::string& path) {
  std::string why;
  return Load(path, why);
}

// Tries the last directory found first, then searches in order. The position is remembered even
// though the method is const.
std::uint32_t DescriptionCache::FindGroup(std::string_view dir) const {
  if (last_group_ != kNone && groups_[last_group_].dir == dir) return last_group_;
  for (std::uint32_t g = 0; g < groups_.size(); ++g) {
    if (groups_[g].dir == dir) return last_group_ = g;
  }
  return kNone;
}

std::string_view DescriptionCache::NameOf(const Slot& slot) const {
  // Only an entry added since the load has no place in the bytes; a replaced one still takes its
  // name from there.
  if (slot.at == nullptr) return live_[slot.live].name;
  return std::string_view(slot.at + 4, static_cast<std::size_t>(Word(slot.at, 4)));
}

std::uint32_t DescriptionCache::FindIn(std::uint32_t group, std::string_view name,
                                       std::uint32_t hash) const {
  // A run asks in the order of the directory, which is the order that the file holds: the
  // entry after the last one found is tried first, and the one after it fetched meanwhile.
  std::uint32_t next = next_slot_;
  if (next < slots_.size() && slots_[next].hash == hash && slots_[next].group == group &&
      NameOf(slots_[next]) == name) {
    Found(next);
    return next;
  }
  if (table_.empty()) return kNone;
  std::size_t mask = table_.size() - 1;
  // Linear probing: a name that is not there ends at the first empty place, and Index keeps at
  // least half of the places empty, so the loop ends.
  for (std::size_t at = hash & mask;; at = (at + 1) & mask) {
    std::uint64_t held = table_[at];
    if (held == 0) return kNone;
    if (static_cast<std::uint32_t>(held >> 32) != hash) continue;
    // The upper half of a place holds the hash, the lower half the slot's number plus one, so that
    // 0 can mean empty even for slot 0 with hash 0.
    std::uint32_t s = static_cast<std::uint32_t>(held) - 1;
    if (slots_[s].group == group && NameOf(slots_[s]) == name) {
      Found(s);
      return s;
    }
  }
}

void DescriptionCache::Found(std::uint32_t slot) const {
  next_slot_ = slot + 1;
  if (next_slot_ < slots_.size() && slots_[next_slot_].at != nullptr) {
    __builtin_prefetch(slots_[next_slot_].at);
  }
}

std::uint32_t DescriptionCache::Find(const std::string& dir, const std::string& name) const {
  std::uint32_t group = FindGroup(dir);
  return group == kNone ? kNone : FindIn(group, name, NameHash(group, name));
}

void DescriptionCache::Index(std::uint32_t slot) {
  // The slot must already be the last in slots_. The 33rd outgrows 64 places: the table becomes
  // 128 and the 32 before it are entered again. Those inner calls find room enough and do not grow
  // it again.
  if (table_.size() < 2 * slots_.size() || table_.empty()) {
    std::size_t places = table_.empty() ? 64 : table_.size() * 2;
    while (places < 2 * slots_.size()) places *= 2;
    table_.assign(places, 0);
    for (std::uint32_t s = 0; s < slot; ++s) Index(s);
  }
  std::size_t mask = table_.size() - 1;
  std::uint32_t hash = slots_[slot].hash;
  std::size_t at = hash & mask;
  while (table_[at] != 0) at = (at + 1) & mask;
  table_[at] = (static_cast<std::uint64_t>(hash) << 32) | (slot + 1u);
}

bool DescriptionCache::StoredFits(const Slot& slot, const platform::FileIdentity& identity,
                                  const std::string& recipe) const {
  // Only for a slot with a place in the bytes: the identity follows the name's length and text,
  // the recipe's number follows the identity.
  const char* at = slot.at + 4 + Word(slot.at, 4);
  std::uint64_t number = Word(at + kIdentityBytes, 4);
  return SameIdentity(at, identity) && groups_[slot.group].recipes[number] == recipe;
}

// Archives share one copy of a recipe and hold a pointer to it, so the strings in recipes_ must
// not move. Repeated calls with the same recipe skip the lookup.
const std::string* DescriptionCache::RecipeCopy(const std::string& recipe) {
  if (last_recipe_ == nullptr || *last_recipe_ != recipe) {
    last_recipe_ = &*recipes_.insert(recipe).first;
  }
  return last_recipe_;
}

CachedArchive& DescriptionCache::Fresh(std::uint32_t s, const platform::FileIdentity& identity,
                                       const std::string& recipe) {
  Slot& slot = slots_[s];
  if (slot.live == kNone) {
    slot.live = static_cast<std::uint32_t>(live_.size());
    live_.push_back(Live{std::string(NameOf(slot)), CachedArchive()});
  }
  CachedArchive& archive = live_[slot.live].archive;
  // Whatever was remembered under the old identity or recipe is dropped; the slot and its name
  // stay.
  archive = CachedArchive();
  archive.identity = identity;
  archive.recipe = RecipeCopy(recipe);
  archive.seen = true;
  changed_ = true;
  groups_[slot.group].touched = true;
  return archive;
}

void DescriptionCache::Commit() {
  if (current_slot_ == kNone) return;
  Slot& slot = slots_[current_slot_];
  current_slot_ = kNone;
  // Nothing was added, so the slot goes on being served from the bytes and the cache does not
  // count as changed.
  if (!current_.spoiled && current_.members.empty()) return;
  slot.live = static_cast<std::uint32_t>(live_.size());
  // current_ moves with its pointer to the kept members, so the live entry holds those as well as
  // the added ones.
  live_.push_back(Live{std::string(NameOf(slot)), std::move(current_)});
  changed_ = true;
  groups_[slot.group].touched = true;
}

CachedArchive& DescriptionCache::Open(const std::string& dir, const std::string& name,
                                      const platform::FileIdentity& identity,
                                      const std::string& recipe) {
  return Open(kNone, dir, name, identity, recipe);
}

CachedArchive& DescriptionCache::Open(std::uint32_t entry, const std::string& dir,
                                      const std::string& name,
                                      const platform::FileIdentity& identity,
                                      const std::string& recipe) {
  // Must come before current_ is filled again, or its additions would be lost. It also lets a
  // second Open of the same archive find them in live_.
  Commit();
  std::uint32_t s = entry;
  // A slot number passed in skips the lookup, and dir and name are then not used; kNone searches
  // and adds what is missing.
  if (s == kNone) {
    std::uint32_t group = FindGroup(dir);
    if (group == kNone) {
      group = last_group_ = static_cast<std::uint32_t>(groups_.size());
      groups_.emplace_back();
      groups_.back().dir = dir;
    }
    std::uint32_t hash = NameHash(group, name);
    s = FindIn(group, name, hash);
    if (s == kNone) {
      s = static_cast<std::uint32_t>(slots_.size());
      Slot slot;
      slot.group = group;
      slot.hash = hash;
      slot.live = static_cast<std::uint32_t>(live_.size());
      live_.push_back(Live{name, CachedArchive()});
      slots_.push_back(slot);
      Index(s);
    }
  }
  Slot& slot = slots_[s];
  slot.seen = true;
  if (slot.live != kNone) {
    CachedArchive& archive = live_[slot.live].archive;
    // An entry just added has no recipe yet and so goes to Fresh as well, which fills it in.
    if (!(archive.identity == identity) || archive.recipe == nullptr || *archive.recipe != recipe) {
      return Fresh(s, identity, recipe);
    }
    archive.seen = true;
    return archive;
  }
  if (!StoredFits(slot, identity, recipe)) return Fresh(s, identity, recipe);
  // For a name of 10 bytes the member count lies at 4 + 10 + 40 + 4 = 58 and the members start at
  // 62.
  const char* members = slot.at + 4 + Word(slot.at, 4) + kIdentityBytes + 4;
  current_ = CachedArchive();
  current_.identity = identity;
  current_.recipe = RecipeCopy(recipe);
  current_.kept_count = static_cast<std::uint32_t>(Word(members, 4));
  current_.kept = members + 4;
  current_.kept_length = static_cast<std::size_t>(slot.at + slot.length - current_.kept);
  current_.seen = true;
  current_slot_ = s;
  // The next Open overwrites this object, so the caller must finish with the reference before
  // then.
  return current_;
}

CachedArchive& DescriptionCache::Open(const std::string& archive_path,
                                      const platform::FileIdentity& identity,
                                      const std::string& recipe) {
  return Open(DirectoryOf(archive_path), archive_path.substr(LastPathComponent(archive_path)),
              identity, recipe);
}

// Compares the recipe only, not the identity: a true answer does not mean that Open will find the
// entry still valid.
bool DescriptionCache::Knows(std::uint32_t entry, const std::string& recipe) const {
  if (entry == kNone) return false;
  const Slot& slot = slots_[entry];
  if (slot.live != kNone) {
    const CachedArchive& archive = live_[slot.live].archive;
    return archive.recipe != nullptr && *archive.recipe == recipe && !archive.empty();
  }
  const char* at = slot.at + 4 + Word(slot.at, 4) + kIdentityBytes;
  return groups_[slot.group].recipes[Word(at, 4)] == recipe;
}

bool DescriptionCache::Knows(const std::string& dir, const std::string& name,
                             const std::string& recipe) const {
  return Knows(Find(dir, name), recipe);
}

}  // namespace lomarix
