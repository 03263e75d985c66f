// Writing one entry of the list: name, size, date and user-string columns, and the
// description from the first source that yields one.
#pragma once

#include <cstddef>
#include <string>

#include "platform/files.h"

namespace lomarix {

class ArchiveStep;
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
// file is looked up by its path), the archive step (none: no archive is read) and the
// tickets (none: no ticket is read).
struct EntrySources {
  const platform::OpenDirectory* area = nullptr;
  ArchiveStep* archives = nullptr;
  const TicTickets* tickets = nullptr;
};
// Writes the entry for a file of the working directory to the list and a progress line to
// the console.
void WriteListEntry(Run& run, const EntrySources& sources, const std::string& name);
// Writes the buffer's lines (the first after the columns, the rest indented).
void WriteDescription(Run& run, std::size_t byte_count);
// Removes leading blanks in place; returns the new byte count.
std::size_t AlignDescriptionLeft(DescriptionBuffer& buffer, std::size_t byte_count, bool diz_left);

}  // namespace lomarix
