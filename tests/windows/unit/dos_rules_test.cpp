// The DOS path and name rules as the Windows program applies them.
#include <gtest/gtest.h>
#include <windows.h>
// After windows.h.
#include <io.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "config/config_path.h"
#include "config/settings.h"
#include "core/fatal.h"
#include "filelist/list_guard.h"
#include "filelist/scanner.h"
#include "path_cases.h"
#include "platform/child.h"
#include "platform/directory.h"
#include "platform/files.h"
#include "platform/temp_dir.h"
#include "scratch_dir.h"
#include "util/paths.h"
#include "util/text_lines.h"

namespace lomarix {
namespace {

using testing::PathCase;
using testing::Touch;

// Two characters are enough for a drive, so "C:" gains a backslash, while "C" and the empty path
// stay as they are.
TEST(DosPaths, TrailingBackslash) {
  const PathCase add[] = {
      {"directory", "C:\\TEMP", "C:\\TEMP\\"},
      {"already there", "C:\\TEMP\\", "C:\\TEMP\\"},
      {"drive alone", "C:", "C:\\"},
      {"one character", "C", "C"},
      {"empty", "", ""},
  };
  testing::ExpectEachEdit(add, [](std::string& path) { AddTrailingBackslash(path); });
  // Ends in two backslashes, to show that a single call drops just one of them.
  std::string two = "C:\\A\\\\";
  DropTrailingBackslash(two);
  EXPECT_EQ("C:\\A\\", two);
}

// LastPathComponent gives an offset, not a string. For a path ending in a backslash the offset
// equals the length, which substr accepts and turns into an empty name.
TEST(DosPaths, LastComponentAndExtension) {
  const PathCase last[] = {
      {"subdirectory", "C:\\FILES\\AREA1", "AREA1"},
      {"after a colon", "C:NAME", "NAME"},
      {"bare name", "NAME", "NAME"},
      {"root", "C:\\", ""},
      {"trailing backslash", "C:\\FILES\\", ""},
  };
  testing::ExpectEachEdit(last,
                          [](std::string& path) { path = path.substr(LastPathComponent(path)); });
  // A dot counts as the start of an extension just in the last component: "C:\UTIL.DIR\PROG" gets
  // ".cfg" appended instead of being cut at ".DIR".
  const PathCase cfg[] = {
      {"program", "C:\\UTIL\\PROG.EXE", "C:\\UTIL\\PROG.cfg"},
      {"dot in a directory", "C:\\UTIL.DIR\\PROG", "C:\\UTIL.DIR\\PROG.cfg"},
      {"drive and name", "C:PROG", "C:PROG.cfg"},
  };
  testing::ExpectEachEdit(cfg, [](std::string& path) { ReplaceExtension(path, ".cfg"); });
  // Configuration paths are native already.
  EXPECT_EQ("C:\\TEMP\\LX", PathFromConfig("C:\\TEMP\\LX"));
}

// A list counts as outside when it has both a drive and a backslash and doesn't begin, in any
// letter case, with the start directory. The comparison is of plain prefixes, so AREA1X passes as
// inside AREA1.
TEST(DosPaths, ListOutsideTheStartDirectory) {
  struct {
    const char* why;
    const char* list;
    bool outside;
  } cases[] = {
      {"relative name", "files.bbs", false},
      {"backslash without a drive", "\\LISTS\\AREA1.BBS", false},
      {"drive without a backslash", "D:AREA1.BBS", false},
      {"inside, other case", "c:\\files\\area1\\files.bbs", false},
      {"same prefix counts as inside", "C:\\FILES\\AREA1X\\A.BBS", false},
      {"other drive", "D:\\LISTS\\AREA1.BBS", true},
      {"other directory", "c:\\lists\\area1.bbs", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    EXPECT_EQ(c.outside, ListLiesOutside(c.list, "C:\\FILES\\AREA1"));
  }
}

// A path with a drive or a leading backslash is kept as given, while a relative one is joined to
// the last argument, the start directory.
TEST(DosPaths, ConfigurationNamedInTheEnvironment) {
  const PathCase cases[] = {
      {"drive and path", "D:\\CFG\\LX.CFG", "D:\\CFG\\LX.CFG"},
      {"root of the current drive", "\\CFG\\LX.CFG", "\\CFG\\LX.CFG"},
      {"relative to the start directory", "CFG\\LX.CFG", "C:\\AREA\\CFG\\LX.CFG"},
  };
  testing::ExpectEachEdit(cases, [](std::string& path) {
    path = FindConfigPath(path.c_str(), "C:\\UTIL\\LOMARIX.EXE", "", "C:\\AREA");
  });
  // With no name from the environment, the result is the program's own path with its extension
  // replaced by ".cfg".
  EXPECT_EQ("C:\\UTIL\\LOMARIX.cfg", FindConfigPath(nullptr, "C:\\UTIL\\LOMARIX.EXE", "", "C:\\"));
}

// The C runtime takes backslashes literally unless they stand before a quote, where each pair
// means one. A trailing backslash inside quotes is therefore doubled, or it would escape the
// closing quote. In a\"b the one backslash becomes two and a third escapes the quote. An empty
// argument needs its pair of quotes, or it would vanish from the command line.
TEST(DosPaths, QuotedArgumentsForTheCRuntime) {
  const PathCase cases[] = {
      {"plain", "-o", "-o"},
      {"empty", "", "\"\""},
      {"blank", "a b", "\"a b\""},
      {"tab", "a\tb", "\"a\tb\""},
      {"quote", "say \"hi\"", "\"say \\\"hi\\\"\""},
      {"backslashes alone stay", "C:\\A\\B", "C:\\A\\B"},
      {"trailing backslash in quotes doubles", "C:\\A B\\", "\"C:\\A B\\\\\""},
      {"backslash before a quote", "a\\\"b", "\"a\\\\\\\"b\""},
      {"lone quote", "\"", "\"\\\"\""},
  };
  testing::ExpectEachEdit(cases, [](std::string& path) { path = platform::QuoteArgument(path); });
}

// Runs each test inside a scratch directory, so the tests can use bare relative names. dir_ is
// read after entering it and holds the path as platform::CurrentDir reports it.
class DosDirectory : public ::testing::Test {
 protected:
  void SetUp() override {
    scratch_ = std::make_unique<testing::ScratchDir>("dos", /*enter=*/true);
    dir_ = platform::CurrentDir();
  }
  void TearDown() override { scratch_.reset(); }
  std::unique_ptr<testing::ScratchDir> scratch_;
  std::string dir_;
};

// The directory is created as "Temp" and entered as "temp", yet CurrentDir must report it in upper
// case.
TEST_F(DosDirectory, ChangeDirUpperCasesAndStepsTheDrive) {
  ASSERT_TRUE(std::filesystem::create_directory("Temp"));
  std::string upper = UpperAscii(dir_);
  // Lower case, a trailing backslash: the drive and the directory change in one step.
  EXPECT_TRUE(ChangeDir(dir_ + "\\temp\\"));
  EXPECT_EQ(upper + "\\TEMP", platform::CurrentDir());
  // The first three characters are the drive, its colon and the backslash, that is the root, so
  // dir_ has to start with a drive letter.
  EXPECT_TRUE(ChangeDir(dir_.substr(0, 3)));
  EXPECT_EQ(upper.substr(0, 3), platform::CurrentDir());
  EXPECT_TRUE(ChangeDir(dir_));
  EXPECT_TRUE(ChangeDir("temp"));
  EXPECT_EQ(upper + "\\TEMP", platform::CurrentDir());
  // A lone backslash is the root of the current drive.
  EXPECT_TRUE(ChangeDir("\\"));
  EXPECT_EQ(upper.substr(0, 3), platform::CurrentDir());
  EXPECT_FALSE(ChangeDir(dir_ + "\\missing"));
  // Steps back from the root of the drive, so that the test ends in the directory where it began.
  EXPECT_TRUE(ChangeDir(dir_));
}

TEST_F(DosDirectory, ScanYieldsUpperCaseNormalFiles) {
  for (const char* name :
       {"Game.zip", "readme.txt", "RO.TXT", "hidden.txt", "system.txt", ".dotfile"}) {
    Touch(name);
  }
  ASSERT_TRUE(std::filesystem::create_directory("Subdir"));
  // Leaving out every write permission sets the read-only attribute on Windows.
  std::filesystem::permissions("RO.TXT", std::filesystem::perms::owner_read);
  // Windows keeps hidden and system as file attributes that std::filesystem can't set, hence the
  // attrib command. The scan must leave out both files, as well as the subdirectory and the name
  // with a leading dot, but keep the read-only file.
  ASSERT_EQ(0, std::system("attrib +h hidden.txt >nul && attrib +s system.txt >nul"));

  Settings settings;
  // Sorting makes the expected list independent of the order in which the directory yields its
  // entries.
  settings.sort_files = true;
  FileScanner scanner;
  scanner.StartScan(settings);
  std::vector<std::string> names;
  // An empty name marks the end of the scan.
  for (std::string name = scanner.NextFileName(); !name.empty(); name = scanner.NextFileName()) {
    names.push_back(name);
  }
  EXPECT_EQ((std::vector<std::string>{"GAME.ZIP", "README.TXT", "RO.TXT"}), names);

  // The upper-case name opens the file; a read-only one is deleted all the same.
  EXPECT_TRUE(platform::CanOpenForReading("GAME.ZIP"));
  EXPECT_EQ("GAME.ZIP", FindNameIgnoringCase("GAME.ZIP"));
  RemoveFile("ro.txt");
  EXPECT_FALSE(platform::CanOpenForReading("RO.TXT"));
}

TEST_F(DosDirectory, NamesOutsideTheCodePageAreNotListedUnderAWrongName) {
  // U+4E2D has no place in any OEM code page.
  std::FILE* file = _wfopen(L"\u4e2d.txt", L"w");
  ASSERT_NE(nullptr, file);
  std::fclose(file);
  platform::DirectorySearch search;
  std::string name;
  // The search still has to return the entry; it is NameFitsList that then turns its name down.
  ASSERT_TRUE(search.Next(name));
  EXPECT_FALSE(NameFitsList(name));
}

TEST_F(DosDirectory, FactsOfAFile) {
  {
    std::FILE* file = std::fopen("data.bin", "wb");
    ASSERT_NE(nullptr, file);
    std::fputs("12345", file);
    std::fclose(file);
  }
  // The name is asked for in another letter case than it was created in. The file is closed by
  // then, so all 5 bytes are on disk and count in the size.
  platform::FileFacts facts = platform::GetFileFacts("DATA.BIN");
  EXPECT_TRUE(facts.opened);
  EXPECT_EQ(5u, facts.size);
  // The year is the full number, not an offset from some base year.
  EXPECT_GE(facts.date.year, 2020u);
  EXPECT_FALSE(platform::GetFileFacts("missing.bin").opened);
}

TEST_F(DosDirectory, FilesOpenedByTheProgramAreNotInheritedByChildren) {
  // The order matters: "w+b" creates the file that "rb" then opens.
  for (const char* mode : {"w+b", "rb"}) {
    SCOPED_TRACE(mode);
    std::FILE* file = platform::OpenFile("list.bbs", mode);
    ASSERT_NE(nullptr, file);
    if (mode[0] == 'w') {
      EXPECT_NE(EOF, std::fputs("abc", file));
    }
    DWORD flags = 0;
    // The inherit flag belongs to the Windows handle, so the stream is taken to its descriptor and
    // from there to the handle. A child started with handle inheritance would otherwise keep the
    // list open.
    ASSERT_TRUE(
        GetHandleInformation(reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(file))), &flags));
    EXPECT_EQ(0u, flags & HANDLE_FLAG_INHERIT);
    std::fclose(file);
  }
  // Three bytes show that "abc" was written and that the later "rb" opening didn't truncate it.
  EXPECT_EQ(3u, platform::GetFileFacts("list.bbs").size);
  EXPECT_EQ(nullptr, platform::OpenFile("missing.bbs", "rb"));
}

// A child gets its working directory and, quiet, the null device for its output from the
// start itself: the program's own directory and console stay as they are, and a program named
// relative to the child's directory is found there.
TEST_F(DosDirectory, ChildRunsInItsOwnPlace) {
  ASSERT_TRUE(std::filesystem::create_directory("work"));
  ASSERT_TRUE(std::filesystem::copy_file(LOMARIX_STANDIN, "work\\standin.exe"));
  {
    std::FILE* archive = std::fopen("work\\game.arc", "wb");
    ASSERT_NE(nullptr, archive);
    std::fputs("== FILE_ID.DIZ\nA game\n", archive);
    std::fclose(archive);
  }
  // Text still buffered must go out before descriptor 1 is redirected, or it would land in
  // console.txt and spoil the size check at the end.
  std::fflush(stdout);
  int saved = _dup(1);
  std::FILE* console = std::fopen("console.txt", "wb");
  ASSERT_NE(nullptr, console);
  _dup2(_fileno(console), 1);
  platform::ChildLimits limits;
  platform::ChildPlace place{dir_ + "\\work\\", /*quiet=*/true};
  int result = platform::RunProgram({"standin", "x", "game.arc", "file_id.diz"}, limits, place);
  // Anything the test process itself printed meanwhile is pushed into console.txt, where it
  // counts, before the old output returns.
  std::fflush(stdout);
  _dup2(saved, 1);
  _close(saved);
  std::fclose(console);
  EXPECT_EQ(0, result);
  EXPECT_TRUE(std::filesystem::is_regular_file("work\\FILE_ID.DIZ"));
  EXPECT_FALSE(std::filesystem::exists("FILE_ID.DIZ"));
  EXPECT_EQ(dir_, platform::CurrentDir());
  EXPECT_EQ(0u, std::filesystem::file_size("console.txt"));
}

TEST(DosPlatform, PrivateTempDirUnderTemp) {
  std::string why;
  std::string dir = platform::MakePrivateTempDir(why);
  ASSERT_FALSE(dir.empty());
  // The result ends in a backslash, so a file name can be appended directly.
  EXPECT_EQ('\\', dir.back());
  // Upper-casing first makes the check of the name independent of the letter case in which the
  // path is returned.
  EXPECT_NE(std::string::npos, UpperAscii(dir).find("\\LOMARIX."));
  EXPECT_TRUE(std::filesystem::is_directory(dir));
}

}  // namespace
}  // namespace lomarix
