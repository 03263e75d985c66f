// The command line: -a, -f, -i, -s<letter>, -d<letter>, -? and -h, also with '/'; --help and
// --version; and one word naming the directory to list.
#pragma once

#include <string>

#include "config/settings.h"

namespace lomarix {

enum class OptionsResult { kRun, kUsage, kIllegal, kHelp, kVersion };

// What the command line asks for, read before the configuration so that --help, --version
// and the area need none; the options are applied over the configuration afterwards.
struct CommandLine {
  OptionsResult result = OptionsResult::kRun;
  std::string illegal_word;  // a word that is neither a key nor a directory
  std::string area;          // the directory to list; empty: the current one
  bool add = false, force = false, index = false;
  bool size_given = false, date_given = false;
  SizeColumn file_size = SizeColumn::kNone;
  bool file_date = false;
};

// Reads the arguments in order; the first usage, help, version or illegal key ends the
// reading. Upper-cases the option arguments in place.
CommandLine ParseCommandLine(int argc, char** argv);
// The options over the configuration's settings.
void ApplyOptions(const CommandLine& line, Settings& settings);

// The name the usage gives the program: as it is called, or the DOS program's own.
std::string ProgramName(const char* argv0);
void PrintUsage(const std::string& program);
// The usage, the configuration's keys by group, and where the configuration is looked up.
void PrintHelp(const std::string& program, const std::string& lookup);
void PrintVersion();

}  // namespace lomarix
