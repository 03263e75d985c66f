/*
 * Leaves the program through platform::ExitProcess; FatalError prints its message first, and
 * RemoveFile ends there too when the forced delete reports failure.
 */
#include "core/fatal.h"

#include <cstdio>

#include "platform/files.h"
#include "platform/process.h"
#include "util/paths.h"

namespace lomarix {

void FatalError(const std::string& message) {
  std::printf("%s\n", message.c_str());
  ExitProgram(1);
}

void ExitProgram(int code) { platform::ExitProcess(code); }

void RemoveFile(const std::string& path) {
  if (!platform::DeleteFileForced(path)) FatalError(" Error delete file");
}

}  // namespace lomarix
