// The command line: -a, -f, -i, -s<letter>, -d<letter>, -? and -h, also with '/'.
#pragma once

namespace lomarix {

struct Settings;

enum class OptionsResult { kRun, kUsage, kIllegal };

// Applies the options in order over the settings. Upper-cases the option arguments in place.
OptionsResult ParseOptions(int argc, char** argv, Settings& settings);
void PrintUsage();

}  // namespace lomarix
