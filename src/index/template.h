// The HTML template next to the program: seven sections, cut by empty lines, that the index
// writer uses as formats.
#pragma once

#include <array>
#include <cstddef>
#include <string>

namespace lomarix {

class LineReader;
struct Run;

constexpr std::size_t kTemplateSections = 7;

struct HtmlTemplate {
  // Sections 0 to 6; one the file does not reach stays empty.
  std::array<std::string, kTemplateSections> sections;
};

// Reads the sections from an open template; what follows section 6 is not read.
void ReadHtmlTemplate(LineReader& reader, HtmlTemplate& html_template);
// Reads the template that TEMPLATE= names, relative to the configuration file's directory,
// else the one at the configuration's path with ".htm"; ends the program when it cannot be
// opened. Returns 0.
int ReadHtmlTemplate(const Run& run, HtmlTemplate& html_template);

}  // namespace lomarix
