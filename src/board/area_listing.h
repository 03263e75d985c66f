// One area of the board as its list tells it: the entries of its files.bbs read with the
// program's own list reader, and the size and date of each listed file.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "board/areas_file.h"
#include "platform/files.h"
#include "util/code_tables.h"

namespace lomarix {

struct Settings;

struct BoardFile {
  std::string name;                      // as the list has it
  std::string text;                      // the entry's lines as the list holds them, ending CR LF
  std::vector<std::string> description;  // its description lines, without line ends
  bool present = false;                  // the file itself was found beside the list
  std::uint64_t size = 0;
  std::int64_t modified = 0;  // seconds since 1970
  std::int64_t first_seen = 0;
  // Where its description came from, as the area's run report tells it: "archive",
  // "description-file", "old-list", "tic" or "none"; "" where no report tells it.
  std::string source;
  platform::FileIdentity identity;  // of the file found, for the hashes kept between runs
};

struct AreaListing {
  BoardArea area;
  std::string list_path;
  std::optional<DosCodePage> page;  // of the list's bytes, from INDEX_CP
  // INDEX_CP=A: each file's description (and name) in the code page its bytes tell; `page`
  // is the page of a tie.
  bool guess = false;
  std::vector<BoardFile> files;
  std::uint64_t total_size = 0;
};

// The sources the run report (REPORTFILE) names per listed file, by name; the report's
// escapes (\xHH) undone. Lines of other kinds are passed over.
std::unordered_map<std::string, std::string> ReportSources(const std::string& report);

// Reads the area's list with the settings of the configuration. "" when it was read, else why
// the area is left out of the board (its list is missing, or a run did not finish it).
std::string ReadAreaListing(const Settings& settings, const BoardArea& area,
                            AreaListing& listing);

}  // namespace lomarix
