// Descriptions from a file's own format: a description file read in place, or the ALTDIZ
// members of an archive extracted by the configured unpacker.
#pragma once

#include <cstdint>
#include <string>

#include "archive/unpacker.h"

namespace lomarix {

struct Run;

// Result of DescriptionFromFormat when the unpacker could not be started.
constexpr std::uint16_t kArchiverNotStarted = 2;

// 0: nothing found; 2: the unpacker could not be started; else the bytes in the buffer.
std::uint16_t DescriptionFromFormat(Run& run, const std::string& name, std::uint8_t format_index);

}  // namespace lomarix
