/*
 * Pins down how file names are matched, compared, filtered and listed. The small pieces
 * MatchWildcard, CompareFileNames, KeepFile and NameFitsList are checked on tables of literal
 * cases. FileScanner then runs over real files in a scratch directory, and its sorted output is
 * held against BatchOrder, a slow model built on the same KeepFile and CompareFileNames. Because
 * the model shares those two, a mistake in them shows up only in the tables. The last tests vary
 * the number of files and the source of the entries, a fresh read or a snapshot.
 */
#include "filelist/scanner.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "config/settings.h"
#include "platform/directory.h"
#include "platform/facts.h"
#include "scratch_dir.h"
#include "util/paths.h"
#include "util/text_lines.h"

namespace lomarix {
namespace {

using testing::Touch;

namespace fs = std::filesystem;

struct MatchCase {
  const char* why;
  const char* pattern;
  const char* name;
  bool match;
};

// A star does not backtrack: it runs to the first place where the next pattern byte occurs and
// stays there. With "A*B" against "AXBYB" it stops at the first B, the pattern is used up and "YB"
// is left over, so there is no match. A star followed by a question mark takes exactly one
// character, as the question mark alone would.
TEST(Scanner, MatchWildcard) {
  const MatchCase cases[] = {
      {"suffix pattern", "*.BAK", "OLD.BAK", true},
      {"suffix pattern, other order", "*.BAK", "BAK.OLD", false},
      {"lone star", "*", "ANYTHING.ZIP", true},
      {"lone star, no dot", "*", "README", true},
      {"star dot star needs a dot", "*.*", "GAME.ZIP", true},
      {"star dot star, no dot", "*.*", "README", false},
      {"prefix pattern", "FILES.*", "FILES.BBS", true},
      {"prefix pattern, backup", "FILES.*", "FILES.BAK", true},
      {"prefix pattern, other name", "FILES.*", "FILE.BBS", false},
      {"star between", "A*B", "AXB", true},
      {"only the first B is tried", "A*B", "AXBYB", false},
      {"star then letter", "*A", "BA", true},
      {"first A is not the last", "*A", "BANANA", false},
      {"star question: one character", "*?", "X", true},
      {"star question: two characters", "*?", "XY", false},
      {"star question: empty name", "*?", "", false},
      {"star question suffix acts as question", "*?.TXT", "A.TXT", true},
      {"star question suffix, longer base", "*?.TXT", "AB.TXT", false},
      {"question needs a character", "?.TXT", ".TXT", false},
      {"question takes one character", "?.TXT", "AB.TXT", false},
      {"question, one character", "?.TXT", "A.TXT", true},
      {"double star", "**.ZIP", "A.ZIP", true},
      {"exact", "README", "README", true},
      {"exact, case counts", "README", "ReadMe", false},
      {"pattern used up, name not", "READ", "README", false},
      {"name used up, pattern not", "README", "READ", false},
      {"empty pattern matches only the empty name", "", "A", false},
  };
  for (const MatchCase& c : cases) {
    SCOPED_TRACE(c.why);
    EXPECT_EQ(c.match, MatchWildcard(c.pattern, c.name));
  }
}

// Reduces a comparison to -1, 0 or 1, so the tables depend on its direction and not on its size.
int Sign(int value) { return value < 0 ? -1 : value > 0 ? 1 : 0; }

// The end of a name ranks lowest, then the dot, then the other bytes by unsigned value. A plain
// byte comparison would put "A-B" (0x2D) before "A.B" (0x2E); here the dot wins, which keeps
// "AB.ZIP" ahead of "AB1.ZIP".
TEST(Scanner, CompareFileNames) {
  struct Case {
    const char* why;
    const char* a;
    const char* b;
    int order;
  } cases[] = {
      {"equal", "AB.ZIP", "AB.ZIP", 0},
      {"lower byte first", "A.ZIP", "B.ZIP", -1},
      {"dot before a digit", "A.ZIP", "A1.ZIP", -1},
      {"dot before a byte below it", "A.B", "A-B", -1},
      {"dot before a blank", "A.B", "A B", -1},
      {"shorter first", "AB", "AB.TXT", -1},
      {"longer second", "AB.TXT", "AB", 1},
      {"extension order", "AB.TXT", "AB.ZIP", -1},
      {"base before its longer relative", "AB.ZIP", "AB1.ZIP", -1},
      {"unsigned bytes", "\x7F", "\x80", -1},
      {"sentinel after every other first byte", "\xFE", "\xFF", -1},
      {"name beginning with 0xFF after the sentinel", "\xFF",
       "\xFF"
       "A",
       -1},
      {"floor before every name", ".", "!", -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    EXPECT_EQ(c.order, Sign(CompareFileNames(c.a, c.b)));
    // The swapped call must give the opposite sign, since std::sort needs a consistent order.
    EXPECT_EQ(-c.order, Sign(CompareFileNames(c.b, c.a)));
  }
  // Base name first, then extension; a base name before its longer relatives.
  const char* chain[] = {"A.ZIP", "A1.ZIP", "AB", "AB.TXT", "AB.ZIP", "AB1.ZIP"};
  for (std::size_t i = 0; i + 1 < std::size(chain); ++i) {
    SCOPED_TRACE(chain[i]);
    EXPECT_LT(CompareFileNames(chain[i], chain[i + 1]), 0);
  }
}

// An absent pattern list excludes nothing. A present one is read up to its first empty entry, so
// "README" behind the "" has no effect and the file README is kept.
TEST(Scanner, KeepFileAndNameFitsList) {
  std::optional<std::vector<std::string>> none;
  std::optional<std::vector<std::string>> patterns{{"FILES.*", "*.BAK", "", "README"}};
  struct Case {
    const char* why;
    const std::optional<std::vector<std::string>>* patterns;
    const char* name;
    bool keep;
  } cases[] = {
      {"no patterns keep everything", &none, "FILES.BBS", true},
      {"first pattern", &patterns, "FILES.BBS", false},
      {"second pattern", &patterns, "OLD.BAK", false},
      {"no pattern matches", &patterns, "GAME.ZIP", true},
      {"the empty pattern ends the list", &patterns, "README", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    EXPECT_EQ(c.keep, KeepFile(*c.patterns, c.name));
  }

  // A name fits with at most 12 bytes, none of them a blank or a control byte. The 0xC0 row
  // matters where char is signed: such bytes are negative there, and a plain comparison with the
  // blank would reject them.
  struct FitCase {
    const char* why;
    std::string name;
    bool fits;
  } fits[] = {
      {"8.3 name", "GAME.ZIP", true},
      {"12 bytes", "ABCDEFGH.ZIP", true},
      {"13 bytes", "ABCDEFGHI.ZIP", false},
      {"blank", "MY GAME.ZIP", false},
      {"tab", "A\tB", false},
      {"control byte", "A\x01", false},
      {"high bytes count as printable", "\xC0\xFF", true},
  };
  for (const FitCase& c : fits) {
    SCOPED_TRACE(c.why);
    EXPECT_EQ(c.fits, NameFitsList(c.name));
  }
}

// The batch algorithm read the directory once per 16 names; the scanner sorts once. This is
// that algorithm as a model (with the same tie rule for names equal when upper-cased).
std::vector<std::string> BatchOrder(const std::vector<std::string>& directory,
                                    const Settings& settings) {
  // Ordering and exclusion use the upper-cased form; the stored form is what gets listed.
  struct Name {
    std::string upper, stored;
  };
  // Marks a free slot. Its empty stored name tells it from a real file called 0xFF.
  const Name kSentinel{"\xFF", ""};
  // Names equal in upper case are ordered by their stored bytes, so "README" comes before
  // "ReadMe". Against the sentinel or the first floor, which have no stored name, the tie stays a
  // tie.
  auto compare = [](const Name& a, const Name& b) {
    int order = CompareFileNames(a.upper.c_str(), b.upper.c_str());
    if (order != 0 || (a.stored.empty() || b.stored.empty())) return order;
    return a.stored < b.stored ? -1 : a.stored > b.stored ? 1 : 0;
  };
  std::vector<std::string> out;
  Name floor{".", ""};
  // Each pass collects the 16 smallest names above the floor, then raises the floor to the last of
  // them. 33 names take passes of 16, 16 and 1; exactly 16 names need a second pass that finds
  // nothing but sentinels.
  for (;;) {
    std::vector<Name> slots(16, kSentinel);
    for (const std::string& stored : directory) {
      Name name{UpperAscii(stored), stored};
      if (!KeepFile(settings.except_patterns, name.upper)) continue;
      // Slot 15 holds the largest entry, so it is the one to give up, and the sort restores that
      // rule after each replacement. The strict test against the floor keeps the last name of the
      // previous pass from being listed twice.
      if (compare(floor, name) < 0 && compare(name, slots[15]) < 0) {
        slots[15] = name;
        std::sort(slots.begin(), slots.end(),
                  [&](const Name& a, const Name& b) { return compare(a, b) < 0; });
      }
    }
    for (const Name& slot : slots) {
      // Sentinels sort behind the names taken, so the first one ends the whole listing.
      if (slot.upper == kSentinel.upper && slot.stored.empty()) return out;
      out.push_back(slot.stored);
    }
    floor = slots[15];
  }
}

class ScannerInDirectory : public ::testing::Test {
 protected:
  void SetUp() override {
    // The tests use bare names and ".", so the scratch directory has to be the working directory.
    scratch_ = std::make_unique<testing::ScratchDir>("scanner", /*enter=*/true);
    dir_ = scratch_->path();
  }
  void TearDown() override { scratch_.reset(); }
  // Uses a new scanner for each call, so no position carries over from an earlier scan. An empty
  // name marks the end. Without entries the scanner reads the directory itself.
  static std::vector<std::string> ScanAll(const Settings& settings,
                                          const platform::DirectorySnapshot* entries = nullptr) {
    FileScanner scanner;
    scanner.StartScan(settings, entries);
    std::vector<std::string> names;
    for (;;) {
      std::string name = scanner.NextFileName();
      if (name.empty()) break;
      names.push_back(name);
    }
    // The end stays the end.
    EXPECT_EQ("", scanner.NextFileName());
    return names;
  }
  std::unique_ptr<testing::ScratchDir> scratch_;
  fs::path dir_;
};

TEST_F(ScannerInDirectory, SortedOrderEqualsTheBatchOrder) {
  if (platform::DosFileSystem()) GTEST_SKIP() << "POSIX path rules; tests/windows has the DOS ones";
  std::vector<std::string> names = {"README",
                                    "README.TXT",
                                    "READ.ME",
                                    "readme.1st",
                                    "ReadMe",
                                    "a.zip",
                                    "A1.ZIP",
                                    "AB",
                                    "ab.txt",
                                    "AB.ZIP",
                                    "AB1.ZIP",
                                    "\xFF"
                                    "X",
                                    "\xFF",
                                    "\xFE"
                                    "Z",
                                    "Z-1.ZIP",
                                    "Z.1",
                                    "files.bbs",
                                    "OLD.BAK"};
  // The fixed seed gives the same names on every run.
  std::mt19937 random(7);
  for (int i = 0; i < 60; ++i) {
    std::string name;
    int length = 1 + static_cast<int>(random() % 12);
    // Nine characters, several differing only in case, make close relatives and names equal in
    // upper case likely.
    for (int j = 0; j < length; ++j) name += "aAbB.1-_z"[random() % 9];
    // A leading dot would hide the file, and the expected list below leaves such names out.
    if (name[0] == '.') name[0] = 'Q';
    names.push_back(name);
  }
  for (const std::string& name : names) Touch(name);
  ASSERT_EQ(0, std::system("mkdir SUBDIR; touch .hidden"));

  std::vector<std::string> directory;
  for (const auto& entry : fs::directory_iterator(".")) {
    std::string name = entry.path().filename().string();
    if (entry.is_regular_file() && name[0] != '.') directory.push_back(name);
  }
  // Repeated random names fall together into one file, so the count is checked: the sorted scan
  // must cross batch boundaries to be a useful comparison.
  ASSERT_GT(directory.size(), 48u);

  Settings settings;
  settings.sort_files = true;
  settings.except_patterns = std::vector<std::string>{"FILES.*", "*.BAK"};
  std::vector<std::string> sorted = ScanAll(settings);
  EXPECT_EQ(BatchOrder(directory, settings), sorted);
  auto at = [&](const std::string& name) {
    return std::find(sorted.begin(), sorted.end(), name) - sorted.begin();
  };
  EXPECT_LT(at("READ.ME"), at("README"));
  EXPECT_LT(at("README"), at("ReadMe"));  // equal when upper-cased: stored bytes decide
  EXPECT_LT(at("ReadMe"), at("README.TXT"));
  // This name ties with the sentinel, so it never ranks below a free slot and the sorted listing
  // drops it.
  EXPECT_EQ(sorted.end(), std::find(sorted.begin(), sorted.end(), "\xFF"));
  EXPECT_EQ(sorted.end(), std::find(sorted.begin(), sorted.end(), "files.bbs"));

  // Unsorted: every kept name once, 0xFF names included, in directory order.
  settings.sort_files = false;
  std::vector<std::string> unsorted = ScanAll(settings);
  std::vector<std::string> expected;
  for (const std::string& name : directory) {
    // The patterns are in upper case, so "files.bbs" is caught by "FILES.*" only after
    // upper-casing.
    if (KeepFile(settings.except_patterns, UpperAscii(name))) expected.push_back(name);
  }
  EXPECT_EQ(expected, unsorted);
  EXPECT_NE(unsorted.end(), std::find(unsorted.begin(), unsorted.end(), "\xFF"));
}

TEST_F(ScannerInDirectory, BatchBoundariesAndEmptyListings) {
  Settings settings;
  settings.sort_files = true;
  EXPECT_TRUE(ScanAll(settings).empty());
  std::vector<std::string> expected;
  for (int i = 0; i < 33; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "F%02d.TXT", i);
    Touch(name);
    expected.push_back(name);
    // Scans at 16, 17, 32 and 33 files: a batch just filled, and one name beyond it. The two-digit
    // numbers make creation order the sorted order.
    if (i == 15 || i == 16 || i == 31 || i == 32) {
      SCOPED_TRACE(i + 1);
      EXPECT_EQ(expected, ScanAll(settings));
    }
  }
  settings.except_patterns = std::vector<std::string>{"*"};
  EXPECT_TRUE(ScanAll(settings).empty());
  settings.sort_files = false;
  EXPECT_TRUE(ScanAll(settings).empty());
}

// The list run scans the entries that the list's lookup read: every kind of entry must come
// out of them as out of a fresh read of the directory.
TEST_F(ScannerInDirectory, SnapshotScanEqualsAFreshRead) {
  if (platform::DosFileSystem()) GTEST_SKIP() << "symbolic links; tests/windows has the DOS rules";
  for (const char* name : {"GAME.ZIP", "readme", "files.bbs", "FILES.BAK", ".hidden", "Z.TXT"}) {
    Touch(name);
  }
  fs::create_directory(dir_ / "SUBDIR");
  fs::create_directory(dir_ / "DIR.ZIP");
  fs::create_symlink("GAME.ZIP", dir_ / "LINK.ZIP");
  fs::create_symlink("NOWHERE", dir_ / "DANGLING.ZIP");
  fs::create_symlink("SUBDIR", dir_ / "TODIR.ZIP");

  platform::DirectorySnapshot snapshot;
  ASSERT_TRUE(snapshot.Read("."));
  ASSERT_TRUE(snapshot.IsRead());
  std::vector<std::string> all;
  std::string name;
  // The loop has no step of its own: Next moves the position on and returns false at the end.
  for (std::size_t at = 0; snapshot.Next(at, name);) all.push_back(name);
  std::sort(all.begin(), all.end());
  // The snapshot keeps hidden names, directories and dangling links; leaving them out is the
  // scan's work.
  const std::vector<std::string> every = {".hidden",  "DANGLING.ZIP", "DIR.ZIP",  "FILES.BAK",
                                          "GAME.ZIP", "LINK.ZIP",     "SUBDIR",   "TODIR.ZIP",
                                          "Z.TXT",    "files.bbs",    "readme"};
  EXPECT_EQ(every, all);

  Settings settings;
  for (bool sorted : {false, true}) {
    for (bool excluding : {false, true}) {
      SCOPED_TRACE(std::string(sorted ? "sorted" : "unsorted") + (excluding ? ", EXCEPTFILE" : ""));
      settings.sort_files = sorted;
      // The settings outlive each round, so patterns from the previous one must be cleared.
      settings.except_patterns.reset();
      if (excluding) settings.except_patterns = std::vector<std::string>{"FILES.*", "Z.TXT"};
      std::vector<std::string> fresh = ScanAll(settings);
      // Compared before fresh is sorted, so the order must agree too, not just the set of names.
      EXPECT_EQ(fresh, ScanAll(settings, &snapshot));
      std::sort(fresh.begin(), fresh.end());
      // A link counts by its target: LINK.ZIP leads to a file and stays, while TODIR.ZIP and
      // DANGLING.ZIP go.
      std::vector<std::string> files = {"FILES.BAK", "GAME.ZIP", "LINK.ZIP", "Z.TXT",
                                        "files.bbs", "readme"};
      if (excluding) files = {"GAME.ZIP", "LINK.ZIP", "readme"};
      EXPECT_EQ(files, fresh);
    }
  }

  platform::DirectorySnapshot missing;
  EXPECT_FALSE(missing.Read("no such directory"));
  EXPECT_FALSE(missing.IsRead());
  std::size_t at = 0;
  EXPECT_FALSE(missing.Next(at, name));
}

}  // namespace
}  // namespace lomarix
