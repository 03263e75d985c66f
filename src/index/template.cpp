#include "index/template.h"

#include <cstdio>
#include <cstring>

#include "core/fatal.h"
#include "core/run.h"
#include "util/paths.h"
#include "util/text_file.h"
#include "util/text_lines.h"

namespace lomarix {

namespace {
// Reads of 1023 characters: a longer line arrives in pieces, each taken as a line, and the
// sections a template gets depend on where those pieces fall.
constexpr std::size_t kPieceSize = 1024;
constexpr char kCommentStart[] = "<!-- ";
}  // namespace

void ReadHtmlTemplate(LineReader& reader, HtmlTemplate& html_template) {
  for (std::string& section : html_template.sections) section.clear();
  std::size_t current = 0;
  char piece[kPieceSize];
  while (reader.ReadPiece(piece, sizeof piece)) {
    // Comment lines are dropped before tabs are expanded, so "\t<!-- " is text.
    if (std::strncmp(piece, kCommentStart, sizeof kCommentStart - 1) == 0) continue;
    std::string line(piece);
    ExpandTabs(line);
    if (line.size() > 1) {
      html_template.sections[current] += line;
      continue;
    }
    if (current + 1 == kTemplateSections) break;
    ++current;
  }
}

int ReadHtmlTemplate(const Run& run, HtmlTemplate& html_template) {
  std::string path = run.config_path;
  const std::string& named = run.settings.template_file;
  if (named.empty()) {
    ReplaceExtension(path, ".htm");
  } else if (IsAbsolutePath(named)) {
    path = named;
  } else {
    path = path.substr(0, LastPathComponent(path)) + named;
  }
  LineReader reader;
  if (!reader.Open(path, FileMode::kText)) {
    std::printf("Error open %s\n", path.c_str());
    ExitProgram(1);
  }
  ReadHtmlTemplate(reader, html_template);
  reader.Close();
  return 0;
}

}  // namespace lomarix
