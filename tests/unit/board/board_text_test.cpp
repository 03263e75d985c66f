/*
 * Fills the fields of a board text and ends its lines with CR LF.
 */
#include "board/board_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace lomarix {
namespace {

TEST(BoardText, FieldsAndLineEnds) {
  BoardFields fields;
  fields.date = "2026-12-25";
  fields.areas = 12;
  fields.files = 3456;
  fields.bytes = 78901234567ull;
  fields.days = 7;
  const std::pair<const char*, const char*> cases[] = {
      {"", ""},
      {"@DATE@ @AREAS@ @FILES@ @BYTES@ @DAYS@\n",
       "2026-12-25 12 3456 78901234567 7\r\n"},
      {"a\r\nb", "a\r\nb\r\n"},
      {"@FILES@@FILES@\n\n", "34563456\r\n\r\n"},
      {"@date@ @UNKNOWN@ @", "@date@ @UNKNOWN@ @\r\n"},
      {"\xb0@DAYS@\xdb\n", "\xb0" "7\xdb\r\n"},
  };
  // Field names count in upper case only; other text between @ signs stays. A last line without an
  // end gets one, but an empty text stays empty.
  for (const auto& c : cases) EXPECT_EQ(c.second, FillBoardText(c.first, fields)) << c.first;
}

}  // namespace
}  // namespace lomarix
