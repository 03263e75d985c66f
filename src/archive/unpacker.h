// Running the configured unpacker of an archive format to extract one member into TMPDIR.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace lomarix {

struct Run;

// Extracts one member into TMPDIR; the unpacker's exit status, -1 when it could not start.
int ExtractFromArchive(Run& run, const std::string& name, std::uint8_t format_index,
                       const std::string& member);
// Splits a configured argument text at blanks into words.
std::vector<std::string> SplitWords(const std::string& text);

}  // namespace lomarix
