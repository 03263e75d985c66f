// The index mode: the list exported into index.htm through the HTML template.
#pragma once

#include <cstdint>

namespace lomarix {

class LineReader;
class TextWriter;
struct HtmlTemplate;
struct Run;

[[noreturn]] void RunIndexMode(Run& run);

// Writes one page section per entry and description line of the list, then the page end;
// returns the number of entries exported. `column` is the 0-based description column.
std::uint32_t WriteIndexEntries(const HtmlTemplate& html_template, LineReader& list,
                                std::uint16_t column, bool from_866, TextWriter& page);

}  // namespace lomarix
