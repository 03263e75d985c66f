// Descriptions remembered between runs: for each archive, what each description member asked
// for gave (its bytes, or nothing), kept while the archive and the way it is read stay the
// same, so that a nightly run need not read unchanged archives again.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/files.h"
#include "platform/kept_file.h"

namespace lomarix {

// The first line of every cache file, whatever its version: a file that does not begin so is
// no cache that a run may replace.
constexpr char kCacheFirstLine[] = "Lomarix description cache\n";

// A member bigger than this is not remembered; its archive is read on every run.
constexpr std::size_t kCachedMemberCap = 64u << 10;

// The sum that ends a cache file, over every byte before it.
std::uint64_t CacheFileChecksum(const char* data, std::size_t length);

struct CachedMember {
  std::string name;  // as asked for
  bool found = false;
  std::string bytes;
};

// A member as the cache holds it, read where it lies.
struct CachedMemberView {
  std::string_view name;
  bool found = false;
  std::string_view bytes;
};

struct CachedArchive {
  platform::FileIdentity identity;
  // What decides the extraction (unpacker, switches, built-in reader), one copy in the cache
  // for all its archives.
  const std::string* recipe = nullptr;
  // What this run read of the archive.
  std::vector<CachedMember> members;
  // The members as the cache file holds them, for an unchanged archive: not copied out.
  const char* kept = nullptr;
  std::size_t kept_length = 0;
  std::uint32_t kept_count = 0;
  bool seen = false;     // asked for in this run
  bool spoiled = false;  // something in this run must not be remembered

  std::optional<CachedMemberView> Member(const std::string& name) const;
  void Remember(const std::string& name, bool found, std::string bytes);
  bool empty() const { return kept_count == 0 && members.empty(); }
  std::size_t member_count() const { return kept_count + members.size(); }
};

class DescriptionCache {
 public:
  DescriptionCache() = default;
  // The entries point into the cache's own bytes and recipes.
  DescriptionCache(const DescriptionCache&) = delete;
  DescriptionCache& operator=(const DescriptionCache&) = delete;

  // kRefused: a file or place that another user could have made or changed (see
  // platform::ReadKeptFile), never read.
  enum class LoadResult { kMissing, kLoaded, kDamaged, kOtherVersion, kUnreadable, kRefused };

  // Reads a cache file. Anything but kLoaded leaves the cache empty; `why` tells what was
  // refused or could not be read.
  LoadResult Load(const std::string& path, std::string& why);
  LoadResult Load(const std::string& path);
  // Where the cache holds the archive `name` in `dir` (kNoEntry: nowhere yet), for the whole
  // run: an archive is looked up once.
  static constexpr std::uint32_t kNoEntry = 0xFFFFFFFFu;
  std::uint32_t Find(const std::string& dir, const std::string& name) const;
  // The entry of the archive `name` in `dir` (found at `entry` when that is not kNoEntry),
  // emptied first when the archive or its recipe changed; marked as seen. Good until the next
  // Open, Write or Serialize.
  CachedArchive& Open(std::uint32_t entry, const std::string& dir, const std::string& name,
                      const platform::FileIdentity& identity, const std::string& recipe);
  CachedArchive& Open(const std::string& dir, const std::string& name,
                      const platform::FileIdentity& identity, const std::string& recipe);
  CachedArchive& Open(const std::string& archive_path, const platform::FileIdentity& identity,
                      const std::string& recipe);
  // Whether the entry, as it was when it was made, holds any member.
  bool Knows(std::uint32_t entry, const std::string& recipe) const;
  bool Knows(const std::string& dir, const std::string& name, const std::string& recipe) const;
  // The file's bytes: what this run saw of the archives in `start_dir`, and the entries of
  // other directories that still exist, from the file as it is now (another area's run may
  // have written it meanwhile).
  std::string Serialize(const std::string& cache_path, const std::string& start_dir);
  // Replaces the cache file with Serialize's bytes, under the lock that runs of other areas
  // sharing the file take too, so that none writes another's fresh entries away; leaves it
  // as it is when nothing changed. False when it was not replaced; `why` then says why, or
  // is empty for a failed write.
  bool Write(const std::string& cache_path, const std::string& start_dir, std::string& why);
  // Takes the bytes of a cache file as this cache.
  LoadResult Parse(std::string bytes);

  std::size_t size() const { return slots_.size(); }

 private:
  static constexpr std::uint32_t kNone = kNoEntry;
  // The archives of one directory, as the file holds them.
  struct Group {
    std::string dir;
    const char* begin = nullptr;  // its bytes in the file, when it came from there
    const char* end = nullptr;
    std::vector<std::string_view> recipes;
    bool touched = false;  // holds an entry that this run made or changed
  };
  struct Slot {
    const char* at = nullptr;  // the entry's bytes in the file; none for a new one
    std::uint32_t length = 0;
    std::uint32_t group = 0;
    std::uint32_t live = kNone;  // what this run made of it, in live_
    std::uint32_t hash = 0;
    bool seen = false;
  };
  struct Live {
    std::string name;
    CachedArchive archive;
  };

  void Clear();
  LoadResult ParseGroups();
  std::uint32_t FindGroup(std::string_view dir) const;
  std::uint32_t FindIn(std::uint32_t group, std::string_view name, std::uint32_t hash) const;
  void Found(std::uint32_t slot) const;
  void Index(std::uint32_t slot);
  std::string_view NameOf(const Slot& slot) const;
  bool StoredFits(const Slot& slot, const platform::FileIdentity& identity,
                  const std::string& recipe) const;
  const std::string* RecipeCopy(const std::string& recipe);
  CachedArchive& Fresh(std::uint32_t slot, const platform::FileIdentity& identity,
                       const std::string& recipe);
  // Keeps what the caller added to the last unchanged entry handed out.
  void Commit();
  bool Changed(const std::string& start_dir) const;
  void PutGroup(std::uint32_t group, bool own, std::string& out, std::uint32_t& groups) const;
  std::string SerializeOver(const DescriptionCache* on_disk, const std::string& start_dir) const;

  std::string bytes_;
  std::vector<Group> groups_;
  std::vector<Slot> slots_;
  // By hash: the hash in the high half, the slot + 1 in the low; 0 for a free place.
  std::vector<std::uint64_t> table_;
  std::deque<Live> live_;
  std::set<std::string> recipes_;
  const std::string* last_recipe_ = nullptr;
  mutable std::uint32_t last_group_ = kNone;
  mutable std::uint32_t next_slot_ = 0;  // the entry after the last one found
  // The last unchanged entry handed out, and its slot.
  CachedArchive current_;
  std::uint32_t current_slot_ = kNone;
  bool changed_ = false;
  // The file as loaded: its identity taken before it was read. A file that no run replaced
  // since, and that this run would not change, is left as it is.
  bool loaded_ = false;
  platform::FileIdentity loaded_identity_;
};

// The recipe of an archive format: the cache trusts an entry only for the same one.
std::string ExtractionRecipe(const std::string& unpacker, const std::string& extract,
                             bool builtin_read);

}  // namespace lomarix
