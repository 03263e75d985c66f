#include "addmode/add_mode.h"

#include <cstdio>

#include "app/fatal.h"
#include "app/run.h"

namespace lomarix {

void RunAddMode(Run&) {
  std::printf("Add diz mode:\n");
  ExitProgram(0);
}
int RunPacker(Run&, const std::string&, std::uint8_t) { return -1; }

}  // namespace lomarix
