/*
 * Parses texts of an areas file and compares the areas found, field by field, with a table. A line
 * is cut at its first two tabs into directory, name and description, so a third tab stays in the
 * description.
 */
#include "board/areas_file.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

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
    // "games" becomes "/board/games", while a path that starts with a slash is kept as written,
    // even with a slash at its end.
    std::vector<BoardArea> got = ParseAreas(c.text, "/board");
    // Stops here on a wrong count, since the loop below indexes both vectors.
    ASSERT_EQ(c.expected.size(), got.size());
    for (std::size_t i = 0; i < got.size(); ++i) {
      EXPECT_EQ(c.expected[i].dir, got[i].dir);
      EXPECT_EQ(c.expected[i].name, got[i].name);
      EXPECT_EQ(c.expected[i].description, got[i].description);
      // Both lines for one directory are kept; only the second is marked.
      EXPECT_EQ(c.expected[i].listed_before, got[i].listed_before);
    }
  }
}

}  // namespace
}  // namespace lomarix
