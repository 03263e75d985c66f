#include "filelist/list_columns.h"

#include <algorithm>
#include <cstring>

#include "core/run.h"
#include "util/text_file.h"
#include "util/text_lines.h"

namespace lomarix {

namespace {

// The column readers keep the 511-character line of the original list readers.
constexpr std::size_t kLineLimit = 512;
constexpr std::uint16_t kFirstColumn = 13;
// Once a column below this is known, a long list is not read past its first 256 lines.
constexpr std::uint16_t kEarlyStopColumn = 50;
constexpr std::size_t kEarlyStopLines = 256;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool AboveBlank(char c) { return static_cast<unsigned char>(c) > 32; }

bool UserStringAt(const char* line, std::size_t at, std::size_t end,
                  const std::string& user_string) {
  std::size_t length = user_string.size();
  if (length == 0 || end - at < length) return false;
  if (std::memcmp(line + at, user_string.data(), length) != 0) return false;
  return at + length == end || line[at + length] == ' ';
}

// Where a description would start on an entry line whose text ends at `end` (at least 13):
// sizes, dates and other words that begin with a digit are passed over, and so is the user
// string, which would otherwise be taken into the description and written again on every run.
// The list holds it once per entry; a description that begins with it keeps it.
std::size_t DescriptionStart(const char* line, std::size_t end, const std::string& user_string) {
  std::size_t at = kFirstColumn;
  bool user_string_seen = false;
  for (;;) {
    while (at < end && line[at] == ' ') ++at;
    if (at == end) return end;
    if (!user_string_seen && UserStringAt(line, at, end, user_string)) {
      at += user_string.size();
      user_string_seen = true;
      continue;
    }
    if (!IsDigit(line[at])) return at;
    while (at < end && line[at] != ' ') ++at;
  }
}

// One look at a line of at most 511 characters, tabs expanded.
void ScanLine(const char* line, const std::string& user_string, ColumnScan& scan) {
  std::size_t end = std::strcspn(line, "\n");
  if (line[0] == ' ') {
    std::size_t blanks = std::strspn(line, " ");
    // A line of blanks alone starts no description, newline or not.
    if (blanks == end) return;
    if (blanks >= kFirstColumn && blanks < scan.continuation) {
      scan.continuation = static_cast<std::uint16_t>(blanks);
    }
    return;
  }
  if (end < kFirstColumn) return;
  std::size_t start = DescriptionStart(line, end, user_string);
  if (start >= kFirstColumn && start < scan.entry) scan.entry = static_cast<std::uint16_t>(start);
}

// Reads a piece as fgets does and tells its true length, which a zero byte in the text hides
// from strlen: the bytes behind the piece keep a non-zero filling.
std::size_t ReadPieceLength(LineReader& reader, char* piece, std::size_t size) {
  std::memset(piece, 1, size);
  if (!reader.ReadPiece(piece, size)) return 0;
  std::size_t length = size - 1;
  while (piece[length] != '\0') --length;
  return length;
}

// The text of a line up to its newline.
std::size_t TextEnd(const std::string& line) {
  std::size_t end = line.find('\n');
  return end == std::string::npos ? line.size() : end;
}

// Where the text of an entry line starts when the line is in the layout this program writes
// now, every column as the writer puts it: the name, blanks up to the size column, the size
// ("%8lu " or "%6luK ", a wider number whole), the date ("dd-mm-yyyy ") and the user string
// and its blank, each as configured; then text. npos for any other line. Text that begins with
// a digit could be a size of another layout, so it does not count.
std::size_t WrittenTextStart(const std::string& line, const ColumnLayout& layout,
                             const Settings& settings) {
  constexpr std::size_t kNone = std::string::npos;
  std::size_t end = TextEnd(line);
  std::size_t at = 0;
  while (at < end && AboveBlank(line[at])) ++at;
  if (at == 0) return kNone;
  auto take = [&](std::size_t count, bool (*fits)(char)) {
    for (; count > 0; --count, ++at) {
      if (at >= end || !fits(line[at])) return false;
    }
    return true;
  };
  auto blanks = [&](std::size_t count) { return take(count, [](char c) { return c == ' '; }); };
  auto digits = [&](std::size_t count) { return take(count, IsDigit); };
  auto text = [&](const std::string& expected) {
    if (end - at < expected.size() || line.compare(at, expected.size(), expected) != 0) {
      return false;
    }
    at += expected.size();
    return true;
  };
  // A number right-aligned in `width` characters.
  auto number = [&](std::size_t width) {
    std::size_t field = at;
    while (at < end && line[at] == ' ') ++at;
    std::size_t first_digit = at;
    while (at < end && IsDigit(line[at])) ++at;
    std::size_t count = at - first_digit;
    return count > 0 && first_digit - field == (count < width ? width - count : 0);
  };
  std::size_t name_field = layout.size_column - 1u;
  if (!blanks(at < name_field ? name_field - at : 0)) return kNone;
  if (settings.file_size == 'B' && !(number(8) && blanks(1))) return kNone;
  if (settings.file_size == 'K' && !(number(6) && text("K "))) return kNone;
  if (settings.file_date == 'Y' &&
      !(digits(2) && text("-") && digits(2) && text("-") && digits(4) && blanks(1))) {
    return kNone;
  }
  if (layout.user_string_width != 0 && !(text(settings.user_string) && blanks(1))) return kNone;
  if (at >= end || !AboveBlank(line[at]) || IsDigit(line[at])) return kNone;
  return at;
}

}  // namespace

bool ScanColumns(const std::string& path, const Settings& settings, ColumnScan& scan) {
  LineReader reader;
  if (!reader.Open(path, FileMode::kText)) return false;
  scan = ColumnScan();
  char line[kLineLimit];
  std::size_t lines = 0;
  // Only the first 511 characters of a physical line are looked at; the rest of a longer
  // line is read past, so that its tail is not taken for a line of its own.
  for (;;) {
    std::size_t length = ReadPieceLength(reader, line, sizeof line);
    if (length == 0) break;
    if (length + 1 == sizeof line && line[length - 1] != '\n') {
      char rest[kLineLimit];
      for (;;) {
        std::size_t got = ReadPieceLength(reader, rest, sizeof rest);
        if (got == 0 || rest[got - 1] == '\n') break;
      }
    }
    ++lines;
    if (lines > kEarlyStopLines && scan.column < kEarlyStopColumn) break;
    ExpandTabs(line, sizeof line);
    ScanLine(line, settings.user_string, scan);
    scan.column = scan.continuation;
    if (settings.allign == 0) scan.column = std::min(scan.continuation, scan.entry);
  }
  return true;
}

// The column the lookup copies from. With ALLIGN 0 it is the detected one (none: a column no
// line reaches). With ALLIGN set the continuation lines give it; without them ALLIGN - 1, which
// falls inside the size and date when these are wider than ALLIGN allows: there the entry
// lines bound it, or the size would be copied into the description on every run.
std::uint16_t LookupColumn(const ColumnScan& scan, std::uint16_t allign,
                           std::uint16_t description_column) {
  std::uint16_t fallback = static_cast<std::uint16_t>(allign - 1);
  if (allign == 0) return scan.column < kNoColumn ? scan.column : fallback;
  if (scan.continuation < kNoColumn) return scan.continuation;
  bool entries = scan.entry < kNoColumn;
  return entries && description_column > allign ? std::max(scan.entry, fallback) : fallback;
}

// Where the text of an entry line starts.
// A descript.ion as DOS shells write it ("name description", one blank between) has text
// before position 13, where no list of ours has anything but the name; from the column on,
// its descriptions would lose their first letters.
// On an entry line whose own columns reach past the list's column (a size too wide for its
// field), the column falls on or just behind the last of them; skip the rest of that word and
// its blank, or every run would add a blank or digits to the description.
std::size_t EntryLineStart(const std::string& line, std::size_t column,
                           const std::string& user_string) {
  std::size_t name_end = 0;
  while (name_end < line.size() && AboveBlank(line[name_end])) ++name_end;
  std::size_t text = name_end;
  while (text < line.size() && line[text] == ' ') ++text;
  if (text > name_end && text < kFirstColumn && text < line.size() && line[text] != '\n') {
    return text;
  }
  if (column == 0 || column >= line.size() || !AboveBlank(line[column - 1])) return column;
  std::size_t word = column - 1;
  while (word > 0 && AboveBlank(line[word - 1])) --word;
  if (word == 0) return column;  // the name itself
  std::size_t word_end = column;
  while (word_end < line.size() && AboveBlank(line[word_end])) ++word_end;
  bool is_user_string =
      !user_string.empty() && word_end >= user_string.size() &&
      line.compare(word_end - user_string.size(), user_string.size(), user_string) == 0;
  if (!IsDigit(line[word]) && !is_user_string) return column;
  if (word_end < line.size() && line[word_end] == ' ') ++word_end;
  return word_end;
}

std::size_t QuotedEntryStart(const std::string& line) {
  std::size_t quote = line.find('"', 1);
  if (quote == std::string::npos || quote + 2 >= line.size() || line[quote + 1] != ' ' ||
      !AboveBlank(line[quote + 2])) {
    return std::string::npos;
  }
  return quote + 2;
}

// A centred file_id.diz as this program writes it has every continuation line indented, and
// their column would cut the first letters off the entry line. The column of another layout
// follows the blank that ends its last field; one that falls inside the text or right behind
// a word (on a line that ends before it, too) is no column of such a layout.
std::size_t OwnLayoutStart(const std::string& line, std::size_t column, const ColumnLayout& layout,
                           const Settings& settings) {
  constexpr std::size_t kNone = std::string::npos;
  if (column < layout.description_column) return kNone;
  std::size_t start = WrittenTextStart(line, layout, settings);
  if (start == kNone || column <= start) return kNone;
  std::size_t cut = std::min(column, TextEnd(line));
  return AboveBlank(line[cut - 1]) ? start : kNone;
}

}  // namespace lomarix
