// Eight bytes of text looked at as one word, so that a scan for the few bytes that need more
// than a copy passes over the others eight at a time.
#pragma once

#include <cstdint>
#include <cstring>

namespace lomarix {

constexpr std::size_t kWordBytes = 8;

inline std::uint64_t LoadWord(const char* at) {
  std::uint64_t word;
  std::memcpy(&word, at, sizeof word);
  return word;
}

constexpr std::uint64_t kEachByte = 0x0101010101010101ull;
constexpr std::uint64_t kHighBits = 0x8080808080808080ull;

// Whether a byte of `word` is below `limit` (at most 128).
inline bool HasByteBelow(std::uint64_t word, unsigned limit) {
  return ((word - kEachByte * limit) & ~word & kHighBits) != 0;
}
// Whether a byte of `word` is `byte`.
inline bool HasByte(std::uint64_t word, unsigned char byte) {
  return HasByteBelow(word ^ (kEachByte * byte), 1);
}
// Whether a byte of `word` is above ASCII.
inline bool HasHighByte(std::uint64_t word) { return (word & kHighBits) != 0; }

}  // namespace lomarix
