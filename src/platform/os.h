// All of the platform layer at once, while callers move to the header of each concern.
#pragma once

#include "platform/child.h"
#include "platform/directory.h"
#include "platform/facts.h"
#include "platform/files.h"
#include "platform/kept_file.h"
#include "platform/link_trust.h"
#include "platform/lock.h"
#include "platform/process.h"
#include "platform/replace.h"
#include "platform/temp_dir.h"

namespace lomarix::platform {

constexpr bool kDosFileSystem = DosFileSystem();
constexpr char kSeparator = PathSeparator();
constexpr bool kParallelChildren = ChildrenFromWorkers();
constexpr const char* kSystemConfigDir = SystemConfigDir();

}  // namespace lomarix::platform
