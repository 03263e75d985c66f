/*
 * Checks that an extraction runs its unpacker in TMPDIR and then comes back to the directory it
 * started from, and how a string of options is cut into words. The fixture registers touch as the
 * unpacker for ZIP, so the files left behind show both which arguments arrived and in which
 * directory the program ran. The fixture changes the current directory of the whole process, so it
 * remembers the old one and goes back to it after each test.
 */
#include "archive/unpacker.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "core/run.h"
#include "platform/directory.h"
#include "platform/facts.h"
#include "scratch_dir.h"

namespace lomarix {
namespace {

namespace fs = std::filesystem;

// The unpacker is /usr/bin/touch: its arguments become files in its working directory.
class ExtractTest : public ::testing::Test {
 protected:
  void SetUp() override {
    scratch_ = std::make_unique<testing::ScratchDir>("archive");
    dir_ = scratch_->path();
    fs::create_directories(dir_ / "area");
    fs::create_directories(dir_ / "tmp");
    // Must be read before the ChangeDirectory below, or TearDown would go back into the scratch
    // directory.
    saved_dir_ = platform::CurrentDir();
    run_.start_dir = (dir_ / "area").string();
    run_.settings.tmp_dir = (dir_ / "tmp").string() + "/";
    AllocateDescriptionBuffer(run_);
    FormatEntry& entry = run_.formats.entries[0];
    entry.extension = "ZIP";
    entry.kind = FormatKind::kArchive;
    entry.unpacker = "/usr/bin/touch";
    // touch takes this option text as a file name, so a file called "ran" proves that the options
    // were passed on.
    entry.extract = "ran";
    run_.formats.count = 1;
    std::ofstream(dir_ / "area" / "game.zip") << "archive\n";
    platform::ChangeDirectory(run_.start_dir);
  }
  void TearDown() override {
    // Leave the scratch directory before it is deleted: some systems refuse to remove a current
    // directory.
    platform::ChangeDirectory(saved_dir_);
    scratch_.reset();
  }

  std::unique_ptr<testing::ScratchDir> scratch_;
  fs::path dir_;
  std::string saved_dir_;
  lomarix::Run run_;
};

TEST_F(ExtractTest, RunsInTmpDirAndComesBack) {
  if (platform::DosFileSystem()) GTEST_SKIP() << "a POSIX unpacker; tests/windows runs one";
  if (!fs::exists("/usr/bin/touch")) GTEST_SKIP() << "no /usr/bin/touch";
  EXPECT_EQ(ExtractFromArchive(run_, "game.zip", 0, "file_id.diz"), 0);
  EXPECT_TRUE(fs::exists(dir_ / "tmp" / "ran"));
  EXPECT_TRUE(fs::exists(dir_ / "tmp" / "file_id.diz"));
  EXPECT_FALSE(fs::exists(dir_ / "area" / "ran"));
  EXPECT_EQ(platform::CurrentDir(), run_.start_dir);
}

TEST_F(ExtractTest, NoRunWhenTmpDirIsGone) {
  if (!fs::exists("/usr/bin/touch")) GTEST_SKIP() << "no /usr/bin/touch";
  fs::remove_all(dir_ / "tmp");
  EXPECT_EQ(ExtractFromArchive(run_, "game.zip", 0, "file_id.diz"), -1);
  // Had the unpacker run in the current directory instead, both files would be in "area".
  EXPECT_FALSE(fs::exists(dir_ / "area" / "ran"));
  EXPECT_FALSE(fs::exists(dir_ / "area" / "file_id.diz"));
  EXPECT_EQ(platform::CurrentDir(), run_.start_dir);
}

TEST(SplitWordsTest, Cases) {
  struct Case {
    const char* text;
    std::vector<std::string> words;
  } cases[] = {
      {"", {}},
      {"   ", {}},
      {"-o -j", {"-o", "-j"}},
      {"  e   -y -ssc-  ", {"e", "-y", "-ssc-"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(SplitWords(c.text), c.words);
  }
}

}  // namespace
}  // namespace lomarix
