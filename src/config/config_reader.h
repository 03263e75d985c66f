// The configuration file next to the program: settings, lists and the format table.
#pragma once

#include <string>

namespace lomarix {

class LineReader;
struct Settings;
struct FormatTable;

enum class ConfigStatus { kOk, kCannotOpen, kNoFormat, kBadLine };

struct ConfigResult {
  ConfigStatus status = ConfigStatus::kOk;
  std::string bad_line;  // the cleaned line that no key took
  std::string notice;    // the twentieth TERMINATOR= line, after which reading stopped
  unsigned line_number = 0;  // of the bad line or the notice, counting from 1
};

// Reads the lines of an open reader (DOS text mode) into the settings and the cleared table.
ConfigResult ParseConfiguration(LineReader& reader, Settings& settings, FormatTable& formats);
// Reads the file; prints "Error in lomarix.cfg:", the line and where it stands, and ends the
// program on a line that no key takes. Else kOk, kCannotOpen or kNoFormat.
ConfigStatus ReadConfiguration(const std::string& path, Settings& settings,
                               FormatTable& formats);
// The line that names the file and the line in it.
std::string ConfigPlace(const std::string& path, unsigned line_number);

}  // namespace lomarix
