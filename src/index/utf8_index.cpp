#include "index/utf8_index.h"

#include <optional>
#include <string_view>

#include "filelist/list_entry.h"
#include "filelist/list_line.h"
#include "index/template.h"
#include "index/template_format.h"
#include "util/text_file.h"
#include "util/text_lines.h"

namespace lomarix {

namespace {

constexpr std::size_t kPageBlock = 64 * 1024;

// Values in one code page: a text with the colours it carries, or plain text.
class ShownValues : public ValueRenderer {
 public:
  explicit ShownValues(TextCode code) : code_(code) {
    if (code != TextCode::kUtf8) {
      from_ = code == TextCode::k866 ? DosCodePage::k866 : DosCodePage::k437;
    }
  }
  void Add(std::string_view plain) { texts_[count_++] = plain; }
  void Add(const ShownText& shown) {
    shown_[count_] = &shown;
    texts_[count_++] = shown.text;
  }
  const std::string_view* texts() const { return texts_; }
  std::size_t count() const { return count_; }
  void Render(std::string& out, std::size_t index, std::size_t lead, std::size_t length,
              std::size_t trail) const override {
    if (shown_[index] != nullptr) {
      AppendShownHtml(out, *shown_[index], lead, length, trail, code_, true);
      return;
    }
    if (lead > 0) out.append(lead, ' ');
    AppendPageText(out, texts_[index].data(), length, from_, true);
    if (trail > 0) out.append(trail, ' ');
  }

 private:
  static constexpr std::size_t kMost = 4;
  std::string_view texts_[kMost];
  const ShownText* shown_[kMost] = {};
  std::size_t count_ = 0;
  TextCode code_;
  std::optional<DosCodePage> from_;
};

TextCode CodeOf(DosCodePage page) {
  return page == DosCodePage::k866 ? TextCode::k866 : TextCode::k437;
}

}  // namespace

Utf8IndexWriter::Utf8IndexWriter(const HtmlTemplate& html_template, std::uint16_t column,
                                 const Utf8PageOptions& options, TextWriter& page)
    : column_(column), options_(options), page_(page) {
  for (std::size_t k = 0; k < kTemplateSections; ++k) {
    sections_[k] = CompiledFormat(html_template.sections[k], true);
  }
  out_.reserve(2 * kPageBlock);
}

void Utf8IndexWriter::Line(std::string& line) {
  unsigned held = LookAtLine(line);
  bool clean = (held & kLineCleaned) == 0;
  bool plain = clean && (held & kLineCode) == 0;
  if (IsEntryLine(line)) {
    if (open_) FinishEntry();
    // The description's code page is guessed only for an entry that holds bytes above ASCII.
    high_ = (held & kLineHigh) != 0;
    // The name and the columns before the description read as on the other pages.
    if (!clean) {
      clean_ = line;
      StripAnsiEscapes(clean_);
      CleanListLine(clean_, ZeroByte::kEndsLine);
    }
    const std::string& cleaned = clean ? line : clean_;
    // Read as the list run reads it: the page shows the description alone.
    column_ = options_.entries->Start(cleaned);
    if (options_.entries->long_form()) {
      StartLongEntry(cleaned, column_);
      DescriptionLine(cleaned, column_, plain);
      return;
    }
    StartEntry(line, cleaned);
  } else if (!open_) {
    return;
  } else {
    if (held & kLineHigh) high_ = true;
    column_ = options_.entries->Start(line);
  }
  DescriptionLine(line, column_, plain);
}

void Utf8IndexWriter::StartLongEntry(const std::string& line, std::size_t start) {
  std::string name;
  std::size_t at = LongEntryNameEnd(line, name);
  name_ = name;
  link_ = PercentEncodeSegment(name);
  open_ = true;
  used_lines_ = 0;
  colour_ = ColourState();
  while (at < start && line[at] == ' ') ++at;
  column_text_ = line.substr(at, start - at);
  if (!column_text_.empty() && column_text_.back() == ' ') column_text_.pop_back();
  if (!column_text_.empty()) column_text_seen_ = true;
  has_column_text_ = column_text_seen_;
}

std::uint32_t Utf8IndexWriter::Finish() {
  if (open_) FinishEntry();
  sections_[6].Append(out_, {});
  page_.WriteBytes(out_.data(), out_.size());
  out_.clear();
  return exported_;
}

void Utf8IndexWriter::StartEntry(const std::string& raw, const std::string& line) {
  std::size_t name_end = EntryNameEnd(line);
  name_.assign(line, 0, name_end);
  // The link takes the name's bytes as they stand in the list, which are the file's.
  link_.clear();
  AppendPercentEncoded(link_, std::string_view(raw).substr(0, EntryNameEnd(raw)));
  open_ = true;
  used_lines_ = 0;
  colour_ = ColourState();
  has_column_text_ = false;
  if (!TextBeforeColumn(line, name_end, column_, column_text_)) return;
  if (!column_text_.empty()) column_text_seen_ = true;
  has_column_text_ = column_text_seen_;
}

void Utf8IndexWriter::DescriptionLine(const std::string& line, std::size_t from, bool plain) {
  if (line.size() <= from) return;
  // The entry's lines keep their buffers from entry to entry.
  if (used_lines_ == lines_.size()) lines_.emplace_back();
  ShownText& shown = lines_[used_lines_];
  shown.Clear();
  if (plain) {
    shown.Append(line.data() + from, line.size() - from, colour_.Colour());
  } else {
    TakeShownText(std::string_view(line).substr(from), from, options_.colours, colour_, shown);
  }
  if (shown.text.empty() || shown.text[0] == '\n') return;
  // Blanks alone without a line end: the list's last line, with no text.
  if (shown.text.find_first_not_of(' ') == std::string::npos) return;
  ++used_lines_;
}

void Utf8IndexWriter::FinishEntry() {
  TextCode code = options_.guess ? TextCode::kUtf8 : CodeOf(options_.page);
  if (options_.guess) {
    // ASCII alone weighs nothing either way; most descriptions are ASCII.
    if (!high_) {
      code = CodeOf(options_.page);
    } else {
      guess_bytes_.clear();
      for (std::size_t k = 0; k < used_lines_; ++k) guess_bytes_ += lines_[k].text;
      code = GuessTextCode(guess_bytes_, options_.page);
    }
  }
  if (code == TextCode::kUtf8 && used_lines_ > 0) {
    ShownText& first = lines_.front();
    std::size_t at = first.text.find_first_not_of(' ');
    if (at != std::string::npos && first.text.compare(at, 3, "\xEF\xBB\xBF") == 0) {
      first.Erase(at, 3);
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
    sections_[section].Append(out_, values.texts(), values.count(), values);
  };
  ShownValues head(head_code(name_));
  for (std::string_view value : {std::string_view(link_), std::string_view(name_),
                                 std::string_view(), std::string_view()}) {
    head.Add(value);
  }
  write(1, head);
  if (has_column_text_) {
    ShownValues column(head_code(column_text_));
    for (std::string_view value : {std::string_view(column_text_), std::string_view(),
                                   std::string_view(), std::string_view()}) {
      column.Add(value);
    }
    write(2, column);
  }
  for (std::size_t k = 0; k < used_lines_; ++k) {
    ShownValues values(code);
    values.Add(lines_[k]);
    values.Add(std::string_view());
    values.Add(std::string_view());
    write(k == 0 ? 3 : 4, values);
  }
  if (used_lines_ == 0) {
    ShownValues values(code);
    for (std::string_view value : {std::string_view(" "), std::string_view(), std::string_view()}) {
      values.Add(value);
    }
    write(3, values);
  }
  sections_[5].Append(out_, {});
  // The sections are gathered and handed to the page in large blocks.
  if (out_.size() >= kPageBlock) {
    page_.WriteBytes(out_.data(), out_.size());
    out_.clear();
  }
  ++exported_;
  open_ = false;
}

}  // namespace lomarix
