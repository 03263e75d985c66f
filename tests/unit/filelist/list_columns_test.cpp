/*
 * Checks how the column where descriptions start is worked out from an existing list. Each case
 * writes a small list into a scratch directory, runs DetectDescriptionColumn on it with two
 * settings varied, and compares the column, counted from 0. The smallest start found wins, and 80
 * is the answer when no line gives one.
 */
#include "filelist/list_columns.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "config/settings.h"
#include "list_text.h"
#include "scratch_dir.h"

namespace lomarix {
namespace {

using testing::Pad;
using testing::Repeat;

class ListColumnsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    scratch_ = std::make_unique<testing::ScratchDir>("columns");
    dir_ = scratch_->path();
  }
  void TearDown() override { scratch_.reset(); }

  // Binary mode keeps line ends and the Ctrl-Z byte as given. The temporary stream closes at the
  // end of its statement, so the file is complete before its path is returned.
  std::string Write(const std::string& name, const std::string& bytes) {
    std::ofstream(dir_ / name, std::ios::binary) << bytes;
    return (dir_ / name).string();
  }

  std::unique_ptr<testing::ScratchDir> scratch_;
  std::filesystem::path dir_;
};

TEST_F(ListColumnsTest, DetectDescriptionColumn) {
  // With the 30 blanks before it this makes exactly 511 bytes. If the rest of that line were taken
  // for a new line, its 20 blanks would give 20 instead of 30.
  const std::string kLongText(481, 'x');
  struct Case {
    const char* why;
    // Any value but 0 turns off the look at entry lines; it is not itself returned, as the case
    // with 30 and the answer 80 shows.
    std::uint16_t allign;
    const char* user_string;
    std::string list;
    // In the first case B.ZIP and its blanks take 13 columns, the size 9, the date 10 and two
    // single blanks 2, so its text starts at 34. The shorter size of A.ZIP runs to column 21,
    // which puts its text at 33, and 33 wins.
    std::uint16_t expected;
  } cases[] = {
      {"sizes of different widths: the smallest start wins", 0, "",
       "A.ZIP             123 07-03-1999 Short size\r\n"
       "B.ZIP        123456789 07-03-1999 Wide size\r\n",
       33},
      {"only the wide size: its own start", 0, "", "B.ZIP        123456789 07-03-1999 Wide size\n",
       34},
      {"a line of digit words counts its line end", 0, "",
       "A.ZIP        12345 01-01-1999\n"
       "B.ZIP        12345 01-01-1999 Desc\n",
       29},
      {"a name and a blank alone give 13", 0, "", "FILENAME.ZIP \n", 13},
      {"a line ending before 13 gives nothing", 0, "", "A.ZIP\nB.ZIP    x\n", 80},
      {"continuation lines with 13 or more blanks", 0, "",
       "A.ZIP\n" + std::string(20, ' ') + "more\n" + std::string(12, ' ') + "too little\n", 20},
      {"a continuation line of blanks alone is ignored", 0, "",
       "A.ZIP\n" + std::string(20, ' ') + "\n" + std::string(15, ' '), 80},
      {"tabs are expanded first", 0, "", "A.ZIP\t\t\tDesc\n", 24},
      {"a heading counts like an entry line", 0, "",
       "Files of the area\nA.ZIP                    Desc\n", 13},
      {"ALLIGN set: entry lines are not looked at", 30, "", "A.ZIP                    Desc\n", 80},
      {"ALLIGN set: continuation lines still decide", 30, "",
       "A.ZIP                    Desc\n" + std::string(25, ' ') + "more\n", 25},
      {"user string passed over like a size", 0, "[FREE]",
       "A.ZIP          12 01-02-1999 [FREE] Desc\nB.ZIP          34 01-02-1999 [FREE] \n", 36},
      {"without it the user string looks like text", 0, "",
       "A.ZIP          12 01-02-1999 [FREE] Desc\nB.ZIP          34 01-02-1999 [FREE] \n", 29},
      {"a user string with a blank in it", 0, "by me", "A.ZIP        by me Desc\n", 19},
      {"a description that merely begins with the user string is text", 0, "by",
       "A.ZIP        bye bye\n", 13},
      {"the user string is passed over once", 0, "#", "A.ZIP        # # Desc\n", 15},
      {"only the first 511 bytes of a long line count; its tail is no line", 0, "",
       "A.ZIP\n" + std::string(30, ' ') + kLongText + std::string(20, ' ') + "tail\n", 30},
      {"Ctrl-Z ends the list", 0, "", "A.ZIP\x1a" + std::string(20, ' ') + "more\n", 80},
      {"256 lines are read; a column below 50 then stops the read", 0, "",
       Repeat(Pad("A.ZIP", 40) + "Desc\n", 256) + Pad("B.ZIP", 20) + "Desc\n", 40},
      {"the 256th line is still looked at", 0, "",
       Repeat(Pad("A.ZIP", 40) + "Desc\n", 255) + Pad("B.ZIP", 20) + "Desc\n", 20},
      {"a column of 50 or more reads on", 0, "",
       Repeat(Pad("A.ZIP", 60) + "Desc\n", 300) + Pad("B.ZIP", 20) + "Desc\n", 20},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    Settings settings;
    settings.allign = c.allign;
    settings.user_string = c.user_string;
    // Lower than every expected column, so a search that took its minimum from the caller's value
    // would be noticed.
    std::uint16_t column = 1;
    // Each case overwrites the same file. A failed read ends the test here, as the column would
    // then mean nothing.
    ASSERT_TRUE(DetectDescriptionColumn(Write("list.bbs", c.list), settings, column));
    EXPECT_EQ(c.expected, column);
  }
}

TEST_F(ListColumnsTest, DetectionOfAMissingListLeavesTheColumn) {
  // Neither 80 nor a likely column, so a default written before the file is opened would show.
  std::uint16_t column = 77;
  EXPECT_FALSE(DetectDescriptionColumn((dir_ / "none.bbs").string(), Settings(), column));
  EXPECT_EQ(77, column);
}

}  // namespace
}  // namespace lomarix
