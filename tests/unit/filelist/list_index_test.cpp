/*
 * Loads small description lists from a file into a `ListIndex` and checks which entry a name
 * lookup picks. The fixture writes each list to a scratch directory and loads it from there, and
 * `Chosen` turns the entry numbers that `Choose` gives back into the lines they stand for. The
 * tests cover the choice between entries, the order and chaining of the keys, a list of 5000
 * names, and an index whose load failed.
 */
#include "filelist/list_index.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "filelist/list_line.h"
#include "scratch_dir.h"

namespace lomarix {
namespace {

class ListIndexTest : public ::testing::Test {
 protected:
  void SetUp() override { scratch_ = std::make_unique<testing::ScratchDir>("index"); }
  void TearDown() override { scratch_.reset(); }

  void Load(ListIndex& index, const std::string& list) {
    std::string path = (scratch_->path() / "files.bak").string();
    // The stream is a temporary, closed at the end of this statement, so the bytes are on disk
    // before `Load` opens the file.
    std::ofstream(path, std::ios::binary) << list;
    ASSERT_TRUE(index.Load(path));
  }

  // The entry line that the lookup of `name` gives, "-" for none, and the line of the name's
  // first entry.
  static std::string Chosen(const ListIndex& index, const std::string& name) {
    // `Choose` reports two entries: the chosen one as its result and the name's first one through
    // `first`.
    std::uint32_t first = ListIndex::kNone;
    std::uint32_t chosen = index.Choose(name, first);
    if (chosen == ListIndex::kNone) return "-";
    auto line = [&](std::uint32_t entry) {
      const std::string& text = index.text();
      std::size_t at = index.keys()[entry].line;
      // In a last line without a newline `find` gives npos, and `substr` then stops at the end of
      // the text.
      return text.substr(at, text.find('\n', at) - at);
    };
    return line(chosen) + " | " + line(first);
  }

  std::unique_ptr<testing::ScratchDir> scratch_;
};

TEST_F(ListIndexTest, ChoosesTheEntryOfAName) {
  ListIndex index;
  Load(index,
       "GAME.ZIP x\n"
       "             more\n"
       "game.zip y\n"
       "A_VERY_LONG_HEADING\n"
       "THIRTEEN_.ZIP 13\n"
       "FOURTEEN__.ZIP 14\n"
       "\"addpath.cmd\" Adds a path\r\n"
       "\r GAME.ZIP not an entry\n"
       "\rcr.zip a CR before the name\n");
  // Names of 13 characters are found and names of 14 are not; a longer first word cannot be
  // reached by its first 13 characters either (A_VERY_LONG_H).
  struct {
    const char* name;
    const char* chosen;
  } cases[] = {
      {"GAME.ZIP", "GAME.ZIP x | GAME.ZIP x"},
      {"game.zip", "game.zip y | GAME.ZIP x"},
      {"Game.Zip", "GAME.ZIP x | GAME.ZIP x"},  // no entry of its own: the first
      {"A_VERY_LONG_HEADING", "-"},
      {"A_VERY_LONG_H", "-"},
      {"THIRTEEN_.ZIP", "THIRTEEN_.ZIP 13 | THIRTEEN_.ZIP 13"},
      {"FOURTEEN__.ZIP", "-"},
      {"addpath.cmd", "\"addpath.cmd\" Adds a path\r | \"addpath.cmd\" Adds a path\r"},
      {"\"ADDPATH.CMD\"", "\"addpath.cmd\" Adds a path\r | \"addpath.cmd\" Adds a path\r"},
      {"more", "-"},
      {"cr.zip", "\rcr.zip a CR before the name | \rcr.zip a CR before the name"},
      {"", "-"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.chosen, Chosen(index, c.name));
  }
}

TEST_F(ListIndexTest, KeysInListOrderWithTheirNames) {
  ListIndex index;
  Load(index, "b.zip 1\n\"Q.CMD\" 2\nA.ZIP 3\nB.ZIP 4\n");
  std::vector<std::string> names;
  char upper[kMaxListName];
  char stored[kMaxListName];
  for (const ListIndex::Key& key : index.keys()) {
    // `Name` fills both arrays, and the size of its result is the length used for each.
    std::size_t length = index.Name(key, upper, stored).size();
    names.push_back(std::string(upper, length) + "/" + std::string(stored, length) +
                    (key.quoted ? " quoted" : ""));
  }
  // A quoted name is known by its whole first word and by the name inside the quotes.
  EXPECT_EQ((std::vector<std::string>{"B.ZIP/b.zip", "\"Q.CMD\"/\"Q.CMD\"", "Q.CMD/Q.CMD quoted",
                                      "A.ZIP/A.ZIP", "B.ZIP/B.ZIP"}),
            names);
  // The second B.ZIP follows the first in its name's chain.
  std::uint32_t first = ListIndex::kNone;
  // The keys are numbered 0 to 4, the quoted name taking 1 and 2. The exact B.ZIP is key 4, while
  // b.zip, key 0, is the first in any case.
  EXPECT_EQ(4u, index.Choose("B.ZIP", first));
  EXPECT_EQ(0u, first);
  EXPECT_EQ(4u, index.keys()[0].next_same);
  EXPECT_EQ(ListIndex::kNone, index.keys()[4].next_same);
}

TEST_F(ListIndexTest, ManyNamesAndAMissingList) {
  std::string list;
  for (int i = 0; i < 5000; ++i)
    list += "F" + std::to_string(i) + ".ZIP text " + std::to_string(i) + "\n";
  ListIndex index;
  Load(index, list);
  ASSERT_EQ(5000u, index.keys().size());
  // The lower-case names have no exact entry, so chosen and first are the same line.
  for (int i = 0; i < 5000; i += 7) {
    std::string name = "f" + std::to_string(i) + ".zip";
    index.Expect(name);  // changes no result
    std::string line = "F" + std::to_string(i) + ".ZIP text " + std::to_string(i);
    EXPECT_EQ(line + " | " + line, Chosen(index, name));
  }
  EXPECT_EQ("-", Chosen(index, "F5000.ZIP"));

  ListIndex missing;
  // After a failed load, `Expect` and `Choose` must still be callable and find nothing.
  EXPECT_FALSE(missing.Load((scratch_->path() / "none.bak").string()));
  missing.Expect("A.ZIP");
  std::uint32_t first = 0;
  EXPECT_EQ(ListIndex::kNone, missing.Choose("A.ZIP", first));
}

}  // namespace
}  // namespace lomarix
