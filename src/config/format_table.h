// The table of archive and description-file formats, looked up by file extension.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace lomarix {

enum class FormatKind : std::uint8_t { kFree = 0, kArchive = 1, kDescriptionFile = 2 };

constexpr std::size_t kFormatTableSize = 100;
constexpr std::size_t kMaxExtension = 3;
constexpr std::uint8_t kNoFormat = 255;
constexpr std::uint8_t kNoGroup = 255;

struct FormatEntry {
  std::string extension;  // without the dot, at most 3 characters
  FormatKind kind = FormatKind::kFree;
  std::uint8_t group_link = kNoGroup;
  std::uint8_t f_size = 25;
  // Archives: programs and their arguments, as written; empty means none.
  std::string packer;
  std::string unpacker;
  std::string extract;
  std::string add;
  // Description files: markers, seek and code page.
  std::vector<std::string> f_begin;
  std::vector<std::string> f_end;
  std::int32_t f_seek = 0;
  char f_cp = '\0';
};

struct FormatTable {
  std::array<FormatEntry, kFormatTableSize> entries;
  std::uint16_t count = 0;

  // Every entry back to its defaults; the count is left alone.
  void Clear();
  // Index of the entry for the name's extension (the text after its first dot), the group's
  // first entry for a member of a description-file group, or kNoFormat.
  std::uint8_t Find(const std::string& name) const;
  // A cleared entry, for a file whose extension has none.
  static const FormatEntry& Cleared();
};

}  // namespace lomarix
