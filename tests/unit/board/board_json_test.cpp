/*
 * Checks three pieces used for the board's JSON: time stamps in UTC, text turned into UTF-8 and
 * then quoted, and the source word of each file read back from a run's report.
 */
#include "board/board_json.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace lomarix {
namespace {

TEST(BoardJson, TimesInUtc) {
  // The last two are one second apart and go from February 28 to March 1, as 2100 is no leap year,
  // though 2000 is. -1 checks that times before 1970 round down into the day before.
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
    // Without a code page, each byte that is not part of valid UTF-8 becomes a U+FFFD of its own:
    // two for the cut sequence, three for the surrogate.
    EXPECT_EQ(c.json, JsonString(BoardUtf8(c.text, c.page)));
  }
}

TEST(BoardSources, TheRunReportsFileLines) {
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
  // The report's \x20 and \x5c are decoded to a blank and a backslash; \x2 lacks its second digit
  // and stays as it is.
  const std::pair<const char*, const char*> cases[] = {
      {"GAME.ZIP", "archive"},   {"Long Name.txt", "old-list"}, {"back\\slash", "none"},
      {"odd\\x2", "none"},       {"T.BIN", "tic"},
  };
  std::unordered_map<std::string, std::string> sources = ReportSources(report);
  // Counted before the lookups, because sources[] inserts a name it does not have. "file lonely"
  // has no source word and gives no entry.
  EXPECT_EQ(sizeof cases / sizeof cases[0], sources.size());
  for (const auto& c : cases) EXPECT_EQ(c.second, sources[c.first]) << c.first;
}

}  // namespace
}  // namespace lomarix
