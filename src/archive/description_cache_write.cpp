// The writing of the description cache file: what stays of this run and of other areas, and
// the replacement of the file under its lock.
#include <cstdint>
#include <string>
#include <vector>

#include "archive/cache_file_format.h"
#include "archive/description_cache.h"
#include "platform/files.h"
#include "platform/kept_file.h"

namespace lomarix {

using namespace cache_file;

std::string ExtractionRecipe(const std::string& unpacker, const std::string& extract,
                             bool builtin_read) {
  std::string recipe;
  PutText(recipe, unpacker);
  PutText(recipe, extract);
  recipe += builtin_read ? 'Y' : 'N';
  return recipe;
}

// Whether the file would change: an entry made or changed, an archive of the area gone, or
// another area's directory gone.
bool DescriptionCache::Changed(const std::string& start_dir) const {
  if (changed_) return true;
  std::uint32_t own = FindGroup(start_dir);
  for (const Slot& slot : slots_) {
    if (slot.group == own && !slot.seen) return true;
  }
  for (std::uint32_t g = 0; g < groups_.size(); ++g) {
    if (g != own && !platform::IsDirectory(groups_[g].dir)) return true;
  }
  return false;
}

// The group's entries that stay: of the area, those seen in this run; of another area, all.
// One that nothing changed is copied as the file held it.
void DescriptionCache::PutGroup(std::uint32_t g, bool own, std::string& out,
                                std::uint32_t& groups) const {
  const Group& group = groups_[g];
  if (!own && !group.touched && group.begin != nullptr) {
    out.append(group.begin, static_cast<std::size_t>(group.end - group.begin));
    ++groups;
    return;
  }
  std::vector<std::string_view> recipes = group.recipes;
  std::vector<std::uint32_t> kept;
  std::vector<std::uint32_t> recipe_of;
  for (std::uint32_t s = 0; s < slots_.size(); ++s) {
    const Slot& slot = slots_[s];
    if (slot.group != g || (own && !slot.seen)) continue;
    std::uint32_t number = 0;
    if (slot.live != kNone) {
      const CachedArchive& archive = live_[slot.live].archive;
      if (archive.spoiled || archive.empty() || archive.recipe == nullptr) continue;
      while (number < recipes.size() && recipes[number] != *archive.recipe) ++number;
      if (number == recipes.size()) recipes.push_back(*archive.recipe);
    }
    kept.push_back(s);
    recipe_of.push_back(number);
  }
  if (kept.empty()) return;
  PutText(out, group.dir);
  PutNumber(out, recipes.size(), 4);
  for (std::string_view recipe : recipes) PutText(out, recipe);
  PutNumber(out, kept.size(), 4);
  for (std::size_t k = 0; k < kept.size(); ++k) {
    const Slot& slot = slots_[kept[k]];
    if (slot.live == kNone) {
      out.append(slot.at, slot.length);
      continue;
    }
    const CachedArchive& archive = live_[slot.live].archive;
    PutText(out, NameOf(slot));
    PutIdentity(out, archive.identity);
    PutNumber(out, recipe_of[k], 4);
    PutNumber(out, archive.member_count(), 4);
    out.append(archive.kept, archive.kept_length);
    for (const CachedMember& member : archive.members) {
      PutText(out, member.name);
      PutNumber(out, member.found ? 1 : 0, 1);
      PutText(out, member.bytes);
    }
  }
  ++groups;
}

std::string DescriptionCache::SerializeOver(const DescriptionCache* on_disk,
                                            const std::string& start_dir) const {
  // Other areas' entries from the file as it is now; what this run read at its start, when
  // the file cannot be read any more. A vanished area's entries go; those of an existing one
  // stay until its own run.
  const DescriptionCache& others = on_disk != nullptr ? *on_disk : *this;
  // Room for all at once: a string grown by doubling would hold up to twice the file.
  std::size_t room = others.bytes_.size() + (on_disk != nullptr ? bytes_.size() : 0) + 64;
  for (const Live& live : live_) {
    room += live.name.size() + kEntryLeast + live.archive.kept_length;
    for (const CachedMember& member : live.archive.members) {
      room += member.name.size() + member.bytes.size() + 9;
    }
  }
  std::string out;
  out.reserve(room);
  out.append(kMagic, kMagicLength);
  PutNumber(out, kVersion, 4);
  PutNumber(out, 0, 4);
  std::uint32_t groups = 0;
  for (std::uint32_t g = 0; g < others.groups_.size(); ++g) {
    const std::string& dir = others.groups_[g].dir;
    if (dir != start_dir && platform::IsDirectory(dir)) others.PutGroup(g, false, out, groups);
  }
  std::uint32_t own = FindGroup(start_dir);
  if (own != kNone) PutGroup(own, true, out, groups);
  std::string count;
  PutNumber(count, groups, 4);
  out.replace(kMagicLength + 4, 4, count);
  PutNumber(out, CacheFileChecksum(out.data(), out.size()), 8);
  return out;
}

std::string DescriptionCache::Serialize(const std::string& cache_path,
                                        const std::string& start_dir) {
  Commit();
  DescriptionCache now;
  bool read = now.Load(cache_path) == LoadResult::kLoaded;
  return SerializeOver(read ? &now : nullptr, start_dir);
}

bool DescriptionCache::Write(const std::string& cache_path, const std::string& start_dir,
                             std::string& why) {
  Commit();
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
    if (!Changed(start_dir)) return true;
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

}  // namespace lomarix
