/*
 * Checks how command line arguments become a CommandLine and then Settings, and which name the
 * program gives itself. The options test is one table: each row's arguments are parsed, applied to
 * fresh settings, and compared with the result, area and flags the row expects. Rows that end in
 * usage, help or an error also state the values gathered before parsing stopped.
 */
#include "app/options.h"

#include <gtest/gtest.h>

#include "config/settings.h"
#include "platform/facts.h"

namespace lomarix {
namespace {

TEST(Options, LettersAndFlags) {
  constexpr SizeColumn kNone = SizeColumn::kNone, kKilo = SizeColumn::kKilobytes;
  constexpr OptionsResult kRun = OptionsResult::kRun, kUsage = OptionsResult::kUsage,
                          kIllegal = OptionsResult::kIllegal, kHelp = OptionsResult::kHelp,
                          kVersion = OptionsResult::kVersion;
  // Several rows depend on the order of their arguments: "-h" before "-x" gives usage, while "-x"
  // before "-?" gives illegal, because the first argument that ends the parsing decides the
  // result. Among sizes the last one counts, so "-sb" and then "/sk" gives kilobytes.
  struct {
    const char* why;
    std::vector<std::string> args;
    OptionsResult result;
    SizeColumn file_size;
    bool file_date;
    bool add, force, index;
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
  for (auto& c : cases) {
    SCOPED_TRACE(c.why);
    std::vector<char*> argv{const_cast<char*>("lomarix")};
    // The pointers lead into the row's own strings, which must stay unchanged in place while line
    // is parsed. The rows are not const because argv holds plain char pointers.
    for (std::string& arg : c.args) argv.push_back(&arg[0]);
    CommandLine line = ParseCommandLine(static_cast<int>(argv.size()), argv.data());
    Settings settings;
    // Applied whatever the result was: the "--help" row expects the add flag from the "-a" before
    // it.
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
  // On a DOS file system the fixed name is expected even though the path ends in LM.EXE; elsewhere
  // it is the last part of the path.
  if (platform::DosFileSystem()) {
    EXPECT_EQ("Lomarix.exe", ProgramName("C:\\UTIL\\LM.EXE"));
    return;
  }
  EXPECT_EQ("lomarix", ProgramName("/usr/local/bin/lomarix"));
  EXPECT_EQ("lm", ProgramName("lm"));
  EXPECT_EQ("Lomarix.exe", ProgramName(nullptr));
}

}  // namespace
}  // namespace lomarix
