/*
 * Checks the path helpers under POSIX rules, first on paths as text, then on real files and
 * directories. The text cases run through ExpectEachEdit, or through a loop of their own where a
 * row needs other fields. The remaining tests use a fixture that makes a scratch directory the
 * working directory, so relative names land there and are removed afterwards. All tests except the
 * one for RemoveFile skip themselves on a DOS file system.
 */
#include "util/paths.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "core/fatal.h"
#include "path_cases.h"
#include "platform/directory.h"
#include "platform/facts.h"
#include "platform/files.h"
#include "scratch_dir.h"

namespace lomarix {
namespace {

using testing::PathCase;
using testing::Touch;

// The separator here is '/'. Paths shorter than two characters get none added; an empty path would
// otherwise turn into the root. Dropping takes off a single separator, so "/a//" becomes "/a/".
TEST(Paths, AddAndDropTrailingBackslash) {
  if (platform::DosFileSystem()) GTEST_SKIP() << "POSIX path rules; tests/windows has the DOS ones";
  const PathCase add[] = {
      {"plain directory", "/var/tmp", "/var/tmp/"},
      {"already ends in one", "/var/tmp/", "/var/tmp/"},
      {"one character stays", "a", "a"},
      {"empty stays", "", ""},
      {"root stays", "/", "/"},
  };
  testing::ExpectEachEdit(add, [](std::string& path) { AddTrailingBackslash(path); });
  const PathCase drop[] = {
      {"one is dropped", "/a/b/", "/a/b"},
      {"only one of two", "/a//", "/a/"},
      {"none", "/a", "/a"},
      {"empty", "", ""},
  };
  testing::ExpectEachEdit(drop, [](std::string& path) { DropTrailingBackslash(path); });
}

// Only the last dot of the last component starts an extension, and not if it is that component's
// first character. So "/opt/util.dir/prog" gets ".cfg" appended instead of being cut at ".dir",
// while "a.b.c" becomes "a.b.x". The new extension brings its own dot, and an empty path stays
// empty.
TEST(Paths, ReplaceExtension) {
  if (platform::DosFileSystem()) GTEST_SKIP() << "POSIX path rules; tests/windows has the DOS ones";
  struct {
    const char* why;
    const char* path;
    const char* extension;
    const char* expected;
  } cases[] = {
      {"list backup", "files.bbs", ".bak", "files.bak"},
      {"program path", "/usr/local/bin/lomarix", ".cfg", "/usr/local/bin/lomarix.cfg"},
      {"dot in a directory", "/opt/util.dir/prog", ".cfg", "/opt/util.dir/prog.cfg"},
      {"last dot only", "a.b.c", ".x", "a.b.x"},
      {"leading dot is no extension", ".name", ".x", ".name.x"},
      {"no extension", "files", ".bak", "files.bak"},
      {"empty path", "", ".x", ""},
      {"archive with nfo rule", "GAME.ZIP", ".nfo", "GAME.nfo"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    std::string path = c.path;
    ReplaceExtension(path, c.extension);
    EXPECT_EQ(c.expected, path);
  }
}

TEST(Paths, LastPathComponent) {
  if (platform::DosFileSystem()) GTEST_SKIP() << "POSIX path rules; tests/windows has the DOS ones";
  const PathCase cases[] = {
      {"subdirectory", "/srv/files/area1", "area1"},
      {"trailing separator", "/srv/files/", ""},
      {"root", "/", ""},
      {"bare name", "NAME", "NAME"},
  };
  // LastPathComponent returns a position, not text. After a trailing separator it equals the
  // length, for which substr gives an empty string; anything larger would throw.
  testing::ExpectEachEdit(cases,
                          [](std::string& path) { path = path.substr(LastPathComponent(path)); });
}

// The program's own files in the area are told by their normal form, however REPORTFILE or
// DIZCACHE writes them.
TEST(Paths, NormalizePath) {
  if (platform::DosFileSystem()) GTEST_SKIP() << "POSIX path rules; tests/windows has the DOS ones";
  // A parent component takes back the one before it and is dropped at the root. At the start of a
  // relative path there is nothing to take back, so it stays. A path that cancels out completely
  // becomes "." and not an empty string.
  const PathCase cases[] = {
      {"dot component", "/srv/area/./area.rpt", "/srv/area/area.rpt"},
      {"doubled separator", "/srv/area//area.rpt", "/srv/area/area.rpt"},
      {"trailing separator", "/srv/area/", "/srv/area"},
      {"parent taken back", "/srv/other/../area/x", "/srv/area/x"},
      {"above the root", "/../x", "/x"},
      {"root", "/", "/"},
      {"relative dot", "./area.rpt", "area.rpt"},
      {"relative parent kept", "../a/./b", "../a/b"},
      {"nothing left", "a/..", "."},
  };
  testing::ExpectEachEdit(cases, [](std::string& path) { path = NormalizePath(path); });
}

// A report or cache kept in the area is left out of the list by the name these give; the
// list's own lookup serves the scan only for names written in the area.
TEST(Paths, NamesInADirectory) {
  if (platform::DosFileSystem()) GTEST_SKIP() << "POSIX path rules; tests/windows has the DOS ones";
  const std::string area = "/srv/area";
  // The result is the bare name, or empty if the file is not directly in the area. A common
  // beginning is not enough: "/srv/area2" is another directory.
  const PathCase named[] = {
      {"directly in it", "/srv/area/area.rpt", "area.rpt"},
      {"with a dot component", "/srv/area/./area.rpt", "area.rpt"},
      {"with a doubled separator", "/srv/area//area.rpt", "area.rpt"},
      {"through a parent", "/srv/other/../area/area.rpt", "area.rpt"},
      {"below it", "/srv/area/sub/area.rpt", ""},
      {"beside it", "/srv/area2/area.rpt", ""},
      {"another letter case", "/srv/AREA/area.rpt", ""},
      {"none", "", ""},
  };
  testing::ExpectEachEdit(named, [&](std::string& path) { path = NameDirectlyIn(area, path); });

  // As written: another spelling of the directory does not count.
  struct {
    const char* path;
    // A bare name counts as written in the area, but "lists/files.bbs" does not, because it names
    // a directory of its own.
    bool written_in;
  } written[] = {
      {"files.bbs", true},            {"/srv/area/files.bbs", true},
      {"/srv/area//files.bbs", false}, {"/srv/./area/files.bbs", false},
      {"lists/files.bbs", false},      {"/srv/files.bbs", false},
  };
  for (const auto& c : written) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(c.written_in, WrittenInDir(c.path, area));
  }

  // Dots and doubled separators make no difference here, but letter case does.
  EXPECT_TRUE(SamePath("/srv/area/./x", "/srv/area//x"));
  EXPECT_FALSE(SamePath("/srv/area/x", "/srv/area/X"));
  // The dot goes, ".." takes back "x", and the trailing separator adds no empty component, which
  // leaves "srv" and "area".
  EXPECT_EQ((std::vector<std::string>{"srv", "area"}), PathComponents("/srv/./x/../area/"));
  EXPECT_TRUE(PathComponents("/../").empty());
}

// Backslashes become slashes, so a path written in DOS style works here too. A trailing separator
// is kept.
TEST(Paths, PathFromConfigTakesBackslashes) {
  if (platform::DosFileSystem()) GTEST_SKIP() << "POSIX path rules; tests/windows has the DOS ones";
  EXPECT_EQ("/var/tmp/lomarix", PathFromConfig("\\var\\tmp\\lomarix"));
  EXPECT_EQ("/var/tmp/lomarix/", PathFromConfig("/var/tmp/lomarix/"));
}

// Each test starts inside a scratch directory of its own and may change the working directory
// freely.
class PathsInDirectory : public ::testing::Test {
 protected:
  void SetUp() override {
    scratch_ = std::make_unique<testing::ScratchDir>("paths", /*enter=*/true);
    // Kept so that a test can name the scratch directory, and return to it, after moving
    // elsewhere.
    dir_ = scratch_->path().string();
  }
  // Destroying the ScratchDir goes back to the earlier working directory first and then removes
  // the files.
  void TearDown() override { scratch_.reset(); }
  std::unique_ptr<testing::ScratchDir> scratch_;
  std::string dir_;
};

TEST_F(PathsInDirectory, ChangeDirKeepsCaseAndDropsOneSeparator) {
  if (platform::DosFileSystem()) GTEST_SKIP() << "POSIX path rules; tests/windows has the DOS ones";
  ASSERT_TRUE(std::filesystem::create_directory("Temp"));
  EXPECT_TRUE(ChangeDir(dir_ + "/Temp/"));
  EXPECT_EQ(dir_ + "/Temp", platform::CurrentDir());
  // Must fail because only "Temp" exists; this needs a file system that tells letter case apart.
  EXPECT_FALSE(ChangeDir(dir_ + "/TEMP"));
  // The root keeps its only separator, since dropping it would leave an empty path.
  EXPECT_TRUE(ChangeDir("/"));
  EXPECT_EQ("/", platform::CurrentDir());
  // Back to the scratch directory, so that the relative "Temp" is found next.
  EXPECT_TRUE(ChangeDir(dir_));
  EXPECT_TRUE(ChangeDir("Temp"));
  EXPECT_EQ(dir_ + "/Temp", platform::CurrentDir());
}

// On POSIX the right to delete comes from the directory, not from the file's own permissions. On
// Windows a read-only file resists deletion, and this test runs there too.
TEST_F(PathsInDirectory, RemoveFileDeletesReadOnlyAndIgnoresMissing) {
  Touch("ro.txt");
  std::filesystem::permissions("ro.txt", std::filesystem::perms::owner_read);
  RemoveFile("ro.txt");
  // The owner could still read the file, so a failed open means that it is gone and not merely
  // locked.
  EXPECT_FALSE(platform::CanOpenForReading("ro.txt"));
  RemoveFile("missing.txt");  // returns quietly
}

// FindNameIgnoringCase returns the name as it is stored, not as it was asked for, and an empty
// string if nothing fits. Directories do not count: "SUBDIR" finds nothing although "subdir"
// exists. CanOpenForReading refuses them as well, although opening a directory for reading can
// succeed on POSIX.
TEST_F(PathsInDirectory, ExistenceAndCaseFallback) {
  if (platform::DosFileSystem()) GTEST_SKIP() << "POSIX path rules; tests/windows has the DOS ones";
  Touch("game.zip");
  ASSERT_TRUE(std::filesystem::create_directory("subdir"));
  EXPECT_TRUE(platform::CanOpenForReading("game.zip"));
  EXPECT_FALSE(platform::CanOpenForReading("subdir"));
  EXPECT_EQ("game.zip", FindNameIgnoringCase("GAME.ZIP"));
  EXPECT_EQ("game.zip", FindNameIgnoringCase("game.zip"));
  EXPECT_EQ("", FindNameIgnoringCase("SUBDIR"));
  EXPECT_EQ("", FindNameIgnoringCase("other.zip"));
}

}  // namespace
}  // namespace lomarix
