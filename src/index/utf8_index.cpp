#include "index/utf8_index.h"

#include <utility>

#include "filelist/list_columns.h"
#include "filelist/list_line.h"
#include "index/template.h"
#include "index/template_format.h"
#include "util/text_file.h"
#include "util/text_lines.h"

namespace lomarix {

namespace {

// Values in one code page, with the colours they carry.
class ShownValues : public ValueRenderer {
 public:
  ShownValues(std::vector<ShownText> values, TextCode code)
      : values_(std::move(values)), code_(code) {
    for (const ShownText& value : values_) texts_.push_back(value.text);
  }
  const std::vector<std::string>& texts() const { return texts_; }
  std::string Render(std::size_t index, std::size_t lead, std::size_t length,
                     std::size_t trail) const override {
    return ShownHtml(values_[index], lead, length, trail, code_);
  }

 private:
  std::vector<ShownText> values_;
  std::vector<std::string> texts_;
  TextCode code_;
};

ShownText Plain(const std::string& text) {
  ShownText shown;
  for (char c : text) shown.Append(c, kNoColour);
  return shown;
}

TextCode CodeOf(DosCodePage page) {
  return page == DosCodePage::k866 ? TextCode::k866 : TextCode::k437;
}


}  // namespace

Utf8IndexWriter::Utf8IndexWriter(const HtmlTemplate& html_template, std::uint16_t column,
                                 const Utf8PageOptions& options, TextWriter& page)
    : template_(html_template), column_(column), options_(options), page_(page) {}

void Utf8IndexWriter::Line(const std::string& line) {
  if (IsEntryLine(line)) {
    if (open_) FinishEntry();
    if (options_.long_names != nullptr && options_.layout != nullptr) {
      std::string clean = line;
      StripAnsiEscapes(clean);
      CleanListLine(clean, ZeroByte::kEndsLine);
      std::size_t start =
          LongEntryStart(clean, *options_.layout, *options_.long_names, ColumnWords());
      if (start != std::string::npos) {
        StartLongEntry(clean, start);
        DescriptionLine(clean, start);
        return;
      }
    }
    StartEntry(line);
  } else if (!open_) {
    return;
  }
  DescriptionLine(line, column_);
}

void Utf8IndexWriter::StartLongEntry(const std::string& line, std::size_t start) {
  std::string name;
  std::size_t at = LongEntryNameEnd(line, name);
  name_ = name;
  link_ = PercentEncodeSegment(name);
  open_ = true;
  lines_.clear();
  colour_ = ColourState();
  while (at < start && line[at] == ' ') ++at;
  column_text_ = line.substr(at, start - at);
  if (!column_text_.empty() && column_text_.back() == ' ') column_text_.pop_back();
  if (!column_text_.empty()) column_text_seen_ = true;
  has_column_text_ = column_text_seen_;
}

std::uint32_t Utf8IndexWriter::Finish() {
  if (open_) FinishEntry();
  page_.Write(FormatTemplate(template_.sections[6], {}));
  return exported_;
}

void Utf8IndexWriter::StartEntry(const std::string& raw) {
  // The name and the columns before the description read as on the other pages.
  std::string line = raw;
  StripAnsiEscapes(line);
  CleanListLine(line, ZeroByte::kEndsLine);
  std::size_t name_end = EntryNameEnd(line);
  name_ = line.substr(0, name_end);
  // The link takes the name's bytes as they stand in the list, which are the file's.
  link_ = PercentEncodeSegment(raw.substr(0, EntryNameEnd(raw)));
  open_ = true;
  lines_.clear();
  colour_ = ColourState();
  has_column_text_ = false;
  if (!TextBeforeColumn(line, name_end, column_, column_text_)) return;
  if (!column_text_.empty()) column_text_seen_ = true;
  has_column_text_ = column_text_seen_;
}

void Utf8IndexWriter::DescriptionLine(const std::string& line, std::size_t from) {
  if (line.size() <= from) return;
  ShownText shown;
  TakeShownText(line.substr(from), from, options_.colours, colour_, shown);
  if (shown.text.empty() || shown.text[0] == '\n') return;
  // Blanks alone without a line end: the list's last line, with no text.
  if (shown.text.find_first_not_of(' ') == std::string::npos) return;
  lines_.push_back(std::move(shown));
}

void Utf8IndexWriter::FinishEntry() {
  TextCode code = options_.guess ? TextCode::kUtf8 : CodeOf(options_.page);
  if (options_.guess) {
    std::string bytes;
    for (const ShownText& shown : lines_) bytes += shown.text;
    code = GuessTextCode(bytes, options_.page);
  }
  if (code == TextCode::kUtf8 && !lines_.empty()) {
    ShownText& first = lines_.front();
    std::size_t at = first.text.find_first_not_of(' ');
    if (at != std::string::npos && first.text.compare(at, 3, "\xEF\xBB\xBF") == 0) {
      first.text.erase(at, 3);
      first.colour.erase(first.colour.begin() + static_cast<std::ptrdiff_t>(at),
                         first.colour.begin() + static_cast<std::ptrdiff_t>(at + 3));
    }
  }
  // A name or column text that is UTF-8 is shown as such whatever its description is; else in
  // the description's code page, or the tie's beside a UTF-8 description.
  auto head_code = [&](const std::string& text) {
    if (!options_.guess) return code;
    if (GuessTextCode(text, options_.page) == TextCode::kUtf8) return TextCode::kUtf8;
    return code == TextCode::kUtf8 ? CodeOf(options_.page) : code;
  };
  auto write = [&](std::size_t section, const ShownValues& values) {
    page_.Write(FormatTemplate(template_.sections[section], values.texts(), values));
  };
  write(1, ShownValues({Plain(link_), Plain(name_), Plain(""), Plain("")}, head_code(name_)));
  if (has_column_text_) {
    write(2, ShownValues({Plain(column_text_), Plain(""), Plain(""), Plain("")},
                         head_code(column_text_)));
  }
  bool first = true;
  for (ShownText& shown : lines_) {
    write(first ? 3 : 4, ShownValues({std::move(shown), Plain(""), Plain("")}, code));
    first = false;
  }
  if (lines_.empty()) write(3, ShownValues({Plain(" "), Plain(""), Plain("")}, code));
  page_.Write(FormatTemplate(template_.sections[5], {}));
  ++exported_;
  open_ = false;
}

}  // namespace lomarix
