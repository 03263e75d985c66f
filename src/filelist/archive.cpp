#include "filelist/archive.h"

#include "app/run.h"
#include "filelist/description_file.h"

namespace lomarix {

std::uint16_t DescriptionFromFormat(Run& run, const std::string& name, std::uint8_t format_index) {
  run.description.line_count = 0;
  const FormatEntry& entry = run.formats.entries[format_index];
  if (entry.kind == FormatKind::kDescriptionFile) {
    return static_cast<std::uint16_t>(ReadDescriptionFile(run.description, run.settings.terminators,
                                                          StartDirPath(run, name), &entry));
  }
  return 0;
}

int ExtractFromArchive(Run&, const std::string&, std::uint8_t, const std::string&) { return -1; }

std::vector<std::string> SplitWords(const std::string& text) {
  std::vector<std::string> words;
  std::size_t at = 0;
  while (at < text.size()) {
    while (at < text.size() && text[at] == ' ') ++at;
    std::size_t end = at;
    while (end < text.size() && text[end] != ' ') ++end;
    if (end > at) words.push_back(text.substr(at, end - at));
    at = end;
  }
  return words;
}

}  // namespace lomarix
