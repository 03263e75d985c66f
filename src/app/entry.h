// Start-up: banner, configuration, options, and the choice of the run mode.
#pragma once

namespace lomarix {

[[noreturn]] void ProgramEntry(int argc, char** argv);

}  // namespace lomarix
