/*
 * Both ways of ending meet in ExitProgram, so a fatal message leaves through the platform's exit
 * too.
 */
#include "app/fatal.h"

#include <cstdio>

#include "platform/os.h"

namespace lomarix {

void FatalError(const std::string& message) {
  std::printf("%s\n", message.c_str());
  ExitProgram(1);
}

void ExitProgram(int code) { platform::ExitProcess(code); }

}  // namespace lomarix
