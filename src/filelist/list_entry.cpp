#include "filelist/list_entry.h"

#include <algorithm>
#include <cstdio>

#include "config/settings.h"
#include "core/fatal.h"
#include "core/run.h"
#include "filelist/list_line.h"

namespace lomarix {

EntryColumns::EntryColumns(const ColumnScan& scan, const Settings& settings,
                           const ColumnLayout& layout, bool column_text)
    : settings_(&settings),
      layout_(&layout),
      column_(LookupColumn(scan, settings.allign, layout.description_column)),
      words_(scan.words),
      allign_only_(settings.allign != 0 && scan.continuation >= kNoColumn),
      column_text_(column_text),
      entry_column_(column_) {}

std::size_t EntryColumns::Start(const std::string& line, bool quoted) {
  std::size_t start = TextStart(line, quoted);
  return column_text_ && !long_form_ ? std::max<std::size_t>(start, column_) : start;
}

std::size_t EntryColumns::TextStart(const std::string& line, bool quoted) {
  constexpr std::size_t kNone = std::string::npos;
  if (!IsEntryLine(line)) {
    if (!own_columns_) return entry_column_;
    // A further line indented less than the layout's column keeps its text.
    std::size_t blanks = 0;
    while (blanks < line.size() && line[blanks] == ' ') ++blanks;
    return std::min(entry_column_, std::max<std::size_t>(column_, blanks));
  }
  const Settings& settings = *settings_;
  const ColumnLayout& layout = *layout_;
  const std::size_t own_column = layout.description_column - 1u;
  entry_column_ = column_;
  own_columns_ = false;
  long_form_ = false;
  std::size_t start = kNone;
  // An entry of this program's long form, read in the layout it writes now.
  if (settings.long_names) {
    start = LongEntryStart(line, layout, settings, words_);
    if (start != kNone) {
      long_form_ = true;
      entry_column_ = own_column;
      return start;
    }
  }
  if (column_ == kUnreachableColumn) return column_;
  if (quoted) start = QuotedEntryStart(line);
  if (start == kNone) {
    start = OwnLayoutStart(line, column_, layout, settings, words_);
    // The whole entry is read at the column it was written at.
    if (start != kNone) entry_column_ = own_column;
  }
  if (start == kNone) {
    // The list's column falls inside the columns this program writes: they stay out.
    start = OwnColumnsStart(line, column_, layout, settings, words_);
    if (start != kNone) {
      entry_column_ = own_column;
      own_columns_ = true;
    }
  }
  if (start == kNone) {
    start = EntryLineStart(line, column_, settings.user_string, words_);
    // An entry line written left of a column that ALLIGN alone gives: read from its text
    // on. Its further lines, indented less than any column, are read as before.
    std::size_t left = start == column_ && allign_only_
                           ? LeftEntryStart(line, column_, layout, settings, words_)
                           : kNone;
    if (left != kNone) start = left;
  }
  return start;
}

EntryColumns ListEntryColumns(const Settings& settings, const ColumnLayout& layout,
                              bool column_text) {
  ColumnScan scan;
  if (!ScanColumns(settings.bbs_file, settings, std::string(), scan)) {
    std::printf("Error open %s", settings.bbs_file.c_str());
    ExitProgram(1);
  }
  if (scan.column < kNoColumn) {
    std::printf("Auto allign=%u\n", static_cast<unsigned>(scan.column + 1));
  }
  return EntryColumns(scan, settings, layout, column_text);
}

}  // namespace lomarix
