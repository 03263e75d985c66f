/*
 * Checks which entries of an old list find no place in the new one, and why. Each listed file
 * takes one old entry, by exact name first and then ignoring case; what is left over is reported
 * in old list order as duplicate, not-listed or gone.
 */
#include "filelist/dropped_entries.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace lomarix {
namespace {

TEST(DroppedEntries, EachListedFileTakesTheEntryTheLookupGivesIt) {
  struct {
    const char* why;
    std::vector<std::string> old_names;
    std::vector<std::string> listed;
    std::vector<std::string> dropped;  // name and reason
  } cases[] = {
      {"taken ignoring case, the rest gone",
       {"GAME.ZIP", "old.arj", "Readme"},
       {"game.zip", "README"},
       {"old.arj gone"}},
      {"a second entry of a listed name is a duplicate",
       {"A.ZIP", "B.ZIP", "a.zip"},
       {"A.ZIP", "B.ZIP"},
       {"a.zip duplicate"}},
      {"the exact name first, so the earlier case variant stays untaken",
       {"GAME.ZIP", "game.zip"},
       {"game.zip"},
       {"GAME.ZIP duplicate"}},
      {"two files that differ in case take one entry each",
       {"GAME.ZIP", "game.zip"},
       {"game.zip", "GAME.ZIP"},
       {}},
      {"a file still in the area but not listed",
       {"FILES.BBS", "GONE.ZIP", "EGA.doc"},
       {},
       {"FILES.BBS not-listed", "GONE.ZIP gone", "EGA.doc not-listed"}},
      {"no old list", {}, {"A.ZIP"}, {}},
  };
  // Stands in for a look at the directory. It separates not-listed from gone: FILES.BBS is still
  // there, GONE.ZIP is not.
  auto in_area = [](const std::string& name) { return name == "FILES.BBS" || name == "EGA.doc"; };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    std::vector<std::string> got;
    for (const DroppedEntry& entry : DroppedEntries(c.old_names, c.listed, in_area)) {
      // Joined into one string so that a single comparison covers name, reason and order.
      got.push_back(entry.name + " " + entry.reason);
    }
    EXPECT_EQ(c.dropped, got);
  }
}

}  // namespace
}  // namespace lomarix
