/*
 * Allocates the run's description buffer and joins names to its start directory.
 */
#include "core/run.h"

#include <new>

#include "core/fatal.h"
#include "util/paths.h"

namespace lomarix {

void AllocateDescriptionBuffer(Run& run) {
  // The nothrow form returns null instead of throwing, so the check below can end the run.
  run.description.data.reset(new (std::nothrow) char[kDescriptionBufferSize]);
  if (!run.description.data) FatalError("No memory");
  run.description.data[0] = '\0';
}

std::string StartDirPath(const Run& run, const std::string& name) {
  std::string path = run.start_dir;
  AddTrailingBackslash(path);
  return path + name;
}

}  // namespace lomarix
