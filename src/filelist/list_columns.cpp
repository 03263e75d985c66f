#include "filelist/list_columns.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "core/fatal.h"
#include "config/settings.h"
#include "core/run.h"
#include "filelist/list_line.h"
#include "filelist/list_writer.h"
#include "platform/files.h"
#include "util/paths.h"
#include "util/text_file.h"
#include "util/text_lines.h"

namespace lomarix {

namespace {

constexpr std::uint16_t kFirstColumn = 13;
// Once a column below this is known, a long list is not read past its first 256 lines.
constexpr std::uint16_t kEarlyStopColumn = 50;
constexpr std::size_t kEarlyStopLines = 256;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

bool UserStringAt(const char* line, std::size_t at, std::size_t end,
                  const std::string& user_string) {
  std::size_t length = user_string.size();
  if (length == 0 || end - at < length) return false;
  if (std::memcmp(line + at, user_string.data(), length) != 0) return false;
  return at + length == end || line[at + length] == ' ';
}

std::size_t SkipBlanks(const char* line, std::size_t at, std::size_t end) {
  while (at < end && line[at] == ' ') ++at;
  return at;
}

std::size_t WordEnd(const char* line, std::size_t at, std::size_t end) {
  while (at < end && line[at] != ' ') ++at;
  return at;
}

// A size as lists write them: digits, with ',' or '.' between digits, and at most one unit
// letter.
bool IsNumberWord(const char* word, std::size_t length) {
  if (length == 0 || !IsDigit(word[0])) return false;
  if (std::memchr("KkMmGgBb", word[length - 1], 8) != nullptr) --length;
  for (std::size_t i = 0; i < length; ++i) {
    char c = word[i];
    bool separator = (c == ',' || c == '.') && i + 1 < length && IsDigit(word[i + 1]);
    if (!IsDigit(c) && !separator) return false;
  }
  return true;
}

// A date: day, month and year of 2 or 4 digits, joined by '-' or '/'; with '.' only as
// dd.mm.yyyy, which a version number does not look like.
bool IsDateWord(const char* word, std::size_t length) {
  std::size_t digits[3] = {};
  std::size_t group = 0;
  char separator = 0;
  for (std::size_t i = 0; i < length; ++i) {
    char c = word[i];
    if (IsDigit(c)) {
      ++digits[group];
      continue;
    }
    if (group == 2 || (c != '-' && c != '/' && c != '.') || (separator != 0 && c != separator)) {
      return false;
    }
    separator = c;
    ++group;
  }
  if (group != 2 || digits[0] < 1 || digits[0] > 2 || digits[1] < 1 || digits[1] > 2 ||
      (digits[2] != 2 && digits[2] != 4)) {
    return false;
  }
  return separator != '.' || (digits[0] == 2 && digits[1] == 2 && digits[2] == 4);
}

// A word of a size or date column the list has.
bool IsColumnWord(const char* word, std::size_t length, ColumnWords words) {
  return (words.sizes && IsNumberWord(word, length)) || (words.dates && IsDateWord(word, length));
}

// Where a description would start on an entry line whose text ends at `end` (at least 13):
// the size and the date are passed over where the list has these columns, and so is the user
// string, which would otherwise be taken into the description and written again on every run.
// The list holds it once per entry; a description that begins with it keeps it.
std::size_t DescriptionStart(const char* line, std::size_t end, const std::string& user_string,
                             ColumnWords words, std::size_t from = kFirstColumn) {
  std::size_t at = from;
  bool user_string_seen = false;
  bool size_seen = !words.sizes;
  bool date_seen = !words.dates;
  for (;;) {
    at = SkipBlanks(line, at, end);
    if (at == end) return end;
    if (!user_string_seen && UserStringAt(line, at, end, user_string)) {
      at += user_string.size();
      user_string_seen = true;
      continue;
    }
    std::size_t word_end = WordEnd(line, at, end);
    if (!size_seen && IsNumberWord(line + at, word_end - at)) {
      size_seen = true;
    } else if (!date_seen && IsDateWord(line + at, word_end - at)) {
      size_seen = date_seen = true;
    } else {
      return at;
    }
    at = word_end;
  }
}

bool WordIs(const char* line, std::size_t at, std::size_t end, const std::string& text) {
  return end - at == text.size() && text.compare(0, text.size(), line + at, end - at) == 0;
}

// Whether an entry line shows that its list has a size or a date column: right after the name
// a number followed by a date, or the size or date of the file it names as this program writes
// them. A description that begins with another number or date keeps it.
void NoteColumnWords(const char* line, std::size_t end, const std::string& files_dir,
                     ColumnWords& words) {
  std::size_t name_end = WordEnd(line, 0, end);
  std::size_t first = SkipBlanks(line, name_end, end);
  if (first == name_end || first == end) return;
  std::size_t first_end = WordEnd(line, first, end);
  std::size_t second = SkipBlanks(line, first_end, end);
  std::size_t second_end = WordEnd(line, second, end);
  bool number = IsNumberWord(line + first, first_end - first);
  if (number && IsDateWord(line + second, second_end - second)) {
    words.sizes = words.dates = true;
    return;
  }
  bool date = !number && IsDateWord(line + first, first_end - first);
  if (!(number && !words.sizes) && !(date && !words.dates)) return;
  std::string name(line, name_end);
  // Only files of the list's own directory.
  if (name.find_first_of("/\\") != std::string::npos) return;
  std::string path = files_dir;
  if (!path.empty()) AddTrailingBackslash(path);
  platform::FileFacts facts = platform::GetFileFacts(path + name);
  if (facts.date.year == 0) return;  // no such file
  std::uint64_t size = facts.opened ? facts.size : 0;
  if (number && (WordIs(line, first, first_end, std::to_string(size)) ||
                 WordIs(line, first, first_end, std::to_string((size + 1023) / 1024) + "K"))) {
    words.sizes = true;
    return;
  }
  char written[16];
  std::snprintf(written, sizeof written, "%02u-%02u-%04u", facts.date.day % 100u,
                facts.date.month % 100u, facts.date.year % 10000u);
  if (date && WordIs(line, first, first_end, written)) words.dates = true;
}

// One look at a line of at most 511 characters, tabs expanded. The smallest description start
// is kept for each choice of columns the list may turn out to have.
void ScanLine(const char* line, const std::string& user_string, const std::string& files_dir,
              ColumnScan& scan, std::uint16_t (&entry)[4]) {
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
  if (!scan.words.sizes || !scan.words.dates) NoteColumnWords(line, end, files_dir, scan.words);
  for (unsigned choice = 0; choice < 4; ++choice) {
    ColumnWords words{(choice & 2u) != 0, (choice & 1u) != 0};
    std::size_t start = DescriptionStart(line, end, user_string, words);
    if (start >= kFirstColumn && start < entry[choice]) {
      entry[choice] = static_cast<std::uint16_t>(start);
    }
  }
}

// The text of a line up to its newline.
std::size_t TextEnd(const std::string& line) {
  std::size_t end = line.find('\n');
  return end == std::string::npos ? line.size() : end;
}

// Where the columns of an entry line end when the line is in the layout this program writes
// now, every column as the writer puts it: the name, blanks up to the size column, the size
// ("%8lu " or "%6luK ", a wider number whole), the date ("dd-mm-yyyy ") and the user string
// and its blank, each as configured. npos for any other line.
std::size_t WrittenColumnsEnd(const std::string& line, const ColumnLayout& layout,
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
  if (settings.file_size == SizeColumn::kBytes && !(number(8) && blanks(1))) return kNone;
  if (settings.file_size == SizeColumn::kKilobytes && !(number(6) && text("K "))) return kNone;
  if (settings.file_date &&
      !(digits(2) && text("-") && digits(2) && text("-") && digits(4) && blanks(1))) {
    return kNone;
  }
  if (layout.user_string_width != 0 && !(text(settings.user_string) && blanks(1))) return kNone;
  return at;
}

// Where the text of an entry line in the layout this program writes now starts; npos for any
// other line and for one without text. Text that begins with a size or date of the list's
// columns could be those of another layout, so it does not count.
std::size_t WrittenTextStart(const std::string& line, const ColumnLayout& layout,
                             const Settings& settings, ColumnWords words) {
  constexpr std::size_t kNone = std::string::npos;
  std::size_t end = TextEnd(line);
  std::size_t at = WrittenColumnsEnd(line, layout, settings);
  if (at == kNone || at >= end || !AboveBlank(line[at])) return kNone;
  if (IsColumnWord(line.data() + at, WordEnd(line.data(), at, end) - at, words)) return kNone;
  return at;
}

}  // namespace

namespace {

void ScanReader(ListLineReader& reader, const Settings& settings, const std::string& files_dir,
                ColumnScan& scan) {
  scan = ColumnScan();
  std::uint16_t entry[4] = {kNoColumn, kNoColumn, kNoColumn, kNoColumn};
  char line[kLineHeadSize];
  std::size_t lines = 0;
  ColumnLayout layout;
  if (settings.long_names) {
    Settings copy = settings;
    layout = ComputeColumnLayout(copy);
  }
  // Only the first 511 characters of a physical line are looked at.
  while (reader.NextHead(line) != 0) {
    ++lines;
    if (lines > kEarlyStopLines && scan.column < kEarlyStopColumn) break;
    ExpandTabs(line, sizeof line);
    // An entry of a long or quoted name has its columns behind the name: it is looked at as
    // the entry of a short name with the same text.
    std::string long_name;
    if (settings.long_names && LongEntryNameEnd(line, long_name) != std::string::npos) {
      std::string text(line);
      std::size_t start = LongEntryStart(text, layout, settings, ColumnWords());
      std::size_t column = layout.description_column - 1u;
      std::string shaped = "X" + std::string(column - 1, ' ') + text.substr(start);
      shaped.resize(std::min(shaped.size(), sizeof line - 1));
      std::memcpy(line, shaped.c_str(), shaped.size() + 1);
    }
    ScanLine(line, settings.user_string, files_dir, scan, entry);
    scan.entry = entry[(scan.words.sizes ? 2u : 0u) | (scan.words.dates ? 1u : 0u)];
    scan.column = scan.continuation;
    if (settings.allign == 0) scan.column = std::min(scan.continuation, scan.entry);
  }
}

}  // namespace

bool ScanColumns(const std::string& path, const Settings& settings, const std::string& files_dir,
                 ColumnScan& scan) {
  ListLineReader reader;
  if (!reader.Open(path, FileMode::kText)) return false;
  ScanReader(reader, settings, files_dir, scan);
  return true;
}

void ScanColumnsOf(const std::string& text, const Settings& settings,
                   const std::string& files_dir, ColumnScan& scan) {
  ListLineReader reader;
  reader.OpenMemory(text, FileMode::kText);
  ScanReader(reader, settings, files_dir, scan);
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
                           const std::string& user_string, ColumnWords words) {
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
  if (!is_user_string && !IsColumnWord(line.data() + word, word_end - word, words)) return column;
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
                           const Settings& settings, ColumnWords words) {
  constexpr std::size_t kNone = std::string::npos;
  if (column < layout.description_column) return kNone;
  std::size_t start = WrittenTextStart(line, layout, settings, words);
  if (start == kNone || column <= start) return kNone;
  std::size_t cut = std::min(column, TextEnd(line));
  return AboveBlank(line[cut - 1]) ? start : kNone;
}

// A list's column left of this layout's (an entry typed in by hand at column 14, or ALLIGN
// below the column that sizes and dates need) falls inside the columns of its entries of this
// layout; read there, the size and date would be copied into the text on every run.
std::size_t OwnColumnsStart(const std::string& line, std::size_t column, const ColumnLayout& layout,
                            const Settings& settings, ColumnWords words) {
  constexpr std::size_t kNone = std::string::npos;
  bool sizes = settings.file_size != SizeColumn::kNone;
  if (column >= layout.description_column - 1u) return kNone;
  // Only where the list plainly has the columns: a description may begin like the user string.
  if (!sizes && !settings.file_date) return kNone;
  if ((sizes && !words.sizes) || (settings.file_date && !words.dates)) return kNone;
  std::size_t at = WrittenColumnsEnd(line, layout, settings);
  if (at != kNone) return at;
  std::size_t end = TextEnd(line);
  if (end == 0 || line[end - 1] == ' ') return kNone;
  std::string closed = line.substr(0, end) + ' ';
  return WrittenColumnsEnd(closed, layout, settings) == kNone ? kNone : end;
}

// Without continuation lines ALLIGN alone gives the column, and a list written at another
// column (another program, another layout, an entry typed in by hand) would lose the text
// before it. Where the column cuts a word in two, or all of the text stands before it, that
// text is no column of the layout that wrote the list; the entry is read from where its text
// starts. A column on a blank may follow another layout's columns (`[FREE] Alpha`), and so may
// a line that ends in a blank, as layouts write a column with no text behind it: these stay.
std::size_t LeftEntryStart(const std::string& line, std::size_t column, const ColumnLayout& layout,
                           const Settings& settings, ColumnWords words) {
  constexpr std::size_t kNone = std::string::npos;
  std::size_t end = TextEnd(line);
  std::size_t last = end;  // behind the last word
  while (last > 0 && line[last - 1] == ' ') --last;
  std::size_t cut = std::min(column, last);
  if (cut <= kFirstColumn) return kNone;
  if (cut < last ? !AboveBlank(line[cut - 1]) || !AboveBlank(line[cut]) : last < end) return kNone;
  // The layout configured now reads as it always did.
  if (WrittenColumnsEnd(line, layout, settings) != kNone) return kNone;
  std::size_t start = DescriptionStart(line.data(), end, settings.user_string, words);
  return start < cut ? start : kNone;
}

std::size_t LongEntryNameEnd(const std::string& line, std::string& name) {
  constexpr std::size_t kNone = std::string::npos;
  if (line.empty()) return kNone;
  if (line[0] == '"') {
    std::size_t quote = line.find('"', 1);
    if (quote == kNone || quote == 1 || quote - 1 > kMaxLongName) return kNone;
    if (quote + 1 < line.size() && AboveBlank(line[quote + 1])) return kNone;
    name = line.substr(1, quote - 1);
    return quote + 1;
  }
  std::size_t end = 0;
  while (end < line.size() && AboveBlank(line[end])) ++end;
  if (end < kMaxListName || end > kMaxLongName) return kNone;
  name = line.substr(0, end);
  return end;
}

std::size_t LongEntryStart(const std::string& line, const ColumnLayout& layout,
                           const Settings& settings, ColumnWords words) {
  std::string name;
  std::size_t name_end = LongEntryNameEnd(line, name);
  if (name_end == std::string::npos) return name_end;
  // Another layout: its size and date words are passed over where the list has them.
  const std::size_t after_blanks =
      DescriptionStart(line.data(), TextEnd(line), settings.user_string, words, name_end);
  auto blanks_to = [&](std::size_t at, std::size_t to) {
    while (at < to && at < line.size() && line[at] == ' ') ++at;
    return at == to;
  };
  std::size_t at = name_end;
  std::size_t fields = layout.size_column - 1u;
  if (at < fields) {
    if (!blanks_to(at, fields)) return after_blanks;
    at = fields;
  } else if (at < line.size() && line[at] == ' ') {
    ++at;
  } else {
    return after_blanks;
  }
  if (settings.file_size != SizeColumn::kNone) {
    while (at < line.size() && line[at] == ' ') ++at;
    std::size_t digits = at;
    while (at < line.size() && line[at] >= '0' && line[at] <= '9') ++at;
    if (at == digits) return after_blanks;
    if (settings.file_size == SizeColumn::kKilobytes) {
      if (at >= line.size() || line[at] != 'K') return after_blanks;
      ++at;
    }
    if (at >= line.size() || line[at] != ' ') return after_blanks;
    ++at;
  }
  if (settings.file_date) {
    if (at + 11 > line.size() || line[at + 2] != '-' || line[at + 5] != '-' ||
        line[at + 10] != ' ') {
      return after_blanks;
    }
    at += 11;
  }
  if (layout.user_string_width != 0) {
    const std::string& user = settings.user_string;
    if (line.compare(at, user.size(), user) != 0 || at + user.size() >= line.size() ||
        line[at + user.size()] != ' ') {
      return after_blanks;
    }
    at += user.size() + 1;
  }
  std::size_t column = layout.description_column - 1u;
  if (at < column && blanks_to(at, column)) at = column;
  return at;
}

bool DetectDescriptionColumn(const std::string& path, const Settings& settings,
                             std::uint16_t& column) {
  ColumnScan scan;
  if (!ScanColumns(path, settings, std::string(), scan)) return false;
  column = scan.column;
  return true;
}

}  // namespace lomarix
