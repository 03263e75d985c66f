/*
 * Feeds configuration texts from memory through the line reader into the parser and checks the
 * settings, the format table and the status that come out. Each text gets a new reader, new
 * settings and a cleared table, so no case depends on the one before. A text ends as accepted, as
 * refused with the offending line, or as having no format. Because of the last, tests of single
 * settings put an ARCHIVE line first. The final test looks names up in a table filled by the
 * parser.
 */
#include "config/config_reader.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "config/format_table.h"
#include "config/settings.h"
#include "platform/facts.h"
#include "util/text_file.h"

namespace lomarix {
namespace {

// All that one parse leaves behind. The settings start from their own defaults, so a case without
// a key shows the value used when the key is missing.
struct Parsed {
  Settings settings;
  FormatTable formats;
  ConfigResult result;
};

Parsed Parse(const std::string& text) {
  Parsed parsed;
  // Starts from an empty table, in which Find matches nothing.
  parsed.formats.Clear();
  LineReader reader;
  reader.OpenMemory(text, FileMode::kText);
  parsed.result = ParseConfiguration(reader, parsed.settings, parsed.formats);
  return parsed;
}

// One format so that the file is accepted; the line under test follows it.
constexpr char kFormat[] = "ARCHIVE=ZIP\n";

// One case of SettingLines: "lines" follows kFormat, and "check" runs only when the whole text was
// accepted.
struct LineCase {
  const char* why;
  std::string lines;
  std::function<void(const Parsed&)> check;
};

TEST(ConfigReader, SettingLines) {
  if (platform::DosFileSystem()) GTEST_SKIP() << "POSIX path rules; tests/windows has the DOS ones";
  // Numbers are cut to the width of their field where no range is checked: ALLIGN=65537 gives
  // 65537 - 65536 = 1, and LOCKWAIT=4294967297 gives 1 after 2^32 is taken off. Both read digits
  // up to the first other character, so "40x" is 40 and "25s" is 25, while TIMELIMIT=60s is
  // refused in UnrecognisedLines.
  const LineCase cases[] = {
      {"TMPDIR gets a separator", "TMPDIR=/var/tmp/lx\n",
       [](const Parsed& p) {
         EXPECT_EQ("/var/tmp/lx/", p.settings.tmp_dir);
         EXPECT_TRUE(p.settings.tmp_dir_configured);
       }},
      {"TMPDIR with backslashes and its own", "TMPDIR=  \\var\\work\\  ; comment\n",
       [](const Parsed& p) { EXPECT_EQ("/var/work/", p.settings.tmp_dir); }},
      {"empty TMPDIR leaves it unset", "TMPDIR=\n",
       [](const Parsed& p) { EXPECT_FALSE(p.settings.tmp_dir_configured); }},
      {"DIZCACHE, a path like the others", "DIZCACHE=\\var\\cache\\area1.dzc ; nightly\n",
       [](const Parsed& p) { EXPECT_EQ("/var/cache/area1.dzc", p.settings.diz_cache); }},
      {"no DIZCACHE: no cache", "",
       [](const Parsed& p) { EXPECT_TRUE(p.settings.diz_cache.empty()); }},
      {"WORKERS, and one when it is not set", "WORKERS=8\n",
       [](const Parsed& p) { EXPECT_EQ(8u, p.settings.workers); }},
      {"no WORKERS: one", "", [](const Parsed& p) { EXPECT_EQ(1u, p.settings.workers); }},
      {"BBSFILE", "BBSFILE=\\lists\\area1.bbs\n",
       [](const Parsed& p) { EXPECT_EQ("/lists/area1.bbs", p.settings.bbs_file); }},
      {"REPORTFILE is a path; empty leaves it", "REPORTFILE=\\var\\log\\a1.rpt ; x\nREPORTFILE=\n",
       [](const Parsed& p) { EXPECT_EQ("/var/log/a1.rpt", p.settings.report_file); }},
      {"letters are upper-cased first characters",
       "FILESIZE=kilo\nFILEDATE=yes\nSORTFILES=yes\nHIDESTDOUT=n\nDIZLEFT=y\nCREATEBAKDESC=y\n"
       "INDEX_CP=d\n",
       [](const Parsed& p) {
         // Only the first letter counts: "kilo" is read as K and "yes" as Y.
         EXPECT_EQ(SizeColumn::kKilobytes, p.settings.file_size);
         EXPECT_TRUE(p.settings.file_date);
         EXPECT_TRUE(p.settings.sort_files);
         EXPECT_FALSE(p.settings.hide_stdout);
         EXPECT_TRUE(p.settings.diz_left);
         EXPECT_TRUE(p.settings.create_bak_desc);
         EXPECT_EQ('D', p.settings.index_cp);
       }},
      {"a letter other than Y or N: off, but the backup is kept and no size column shown",
       "FILESIZE=b\nFILESIZE=x\nFILEDATE=x\nSORTFILES=x\nHIDESTDOUT=x\nDIZLEFT=x\n"
       "CREATEBAKDESC=x\n",
       [](const Parsed& p) {
         // FILESIZE=b comes first so that the unknown letter is seen to reset the column, not
         // merely to leave it alone.
         EXPECT_EQ(SizeColumn::kNone, p.settings.file_size);
         EXPECT_FALSE(p.settings.file_date);
         EXPECT_FALSE(p.settings.sort_files);
         // The default is on, so the unknown letter really turns this one off.
         EXPECT_FALSE(p.settings.hide_stdout);
         EXPECT_FALSE(p.settings.diz_left);
         // The odd one out: the default is off, and an unknown letter turns it on.
         EXPECT_TRUE(p.settings.create_bak_desc);
       }},
      {"the defaults", "",
       [](const Parsed& p) {
         // No line but ARCHIVE=ZIP was read, so these are the values that hold for a minimal
         // configuration.
         EXPECT_EQ(SizeColumn::kNone, p.settings.file_size);
         EXPECT_FALSE(p.settings.file_date);
         EXPECT_FALSE(p.settings.sort_files);
         EXPECT_TRUE(p.settings.hide_stdout);
         EXPECT_FALSE(p.settings.diz_left);
         EXPECT_FALSE(p.settings.create_bak_desc);
         EXPECT_EQ('W', p.settings.index_cp);
       }},
      {"USERSTRING is one word", "USERSTRING=Hello World\n",
       [](const Parsed& p) { EXPECT_EQ("Hello", p.settings.user_string); }},
      {"ALLIGN numbers", "ALLIGN=40x\n", [](const Parsed& p) { EXPECT_EQ(40, p.settings.allign); }},
      {"ALLIGN in 16 bits", "ALLIGN=65537\n",
       [](const Parsed& p) { EXPECT_EQ(1, p.settings.allign); }},
      {"empty ALLIGN leaves it", "ALLIGN=30\nALLIGN=\n",
       [](const Parsed& p) { EXPECT_EQ(30, p.settings.allign); }},
      {"TIMELIMIT in seconds", "TIMELIMIT=5 ; short\n",
       [](const Parsed& p) { EXPECT_EQ(5u, p.settings.time_limit); }},
      {"TIMELIMIT with leading zeros within its five digits", "TIMELIMIT=00090\n",
       [](const Parsed& p) { EXPECT_EQ(90u, p.settings.time_limit); }},
      {"WORKERS with a leading zero", "WORKERS=08\n",
       [](const Parsed& p) { EXPECT_EQ(8u, p.settings.workers); }},
      {"LOCKWAIT numbers up to the first other character", "LOCKWAIT=25s\n",
       [](const Parsed& p) { EXPECT_EQ(25u, p.settings.lock_wait); }},
      {"LOCKWAIT of 0", "LOCKWAIT=0\n",
       [](const Parsed& p) { EXPECT_EQ(0u, p.settings.lock_wait); }},
      {"LOCKWAIT in 32 bits", "LOCKWAIT=4294967297\n",
       [](const Parsed& p) { EXPECT_EQ(1u, p.settings.lock_wait); }},
      {"empty paths and user string leave them",
       "BBSFILE=x.bbs\nBBSFILE=\nREPORTFILE=\n"
       "USERSTRING=me\nUSERSTRING=\n",
       [](const Parsed& p) {
         // An empty value leaves the earlier one in place, and a relative path stays relative.
         EXPECT_EQ("x.bbs", p.settings.bbs_file);
         EXPECT_EQ("", p.settings.report_file);
         EXPECT_EQ("me", p.settings.user_string);
       }},
      {"USERSTRING of 79 characters", "USERSTRING=" + std::string(79, 'u') + "\n",
       [](const Parsed& p) { EXPECT_EQ(std::string(79, 'u'), p.settings.user_string); }},
      {"INDEX_CP takes any letter, upper-cased", "INDEX_CP=iso\n",
       [](const Parsed& p) { EXPECT_EQ('I', p.settings.index_cp); }},
      {"the index page's keys", "INDEX_TIE_CP=u\nINDEX_COLORS=n\nTEMPLATE=pages\\utf8.htm\n",
       [](const Parsed& p) {
         // The letter is upper-cased like INDEX_CP's, and TEMPLATE has its backslashes turned like
         // the other paths.
         EXPECT_EQ('U', p.settings.index_tie_cp);
         EXPECT_FALSE(p.settings.index_colors);
         EXPECT_EQ("pages/utf8.htm", p.settings.template_file);
       }},
      {"without them: the tie to 437, colours shown, the template beside", "",
       [](const Parsed& p) {
         EXPECT_EQ('I', p.settings.index_tie_cp);
         EXPECT_TRUE(p.settings.index_colors);
         EXPECT_EQ("", p.settings.template_file);
       }},
      {"TIMELIMIT up to a day", "TIMELIMIT=86400\n",
       [](const Parsed& p) { EXPECT_EQ(86400u, p.settings.time_limit); }},
      {"later lines win", "FILESIZE=B\nFILESIZE=K\n",
       [](const Parsed& p) { EXPECT_EQ(SizeColumn::kKilobytes, p.settings.file_size); }},
      {"ALTDIZ grows after file_id.diz", "altdiz=desc.sdi,info.txt\nALTDIZ=a.txt\n",
       [](const Parsed& p) {
         // Each ALTDIZ line adds to the list, and file_id.diz stays in front. This key may be in
         // lower case, unlike TMPDIR.
         EXPECT_EQ((std::vector<std::string>{"file_id.diz", "desc.sdi", "info.txt", "a.txt"}),
                   p.settings.alt_diz);
       }},
      {"an empty part ends the value", "ALTDIZ=a.txt,,b.txt\nALTDIZ=,c.txt\nALTDIZ=d.txt;x\n",
       [](const Parsed& p) {
         // "a.txt,,b.txt" stops at the empty part and adds only a.txt; ",c.txt" starts with one
         // and adds nothing; in "d.txt;x" the semicolon starts a comment.
         EXPECT_EQ((std::vector<std::string>{"file_id.diz", "a.txt", "d.txt"}),
                   p.settings.alt_diz);
       }},
      {"EXCEPTFILE upper-cased, blanks kept", "EXCEPTFILE=*.bak, files.*\n",
       [](const Parsed& p) {
         // Must hold before the optional is read below. A failed ASSERT leaves only this lambda,
         // which is enough as the check is the last step of its case.
         ASSERT_TRUE(p.settings.except_patterns.has_value());
         // Only the comma separates patterns, so the blank after it becomes part of the second
         // one.
         EXPECT_EQ((std::vector<std::string>{"*.BAK", " FILES.*"}), *p.settings.except_patterns);
       }},
      {"empty EXCEPTFILE removes all", "EXCEPTFILE=*.bak\nEXCEPTFILE=\n",
       [](const Parsed& p) { EXPECT_FALSE(p.settings.except_patterns.has_value()); }},
      {"a second EXCEPTFILE replaces the first, it does not add",
       "EXCEPTFILE=FILES.BBS,FILES.BAK\nEXCEPTFILE=*.tmp\n",
       [](const Parsed& p) {
         ASSERT_TRUE(p.settings.except_patterns.has_value());
         // Unlike ALTDIZ, the key starts a new list each time.
         EXPECT_EQ((std::vector<std::string>{"*.TMP"}), *p.settings.except_patterns);
       }},
      {"built-in reader on, in either case, with a comment", "BUILTINREAD=y ; on\n",
       [](const Parsed& p) { EXPECT_TRUE(p.settings.builtin_read); }},
      {"built-in reader off again", "BUILTINREAD=Y\nBUILTINREAD=N\n",
       [](const Parsed& p) { EXPECT_FALSE(p.settings.builtin_read); }},
      {"built-in reader off without the key", "",
       [](const Parsed& p) { EXPECT_FALSE(p.settings.builtin_read); }},
      {"terminators", "TERMINATOR=-\nTERMINATOR=---\n",
       [](const Parsed& p) {
         // A terminator of one character is kept in "single"; for a longer one "single" is '\0'
         // and the characters are in "text". The size is asserted first because the lines below
         // index the vector.
         ASSERT_EQ(2u, p.settings.terminators.size());
         EXPECT_EQ('-', p.settings.terminators[0].single);
         EXPECT_EQ('\0', p.settings.terminators[1].single);
         EXPECT_EQ("---", p.settings.terminators[1].text);
       }},
  };
  for (const LineCase& c : cases) {
    SCOPED_TRACE(c.why);
    Parsed p = Parse(std::string(kFormat) + c.lines);
    // Ends the test at the first refused text and prints the line that was refused.
    ASSERT_EQ(ConfigStatus::kOk, p.result.status) << p.result.bad_line;
    c.check(p);
  }
}

TEST(ConfigReader, FormatLines) {
  // One text for the whole table, as the order of lines matters here: PACKER, ADD, UNPACKER and
  // EXTRACT belong to the ARCHIVE line before them, and F_ lines to the last F_EXT group, even
  // with an ARCHIVE line in between.
  Parsed p = Parse(
      "ARCHIVE=zip\n"
      "PACKER=/usr/bin/zip\n"
      "ADD=-j -q\n"
      "ARCHIVE=ARJ\n"
      "UNPACKER=/usr/bin/Arj\n"
      "EXTRACT=e -y\n"
      "F_EXT=txt,doc\n"
      "F_SIZE=300\n"
      "F_SEEK=-2000\n"
      "F_BEGIN=Description:,Desc:\n"
      "F_END=End\n"
      "F_CP=w\n"
      "ARCHIVE=7Z\n"
      "F_size=-1\n");
  ASSERT_EQ(ConfigStatus::kOk, p.result.status) << p.result.bad_line;
  // zip, ARJ, TXT, DOC and 7Z: F_EXT=txt,doc makes one entry for each extension.
  ASSERT_EQ(5, p.formats.count);
  const FormatEntry& zip = p.formats.entries[0];
  // ARCHIVE keeps the case as written, while F_EXT upper-cases, as TXT below shows.
  EXPECT_EQ("zip", zip.extension);
  EXPECT_EQ(FormatKind::kArchive, zip.kind);
  EXPECT_EQ("/usr/bin/zip", zip.packer);
  EXPECT_EQ("/usr/bin/zip", zip.unpacker);  // taken from PACKER, case kept
  EXPECT_EQ("-j -q", zip.add);
  EXPECT_EQ("/usr/bin/Arj", p.formats.entries[1].unpacker);
  // Filling in works one way only: PACKER also sets a missing unpacker, but UNPACKER does not set
  // the packer.
  EXPECT_EQ("", p.formats.entries[1].packer);
  const FormatEntry& txt = p.formats.entries[2];
  EXPECT_EQ("TXT", txt.extension);
  EXPECT_EQ(FormatKind::kDescriptionFile, txt.kind);
  // The size is kept in 8 bits, so -1 becomes 255; it replaces the 300 given earlier.
  EXPECT_EQ(255, txt.f_size);  // the later F_SIZE=-1 after ARCHIVE=7Z still applies to the group
  // The seek position keeps its sign and is not cut to 8 bits.
  EXPECT_EQ(-2000, txt.f_seek);
  EXPECT_EQ((std::vector<std::string>{"Description:", "Desc:"}), txt.f_begin);
  EXPECT_EQ((std::vector<std::string>{"End"}), txt.f_end);
  EXPECT_EQ('W', txt.f_cp);
  EXPECT_EQ("DOC", p.formats.entries[3].extension);
  // DOC points to TXT, entry 2, the first of its group. The group's F_ lines are stored there, so
  // DOC's own f_size below stays at the default of 25.
  EXPECT_EQ(2, p.formats.entries[3].group_link);
  EXPECT_EQ(25, p.formats.entries[3].f_size);
  // The first entry of a group has no link itself.
  EXPECT_EQ(kNoGroup, txt.group_link);
}

TEST(ConfigReader, NumbersAndCodePage) {
  // 300 is cut to 8 bits: 300 - 256 = 44. Text without digits gives 0 instead of being refused.
  // F_CP takes the very first character, here a blank, and an empty value leaves it unset.
  struct {
    const char* line;
    int f_size;
    char f_cp;
  } cases[] = {
      {"F_SIZE=300", 44, '\0'},
      {"F_SIZE=abc", 0, '\0'},
      {"F_CP= W", 25, ' '},
      {"F_CP=", 25, '\0'},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    // A description-file group alone is enough for the text to be accepted; no ARCHIVE line is
    // needed.
    Parsed p = Parse(std::string("F_EXT=txt\n") + c.line + "\n");
    ASSERT_EQ(ConfigStatus::kOk, p.result.status);
    EXPECT_EQ(c.f_size, p.formats.entries[0].f_size);
    EXPECT_EQ(c.f_cp, p.formats.entries[0].f_cp);
  }
}

TEST(ConfigReader, UnrecognisedLines) {
  // Several rows are the other side of a value accepted in SettingLines: WORKERS takes 08 but not
  // 008, TIMELIMIT takes 00090 but not 000060, and USERSTRING takes 79 characters but not 80. So
  // the number of digits is limited as well as the value. PACKER after F_EXT is refused, although
  // an ARCHIVE line does not end an F_EXT group.
  struct {
    const char* why;
    std::string text;
    // The line as reported, after tabs are expanded and the comment is cut: the tab after "FOO"
    // fills up to column 8 and gives five blanks. A leading blank is kept. nullptr leaves the text
    // unchecked.
    const char* bad_line;
  } cases[] = {
      {"word key in lower case", "ARCHIVE=ZIP\ntmpdir=/tmp\n", "tmpdir=/tmp"},
      {"blanks around the equals sign", "ARCHIVE=ZIP\nTMPDIR = /tmp\n", "TMPDIR = /tmp"},
      {"leading blank", "ARCHIVE=ZIP\n FILESIZE=B\n", " FILESIZE=B"},
      {"ALLIGN without a number", "ARCHIVE=ZIP\nALLIGN=x\n", "ALLIGN=x"},
      // A time limit that never stops a hung archiver, or stops every one, is refused.
      {"TIMELIMIT of 0", "ARCHIVE=ZIP\nTIMELIMIT=0\n", "TIMELIMIT=0"},
      {"TIMELIMIT above a day", "ARCHIVE=ZIP\nTIMELIMIT=86401\n", "TIMELIMIT=86401"},
      {"TIMELIMIT not a number", "ARCHIVE=ZIP\nTIMELIMIT=60s\n", "TIMELIMIT=60s"},
      {"empty TIMELIMIT", "ARCHIVE=ZIP\nTIMELIMIT=\n", "TIMELIMIT="},
      {"DIZCACHE without a path", "ARCHIVE=ZIP\nDIZCACHE=\n", "DIZCACHE="},
      {"WORKERS of 0", "ARCHIVE=ZIP\nWORKERS=0\n", "WORKERS=0"},
      {"INDEX_COLORS neither Y nor N", "ARCHIVE=ZIP\nINDEX_COLORS=yes\n", "INDEX_COLORS=yes"},
      {"TEMPLATE without a path", "ARCHIVE=ZIP\nTEMPLATE=\n", "TEMPLATE="},
      {"WORKERS above 64", "ARCHIVE=ZIP\nWORKERS=65\n", "WORKERS=65"},
      {"WORKERS not a number", "ARCHIVE=ZIP\nWORKERS=4x\n", "WORKERS=4x"},
      {"PACKER before any ARCHIVE", "PACKER=/usr/bin/zip\nARCHIVE=ZIP\n", "PACKER=/usr/bin/zip"},
      {"PACKER after a description-file group", "ARCHIVE=ZIP\nF_EXT=TXT\nPACKER=zip\n",
       "PACKER=zip"},
      {"F_SIZE before any group", "ARCHIVE=ZIP\nF_SIZE=3\n", "F_SIZE=3"},
      {"F_ line after an empty F_EXT", "F_EXT=TXT\nF_EXT=\nF_SIZE=3\n", "F_SIZE=3"},
      {"unknown key, tab expanded and trimmed", "ARCHIVE=ZIP\nFOO\tBAR  ; x\n", "FOO     BAR"},
      {"shortened key text", "ARCHIVE=ZIP\nTERMINATOR\n", "TERMINATOR"},
      {"empty one-letter value", "ARCHIVE=ZIP\nFILESIZE=\n", "FILESIZE="},
      {"empty terminator", "ARCHIVE=ZIP\nTERMINATOR=\n", "TERMINATOR="},
      {"archive without extension", "ARCHIVE=\n", "ARCHIVE="},
      {"extension too long", "ARCHIVE=ZIPX\n", "ARCHIVE=ZIPX"},
      {"group extension too long", "F_EXT=TXT,HTML\n", "F_EXT=TXT,HTML"},
      {"built-in reader with a word", "ARCHIVE=ZIP\nBUILTINREAD=Yes\n", "BUILTINREAD=Yes"},
      {"built-in reader with a number", "ARCHIVE=ZIP\nBUILTINREAD=1\n", "BUILTINREAD=1"},
      {"built-in reader without a value", "ARCHIVE=ZIP\nBUILTINREAD=\n", "BUILTINREAD="},
      {"built-in reader in lower case", "ARCHIVE=ZIP\nbuiltinread=Y\n", "builtinread=Y"},
      {"WORKERS of three digits", "ARCHIVE=ZIP\nWORKERS=008\n", "WORKERS=008"},
      {"TIMELIMIT of six digits", "ARCHIVE=ZIP\nTIMELIMIT=000060\n", "TIMELIMIT=000060"},
      {"LOCKWAIT without a number", "ARCHIVE=ZIP\nLOCKWAIT=\n", "LOCKWAIT="},
      {"LOCKWAIT below 0", "ARCHIVE=ZIP\nLOCKWAIT=-1\n", "LOCKWAIT=-1"},
      {"LOCKWAIT in lower case", "ARCHIVE=ZIP\nlockwait=5\n", "lockwait=5"},
      {"ADD before any ARCHIVE", "ADD=-j\nARCHIVE=ZIP\n", "ADD=-j"},
      {"UNPACKER after a description-file group", "ARCHIVE=ZIP\nF_EXT=TXT\nunpacker=unzip\n",
       "unpacker=unzip"},
      {"F_CP before any group", "ARCHIVE=ZIP\nF_CP=W\n", "F_CP=W"},
      {"empty letter of a yes/no key", "ARCHIVE=ZIP\nCREATEBAKDESC=\n", "CREATEBAKDESC="},
      {"user string too long", "ARCHIVE=ZIP\nUSERSTRING=" + std::string(80, 'u') + "\n", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    Parsed p = Parse(c.text);
    EXPECT_EQ(ConfigStatus::kBadLine, p.result.status);
    if (c.bad_line != nullptr) {
      EXPECT_EQ(c.bad_line, p.result.bad_line);
    }
  }
}

TEST(ConfigReader, MoreThanAHundredFormatsAreRefused) {
  std::string text;
  // Makes the extensions 0 to 100. The last has three characters, as ZIP has, so it is its number
  // in the table and not its length that gets it refused.
  for (int i = 0; i < 101; ++i) text += "ARCHIVE=" + std::to_string(i) + "\n";
  Parsed p = Parse(text);
  EXPECT_EQ(ConfigStatus::kBadLine, p.result.status);
  // The hundred lines from 0 to 99 were taken; this is the 101st.
  EXPECT_EQ("ARCHIVE=100", p.result.bad_line);
}

TEST(ConfigReader, TwentiethTerminatorStopsReading) {
  std::string text = "ARCHIVE=ZIP\n";
  // Makes t0 to t19, so the last of these lines is the twentieth terminator.
  for (int i = 0; i < 20; ++i) text += "TERMINATOR=t" + std::to_string(i) + "\n";
  // Neither line may be reached: the first would raise the format count to 2, the second would
  // make the text a bad one.
  text += "ARCHIVE=ARJ\nnonsense\n";
  Parsed p = Parse(text);
  EXPECT_EQ(ConfigStatus::kOk, p.result.status);
  // Stopping early is no error; the line at which it happened is handed back as a notice, and its
  // terminator is still stored.
  EXPECT_EQ("TERMINATOR=t19", p.result.notice);
  EXPECT_EQ(20u, p.settings.terminators.size());
  EXPECT_EQ(1, p.formats.count);

  // Without the first line the only ARCHIVE line comes after the stop, so no format has been read
  // when the parser ends.
  p = Parse(text.substr(std::string("ARCHIVE=ZIP\n").size()));
  EXPECT_EQ(ConfigStatus::kNoFormat, p.result.status);
}

TEST(ConfigReader, FilesWithoutFormatsFail) {
  EXPECT_EQ(ConfigStatus::kNoFormat, Parse("").result.status);
  // Valid settings do not make up for a missing format.
  EXPECT_EQ(ConfigStatus::kNoFormat, Parse("FILESIZE=B\nSORTFILES=Y\n").result.status);
}

TEST(ConfigReader, DosTextAndLongLines) {
  // The CR must go with the line end, or "ZIP" and a CR would be four characters, too long for an
  // extension. 0x1A ends a DOS text, so what follows it is not read.
  Parsed p = Parse("FILESIZE=B\r\nARCHIVE=ZIP\r\nUSERSTRING=last\x1A" "garbage line\n");
  ASSERT_EQ(ConfigStatus::kOk, p.result.status) << p.result.bad_line;
  EXPECT_EQ(SizeColumn::kBytes, p.settings.file_size);
  EXPECT_EQ("last", p.settings.user_string);

  // A 1500-character comment line arrives in two pieces; the second is a line of its own.
  p = Parse("ARCHIVE=ZIP\n;" + std::string(1022, 'c') + "FILEDATE=Y\n");
  ASSERT_EQ(ConfigStatus::kOk, p.result.status) << p.result.bad_line;
  // The semicolon and 1022 letters fill the first piece of 1023 characters. FILEDATE=Y therefore
  // starts the second piece and takes effect, although the text has no line end before it.
  EXPECT_TRUE(p.settings.file_date);

  // Tabs can make a line longer than its piece; nothing is cut.
  p = Parse("ARCHIVE=ZIP\nALTDIZ=" + std::string(100, '\t') + "x\n");
  ASSERT_EQ(ConfigStatus::kOk, p.result.status);
  // "ALTDIZ=" is 7 characters, so the first tab adds 1 blank to reach column 8 and the other 99
  // add 8 each: 1 + 792 = 793. Entry 0 is file_id.diz.
  EXPECT_EQ(std::string(793, ' ') + "x", p.settings.alt_diz[1]);
}

TEST(FormatTable, Find) {
  // The entries are ZIP 0, TXT 1, DOC 2 and zip 3, so that both a group and a repeated extension
  // can be looked up.
  Parsed p = Parse("ARCHIVE=ZIP\nF_EXT=TXT,DOC\nF_EXT=zip\n");
  ASSERT_EQ(ConfigStatus::kOk, p.result.status);
  struct {
    const char* name;
    // README.DOC gives 1, not 2, because a member of a group is answered with the group's first
    // entry. PROGRAM.ZIP gives 0, not 3, because the first match wins. A name with two dots has no
    // format, even when it ends in a known extension, as A.B.TXT does.
    std::uint8_t index;
  } cases[] = {
      {"README.DOC", 1}, {"readme.doc", 1}, {"PROGRAM.ZIP", 0}, {"program.Zip", 0},
      {"README", kNoFormat}, {"README.", kNoFormat}, {"A.ZIPX", kNoFormat},
      {"A.TAR.GZ", kNoFormat}, {"A.B.TXT", kNoFormat},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.index, p.formats.Find(c.name));
  }
  FormatTable cleared;
  // Clear alone must leave a table that can be searched without a match.
  cleared.Clear();
  EXPECT_EQ(kNoFormat, cleared.Find("A.ZIP"));
}

}  // namespace
}  // namespace lomarix
