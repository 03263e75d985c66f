#include "platform/directory.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "scratch_dir.h"

namespace lomarix::platform {
namespace {

// The add mode's work directory is emptied between archives: what a packer left goes, a link
// goes without what it points to, and a link in the directory's own place is refused.
TEST(EmptyDir, EmptiesWithoutFollowingLinks) {
  namespace fs = std::filesystem;
  lomarix::testing::ScratchDir dir("emptydir");
  fs::path work = dir.path() / "work";
  fs::path outside = dir.path() / "outside";
  fs::create_directories(work / "sub" / "deeper");
  fs::create_directories(outside);
  std::ofstream(outside / "keep.txt") << "kept";
  std::ofstream(work / "archive.bak") << "left by a packer";
  std::ofstream(work / "sub" / "deeper" / "f") << "x";
  fs::create_symlink(outside, work / "dirlink");
  fs::create_symlink(outside / "keep.txt", work / "filelink");

  EXPECT_TRUE(EmptyDir(work.string() + "/"));
  EXPECT_TRUE(fs::is_directory(work));
  EXPECT_TRUE(fs::is_empty(work));
  EXPECT_TRUE(fs::exists(outside / "keep.txt"));
  EXPECT_TRUE(EmptyDir(work.string()));  // already empty

  fs::path link = dir.path() / "link";
  fs::create_symlink(outside, link);
  EXPECT_FALSE(EmptyDir(link.string()));
  EXPECT_FALSE(EmptyDir(link.string() + "/"));
  EXPECT_TRUE(fs::exists(outside / "keep.txt"));
  EXPECT_FALSE(EmptyDir((dir.path() / "missing").string()));
  EXPECT_FALSE(EmptyDir((outside / "keep.txt").string()));
}

}  // namespace
}  // namespace lomarix::platform
