// The template protocol: a section is a format whose string conversions take the section's
// values in order. Template text is never handed to printf.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "util/code_tables.h"

namespace lomarix {

// Widths and precisions above this are not taken as a conversion.
constexpr std::size_t kMaxFieldWidth = 65535;

// & < > " ' as HTML entities; every other byte unchanged.
std::string HtmlEscape(const std::string& text);

// Writes `format` with each "%s" (flags, field width and precision as printf takes them)
// replaced by the next value, cut and padded first and then HTML-escaped, and "%%" by "%".
// Any other conversion, a '*' width, or a "%s" beyond the values is written as it stands.
// With `utf8_from`, each value is converted from that code page to UTF-8 last, so that widths
// and precisions still count the list's own characters.
std::string FormatTemplate(const std::string& format, const std::vector<std::string>& values,
                           std::optional<DosCodePage> utf8_from = std::nullopt);

// Makes the page text of a value once its conversion has cut and padded it: `lead` blanks,
// the first `length` bytes of value `index`, `trail` blanks.
class ValueRenderer {
 public:
  virtual std::string Render(std::size_t index, std::size_t lead, std::size_t length,
                             std::size_t trail) const = 0;

 protected:
  ~ValueRenderer() = default;
};

// The same with each value's page text made by `renderer`; `values` give the lengths.
std::string FormatTemplate(const std::string& format, const std::vector<std::string>& values,
                           const ValueRenderer& renderer);

}  // namespace lomarix
