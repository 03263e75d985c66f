// The index mode: the list exported into index.htm through the HTML template.
#pragma once

namespace lomarix {

struct Run;

[[noreturn]] void RunIndexMode(Run& run);

}  // namespace lomarix
