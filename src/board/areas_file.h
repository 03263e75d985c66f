// The areas file of a board: one area directory a line, optionally followed by a tab, the
// area's name, another tab and its description.
#pragma once

#include <string>
#include <vector>

namespace lomarix {

struct BoardArea {
  std::string dir;          // absolute, or relative to the areas file's directory made absolute
  std::string name;         // as the line gives it, else the directory's last component
  std::string description;  // "" when the line gives none
  bool listed_before = false;  // the same directory stands on an earlier line
};

// The areas of the file's text, in its order: blank lines and lines starting with # are
// passed over, blanks around each field are not part of it, a CR before the line end goes.
std::vector<BoardArea> ParseAreas(const std::string& text, const std::string& base_dir);

// False when the file cannot be read.
bool ReadAreasFile(const std::string& path, std::vector<BoardArea>& areas);

}  // namespace lomarix
