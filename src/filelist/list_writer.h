// Writing one entry of the list: name, size, date and user-string columns, and the
// description from the first source that yields one.
#pragma once

#include <cstddef>
#include <string>

#include "platform/files.h"

namespace lomarix {

class ArchiveStep;
class PreviousList;
class TextWriter;
class TicTickets;
struct Run;
namespace platform {
class OpenDirectory;
}
struct Settings;
struct ColumnLayout;
struct DescriptionBuffer;

// Clamps an ALLIGN above 100 to 14 and computes the columns.
ColumnLayout ComputeColumnLayout(Settings& settings);
// Where an entry's facts and description come from besides the run: the open area (none: the
// file is looked up by its path), the archive step (none: no archive is read), the tickets
// (none: no ticket is read) and the old list (none: no old description is read).
struct EntrySources {
  const platform::OpenDirectory* area = nullptr;
  ArchiveStep* archives = nullptr;
  const TicTickets* tickets = nullptr;
  PreviousList* old_list = nullptr;
};
// Writes the entry for a file of the working directory to `list` and a progress line to
// the console.
void WriteListEntry(Run& run, TextWriter& list, const EntrySources& sources,
                    const std::string& name);
// Writes the buffer's lines to `list` (the first after the columns, the rest indented).
void WriteDescription(Run& run, TextWriter& list, std::size_t byte_count);
// Removes leading blanks in place; returns the new byte count.
std::size_t AlignDescriptionLeft(DescriptionBuffer& buffer, std::size_t byte_count, bool diz_left);

}  // namespace lomarix
