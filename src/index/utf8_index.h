// The UTF-8 pages (INDEX_CP U, I and A): each description line keeps its indentation from
// the description column, colour codes become coloured spans, and with A each description is
// shown in the code page its bytes tell.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "index/page_text.h"
#include "index/template.h"
#include "index/template_format.h"

namespace lomarix {

class EntryColumns;
class TextWriter;
struct HtmlTemplate;
struct Settings;

struct Utf8PageOptions {
  // For U and I, the one code page of the list; for A, chosen for each description.
  bool guess = false;
  DosCodePage page = DosCodePage::k437;  // for A: the page of a tie
  bool colours = true;
  // Where the text of each line of the list starts; required.
  EntryColumns* entries = nullptr;
};

// The index writer of the UTF-8 pages: the same sections as the other pages, an entry's
// sections written once the entry is complete.
class Utf8IndexWriter {
 public:
  Utf8IndexWriter(const HtmlTemplate& html_template, std::uint16_t column,
                  const Utf8PageOptions& options, TextWriter& page);

  // One line of the list as read, with its line end; a CR before the line end may be taken out.
  void Line(std::string& line);
  // Writes the open entry and the page end; returns the number of entries.
  std::uint32_t Finish();

 private:
  // `raw` as read, `line` cleaned.
  void StartEntry(const std::string& raw, const std::string& line);
  // `line` cleaned; its text starts at `start`.
  void StartLongEntry(const std::string& line, std::size_t start);
  // The text of a line from `from` on; `plain` when it holds no code, tab or CR.
  void DescriptionLine(const std::string& line, std::size_t from, bool plain);
  void FinishEntry();

  std::array<CompiledFormat, kTemplateSections> sections_;
  std::string out_;
  std::size_t column_;  // where the text of the line being read starts
  const Utf8PageOptions options_;
  TextWriter& page_;
  bool open_ = false;
  bool high_ = false;  // the open entry's lines hold a byte above ASCII
  bool column_text_seen_ = false;
  std::string link_;
  std::string name_;
  std::string column_text_;
  bool has_column_text_ = false;
  ColourState colour_;
  std::vector<ShownText> lines_;
  std::size_t used_lines_ = 0;  // the open entry's lines; the others wait for reuse
  std::string guess_bytes_;
  std::string clean_;  // an entry line cleaned, where cleaning changes it
  std::uint32_t exported_ = 0;
};

}  // namespace lomarix
