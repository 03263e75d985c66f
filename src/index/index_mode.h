// The index mode: the list exported into index.htm through the HTML template.
#pragma once

#include <cstdint>

namespace lomarix {

class EntryColumns;
class ListLineReader;
class TextWriter;
struct HtmlTemplate;
struct Run;
struct Settings;

[[noreturn]] void RunIndexMode(Run& run);

// Writes one page section per entry and description line of the list, then the page end;
// returns the number of entries exported. `entries` tells where the text of each line starts;
// INDEX_CP tells the page: W code page 866 to 1251, U 866 to UTF-8, I 437 to UTF-8, A UTF-8
// from each description's own code page, anything else the list's bytes as they are.
std::uint32_t WriteIndexEntries(const HtmlTemplate& html_template, ListLineReader& list,
                                EntryColumns& entries, const Settings& settings,
                                TextWriter& page);

}  // namespace lomarix
