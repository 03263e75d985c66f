// The floor of the board benchmark: every area's list read once with the program's own list
// reader (the index of a previous list), nothing else. Prints the entries found.
#include <cstdio>
#include <fstream>
#include <string>

#include "filelist/list_index.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::printf("usage: board_floor AREAS_FILE\n");
    return 2;
  }
  std::ifstream areas(argv[1]);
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
    for (const auto& key : index.keys()) {
      if (key.line != last) ++entries;
      last = key.line;
    }
  }
  std::printf("Lists: %zu, entries: %zu\n", lists, entries);
  return 0;
}
