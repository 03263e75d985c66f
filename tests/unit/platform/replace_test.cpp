#include "platform/replace.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "scratch_dir.h"

namespace lomarix::platform {
namespace {

std::string ReadAll(std::istream& in) {
  std::stringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

std::vector<std::string> NamesIn(const std::filesystem::path& dir) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

// A file of the program's own takes an archive's place with the archive's permissions, and
// nothing else moves: a download that has the old archive open, or another name of it, still
// reads the old bytes; the new file's old name is gone, and no old file is left there either.
// What is no plain file is not replaced.
TEST(MoveOver, PutsTheNewFileInPlaceOfAPlainFileOnly) {
  enum class Target { kFile, kMissing, kDirectory, kLink };
  const struct {
    const char* what;
    Target target;
  } cases[] = {
      {"plain file", Target::kFile},
      {"missing", Target::kMissing},
      {"directory", Target::kDirectory},
      {"link", Target::kLink},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    lomarix::testing::ScratchDir scratch("move");
    std::filesystem::path work = scratch.path() / "work";
    std::filesystem::path area = scratch.path() / "area";
    std::filesystem::create_directory(work);
    std::filesystem::create_directory(area);
    std::filesystem::path from = work / "A.ZIP";
    std::filesystem::path to = area / "A.ZIP";
    std::ofstream(from) << "new";
    ::chmod(from.c_str(), 0600);
    std::ifstream download;
    if (c.target == Target::kFile) {
      std::ofstream(to) << "old";
      ::chmod(to.c_str(), 0640);
      std::filesystem::create_hard_link(to, area / "OTHER.ZIP");
      download.open(to, std::ios::binary);
    } else if (c.target == Target::kDirectory) {
      std::filesystem::create_directory(to);
    } else if (c.target == Target::kLink) {
      std::ofstream(area / "B.ZIP") << "old";
      std::filesystem::create_symlink("B.ZIP", to);
    }

    bool moved = MoveOver(from.string(), to.string());
    EXPECT_EQ(c.target == Target::kFile, moved);
    if (moved) {
      std::ifstream now(to, std::ios::binary);
      EXPECT_EQ("new", ReadAll(now));
      struct stat st;
      ASSERT_EQ(0, ::stat(to.c_str(), &st));
      EXPECT_EQ(0640u, st.st_mode & 07777);
      EXPECT_EQ(1u, st.st_nlink);
      EXPECT_EQ("old", ReadAll(download));
      std::ifstream other(area / "OTHER.ZIP", std::ios::binary);
      EXPECT_EQ("old", ReadAll(other));
      EXPECT_TRUE(NamesIn(work).empty());
    } else {
      std::ifstream kept(from, std::ios::binary);
      EXPECT_EQ("new", ReadAll(kept));
      EXPECT_EQ(c.target == Target::kDirectory, std::filesystem::is_directory(to));
      EXPECT_EQ(c.target == Target::kLink, std::filesystem::is_symlink(to));
    }
  }
}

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
