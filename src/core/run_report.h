// The run report: what the default mode did with each file, for scripts that check a nightly
// run. Collected as text while the run goes on, written as a whole at its end.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace lomarix {

// How every report begins, whatever the version of its format: a file that does not is no
// report that a run may replace.
constexpr char kReportFirstWords[] = "lomarix report ";

// kTic last: the totals of the older sources keep their places.
enum class DescriptionSource { kArchive, kDescriptionFile, kOldList, kNone, kTic };

// Why an archive gave no description, beside an archiver error and a time limit.
enum class NothingReason {
  kNoMember,     // it holds none of the description members
  kEmptyMember,  // it holds one, which gave no text
  kEncrypted,    // the member, or the archive's headers, are encrypted
  kDamaged,      // of its format, but damaged or cut before the member
  kWrongFormat,  // no archive of its extension's format
  kTooLarge,     // the member is larger than an unpacker may write
  kUnknown,      // this build cannot look into archives of its kind
};
constexpr std::size_t kNothingReasons = 7;

class RunReport {
 public:
  // Turns the report on; until then every note is dropped at once.
  void Begin(const std::string& area, const std::string& list, const std::string& old_list);
  bool enabled() const { return enabled_; }

  // The archive member (or the ticket) that gave the description of the file being listed.
  void NoteMember(const std::string& member);
  // Notes for the file being listed; they follow its own line.
  void ArchiverError(const std::string& archive, const std::string& member,
                     const std::string& program);
  void TimeLimit(const std::string& archive, const std::string& member, const std::string& program,
                 unsigned seconds);
  // The archive being listed gave no description, for this reason.
  void GaveNothing(const std::string& archive, NothingReason reason);
  // The file being listed could not be opened: listed with size 0.
  void Unreadable(const std::string& name);
  void FileListed(const std::string& name, DescriptionSource source);
  void Skipped(const std::string& name, const char* reason);
  // An old entry the new list does not hold, and its whole text.
  void Dropped(const std::string& name, const char* reason, const std::string& text);

  // The names listed so far, as stored, in list order.
  const std::vector<std::string>& listed() const { return listed_; }
  // Ends the report with the dropped entries and the totals, once; the whole text.
  const std::string& Finish();

 private:
  struct Totals {
    std::size_t by_source[5] = {};
    std::size_t archiver_errors = 0;
    std::size_t time_limits = 0;
    std::size_t nothing[kNothingReasons] = {};
    std::size_t skipped = 0;
    std::size_t dropped = 0;
    std::size_t unreadable = 0;
  };
  bool enabled_ = false;
  std::string text_;
  std::string pending_;  // notes for the file being listed
  std::string member_;
  std::string dropped_;
  std::vector<std::string> listed_;
  Totals totals_;
};

// A name, path or text as one field of a report line: bytes up to 32, 127 and '\' become
// \xHH, so that nothing can break a line or a field.
std::string ReportField(const std::string& text);

}  // namespace lomarix
