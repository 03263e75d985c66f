// The layout of the description cache file, shared by its reading and its writing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/files.h"

namespace lomarix::cache_file {

// The file: the first line, the version, the groups (one a directory: its path, the recipes
// of its archives, its entries), the sum. An entry: the archive's name, its identity, its
// recipe's number in the group, its members (name, found, bytes). Numbers little-endian.
inline constexpr char kMagic[] = "Lomarix description cache\n";
inline constexpr std::size_t kMagicLength = sizeof kMagic - 1;
// Raised whenever the layout or the meaning of an entry changes.
inline constexpr std::uint32_t kVersion = 2;
// Sanity bounds of a file that no run of ours writes beyond.
inline constexpr std::uint32_t kMaxMembers = 1024;
inline constexpr std::uint32_t kMaxText = 1u << 16;
inline constexpr std::uint32_t kMaxRecipes = 4096;
// The fewest bytes of an entry and of a group: what bounds their counts before they are read.
inline constexpr std::size_t kIdentityBytes = 5 * 8;
inline constexpr std::size_t kEntryLeast = 4 + kIdentityBytes + 4 + 4;
inline constexpr std::size_t kGroupLeast = 4 + 4 + 4;
// A run holds the lock only to read, merge and replace the file.
inline constexpr unsigned kLockWaitSeconds = 60;

inline std::uint64_t Word(const char* at, int bytes) {
  std::uint64_t value = 0;
  for (int i = 0; i < bytes; ++i) {
    value |= static_cast<std::uint64_t>(static_cast<unsigned char>(at[i])) << (8 * i);
  }
  return value;
}

inline void PutNumber(std::string& out, std::uint64_t value, int bytes) {
  char digits[8];
  for (int i = 0; i < bytes; ++i) digits[i] = static_cast<char>((value >> (8 * i)) & 0xFF);
  out.append(digits, static_cast<std::size_t>(bytes));
}

inline void PutText(std::string& out, std::string_view text) {
  PutNumber(out, text.size(), 4);
  out.append(text.data(), text.size());
}

inline void PutIdentity(std::string& out, const platform::FileIdentity& identity) {
  PutNumber(out, identity.size, 8);
  PutNumber(out, static_cast<std::uint64_t>(identity.modified_ns), 8);
  PutNumber(out, static_cast<std::uint64_t>(identity.changed_ns), 8);
  PutNumber(out, identity.inode, 8);
  PutNumber(out, identity.device, 8);
}

}  // namespace lomarix::cache_file
