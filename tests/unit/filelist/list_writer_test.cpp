/*
 * Checks how a file list is laid out and written, from the column arithmetic up to the bytes of
 * the finished list. `ComputeColumnLayout` turns the settings into columns, `AlignDescriptionLeft`
 * strips indentation inside the description buffer, and `WriteListEntry` uses the run's layout and
 * buffer to write one file's lines. The fixture therefore allocates the buffer once and computes
 * the layout anew for each list. The directory tests compare the list with its CRLF line ends and
 * in places also the console output and the counters.
 */
#include "filelist/list_writer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "core/run.h"
#include "scratch_dir.h"
#include "util/paths.h"
#include "util/text_file.h"

namespace lomarix {
namespace {

namespace fs = std::filesystem;

TEST(ListWriter, ComputeColumnLayout) {
  // Columns count from 1, and the name takes the first 13. Sizes in bytes add 9, in kilobytes 8, a
  // date 11, and a user string its length plus one: 14 + 9 + 11 + 7 = 41 for bytes, date and
  // "[FREE]". ALLIGN sets the description column and the size column is counted back from it, 40 -
  // 20 = 20, but never to less than 14: with ALLIGN 20 the description lands at 34.
  struct Case {
    const char* why;
    char file_size;
    char file_date;
    const char* user_string;
    std::uint16_t allign;
    std::uint16_t size_column;
    std::uint16_t description_column;
    std::uint16_t allign_after;
  } cases[] = {
      {"nothing", 'N', 'N', "", 0, 14, 14, 0},
      {"bytes", 'B', 'N', "", 0, 14, 23, 0},
      {"kilobytes and date", 'K', 'Y', "", 0, 14, 33, 0},
      {"bytes, date, user string", 'B', 'Y', "[FREE]", 0, 14, 41, 0},
      {"ALLIGN shifts the size column", 'N', 'N', "", 30, 30, 30, 30},
      {"ALLIGN with size and date", 'B', 'Y', "", 40, 20, 40, 40},
      {"ALLIGN below the columns narrows nothing", 'B', 'Y', "", 20, 14, 34, 20},
      {"ALLIGN 100 stays", 'N', 'N', "", 100, 100, 100, 100},
      {"ALLIGN above 100 becomes 14", 'N', 'N', "", 150, 14, 14, 14},
      {"unknown size letter: no column", 'X', 'N', "", 0, 14, 14, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    Settings settings;
    settings.file_size = SizeColumnOf(c.file_size);
    settings.file_date = c.file_date == 'Y';
    settings.user_string = c.user_string;
    settings.allign = c.allign;
    ColumnLayout layout = ComputeColumnLayout(settings);
    EXPECT_EQ(c.size_column, layout.size_column);
    EXPECT_EQ(c.description_column, layout.description_column);
    // `ComputeColumnLayout` also writes to the settings: an ALLIGN of 150 is 14 afterwards.
    EXPECT_EQ(c.allign_after, settings.allign);
    // The width includes the blank behind the user string; an empty string takes no column at all.
    EXPECT_EQ(c.user_string[0] ? std::strlen(c.user_string) + 1 : 0, layout.user_string_width);
  }
}

// Lines joined as "text\n" each, zeros dropped, for comparison.
std::size_t Fill(DescriptionBuffer& buffer, const std::vector<std::string>& lines) {
  std::size_t used = 0;
  for (const std::string& line : lines) {
    // The extra byte is the string's terminating zero, which separates the lines in the buffer.
    std::memcpy(buffer.begin() + used, line.c_str(), line.size() + 1);
    used += line.size() + 1;
  }
  // The line count is kept beside the bytes, so it has to be set along with them.
  buffer.line_count = lines.size();
  return used;
}

std::vector<std::string> Lines(DescriptionBuffer& buffer, std::size_t used) {
  std::vector<std::string> lines;
  for (std::size_t at = 0; at < used;) {
    // Each line is read up to its zero, and the next one begins right behind it.
    lines.emplace_back(buffer.begin() + at);
    at += lines.back().size() + 1;
  }
  return lines;
}

TEST(ListWriter, AlignDescriptionLeft) {
  // Without DIZLEFT the smallest indentation of all lines is removed from each: 3, 5 and 2 blanks
  // become 1, 3 and 0. One line that starts without a blank makes that minimum 0. The limit of 256
  // leaves 300 - 256 = 44 blanks.
  struct Case {
    const char* why;
    bool diz_left;
    std::vector<std::string> input;
    std::vector<std::string> expected;
  } cases[] = {
      {"common indentation goes, relative stays",
       false,
       {"   Title\n", "     indented\n", "  less\n"},
       {" Title\n", "   indented\n", "less\n"}},
      {"one line without a blank: nothing changes",
       false,
       {"  a\n", "b\n", "   c\n"},
       {"  a\n", "b\n", "   c\n"}},
      {"a lone newline begins without a blank",
       false,
       {"  a\n", "\n", "  c\n"},
       {"  a\n", "\n", "  c\n"}},
      {"a line of blanks counts its blanks", false, {"    a\n", "  \n"}, {"  a\n", "\n"}},
      {"at most 256 blanks go",
       false,
       {std::string(300, ' ') + "x\n"},
       {std::string(44, ' ') + "x\n"}},
      {"DIZLEFT: every line loses all its blanks",
       true,
       {"   a\n", "b\n", "      c\n", "    \n"},
       {"a\n", "b\n", "c\n", "\n"}},
      {"DIZLEFT: nothing to remove", true, {"a\n", "\n"}, {"a\n", "\n"}},
  };
  lomarix::Run run;
  AllocateDescriptionBuffer(run);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    std::size_t used = Fill(run.description, c.input);
    // A guard behind the used part must stay untouched.
    std::memset(run.description.begin() + used, 'G', 8);
    // The text is moved within the buffer, and the result is the new number of used bytes, which
    // `Lines` needs to find the end.
    std::size_t after = AlignDescriptionLeft(run.description, used, c.diz_left);
    EXPECT_EQ(c.expected, Lines(run.description, after));
    EXPECT_EQ(std::string(8, 'G'), std::string(run.description.begin() + used, 8));
  }
}

std::string ReadAll(const fs::path& path) {
  // Binary mode keeps the CR of each CRLF, so the comparisons see the exact line ends.
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Runs each test inside its own scratch directory, so that relative names such as "files.bbs"
// resolve there. The run and its counters last for the whole test and add up over several calls of
// `List`.
class ListWriterInDirectory : public ::testing::Test {
 protected:
  void SetUp() override {
    scratch_ = std::make_unique<testing::ScratchDir>("list", /*enter=*/true);
    dir_ = scratch_->path();
    AllocateDescriptionBuffer(run_);
    run_.start_dir = dir_.string();
    // One description-file type, DIZ, read whole.
    FormatEntry& diz = run_.formats.entries[0];
    diz.extension = "DIZ";
    diz.kind = FormatKind::kDescriptionFile;
    run_.formats.count = 1;
  }
  void TearDown() override {
    // The list is closed before its directory goes, since some platforms refuse to delete an open
    // file.
    list_.Close();
    scratch_.reset();
  }
  void Write(const std::string& name, const std::string& bytes) {
    std::ofstream(dir_ / name, std::ios::binary) << bytes;
  }
  // Writes the entries and returns the list's bytes; the console goes to `console`.
  std::string List(const std::vector<std::string>& names, std::string& console) {
    // Tests change the settings between calls, so the layout has to be computed again before any
    // entry is written.
    run_.layout = ComputeColumnLayout(run_.settings);
    EXPECT_TRUE(list_.Create("files.bbs"));
    ::testing::internal::CaptureStdout();
    // The empty braces pass no old list, so a description can come only from the listed file
    // itself.
    for (const std::string& name : names) WriteListEntry(run_, list_, {}, name);
    console = ::testing::internal::GetCapturedStdout();
    // Closing comes before reading, as text still buffered in the writer would be missing from the
    // file.
    EXPECT_TRUE(list_.Close());
    return ReadAll(dir_ / "files.bbs");
  }
  std::unique_ptr<testing::ScratchDir> scratch_;
  fs::path dir_;
  lomarix::Run run_;
  TextWriter list_;  // the list being written
};

TEST_F(ListWriterInDirectory, SizeFields) {
  struct File {
    const char* name;
    std::uintmax_t size;
  } files[] = {{"ZERO", 0},     {"ONE", 1},          {"KILO", 1024},
               {"KILO1", 1025}, {"NINE", 123456789}, {"FIVEGIB.ISO", 5ull << 30}};
  std::vector<std::string> names;
  for (const File& f : files) {
    Write(f.name, "");
    fs::resize_file(dir_ / f.name, f.size);  // sparse: no disk used
    names.push_back(f.name);
  }
  std::string console;
  // Kilobytes are rounded up: 1 byte gives 1K, 1025 bytes give 2K, and 0 stays 0K. A number too
  // wide for its field pushes the rest of the line to the right instead of being cut.
  run_.settings.file_size = SizeColumn::kKilobytes;
  EXPECT_EQ(
      "ZERO              0K \r\n"
      "ONE               1K \r\n"
      "KILO              1K \r\n"
      "KILO1             2K \r\n"
      "NINE         120564K \r\n"
      "FIVEGIB.ISO  5242880K \r\n",
      List(names, console));
  EXPECT_EQ(
      "ZERO           \nONE            \nKILO           \nKILO1          \nNINE           \n"
      "FIVEGIB.ISO    \n",
      console);
  EXPECT_EQ(6u, run_.counters.files);
  EXPECT_EQ(0u, run_.counters.dized);

  // Sizes in bytes: the real size above 4 GiB, not its low 32 bits.
  run_.settings.file_size = SizeColumn::kBytes;
  EXPECT_EQ(
      "ZERO                0 \r\n"
      "ONE                 1 \r\n"
      "KILO             1024 \r\n"
      "KILO1            1025 \r\n"
      "NINE         123456789 \r\n"
      "FIVEGIB.ISO  5368709120 \r\n",
      List(names, console));
}

TEST_F(ListWriterInDirectory, DescriptionColumnsAndSources) {
  // The empty line is dropped before the common indentation is taken, or it would make that 0. The
  // tab counts as 8 blanks, so with 2 removed "third" keeps 6.
  Write("GAME.DIZ", "  Game of the year\r\n\r\n    second line\r\n\tthird\r\n");
  // Nine digits; the Ctrl-Z ends the text before the zeros.
  Write("BIGGAME.DIZ", "Big game\nline two\n\x1A");
  fs::resize_file(dir_ / "BIGGAME.DIZ", 123456789);
  Write("PLAIN.TXT", "not a description file");
  Write("EMPTY.DIZ", "\n\n");
  run_.settings.file_size = SizeColumn::kBytes;
  run_.settings.user_string = "[X]";
  std::string console;
  std::string list = List({"GAME.DIZ", "BIGGAME.DIZ", "PLAIN.TXT", "EMPTY.DIZ"}, console);
  // Columns: name to 13, "%8lu ", user string; continuation lines at column 27.
  const std::string indent(26, ' ');
  EXPECT_EQ("GAME.DIZ           47 [X] Game of the year\r\n" + indent + "  second line\r\n" +
                indent + "      third\r\n" + "BIGGAME.DIZ  123456789 [X] Big game\r\n" + indent +
                "line two\r\n" +
                "PLAIN.TXT          22 [X] \r\n"
                "EMPTY.DIZ           2 [X] \r\n",
            list);
  EXPECT_EQ("GAME.DIZ       Ok\nBIGGAME.DIZ    Ok\nPLAIN.TXT      \nEMPTY.DIZ      \n", console);
  EXPECT_EQ(4u, run_.counters.files);
  // EMPTY.DIZ holds nothing but line ends, so it counts as a file but not as described.
  EXPECT_EQ(2u, run_.counters.dized);

  // DIZLEFT: all leading blanks go; ALLIGN moves the columns.
  run_.settings.diz_left = true;
  run_.settings.file_size = SizeColumn::kNone;
  run_.settings.user_string.clear();
  run_.settings.allign = 20;
  list = List({"GAME.DIZ"}, console);
  const std::string indent19(19, ' ');
  EXPECT_EQ("GAME.DIZ           Game of the year\r\n" + indent19 + "second line\r\n" + indent19 +
                "third\r\n",
            list);
}

TEST_F(ListWriterInDirectory, MissingFileAndTwelveCharacterName) {
  Write("ABCDEFGH.ZIP", "12345");
  run_.settings.file_size = SizeColumn::kBytes;
  run_.settings.file_date = true;
  std::string console;
  std::string list = List({"ABCDEFGH.ZIP", "GONE.ZIP"}, console);
  // A file that went away between the scan and the entry: size 0 and no date.
  EXPECT_EQ("GONE.ZIP            0 00-00-0000 \r\n", list.substr(list.find("GONE.ZIP")));
  // Name, blank and size field make 13 + 9 = 22 characters; the date behind them depends on when
  // the test runs and is not compared.
  EXPECT_EQ("ABCDEFGH.ZIP        5 ", list.substr(0, 22));
}

}  // namespace
}  // namespace lomarix
