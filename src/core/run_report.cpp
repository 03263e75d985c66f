/*
 * Builds the run report as text while files are listed. Notes on a file wait in pending_ until
 * FileListed has written that file's own line to text_, and dropped entries wait in dropped_ until
 * Finish. The noting calls other than NoteMember also raise a count in totals_, from which Finish
 * writes the closing lines. Until Begin is called they return at once, so callers need no check of
 * their own.
 */
#include "core/run_report.h"

#include <cstdio>

namespace lomarix {

namespace {

// Indexed by DescriptionSource: the words must stay in the order of the enum.
const char* const kSourceWords[] = {"archive", "description-file", "old-list", "none", "tic"};
// Indexed by NothingReason, in the order of the enum.
const char* const kNothingWords[kNothingReasons] = {
    "no-member", "empty-member", "encrypted", "damaged", "wrong-format", "too-large", "unknown"};

void AddLine(std::string& text, const char* key, const std::string& value) {
  text += key;
  text += ' ';
  text += value;
  text += '\n';
}

void AddTotal(std::string& text, const char* what, std::size_t count) {
  AddLine(text, "total", std::string(what) + " " + std::to_string(count));
}

}  // namespace

std::string ReportField(const std::string& text) {
  std::string field;
  field.reserve(text.size());
  // Unsigned, so that bytes from 128 up are copied as they are; as negative values they would pass
  // the test for 32 and below.
  for (unsigned char c : text) {
    if (c <= 32 || c == 127 || c == '\\') {
      // Room for four characters and the closing zero: a blank becomes \x20, a backslash \x5c.
      char escaped[5];
      std::snprintf(escaped, sizeof escaped, "\\x%02x", c);
      field += escaped;
    } else {
      field += static_cast<char>(c);
    }
  }
  return field;
}

void RunReport::Begin(const std::string& area, const std::string& list,
                      const std::string& old_list) {
  enabled_ = true;
  text_ = std::string(kReportFirstWords) + "1\n";
  AddLine(text_, "area", ReportField(area));
  AddLine(text_, "list", ReportField(list));
  AddLine(text_, "old-list", old_list.empty() ? "none" : ReportField(old_list));
}

void RunReport::NoteMember(const std::string& member) {
  if (enabled_) member_ = member;
}

void RunReport::ArchiverError(const std::string& archive, const std::string& member,
                              const std::string& program) {
  if (!enabled_) return;
  ++totals_.archiver_errors;
  AddLine(pending_, "archiver-error",
          ReportField(archive) + " " + ReportField(member) + " " + ReportField(program));
}

void RunReport::TimeLimit(const std::string& archive, const std::string& member,
                          const std::string& program, unsigned seconds) {
  if (!enabled_) return;
  ++totals_.time_limits;
  AddLine(pending_, "time-limit",
          ReportField(archive) + " " + ReportField(member) + " " + ReportField(program) + " " +
              std::to_string(seconds));
}

void RunReport::GaveNothing(const std::string& archive, NothingReason reason) {
  if (!enabled_) return;
  std::size_t index = static_cast<std::size_t>(reason);
  ++totals_.nothing[index];
  AddLine(pending_, "nothing", ReportField(archive) + " " + kNothingWords[index]);
}

void RunReport::Unreadable(const std::string& name) {
  if (!enabled_) return;
  ++totals_.unreadable;
  AddLine(pending_, "unreadable", ReportField(name));
}

void RunReport::FileListed(const std::string& name, DescriptionSource source) {
  if (!enabled_) return;
  std::size_t index = static_cast<std::size_t>(source);
  ++totals_.by_source[index];
  std::string value = ReportField(name) + " " + kSourceWords[index];
  // Only these two sources name a member, so NoteMember has to be called before FileListed.
  if (source == DescriptionSource::kArchive || source == DescriptionSource::kTic) {
    value += " " + ReportField(member_);
  }
  AddLine(text_, "file", value);
  // The notes go behind the file's line; clearing them and the member keeps them from showing up
  // under the next file.
  text_ += pending_;
  pending_.clear();
  member_.clear();
  listed_.push_back(name);
}

void RunReport::Skipped(const std::string& name, const char* reason) {
  if (!enabled_) return;
  ++totals_.skipped;
  AddLine(text_, "skipped", ReportField(name) + " " + reason);
}

void RunReport::Dropped(const std::string& name, const char* reason, const std::string& text) {
  if (!enabled_) return;
  ++totals_.dropped;
  // Kept apart from text_, so that dropped entries come after the file and skipped lines whenever
  // they are noted.
  AddLine(dropped_, "dropped", ReportField(name) + " " + reason + " " + ReportField(text));
}

// Appends to text_ itself, so a second call would write the totals and the end line again.
const std::string& RunReport::Finish() {
  // The report of a large area is megabytes: it is finished in place, not copied.
  text_ += dropped_;
  dropped_.clear();
  std::size_t listed = 0;
  for (std::size_t count : totals_.by_source) listed += count;
  // With 3 files from archives, 1 from the old list and 2 without a description, files is 6 and
  // dized 6 - 2 = 4.
  std::size_t none = totals_.by_source[static_cast<std::size_t>(DescriptionSource::kNone)];
  AddTotal(text_, "files", listed);
  AddTotal(text_, "dized", listed - none);
  // These four are written even when they are 0; the tic total alone depends on its count.
  for (std::size_t i = 0; i < 4; ++i) AddTotal(text_, kSourceWords[i], totals_.by_source[i]);
  // Only where tickets gave descriptions, so that reports without them read as before.
  std::size_t tic = totals_.by_source[static_cast<std::size_t>(DescriptionSource::kTic)];
  if (tic != 0) AddTotal(text_, "tic", tic);
  AddTotal(text_, "archiver-error", totals_.archiver_errors);
  AddTotal(text_, "time-limit", totals_.time_limits);
  for (std::size_t i = 0; i < kNothingReasons; ++i) {
    AddTotal(text_, kNothingWords[i], totals_.nothing[i]);
  }
  AddTotal(text_, "skipped", totals_.skipped);
  AddTotal(text_, "dropped", totals_.dropped);
  AddTotal(text_, "unreadable", totals_.unreadable);
  text_ += "end\n";
  return text_;
}

}  // namespace lomarix
