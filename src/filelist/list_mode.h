// The list mode: the list of the working directory written afresh.
#pragma once

namespace lomarix {

struct Run;

// Plans the list and its backup, writes an entry for each file of the scan, and ends the run.
[[noreturn]] void RunListMode(Run& run);

}  // namespace lomarix
