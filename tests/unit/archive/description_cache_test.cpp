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
const std::string kRecipe = ExtractionRecipe("/usr/bin/unzip", "-o -j", false);

// A cache of two archives of `dir`, one with a found member and one without.
std::string TwoArchives(const std::string& dir) {
  DescriptionCache cache;
  CachedArchive& a = cache.Open(dir + kSep + "A.ZIP", Identity(10, 1000), kRecipe);
  a.Remember("file_id.diz", true, std::string("Game\r\n\0\x1a", 8));
  CachedArchive& b = cache.Open(dir + kSep + "B.ZIP", Identity(20, 2000), kRecipe);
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
  CachedArchive& b = cache.Open(dir + kSep + "B.ZIP", Identity(20, 2000), kRecipe);
  ASSERT_EQ(2u, b.member_count());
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
  for (std::size_t length = 0; length < bytes.size(); ++length) {
    DescriptionCache cache;
    EXPECT_EQ(DescriptionCache::LoadResult::kDamaged, cache.Parse(bytes.substr(0, length)))
        << "cut to " << length << " bytes";
    EXPECT_EQ(0u, cache.size());
  }
  for (std::size_t at = 0; at < bytes.size(); ++at) {
    std::string changed = bytes;
    changed[at] = static_cast<char>(changed[at] ^ 0x20);
    DescriptionCache cache;
    EXPECT_NE(DescriptionCache::LoadResult::kLoaded, cache.Parse(changed)) << "byte " << at;
    EXPECT_EQ(0u, cache.size());
  }
  // The version follows the 26-byte heading: the layout before this one, and one to come.
  for (char version : {1, 3}) {
    std::string other_version = bytes;
    other_version[26] = version;
    DescriptionCache cache;
    EXPECT_EQ(DescriptionCache::LoadResult::kOtherVersion, cache.Parse(other_version));
  }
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
  std::ofstream(cache_path, std::ios::binary)
      << earlier.Serialize("/nonexistent", (scratch.path() / "gone").string());
  DescriptionCache check;
  ASSERT_EQ(DescriptionCache::LoadResult::kLoaded, check.Load(cache_path));
  ASSERT_EQ(4u, check.size());

  DescriptionCache cache;
  ASSERT_EQ(DescriptionCache::LoadResult::kLoaded, cache.Load(cache_path));
  cache.Open(here + kSep + "KEPT.ZIP", Identity(1, 1), kRecipe);
  cache.Open(here + kSep + "NEW.ZIP", Identity(2, 2), kRecipe).Remember("file_id.diz", false, "");
  CachedArchive& spoiled = cache.Open(here + kSep + "HUGE.ZIP", Identity(3, 3), kRecipe);
  spoiled.Remember("file_id.diz", true, std::string(kCachedMemberCap + 1, 'x'));
  EXPECT_TRUE(spoiled.spoiled);
  cache.Open(here + kSep + "DEAD.ZIP", Identity(4, 4), kRecipe).spoiled = true;

  DescriptionCache written;
  ASSERT_EQ(DescriptionCache::LoadResult::kLoaded,
            written.Parse(cache.Serialize(cache_path, here)));
  // Seen in this run, or of another area that still exists; the rest is gone.
  EXPECT_EQ(3u, written.size());
  EXPECT_TRUE(written.Open(here + kSep + "KEPT.ZIP", Identity(1, 1), kRecipe).Member("file_id.diz").has_value());
  EXPECT_TRUE(written.Open(here + kSep + "NEW.ZIP", Identity(2, 2), kRecipe).Member("file_id.diz").has_value());
  EXPECT_TRUE(written.Open(other + kSep + "X.ZIP", Identity(1, 1), kRecipe).Member("file_id.diz").has_value());
}

}  // namespace
}  // namespace lomarix
