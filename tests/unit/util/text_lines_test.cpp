/*
 * Checks routines that edit one line of text in place: expanding tabs, cutting comments, trimming,
 * fixing the line end and removing escape sequences. Cases for char* routines sit in tables that
 * RunCases copies into a fresh 256-byte buffer, passes to the routine and compares with the
 * expected text. Routines of another shape need an adapter, or a loop of their own over
 * std::string.
 */
#include "util/text_lines.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>


namespace lomarix {
namespace {

using LineRoutine = void (*)(char*);

struct LineCase {
  const char* why;
  const char* input;
  const char* expected;
};

// The copy has no bound of its own, so an input and its result must each fit in 256 bytes with the
// terminator. The input can't be edited directly because it is a string literal.
void RunCases(LineRoutine routine, const LineCase* cases, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) {
    SCOPED_TRACE(cases[i].why);
    char buffer[256];
    std::strcpy(buffer, cases[i].input);
    routine(buffer);
    EXPECT_STREQ(cases[i].expected, buffer);
  }
}

// Gives the two-argument ExpandTabs the LineRoutine signature. The 256 must match the size of the
// buffer in RunCases.
void ExpandInBigBuffer(char* line) { ExpandTabs(line, 256); }

// Tab stops lie every 8 columns: after "a" a tab becomes 7 blanks, and in column 8 it becomes 8
// more.
TEST(TextLines, ExpandTabs) {
  const LineCase cases[] = {
      {"empty", "", ""},
      {"letter, tab, letter", "a\tb", "a       b"},
      {"tab in column 0", "\t", "        "},
      {"eight characters then a tab", "12345678\t9", "12345678        9"},
      {"tab after the newline stays", "x\t\n\t", "x       \n\t"},
      {"leading newline changes nothing", "\n\tx", "\n\tx"},
      {"two tabs", "\t\tx", "                x"},
  };
  RunCases(ExpandInBigBuffer, cases, std::size(cases));
}

TEST(TextLines, ExpandTabsNeverWritesPastItsBuffer) {
  char buffer[12];
  std::memset(buffer, 'Z', sizeof buffer);
  std::strcpy(buffer, "ab\t\tc");
  // Full expansion would need 17 characters. With a limit of 10, nine characters and the
  // terminator fill the space exactly, and buffer[10] must keep its 'Z'.
  ExpandTabs(buffer, 10);
  EXPECT_EQ(9u, std::strlen(buffer));
  EXPECT_STREQ("ab      c", buffer);  // expansion cut short, no text lost
  EXPECT_EQ('Z', buffer[10]);

  std::string grown = "a\tb\t";
  ExpandTabs(grown);
  EXPECT_EQ("a       b       ", grown);
}

TEST(TextLines, CutAtComment) {
  const LineCase cases[] = {
      {"blank before ; stays", "KEY=value ; note", "KEY=value "},
      {"newline ends", "KEY=v\nrest", "KEY=v"},
      {"neither", "KEY=v", "KEY=v"},
      {"comment line", ";all", ""},
  };
  RunCases(CutAtComment, cases, std::size(cases));
}

TEST(TextLines, TrimTrailingWhitespace) {
  const LineCase cases[] = {
      {"blank tab newlines", "word \t\n\n", "word"},
      {"carriage return stops it", "word\r\n", "word\r"},
      {"all white", " \t ", ""},
  };
  RunCases(TrimTrailingWhitespace, cases, std::size(cases));
}

// A missing newline is added, so "abc" grows by one byte and the caller's buffer needs room for
// it.
TEST(TextLines, NormalizeLineEnd) {
  const LineCase cases[] = {
      {"blanks before newline", "abc  \n", "abc\n"},
      {"no newline", "abc", "abc\n"},
      {"already clean", "abc\n", "abc\n"},
      {"blanks and tabs only", " \t \n", "\n"},
      {"empty", "", "\n"},
      {"carriage return stops the removal", "abc  \r\n", "abc  \r\n"},
      {"leading blanks stay", "  word \t", "  word\n"},
  };
  RunCases(NormalizeLineEnd, cases, std::size(cases));
}

TEST(TextLines, RemoveCarriageReturns) {
  const LineCase cases[] = {
      {"everywhere", "a\rb\r\n", "ab\n"},
      {"none", "ab", "ab"},
  };
  RunCases(RemoveCarriageReturns, cases, std::size(cases));
}

TEST(TextLines, StripAnsiEscapes) {
  // The literals are split after \x1b where a hex digit follows, or the compiler would read
  // "\x1b7b" as one long escape.
  const struct {
    const char* why;
    std::string input, expected;
  } cases[] = {
      {"colour around a word", "\x1b[1;33mGold\x1b[0m edition\n", "Gold edition\n"},
      {"no parameters", "a\x1b[mb", "ab"},
      {"cursor move and private mode", "\x1b[2J\x1b[?25lx\x1b[10;20H", "x"},
      {"intermediate byte", "a\x1b[1 qb", "ab"},
      {"two-byte sequence", "a\x1b" "7b\x1b" "Dc", "abc"},
      {"lone ESC before a blank or a high byte", "a\x1b b\x1b\xb3", "a b\xb3"},
      {"cut off by the line end keeps the line end", "art\x1b[1;3\n", "art\n"},
      {"ESC at the very end", "x\x1b", "x"},
      {"two in a row", "\x1b\x1b[31mred", "red"},
      {"brackets without ESC stay", "[1;33m] 50%\n", "[1;33m] 50%\n"},
      {"bytes above 127 stay", "\x1b[1m\xb3\xc4\xb3", "\xb3\xc4\xb3"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    std::string line = c.input;
    StripAnsiEscapes(line);
    EXPECT_EQ(c.expected, line);
  }
}

}  // namespace
}  // namespace lomarix
