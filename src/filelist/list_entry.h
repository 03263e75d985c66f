// Where the text of each line of a list starts, as every reader of a list takes it: the list
// run looking up an old description, the add mode and the index page.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "filelist/list_columns.h"

namespace lomarix {

struct ColumnLayout;
struct Settings;

class EntryColumns {
 public:
  // The columns of a list as its scan found them, read in the layout configured now. With
  // `column_text` the reader shows the text left of the column apart (the index page), so an
  // entry is never read from further left than the column, but for a long name's.
  EntryColumns(const ColumnScan& scan, const Settings& settings, const ColumnLayout& layout,
               bool column_text = false);

  // The column the list is read at; kUnreachableColumn where nothing is read.
  std::uint16_t column() const { return column_; }
  // Where the text of a line starts. An entry line starts an entry (`quoted`: its name was
  // found inside the quotes of its first word); the entry's further lines are read at the
  // column it gives them.
  std::size_t Start(const std::string& line, bool quoted = false);
  // Whether the last entry line names a file in the long form (LONGNAMES).
  bool long_form() const { return long_form_; }

 private:
  std::size_t TextStart(const std::string& line, bool quoted);

  const Settings* settings_;
  const ColumnLayout* layout_;
  std::uint16_t column_;
  ColumnWords words_;
  bool allign_only_;  // ALLIGN gives the column: no continuation line shows one
  bool column_text_;
  std::size_t entry_column_;
  bool own_columns_ = false;  // the entry's own columns stood where the column fell
  bool long_form_ = false;
};

// The columns of BBSFILE for the modes that read the list: "Auto allign=%u" on the console
// when its lines show the column. Ends the program with "Error open %s" when the list cannot
// be opened.
EntryColumns ListEntryColumns(const Settings& settings, const ColumnLayout& layout,
                              bool column_text = false);

}  // namespace lomarix
