#include "index/template_format.h"

#include <cstring>

#include "util/byte_words.h"

namespace lomarix {

namespace {

// Parses the digits at `at` into `number`; false when they exceed kMaxFieldWidth.
bool ParseCount(const std::string& text, std::size_t& at, std::size_t& number) {
  number = 0;
  bool fits = true;
  while (at < text.size() && text[at] >= '0' && text[at] <= '9') {
    if (fits) number = number * 10 + static_cast<std::size_t>(text[at] - '0');
    if (number > kMaxFieldWidth) fits = false;
    ++at;
  }
  return fits;
}

bool IsDigitOrStar(char c) { return (c >= '0' && c <= '9') || c == '*'; }

struct Conversion {
  std::size_t end = 0;  // one past the conversion character
  bool is_string = false;
  bool left = false;
  std::size_t width = 0;
  bool has_precision = false;
  std::size_t precision = 0;
};

// Reads one conversion specification starting at the '%' at `at`, the way printf delimits it:
// flags, width, precision, length modifiers, one conversion character.
Conversion ParseConversion(const std::string& format, std::size_t at) {
  Conversion conversion;
  std::size_t i = at + 1;
  bool plain = true;  // no '*', no length modifier, counts within range
  while (i < format.size() && std::strchr("-+ #0", format[i]) != nullptr && format[i] != '\0') {
    if (format[i] == '-') conversion.left = true;
    ++i;
  }
  if (i < format.size() && format[i] == '*') {
    plain = false;
    while (i < format.size() && IsDigitOrStar(format[i])) ++i;
  } else if (!ParseCount(format, i, conversion.width)) {
    plain = false;
  }
  if (i < format.size() && format[i] == '.') {
    ++i;
    conversion.has_precision = true;
    if (i < format.size() && format[i] == '*') {
      plain = false;
      while (i < format.size() && IsDigitOrStar(format[i])) ++i;
    } else if (!ParseCount(format, i, conversion.precision)) {
      plain = false;
    }
  }
  while (i < format.size() && std::strchr("hlLqjzt", format[i]) != nullptr && format[i] != '\0') {
    plain = false;
    ++i;
  }
  if (i < format.size()) {
    conversion.is_string = plain && format[i] == 's';
    ++i;
  }
  conversion.end = i;
  return conversion;
}

}  // namespace

std::string HtmlEscape(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  AppendPageText(out, text.data(), text.size(), std::nullopt);
  return out;
}

namespace {

// The entity of a byte that HTML must not see as it stands, else nullptr.
const char* EntityOf(char c) {
  switch (c) {
    case '&':
      return "&amp;";
    case '<':
      return "&lt;";
    case '>':
      return "&gt;";
    case '"':
      return "&quot;";
    case '\'':
      return "&#39;";
    default:
      return nullptr;
  }
}

// Bytes copied as they stand: printable ASCII but the entities' five, and the controls that
// the UTF-8 conversion keeps too.
struct PlainBytes {
  bool kept[256] = {};
  constexpr PlainBytes() {
    for (int b = 0x20; b < 0x7F; ++b) kept[b] = true;
    kept[static_cast<unsigned char>('&')] = false;
    kept[static_cast<unsigned char>('<')] = false;
    kept[static_cast<unsigned char>('>')] = false;
    kept[static_cast<unsigned char>('"')] = false;
    kept[static_cast<unsigned char>('\'')] = false;
    kept[0] = kept[static_cast<unsigned char>('\t')] = true;
    kept[static_cast<unsigned char>('\n')] = kept[static_cast<unsigned char>('\r')] = true;
  }
};
constexpr PlainBytes kPlainBytes;

struct PlainBytesCrLf : PlainBytes {
  constexpr PlainBytesCrLf() { kept[static_cast<unsigned char>('\n')] = false; }
};
constexpr PlainBytesCrLf kPlainBytesCrLf;

// False when each byte of `word` is printable ASCII other than the entities' five, which are
// copied as they stand; true may also be said of a word of other bytes that are copied.
inline bool MayNeedMoreThanCopy(std::uint64_t word) {
  // '&' and '\'' differ only in the lowest bit, '<' and '>' in the next.
  return HasByteBelow(word, 0x20) || HasHighByte(word | (word + kEachByte)) ||
         HasByte(word, '"') || HasByte(word | kEachByte, '\'') ||
         HasByte(word | (kEachByte * 2), '>');
}

}  // namespace

void AppendPageText(std::string& out, const char* text, std::size_t length,
                    std::optional<DosCodePage> utf8_from, bool crlf) {
  const bool* kept = crlf ? kPlainBytesCrLf.kept : kPlainBytes.kept;
  std::size_t i = 0;
  while (i < length) {
    std::size_t run = i;
    while (run + kWordBytes <= length && !MayNeedMoreThanCopy(LoadWord(text + run))) {
      run += kWordBytes;
    }
    while (run < length && kept[static_cast<unsigned char>(text[run])]) ++run;
    out.append(text + i, run - i);
    if (run == length) break;
    const char* entity = EntityOf(text[run]);
    if (text[run] == '\n') {
      out += "\r\n";
    } else if (entity != nullptr) {
      out += entity;
    } else if (utf8_from) {
      AppendDosUtf8(out, text + run, 1, *utf8_from);
    } else {
      out += text[run];
    }
    i = run + 1;
  }
}

CompiledFormat::CompiledFormat(const std::string& format, bool crlf) : crlf_(crlf) {
  auto literal = [&](const char* text, std::size_t length) {
    if (length == 0) return;
    if (pieces_.empty() || pieces_.back().is_string) {
      Piece piece;
      piece.from = text_.size();
      pieces_.push_back(piece);
    }
    std::size_t before = text_.size();
    for (std::size_t k = 0; k < length; ++k) {
      if (crlf && text[k] == '\n') text_ += '\r';
      text_ += text[k];
    }
    pieces_.back().length += text_.size() - before;
  };
  std::size_t i = 0;
  while (i < format.size()) {
    std::size_t percent = format.find('%', i);
    if (percent == std::string::npos) {
      literal(format.data() + i, format.size() - i);
      break;
    }
    literal(format.data() + i, percent - i);
    if (percent + 1 < format.size() && format[percent + 1] == '%') {
      literal("%", 1);
      i = percent + 2;
      continue;
    }
    Conversion conversion = ParseConversion(format, percent);
    i = conversion.end;
    if (!conversion.is_string) {
      literal(format.data() + percent, conversion.end - percent);
      continue;
    }
    // Its text is written as it stands when no value is left for it; it holds no LF.
    Piece piece;
    piece.from = text_.size();
    piece.length = conversion.end - percent;
    piece.is_string = true;
    piece.left = conversion.left;
    piece.width = conversion.width;
    piece.has_precision = conversion.has_precision;
    piece.precision = conversion.precision;
    text_.append(format, percent, piece.length);
    pieces_.push_back(piece);
  }
}

void CompiledFormat::Append(std::string& out, const std::string_view* values, std::size_t count,
                            const ValueRenderer& renderer) const {
  std::size_t next_value = 0;
  for (const Piece& piece : pieces_) {
    if (!piece.is_string || next_value >= count) {
      out.append(text_, piece.from, piece.length);
      continue;
    }
    // Cut and pad the value as the list has it, then escape, so no entity is cut in half.
    std::size_t index = next_value++;
    std::size_t length = values[index].size();
    if (piece.has_precision && length > piece.precision) length = piece.precision;
    std::size_t padding = length < piece.width ? piece.width - length : 0;
    renderer.Render(out, index, piece.left ? 0 : padding, length, piece.left ? padding : 0);
  }
}

namespace {

// Escapes each value and converts it from `utf8_from` when set.
class PlainValues : public ValueRenderer {
 public:
  PlainValues(const std::string_view* values, std::optional<DosCodePage> utf8_from,
              bool crlf = false)
      : values_(values), utf8_from_(utf8_from), crlf_(crlf) {}
  void Render(std::string& out, std::size_t index, std::size_t lead, std::size_t length,
              std::size_t trail) const override {
    if (lead > 0) out.append(lead, ' ');
    AppendPageText(out, values_[index].data(), length, utf8_from_, crlf_);
    if (trail > 0) out.append(trail, ' ');
  }

 private:
  const std::string_view* values_;
  const std::optional<DosCodePage> utf8_from_;
  const bool crlf_;
};

std::vector<std::string_view> ViewsOf(const std::vector<std::string>& values) {
  return std::vector<std::string_view>(values.begin(), values.end());
}

}  // namespace

void CompiledFormat::Append(std::string& out, std::initializer_list<std::string_view> values,
                            std::optional<DosCodePage> utf8_from) const {
  Append(out, values.begin(), values.size(), PlainValues(values.begin(), utf8_from, crlf_));
}

std::string FormatTemplate(const std::string& format, const std::vector<std::string>& values,
                           std::optional<DosCodePage> utf8_from) {
  std::vector<std::string_view> views = ViewsOf(values);
  std::string out;
  CompiledFormat(format).Append(out, views.data(), views.size(),
                                PlainValues(views.data(), utf8_from));
  return out;
}

std::string FormatTemplate(const std::string& format, const std::vector<std::string>& values,
                           const ValueRenderer& renderer) {
  std::vector<std::string_view> views = ViewsOf(values);
  std::string out;
  CompiledFormat(format).Append(out, views.data(), views.size(), renderer);
  return out;
}

}  // namespace lomarix
