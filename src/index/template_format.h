// The template protocol: a section is a format whose string conversions take the section's
// values in order. Template text is never handed to printf.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace lomarix {

// Widths and precisions above this are not taken as a conversion.
constexpr std::size_t kMaxFieldWidth = 65535;

// & < > " ' as HTML entities; every other byte unchanged.
std::string HtmlEscape(const std::string& text);

// Writes `format` with each "%s" (flags, field width and precision as printf takes them)
// replaced by the next value, cut and padded first and then HTML-escaped, and "%%" by "%".
// Any other conversion, a '*' width, or a "%s" beyond the values is written as it stands.
std::string FormatTemplate(const std::string& format, const std::vector<std::string>& values);

}  // namespace lomarix
