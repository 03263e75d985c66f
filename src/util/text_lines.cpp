/*
 * Edits and compares single lines of text: widens tabs, cuts comments and trailing blanks, drops
 * carriage returns and escape sequences, and folds the case of ASCII letters. The char* routines
 * find the end of the line by its terminating zero, so that zero must be there on entry.
 * ExpandTabs and NormalizeLineEnd can lengthen a line and need room behind it; the string form of
 * ExpandTabs makes that room itself and then calls the char* form.
 */
#include "util/text_lines.h"

#include <cstring>

namespace lomarix {

void ExpandTabs(char* line, std::size_t capacity) {
  if (capacity == 0) return;
  std::size_t length = std::strlen(line);
  for (std::size_t column = 0; column < length && line[column] != '\n'; ++column) {
    if (line[column] != '\t') continue;
    std::size_t blanks = 8 - column % 8;
    // Keep the terminating zero inside the buffer: cut the expansion short rather than overrun.
    if (length + blanks - 1 >= capacity) blanks = capacity - length;
    if (blanks == 0) {
      line[column] = ' ';
      continue;
    }
    // The bytes moved include the terminating zero. In "a\tb" the tab is at 1 and blanks is 7, so
    // 2 bytes move from 2 to 8 and the length becomes 9. The two ranges can overlap, hence
    // memmove.
    std::memmove(line + column + blanks, line + column + 1, length - column);
    std::memset(line + column, ' ', blanks);
    length += blanks - 1;
    column += blanks - 1;
  }
}

void ExpandTabs(std::string& line) {
  std::size_t tabs = 0;
  for (char c : line) {
    if (c == '\n' || c == '\0') break;
    if (c == '\t') ++tabs;
  }
  if (tabs == 0) return;
  std::size_t length = std::strlen(line.c_str());
  // A tab adds at most 7 characters, so with this size no expansion is cut short; the last byte is
  // for the zero.
  line.resize(length + tabs * 7 + 1, '\0');
  ExpandTabs(&line[0], line.size());
  line.resize(std::strlen(line.c_str()));
}

void CutAtComment(char* line) { line[std::strcspn(line, ";\n")] = '\0'; }

void TrimTrailingWhitespace(char* line) {
  std::size_t length = std::strlen(line);
  while (length > 0 &&
         (line[length - 1] == ' ' || line[length - 1] == '\t' || line[length - 1] == '\n')) {
    line[--length] = '\0';
  }
}

void NormalizeLineEnd(char* line) {
  std::size_t length = std::strlen(line);
  if (length > 0) {
    std::size_t end = line[length - 1] == '\n' ? length - 1 : length;
    std::size_t keep = end;
    while (keep > 0 && (line[keep - 1] == ' ' || line[keep - 1] == '\t')) --keep;
    if (keep < end) {
      line[keep] = '\0';
      length = keep;
    }
  }
  // Also true after a trim, which took the newline away with the blanks: "ab  \n" became "ab" and
  // now gets its newline back. An empty line becomes a lone newline.
  if (length == 0 || line[length - 1] != '\n') {
    line[length] = '\n';
    line[length + 1] = '\0';
  }
}

void RemoveCarriageReturns(char* line) {
  char* out = line;
  for (const char* in = line; *in != '\0'; ++in) {
    if (*in != '\r') *out++ = *in;
  }
  *out = '\0';
}

void TranslateBytes(char* line, const unsigned char* table) {
  for (; *line != '\0'; ++line) {
    *line = static_cast<char>(table[static_cast<unsigned char>(*line)]);
  }
}

void StripAnsiEscapes(std::string& line) {
  constexpr char kEscape = 27;
  std::size_t at = line.find(kEscape);
  if (at == std::string::npos) return;
  // Kept characters are copied down to out, which never passes at, so no second buffer is needed.
  std::size_t out = at;
  // False past the end, which stops the scan of a sequence that the line cuts off.
  auto in_range = [&](std::size_t i, unsigned low, unsigned high) {
    if (i >= line.size()) return false;
    auto byte = static_cast<unsigned char>(line[i]);
    return byte >= low && byte <= high;
  };
  while (at < line.size()) {
    if (line[at] != kEscape) {
      line[out++] = line[at++];
      continue;
    }
    ++at;
    if (in_range(at, '[', '[')) {
      // Control sequence: parameter bytes, intermediate bytes, one final byte. One cut off by
      // the line end goes as far as it got.
      ++at;
      while (in_range(at, 0x30, 0x3F)) ++at;
      while (in_range(at, 0x20, 0x2F)) ++at;
      if (in_range(at, 0x40, 0x7E)) ++at;
    } else if (in_range(at, 0x30, 0x7E)) {
      // The second byte goes with its ESC. A byte outside the range, such as a newline, stays in
      // the line.
      ++at;
    }
  }
  line.resize(out);
}

char UpperAscii(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

std::string ConsoleSafe(std::string text) {
  for (char& c : text) {
    unsigned char byte = static_cast<unsigned char>(c);
    if (byte < 32 || byte == 127) c = '?';
  }
  return text;
}

std::string UpperAscii(std::string text) {
  for (char& c : text) c = UpperAscii(c);
  return text;
}

// Does not stop at a zero byte, so both texts must have count characters to read.
bool EqualIgnoringCase(const char* a, const char* b, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) {
    if (UpperAscii(a[i]) != UpperAscii(b[i])) return false;
  }
  return true;
}

bool EqualIgnoringCase(const std::string& a, const std::string& b) {
  return a.size() == b.size() && EqualIgnoringCase(a.data(), b.data(), a.size());
}

}  // namespace lomarix
