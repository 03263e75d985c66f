// The template protocol: a section is a format whose string conversions take the section's
// values in order. Template text is never handed to printf.
#pragma once

#include <cstddef>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "util/code_tables.h"

namespace lomarix {

// Widths and precisions above this are not taken as a conversion.
constexpr std::size_t kMaxFieldWidth = 65535;

// & < > " ' as HTML entities; every other byte unchanged.
std::string HtmlEscape(const std::string& text);

// Appends `text` HTML-escaped and, with `utf8_from`, converted from that code page to UTF-8;
// the bytes that need neither are copied in runs.
// With `crlf`, each LF is written as CR LF.
void AppendPageText(std::string& out, const char* text, std::size_t length,
                    std::optional<DosCodePage> utf8_from, bool crlf = false);

// Makes the page text of a value once its conversion has cut and padded it: `lead` blanks,
// the first `length` bytes of value `index`, `trail` blanks, appended to `out`.
class ValueRenderer {
 public:
  virtual void Render(std::string& out, std::size_t index, std::size_t lead,
                      std::size_t length, std::size_t trail) const = 0;

 protected:
  ~ValueRenderer() = default;
};

// A section's format read once: its text between the conversions, and each "%s" with its
// flags, width and precision, so that writing a section parses nothing.
class CompiledFormat {
 public:
  CompiledFormat() = default;
  // With `crlf`, the format's and the plain values' LFs are written as CR LF.
  explicit CompiledFormat(const std::string& format, bool crlf = false);

  // Appends the format with each "%s" (flags, field width and precision as printf takes them)
  // replaced by the next value, cut and padded first and then made by `renderer`, and "%%" by
  // "%". Any other conversion, a '*' width, or a "%s" beyond the values is written as it
  // stands. `values` give the lengths.
  void Append(std::string& out, const std::string_view* values, std::size_t count,
              const ValueRenderer& renderer) const;
  // The same with each value escaped and, with `utf8_from`, converted from that code page to
  // UTF-8 last, so that widths and precisions still count the list's own characters.
  void Append(std::string& out, std::initializer_list<std::string_view> values,
              std::optional<DosCodePage> utf8_from = std::nullopt) const;

 private:
  struct Piece {
    std::size_t from = 0;    // the piece's text in text_
    std::size_t length = 0;
    bool is_string = false;  // a "%s"; its text is written when there is no value for it
    bool left = false;
    std::size_t width = 0;
    bool has_precision = false;
    std::size_t precision = 0;
  };
  std::string text_;
  std::vector<Piece> pieces_;
  bool crlf_ = false;
};

// One format written once: the same as CompiledFormat(format).Append.
std::string FormatTemplate(const std::string& format, const std::vector<std::string>& values,
                           std::optional<DosCodePage> utf8_from = std::nullopt);
std::string FormatTemplate(const std::string& format, const std::vector<std::string>& values,
                           const ValueRenderer& renderer);

}  // namespace lomarix
