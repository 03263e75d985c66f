// The index mode: the list exported into index.htm through the HTML template.
#pragma once

#include <cstdint>

namespace lomarix {

class ListLineReader;
class TextWriter;
struct HtmlTemplate;
struct Run;

[[noreturn]] void RunIndexMode(Run& run);

// Writes one page section per entry and description line of the list, then the page end;
// returns the number of entries exported. `column` is the 0-based description column;
// `index_cp` is the INDEX_CP letter: W code page 866 to 1251, U 866 to UTF-8, I 437 to UTF-8,
// anything else the list's bytes as they are.
std::uint32_t WriteIndexEntries(const HtmlTemplate& html_template, ListLineReader& list,
                                std::uint16_t column, char index_cp, TextWriter& page);

}  // namespace lomarix
