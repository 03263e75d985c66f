// Writing one entry of the list: name, size, date and user-string columns, and the
// description from the first source that yields one.
#pragma once

#include <cstddef>
#include <string>

namespace lomarix {

class ArchiveStep;
struct Run;
struct Settings;
struct ColumnLayout;
struct DescriptionBuffer;

// Clamps an ALLIGN above 100 to 14 and computes the columns.
ColumnLayout ComputeColumnLayout(Settings& settings);
// Writes the entry for a file of the working directory to the list and a progress line to
// the console; archives are read through `archives` (nullptr: none is read).
void WriteListEntry(Run& run, ArchiveStep* archives, const std::string& name);
// Writes the buffer's lines (the first after the columns, the rest indented).
void WriteDescription(Run& run, std::size_t byte_count);
// Removes leading blanks in place; returns the new byte count.
std::size_t AlignDescriptionLeft(DescriptionBuffer& buffer, std::size_t byte_count, bool diz_left);

}  // namespace lomarix
