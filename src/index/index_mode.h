// The index mode: the list exported into index.htm through the HTML template.
#pragma once

#include <cstdint>

namespace lomarix {

class ListLineReader;
class TextWriter;
struct ColumnLayout;
struct HtmlTemplate;
struct Run;
struct Settings;

[[noreturn]] void RunIndexMode(Run& run);

// Writes one page section per entry and description line of the list, then the page end;
// returns the number of entries exported. `column` is the 0-based description column;
// INDEX_CP tells the page: W code page 866 to 1251, U 866 to UTF-8, I 437 to UTF-8, A UTF-8
// from each description's own code page, anything else the list's bytes as they are. With
// LONGNAMES and the run's `layout`, entries of long or quoted names are read as the list
// writes them.
std::uint32_t WriteIndexEntries(const HtmlTemplate& html_template, ListLineReader& list,
                                std::uint16_t column, const Settings& settings,
                                TextWriter& page, const ColumnLayout* layout = nullptr);

}  // namespace lomarix
