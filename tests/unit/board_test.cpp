/*
 * Runs the board's helpers, each on plain strings or numbers: the areas file, the window for new
 * files, time stamps, JSON text, text templates and the sources in a run's report. Each test loops
 * over a table of inputs and expected results, and no test needs a file on disk or shares state
 * with another. A new rule is best added as a row, with its reason in the "why" field where the
 * table has one.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "board/area_listing.h"
#include "board/areas_file.h"
#include "board/board_json.h"
#include "board/board_text.h"
#include "board/new_files.h"

namespace lomarix {
namespace {

TEST(BoardAreas, LinesOfTheAreasFile) {
  struct Case {
    const char* why;
    const char* text;
    std::vector<BoardArea> expected;  // dir, name, description, listed_before
  };
  const Case cases[] = {
      {"today's form: one directory a line", "/srv/games\n/srv/demos\n",
       {{"/srv/games", "games", "", false}, {"/srv/demos", "demos", "", false}}},
      {"blank lines, comments, blanks around, CR LF", "\r\n# c\n  /srv/a  \r\n\t\n",
       {{"/srv/a", "a", "", false}}},
      {"relative to the areas file", "games\n", {{"/board/games", "games", "", false}}},
      {"name and description after tabs, blanks trimmed",
       "/srv/g\t Games \tDOS games\tand more\r\n",
       {{"/srv/g", "Games", "DOS games\tand more", false}}},
      {"a name alone", "/srv/g\tGames\n", {{"/srv/g", "Games", "", false}}},
      {"an empty name takes the directory's", "/srv/g/\t\tDesc\n", {{"/srv/g/", "g", "Desc", false}}},
      {"a line without its end", "/srv/x", {{"/srv/x", "x", "", false}}},
      {"a # after the directory is part of it", "/srv/a#1\n", {{"/srv/a#1", "a#1", "", false}}},
      {"the same directory twice", "/srv/a\n/srv/a\tAgain\n",
       {{"/srv/a", "a", "", false}, {"/srv/a", "Again", "", true}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    // The second argument is the directory that relative entries are joined to. A name left out or
    // empty is taken from the last part of the path, so "/srv/g/" gives "g" although the directory
    // keeps its slash.
    std::vector<BoardArea> got = ParseAreas(c.text, "/board");
    // The sizes must match before the loop reads expected[i] for each area found.
    ASSERT_EQ(c.expected.size(), got.size());
    for (std::size_t i = 0; i < got.size(); ++i) {
      EXPECT_EQ(c.expected[i].dir, got[i].dir);
      EXPECT_EQ(c.expected[i].name, got[i].name);
      EXPECT_EQ(c.expected[i].description, got[i].description);
      // The flag marks a repeat and does not drop it: "/srv/a" listed twice gives two areas, false
      // and then true, each with its own name.
      EXPECT_EQ(c.expected[i].listed_before, got[i].listed_before);
    }
  }
}

TEST(BoardNewFiles, TheWindowToTheSecond) {
  // A fixed time instead of the clock, so that the ages at the edge give the same result on each
  // run.
  const std::int64_t now = 1800000000;
  struct Case {
    std::int64_t age;
    unsigned days;
    bool fresh;
  };
  const Case cases[] = {
      {0, 7, true},       {604799, 7, true}, {604800, 7, false}, {604801, 7, false},
      {-3600, 7, true},   {86399, 1, true},  {86400, 1, false},  {8639999, 100, true},
      {8640000, 100, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.age) + " s old, " + std::to_string(c.days) + " days");
    // The edge itself is outside: with one day, 86399 seconds are new and 86400 are not; with 100
    // days the edge is at 8640000. A negative age, a file from the future, is new.
    EXPECT_EQ(c.fresh, IsNewFile(now - c.age, now, c.days));
  }
}

TEST(BoardJson, TimesInUtc) {
  // The rows cover the epoch, the second before it, the leap day of 2000 and the end of February
  // 2100, which has no leap day.
  const std::pair<std::int64_t, const char*> cases[] = {
      {0, "1970-01-01T00:00:00Z"},           {951782400, "2000-02-29T00:00:00Z"},
      {1798000000, "2026-12-23T04:26:40Z"},  {-1, "1969-12-31T23:59:59Z"},
      {4107542399, "2100-02-28T23:59:59Z"},  {4107542400, "2100-03-01T00:00:00Z"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.second, IsoTime(c.first)) << c.first;
}

TEST(BoardJson, TextAsUtf8AndAsJson) {
  struct Case {
    const char* why;
    std::string text;
    std::optional<DosCodePage> page;
    const char* json;
  };
  const Case cases[] = {
      {"code page 866", "\x94\x80\x89\x8b", DosCodePage::k866, "\"ФАЙЛ\""},
      {"code page 437", "\xb0\xdb", DosCodePage::k437, "\"░█\""},
      {"UTF-8 kept without a page", "caf\xc3\xa9", std::nullopt, "\"café\""},
      {"a stray byte without a page", "a\xff" "b", std::nullopt, "\"a\xef\xbf\xbd" "b\""},
      {"a cut sequence without a page", "a\xe2\x82", std::nullopt,
       "\"a\xef\xbf\xbd\xef\xbf\xbd\""},
      {"an overlong form without a page", "\xc0\xaf", std::nullopt,
       "\"\xef\xbf\xbd\xef\xbf\xbd\""},
      {"a surrogate without a page", "\xed\xa0\x80", std::nullopt,
       "\"\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd\""},
      {"quotes, backslashes, controls", "\"\\\n\t\x1b", std::nullopt, "\"\\\"\\\\\\n\\t\\u001b\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    EXPECT_EQ(c.json, JsonString(BoardUtf8(c.text, c.page)));
  }
}

TEST(BoardText, FieldsAndLineEnds) {
  BoardFields fields;
  fields.date = "2026-12-25";
  fields.areas = 12;
  fields.files = 3456;
  // Larger than 32 bits can hold, so a narrower count would show as a wrong number.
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
  // Line ends are made uniform, not doubled: "a\r\nb" keeps its CR LF and gains one after "b".
  // Bytes such as 0xb0 pass through without conversion.
  for (const auto& c : cases) EXPECT_EQ(c.second, FillBoardText(c.first, fields)) << c.first;
}

TEST(BoardSources, TheRunReportsFileLines) {
  // Lines that start with another word, such as "skipped" or "dropped", must give no entry, even
  // when they name a file.
  const std::string report =
      "lomarix report 1\narea /srv/a\nlist files.bbs\nold-list none\n"
      "file GAME.ZIP archive file_id.diz\n"
      "archiver-error GAME.ZIP file_id.diz /usr/bin/unzip\n"
      "file Long\\x20Name.txt old-list\n"
      "file back\\x5cslash none\n"
      "file odd\\x2 none\n"
      "file T.BIN tic t.tic\n"
      "skipped A\\x20B.TXT blank-or-control\n"
      "dropped OLD.ZIP gone OLD.ZIP\\x20\\x20text\n"
      "file lonely\n"
      "total files 4\nend\n";
  const std::pair<const char*, const char*> cases[] = {
      {"GAME.ZIP", "archive"},   {"Long Name.txt", "old-list"}, {"back\\slash", "none"},
      {"odd\\x2", "none"},       {"T.BIN", "tic"},
  };
  std::unordered_map<std::string, std::string> sources = ReportSources(report);
  // Checked before the loop, whose sources[] would add missing names and hide a wrong count.
  EXPECT_EQ(sizeof cases / sizeof cases[0], sources.size());
  for (const auto& c : cases) EXPECT_EQ(c.second, sources[c.first]) << c.first;
}

}  // namespace
}  // namespace lomarix
