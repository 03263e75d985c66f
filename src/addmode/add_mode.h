// The add mode: each archive's description in the list goes into the archive as file_id.diz.
#pragma once

#include <cstdint>
#include <string>

#include "platform/child.h"

namespace lomarix {

struct Run;

[[noreturn]] void RunAddMode(Run& run);
// Runs the format's packer, in TMPDIR, to add TMPDIR's `member` (file_id.diz, or the case in
// which the archive stores it) to the archive at `archive_path`; -1 when not started,
// platform::kChildTimedOut when the time limit stopped it.
int RunPacker(Run& run, const std::string& archive_path, std::uint8_t format_index,
              const std::string& member);

}  // namespace lomarix
