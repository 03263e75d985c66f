/*
 * Looks up descriptions in an earlier list through `PreviousList` and checks the lines, the column
 * they are read from, and the entries a new list would drop. The fixture writes the old list as
 * files.bak, points a new `PreviousList` at it and reads the run's description buffer back after
 * each lookup. Table tests cover names, columns and overflow. The round-trip test feeds a written
 * list into a second run and expects identical bytes, and the last test compares thousands of
 * lookups with two maps built beside the list.
 */
#include "filelist/previous_list.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "core/run.h"
#include "filelist/list_writer.h"
#include "list_text.h"
#include "scratch_dir.h"
#include "util/paths.h"
#include "util/text_file.h"
#include "util/text_lines.h"

namespace lomarix {
namespace {

namespace fs = std::filesystem;
using testing::Pad;
using testing::Repeat;

std::string ReadAll(const fs::path& path) {
  // Opened as binary so that two lists are compared byte for byte, line ends included.
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Owns the scratch directory and the one `PreviousList` in use. `NewRun` replaces that object, so
// what an earlier list taught it, its column for example, cannot leak into the next case.
class PreviousListTest : public ::testing::Test {
 protected:
  void SetUp() override {
    scratch_ = std::make_unique<testing::ScratchDir>("prev");
    dir_ = scratch_->path();
  }
  void TearDown() override { scratch_.reset(); }

  std::string Write(const std::string& name, const std::string& bytes) {
    // The temporary stream closes at the end of the statement; the list is complete on disk before
    // anyone reads it.
    std::ofstream(dir_ / name, std::ios::binary) << bytes;
    return (dir_ / name).string();
  }

  // A fresh run over `list`, as the default mode sets it up.
  void NewRun(lomarix::Run& run, const std::string& list, const Settings& settings) {
    run.settings = settings;
    AllocateDescriptionBuffer(run);
    // The layout is derived from the run's settings, so they must be assigned first. A lookup
    // needs the layout to tell size, date and user string from description text.
    run.layout = ComputeColumnLayout(run.settings);
    Use(Write("files.bak", list));
    run.start_dir = dir_.string();
  }
  // The old list the lookups read from now on.
  void Use(const std::string& path) { old_ = std::make_unique<PreviousList>(OldListSource{path}); }

  // The lines the lookup copied; checks the byte count and the line count against them.
  std::vector<std::string> Lookup(lomarix::Run& run, const std::string& name) {
    // `Describe` fills the run's buffer with lines that each end in a newline and a zero, and
    // returns the bytes used, zeros included. The walk below steps from zero to zero up to that
    // count.
    std::size_t used = old_->Describe(run, name);
    std::vector<std::string> lines;
    for (std::size_t at = 0; at < used;) {
      lines.emplace_back(run.description.begin() + at);
      at += lines.back().size() + 1;
    }
    // The line count is set apart from the bytes, so the two could drift; each lookup checks that
    // they agree.
    EXPECT_EQ(lines.size(), run.description.line_count);
    EXPECT_LE(used, DescriptionBuffer::size());
    return lines;
  }

  std::unique_ptr<testing::ScratchDir> scratch_;
  fs::path dir_;
  std::unique_ptr<PreviousList> old_;
};

// Each listed file takes the entry that the lookup gives it; the rest are what the new list
// drops, named as the list has them, with their lines as they stand.
TEST_F(PreviousListTest, DroppedEntries) {
  // Each listed file takes at most one entry, the exact spelling before another case. A left-over
  // entry is a duplicate when its name is among the listed files and gone otherwise. Its text runs
  // up to the next entry or heading, with continuation lines, empty lines and CRs kept.
  struct {
    const char* why;
    const char* list;
    std::vector<std::string> listed;
    std::vector<std::string> dropped;
  } cases[] = {
      {"taken ignoring case, the rest gone",
       "GAME.ZIP     a\nold.arj      b\nReadme c\n",
       {"game.zip", "README"},
       {"old.arj gone|old.arj      b\n"}},
      {"a further entry of a listed name",
       "A.ZIP  x\nB.ZIP  y\na.zip  z\n",
       {"A.ZIP", "B.ZIP"},
       {"a.zip duplicate|a.zip  z\n"}},
      {"the exact name first, so the earlier case variant stays",
       "GAME.ZIP x\ngame.zip y\n",
       {"game.zip"},
       {"GAME.ZIP duplicate|GAME.ZIP x\n"}},
      {"two files that differ in case take one entry each",
       "GAME.ZIP x\ngame.zip y\n",
       {"game.zip", "GAME.ZIP"},
       {}},
      {"a quoted name is one entry, taken by the name inside the quotes",
       "\"addpath.cmd\" Adds a path\r\n\"gone.cmd\" Old\r\n",
       {"addpath.cmd"},
       {"gone.cmd gone|\"gone.cmd\" Old\r\n"}},
      {"continuation lines and headings are no entries",
       "GAME.ZIP     A game\n             more\n\r\nA-VERY-LONG-HEADING\n",
       {},
       {"GAME.ZIP gone|GAME.ZIP     A game\n             more\n\r\n"}},
      {"the last entry without a line end",
       "A.ZIP  x\nB.ZIP  y\n       z",
       {"A.ZIP"},
       {"B.ZIP gone|B.ZIP  y\n       z"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    lomarix::Run run;
    NewRun(run, c.list, Settings());
    std::vector<std::string> got;
    // Name, reason and text are joined into one string, so a single comparison checks all three
    // and the order.
    for (const DroppedEntry& entry : old_->Dropped(run, c.listed)) {
      got.push_back(entry.name + (entry.duplicate ? " duplicate|" : " gone|") + entry.text);
    }
    EXPECT_EQ(c.dropped, got);
  }
  lomarix::Run none;
  // `NewRun` writes an empty files.bak, but `Use` then points at a path that does not exist: a
  // missing list drops nothing.
  NewRun(none, "", Settings());
  Use((dir_ / "no-such.bak").string());
  EXPECT_TRUE(old_->Dropped(none, {"A.ZIP"}).empty());
}

TEST_F(PreviousListTest, Lookup) {
  // Thirteen blanks put a continuation line's text at offset 13, right behind the name field.
  const std::string kCol(13, ' ');
  const std::string kLong(600, 'x');
  // Byte 511 of the physical line is 'X': read in 511-byte pieces it would end the entry.
  const std::string kLongContinuation = kCol + std::string(511 - 13, 'y') + "X and more";
  const std::string kQuoted =
      "\"addpath.cmd\" Adds a path\r\n\"browse.btm\" Browse directories\r\n\"x.cmd\" Exit\r\n"
      "\"a.zip\"x not closed\r\n\"my file.txt\" with a blank\r\n";
  // All cases run with ALLIGN 0. `list` is a std::string because one case holds a zero byte, which
  // a C string would end at; that case passes the length, 21, explicitly.
  struct Case {
    const char* why;
    std::string list;
    const char* name;
    bool diz_left;
    std::vector<std::string> expected;
  } cases[] = {
      {"names compare ignoring case",
       "file.zip     A game\n" + kCol + "second line\n",
       "FILE.ZIP",
       false,
       {"A game\n", "second line\n"}},
      {"only the first entry of a name",
       "A.ZIP        first\nA.ZIP        second\n",
       "a.zip",
       false,
       {"first\n"}},
      {"no text on the entry line: the continuation lines",
       "A.ZIP\n" + kCol + "one\n" + kCol + "two\nB.ZIP        other\n",
       "A.ZIP",
       false,
       {"one\n", "two\n"}},
      {"short and empty lines add nothing",
       "A.ZIP        one\n   x\n\n" + kCol + "\n" + kCol + "two\n",
       "A.ZIP",
       false,
       {"one\n", "two\n"}},
      {"DIZLEFT skips the blanks at the column",
       "A.ZIP          indented\nB.ZIP        x\n",
       "A.ZIP",
       true,
       {"indented\n"}},
      {"without DIZLEFT they stay",
       "A.ZIP          indented\nB.ZIP        x\n",
       "A.ZIP",
       false,
       {"  indented\n"}},
      {"the last line without a newline gets one",
       "A.ZIP        one\n" + kCol + "last",
       "A.ZIP",
       false,
       {"one\n", "last\n"}},
      {"a zero byte cuts the line, which still ends",
       std::string("A.ZIP        abc\0def\n", 21) + kCol + "two\n",
       "A.ZIP",
       false,
       {"abc\n", "two\n"}},
      {"carriage returns go, tabs are expanded",
       "A.ZIP        x\ty\r\n" + kCol + "two\r\n",
       "A.ZIP",
       false,
       {"x  y\n", "two\n"}},
      {"a carriage return inside a line goes too, and one at the end of the list",
       "A.ZIP        a\rb\r\n" + kCol + "\rtwo\r\n" + kCol + "last\r",
       "A.ZIP",
       false,
       {"ab\n", "two\n", "last\n"}},
      {"a heading ends the entry",
       "A.ZIP        one\nTHIS_IS_A_HEADING\n" + kCol + "more\n",
       "A.ZIP",
       false,
       {"one\n"}},
      {"a first word of more than 13 bytes is never an entry",
       "THIS_IS_A_HEADING   x\nA.ZIP        one\n",
       "THIS_IS_A_HEA",
       false,
       {}},
      {"names that differ only in case are different files: the exact one wins",
       "FA.TXT       upper\nFa.TXT       mixed\n",
       "Fa.TXT",
       false,
       {"mixed\n"}},
      {"without an exact one, the first ignoring case",
       "FA.TXT       upper\nFa.TXT       mixed\n",
       "fa.txt",
       false,
       {"upper\n"}},
      {"a name, a blank and the description, as DOS shells write descript.ion",
       "_dncw.bat Batch for compilation\r\nvpc.cfg VPC Configuration file\r\n",
       "VPC.CFG",
       false,
       {"VPC Configuration file\n"}},
      {"the same for a name padded with fewer than 13 blanks",
       "se.ash\t    Long names\r\n",
       "se.ash",
       false,
       {"Long names\n"}},
      {"a quoted name, as file managers write descript.ion",
       kQuoted,
       "addpath.cmd",
       false,
       {"Adds a path\n"}},
      {"a short quoted name, ignoring case", kQuoted, "X.CMD", false, {"Exit\n"}},
      {"the quoted word as the list has it", kQuoted, "\"x.cmd\"", false, {"Exit\n"}},
      {"quotes that do not close the first word", kQuoted, "a.zip", false, {}},
      {"a quoted name with a blank in it", kQuoted, "my", false, {}},
      {"an unknown name", "A.ZIP        one\n", "B.ZIP", false, {}},
      {"a line longer than 511 bytes is copied whole",
       "A.ZIP        " + kLong + "\n" + kLongContinuation + "\n" + kCol + "last\n",
       "A.ZIP",
       false,
       {kLong + "\n", kLongContinuation.substr(13) + "\n", "last\n"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    lomarix::Run run;
    Settings settings;
    settings.diz_left = c.diz_left;
    NewRun(run, c.list, settings);
    EXPECT_EQ(c.expected, Lookup(run, c.name));
    // The state tells whether the list could be read, not whether the name was found: the cases
    // with no lines expect `kReady` too.
    EXPECT_EQ(PreviousList::State::kReady, old_->state());
    // The column belongs to the list, not to the entry. Even descript.ion lines, whose text starts
    // right behind the name, leave it at 13.
    EXPECT_EQ(13, old_->column());
  }
}

TEST_F(PreviousListTest, LookupColumnWithAllign) {
  // `column` is what the whole list settles on, counted from 0, so ALLIGN 20 gives 19. A single
  // entry may still be read elsewhere: "Spaceship game" starts at 13 and comes back whole although
  // the column is 19. In the case with size, date and "[ok]", the continuation line gives column
  // 40, but the layout puts text at 13 + 9 + 11 + 5 = 38, so "by me" keeps two blanks.
  struct Case {
    const char* why;
    std::uint16_t allign;
    std::string list;
    std::uint16_t column;
    std::vector<std::string> expected;
    // Members with defaults come last, so a case that needs no size, date, user string or file can
    // leave them out.
    char file_size = 'N';
    char file_date = 'N';
    const char* user_string = "";
    long a_zip_size = -1;  // the area's A.ZIP, when there is one
  } cases[] = {
      {"no continuation lines: ALLIGN - 1", 20, Pad("A.ZIP", 19) + "Desc\n", 19, {"Desc\n"}},
      {"a digit word at ALLIGN - 1 stays text",
       20,
       Pad("A.ZIP", 19) + "2 players\n",
       19,
       {"2 players\n"}},
      // Without them an entry written further left is read from where its text starts when
      // the column would cut it in a word or past its end.
      {"no continuation lines: text cut in a word",
       20,
       Pad("A.ZIP", 13) + "Spaceship game\n",
       19,
       {"Spaceship game\n"}},
      {"no continuation lines: text that ends before the column; a line indented less than "
       "any column is read at the column",
       30,
       Pad("A.ZIP", 13) + "Tools\n  made by somebody\n",
       29,
       {"Tools\n"}},
      {"no continuation lines: the column behind another layout's user string",
       20,
       Pad("A.ZIP", 13) + "[FREE] Alpha\n",
       19,
       {" Alpha\n"}},
      {"no continuation lines: a line that ends in a blank, as behind a column",
       30,
       Pad("A.ZIP", 13) + "[FREE] \n",
       29,
       {}},
      {"continuation lines decide",
       20,
       Pad("A.ZIP", 24) + "Desc\n" + std::string(24, ' ') + "more\n",
       24,
       {"Desc\n", "more\n"}},
      // Sizes wider than ALLIGN allows: ALLIGN - 1 would copy the size on every run.
      {"ALLIGN - 1 inside the size column",
       14,
       "A.ZIP             123 Desc\n",
       22,
       {"Desc\n"},
       'B',
       'N',
       "",
       123},
      {"the same with sizes narrower than ALLIGN: as the list says",
       14,
       "A.ZIP             123 Desc\n",
       13,
       {"     123 Desc\n"}},
      // All continuation lines indented: their column would cut the first line, which is in
      // the layout this program writes, so the entry is read at the column it was written at.
      {"indented continuation lines",
       30,
       Pad("A.ZIP", 29) + "Title\n" + std::string(31, ' ') + "by me\n",
       31,
       {"Title\n", "  by me\n"}},
      {"the same behind sizes, a date and a user string",
       30,
       "A.ZIP              12 07-03-1999 [ok] Title\n" + std::string(40, ' ') + "by me\n",
       40,
       {"Title\n", "  by me\n"},
       'B',
       'Y',
       "[ok]"},
      {"the same behind a size too wide for its field",
       14,
       "A.ZIP        123456789 Title\n" + std::string(25, ' ') + "by me\n",
       25,
       {"Title\n", "   by me\n"},
       'B'},
      // Another layout: its size and user-string columns stay out of the description.
      {"continuation lines decide over the entry lines' text",
       14,
       "A.ZIP          2K * viewer for DOS\n" + std::string(20, ' ') + "second line\n",
       20,
       {"viewer for DOS\n", "second line\n"}},
      {"text at the own column that begins with a digit may be a size",
       14,
       "A.ZIP        2K * viewer\n" + std::string(18, ' ') + "second line\n",
       18,
       {"viewer\n", "second line\n"}},
      // The column of another layout follows the blank behind its fields; one that does not
      // cuts the text of an entry in the own layout.
      {"another layout's user string where the own layout has text",
       14,
       Pad("A.ZIP", 13) + "[FREE] Alpha\n" + std::string(20, ' ') + "second\n",
       20,
       {"Alpha\n", "second\n"}},
      {"a column right behind a word of the own layout",
       14,
       Pad("A.ZIP", 13) + "Super Game\n" + std::string(18, ' ') + "by me\n",
       18,
       {"Super Game\n", "     by me\n"}},
      {"an entry line of the own layout that ends before the column",
       14,
       Pad("A.ZIP", 13) + "Title\n" + std::string(30, ' ') + "by me\n",
       30,
       {"Title\n", std::string(17, ' ') + "by me\n"}},
      {"a date of another form is another layout",
       14,
       "A.ZIP        1999-03-07 Alpha\n" + std::string(26, ' ') + "second\n",
       26,
       {"pha\n", "second\n"},
       'N',
       'Y'},
      // A column left of the layout's own (an entry typed in by hand at 14) falls inside the
      // columns of its entries in the layout configured now: they stay out of the text.
      {"the layout's size and date where the column falls",
       0,
       "B.ZIP        By hand\nA.ZIP              12 07-03-1999 Title\n" + std::string(33, ' ') +
           "by me\n",
       13,
       {"Title\n", "by me\n"},
       'B',
       'Y'},
      {"the same without text, its last blank dropped by an editor",
       14,
       "B.ZIP        By hand\nA.ZIP              12 07-03-1999\n",
       13,
       {},
       'B',
       'Y'},
      {"a further line indented less than the layout's column keeps its text",
       0,
       "B.ZIP        By hand\nA.ZIP              12 07-03-1999 Title\n" + std::string(20, ' ') +
           "by me\n",
       13,
       {"Title\n", "by me\n"},
       'B',
       'Y'},
      {"a list without the size column: a number that begins the text stays",
       14,
       "B.ZIP        By hand\nA.ZIP              12 Title\n",
       13,
       {"      12 Title\n"},
       'B'},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    lomarix::Run run;
    Settings settings;
    settings.allign = c.allign;
    settings.file_size = SizeColumnOf(c.file_size);
    settings.file_date = c.file_date == 'Y';
    settings.user_string = c.user_string;
    NewRun(run, c.list, settings);
    // All cases share one directory, so an A.ZIP left by an earlier case would still be there for
    // the next. Removing a file that does not exist is no error.
    fs::remove(dir_ / "A.ZIP");
    // The file gets exactly the size that the list line names, 123 bytes for "123 Desc", in the
    // directory that `start_dir` points to.
    if (c.a_zip_size >= 0) Write("A.ZIP", std::string(static_cast<std::size_t>(c.a_zip_size), 'z'));
    EXPECT_EQ(c.expected, Lookup(run, "A.ZIP"));
    // Checked after the lookup, for the column is compared with what the list as a whole gave,
    // even where the entry itself was read at another offset.
    EXPECT_EQ(c.column, old_->column());
  }
}

TEST_F(PreviousListTest, NoColumnWithAllignZeroYieldsNothing) {
  lomarix::Run run;
  // No line here is longer than ten characters, so none reaches offset 13, and ALLIGN 0 offers no
  // column to fall back on. The list still counts as read, and 65535 stands for "no column".
  NewRun(run, "A.ZIP\nB.ZIP    x\n", Settings());
  EXPECT_TRUE(Lookup(run, "A.ZIP").empty());
  EXPECT_EQ(PreviousList::State::kReady, old_->state());
  EXPECT_EQ(65535, old_->column());
}

TEST_F(PreviousListTest, MissingListStaysMissing) {
  lomarix::Run run;
  // The run is set up by hand because `NewRun` would create the very files.bak that has to be
  // missing.
  AllocateDescriptionBuffer(run);
  Use((dir_ / "files.bak").string());
  EXPECT_TRUE(Lookup(run, "A.ZIP").empty());
  EXPECT_EQ(PreviousList::State::kMissing, old_->state());
  // The list appears only after the first lookup. The same `PreviousList` does not try again, so
  // all entries of a run see the same answer.
  Write("files.bak", "A.ZIP        one\n");
  EXPECT_TRUE(Lookup(run, "A.ZIP").empty());
}

TEST_F(PreviousListTest, EveryLookupReplacesTheBuffer) {
  lomarix::Run run;
  NewRun(run, "A.ZIP        one\n             two\nB.ZIP        three\n", Settings());
  // One object serves four lookups in a row. A shorter description must leave no line of the
  // longer one before it, an unknown name must leave nothing, and going back to an earlier entry
  // must give its full text again.
  EXPECT_EQ((std::vector<std::string>{"one\n", "two\n"}), Lookup(run, "a.zip"));
  EXPECT_EQ((std::vector<std::string>{"three\n"}), Lookup(run, "B.ZIP"));
  EXPECT_TRUE(Lookup(run, "C.ZIP").empty());
  EXPECT_EQ((std::vector<std::string>{"one\n", "two\n"}), Lookup(run, "A.ZIP"));
}

TEST_F(PreviousListTest, DescriptionLargerThanTheBuffer) {
  // 51 bytes a line with newline and zero: 321 whole lines, then 13 bytes for a cut one.
  const std::string kLine(49, 'd');
  // The buffer holds 16384 bytes: 321 * 51 = 16371 leaves 13, which is 11 characters, a newline
  // and a zero. One huge line keeps 16384 - 2 = 16382 characters. `cut_length` counts the text
  // without its newline.
  struct Case {
    const char* why;
    std::string list;
    std::size_t whole_lines;
    std::size_t cut_length;
  } cases[] = {
      {"many lines",
       "A.ZIP        " + kLine + "\n" + Repeat(std::string(13, ' ') + kLine + "\n", 400), 321, 11},
      {"one huge line", "A.ZIP        " + std::string(20000, 'h') + "\n", 0, 16382},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    lomarix::Run run;
    NewRun(run, c.list, Settings());
    // Filling the buffer with a letter makes a missing terminating zero show up as stray G's
    // instead of passing on memory that happens to be zero.
    std::memset(run.description.begin(), 'G', DescriptionBuffer::size());
    std::vector<std::string> lines = Lookup(run, "A.ZIP");
    // This has to be an ASSERT, since the loop below indexes `lines` up to `whole_lines`.
    ASSERT_EQ(c.whole_lines + 1, lines.size());
    for (std::size_t i = 0; i < c.whole_lines; ++i) EXPECT_EQ(kLine + "\n", lines[i]);
    EXPECT_EQ(c.cut_length + 1, lines.back().size());
    EXPECT_EQ('\n', lines.back().back());
    // A cut description uses the buffer to its last byte, and a second lookup of the same entry
    // gives the same count.
    EXPECT_EQ(DescriptionBuffer::size(), old_->Describe(run, "A.ZIP"));
  }
}

// The list a run writes, read back by the next run, gives the same list again.
class RoundTripTest : public PreviousListTest {
 protected:
  // Plays one run of the program: `previous` becomes files.bak, the names are written to
  // files.bbs, and the bytes of the new list come back. Reading and writing use different files,
  // so the old list stays intact while entries are written.
  std::string List(const Settings& settings, const std::string& previous,
                   const std::vector<std::string>& names) {
    lomarix::Run run;
    NewRun(run, previous, settings);
    run.start_dir = dir_.string();
    TextWriter list;
    EXPECT_TRUE(list.Create((dir_ / "files.bbs").string()));
    ::testing::internal::CaptureStdout();
    EntrySources sources;
    // The sources hold a plain pointer while the fixture keeps ownership. It is taken after
    // `NewRun`, which replaces `old_`, or it would point at a deleted object.
    sources.old_list = old_.get();
    for (const std::string& name : names) WriteListEntry(run, list, sources, name);
    ::testing::internal::GetCapturedStdout();
    // The writer must be closed before `ReadAll`, or the end of the list could be missing.
    EXPECT_TRUE(list.Close());
    return ReadAll(dir_ / "files.bbs");
  }
};

TEST_F(RoundTripTest, SecondRunKeepsEveryDescription) {
  const std::string kCol(13, ' ');
  // The first run takes its descriptions from this list.
  const std::string kSource = "A.ZIP        Plain description\n" + kCol +
                              "second line\n"
                              "B.ZIP        1995: starts with a digit\n"
                              "C.ZIP        Title\n" +
                              kCol + "  indented\n" + kCol +
                              "  indented too\n"
                              "D.ZIP\n"
                              "E.ISO        A big file\n" +
                              kCol +
                              "on two lines\n"
                              "F.ZIP        [FREE] looks like the user string\n";
  // The smaller areas matter because the column is worked out from the list as a whole. With C.ZIP
  // alone, for instance, there is no continuation line at the true column to help, only indented
  // ones.
  struct Area {
    const char* why;
    std::vector<std::string> names;
    const char* copied;  // a text the first run took from the source
  } areas[] = {
      {"all kinds of entries",
       {"A.ZIP", "B.ZIP", "C.ZIP", "D.ZIP", "E.ISO", "F.ZIP"},
       "second line"},
      {"continuation lines all indented", {"C.ZIP"}, "  indented too"},
      {"a size too wide for its field", {"E.ISO"}, "on two lines"},
      {"a single-line description", {"F.ZIP"}, "looks like the user string"},
  };
  // The layouts cover ALLIGN at 0, at the plain column 14, below the space the fields need (20
  // with size and date), at the limit 100, and above it. "[FREE]" is also how the description of
  // F.ZIP begins, so user string and text can be confused.
  struct Layout {
    char file_size;
    char file_date;
    const char* user_string;
    std::uint16_t allign;
    char diz_left;
  } layouts[] = {
      {'N', 'N', "", 0, 'N'},       {'B', 'N', "", 0, 'N'},       {'K', 'Y', "", 0, 'N'},
      {'B', 'Y', "[FREE]", 0, 'N'}, {'N', 'N', "", 30, 'N'},      {'B', 'Y', "", 40, 'N'},
      {'B', 'Y', "", 20, 'N'},      {'N', 'Y', "by me", 14, 'N'}, {'K', 'N', "", 100, 'N'},
      {'B', 'N', "", 150, 'N'},     {'K', 'Y', "[FREE]", 0, 'Y'}, {'N', 'N', "#", 14, 'Y'},
  };
  std::ofstream(dir_ / "E.ISO").close();
  // Nine digits exceed the eight of the size field, so the first line's text starts one place
  // further right than the continuation lines.
  fs::resize_file(dir_ / "E.ISO", 123456789);  // sparse: nine digits in bytes
  for (const char* name : {"A.ZIP", "B.ZIP", "C.ZIP", "D.ZIP", "F.ZIP"}) {
    Write(name, "data");
  }
  for (const Layout& layout : layouts) {
    for (const Area& area : areas) {
      Settings settings;
      settings.file_size = SizeColumnOf(layout.file_size);
      settings.file_date = layout.file_date == 'Y';
      settings.user_string = layout.user_string;
      settings.allign = layout.allign;
      settings.diz_left = layout.diz_left == 'Y';
      SCOPED_TRACE(std::string(area.why) + ", FILESIZE " + layout.file_size + ", FILEDATE " +
                   layout.file_date + ", USERSTRING '" + layout.user_string + "', ALLIGN " +
                   std::to_string(layout.allign) + ", DIZLEFT " + layout.diz_left);
      std::string first = List(settings, kSource, area.names);
      // Without this check, a first run that copied nothing would pass, as two lists without
      // descriptions are equal as well. "  indented too" is found under DIZLEFT too, because the
      // indentation up to the column supplies its two blanks.
      EXPECT_NE(std::string::npos, first.find(area.copied));
      // The first output is now the old list, under the same settings and names. The files are not
      // touched in between, so sizes and dates agree and a difference can come only from the
      // descriptions.
      std::string second = List(settings, first, area.names);
      EXPECT_EQ(first, second);
    }
  }
}

// Many entries, names that differ only in case and repeated names: every lookup gives what a
// walk of the list from its start gives, with names expected ahead of their lookup as the list
// is written (some never looked up, one too long for a list, one empty).
TEST_F(PreviousListTest, LookupOverALargeListMatchesAWalkOfTheList) {
  struct Entry {
    std::string name;
    std::string text;
  };
  std::vector<Entry> entries;
  std::string list;
  const char* variants[] = {"F%05u.ZIP", "f%05u.zip", "F%05u.zip"};
  for (unsigned i = 0; i < 12000; ++i) {
    // 7919 and 5000 share no factor, so each run of 5000 entries holds every number once. Number 0
    // comes at i = 0, 5000 and 10000, as F00000.ZIP, F00000.zip and f00000.zip. Numbers that occur
    // only twice lack one spelling, which makes the lookup fall back to another case.
    unsigned n = (i * 7919u) % 5000u;  // names come back in a scattered order
    char name[16];
    std::snprintf(name, sizeof name, variants[i % 3], n);
    entries.push_back({name, "d" + std::to_string(i)});
    list += Pad(name, 13) + entries.back().text + "\r\n";
    // The heading's first word is too long for a name, so it must end the entry before it without
    // becoming one.
    if (i % 1000 == 0) list += "A_HEADING_LINE_OF_THE_LIST\r\n";
  }
  std::map<std::string, std::string> first_exact;
  std::map<std::string, std::string> first_any_case;
  for (const Entry& entry : entries) {
    // `emplace` leaves an existing key alone, so each map keeps the earliest entry of a name, as a
    // walk from the start of the list would.
    first_exact.emplace(entry.name, entry.text);
    first_any_case.emplace(UpperAscii(entry.name), entry.text);
  }
  lomarix::Run run;
  NewRun(run, list, Settings());
  // Numbers from 5000 on are not in the list, so the last rounds check names without an entry. The
  // step of 3 keeps the number of lookups down.
  for (unsigned n = 0; n < 5200; n += 3) {
    for (const char* variant : variants) {
      char name[16];
      std::snprintf(name, sizeof name, variant, n);
      // The first entry of the exact name, else the first of the name in any case.
      auto exact = first_exact.find(name);
      auto any_case = first_any_case.find(UpperAscii(name));
      std::vector<std::string> expected;
      if (exact != first_exact.end()) {
        expected.push_back(exact->second + "\n");
      } else if (any_case != first_any_case.end()) {
        expected.push_back(any_case->second + "\n");
      }
      SCOPED_TRACE(name);
      char later[16];
      // Six is two steps of the outer loop, so most expected names are looked up two rounds later.
      // Those of the last rounds never are, and that must not disturb the other lookups.
      std::snprintf(later, sizeof later, variant, n + 6);
      old_->Expect(later);
      // Every tenth round also announces a name that no entry can have: the 19-character one when
      // n is a multiple of 60, otherwise the empty one.
      if (n % 30 == 0) old_->Expect(n % 60 == 0 ? "A_NAME_TOO_LONG.ZIP" : "");
      // An ASSERT stops at the first mismatch; with over 5000 lookups, one fault could otherwise
      // flood the output.
      ASSERT_EQ(expected, Lookup(run, name));
    }
  }
}

}  // namespace
}  // namespace lomarix
