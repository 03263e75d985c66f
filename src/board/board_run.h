// lomarix-board: writes the board's lists and its JSON export from the areas' lists.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace lomarix {

struct BoardOptions {
  std::string areas_file;
  std::string output_dir;  // "" : the areas file's directory
  std::string texts_dir;   // "" : the output directory
  std::string database;    // "" : lomarix-board.db in the output directory
  std::string all_files = "ALLFILES.TXT";
  std::string new_files = "NEWFILES.TXT";
  std::string json = "BOARD.JSON";
  std::string dupes = "DUPES.TXT";
  std::string page = "BOARD.HTM";
  std::string new_page = "NEWFILES.HTM";
  std::string feed = "NEWFILES.XML";
  std::string search = "SEARCH.HTM";
  bool duplicates = false;
  unsigned days = 7;
  unsigned lock_wait = 60;
  std::optional<std::int64_t> now;
};

enum class BoardParse { kRun, kUsage, kBad };
// The options of argv (argv[0] the program); `why` says what is wrong with them.
BoardParse ParseBoardOptions(int argc, char** argv, BoardOptions& options, std::string& why);
void PrintBoardUsage();

// The run, with the configuration of the areas' lists at `config_path`; the exit code.
int RunBoard(const BoardOptions& options, const std::string& config_path);

}  // namespace lomarix
