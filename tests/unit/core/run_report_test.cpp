/*
 * Checks that a run report is line-based text whose layout no file name can disturb. ReportField
 * escapes one field at a time, while RunReport gathers events from Begin on and Finish returns the
 * whole text with its totals. Notes about a file are given before the FileListed call for it but
 * printed after its line, so the order of calls matters.
 */
#include "core/run_report.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace lomarix {
namespace {

TEST(RunReport, FieldsCannotBreakALineOrAField) {
  struct {
    const char* why;
    // A std::string rather than a C string, because the last row holds a zero byte: the explicit
    // length of 3 keeps the b behind it.
    std::string text;
    std::string field;
  } cases[] = {
      {"a plain name stays", "GAME.ZIP", "GAME.ZIP"},
      {"code page bytes stay", "\x8f\xe0\xa8.TXT", "\x8f\xe0\xa8.TXT"},
      {"a newline cannot start a line of its own", "a\nfile X.ZIP archive",
       "a\\x0afile\\x20X.ZIP\\x20archive"},
      {"blank, CR, tab, DEL", "a b\r\t\x7f", "a\\x20b\\x0d\\x09\\x7f"},
      {"a backslash is escaped too, so that escapes read back", "a\\x20", "a\\x5cx20"},
      {"a zero byte", std::string("a\0b", 3), "a\\x00b"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    EXPECT_EQ(c.field, ReportField(c.text));
  }
}

TEST(RunReport, NotesFollowTheirFileAndTotalsCountThem) {
  // Without Begin the report stays disabled, and FileListed then does not even remember the name.
  RunReport off;
  off.FileListed("A.ZIP", DescriptionSource::kNone);
  EXPECT_FALSE(off.enabled());
  EXPECT_TRUE(off.listed().empty());

  RunReport report;
  report.Begin("/srv/files/area 1", "files.bbs", "");
  // The member waits for the next FileListed call and becomes the last word of the GAME.ZIP line.
  report.NoteMember("file_id.diz");
  report.FileListed("GAME.ZIP", DescriptionSource::kArchive);
  report.ArchiverError("BAD.ARJ", "file_id.diz", "/usr/bin/7zz");
  report.FileListed("BAD.ARJ", DescriptionSource::kOldList);
  report.TimeLimit("SLOW.ARJ", "file_id.diz", "/usr/bin/7z", 60);
  report.FileListed("SLOW.ARJ", DescriptionSource::kNone);
  report.GaveNothing("LOCKED.ZIP", NothingReason::kEncrypted);
  report.FileListed("LOCKED.ZIP", DescriptionSource::kNone);
  report.GaveNothing("CUT.ZIP", NothingReason::kDamaged);
  report.FileListed("CUT.ZIP", DescriptionSource::kOldList);
  report.Skipped("a very long name.zip", "long-name");
  report.FileListed("INFO.NFO", DescriptionSource::kDescriptionFile);
  // A member noted for one file is not carried to the next.
  report.Unreadable("PLAIN.BIN");
  report.FileListed("PLAIN.BIN", DescriptionSource::kNone);
  // The old entry spans two lines, and escaping its CR LF pairs as \x0d\x0a keeps it within one
  // field of one report line.
  report.Dropped("OLD.ZIP", "gone", "OLD.ZIP  An old\\game\r\n  for DOS\r\n");
  // The totals have to add up: 7 files are 4 dized (1 archive, 1 description-file, 2 old-list)
  // plus 3 none. Skipped and dropped names are not among the 7, and counters still at zero are
  // printed too.
  EXPECT_EQ(
      "lomarix report 1\n"
      "area /srv/files/area\\x201\n"
      "list files.bbs\n"
      "old-list none\n"
      "file GAME.ZIP archive file_id.diz\n"
      "file BAD.ARJ old-list\n"
      "archiver-error BAD.ARJ file_id.diz /usr/bin/7zz\n"
      "file SLOW.ARJ none\n"
      "time-limit SLOW.ARJ file_id.diz /usr/bin/7z 60\n"
      "file LOCKED.ZIP none\n"
      "nothing LOCKED.ZIP encrypted\n"
      "file CUT.ZIP old-list\n"
      "nothing CUT.ZIP damaged\n"
      "skipped a\\x20very\\x20long\\x20name.zip long-name\n"
      "file INFO.NFO description-file\n"
      "file PLAIN.BIN none\n"
      "unreadable PLAIN.BIN\n"
      "dropped OLD.ZIP gone OLD.ZIP\\x20\\x20An\\x20old\\x5cgame\\x0d\\x0a"
      "\\x20\\x20for\\x20DOS\\x0d\\x0a\n"
      "total files 7\n"
      "total dized 4\n"
      "total archive 1\n"
      "total description-file 1\n"
      "total old-list 2\n"
      "total none 3\n"
      "total archiver-error 1\n"
      "total time-limit 1\n"
      "total no-member 0\n"
      "total empty-member 0\n"
      "total encrypted 1\n"
      "total damaged 1\n"
      "total wrong-format 0\n"
      "total too-large 0\n"
      "total unknown 0\n"
      "total skipped 1\n"
      "total dropped 1\n"
      "total unreadable 1\n"
      "end\n",
      report.Finish());
  // Names come back in the order of the FileListed calls, without those that were only skipped or
  // dropped.
  EXPECT_EQ((std::vector<std::string>{"GAME.ZIP", "BAD.ARJ", "SLOW.ARJ", "LOCKED.ZIP", "CUT.ZIP",
                                      "INFO.NFO", "PLAIN.BIN"}),
            report.listed());
}

}  // namespace
}  // namespace lomarix
