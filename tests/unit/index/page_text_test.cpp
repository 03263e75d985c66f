#include "index/page_text.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace lomarix {
namespace {

TEST(PercentEncodeSegment, KeepsOnlyUnreservedBytes) {
  struct Case {
    const char* name;
    const char* link;
  } cases[] = {
      {"PLAIN-1_2.~ZIP", "PLAIN-1_2.~ZIP"},
      {"C#GUIDE.ZIP", "C%23GUIDE.ZIP"},
      {"Q?.ZIP", "Q%3F.ZIP"},
      {"100%.ZIP", "100%25.ZIP"},
      {"A&B+C.ZIP", "A%26B%2BC.ZIP"},
      {"MY FILE.ZIP", "MY%20FILE.ZIP"},
      {"A/B\\C:D", "A%2FB%5CC%3AD"},
      {"\x8e\xa0\xff.ZIP", "%8E%A0%FF.ZIP"},
      {"it's\"<1>", "it%27s%22%3C1%3E"},
  };
  for (const Case& c : cases) EXPECT_EQ(PercentEncodeSegment(c.name), c.link) << c.name;
}

std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

const char* Name(TextCode code) {
  return code == TextCode::kUtf8 ? "UTF-8" : code == TextCode::k866 ? "866" : "437";
}

// Right when the guess shows the text the label's code page shows.
void ExpectShownAs(const std::string& bytes, TextCode label, const std::string& where) {
  for (DosCodePage tie : {DosCodePage::k437, DosCodePage::k866}) {
    TextCode guess = GuessTextCode(bytes, tie);
    if (guess == label) continue;
    bool dos = guess != TextCode::kUtf8 && label != TextCode::kUtf8;
    bool same = dos && DosToUtf8(bytes, DosCodePage::k866) == DosToUtf8(bytes, DosCodePage::k437);
    EXPECT_TRUE(same) << where << ": guessed " << Name(guess) << ", labelled " << Name(label);
  }
}

// The corpus's descriptions, labelled by eye: the code page their authors wrote them in. ASCII
// ones are left out (every page shows them alike). Description files and lists are checked
// line by line, each line being a description of its own.
TEST(GuessTextCode, ShowsEveryCorpusDescriptionInItsCodePage) {
  constexpr TextCode U = TextCode::kUtf8, R = TextCode::k866, L = TextCode::k437;
  struct Row {
    const char* file;
    TextCode label;
  } rows[] = {
      {"diz/003_sceners_url-legal-290-underpl.diz", L},
      {"diz/004_sceners_evc-quick_2000.diz", L},
      {"diz/005_sceners_grumpys-source-pack-collection.diz", L},
      {"diz/006_sceners_grumpys-source-pack-collection.diz", L},
      {"diz/007_sceners_grumpys-source-pack-collection.diz", L},
      {"diz/009_sceners_team-rif-asm-snippets.diz", L},
      {"diz/010_sceners_team-rif-asm-snippets.diz", L},
      {"diz/011_sceners_cyberdrunk-bbs.diz", L},
      {"diz/012_sceners_ucf-dark-stalker-keygens.diz", L},
      {"diz/015_KhalRus_Far_Filler.diz", R},
      {"diz/016_Acerbic_FastFindEnhanced.diz", U},
      {"diz/017_r8_spacetoss.diz", L},
      {"diz/025_sprymak_dn.diz", R},
      {"diz/028_BenjaminSoelberg_dos-DumpExe.diz", L},
      {"diz/029_BenjaminSoelberg_dos-ShrinkXM.diz", U},
      {"diz/030_sceners_relativity.diz", L},
      {"diz/031_sceners_solarium-bbs.diz", L},
      {"diz/032_Jimvin_BlueBEEP.diz", L},
      {"diz/034_CyberShadow_TextNavigate.diz", R},
      {"diz/035_sceners_kitchen-bbs-dna-dsrc.diz", L},
      {"diz/036_Kochise_atari-ssavcall.diz", L},
      {"diz/037_Kochise_atari-ssavcall.diz", L},
      {"diz/039_Kochise_atari-ssavcall.diz", L},
      {"ion/001_sprymak_dn.ion", R},
      {"ion/003_ClicketyClickDK_Underscore.ion", L},
      {"ion/004_uavster_DarkX.ion", L},
      {"bbs/001_ogamespec_SuperHackerDocs.bbs", R},
      {"bbs/002_Ust-Alex_temperature-system.bbs", R},
      {"bbs/005_Korb_qa-portfolio.bbs", U},
  };
  for (const Row& row : rows) {
    std::string path = std::string(LOMARIX_CORPUS) + "/" + row.file;
    std::string bytes = ReadBytes(path);
    ASSERT_FALSE(bytes.empty()) << path;
    if (row.file[0] == 'd') {
      ExpectShownAs(bytes, row.label, row.file);
      continue;
    }
    std::istringstream lines(bytes);
    std::string line;
    for (int number = 1; std::getline(lines, line); ++number) {
      if (DosToUtf8(line, DosCodePage::k437) == line) continue;  // ASCII
      ExpectShownAs(line, row.label, std::string(row.file) + ":" + std::to_string(number));
    }
  }
}

TEST(GuessTextCode, WeighsWordsAccentsAndArt) {
  struct Case {
    const char* bytes;
    DosCodePage tie;
    TextCode expected;
  } cases[] = {
      // UTF-8 only where it holds a sequence; ASCII goes to the tie.
      {"plain text", DosCodePage::k866, TextCode::k866},
      {"plain text", DosCodePage::k437, TextCode::k437},
      {"\xEF\xBB\xBF" "box \xE2\x95\x90", DosCodePage::k866, TextCode::kUtf8},
      // A lead byte without its sequence, an overlong form, a surrogate: no UTF-8.
      {"\xC3 caf\x82", DosCodePage::k866, TextCode::k437},
      {"\xC0\xAF\xC0\xAF", DosCodePage::k437, TextCode::k437},
      {"\xED\xA0\x80\x8F\xE0\xE1", DosCodePage::k437, TextCode::k866},
      // "Программа" against "café" and "à" as a word; box drawing speaks for 437.
      {"\x8F\xE0\xAE\xA3\xE0\xA0\xAC\xAC\xA0 caf\x82", DosCodePage::k437, TextCode::k866},
      {"caf\x82 na\x8Bve \x85 toi", DosCodePage::k866, TextCode::k437},
      {"\xC9\xCD\xCD\xBB \xDB\xDB", DosCodePage::k866, TextCode::k437},
      // A Russian text in a frame stays Russian.
      {"\xBA \x92\xA5\xAA\xE1\xE2 \xA8 \xE4\xA0\xA9\xAB \xBA\xC8\xCD\xCD\xCD\xCD\xBC",
       DosCodePage::k437, TextCode::k866},
      // Bytes that speak for neither (symbols of both pages' top row): the tie.
      {"\xFE \xF9 \xFA", DosCodePage::k866, TextCode::k866},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(GuessTextCode(c.bytes, c.tie), c.expected) << c.bytes;
  }
}

std::string Shown(const std::string& line, bool colours, ColourState& state) {
  ShownText shown;
  TakeShownText(line, 13, colours, state, shown);
  return ShownHtml(shown, 0, shown.text.size(), 0, TextCode::k437);
}

TEST(TakeShownText, ColourCodesBecomeSpans) {
  struct Case {
    const char* line;
    const char* coloured;
    const char* plain;
  } cases[] = {
      {"no codes <b>", "no codes &lt;b&gt;", "no codes &lt;b&gt;"},
      {"\x1b[1;33mhi\x1b[0m there\n",
       "<span class=\"f14 b0\">hi</span><span class=\"f7 b0\"> there</span>\n", "hi there\n"},
      {"\x1b[44;31mx\x1b[2Jy\x1b[93;105mz",
       "<span class=\"f4 b1\">xy</span><span class=\"f14 b13\">z</span>", "xyz"},
      {"\x1b[5;31mblink\x1b[25m", "<span class=\"f4 b0\">blink</span>", "blink"},
      {"\x1b[38;5;196;32mg\x1b[?25h", "<span class=\"f2 b0\">g</span>", "g"},
      {"@X1Fwhite on blue@X8eyellow", "<span class=\"f15 b1\">white on blue</span>"
       "<span class=\"f14 b0\">yellow</span>", "white on blueyellow"},
      {"@XZZ stays @X0", "@XZZ stays @X0", "@XZZ stays @X0"},
      {"\x1b[31m\tT\r\n", "<span class=\"f4 b0\">   T</span>\n", "   T\n"},
      {"\xDB\x1b[1mA", "\xE2\x96\x88"
       "<span class=\"f15 b0\">A</span>", "\xE2\x96\x88" "A"},
  };
  for (const Case& c : cases) {
    ColourState coloured, plain;
    EXPECT_EQ(Shown(c.line, true, coloured), c.coloured) << c.line;
    EXPECT_EQ(Shown(c.line, false, plain), c.plain) << c.line;
  }
}

TEST(TakeShownText, ColourGoesOnToTheNextLine) {
  ColourState state;
  EXPECT_EQ(Shown("\x1b[32mgreen\n", true, state), "<span class=\"f2 b0\">green</span>\n");
  EXPECT_EQ(Shown("still", true, state), "<span class=\"f2 b0\">still</span>");
}

// One look at a list line tells what its readers must do with it; a CR before the line end
// goes where nothing else needs cleaning. Bytes are found in and after whole words of eight.
TEST(LookAtLine, TellsWhatALineHolds) {
  constexpr unsigned C = kLineCleaned, K = kLineCode, H = kLineHigh, T = kLineControl;
  struct Case {
    std::string line;
    unsigned held;
    std::string after;
  } cases[] = {
      {"FILE.ZIP   plain text of a line\r\n", 0, "FILE.ZIP   plain text of a line\n"},
      {"plain\n", 0, "plain\n"},
      {"\r\n", 0, "\n"},
      {"no line end", 0, "no line end"},
      {"a lone CR at the end\r", C, "a lone CR at the end\r"},
      {"two CRs\r\r\n", C, "two CRs\r\r\n"},
      {"a tab after eight\tbytes\r\n", C, "a tab after eight\tbytes\r\n"},
      {"an escape at nine\x1b[1m\r\n", C, "an escape at nine\x1b[1m\r\n"},
      {std::string("a zero\0byte\n", 13), C, std::string("a zero\0byte\n", 13)},
      {"mail@host.example\r\n", K, "mail@host.example\n"},
      {"twelve bytes\x8e\r\n", H, "twelve bytes\x8e\n"},
      {"\x8e", H, "\x8e"},
      {"a control \x01 and \x9f\r\n", T | H, "a control \x01 and \x9f\n"},
      {"@\t\xff\x10", K | C | H | T, "@\t\xff\x10"},
  };
  for (Case& c : cases) {
    std::string line = c.line;
    EXPECT_EQ(LookAtLine(line), c.held) << c.line;
    EXPECT_EQ(line, c.after) << c.line;
  }
}

// A cut inside a coloured run ends its span there; a line end inside a run stands between two
// spans of its colour.
TEST(ShownHtml, CutsAndLineEndsInsideAColour) {
  struct Case {
    const char* line;
    std::size_t length;
    const char* html;
  } cases[] = {
      {"ab\x1b[31mcd\nef", 3, "ab<span class=\"f4 b0\">c</span>"},
      {"\x1b[31mab\ncd", 5, "<span class=\"f4 b0\">ab</span>\n<span class=\"f4 b0\">cd</span>"},
      {"\x1b[31mab\n\ncd", 4, "<span class=\"f4 b0\">ab</span>\n\n"},
      {"ab\x1b[31m", 2, "ab"},
  };
  for (const Case& c : cases) {
    ColourState state;
    ShownText shown;
    TakeShownText(c.line, 0, true, state, shown);
    EXPECT_EQ(ShownHtml(shown, 0, c.length, 0, TextCode::k437), c.html) << c.line;
  }
}

// Bytes taken out of a shown line take their colours with them; the runs on either side join
// where their colours are the same, and no empty span is left.
TEST(ShownText, EraseKeepsEachColourWithItsBytes) {
  struct Case {
    const char* line;
    std::size_t at;
    std::size_t length;
    const char* html;
  } cases[] = {
      {"ab\x1b[31mcd", 1, 2, "a<span class=\"f4 b0\">d</span>"},
      {"ab\x1b[31mcd", 2, 2, "ab"},
      {"\x1b[31mab\x1b[32mcd\x1b[31mef", 2, 2, "<span class=\"f4 b0\">abef</span>"},
      {"x\x1b[31my\x1b[32mz\x1b[0mw", 1, 2, "x<span class=\"f7 b0\">w</span>"},
      {" \xEF\xBB\xBF\x1b[33mart", 1, 3, " <span class=\"f6 b0\">art</span>"},
      {"\x1b[31m\xEF\xBB\xBF" "red", 0, 3, "<span class=\"f4 b0\">red</span>"},
  };
  for (const Case& c : cases) {
    ColourState state;
    ShownText shown;
    TakeShownText(c.line, 0, true, state, shown);
    shown.Erase(c.at, c.length);
    EXPECT_EQ(ShownHtml(shown, 0, shown.text.size(), 0, TextCode::k437), c.html) << c.line;
  }
}

}  // namespace
}  // namespace lomarix
