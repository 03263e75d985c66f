/*
 * Checks how a cache of archive descriptions is written, read back and pruned. The tests fill a
 * DescriptionCache through Open and Remember, turn it into bytes with Serialize, give those bytes
 * to another cache through Parse or Load, and then ask that one what it holds. TwoArchives
 * supplies the input for the round trip, the damage cases and the run on disk. The damage cases
 * patch that input at fixed offsets, so a change to its names, members or recipe means new offsets
 * there.
 */
#include "archive/description_cache.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/facts.h"
#include "platform/files.h"
#include "scratch_dir.h"

namespace lomarix {
namespace {

// Inode and device are fixed and the change time is one nanosecond after the write time, so equal
// arguments describe the same archive and a test can alter a single field to make it another.
platform::FileIdentity Identity(std::uint64_t size, std::int64_t modified) {
  platform::FileIdentity identity;
  identity.size = size;
  identity.modified_ns = modified;
  identity.changed_ns = modified + 1;
  identity.inode = 77;
  identity.device = 3;
  return identity;
}

const std::string kSep(1, platform::PathSeparator());
// Its length matters to the damage cases: there the recipe text runs from 46 + d to 74 + d, so it
// has to stay 28 bytes long.
const std::string kRecipe = ExtractionRecipe("/usr/bin/unzip", "-o -j", false);

// A cache of two archives of `dir`, one with a found member and one without.
std::string TwoArchives(const std::string& dir) {
  DescriptionCache cache;
  CachedArchive& a = cache.Open(dir + kSep + "A.ZIP", Identity(10, 1000), kRecipe);
  // The length 8 is given because the text holds a NUL; without it the string would end before the
  // last two bytes.
  a.Remember("file_id.diz", true, std::string("Game\r\n\0\x1a", 8));
  CachedArchive& b = cache.Open(dir + kSep + "B.ZIP", Identity(20, 2000), kRecipe);
  // A member that was looked for and is missing is remembered too, which differs from a member
  // never asked for.
  b.Remember("file_id.diz", false, "");
  b.Remember("desc.sdi", true, "Other\r\n");
  return cache.Serialize("/nonexistent/cache", dir);
}

TEST(DescriptionCacheTest, WhatIsWrittenReadsBackAsItWas) {
  testing::ScratchDir scratch("cache");
  std::string dir = scratch.path().string();
  std::string bytes = TwoArchives(dir);
  DescriptionCache cache;
  ASSERT_EQ(DescriptionCache::LoadResult::kLoaded, cache.Parse(bytes));
  EXPECT_EQ(2u, cache.size());
  // Both archives are opened before the cache is serialized again, because an entry of that
  // directory which the run did not open is dropped. B.ZIP comes first here and A.ZIP in
  // TwoArchives, so the equal bytes below also show that the order of opening does not affect the
  // output.
  CachedArchive& b = cache.Open(dir + kSep + "B.ZIP", Identity(20, 2000), kRecipe);
  ASSERT_EQ(2u, b.member_count());
  // Member returns an optional. It has a value here, and `found` then says that the archive lacks
  // the file.
  EXPECT_FALSE(b.Member("file_id.diz")->found);
  EXPECT_EQ("Other\r\n", b.Member("desc.sdi")->bytes);
  EXPECT_FALSE(b.Member("DESC.SDI"));
  CachedArchive& a = cache.Open(dir + kSep + "A.ZIP", Identity(10, 1000), kRecipe);
  EXPECT_EQ(std::string("Game\r\n\0\x1a", 8), a.Member("file_id.diz")->bytes);
  // Written again, the same bytes: nothing is lost or added on the way.
  EXPECT_EQ(bytes, cache.Serialize("/nonexistent/cache", dir));
}

TEST(DescriptionCacheTest, ACutOrChangedFileIsNeverTrusted) {
  testing::ScratchDir scratch("cache");
  std::string bytes = TwoArchives(scratch.path().string());
  // Every shorter length is tried, the empty file included, and a failed Parse has to leave no
  // entries behind.
  for (std::size_t length = 0; length < bytes.size(); ++length) {
    DescriptionCache cache;
    EXPECT_EQ(DescriptionCache::LoadResult::kDamaged, cache.Parse(bytes.substr(0, length)))
        << "cut to " << length << " bytes";
    EXPECT_EQ(0u, cache.size());
  }
  for (std::size_t at = 0; at < bytes.size(); ++at) {
    std::string changed = bytes;
    // One bit of each byte in turn is flipped. A flip in the version field may be reported as
    // another version instead of damage, so the check is only that the file does not load.
    changed[at] = static_cast<char>(changed[at] ^ 0x20);
    DescriptionCache cache;
    EXPECT_NE(DescriptionCache::LoadResult::kLoaded, cache.Parse(changed)) << "byte " << at;
    EXPECT_EQ(0u, cache.size());
  }
  // The version follows the 26-byte heading: the layout before this one, and one to come.
  for (char version : {1, 3}) {
    std::string other_version = bytes;
    // The checksum is left as it was and no longer fits, yet kOtherVersion is expected: the
    // version has to be judged before the sum.
    other_version[26] = version;
    DescriptionCache cache;
    EXPECT_EQ(DescriptionCache::LoadResult::kOtherVersion, cache.Parse(other_version));
  }
}

// A well-summed file whose entries do not hold together: a count or a length that points
// past the end or past a bound, a number of nothing there, a name twice.
TEST(DescriptionCacheTest, AFileWhoseEntriesDoNotHoldTogetherIsDamaged) {
  testing::ScratchDir scratch("cache");
  std::string dir = scratch.path().string();
  const std::string good = TwoArchives(dir);
  // Where the fields of the file of TwoArchives lie: the group's directory first, then its
  // one recipe, then A.ZIP with one member, then B.ZIP.
  const std::size_t d = dir.size();
  // Counts and lengths take four bytes, and a text is its length followed by its bytes. The
  // directory's d bytes start at 38, so the recipe count is at 38 + d. The name A.ZIP with its
  // length takes 78 + d up to 87 + d, and 40 bytes later comes the entry's recipe number, at 127 +
  // d.
  const std::size_t groups = 30, dir_length = 34, recipes = 38 + d, recipe_length = 42 + d;
  const std::size_t entries = 74 + d, a_name = 78 + d, a_recipe = 127 + d, a_members = 131 + d;
  const std::size_t member_name = 135 + d, found = 150 + d, member_length = 151 + d;
  const std::size_t b_name = 163 + d;
  // Three names are looked up at their offsets first, so a layout that has moved stops the test
  // here instead of letting the cases patch the wrong bytes.
  ASSERT_EQ("A.ZIP", good.substr(a_name + 4, 5));
  ASSERT_EQ("file_id.diz", good.substr(member_name + 4, 11));
  ASSERT_EQ("B.ZIP", good.substr(b_name + 4, 5));
  struct Case {
    const char* why;
    std::size_t at;
    std::uint32_t value;
    int bytes;
  };
  // The group's only recipe has number 0, so 1 is already out of range. The last case turns the B
  // of B.ZIP into an A, which gives two entries named A.ZIP.
  const Case cases[] = {
      {"a group more than there are", groups, 2, 4},
      {"groups beyond any file", groups, 0xFFFFFFFF, 4},
      {"a directory past the end", dir_length, 0x00FFFFFF, 4},
      {"recipes past the bound", recipes, 5000, 4},
      {"a recipe past the end", recipe_length, 0x7FFFFFFF, 4},
      {"a group of no entries", entries, 0, 4},
      {"an entry more than there are", entries, 3, 4},
      {"entries beyond any file", entries, 0xFFFFFFFF, 4},
      {"a name past the end", a_name, 0x00FFFFFF, 4},
      {"a recipe that the group does not have", a_recipe, 1, 4},
      {"an entry of no members", a_members, 0, 4},
      {"members past the bound", a_members, 2000, 4},
      {"a member more than there are", a_members, 2, 4},
      {"a member name past the bound", member_name, 0x00100000, 4},
      {"found neither yes nor no", found, 2, 1},
      {"member bytes past the bound", member_length, kCachedMemberCap + 1, 4},
      {"member bytes past the end", member_length, 0xFFFF, 4},
      {"a name twice in a directory", b_name + 4, 'A', 1},
  };
  // Replaces the eight checksum bytes at the end with the sum of all bytes before them, low byte
  // first. Otherwise a patched file would fail on its sum, and the checks of the single fields
  // would go untested.
  auto resummed = [](std::string bytes) {
    bytes.resize(bytes.size() - 8);
    std::uint64_t sum = CacheFileChecksum(bytes.data(), bytes.size());
    for (int i = 0; i < 8; ++i) bytes += static_cast<char>(sum >> (8 * i));
    return bytes;
  };
  ASSERT_EQ(good, resummed(good));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    std::string bytes = good;
    // The low byte goes first, so 5000 is written as 88 13 00 00.
    for (int i = 0; i < c.bytes; ++i) bytes[c.at + i] = static_cast<char>(c.value >> (8 * i));
    bytes = resummed(bytes);
    DescriptionCache cache;
    EXPECT_EQ(DescriptionCache::LoadResult::kDamaged, cache.Parse(bytes));
    EXPECT_EQ(0u, cache.size());
  }
}

// What a run adds to an unchanged entry (a member asked for that it did not hold) is kept
// with it; an unchanged file is not written again.
TEST(DescriptionCacheTest, AnUnchangedEntryKeepsWhatIsAddedToIt) {
  testing::ScratchDir scratch("cache");
  std::string dir = scratch.path().string();
  std::string cache_path = (scratch.path() / "cache").string();
  // The temporary stream closes at the end of this statement, so the file is complete before its
  // identity is taken.
  std::ofstream(cache_path, std::ios::binary) << TwoArchives(dir);
  platform::FileIdentity written;
  ASSERT_TRUE(platform::GetFileIdentity(cache_path, written));

  DescriptionCache same;
  ASSERT_EQ(DescriptionCache::LoadResult::kLoaded, same.Load(cache_path));
  EXPECT_TRUE(same.Knows(dir, "A.ZIP", kRecipe));
  EXPECT_FALSE(same.Knows(dir, "A.ZIP", ExtractionRecipe("/usr/bin/unzip", "-o", false)));
  EXPECT_FALSE(same.Knows(dir, "C.ZIP", kRecipe));
  same.Open(dir, "A.ZIP", Identity(10, 1000), kRecipe);
  same.Open(dir, "B.ZIP", Identity(20, 2000), kRecipe);
  std::string why;
  ASSERT_TRUE(same.Write(cache_path, dir, why)) << why;
  platform::FileIdentity after;
  ASSERT_TRUE(platform::GetFileIdentity(cache_path, after));
  // Nothing was added and both identities matched, so Write reports success and leaves the file
  // alone; a rewrite would normally show in its times.
  EXPECT_TRUE(after == written);

  DescriptionCache cache;
  ASSERT_EQ(DescriptionCache::LoadResult::kLoaded, cache.Load(cache_path));
  // The entry was made through a joined path and is found here by directory and name: both forms
  // of Open lead to the same entry.
  CachedArchive& a = cache.Open(dir, "A.ZIP", Identity(10, 1000), kRecipe);
  ASSERT_TRUE(a.Member("file_id.diz").has_value());
  a.Remember("desc.sdi", true, "Added\r\n");
  cache.Open(dir, "B.ZIP", Identity(20, 2000), kRecipe);
  DescriptionCache again;
  ASSERT_EQ(DescriptionCache::LoadResult::kLoaded, again.Parse(cache.Serialize(cache_path, dir)));
  CachedArchive& read = again.Open(dir, "A.ZIP", Identity(10, 1000), kRecipe);
  EXPECT_EQ(2u, read.member_count());
  EXPECT_EQ("Added\r\n", read.Member("desc.sdi")->bytes);
  EXPECT_EQ(std::string("Game\r\n\0\x1a", 8), read.Member("file_id.diz")->bytes);
  EXPECT_EQ(2u, again.Open(dir, "B.ZIP", Identity(20, 2000), kRecipe).member_count());
}

TEST(DescriptionCacheTest, AnEntryHoldsOnlyForTheSameArchiveAndRecipe) {
  struct Case {
    const char* why;
    platform::FileIdentity identity;
    std::string recipe;
    bool kept;
  };
  platform::FileIdentity other_inode = Identity(10, 1000);
  other_inode.inode = 78;
  platform::FileIdentity touched = Identity(10, 1000);
  // Size and write time stay 10 and 1000 while the change time goes from 1001 to 1006, so this
  // case rests on the change time alone.
  touched.changed_ns += 5;
  const Case cases[] = {
      {"the same", Identity(10, 1000), kRecipe, true},
      {"another size", Identity(11, 1000), kRecipe, false},
      {"another write time, by a nanosecond", Identity(10, 1001), kRecipe, false},
      {"replaced: another inode", other_inode, kRecipe, false},
      {"rewritten in place with the old time put back", touched, kRecipe, false},
      {"other switches", Identity(10, 1000), ExtractionRecipe("/usr/bin/unzip", "-o", false), false},
      {"the built-in reader turned on", Identity(10, 1000),
       ExtractionRecipe("/usr/bin/unzip", "-o -j", true), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    DescriptionCache cache;
    cache.Open("/area/A.ZIP", Identity(10, 1000), kRecipe).Remember("file_id.diz", true, "x");
    // Open returns an archive in either case; if identity or recipe differs, it comes without the
    // members remembered before.
    CachedArchive& again = cache.Open("/area/A.ZIP", c.identity, c.recipe);
    EXPECT_EQ(c.kept, again.Member("file_id.diz").has_value());
  }
}

TEST(DescriptionCacheTest, WhatIsKeptStaysBounded) {
  testing::ScratchDir scratch("cache");
  std::string here = (scratch.path() / "area").string();
  std::string other = (scratch.path() / "other").string();
  std::filesystem::create_directories(here);
  std::filesystem::create_directories(other);
  std::string cache_path = (scratch.path() / "cache").string();

  // What an earlier run of each area left.
  DescriptionCache earlier;
  for (const std::string& path :
       {here + kSep + "OLD.ZIP", here + kSep + "KEPT.ZIP", other + kSep + "X.ZIP",
        (scratch.path() / "gone").string() + kSep + "Y.ZIP"}) {
    earlier.Open(path, Identity(1, 1), kRecipe).Remember("file_id.diz", true, "d");
  }
  // The missing directory is passed as the one being written, so that its entry gets into the
  // file. As another area it would be dropped for not existing, and the count of 4 below would
  // fail.
  std::ofstream(cache_path, std::ios::binary)
      << earlier.Serialize("/nonexistent", (scratch.path() / "gone").string());
  DescriptionCache check;
  ASSERT_EQ(DescriptionCache::LoadResult::kLoaded, check.Load(cache_path));
  ASSERT_EQ(4u, check.size());

  DescriptionCache cache;
  ASSERT_EQ(DescriptionCache::LoadResult::kLoaded, cache.Load(cache_path));
  // Opening alone counts as seen, so KEPT.ZIP keeps the member remembered by the earlier run.
  cache.Open(here + kSep + "KEPT.ZIP", Identity(1, 1), kRecipe);
  cache.Open(here + kSep + "NEW.ZIP", Identity(2, 2), kRecipe).Remember("file_id.diz", false, "");
  CachedArchive& spoiled = cache.Open(here + kSep + "HUGE.ZIP", Identity(3, 3), kRecipe);
  // One byte over the cap spoils the whole entry, not just this member.
  spoiled.Remember("file_id.diz", true, std::string(kCachedMemberCap + 1, 'x'));
  EXPECT_TRUE(spoiled.spoiled);
  cache.Open(here + kSep + "DEAD.ZIP", Identity(4, 4), kRecipe).spoiled = true;

  // Three of seven names stay. OLD.ZIP was not opened, Y.ZIP lies in a directory that does not
  // exist, and HUGE.ZIP and DEAD.ZIP are spoiled.
  DescriptionCache written;
  ASSERT_EQ(DescriptionCache::LoadResult::kLoaded,
            written.Parse(cache.Serialize(cache_path, here)));
  // Seen in this run, or of another area that still exists; the rest is gone.
  EXPECT_EQ(3u, written.size());
  // The identities repeat those used above, or Open would give entries without members. For
  // NEW.ZIP the record says that the file is missing, and a record is all that is checked.
  EXPECT_TRUE(written.Open(here + kSep + "KEPT.ZIP", Identity(1, 1), kRecipe).Member("file_id.diz"));
  EXPECT_TRUE(written.Open(here + kSep + "NEW.ZIP", Identity(2, 2), kRecipe).Member("file_id.diz"));
  EXPECT_TRUE(written.Open(other + kSep + "X.ZIP", Identity(1, 1), kRecipe).Member("file_id.diz"));
}

}  // namespace
}  // namespace lomarix
