/*
 * Checks how command line arguments turn into a result and settings, which program name is shown,
 * and whether a list path lies outside its file area. Options take two steps: ParseCommandLine
 * fills a CommandLine, and ApplyOptions carries it over into Settings. The path checks and part of
 * the program name checks depend on the platform, so they branch on DosFileSystem first.
 */
#include <gtest/gtest.h>

#include "app/options.h"
#include "config/settings.h"
#include "filelist/list_guard.h"
#include "platform/facts.h"

namespace lomarix {
namespace {

// The test creates none of these paths, so the answer has to come from the path text. A match must
// end at a component boundary: /srv/files/area1x shares the prefix with /srv/files/area1 but is
// another directory. Relative lists count as not outside, even one that starts with "..".
TEST(DefaultMode, ListLiesOutside) {
  if (platform::DosFileSystem()) GTEST_SKIP() << "POSIX path rules; tests/windows has the DOS ones";
  struct {
    const char* why;
    const char* list;
    bool outside;
  } cases[] = {
      {"relative name", "files.bbs", false},
      {"relative path", "../lists/area1.bbs", false},
      {"absolute inside", "/srv/files/area1/files.bbs", false},
      {"subdirectory", "/srv/files/area1/lists/x.bbs", false},
      {"same prefix, other directory", "/srv/files/area1-lists/a.bbs", true},
      {"same prefix, longer name", "/srv/files/area1x/a.bbs", true},
      {"other directory", "/srv/lists/area1.bbs", true},
      {"case differs", "/SRV/files/area1/files.bbs", true},
      {"doubled and dot components", "//srv/./files//area1/files.bbs", false},
      {"dot-dot leads out", "/srv/files/area1/../area2/files.bbs", true},
      {"dot-dot stays in", "/srv/files/area1/lists/../files.bbs", false},
      {"the directory itself", "/srv/files/area1", true},
      {"parent directory", "/srv/files/x.bbs", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    EXPECT_EQ(c.outside, ListLiesOutside(c.list, "/srv/files/area1"));
  }
  // In the root directory every absolute path lies inside.
  EXPECT_FALSE(ListLiesOutside("/srv/x.bbs", "/"));
  // The root already ends in a slash, so a check that adds one to the directory before comparing
  // would look for "//" and miss this file.
  EXPECT_FALSE(ListLiesOutside("/x.bbs", "/"));
}

// Keys are accepted after "-" or "/" and in either case, but the long words only in lower case.
// Parsing stops at the first usage, help, version or illegal argument, so in {"-a", "--help",
// "-x"} the -a still counts and the -x is never reached.
TEST(Options, LettersAndFlags) {
  constexpr SizeColumn kNone = SizeColumn::kNone, kKilo = SizeColumn::kKilobytes;
  constexpr OptionsResult kRun = OptionsResult::kRun, kUsage = OptionsResult::kUsage,
                          kIllegal = OptionsResult::kIllegal, kHelp = OptionsResult::kHelp,
                          kVersion = OptionsResult::kVersion;
  struct {
    const char* why;
    std::vector<std::string> args;
    OptionsResult result;
    SizeColumn file_size;
    bool file_date;
    bool add, force, index;
    // The area expected after parsing; it can be set although the result is illegal, as when a
    // second directory follows ".".
    const char* area;
  } cases[] = {
      {"nothing", {}, kRun, kNone, false, false, false, false, ""},
      {"later -s wins", {"-sb", "/sk"}, kRun, kKilo, false, false, false, false, ""},
      {"bare -s shows no size", {"-S"}, kRun, kNone, false, false, false, false, ""},
      {"only the third letter counts", {"-skx", "-dyes"}, kRun, kKilo, true, false, false, false,
       ""},
      {"-f sets add and force", {"-F", "-i"}, kRun, kNone, false, true, true, true, ""},
      {"-abc acts as -a", {"-abc"}, kRun, kNone, false, true, false, false, ""},
      {"a word that names no directory", {"area1"}, kIllegal, kNone, false, false, false, false,
       ""},
      {"a directory is the area", {"-sk", ".", "-a"}, kRun, kKilo, false, true, false, false,
       "."},
      {"a second directory is no area", {".", ".."}, kIllegal, kNone, false, false, false,
       false, "."},
      {"the root is never the area", {"/"}, kIllegal, kNone, false, false, false, false, ""},
      {"usage stops the parsing", {"-h", "-x"}, kUsage, kNone, false, false, false, false, ""},
      {"illegal before usage", {"-x", "-?"}, kIllegal, kNone, false, false, false, false, ""},
      {"high byte is illegal", {"-\xE9"}, kIllegal, kNone, false, false, false, false, ""},
      {"--help after a key", {"-a", "--help", "-x"}, kHelp, kNone, false, true, false, false, ""},
      {"--version", {"--version"}, kVersion, kNone, false, false, false, false, ""},
      {"illegal before --help", {"-x", "--help"}, kIllegal, kNone, false, false, false, false,
       ""},
      {"--HELP is no key", {"--HELP"}, kIllegal, kNone, false, false, false, false, ""},
  };
  // Not const, since argv below needs writable pointers into the argument strings.
  for (auto& c : cases) {
    SCOPED_TRACE(c.why);
    std::vector<char*> argv{const_cast<char*>("lomarix")};
    // The pointers refer to the strings in c.args, which must not be changed or moved until the
    // line is parsed. No null pointer closes the array, so the parser has to go by the count.
    for (std::string& arg : c.args) argv.push_back(&arg[0]);
    CommandLine line = ParseCommandLine(static_cast<int>(argv.size()), argv.data());
    // Fresh for each row, so that no flag of an earlier row survives. The options are applied
    // whatever the result was.
    Settings settings;
    ApplyOptions(line, settings);
    EXPECT_EQ(c.result, line.result);
    EXPECT_EQ(c.area, line.area);
    EXPECT_EQ(c.file_size, settings.file_size);
    EXPECT_EQ(c.file_date, settings.file_date);
    EXPECT_EQ(c.add, settings.add_flag);
    EXPECT_EQ(c.force, settings.force_flag);
    EXPECT_EQ(c.index, settings.index_flag);
  }
}

TEST(Options, ProgramName) {
  if (platform::DosFileSystem()) {
    // Here the name does not follow the file name: LM.EXE still gives Lomarix.exe.
    EXPECT_EQ("Lomarix.exe", ProgramName("C:\\UTIL\\LM.EXE"));
    return;
  }
  EXPECT_EQ("lomarix", ProgramName("/usr/local/bin/lomarix"));
  EXPECT_EQ("lm", ProgramName("lm"));
  // With no argv[0] to take a name from, the fixed name serves on POSIX too.
  EXPECT_EQ("Lomarix.exe", ProgramName(nullptr));
}

}  // namespace
}  // namespace lomarix
