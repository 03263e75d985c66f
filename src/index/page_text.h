// The list's text as the UTF-8 pages show it: links to the files, the code page of each
// description, and the colour codes of BBS descriptions as coloured runs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "util/code_tables.h"

namespace lomarix {

// What a page shows of an entry's name, and of the text between the name and the description.
constexpr std::size_t kMaxNameOrColumnText = 256;

// What a line of the list holds, told by one look at each byte.
enum LineBytes : unsigned {
  kLineCleaned = 1,  // a zero byte, tab, CR or ESC: cleaning the line or its escapes changes it
  kLineCode = 2,     // a '@', which may begin a colour code
  kLineHigh = 4,     // a byte above ASCII
  kLineControl = 8,  // another byte below a blank but the line end
};
// The LineBytes that `line` holds. A CR right before the line end, which every reader of a
// list line drops, is taken out of a line that holds no other kLineCleaned byte.
unsigned LookAtLine(std::string& line);

// The end of an entry's name: its first word, at most kMaxNameOrColumnText bytes.
std::size_t EntryNameEnd(const std::string& line);
// False when the entry line holds nothing after its name, which ends at `name_end`. Else
// `text` is what stands after the name's blanks and before the description's `column` (at
// most kMaxNameOrColumnText bytes, without the blank that ends it), "" where the description
// comes first.
bool TextBeforeColumn(const std::string& line, std::size_t name_end, std::size_t column,
                      std::string& text);

// The name as one URL path segment: every byte but A-Z a-z 0-9 - . _ ~ as %XX, so that a
// '#', '?', '%' or blank in a name stays part of it and each byte of the name is the file's.
std::string PercentEncodeSegment(const std::string& name);
// The same, appended to `out`.
void AppendPercentEncoded(std::string& out, std::string_view name);

enum class TextCode { kUtf8, k866, k437 };

// The code page of one description: valid UTF-8 that holds a multi-byte sequence is UTF-8;
// otherwise Cyrillic words (code page 866 letters side by side) weigh against Latin accents
// beside ASCII letters and box drawing (code page 437), and a tie goes to `tie`.
TextCode GuessTextCode(std::string_view bytes, DosCodePage tie);

// A colour of the 16 DOS colours: foreground in the low four bits, background in the next
// four; kNoColour where no colour code has been seen.
constexpr std::int16_t kNoColour = -1;

// The colour state an entry's codes build up, from line to line.
struct ColourState {
  int foreground = 7;
  int background = 0;
  bool bright = false;
  bool seen = false;

  std::int16_t Colour() const;
};

// Text without its codes, and its colours: each run of one colour from where it begins on.
struct ShownText {
  struct Run {
    std::size_t from;  // the run's first byte in `text`
    std::int16_t colour;
  };
  std::string text;
  std::vector<Run> runs;  // from 0 on, each a colour other than the one before

  void Clear() {
    text.clear();
    runs.clear();
  }
  void Append(const char* bytes, std::size_t length, std::int16_t with) {
    if (length == 0) return;
    if (runs.empty() || runs.back().colour != with) runs.push_back({text.size(), with});
    text.append(bytes, length);
  }
  void Append(char byte, std::int16_t with) { Append(&byte, 1, with); }
  // Takes out `length` bytes at `at`, their colours with them.
  void Erase(std::size_t at, std::size_t length);
};

// Appends `line` to `out` with ANSI escape sequences and PCBoard "@Xbf" codes taken out. SGR
// colours and PCBoard codes change `state` when `colours` is set; every other sequence, and
// every code when `colours` is not set, is dropped. Tabs become blanks to the next multiple of
// eight counted from `first_column`, the column of the line's first byte; CRs are dropped.
void TakeShownText(std::string_view line, std::size_t first_column, bool colours,
                   ColourState& state, ShownText& out);

// HTML of `lead` blanks, the first `length` bytes of `shown`, and `trail` blanks: escaped,
// converted from `code` to UTF-8, each run of one colour in a span of the classes "fN bN".
std::string ShownHtml(const ShownText& shown, std::size_t lead, std::size_t length,
                      std::size_t trail, TextCode code);
// The same, appended to `out`.
// With `crlf`, each LF as CR LF.
void AppendShownHtml(std::string& out, const ShownText& shown, std::size_t lead,
                     std::size_t length, std::size_t trail, TextCode code, bool crlf = false);

}  // namespace lomarix
