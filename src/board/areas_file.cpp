/*
 * Turns the text of an areas file into a list of directories with their names and descriptions.
 * ReadAreasFile loads the text and works out an absolute base directory, which ParseAreas puts
 * before relative entries. Fields are separated by tabs and trimmed, and the order of the lines is
 * kept. A directory listed again stays in the result but is marked.
 */
#include "board/areas_file.h"

#include <filesystem>
#include <set>
#include <system_error>

#include "platform/directory.h"
#include "util/paths.h"
#include "util/text_file.h"

namespace lomarix {

namespace {

bool Blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

std::string Trimmed(const std::string& text) {
  std::size_t begin = 0;
  std::size_t end = text.size();
  while (begin < end && Blank(text[begin])) ++begin;
  while (end > begin && Blank(text[end - 1])) --end;
  return text.substr(begin, end - begin);
}

// Trailing slashes go first, so that /files/games/ gives "games" and not an empty name.
std::string LastComponent(std::string dir) {
  while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
  std::size_t slash = dir.rfind('/');
  return slash == std::string::npos ? dir : dir.substr(slash + 1);
}

}  // namespace

std::vector<BoardArea> ParseAreas(const std::string& text, const std::string& base_dir) {
  std::vector<BoardArea> areas;
  std::set<std::string> seen;
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(at, end - at);
    at = end + 1;
    std::size_t tab = line.find('\t');
    BoardArea area;
    // Without a tab the whole line is the directory. Blank lines and # lines are told by the
    // trimmed text, so an indented # is a comment too, and this must happen before the base
    // directory is put in front.
    area.dir = Trimmed(line.substr(0, tab));
    if (area.dir.empty() || area.dir[0] == '#') continue;
    if (tab != std::string::npos) {
      std::string rest = line.substr(tab + 1);
      std::size_t second = rest.find('\t');
      area.name = Trimmed(rest.substr(0, second));
      if (second != std::string::npos) area.description = Trimmed(rest.substr(second + 1));
    }
    if (area.dir[0] != '/') area.dir = base_dir + "/" + area.dir;
    if (area.name.empty()) area.name = LastComponent(area.dir);
    // The same directory by another path (a link, a "..") is the same area.
    std::error_code error;
    std::string key = std::filesystem::canonical(area.dir, error).string();
    // A directory that does not exist has no canonical path. Its path as written serves as the key
    // instead, so that different missing directories are not taken for one another.
    if (error) key = area.dir;
    area.listed_before = !seen.insert(key).second;
    areas.push_back(area);
  }
  return areas;
}

bool ReadAreasFile(const std::string& path, std::vector<BoardArea>& areas) {
  LineReader reader;
  // On failure the caller's areas are left as they were.
  if (!reader.Open(path, FileMode::kBytes)) return false;
  std::string text;
  reader.ReadRest(text);
  reader.Close();
  std::size_t slash = path.rfind('/');
  // For conf/areas the base is first "conf" and is then put behind the current directory; for
  // /areas it is the root itself.
  std::string base = slash == std::string::npos ? platform::CurrentDir()
                     : slash == 0               ? std::string("/")
                                                : path.substr(0, slash);
  if (base[0] != '/') base = platform::CurrentDir() + "/" + base;
  areas = ParseAreas(text, base);
  return true;
}

}  // namespace lomarix
