// Which configuration file a run reads; the HTML template is the same path with ".htm".
#pragma once

#include <string>

namespace lomarix {

// In this order: `env_value` (LOMARIX_CFG) when it is set and not empty, relative to
// `start_dir` unless absolute, whether or not the file exists; else the program's own path
// with ".cfg" when that file exists; else the file of the same name in `system_dir`
// (/etc/lomarix/ on Linux, "" for none) when it exists; else the program's own path again, so
// that the run ends with the usual "Error in lomarix.cfg".
std::string FindConfigPath(const char* env_value, const std::string& program_path,
                           const std::string& system_dir, const std::string& start_dir);

// The lookup in words, for --help, with the file that this run would read.
std::string DescribeConfigLookup(const char* env_value, const std::string& program_path,
                                 const std::string& system_dir, const std::string& found);

}  // namespace lomarix
