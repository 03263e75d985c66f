// Where the descriptions of a list start: the column its lines show, and where the text of
// one of its entry lines starts. For the readers of a list.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace lomarix {

struct ColumnLayout;
struct Settings;

constexpr std::uint16_t kNoColumn = 80;
// ALLIGN 0 without a detected column: no line reaches it, however long.
constexpr std::uint16_t kUnreachableColumn = 65535;

// The size and date columns a list plainly has. A word after an entry's name is passed over as
// a size or a date only where its list has that column; anywhere else it is the file's text.
struct ColumnWords {
  bool sizes = false;
  bool dates = false;
};

// Where each kind of line puts the descriptions of a list; kNoColumn where none did.
struct ColumnScan {
  std::uint16_t column = kNoColumn;        // as the readers of the list see it
  std::uint16_t continuation = kNoColumn;  // smallest indentation of a continuation line
  std::uint16_t entry = kNoColumn;         // smallest description start on an entry line
  ColumnWords words;
};

// Reads the list for its columns; false when it cannot be opened. The files its entries name
// lie in `files_dir` (empty: the working directory); their sizes and dates tell a size or date
// column from text.
bool ScanColumns(const std::string& path, const Settings& settings, const std::string& files_dir,
                 ColumnScan& scan);
// The same for the bytes of a list already read.
void ScanColumnsOf(const std::string& text, const Settings& settings,
                   const std::string& files_dir, ColumnScan& scan);

// The column the lookup in a previous list copies from.
std::uint16_t LookupColumn(const ColumnScan& scan, std::uint16_t allign,
                           std::uint16_t description_column);

// Where the text of an entry line (newline included, if any) starts, read at the list's
// column.
std::size_t EntryLineStart(const std::string& line, std::size_t column,
                           const std::string& user_string, ColumnWords words);

// On an entry line whose first word is a quoted name: the text after the closing quote and
// one blank, as file managers write it; npos when the line has another shape.
std::size_t QuotedEntryStart(const std::string& line);

// Where the text of an entry line starts when the entry is in the layout this program writes
// now and the list's column would cut its text; npos for every other line, which is read at
// the list's column. The whole entry is then read at the layout's own column.
std::size_t OwnLayoutStart(const std::string& line, std::size_t column, const ColumnLayout& layout,
                           const Settings& settings, ColumnWords words);

// Where the text of an entry line in the layout this program writes now starts when the list's
// column falls inside the columns before it, so that they never reach the description; npos
// for every other line, and for every line where the layout or the list has neither a size nor
// a date column. An entry without text, its last blank dropped by an editor, counts too.
std::size_t OwnColumnsStart(const std::string& line, std::size_t column, const ColumnLayout& layout,
                            const Settings& settings, ColumnWords words);

// With ALLIGN set and no continuation line that shows the list's column: where the text of an
// entry line written further left than the column starts, when the column would cut it; npos
// for every other line, which is read at the column.
std::size_t LeftEntryStart(const std::string& line, std::size_t column, const ColumnLayout& layout,
                           const Settings& settings, ColumnWords words);

// LONGNAMES: an entry line whose name is written in the long form, in double quotes or longer
// than a DOS name. `name` gets the name (without its quotes); npos for every other line.
std::size_t LongEntryNameEnd(const std::string& line, std::string& name);
// Where the text of such a line starts: after the name and the columns that follow it, in
// their places where the name leaves room, else after one blank each, as the list writes
// them now; where the line has another shape, past the blanks after the name and the size
// and date words of the list's columns. npos for every other line.
std::size_t LongEntryStart(const std::string& line, const ColumnLayout& layout,
                           const Settings& settings, ColumnWords words);

// The 0-based column at which the descriptions of the list start (13 to 79), or 80 when no
// line gives one. False when the list cannot be opened; the column is then left untouched.
bool DetectDescriptionColumn(const std::string& path, const Settings& settings,
                             std::uint16_t& column);

}  // namespace lomarix
