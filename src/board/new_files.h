// Which files are new on the board: first seen less than `days` days of 86,400 seconds ago
// (or later than now, where a clock was set back).
#pragma once

#include <cstdint>

namespace lomarix {

inline bool IsNewFile(std::int64_t first_seen, std::int64_t now, unsigned days) {
  return now - first_seen < static_cast<std::int64_t>(days) * 86400;
}

}  // namespace lomarix
