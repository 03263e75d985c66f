#include "filelist/list_line.h"

#include <gtest/gtest.h>

#include <string>

#include "util/text_file.h"

namespace lomarix {
namespace {

TEST(ListLine, CleanListLine) {
  struct {
    const char* why;
    std::string raw;
    std::string line_ended;  // a zero byte ends the line
    std::string text_ended;  // a zero byte ends only the text
  } cases[] = {
      {"a plain line loses the CR of its CRLF", "A.ZIP  x\r\n", "A.ZIP  x\n", "A.ZIP  x\n"},
      {"a last line without a line end", "A.ZIP  x", "A.ZIP  x", "A.ZIP  x"},
      {"a zero byte", std::string("A.ZIP abc\0d\tef\r\n", 16), "A.ZIP abc", "A.ZIP abc\n"},
      {"a zero byte at the start", std::string("\0abc\n", 5), "", "\n"},
      {"a zero byte in a line without a line end", std::string("ab\0c", 4), "ab", "ab"},
      {"tabs to stops of 8", "A.ZIP\tx\ty\n", "A.ZIP   x       y\n", "A.ZIP   x       y\n"},
      {"carriage returns inside the line go too", "a\rb\r\r\n", "ab\n", "ab\n"},
      // The tabs are expanded first: a carriage return before a tab takes a column.
      {"a carriage return before a tab", "ab\r\tc\n", "ab     c\n", "ab     c\n"},
      {"a line of a carriage return alone", "\r\n", "\n", "\n"},
      {"an empty line", "", "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    std::string line = c.raw;
    CleanListLine(line, ZeroByte::kEndsLine);
    EXPECT_EQ(c.line_ended, line);
    line = c.raw;
    CleanListLine(line, ZeroByte::kEndsText);
    EXPECT_EQ(c.text_ended, line);
    // The bytes of a line held elsewhere come out the same, into a line that held another.
    std::string into = "old text";
    CleanListLine(c.raw.data(), c.raw.size(), into, ZeroByte::kEndsLine);
    EXPECT_EQ(c.line_ended, into);
    CleanListLine(c.raw.data(), c.raw.size(), into, ZeroByte::kEndsText);
    EXPECT_EQ(c.text_ended, into);
  }
}

TEST(ListLine, EntryLinesAndTheirFirstWord) {
  struct {
    const char* line;
    bool entry;
    const char* word;
  } cases[] = {
      {"GAME.ZIP     A game\n", true, "GAME.ZIP"},
      {"A_VERY_LONG_HEADING\n", true, "A_VERY_LONG_HEA"},
      {"\"addpath.cmd\" Adds a path\n", true, "\"addpath.cmd\""},
      {"README", true, "README"},
      {"             more\n", false, ""},
      {"\tindented\n", false, ""},
      {"\n", false, ""},
      {"", false, ""},
      {"\xE9t\xE9.zip x\n", true, "\xE9t\xE9.zip"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(c.entry, IsEntryLine(c.line));
    EXPECT_EQ(c.word, EntryWord(c.line));
  }
}

TEST(ListLine, NextGivesWholeLines) {
  ListLineReader reader;
  reader.OpenMemory(std::string(1000, 'x') + "\r\nB.ZIP y\r\nlast", FileMode::kText);
  std::string line;
  ASSERT_TRUE(reader.Next(line));
  EXPECT_EQ(std::string(1000, 'x') + "\n", line);
  ASSERT_TRUE(reader.Next(line));
  EXPECT_EQ("B.ZIP y\n", line);
  ASSERT_TRUE(reader.Next(line));
  EXPECT_EQ("last", line);
  EXPECT_FALSE(reader.Next(line));
}

TEST(ListLine, NextHeadReadsTheFirst511CharactersOfALine) {
  ListLineReader reader;
  reader.OpenMemory(std::string(600, 'x') + "\nnext\n" + std::string(511, 'y') + "\n" +
                        std::string(510, 'z') + "\nlast" + std::string("\0z\n", 3),
                    FileMode::kText);
  char head[kLineHeadSize];
  struct {
    std::size_t length;
    std::string text;
  } expected[] = {
      {511, std::string(600, 'x').substr(0, 511)},  // the rest of the line is read past
      {5, "next\n"},
      {511, std::string(511, 'y')},  // its line end too
      {511, std::string(510, 'z') + "\n"},
      {7, "last"},  // the length tells the bytes behind the zero byte
  };
  for (const auto& e : expected) {
    SCOPED_TRACE(e.text.substr(0, 8));
    ASSERT_EQ(e.length, reader.NextHead(head));
    EXPECT_EQ(e.text, head);
  }
  EXPECT_EQ(0u, reader.NextHead(head));
}

}  // namespace
}  // namespace lomarix
