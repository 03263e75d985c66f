/*
 * Picks the configuration file from the environment value, the program's path and the system
 * directory, and puts the same lookup into words for the help text. Both functions build the
 * candidate names alike, so a change to the order must be made in both.
 */
#include "config/config_path.h"

#include "platform/files.h"
#include "util/paths.h"

namespace lomarix {

std::string FindConfigPath(const char* env_value, const std::string& program_path,
                           const std::string& system_dir, const std::string& start_dir) {
  if (env_value != nullptr && env_value[0] != '\0') {
    std::string path = env_value;
    // Made absolute now: the template is read by this path after the modes change directory.
    if (!IsAbsolutePath(path)) {
      std::string dir = start_dir;
      AddTrailingBackslash(dir);
      path = dir + path;
    }
    return path;
  }
  std::string beside_program = program_path;
  ReplaceExtension(beside_program, ".cfg");
  if (platform::CanOpenForReading(beside_program) || system_dir.empty()) return beside_program;
  // Only the file name is carried over, with nothing put between, so system_dir must end in its
  // separator: /etc/lomarix/ and /opt/lomarix.cfg give /etc/lomarix/lomarix.cfg.
  std::string system_wide = system_dir + beside_program.substr(LastPathComponent(beside_program));
  if (platform::CanOpenForReading(system_wide)) return system_wide;
  return beside_program;
}

std::string DescribeConfigLookup(const char* env_value, const std::string& program_path,
                                 const std::string& system_dir, const std::string& found) {
  std::string beside_program = program_path;
  ReplaceExtension(beside_program, ".cfg");
  std::string text = "LOMARIX_CFG when set, else " + beside_program;
  if (!system_dir.empty()) {
    text += ", else " + system_dir + beside_program.substr(LastPathComponent(beside_program));
  }
  text += "\n               this run: " + found;
  if (env_value != nullptr && env_value[0] != '\0') text += " (from LOMARIX_CFG)";
  // Checked here because FindConfigPath can return a path that it never found readable.
  if (!platform::CanOpenForReading(found)) text += " (missing)";
  return text;
}

}  // namespace lomarix
