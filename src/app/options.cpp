/*
 * Turns the argument words into a CommandLine, lays that over the configured settings, and prints
 * the usage, help and version texts. Parsing changes no settings: it records what was asked, and
 * ApplyOptions must run once the configuration is read, or the configuration would win. The size
 * and date options carry a separate "given" flag, because their values alone cannot tell "switched
 * off" from "not mentioned".
 */
#include "app/options.h"

#include <cstdio>
#include <cstring>

#include "archive/builtin_reader.h"
#include "platform/facts.h"
#include "platform/files.h"
#include "util/paths.h"
#include "util/text_lines.h"

namespace lomarix {

namespace {

// A word that may name the area: on POSIX an option may begin with '/' too, so such a word
// is the area only when it names a directory; the root alone is never an area.
bool NamesArea(const char* arg) {
  // A directory whose name begins with '-' has to be given as ./-name to be taken as the area.
  if (arg[0] == '-') return false;
  if (arg[0] == '/' && (platform::DosFileSystem() || arg[1] == '\0')) return false;
  return platform::IsDirectory(arg);
}

}  // namespace

CommandLine ParseCommandLine(int argc, char** argv) {
  CommandLine line;
  for (int i = 1; i < argc; ++i) {
    char* arg = argv[i];
    // Compared before the keys are upper-cased, so the long options must be in lower case: --HELP
    // reaches the switch with '-' as its letter and is illegal.
    if (std::strcmp(arg, "--help") == 0) {
      line.result = OptionsResult::kHelp;
      return line;
    }
    if (std::strcmp(arg, "--version") == 0) {
      line.result = OptionsResult::kVersion;
      return line;
    }
    // Only the first directory becomes the area; a second plain word falls through to the tests
    // below and is illegal.
    if (line.area.empty() && NamesArea(arg)) {
      line.area = arg;
      continue;
    }
    if (arg[0] != '-' && arg[0] != '/') {
      line.result = OptionsResult::kIllegal;
      line.illegal_word = arg;
      return line;
    }
    // A path that names no directory (a mistyped area) is named in the message.
    if (arg[0] == '/' && !platform::DosFileSystem() && std::strchr(arg + 1, '/') != nullptr) {
      line.result = OptionsResult::kIllegal;
      line.illegal_word = arg;
      return line;
    }
    // Makes the keys case-blind. The area has already left through continue, so its path keeps its
    // case.
    for (char* c = arg; *c != '\0'; ++c) *c = UpperAscii(*c);
    // Only this letter selects the key: -add works as -a. A lone '-' has the terminating zero here
    // and ends in the default case.
    switch (arg[1]) {
      case '?':
      case 'H':
        line.result = OptionsResult::kUsage;
        return line;
      case 'A':
        line.add = true;
        break;
      // Forcing implies adding, so -f needs no -a beside it.
      case 'F':
        line.add = true;
        line.force = true;
        break;
      case 'I':
        line.index = true;
        break;
      case 'S':
        // A bare -s takes the terminating zero, which shows no size column.
        line.size_given = true;
        line.file_size = SizeColumnOf(arg[2]);
        break;
      case 'D':
        line.date_given = true;
        // Any letter but Y, or none, switches the date column off.
        line.file_date = arg[2] == 'Y';
        break;
      default:
        // illegal_word stays empty here, which tells an unknown key from a stray word.
        line.result = OptionsResult::kIllegal;
        return line;
    }
  }
  return line;
}

// Add, force and index can only be switched on from the command line. Size and date go both ways:
// with dates configured on, -dn gives date_given true and file_date false, and the column goes.
void ApplyOptions(const CommandLine& line, Settings& settings) {
  if (line.add) settings.add_flag = true;
  if (line.force) settings.force_flag = true;
  if (line.index) settings.index_flag = true;
  if (line.size_given) settings.file_size = line.file_size;
  if (line.date_given) settings.file_date = line.file_date;
}

std::string ProgramName(const char* argv0) {
  // The DOS program always called itself by its file's name.
  if (platform::DosFileSystem() || argv0 == nullptr || argv0[0] == '\0') return "Lomarix.exe";
  std::string path = argv0;
  return path.substr(LastPathComponent(path));
}

void PrintUsage(const std::string& program) {
  std::printf(" Usage: %s [keys]\n", program.c_str());
  std::fputs(
      "default   - create filelist (default)\n"
      "-i        - create index.htm from files.bbs\n"
      "-a        - add diz to archive\n"
      "-f        - force add diz to archive\n"
      "-s[b/k/n] - add file size\n"
      "-d[y/n]   - add file date\n",
      stdout);
}

void PrintHelp(const std::string& program, const std::string& lookup) {
  PrintUsage(program);
  std::fputs(
      "DIRECTORY - the area to list or work in (default: the current directory)\n"
      "--help    - this text; --version - the version and the archive reader\n"
      "Configuration keys:\n"
      " list:        BBSFILE SORTFILES EXCEPTFILE CREATEBAKDESC OLDLISTFIRST\n"
      " columns:     LONGNAMES FILESIZE FILEDATE USERSTRING ALLIGN DIZLEFT\n"
      " archives:    ARCHIVE UNPACKER PACKER EXTRACT ADD ALTDIZ BUILTINREAD WORKERS TIMELIMIT"
      " HIDESTDOUT TMPDIR\n"
      " desc. files: F_EXT F_SIZE F_SEEK F_BEGIN F_END F_CP TERMINATOR\n"
      " tickets:     TICFILES TICDIR TICFIRST\n"
      " index page:  INDEX_CP INDEX_TIE_CP INDEX_COLORS TEMPLATE\n"
      " runs:        REPORTFILE DIZCACHE LOCKWAIT\n",
      stdout);
  std::printf("Configuration: %s\n", lookup.c_str());
}

void PrintVersion() {
  std::fputs("lomarix 1.7\n", stdout);
  std::string version = BuiltinReaderVersion();
  // An empty version string is how the reader reports that it is not built in.
  if (version.empty()) {
    std::fputs("built-in archive reader: no\n", stdout);
  } else {
    std::printf("built-in archive reader: yes (%s)\n", version.c_str());
  }
}

}  // namespace lomarix
