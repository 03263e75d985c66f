// Descriptions remembered between runs: for each archive, what each description member asked
// for gave (its bytes, or nothing), kept while the archive and the way it is read stay the
// same, so that a nightly run need not read unchanged archives again.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/kept_file.h"

namespace lomarix {

class CacheSink;

// The first line of every cache file, whatever its version: a file that does not begin so is
// no cache that a run may replace.
constexpr char kCacheFirstLine[] = "Lomarix description cache\n";

// A member bigger than this is not remembered; its archive is read on every run.
constexpr std::size_t kCachedMemberCap = 64u << 10;

struct CachedMember {
  std::string name;  // as asked for
  bool found = false;
  std::string bytes;
};

struct CachedArchive {
  platform::FileIdentity identity;
  // What decides the extraction (unpacker, switches, built-in reader), one copy in the cache
  // for all its archives.
  const std::string* recipe = nullptr;
  std::vector<CachedMember> members;
  bool seen = false;     // asked for in this run
  bool spoiled = false;  // something in this run must not be remembered

  const CachedMember* Member(const std::string& name) const;
  void Remember(const std::string& name, bool found, std::string bytes);
};

class DescriptionCache {
 public:
  DescriptionCache() = default;
  // The entries point into the cache's own recipes.
  DescriptionCache(const DescriptionCache&) = delete;
  DescriptionCache& operator=(const DescriptionCache&) = delete;

  // kRefused: a file or place that another user could have made or changed (see
  // platform::ReadKeptFile), never read.
  enum class LoadResult { kMissing, kLoaded, kDamaged, kOtherVersion, kUnreadable, kRefused };

  // Reads a cache file. Anything but kLoaded leaves the cache empty; `why` tells what was
  // refused or could not be read.
  LoadResult Load(const std::string& path, std::string& why);
  LoadResult Load(const std::string& path);
  // The archive's entry, emptied first when the archive or its recipe changed; marked as seen.
  CachedArchive& Open(const std::string& archive_path, const platform::FileIdentity& identity,
                      const std::string& recipe);
  // Whether an entry for the archive, as it was when the entry was made, holds any member.
  bool Knows(const std::string& archive_path, const std::string& recipe) const;
  // The file's bytes: what this run saw of the archives in `start_dir`, and the entries of
  // other directories that still exist, from the file as it is now (another area's run may
  // have written it meanwhile).
  std::string Serialize(const std::string& cache_path, const std::string& start_dir) const;
  // Replaces the cache file with Serialize's bytes, under the lock that runs of other areas
  // sharing the file take too, so that none writes another's fresh entries away. False when
  // it was not replaced; `why` then says why, or is empty for a failed write.
  bool Write(const std::string& cache_path, const std::string& start_dir, std::string& why) const;
  // Parses the bytes of a cache file into this cache.
  LoadResult Parse(const std::string& bytes);

  std::size_t size() const { return archives_.size(); }

 private:
  // Serialize over the file's entries as read under the lock (nullptr: none could be read).
  std::string SerializeOver(const DescriptionCache* on_disk, const std::string& start_dir) const;
  void SerializeOver(const DescriptionCache* on_disk, const std::string& start_dir,
                     CacheSink& out) const;

  std::map<std::string, CachedArchive> archives_;  // by the archive's full path
  std::set<std::string> recipes_;                   // what the archives' recipes point to
  // The file as loaded: its identity taken before it was read, its length and checksum. A
  // file that no run replaced since, and that this run would write again byte for byte, is
  // left as it is.
  bool loaded_ = false;
  platform::FileIdentity loaded_identity_;
  std::size_t loaded_size_ = 0;
  std::uint64_t loaded_sum_ = 0;
};

// The recipe of an archive format: the cache trusts an entry only for the same one.
std::string ExtractionRecipe(const std::string& unpacker, const std::string& extract,
                             bool builtin_read);

}  // namespace lomarix
