#include "archive/description_cache.h"

#include <cstdint>
#include <cstring>

#include "platform/files.h"
#include "platform/kept_file.h"
#include "util/paths.h"
#include "util/text_file.h"

namespace lomarix {

namespace {

constexpr char kMagic[] = "Lomarix description cache\n";
constexpr std::size_t kMagicLength = sizeof kMagic - 1;
// Raised whenever the layout or the meaning of an entry changes.
constexpr std::uint32_t kVersion = 1;
// Sanity bounds of a file that no run of ours writes beyond.
constexpr std::uint32_t kMaxMembers = 1024;
constexpr std::uint32_t kMaxText = 1u << 16;
// A run holds the lock only to read, merge and replace the file.
constexpr unsigned kLockWaitSeconds = 60;

std::uint64_t Checksum(const char* data, std::size_t length) {
  std::uint64_t hash = 14695981039346656037ull;  // FNV-1a
  for (std::size_t i = 0; i < length; ++i) {
    hash = (hash ^ static_cast<unsigned char>(data[i])) * 1099511628211ull;
  }
  return hash;
}

void PutNumber(std::string& out, std::uint64_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

void PutText(std::string& out, const std::string& text) {
  PutNumber(out, text.size(), 4);
  out += text;
}

}  // namespace

// Where the bytes of a cache file go: appended to a string, or only counted and summed, to
// tell whether the file would change.
class CacheSink {
 public:
  explicit CacheSink(std::string* out) : out_(out) {}
  void Put(const char* data, std::size_t length) {
    if (out_ != nullptr) out_->append(data, length);
    std::uint64_t hash = hash_;
    for (std::size_t i = 0; i < length; ++i) {
      hash = (hash ^ static_cast<unsigned char>(data[i])) * 1099511628211ull;
    }
    hash_ = hash;
    size_ += length;
  }
  void Number(std::uint64_t value, int bytes) {
    char digits[8];
    for (int i = 0; i < bytes; ++i) digits[i] = static_cast<char>((value >> (8 * i)) & 0xFF);
    Put(digits, static_cast<std::size_t>(bytes));
  }
  void Text(const std::string& text) {
    Number(text.size(), 4);
    Put(text.data(), text.size());
  }
  std::uint64_t hash() const { return hash_; }
  std::size_t size() const { return size_; }

 private:
  std::string* out_;
  std::uint64_t hash_ = 14695981039346656037ull;  // FNV-1a, as Checksum
  std::size_t size_ = 0;
};

namespace {

class Cursor {
 public:
  Cursor(const char* at, const char* end) : at_(at), end_(end) {}
  bool Number(std::uint64_t& value, int bytes) {
    if (end_ - at_ < bytes) return false;
    value = 0;
    for (int i = 0; i < bytes; ++i) {
      value |= static_cast<std::uint64_t>(static_cast<unsigned char>(at_[i])) << (8 * i);
    }
    at_ += bytes;
    return true;
  }
  bool Text(std::string& text, std::uint64_t limit) {
    std::uint64_t length;
    if (!Number(length, 4) || length > limit || static_cast<std::uint64_t>(end_ - at_) < length) {
      return false;
    }
    text.assign(at_, static_cast<std::size_t>(length));
    at_ += length;
    return true;
  }
  bool AtEnd() const { return at_ == end_; }

 private:
  const char* at_;
  const char* end_;
};

// As the start directory is written: no separator at the end but the root's own.
std::string DirectoryOf(const std::string& path) {
  std::string dir = path.substr(0, LastPathComponent(path));
  DropTrailingBackslash(dir);
  return dir;
}

void PutArchive(CacheSink& out, const std::string& path, const CachedArchive& archive) {
  out.Text(path);
  out.Number(archive.identity.size, 8);
  out.Number(static_cast<std::uint64_t>(archive.identity.modified_ns), 8);
  out.Number(static_cast<std::uint64_t>(archive.identity.changed_ns), 8);
  out.Number(archive.identity.inode, 8);
  out.Number(archive.identity.device, 8);
  out.Text(archive.recipe != nullptr ? *archive.recipe : std::string());
  out.Number(archive.members.size(), 4);
  for (const CachedMember& member : archive.members) {
    out.Text(member.name);
    out.Number(member.found ? 1 : 0, 1);
    out.Text(member.bytes);
  }
}

}  // namespace

const CachedMember* CachedArchive::Member(const std::string& name) const {
  for (const CachedMember& member : members) {
    if (member.name == name) return &member;
  }
  return nullptr;
}

void CachedArchive::Remember(const std::string& name, bool found, std::string bytes) {
  if (bytes.size() > kCachedMemberCap || members.size() >= kMaxMembers) {
    spoiled = true;
    return;
  }
  members.push_back(CachedMember{name, found, std::move(bytes)});
}

std::string ExtractionRecipe(const std::string& unpacker, const std::string& extract,
                             bool builtin_read) {
  std::string recipe;
  PutText(recipe, unpacker);
  PutText(recipe, extract);
  recipe += builtin_read ? 'Y' : 'N';
  return recipe;
}

DescriptionCache::LoadResult DescriptionCache::Parse(const std::string& bytes) {
  archives_.clear();
  std::string recipe;
  if (bytes.size() < kMagicLength + 4 + 8 ||
      std::memcmp(bytes.data(), kMagic, kMagicLength) != 0) {
    return LoadResult::kDamaged;
  }
  Cursor head(bytes.data() + kMagicLength, bytes.data() + bytes.size());
  std::uint64_t version = 0;
  head.Number(version, 4);
  if (version != kVersion) return LoadResult::kOtherVersion;

  const char* body_end = bytes.data() + bytes.size() - 8;
  Cursor sum(body_end, bytes.data() + bytes.size());
  std::uint64_t stored = 0;
  sum.Number(stored, 8);
  if (stored != Checksum(bytes.data(), bytes.size() - 8)) return LoadResult::kDamaged;

  Cursor in(bytes.data() + kMagicLength + 4, body_end);
  std::uint64_t count;
  if (!in.Number(count, 4)) return LoadResult::kDamaged;
  for (std::uint64_t i = 0; i < count; ++i) {
    std::string path;
    CachedArchive archive;
    std::uint64_t modified, changed, members;
    if (!in.Text(path, kMaxText) || !in.Number(archive.identity.size, 8) ||
        !in.Number(modified, 8) || !in.Number(changed, 8) ||
        !in.Number(archive.identity.inode, 8) || !in.Number(archive.identity.device, 8) ||
        !in.Text(recipe, kMaxText) || !in.Number(members, 4) || members > kMaxMembers) {
      archives_.clear();
      return LoadResult::kDamaged;
    }
    archive.recipe = &*recipes_.insert(recipe).first;
    archive.identity.modified_ns = static_cast<std::int64_t>(modified);
    archive.identity.changed_ns = static_cast<std::int64_t>(changed);
    for (std::uint64_t m = 0; m < members; ++m) {
      CachedMember member;
      std::uint64_t found;
      if (!in.Text(member.name, kMaxText) || !in.Number(found, 1) || found > 1 ||
          !in.Text(member.bytes, kCachedMemberCap)) {
        archives_.clear();
        return LoadResult::kDamaged;
      }
      member.found = found == 1;
      archive.members.push_back(std::move(member));
    }
    archives_[path] = std::move(archive);
  }
  if (!in.AtEnd()) {
    archives_.clear();
    return LoadResult::kDamaged;
  }
  return LoadResult::kLoaded;
}

DescriptionCache::LoadResult DescriptionCache::Load(const std::string& path, std::string& why) {
  archives_.clear();
  loaded_ = false;
  platform::FileIdentity before;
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
  LoadResult result = Parse(bytes);
  if (result == LoadResult::kLoaded && identified) {
    loaded_ = true;
    loaded_identity_ = before;
    loaded_size_ = bytes.size();
    Cursor sum(bytes.data() + bytes.size() - 8, bytes.data() + bytes.size());
    sum.Number(loaded_sum_, 8);
  }
  return result;
}

DescriptionCache::LoadResult DescriptionCache::Load(const std::string& path) {
  std::string why;
  return Load(path, why);
}

CachedArchive& DescriptionCache::Open(const std::string& archive_path,
                                      const platform::FileIdentity& identity,
                                      const std::string& recipe) {
  CachedArchive& archive = archives_[archive_path];
  if (!(archive.identity == identity) || archive.recipe == nullptr || *archive.recipe != recipe) {
    archive = CachedArchive();
    archive.identity = identity;
    archive.recipe = &*recipes_.insert(recipe).first;
  }
  archive.seen = true;
  return archive;
}

bool DescriptionCache::Knows(const std::string& archive_path, const std::string& recipe) const {
  auto found = archives_.find(archive_path);
  return found != archives_.end() && found->second.recipe != nullptr &&
         *found->second.recipe == recipe && !found->second.members.empty();
}

std::string DescriptionCache::Serialize(const std::string& cache_path,
                                        const std::string& start_dir) const {
  DescriptionCache now;
  bool read = now.Load(cache_path) == LoadResult::kLoaded;
  return SerializeOver(read ? &now : nullptr, start_dir);
}

bool DescriptionCache::Write(const std::string& cache_path, const std::string& start_dir,
                             std::string& why) const {
  why.clear();
  // Held from the reading of what other runs wrote to the rename: the write of another area's
  // run in between would be lost.
  platform::KeptFileLock lock(cache_path, kLockWaitSeconds);
  if (!lock.held()) {
    why = lock.why();
    return false;
  }
  // Nobody replaced the file since it was loaded: what it holds of other areas is what this
  // run holds, and the file need not be read again, nor written when nothing changed.
  platform::FileIdentity identity;
  if (loaded_ && platform::GetFileIdentity(cache_path, identity) && identity == loaded_identity_) {
    CacheSink summed(nullptr);
    SerializeOver(nullptr, start_dir, summed);
    if (summed.size() + 8 == loaded_size_ && summed.hash() == loaded_sum_) return true;
    return lock.Replace(SerializeOver(nullptr, start_dir));
  }
  DescriptionCache now;
  LoadResult on_disk = now.Load(cache_path, why);
  // What took the file's place meanwhile is not ours to replace.
  if (on_disk == LoadResult::kRefused) return false;
  why.clear();
  std::string bytes = SerializeOver(on_disk == LoadResult::kLoaded ? &now : nullptr, start_dir);
  return lock.Replace(bytes);
}

std::string DescriptionCache::SerializeOver(const DescriptionCache* on_disk,
                                            const std::string& start_dir) const {
  std::string out;
  CacheSink sink(&out);
  SerializeOver(on_disk, start_dir, sink);
  PutNumber(out, sink.hash(), 8);
  return out;
}

void DescriptionCache::SerializeOver(const DescriptionCache* on_disk, const std::string& start_dir,
                                     CacheSink& out) const {
  // Other areas' entries from the file as it is now; what this run read at its start, when
  // the file cannot be read any more. The two maps are walked side by side in the order of
  // their paths: other areas' entries and this area's are never the same path.
  const std::map<std::string, CachedArchive>& others =
      on_disk != nullptr ? on_disk->archives_ : archives_;
  std::map<std::string, bool> directory_exists;
  auto other_kept = [&](const std::string& path) {
    std::string dir = DirectoryOf(path);
    if (dir == start_dir) return false;
    auto known = directory_exists.find(dir);
    if (known == directory_exists.end()) {
      known = directory_exists.emplace(dir, platform::IsDirectory(dir)).first;
    }
    // A vanished area's entries go; those of an existing one stay until its own run.
    return known->second;
  };
  auto own_kept = [&](const std::string& path, const CachedArchive& archive) {
    return archive.seen && !archive.spoiled && !archive.members.empty() &&
           DirectoryOf(path) == start_dir;
  };

  // The count goes before the entries: a first walk counts them, a second writes them.
  std::uint64_t count = 0;
  bool counting = true;
  auto put = [&](const std::string& path, const CachedArchive& archive) {
    if (counting) {
      ++count;
    } else {
      PutArchive(out, path, archive);
    }
  };
  auto walk = [&] {
    if (&others == &archives_) {
      for (const auto& [path, archive] : archives_) {
        if (own_kept(path, archive) || other_kept(path)) put(path, archive);
      }
    } else {
      auto other = others.begin();
      auto own = archives_.begin();
      while (other != others.end() || own != archives_.end()) {
        int order = other == others.end()  ? 1
                    : own == archives_.end() ? -1
                                             : other->first.compare(own->first);
        if (order < 0) {
          if (other_kept(other->first)) put(other->first, other->second);
          ++other;
        } else if (order > 0) {
          if (own_kept(own->first, own->second)) put(own->first, own->second);
          ++own;
        } else {
          if (own_kept(own->first, own->second)) {
            put(own->first, own->second);
          } else if (other_kept(other->first)) {
            put(other->first, other->second);
          }
          ++other;
          ++own;
        }
      }
    }
  };
  walk();
  out.Put(kMagic, kMagicLength);
  out.Number(kVersion, 4);
  out.Number(count, 4);
  counting = false;
  walk();
}

}  // namespace lomarix
