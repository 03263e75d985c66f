#include "index/template_format.h"

#include <cstring>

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
  for (char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += "&#39;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

namespace {

// Escapes each value and converts it from `utf8_from` when set.
class PlainValues : public ValueRenderer {
 public:
  PlainValues(const std::vector<std::string>& values, std::optional<DosCodePage> utf8_from)
      : values_(values), utf8_from_(utf8_from) {}
  std::string Render(std::size_t index, std::size_t lead, std::size_t length,
                     std::size_t trail) const override {
    std::string value = std::string(lead, ' ') + values_[index].substr(0, length) +
                        std::string(trail, ' ');
    return utf8_from_ ? DosToUtf8(HtmlEscape(value), *utf8_from_) : HtmlEscape(value);
  }

 private:
  const std::vector<std::string>& values_;
  const std::optional<DosCodePage> utf8_from_;
};

}  // namespace

std::string FormatTemplate(const std::string& format, const std::vector<std::string>& values,
                           std::optional<DosCodePage> utf8_from) {
  return FormatTemplate(format, values, PlainValues(values, utf8_from));
}

std::string FormatTemplate(const std::string& format, const std::vector<std::string>& values,
                           const ValueRenderer& renderer) {
  std::string out;
  std::size_t next_value = 0;
  std::size_t i = 0;
  while (i < format.size()) {
    std::size_t percent = format.find('%', i);
    if (percent == std::string::npos) {
      out.append(format, i, std::string::npos);
      break;
    }
    out.append(format, i, percent - i);
    if (percent + 1 < format.size() && format[percent + 1] == '%') {
      out += '%';
      i = percent + 2;
      continue;
    }
    Conversion conversion = ParseConversion(format, percent);
    i = conversion.end;
    if (!conversion.is_string || next_value >= values.size()) {
      out.append(format, percent, conversion.end - percent);
      continue;
    }
    // Cut and pad the value as the list has it, then escape, so no entity is cut in half.
    std::size_t index = next_value++;
    std::size_t length = values[index].size();
    if (conversion.has_precision && length > conversion.precision) length = conversion.precision;
    std::size_t padding = length < conversion.width ? conversion.width - length : 0;
    out += renderer.Render(index, conversion.left ? 0 : padding, length,
                           conversion.left ? padding : 0);
  }
  return out;
}

}  // namespace lomarix
