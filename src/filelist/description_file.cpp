/*
 * Gives no descriptions: ReadDescriptionFile resets the line count and returns 0, and the other
 * functions match nothing and leave their text unchanged.
 */
#include "filelist/description_file.h"

#include "app/run.h"

namespace lomarix {

std::size_t ReadDescriptionFile(DescriptionBuffer& buffer, const std::vector<Terminator>&,
                                const std::string&, const FormatEntry*) {
  buffer.line_count = 0;
  return 0;
}
bool IsTerminatorLine(const std::vector<Terminator>&, const char*) { return false; }
bool CutAtEndMarker(char*, const FormatEntry&) { return false; }
void TrimMarkerLead(char*) {}

}  // namespace lomarix
