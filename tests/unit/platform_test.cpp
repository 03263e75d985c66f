#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/directory.h"
#include "platform/process.h"
#include "platform/replace.h"
#include "scratch_dir.h"

namespace lomarix::platform {
namespace {

// A termination while an archive is being rewritten waits for the release, and then still
// ends the program as the signal would.
TEST(TerminatingSignalsTest, HeldUntilReleased) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        HoldTerminatingSignals();
        std::raise(SIGTERM);
        std::exit(7);
      },
      ::testing::ExitedWithCode(7), "");
  EXPECT_EXIT(
      {
        HoldTerminatingSignals();
        std::raise(SIGINT);
        ReleaseTerminatingSignals();
        std::exit(7);
      },
      ::testing::KilledBySignal(SIGINT), "");
  // Without a hold nothing changes.
  EXPECT_EXIT(
      {
        HoldTerminatingSignals();
        ReleaseTerminatingSignals();
        std::raise(SIGTERM);
        std::exit(7);
      },
      ::testing::KilledBySignal(SIGTERM), "");
}

// A reader sees the old file or the whole new one, and nothing is left beside it either way.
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

TEST(WriteFileAtomically, ReplacesWholeAndLeavesNothingBeside) {
  lomarix::testing::ScratchDir scratch("atomic");
  std::filesystem::path report = scratch.path() / "run.rpt";
  std::ofstream(report) << "old report\n";
  EXPECT_TRUE(CanCreateBeside(report.string()));
  ASSERT_TRUE(WriteFileAtomically(report.string(), std::string("new\0report\n", 11)));
  std::ifstream in(report, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  EXPECT_EQ(std::string("new\0report\n", 11), bytes.str());

  std::filesystem::path missing = scratch.path() / "no-such-dir" / "run.rpt";
  EXPECT_FALSE(CanCreateBeside(missing.string()));
  EXPECT_FALSE(WriteFileAtomically(missing.string(), "x"));
  // A directory in the way: the rename fails, and the temporary file goes again.
  std::filesystem::create_directory(scratch.path() / "taken");
  EXPECT_FALSE(WriteFileAtomically((scratch.path() / "taken").string(), "x"));

  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(scratch.path())) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  EXPECT_EQ((std::vector<std::string>{"run.rpt", "taken"}), names);
}

}  // namespace
}  // namespace lomarix::platform
