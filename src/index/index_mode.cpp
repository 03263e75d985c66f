#include "index/index_mode.h"

#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/fatal.h"
#include "core/run.h"
#include "filelist/list_columns.h"
#include "filelist/list_entry.h"
#include "filelist/list_guard.h"
#include "filelist/list_line.h"
#include "index/page_text.h"
#include "index/template.h"
#include "index/template_format.h"
#include "index/utf8_index.h"
#include "platform/files.h"
#include "platform/replace.h"
#include "util/code_tables.h"
#include "util/paths.h"
#include "util/text_file.h"
#include "util/text_lines.h"

namespace lomarix {

namespace {

constexpr char kMarkerLine[] = "<!-- Created by Lomarix -->\n";
constexpr char kIndexName[] = "index.htm";
// The first line of an existing page is read like the old 128-byte line buffer did.
constexpr std::size_t kMarkerPieceSize = 128;
constexpr std::size_t kPageBlock = 64 * 1024;

[[noreturn]] void ExitOpenError(const std::string& name) {
  std::printf("Error open %s", name.c_str());
  ExitProgram(1);
}

// Only a page this program made may be replaced; a missing one is fine. A FIFO or a device is
// none (a FIFO would take the page and block); a directory fails to open later.
bool ForeignPageExists(const std::string& page_path) {
  platform::EntryKind kind = platform::KindOf(page_path);
  if (kind == platform::EntryKind::kMissing || kind == platform::EntryKind::kDirectory) {
    return false;
  }
  LineReader reader;
  if (!reader.Open(page_path, FileMode::kText)) return kind != platform::EntryKind::kFile;
  char first[kMarkerPieceSize];
  if (!reader.ReadPiece(first, sizeof first)) first[0] = '\0';
  reader.Close();
  return std::strcmp(first, kMarkerLine) != 0;
}

// The windows-1251 page and the page of the list's own bytes: each description line without
// its leading blanks.
class IndexWriter {
 public:
  IndexWriter(const HtmlTemplate& html_template, EntryColumns& entries, TextWriter& page)
      : entries_(entries), page_(page) {
    for (std::size_t k = 0; k < kTemplateSections; ++k) {
      sections_[k] = CompiledFormat(html_template.sections[k], true);
    }
    out_.reserve(2 * kPageBlock);
  }

  // `link` is the entry's name as its link, made from the list's own bytes.
  void Line(const std::string& line, const std::string& link) {
    // Read as the list run reads it: the page shows the description alone.
    std::size_t from = entries_.Start(line);
    if (IsEntryLine(line)) {
      if (open_) FinishEntry();
      // An entry of a long or quoted name, as LONGNAMES writes it.
      if (entries_.long_form()) {
        StartLongEntry(line, from);
      } else {
        StartEntry(line, link, from);
      }
    } else if (!open_) {
      return;
    }
    DescriptionLine(line, from);
  }

  std::uint32_t Finish() {
    if (open_) FinishEntry();
    Write(6, {});
    page_.WriteBytes(out_.data(), out_.size());
    out_.clear();
    return exported_;
  }

 private:
  // The sections are gathered and handed to the page in large blocks.
  void Write(std::size_t section, std::initializer_list<std::string_view> values) {
    sections_[section].Append(out_, values);
    if (out_.size() >= kPageBlock) {
      page_.WriteBytes(out_.data(), out_.size());
      out_.clear();
    }
  }

  // The entry's text starts at `from`.
  void StartEntry(const std::string& line, const std::string& link, std::size_t from) {
    std::size_t name_end = EntryNameEnd(line);
    std::string_view name(line.data(), name_end);
    Write(1, {link, name, "", ""});
    open_ = true;
    description_line_ = 1;
    description_chars_ = 0;

    std::string column_text;
    if (!TextBeforeColumn(line, name_end, from, column_text)) return;
    if (!column_text.empty()) column_text_seen_ = true;
    if (column_text_seen_) Write(2, {column_text, "", "", ""});
  }

  void StartLongEntry(const std::string& line, std::size_t start) {
    std::string name;
    std::size_t name_end = LongEntryNameEnd(line, name);
    Write(1, {PercentEncodeSegment(name), name, "", ""});
    open_ = true;
    description_line_ = 1;
    description_chars_ = 0;
    std::size_t at = name_end;
    while (at < start && line[at] == ' ') ++at;
    std::string column_text = line.substr(at, start - at);
    if (!column_text.empty() && column_text.back() == ' ') column_text.pop_back();
    if (!column_text.empty()) column_text_seen_ = true;
    if (column_text_seen_) Write(2, {column_text, "", "", ""});
  }

  void DescriptionLine(const std::string& line, std::size_t from) {
    if (line.size() <= from || line[from] == '\n') return;
    std::size_t at = from;
    while (at < line.size() && line[at] == ' ') ++at;
    // The list's last line may have no line end; nothing reads the page by lines, so none is
    // added. Such a line of blanks alone has no text at all, and writing it would give the
    // entry a second first-line section at its end.
    if (at == line.size()) return;
    std::string_view text = std::string_view(line).substr(at);
    Write(description_line_ == 1 ? 3 : 4, {text, "", ""});
    description_chars_ += static_cast<std::uint32_t>(text.size());
    ++description_line_;
  }

  void FinishEntry() {
    if (description_chars_ == 0) Write(3, {" ", "", ""});
    Write(5, {});
    ++exported_;
    open_ = false;
  }

  std::array<CompiledFormat, kTemplateSections> sections_;
  std::string out_;
  EntryColumns& entries_;
  TextWriter& page_;
  bool open_ = false;
  bool column_text_seen_ = false;
  std::uint16_t description_line_ = 1;
  std::uint32_t description_chars_ = 0;
  // The real count, also beyond 65535.
  std::uint32_t exported_ = 0;
};

}  // namespace

std::uint32_t WriteIndexEntries(const HtmlTemplate& html_template, ListLineReader& list,
                                EntryColumns& entries, const Settings& settings,
                                TextWriter& page) {
  char index_cp = settings.index_cp;
  if (index_cp == 'U' || index_cp == 'I' || index_cp == 'A') {
    Utf8PageOptions options;
    options.guess = index_cp == 'A';
    char page_of = index_cp == 'A' ? settings.index_tie_cp : index_cp;
    options.page = page_of == 'U' ? DosCodePage::k866 : DosCodePage::k437;
    options.colours = settings.index_colors;
    options.entries = &entries;
    Utf8IndexWriter writer(html_template, entries.column(), options, page);
    std::string line;
    while (list.Next(line)) {
      EndAtZero(line, ZeroByte::kEndsLine);
      writer.Line(line);
    }
    return writer.Finish();
  }
  IndexWriter writer(html_template, entries, page);
  std::string line;
  std::string link;
  while (list.Next(line)) {
    // Most lines need no cleaning, and ASCII text no code table.
    unsigned held = LookAtLine(line);
    bool clean = (held & kLineCleaned) == 0;
    // A NUL byte ends the whole line, its line end too.
    if (!clean) EndAtZero(line, ZeroByte::kEndsLine);
    link.clear();
    // The entry's name as its link: the list's bytes up to the first blank, percent-encoded.
    if (IsEntryLine(line)) {
      AppendPercentEncoded(link, std::string_view(line).substr(0, EntryNameEnd(line)));
    }
    // Before the code table, which would turn ESC into a blank and leave "[1;33m" behind, and
    // before the tabs, whose stops the escapes would move.
    if (!clean) StripAnsiEscapes(line);
    if (index_cp == 'W' && (held & (kLineCleaned | kLineHigh | kLineControl)) != 0) {
      TranslateBytes(&line[0], kCodeTable866To1251);
    }
    if (!clean) CleanListLine(line, ZeroByte::kEndsLine);
    writer.Line(line, link);
  }
  return writer.Finish();
}

void RunIndexMode(Run& run) {
  const Settings& settings = run.settings;
  std::printf("Create index.htm:\n");
  HtmlTemplate html_template;
  ReadHtmlTemplate(run, html_template);

  // Text left of the column is the entry's column text on the page.
  EntryColumns entries = ListEntryColumns(settings, run.layout, true);
  // An INDEX.HTM from DOS is the page, and keeps its name, as the list does.
  FoundList found = FindList(kIndexName);
  const std::string& index_name = found.path;
  if (!found.passed_over.empty()) {
    std::printf("%s and %s differ only in letter case; %s is the page\n", index_name.c_str(),
                found.passed_over.c_str(), index_name.c_str());
  }
  // A linked page is written through to its target; a link to nothing would create a file
  // wherever it points, outside the area.
  RefuseUntrustedLinks(index_name);
  bool dangling = false;
  std::string page_path = WriteTarget(index_name, dangling);
  if (dangling) {
    if (page_path.empty()) {
      FatalError(index_name + " is a symbolic link that leads nowhere; nothing was written");
    }
    FatalError(index_name + " is a symbolic link to " + page_path +
               ", which does not exist; nothing was written");
  }
  if (ForeignPageExists(page_path)) {
    std::printf("Index.htm already exist!\n");
    ExitProgram(1);
  }
  // The page is written beside the old one and takes its place when complete: a cut run
  // leaves the old page, and never a part without the marker line, which would block every
  // later run. It is written in place, as it always was, where a new file would change what
  // the old one means (a device, a page of several names, one the user may not write: that
  // one fails to open) or none can be made beside it (a web directory that only the page may
  // be written in).
  TextWriter page;
  std::string replacement;
  std::FILE* replacement_file = nullptr;
  if (!platform::PathExists(page_path) || platform::IsReplaceableFile(page_path)) {
    replacement_file = platform::CreateReplacement(page_path, replacement);
  }
  bool replacing = replacement_file != nullptr;
  if (replacing) {
    page.Start(replacement_file);
  } else if (!page.Create(page_path)) {
    ExitOpenError(index_name);
  }
  page.Write(kMarkerLine);
  std::string dir_name = run.start_dir.substr(LastPathComponent(run.start_dir));
  // Twice, so that a template can put the area's name in the title and in the heading.
  page.Write(FormatTemplate(html_template.sections[0], {dir_name, dir_name}));

  ListLineReader list;
  if (!list.Open(settings.bbs_file, FileMode::kBytes)) {
    page.Close();
    if (replacing) platform::DiscardReplacement(replacement);
    ExitOpenError(settings.bbs_file);
  }
  std::uint32_t exported =
      WriteIndexEntries(html_template, list, entries, settings, page);
  list.Close();
  // A cut page must not be reported as exported, nor replace the old one.
  bool written = page.Close();
  if (replacing && !written) platform::DiscardReplacement(replacement);
  if (written && replacing) written = platform::PutReplacement(replacement, page_path);
  if (!written) FatalError("Error write index.htm");
  std::printf("\nDescription exported: %u\n", static_cast<unsigned>(exported));
  ExitProgram(0);
}

}  // namespace lomarix
