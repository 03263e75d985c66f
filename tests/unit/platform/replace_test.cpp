#include "platform/replace.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "scratch_dir.h"

namespace lomarix::platform {
namespace {

// A reader sees the old file or the whole new one, and nothing is left beside it either way.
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
