// Descriptions from a file's own format: a description file read in place, or the ALTDIZ
// members of an archive extracted by the configured unpacker.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace lomarix {

struct Run;

// Result of DescriptionFromFormat when the unpacker could not be started.
constexpr std::uint16_t kArchiverNotStarted = 2;

// 0: nothing found; 2: the unpacker could not be started; else the bytes in the buffer.
std::uint16_t DescriptionFromFormat(Run& run, const std::string& name, std::uint8_t format_index);
// Extracts one member into TMPDIR; the unpacker's exit status, -1 when it could not start.
int ExtractFromArchive(Run& run, const std::string& name, std::uint8_t format_index,
                       const std::string& member);
// Splits a configured argument text at blanks into words.
std::vector<std::string> SplitWords(const std::string& text);

}  // namespace lomarix
