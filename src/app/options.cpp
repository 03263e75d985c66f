#include "app/options.h"

#include <cstdio>

#include "config/settings.h"
#include "util/text_lines.h"

namespace lomarix {

OptionsResult ParseOptions(int argc, char** argv, Settings& settings) {
  for (int i = 1; i < argc; ++i) {
    char* arg = argv[i];
    if (arg[0] != '-' && arg[0] != '/') continue;
    for (char* c = arg; *c != '\0'; ++c) *c = UpperAscii(*c);
    switch (arg[1]) {
      case '?':
      case 'H':
        return OptionsResult::kUsage;
      case 'A':
        settings.add_flag = true;
        break;
      case 'F':
        settings.add_flag = true;
        settings.force_flag = true;
        break;
      case 'I':
        settings.index_flag = true;
        break;
      case 'S':
        // A bare -s takes the terminating zero, which shows no size column.
        settings.file_size = SizeColumnOf(arg[2]);
        break;
      case 'D':
        settings.file_date = arg[2] == 'Y';
        break;
      default:
        return OptionsResult::kIllegal;
    }
  }
  return OptionsResult::kRun;
}

void PrintUsage() {
  std::fputs(
      " Usage: Lomarix.exe [keys]\n"
      "default   - create filelist (default)\n"
      "-i        - create index.htm from files.bbs\n"
      "-a        - add diz to archive\n"
      "-f        - force add diz to archive\n"
      "-s[b/k/n] - add file size\n"
      "-d[y/n]   - add file date\n",
      stdout);
}

}  // namespace lomarix
