// The add mode: each archive's description in the list goes into the archive as file_id.diz.
#pragma once

#include <cstdint>
#include <string>

namespace lomarix {

struct Run;

[[noreturn]] void RunAddMode(Run& run);
// Runs the format's packer on the archive with TMPDIR's file_id.diz; -1 when not started.
int RunPacker(Run& run, const std::string& archive_name, std::uint8_t format_index);

}  // namespace lomarix
