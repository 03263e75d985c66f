#include "index/index_mode.h"

#include <cstdio>

#include "app/fatal.h"
#include "app/run.h"

namespace lomarix {

void RunIndexMode(Run&) {
  std::printf("Create index.htm:\n");
  ExitProgram(0);
}

}  // namespace lomarix
