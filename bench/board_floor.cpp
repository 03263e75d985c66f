// The floor of the board benchmark: every area's list read once with the program's own list
// reader (the index of a previous list), nothing else; with --stat also each listed file's
// identity looked up as the board does. Prints the entries found.
#include <cstdio>
#include <fstream>
#include <string>
#include <string_view>

#include "filelist/list_index.h"
#include "filelist/list_line.h"
#include "platform/files.h"

int main(int argc, char** argv) {
  bool stat = argc == 3 && std::string(argv[1]) == "--stat";
  if (argc != 2 && !stat) {
    std::printf("usage: board_floor [--stat] AREAS_FILE\n");
    return 2;
  }
  std::ifstream areas(argv[argc - 1]);
  std::size_t found = 0;
  std::string line;
  std::size_t entries = 0;
  std::size_t lists = 0;
  while (std::getline(areas, line)) {
    line = line.substr(0, line.find('\t'));
    if (line.empty() || line[0] == '#') continue;
    lomarix::ListIndex index;
    if (!index.Load(line + "/files.bbs")) continue;
    ++lists;
    // Both names of a quoted entry count once, as the board counts entries.
    std::size_t last = static_cast<std::size_t>(-1);
    lomarix::platform::OpenDirectory dir(line);
    char upper[lomarix::ListIndex::kNameRoom];
    char stored[lomarix::ListIndex::kNameRoom];
    for (const auto& key : index.keys()) {
      if (key.line == last) continue;
      last = key.line;
      ++entries;
      if (!stat) continue;
      std::string_view name = index.Name(key, upper, stored);
      lomarix::platform::FileIdentity identity;
      if (dir.Identity(std::string(stored, name.size()), identity)) ++found;
    }
  }
  std::printf("Lists: %zu, entries: %zu, files found: %zu\n", lists, entries, found);
  return 0;
}
