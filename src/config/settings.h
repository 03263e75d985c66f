// The run's configuration values, with their defaults, and the lists the configuration fills.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace lomarix {

constexpr std::size_t kMaxTerminators = 20;
// Texts that shape the list keep the 79-character limit of their original storage.
constexpr std::size_t kMaxShortText = 79;
constexpr unsigned kMaxTimeLimit = 86400;

// The list's size column: FILESIZE B gives bytes, K kilobytes, any other letter none.
enum class SizeColumn { kNone, kBytes, kKilobytes };

inline SizeColumn SizeColumnOf(char letter) {
  return letter == 'B'   ? SizeColumn::kBytes
         : letter == 'K' ? SizeColumn::kKilobytes
                         : SizeColumn::kNone;
}

struct Terminator {
  std::string text;
  char single = '\0';  // the character of a one-character terminator, else NUL
};

struct Settings {
  std::string tmp_dir;  // ends in the separator; empty until the configuration is read
  bool tmp_dir_configured = false;
  // The configured TMPDIR itself is used (not a private directory in it): runs in other areas
  // may use it at the same moment.
  bool tmp_dir_shared = false;
  std::string bbs_file = "files.bbs";
  std::string report_file;  // empty: no run report
  SizeColumn file_size = SizeColumn::kNone;
  bool file_date = false;
  // External programs write to the null device.
  bool hide_stdout = true;
  // Archive members are read in-process, the unpacker only where that cannot be done.
  bool builtin_read = false;
  // The description cache file for re-runs; empty: no cache.
  std::string diz_cache;
  // Worker threads that read archives ahead of the list; 1 reads them one after the other.
  unsigned workers = 1;
  bool sort_files = false;
  // Leading blanks of description lines are removed.
  bool diz_left = false;
  // The backup of the previous list is kept at the end of the run.
  bool create_bak_desc = false;
  char index_cp = 'W';
  // The page of a description that INDEX_CP=A cannot place by its bytes: I (437) or U (866).
  char index_tie_cp = 'I';
  // The UTF-8 pages show colour codes as colours; off, they are dropped.
  bool index_colors = true;
  // The page's template; relative to the configuration file's directory. Empty: the
  // configuration's path with ".htm".
  std::string template_file;
  std::uint16_t allign = 0;
  // Seconds an unpacker or packer may run before its process group is killed.
  unsigned time_limit = 60;
  // Seconds a run waits for another run's lock on the same list before it gives up.
  std::uint32_t lock_wait = 10;
  std::string user_string;
  // Upper-cased wildcard patterns; none means nothing is excluded.
  std::optional<std::vector<std::string>> except_patterns;
  std::vector<std::string> alt_diz{"file_id.diz"};
  std::vector<Terminator> terminators;
  // FidoNet tickets give descriptions: those in tic_dir ("" : the area itself), read before
  // the archive's file_id.diz when tic_first.
  bool tic_files = false;
  std::string tic_dir;
  bool tic_first = false;
  // A file that the previous list describes keeps that description; its archive or
  // description file is not read.
  bool old_list_first = false;
  // Names longer than a DOS name are listed in full, those holding a blank in quotes.
  bool long_names = false;

  // Run-mode flags from the command line.
  bool add_flag = false;
  bool force_flag = false;
  bool index_flag = false;
};

}  // namespace lomarix
