/*
 * Checks the byte tables between code pages 866 and 1251, and the conversion of 866 and 437 text
 * to UTF-8. Chosen bytes pin down single entries. Loops over the bytes 1 to 255 then check what
 * must hold throughout: no table entry is zero, and no two bytes of a page give the same UTF-8
 * text.
 */
#include "util/code_tables.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "util/text_lines.h"

namespace lomarix {
namespace {

TEST(CodeTables, KnownBytes) {
  struct {
    const unsigned char* table;
    unsigned char from, to;
  } cases[] = {
      {kCodeTable866To1251, 0x80, 0xC0}, {kCodeTable866To1251, 0xF0, 0xA8},
      {kCodeTable866To1251, 0xC4, 0x97}, {kCodeTable866To1251, 0xE5, 0xF5},
      {kCodeTable866To1251, 0xB3, 0x20}, {kCodeTable866To1251, 0x11, 0x21},
      {kCodeTable1251To866, 0xC0, 0x80}, {kCodeTable1251To866, 0xA8, 0xF0},
      {kCodeTable1251To866, 0x11, 0x21}, {kCodeTable1251To866, 0xFF, 0xEF},
      {kCodeTable1251To866, 0x96, 0x2D}, {kCodeTable1251To866, 0x10, 0x20},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.from);
    EXPECT_EQ(c.to, c.table[c.from]);
  }
  // A zero entry would end a translated C string early. Byte 0 is left out because it is the
  // terminator.
  for (int b = 1; b < 256; ++b) {
    EXPECT_NE(0, kCodeTable866To1251[b]) << b;
    EXPECT_NE(0, kCodeTable1251To866[b]) << b;
  }
  // An array, not a pointer to the literal, because TranslateBytes changes the line in place.
  char line[] = "\x80\xF0";
  TranslateBytes(line, kCodeTable866To1251);
  EXPECT_STREQ("\xC0\xA8", line);
}

// Low bytes can be graphic characters, as 0x10 is U+25BA here, but tab, CR and LF must stay what
// they are.
TEST(CodeTables, DosToUtf8) {
  const struct {
    DosCodePage page;
    std::string from, to;
  } cases[] = {
      {DosCodePage::k866, "\x80\xaf\xe0\xf1", "\u0410\u043f\u0440\u0451"},
      {DosCodePage::k437, "\x80\x82\xe1\xf1", "\u00c7\u00e9\u00df\u00b1"},
      {DosCodePage::k866, "\xc9\xcd\xbb\xb3\xdb", "\u2554\u2550\u2557\u2502\u2588"},
      {DosCodePage::k437, "\xc9\xcd\xbb\xb3\xdb", "\u2554\u2550\u2557\u2502\u2588"},
      {DosCodePage::k437, "\x10\x1e\x03\x7f", "\u25ba\u25b2\u2665\u2302"},
      {DosCodePage::k437, "a\tb\r\n", "a\tb\r\n"},
      {DosCodePage::k866, "\xff", "\u00a0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.from);
    EXPECT_EQ(c.to, DosToUtf8(c.from, c.page));
  }
  // No two bytes of a code page give the same character.
  for (DosCodePage page : {DosCodePage::k866, DosCodePage::k437}) {
    std::set<std::string> seen;
    for (int b = 1; b < 256; ++b) {
      // insert reports false for a text already in the set, so a failure names the later byte of
      // the pair.
      EXPECT_TRUE(seen.insert(DosToUtf8(std::string(1, static_cast<char>(b)), page)).second) << b;
    }
  }
}

}  // namespace
}  // namespace lomarix
