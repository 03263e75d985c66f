// The configuration reader over any bytes: it must take or refuse every line without
// reading or writing past its buffers, and keep the table and lists within their limits.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "config/config_reader.h"
#include "config/format_table.h"
#include "config/settings.h"
#include "util/text_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace lomarix;
  Settings settings;
  FormatTable formats;
  formats.Clear();
  formats.count = 0;
  LineReader reader;
  reader.OpenMemory(std::string(reinterpret_cast<const char*>(data), size), FileMode::kText);
  ParseConfiguration(reader, settings, formats);
  if (formats.count > kFormatTableSize) std::abort();
  if (settings.terminators.size() > kMaxTerminators) std::abort();
  for (std::size_t i = 0; i < formats.count; ++i) {
    if (formats.entries[i].extension.size() > kMaxExtension) std::abort();
  }
  // Every looked-up index must name a real entry.
  for (const char* name : {"a.zip", "FILE_ID.DIZ", "x.", ".", "", "a.b.c"}) {
    std::uint8_t index = formats.Find(name);
    if (index != kNoFormat && index >= formats.count) std::abort();
  }
  return 0;
}
