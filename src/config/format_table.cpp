/*
 * Resets the format table and finds a file name's entry by a linear search, in which the earliest
 * of duplicate extensions wins.
 */
#include "config/format_table.h"

#include "util/text_lines.h"

namespace lomarix {

void FormatTable::Clear() {
  for (FormatEntry& entry : entries) entry = FormatEntry();
}

std::uint8_t FormatTable::Find(const std::string& name) const {
  std::size_t dot = name.find('.');
  if (dot == std::string::npos) return kNoFormat;
  // "a.tar.gz" gives "tar.gz", so a three-character "gz" style entry does not match it.
  std::string extension = name.substr(dot + 1);
  for (std::uint16_t i = 0; i < count && i < kFormatTableSize; ++i) {
    if (!EqualIgnoringCase(extension, entries[i].extension)) continue;
    return entries[i].group_link != kNoGroup ? entries[i].group_link : static_cast<std::uint8_t>(i);
  }
  return kNoFormat;
}

const FormatEntry& FormatTable::Cleared() {
  static const FormatEntry kCleared;
  return kCleared;
}

}  // namespace lomarix
