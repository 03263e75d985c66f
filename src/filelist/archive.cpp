#include "filelist/archive.h"

#include "app/run.h"

namespace lomarix {

std::uint16_t DescriptionFromFormat(Run& run, const std::string&, std::uint8_t) {
  run.description.line_count = 0;
  return 0;
}
int ExtractFromArchive(Run&, const std::string&, std::uint8_t, const std::string&) { return -1; }
std::vector<std::string> SplitWords(const std::string&) { return {}; }

}  // namespace lomarix
