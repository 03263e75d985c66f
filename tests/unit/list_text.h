// Texts of lists for the tests of the list readers.
#pragma once

#include <cstddef>
#include <string>

namespace lomarix::testing {

inline std::string Pad(const std::string& text, std::size_t width) {
  std::string padded = text;
  if (padded.size() < width) padded.resize(width, ' ');
  return padded;
}

// `count` lines of `line`.
inline std::string Repeat(const std::string& line, std::size_t count) {
  std::string text;
  for (std::size_t i = 0; i < count; ++i) text += line;
  return text;
}

}  // namespace lomarix::testing
