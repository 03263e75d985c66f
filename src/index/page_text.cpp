#include "index/page_text.h"

#include <cstring>
#include <optional>

#include "filelist/list_line.h"
#include "index/template_format.h"
#include "util/byte_words.h"

namespace lomarix {

namespace {

bool IsUnreserved(unsigned char byte) {
  return (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') ||
         (byte >= '0' && byte <= '9') || byte == '-' || byte == '.' || byte == '_' || byte == '~';
}

// True when `bytes` is well-formed UTF-8 (no overlong forms, surrogates or values above
// U+10FFFF); `multibyte` tells whether it holds any sequence of more than one byte.
bool IsUtf8(std::string_view bytes, bool& multibyte) {
  multibyte = false;
  std::size_t i = 0;
  while (i < bytes.size()) {
    auto lead = static_cast<unsigned char>(bytes[i]);
    if (lead < 0x80) {
      ++i;
      continue;
    }
    std::size_t length;
    unsigned low = 0x80, high = 0xBF;  // bounds of the second byte
    if (lead >= 0xC2 && lead <= 0xDF) {
      length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      length = 3;
      if (lead == 0xE0) low = 0xA0;
      if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      length = 4;
      if (lead == 0xF0) low = 0x90;
      if (lead == 0xF4) high = 0x8F;
    } else {
      return false;
    }
    if (i + length > bytes.size()) return false;
    for (std::size_t k = 1; k < length; ++k) {
      auto next = static_cast<unsigned char>(bytes[i + k]);
      unsigned from = k == 1 ? low : 0x80, to = k == 1 ? high : 0xBF;
      if (next < from || next > to) return false;
    }
    multibyte = true;
    i += length;
  }
  return true;
}

// The letters of code page 866: А-Я а-п (0x80-0xAF), р-я Ё ё (0xE0-0xF1).
bool IsCyrillicLetter(unsigned char byte) {
  return (byte >= 0x80 && byte <= 0xAF) || (byte >= 0xE0 && byte <= 0xF1);
}

bool IsAsciiLetter(unsigned char byte) {
  return (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z');
}

// The class names of the 16 colours; ANSI numbers its colours in another order than DOS.
constexpr int kAnsiToDos[8] = {0, 4, 2, 6, 1, 5, 3, 7};

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// A byte that TakeShownText keeps as it stands: no escape, colour code, CR or tab.
bool IsPlainShown(char c) { return c != 27 && c != '@' && c != '\r' && c != '\t'; }

void ApplySgr(std::string_view parameters, ColourState& state) {
  std::vector<int> numbers{0};
  for (char c : parameters) {
    if (c == ';') {
      numbers.push_back(0);
    } else if (c >= '0' && c <= '9') {
      if (numbers.back() < 1000) numbers.back() = numbers.back() * 10 + (c - '0');
    } else {
      return;  // a private or unknown form: not a colour
    }
  }
  state.seen = true;
  for (std::size_t k = 0; k < numbers.size(); ++k) {
    int n = numbers[k];
    if (n == 0) {
      state.foreground = 7;
      state.background = 0;
      state.bright = false;
    } else if (n == 1) {
      state.bright = true;
    } else if (n == 22) {
      state.bright = false;
    } else if (n >= 30 && n <= 37) {
      state.foreground = kAnsiToDos[n - 30];
    } else if (n == 39) {
      state.foreground = 7;
    } else if (n >= 40 && n <= 47) {
      state.background = kAnsiToDos[n - 40];
    } else if (n == 49) {
      state.background = 0;
    } else if (n >= 90 && n <= 97) {
      state.foreground = kAnsiToDos[n - 90] + 8;
    } else if (n >= 100 && n <= 107) {
      state.background = kAnsiToDos[n - 100] + 8;
    } else if (n == 38 || n == 48) {
      // 256-colour and true-colour forms: their arguments are no SGR numbers of their own.
      if (k + 1 < numbers.size()) k += numbers[k + 1] == 5 ? 2 : numbers[k + 1] == 2 ? 4 : 1;
    }
  }
}

// The LineBytes of each byte.
struct LineByteTable {
  unsigned char of[256] = {};
  constexpr LineByteTable() {
    for (int b = 1; b < 0x20; ++b) of[b] = kLineControl;
    of[static_cast<unsigned char>('\n')] = 0;
    of[0] = of[static_cast<unsigned char>('\t')] = kLineCleaned;
    of[static_cast<unsigned char>('\r')] = of[27] = kLineCleaned;
    of[static_cast<unsigned char>('@')] = kLineCode;
    for (int b = 0x80; b < 256; ++b) of[b] = kLineHigh;
  }
};
constexpr LineByteTable kLineBytes;

}  // namespace

unsigned LookAtLine(std::string& line) {
  std::size_t size = line.size();
  bool cr_lf = size >= 2 && line[size - 2] == '\r' && line[size - 1] == '\n';
  std::size_t body = cr_lf ? size - 2 : size;
  unsigned held = 0;
  const char* bytes = line.data();
  std::size_t i = 0;
  // Eight at a time where no byte is a control or a '@'; the others one by one.
  for (; i + kWordBytes <= body; i += kWordBytes) {
    std::uint64_t word = LoadWord(bytes + i);
    if (HasByteBelow(word, 0x20) || HasByte(word, '@')) {
      for (std::size_t k = i; k < i + kWordBytes; ++k) {
        held |= kLineBytes.of[static_cast<unsigned char>(bytes[k])];
      }
    } else if (HasHighByte(word)) {
      held |= kLineHigh;
    }
  }
  for (; i < body; ++i) held |= kLineBytes.of[static_cast<unsigned char>(bytes[i])];
  if (cr_lf && (held & kLineCleaned) == 0) {
    line[body] = '\n';
    line.resize(body + 1);
  }
  return held;
}

std::size_t EntryNameEnd(const std::string& line) {
  std::size_t end = 0;
  while (end < line.size() && end < kMaxNameOrColumnText && AboveBlank(line[end])) ++end;
  return end;
}

bool TextBeforeColumn(const std::string& line, std::size_t name_end, std::size_t column,
                      std::string& text) {
  text.clear();
  std::size_t at = name_end;
  while (at < line.size() && line[at] == ' ') ++at;
  // A last line without its line end holds nothing more than a line with one.
  if (at >= line.size() || line[at] == '\n') return false;
  if (at < column) {
    std::size_t count = column - at;
    if (count > kMaxNameOrColumnText) count = kMaxNameOrColumnText;
    text.assign(line, at, count);
    if (text.size() == count && text.back() == ' ') text.pop_back();
  }
  return true;
}

std::string PercentEncodeSegment(const std::string& name) {
  std::string out;
  AppendPercentEncoded(out, name);
  return out;
}

void AppendPercentEncoded(std::string& out, std::string_view name) {
  static const char kHex[] = "0123456789ABCDEF";
  std::size_t at = 0;
  while (at < name.size()) {
    std::size_t run = at;
    while (run < name.size() && IsUnreserved(static_cast<unsigned char>(name[run]))) ++run;
    out.append(name.data() + at, run - at);
    if (run == name.size()) break;
    auto byte = static_cast<unsigned char>(name[run]);
    const char escaped[3] = {'%', kHex[byte >> 4], kHex[byte & 15]};
    out.append(escaped, 3);
    at = run + 1;
  }
}

TextCode GuessTextCode(std::string_view bytes, DosCodePage tie) {
  // ASCII alone weighs nothing either way.
  bool high = false;
  for (char c : bytes) high |= static_cast<unsigned char>(c) >= 0x80;
  if (!high) return tie == DosCodePage::k866 ? TextCode::k866 : TextCode::k437;
  bool multibyte = false;
  if (IsUtf8(bytes, multibyte) && multibyte) return TextCode::kUtf8;
  std::size_t cyrillic = 0, latin = 0, box = 0;
  auto at = [&](std::size_t i) -> unsigned char {
    return i < bytes.size() ? static_cast<unsigned char>(bytes[i]) : 0;
  };
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    unsigned char byte = at(i);
    if (byte >= 0xB0 && byte <= 0xDF) {
      ++box;
      continue;
    }
    if (!IsCyrillicLetter(byte)) continue;
    unsigned char before = i > 0 ? at(i - 1) : 0, after = at(i + 1);
    if (IsCyrillicLetter(before) || IsCyrillicLetter(after)) {
      ++cyrillic;  // a Cyrillic word
    } else if (IsAsciiLetter(before) || IsAsciiLetter(after) || byte <= 0x9F) {
      // An accent inside a Latin word, or a letter alone that code page 866 has only as a
      // capital ("à" as a word).
      ++latin;
    }
  }
  // Box drawing is alike in both pages, but much of it beside few letters is DOS art, mostly
  // drawn in 437; a framed Russian text has far more letters than frame.
  std::size_t for_437 = latin + (box + 3) / 4;
  if (cyrillic > for_437) return TextCode::k866;
  if (for_437 > cyrillic) return TextCode::k437;
  return tie == DosCodePage::k866 ? TextCode::k866 : TextCode::k437;
}

std::int16_t ColourState::Colour() const {
  if (!seen) return kNoColour;
  int shown = foreground | (bright && foreground < 8 ? 8 : 0);
  return static_cast<std::int16_t>(background << 4 | shown);
}

void ShownText::Erase(std::size_t at, std::size_t length) {
  text.erase(at, length);
  std::size_t end = at + length;
  std::size_t kept = 0;
  for (Run run : runs) {
    if (run.from > at) run.from = run.from >= end ? run.from - length : at;
    // A run left empty gives way to the one after it, and a colour met again joins the last.
    if (kept > 0 && runs[kept - 1].from == run.from) --kept;
    if (kept > 0 && runs[kept - 1].colour == run.colour) continue;
    runs[kept++] = run;
  }
  runs.resize(kept);
  if (!runs.empty() && runs.back().from == text.size()) runs.pop_back();
}

void TakeShownText(std::string_view line, std::size_t first_column, bool colours,
                   ColourState& state, ShownText& out) {
  constexpr char kEscape = 27;
  std::size_t column = first_column;
  std::size_t at = 0;
  auto in_range = [&](std::size_t i, unsigned low, unsigned high) {
    if (i >= line.size()) return false;
    auto byte = static_cast<unsigned char>(line[i]);
    return byte >= low && byte <= high;
  };
  out.text.reserve(out.text.size() + line.size());
  while (at < line.size()) {
    char c = line[at];
    // A run of bytes that are shown as they stand, in one colour, taken at once.
    if (IsPlainShown(c)) {
      std::size_t end = at + 1;
      std::size_t newlines = c == '\n';
      while (end < line.size() && IsPlainShown(line[end])) newlines += line[end++] == '\n';
      out.Append(line.data() + at, end - at, state.Colour());
      column += end - at - newlines;
      at = end;
      continue;
    }
    if (c == kEscape) {
      ++at;
      if (in_range(at, '[', '[')) {
        std::size_t parameters = ++at;
        while (in_range(at, 0x30, 0x3F)) ++at;
        std::size_t parameters_end = at;
        while (in_range(at, 0x20, 0x2F)) ++at;
        bool plain = at == parameters_end;
        if (in_range(at, 0x40, 0x7E)) {
          if (colours && plain && line[at] == 'm') {
            ApplySgr(line.substr(parameters, parameters_end - parameters), state);
          }
          ++at;
        }
      } else if (in_range(at, 0x30, 0x7E)) {
        ++at;
      }
      continue;
    }
    if (c == '@' && at + 3 < line.size() && (line[at + 1] == 'X' || line[at + 1] == 'x') &&
        HexValue(line[at + 2]) >= 0 && HexValue(line[at + 3]) >= 0) {
      if (colours) {
        state.seen = true;
        state.background = HexValue(line[at + 2]) & 7;  // the blink bit is not shown
        state.foreground = HexValue(line[at + 3]);
        state.bright = false;
      }
      at += 4;
      continue;
    }
    ++at;
    if (c == '\r') continue;
    if (c == '\t') {
      do {
        out.Append(' ', state.Colour());
        ++column;
      } while (column % 8 != 0);
      continue;
    }
    out.Append(c, state.Colour());
    if (c != '\n') ++column;
  }
}

std::string ShownHtml(const ShownText& shown, std::size_t lead, std::size_t length,
                      std::size_t trail, TextCode code) {
  std::string out;
  AppendShownHtml(out, shown, lead, length, trail, code);
  return out;
}

void AppendShownHtml(std::string& out, const ShownText& shown, std::size_t lead,
                     std::size_t length, std::size_t trail, TextCode code, bool crlf) {
  static const char* const kNumbers[16] = {"0", "1", "2",  "3",  "4",  "5",  "6",  "7",
                                           "8", "9", "10", "11", "12", "13", "14", "15"};
  std::optional<DosCodePage> from;
  if (code != TextCode::kUtf8) {
    from = code == TextCode::k866 ? DosCodePage::k866 : DosCodePage::k437;
  }
  if (lead > 0) out.append(lead, ' ');
  const char* text = shown.text.data();
  for (std::size_t k = 0; k < shown.runs.size() && shown.runs[k].from < length; ++k) {
    std::int16_t colour = shown.runs[k].colour;
    std::size_t at = shown.runs[k].from;
    std::size_t end = k + 1 < shown.runs.size() ? shown.runs[k + 1].from : shown.text.size();
    if (end > length) end = length;
    if (colour == kNoColour) {
      AppendPageText(out, text + at, end - at, from, crlf);
      continue;
    }
    // Each line end stands outside the spans, so that a span never holds two lines.
    while (at < end) {
      if (text[at] == '\n') {
        AppendPageText(out, text + at, 1, from, crlf);
        ++at;
        continue;
      }
      const char* newline = static_cast<const char*>(std::memchr(text + at, '\n', end - at));
      std::size_t stop = newline == nullptr ? end : static_cast<std::size_t>(newline - text);
      out += "<span class=\"f";
      out += kNumbers[colour & 15];
      out += " b";
      out += kNumbers[(colour >> 4) & 15];
      out += "\">";
      AppendPageText(out, text + at, stop - at, from, crlf);
      out += "</span>";
      at = stop;
    }
  }
  if (trail > 0) out.append(trail, ' ');
}

}  // namespace lomarix
