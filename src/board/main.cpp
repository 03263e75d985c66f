/*
 * Reads the command line, works out which configuration file applies and passes both to RunBoard,
 * whose result becomes the exit code. A usage request ends with 0 and bad options with 2, before a
 * configuration is looked for.
 */
#include <cstdio>
#include <cstdlib>
#include <string>

#include "config/config_path.h"
#include "board/board_run.h"
#include "platform/directory.h"
#include "platform/facts.h"
#include "platform/process.h"
#include "util/paths.h"

int main(int argc, char** argv) {
  lomarix::BoardOptions options;
  std::string why;
  switch (lomarix::ParseBoardOptions(argc, argv, options, why)) {
    case lomarix::BoardParse::kUsage:
      lomarix::PrintBoardUsage();
      return 0;
    case lomarix::BoardParse::kBad:
      std::printf("lomarix-board: %s\n", why.c_str());
      lomarix::PrintBoardUsage();
      return 2;
    case lomarix::BoardParse::kRun:
      break;
  }
  // The lists' own configuration: LOMARIX_CFG, else lomarix.cfg beside this program, else
  // the system's, as lomarix itself finds it.
  std::string own = lomarix::platform::OwnProgramPath(argc > 0 ? argv[0] : nullptr);
  // Only this program's directory is kept, and FindConfigPath then puts ".cfg" on the name:
  // /opt/lomarix-board gives /opt/lomarix, hence /opt/lomarix.cfg.
  std::string beside = own.substr(0, lomarix::LastPathComponent(own)) + "lomarix";
  std::string config = lomarix::FindConfigPath(std::getenv("LOMARIX_CFG"), beside,
                                               lomarix::platform::SystemConfigDir(),
                                               lomarix::platform::CurrentDir());
  int code = lomarix::RunBoard(options, config);
  std::fflush(stdout);
  return code;
}
