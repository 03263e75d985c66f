/*
 * Checks which configuration file is picked from the value of LOMARIX_CFG, the program's path, the
 * system directory and the start directory. One scratch tree serves all the cases; each case first
 * removes and recreates the two candidate files, so that its own flags decide what can be found.
 */
#include "config/config_path.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/facts.h"
#include "scratch_dir.h"

namespace lomarix {
namespace {

TEST(ConfigPath, LookupOrder) {
  if (platform::DosFileSystem()) GTEST_SKIP() << "POSIX path rules; tests/windows has the DOS ones";
  testing::ScratchDir scratch("cfgpath");
  const std::string root = scratch.path().string();
  std::filesystem::create_directories(root + "/bin");
  std::filesystem::create_directories(root + "/etc");
  // A directory with the configuration file's name: the last case must pass over it and take the
  // system's file.
  std::filesystem::create_directories(root + "/dirbin/lomarix.cfg");
  const std::string program = root + "/bin/lomarix";
  const std::string beside = root + "/bin/lomarix.cfg";
  const std::string system = root + "/etc/lomarix.cfg";
  const std::string etc = root + "/etc/";

  struct Case {
    const char* why;
    // nullptr means that the variable is not set; an empty string must give the same result.
    const char* env;
    bool beside_exists, system_exists;
    std::string program, system_dir, expected;
  };
  const Case cases[] = {
      {"LOMARIX_CFG wins over both", "/srv/games.cfg", true, true, program, etc,
       "/srv/games.cfg"},
      {"LOMARIX_CFG is taken even when missing", "/nowhere/x.cfg", false, true, program, etc,
       "/nowhere/x.cfg"},
      {"relative LOMARIX_CFG is relative to the start directory", "cfg/a.cfg", true, true,
       program, etc, "/srv/area/cfg/a.cfg"},
      {"empty LOMARIX_CFG counts as unset", "", true, true, program, etc, beside},
      {"the file next to the program wins over the system's", nullptr, true, true, program, etc,
       beside},
      {"the system's when none is next to the program", nullptr, false, true, program, etc,
       system},
      {"neither: next to the program, for the error", nullptr, false, false, program, etc,
       beside},
      {"no system directory", nullptr, false, true, program, "", beside},
      {"a directory next to the program is no file", nullptr, false, true,
       root + "/dirbin/lomarix", etc, system},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    // Clears what the case before left behind; remove does not fail when there is no such file.
    std::filesystem::remove(beside);
    std::filesystem::remove(system);
    if (c.beside_exists) std::ofstream(beside) << "ARCHIVE=ZIP\n";
    if (c.system_exists) std::ofstream(system) << "ARCHIVE=ZIP\n";
    // "/srv/area" is the start directory, which the test does not create; "cfg/a.cfg" is joined to
    // it and gives "/srv/area/cfg/a.cfg".
    EXPECT_EQ(c.expected, FindConfigPath(c.env, c.program, c.system_dir, "/srv/area"));
  }
}

}  // namespace
}  // namespace lomarix
