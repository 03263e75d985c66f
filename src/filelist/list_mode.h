// The list mode: the list of the working directory written afresh.
#pragma once

namespace lomarix {

struct ListDirectory;
struct Run;

// Plans the list and its backup, writes an entry for each file of the scan, and ends the run.
// `list_dir` is what the lookup of the list read of its directory.
[[noreturn]] void RunListMode(Run& run, ListDirectory list_dir);

}  // namespace lomarix
