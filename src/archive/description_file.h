// The description held in a plain text file, chosen by markers, terminators and limits.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "util/code_tables.h"

namespace lomarix {

struct DescriptionBuffer;
struct FormatEntry;
struct Terminator;

// Fills the buffer with the description lines of the file under the entry (nullptr: no
// seek, markers, translation or line limit). Returns the bytes used, 0 when no line was taken.
// A UTF-16 file is read into `list_page` (ListCodePage), and F_CP does not apply to it.
std::size_t ReadDescriptionFile(DescriptionBuffer& buffer,
                                const std::vector<Terminator>& terminators, const std::string& path,
                                const FormatEntry* entry,
                                const std::optional<DosCodePage>& list_page = std::nullopt);
// The same reading over a file's bytes held in memory (a member read from an archive): the
// same seek, markers, limits and Ctrl-Z end as for the file on disk.
std::size_t ReadDescriptionBytes(DescriptionBuffer& buffer,
                                 const std::vector<Terminator>& terminators, std::string_view bytes,
                                 const FormatEntry* entry,
                                 const std::optional<DosCodePage>& list_page = std::nullopt);
bool IsTerminatorLine(const std::vector<Terminator>& terminators, const char* line);
bool CutAtEndMarker(char* line, const FormatEntry& entry);
void TrimMarkerLead(char* text);

}  // namespace lomarix
