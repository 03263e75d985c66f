// Why an archive gave no description: looked up, for the run report, only once the walk over
// its members has given nothing.
#pragma once

#include <string>
#include <vector>

#include "core/run_report.h"

namespace lomarix {

// `extension` is the archive format's, as configured; `members` the description members
// asked for, in order.
NothingReason WhyNothing(const std::string& archive_path, const std::string& extension,
                         const std::vector<std::string>& members);

}  // namespace lomarix
