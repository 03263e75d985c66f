// The default mode: the list of the working directory written afresh.
#pragma once

#include <string>

namespace lomarix {

struct Run;

[[noreturn]] void RunDefaultMode(Run& run);
// Whether BBSFILE lies outside the start directory (an absolute path that does not begin
// with the start directory).
bool ListLiesOutside(const std::string& bbs_file, const std::string& start_dir);

}  // namespace lomarix
