/*
 * Checks how description text is read into a DescriptionBuffer, from a file and from bytes in
 * memory. The fixture writes the input to a temporary file, runs ReadDescriptionFile on it and
 * looks at a guard area behind the buffer; Lines then splits the buffer into lines to compare.
 * Tables of cases cover markers, terminators, seeking, code pages, line ends and UTF-16, and
 * separate tests cover the line limit, a missing file and a full buffer. The last test gives equal
 * input to ReadDescriptionBytes and expects the same buffer contents.
 */
#include "archive/description_file.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "core/run.h"
#include "scratch_dir.h"

namespace lomarix {
namespace {

namespace fs = std::filesystem;

// A text of one character is also stored as that character, and other texts get '\0' there. The
// two kinds match differently: "-" has to fill the line, while "cut" may stand anywhere in it.
std::vector<Terminator> Terminators(const std::vector<std::string>& texts) {
  std::vector<Terminator> list;
  for (const std::string& text : texts) list.push_back({text, text.size() == 1 ? text[0] : '\0'});
  return list;
}

// A buffer with a guard behind its 16384 bytes, to see that nothing is written past it.
constexpr std::size_t kGuard = 64;

// One buffer serves all reads of a test and is not cleared between them, so after a read only
// line_count and the number of used bytes tell which contents are current.
class DescriptionFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The test's name is part of the path, so different tests running at the same time do not
    // overwrite each other's file.
    path_ = fs::temp_directory_path() /
            (std::string("lomarix-diz.") +
             ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // More is allocated than size() reports, and all of it is filled with G. A write just past the
    // usable part therefore lands in the guard, where Read sees it.
    buffer_.data.reset(new char[DescriptionBuffer::size() + kGuard]);
    std::memset(buffer_.begin(), 'G', DescriptionBuffer::size() + kGuard);
  }
  void TearDown() override { fs::remove(path_); }

  std::size_t Read(const std::string& bytes, const FormatEntry* entry,
                   const std::vector<std::string>& terminators = {},
                   const std::optional<DosCodePage>& page = std::nullopt) {
    // Opening for output empties the file, so nothing of the previous case remains, and the
    // temporary stream closes it before the reader opens it.
    std::ofstream(path_, std::ios::binary) << bytes;
    std::size_t used =
        ReadDescriptionFile(buffer_, Terminators(terminators), path_.string(), entry, page);
    EXPECT_EQ(std::string(kGuard, 'G'),
              std::string(buffer_.begin() + DescriptionBuffer::size(), kGuard));
    return used;
  }
  // The lines lie one behind the other, each ended by a NUL. With "a\n" and "b\n" the first starts
  // at 0 and is two bytes long, so the second starts at 0 + 2 + 1 = 3.
  std::vector<std::string> Lines() {
    std::vector<std::string> lines;
    std::size_t at = 0;
    for (std::size_t i = 0; i < buffer_.line_count; ++i) {
      lines.emplace_back(buffer_.begin() + at);
      at += lines.back().size() + 1;
    }
    return lines;
  }

  fs::path path_;
  DescriptionBuffer buffer_;
};

// f_size keeps its default, which the test of the line limit shows to be 25.
FormatEntry DescriptionEntry() {
  FormatEntry entry;
  entry.extension = "DIZ";
  entry.kind = FormatKind::kDescriptionFile;
  return entry;
}

TEST_F(DescriptionFileTest, LinesMarkersTerminatorsSeekAndCodePage) {
  struct Case {
    const char* why;
    std::string file;
    // Begin and end markers match in any case, terminators only in their own: "End" stops the text
    // for END, but "CUT" is an ordinary line for "cut". Among begin markers the order of the list
    // decides, so with BBB before AAA the line "AAA x BBB y" gives "y".
    std::vector<std::string> begin, end, terminators;
    // Counts bytes, from the end if negative, and may land inside a line: -6 in the 13 bytes of
    // "abcdefgh\nxyz\n" starts at offset 7, the h. A position before the start becomes the start;
    // one past the end yields no lines.
    std::int32_t seek = 0;
    // With 'W' the bytes are translated from code page 1251 before markers are looked for, so C0
    // C1 in the file matches a marker given as 80 81.
    char cp = '\0';
    std::uint8_t size = 25;
    // Each expected line ends in a newline, even where the file has none. A long line is split and
    // each piece gets its own: 600 bytes come as 511 and 89.
    std::vector<std::string> lines;
    std::size_t extra = 0;  // bytes of a terminator line behind the lines
  } cases[] = {
      {"empty lines are dropped", "a\n\nb\n\n\nc", {}, {}, {}, 0, 0, 25, {"a\n", "b\n", "c\n"}},
      {"F_SIZE limits the lines", "a\nb\nc\n", {}, {}, {}, 0, 0, 2, {"a\n", "b\n"}},
      {"F_SIZE 0 handles one line", "a\nb\n", {}, {}, {}, 0, 0, 0, {"a\n"}},
      {"F_SIZE 0 tries only the first begin marker",
       "Desc: hi\nDesc: again\n",
       {"X:", "Desc"},
       {},
       {},
       0,
       0,
       0,
       {}},
      {"begin marker in any case, colon and blank go",
       "junk\ndescription: My text\nmore\n",
       {"DESCRIPTION"},
       {},
       {},
       0,
       0,
       25,
       {"My text\n", "more\n"}},
      {"begin and end marker on one line",
       "Desc: hello END rest\nnext\n",
       {"Desc"},
       {"END"},
       {},
       0,
       0,
       25,
       {"hello \n"}},
      {"end marker right after the begin marker gives an empty line",
       "Desc:end\nnext\n",
       {"Desc"},
       {"END"},
       {},
       0,
       0,
       25,
       {"\n"}},
      {"nothing after the begin marker: the next lines",
       "Desc:\nline1\nline2\n",
       {"Desc"},
       {},
       {},
       0,
       0,
       25,
       {"line1\n", "line2\n"}},
      {"the marker first in the list wins, not the leftmost",
       "AAA x BBB y\n",
       {"BBB", "AAA"},
       {},
       {},
       0,
       0,
       25,
       {"y\n"}},
      {"text before the end marker is taken, then reading stops",
       "a\nb END c\nd\n",
       {},
       {"END"},
       {},
       0,
       0,
       25,
       {"a\n", "b \n"}},
      {"a line beginning with the end marker is not taken",
       "a\nEnd\nb\n",
       {},
       {"END"},
       {},
       0,
       0,
       25,
       {"a\n"}},
      {"a terminator line after the first line ends the text",
       "a\n  -----\nb\n",
       {},
       {},
       {"-"},
       0,
       0,
       25,
       {"a\n"},
       9},
      {"a terminator as the first line is a line",
       "-----\na\n",
       {},
       {},
       {"-"},
       0,
       0,
       25,
       {"-----\n", "a\n"}},
      {"spaced or followed hyphens and other case are no terminators",
       "a\n- -\n--x\nCUT\nb cut c\nd\n",
       {},
       {},
       {"-", "cut"},
       0,
       0,
       25,
       {"a\n", "- -\n", "--x\n", "CUT\n"},
       9},
      {"positive seek from the start", "abc\ndef\n", {}, {}, {}, 4, 0, 25, {"def\n"}},
      {"negative seek from the end, tail of a longer line",
       "abcdefgh\nxyz\n",
       {},
       {},
       {},
       -6,
       0,
       25,
       {"h\n", "xyz\n"}},
      {"seek before the start reads from the start", "ab\n", {}, {}, {}, -2000, 0, 25, {"ab\n"}},
      {"seek past the end reads nothing", "ab\n", {}, {}, {}, 2000, 0, 25, {}},
      {"code page 1251 is translated before markers",
       "\xC0\xC1: \xE0\xFF\n",
       {"\x80\x81"},
       {},
       {},
       0,
       'W',
       25,
       {"\xA0\xEF\n"}},
      {"untranslated, the marker is not found",
       "\xC0\xC1: \xE0\xFF\n",
       {"\x80\x81"},
       {},
       {},
       0,
       0,
       25,
       {}},
      {"CR LF keeps trailing blanks",
       "abc  \r\n   \r\nd\r\n",
       {},
       {},
       {},
       0,
       0,
       25,
       {"abc  \n", "   \n", "d\n"}},
      {"LF drops trailing blanks", "abc  \n   \n\t\nd\n", {}, {}, {}, 0, 0, 25, {"abc\n", "d\n"}},
      {"tabs are expanded", "\tx\tyz\n", {}, {}, {}, 0, 0, 25, {"        x       yz\n"}},
      {"a line of 600 bytes comes in two pieces",
       std::string(600, 'x') + "\n",
       {},
       {},
       {},
       0,
       0,
       25,
       {std::string(511, 'x') + "\n", std::string(89, 'x') + "\n"}},
      {"a Ctrl-Z ends the text", "a\nb\x1A\nc\n", {}, {}, {}, 0, 0, 25, {"a\n", "b\n"}},
      {"an empty file", "", {}, {}, {}, 0, 0, 25, {}},
      {"only empty lines", "\n\r\n  \n", {}, {}, {}, 0, 0, 25, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    FormatEntry entry = DescriptionEntry();
    entry.f_begin = c.begin;
    entry.f_end = c.end;
    entry.f_seek = c.seek;
    entry.f_cp = c.cp;
    entry.f_size = c.size;
    std::size_t used = Read(c.file, &entry, c.terminators);
    EXPECT_EQ(c.lines, Lines());
    // Each line takes its size plus a NUL. A terminator line that ended the text is not counted in
    // line_count but still counts as used: "  -----\n" is 8 bytes, 9 with its NUL.
    std::size_t expected = c.extra;
    for (const std::string& line : c.lines) expected += line.size() + 1;
    EXPECT_EQ(expected, used);
  }
}

// UTF-16 text with its byte order mark, little-endian unless `big`.
std::string Utf16(const std::u16string& text, bool big = false) {
  std::string bytes = big ? "\xFE\xFF" : "\xFF\xFE";
  for (char16_t unit : text) {
    // Each code unit becomes two bytes, so U+041F gives 1F 04 in little-endian order and 04 1F in
    // big-endian.
    char high = static_cast<char>(unit >> 8), low = static_cast<char>(unit & 0xFF);
    bytes += big ? high : low;
    bytes += big ? low : high;
  }
  return bytes;
}

TEST_F(DescriptionFileTest, LoneCarriageReturnsAndUtf16) {
  struct Case {
    const char* why;
    // A CR directly before an LF belongs to it. In "d\r\r\ne" the first CR ends d, and the CR LF
    // after it makes an empty line, which is dropped.
    std::string file;
    // The code page that UTF-16 characters are turned into. Without one, only ASCII survives and é
    // becomes a question mark; code page 437 has é as 82 but no Cyrillic letters.
    std::optional<DosCodePage> page;
    // 'W' must have no effect on UTF-16 input, whose characters are already in the target page: a
    // second translation would turn the E0 of that case into A0.
    char cp = '\0';
    // For UTF-16 this counts code units behind the mark, not bytes: 5 in "aaa\nbbb\n" skips ten
    // bytes and gives "bb".
    std::int32_t seek = 0;
    // What cannot be converted gives one question mark per code unit: two for the surrogate pair,
    // one for the lone surrogate, and one more for the odd byte at the end.
    std::vector<std::string> lines;
  } cases[] = {
      {"a lone CR ends a line",
       "First\rSecond\rThird\r",
       {},
       0,
       0,
       {"First\n", "Second\n", "Third\n"}},
      {"CR LF is one line end, beside lone CRs and LFs",
       "a\rb\nc\r\nd\r\r\ne",
       {},
       0,
       0,
       {"a\n", "b\n", "c\n", "d\n", "e\n"}},
      {"blanks before a lone CR stay, as before a CR LF",
       "a  \rb  \r\nc  \n",
       {},
       0,
       0,
       {"a  \n", "b  \n", "c\n"}},
      {"a lone CR before a Ctrl-Z",
       "a\r\x1A"
       "b\r",
       {},
       0,
       0,
       {"a\n"}},
      {"UTF-16 little-endian",
       Utf16(u"Line one\r\nLine two\r\n"),
       {},
       0,
       0,
       {"Line one\n", "Line two\n"}},
      {"UTF-16 big-endian, CR-only lines", Utf16(u"One\rTwo", true), {}, 0, 0, {"One\n", "Two\n"}},
      {"Cyrillic into code page 866",
       Utf16(u"\u041F\u0440\u0438\u0432\u0435\u0442 \u2591"),
       DosCodePage::k866,
       0,
       0,
       {"\x8F\xE0\xA8\xA2\xA5\xE2 \xB0\n"}},
      {"F_CP=W does not translate what was read from UTF-16",
       Utf16(u"\u041F\u0440"),
       DosCodePage::k866,
       'W',
       0,
       {"\x8F\xE0\n"}},
      {"a character the code page lacks",
       Utf16(u"caf\u00E9 \u041F"),
       DosCodePage::k437,
       0,
       0,
       {"caf\x82 ?\n"}},
      {"no code page known: ASCII only", Utf16(u"caf\u00E9 \u041F"), {}, 0, 0, {"caf? ?\n"}},
      {"a surrogate pair, a lone surrogate and an odd last byte",
       Utf16(u"x\U0001F600y\xDC00z") + "!",
       {},
       0,
       0,
       {"x??y?z?\n"}},
      {"a UTF-16 Ctrl-Z ends the text",
       Utf16(u"a\r\n\x1A"
             "b"),
       {},
       0,
       0,
       {"a\n"}},
      {"F_SEEK counts code units after the mark", Utf16(u"aaa\nbbb\n"), {}, 0, -4, {"bbb\n"}},
      {"F_SEEK from the start", Utf16(u"aaa\nbbb\n"), {}, 0, 5, {"bb\n"}},
      {"a mark only at the start counts", "x\xFF\xFEy", {}, 0, 0, {"x\xFF\xFEy\n"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    FormatEntry entry = DescriptionEntry();
    entry.f_cp = c.cp;
    entry.f_seek = c.seek;
    Read(c.file, &entry, {}, c.page);
    EXPECT_EQ(c.lines, Lines());
  }
}

TEST_F(DescriptionFileTest, NoEntryAndOtherKindsHaveNoLineLimit) {
  std::string file;
  for (int i = 0; i < 30; ++i) file += "line " + std::to_string(i) + "\n";
  EXPECT_NE(0u, Read(file, nullptr));
  EXPECT_EQ(30u, buffer_.line_count);
  FormatEntry archive;
  archive.kind = FormatKind::kArchive;
  // A limit of 2 would show at once in the count, so 30 lines mean that f_size is not applied to
  // an archive entry.
  archive.f_size = 2;
  Read(file, &archive);
  EXPECT_EQ(30u, buffer_.line_count);
  FormatEntry diz = DescriptionEntry();
  Read(file, &diz);
  EXPECT_EQ(25u, buffer_.line_count);
}

TEST_F(DescriptionFileTest, MissingFileYieldsNothing) {
  // A stale count is set first to see that a failed open resets it; code that walks line_count
  // lines would otherwise take old buffer contents for text.
  buffer_.line_count = 7;
  EXPECT_EQ(0u, ReadDescriptionFile(buffer_, {}, "/nonexistent/file_id.diz", nullptr));
  EXPECT_EQ(0u, buffer_.line_count);
}

TEST_F(DescriptionFileTest, AFullBufferEndsTheReadingCleanly) {
  struct Case {
    const char* why;
    std::string line;  // repeated 200 times
    // Size of a line as stored, with its newline but without the NUL: 500 tabs of 8 columns, the x
    // and the newline make 4002.
    std::size_t cleaned;
  } cases[] = {
      {"plain lines of 200 bytes", std::string(200, 'x') + "\n", 201},
      {"lines that grow eightfold by tab expansion", std::string(500, '\t') + "x\n", 4002},
      {"pieces without a line end, plus the newline added", std::string(511 * 40, 'y'), 512},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    std::string file;
    // The size bound ends the third case after five rounds, at 102200 bytes. In each case the text
    // is larger than the buffer once cleaned.
    for (int i = 0; i < 200 && file.size() < 100000; ++i) file += c.line;
    std::size_t used = Read(file, nullptr);
    // The 1 is for the NUL. For the first case 16384 / 202 gives 81 lines and 16362 used bytes;
    // the other two give 4 and 31 lines.
    std::size_t fit = DescriptionBuffer::size() / (c.cleaned + 1);
    EXPECT_EQ(fit, buffer_.line_count);
    EXPECT_EQ(fit * (c.cleaned + 1), used);
    // A line that no longer fits is left out whole, so the last line stored has its full length as
    // well.
    for (const std::string& line : Lines()) EXPECT_EQ(c.cleaned, line.size());
  }
}

TEST(DescriptionFile, IsTerminatorLineAndTrimMarkerLead) {
  const std::vector<Terminator> terminators = Terminators({"=", "***"});
  struct Case {
    const char* why;
    // For a one-character terminator, leading blanks are skipped and the rest must consist of that
    // character. At least two characters are needed, with the newline counting as one: "=\n" and
    // "===" match, "=" alone does not.
    const char* line;
    bool terminator;
  } cases[] = {
      {"one character and newline", "=\n", true},
      {"without a newline", "===", true},
      {"after blanks", "   ==\n", true},
      {"too short", "=", false},
      {"blanks then too short", "  =", false},
      {"other character after", "==-\n", false},
      {"text terminator anywhere", "see *** here\n", true},
      {"two stars only", "**\n", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    EXPECT_EQ(c.terminator, IsTerminatorLine(terminators, c.line));
  }
  struct TrimCase {
    // Colons, dots and blanks at the front are removed only if other text follows them, so ":.: "
    // stays as it is.
    const char* input;
    const char* expected;
  } trims[] = {{": . text\n", "text\n"}, {"text\n", "text\n"}, {":.: ", ":.: "}, {"", ""}};
  for (const TrimCase& c : trims) {
    SCOPED_TRACE(c.input);
    // TrimMarkerLead changes its argument in place, so the literal is copied to writable memory
    // first. The array takes inputs of up to 31 characters.
    char text[32];
    std::strcpy(text, c.input);
    TrimMarkerLead(text);
    EXPECT_STREQ(c.expected, text);
  }
}


// The bytes of a member give what the same bytes give as an extracted file.
TEST(ReadDescriptionBytes, EqualsTheFileReading) {
  testing::ScratchDir scratch("bytes");
  const std::string path = (scratch.path() / "file_id.diz").string();
  auto entry = [](std::int32_t seek, std::vector<std::string> begin = {},
                  std::vector<std::string> end = {}, char cp = '\0') {
    FormatEntry made;
    made.kind = FormatKind::kDescriptionFile;
    made.extension = "DIZ";
    made.f_size = 25;
    made.f_seek = seek;
    made.f_begin = std::move(begin);
    made.f_end = std::move(end);
    made.f_cp = cp;
    return made;
  };
  // Holds what both readers must treat alike: an empty line, a tab, a marker, a line of hyphens
  // and a last line without a line end. A seek of -12 starts at the last letter of "marked".
  const std::string text = "First line\r\n\r\n  Second\tline\r\nDesc: marked\r\n---\r\nlast";
  struct {
    const char* why;
    std::string bytes;
    bool with_entry;
    FormatEntry entry;
  } cases[] = {
      {"no entry", text, false, {}},
      {"seek from the start", text, true, entry(5)},
      {"seek past the end", text, true, entry(100000)},
      {"seek from the end", text, true, entry(-12)},
      {"seek before the start", text, true, entry(-100000)},
      {"markers", text, true, entry(0, {"desc"}, {"---"})},
      {"code page 1251", "\xC0\xE1\xE2\r\n", true, entry(0, {}, {}, 'W')},
      {"Ctrl-Z ends the text",
       "Before\r\n\x1a"
       "After\r\n",
       false,
       {}},
      {"NUL bytes and a long line", std::string("a\0b\n", 4) + std::string(600, 'y'), false, {}},
      {"empty", "", false, {}},
  };
  DescriptionBuffer from_file;
  DescriptionBuffer from_bytes;
  from_file.data.reset(new char[DescriptionBuffer::size()]);
  from_bytes.data.reset(new char[DescriptionBuffer::size()]);
  // Given as a text, with '\0' for the character, so it is looked for anywhere in a line. In the
  // "markers" case the same hyphens are also the end marker.
  const std::vector<Terminator> terminators{{"---", '\0'}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    std::ofstream(path, std::ios::binary | std::ios::trunc) << c.bytes;
    // A null entry and a default FormatEntry are different inputs, so the flag decides which one
    // both readers receive.
    const FormatEntry* entry_or_none = c.with_entry ? &c.entry : nullptr;
    std::size_t file_used = ReadDescriptionFile(from_file, terminators, path, entry_or_none);
    std::size_t bytes_used = ReadDescriptionBytes(from_bytes, terminators, c.bytes, entry_or_none);
    EXPECT_EQ(file_used, bytes_used);
    EXPECT_EQ(from_file.line_count, from_bytes.line_count);
    // The length is passed because the used part holds a NUL after each line. Bytes behind it are
    // not compared, as neither buffer is cleared between cases.
    EXPECT_EQ(std::string(from_file.begin(), file_used),
              std::string(from_bytes.begin(), bytes_used));
  }
}

}  // namespace
}  // namespace lomarix
