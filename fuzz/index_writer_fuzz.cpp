// The index writer over any list: entries and description lines go into the page through
// the template's sections without a crash or a read past a line.
//   byte 0  description column (255 stands for 65535, the column of ALLIGN 0)
//   byte 1  bit 0: translate from code page 866, bits 1-2: which template,
//           bits 3-4 (without bit 0): UTF-8 from code page 866 or 437
//   the rest is the list.
#include <cstddef>
#include <cstdint>
#include <string>

#include "filelist/list_line.h"
#include "fuzz_support.h"
#include "config/settings.h"
#include "core/run.h"
#include "filelist/list_entry.h"
#include "index/index_mode.h"
#include "index/template.h"
#include "util/text_file.h"

namespace {

const char* const kTemplates[] = {
    // The sections as the shipped template uses them.
    ("<html><title>%s</title>\n\n<tr><td><a href=\"%s\">%s</a>%s%s\n\n<td>%s\n\n<td>%s\n\n"
     "<br>%s\n\n</tr>\n\n</html>\n"),
    // Widths and precisions that cut and pad the values.
    "%-20.5s\n\n%12s|%-3.1s|%%|%s|%s\n\n[%.0s]\n\n%-80.80s\n\n%5s\n\nend%s\n\n%s%s%s\n",
    // Conversions that are not strings, and more of them than values.
    "%d%n%p%x\n\n%s%s%s%s%s%s%s%s\n\n%*s%ls\n\n%\n\n%-\n\n%99999999s\n\n%",
    // Sections left empty.
    "\n\n\n\n\n\n\n",
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace lomarix;
  fuzz::Cursor cursor(data, size);
  std::uint8_t column_byte = cursor.Byte();
  std::uint16_t column = column_byte == 255 ? 65535 : column_byte;
  std::uint8_t flags = cursor.Byte();

  HtmlTemplate html_template;
  LineReader template_reader;
  template_reader.OpenMemory(kTemplates[(flags >> 1) & 3], FileMode::kText);
  ReadHtmlTemplate(template_reader, html_template);

  ListLineReader list;
  list.OpenMemory(std::string(reinterpret_cast<const char*>(cursor.rest()), cursor.rest_size()),
                  FileMode::kBytes);
  // A fresh page each time, so that a long run does not fill the disk.
  TextWriter page;
  if (!page.Create(fuzz::ScratchDir() + "index.htm")) return 0;
  Settings settings;
  settings.index_cp = (flags & 1) != 0 ? 'W' : "NUIA"[(flags >> 3) & 3];
  settings.index_colors = (flags & 0x20) == 0;
  settings.index_tie_cp = (flags & 0x40) != 0 ? 'U' : 'I';
  // A list whose lines show no column is read at ALLIGN - 1.
  settings.allign = static_cast<std::uint16_t>(column + 1);
  ColumnLayout layout;
  EntryColumns entries(ColumnScan(), settings, layout, true);
  WriteIndexEntries(html_template, list, entries, settings, page);
  page.Close();
  return 0;
}
