// The reading of a previous list (or descript.ion) from any bytes: the column detection, and
// the lookup of two names, whose descriptions must fit the buffer as whole lines.
//   byte 0  ALLIGN
//   byte 1  bit 0: a USERSTRING line follows, bit 1: FILESIZE=B, bit 2: FILEDATE=Y
//   then the USERSTRING line (when set) and two name lines; the rest is the list.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/run.h"
#include "config/settings.h"
#include "filelist/list_writer.h"
#include "filelist/previous_list.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace lomarix;
  fuzz::Cursor cursor(data, size);
  Run run;
  AllocateDescriptionBuffer(run);
  run.settings.allign = cursor.Byte();
  std::uint8_t flags = cursor.Byte();
  if (flags & 1) run.settings.user_string = cursor.Line(kMaxShortText);
  if (flags & 2) run.settings.file_size = SizeColumn::kBytes;
  if (flags & 4) run.settings.file_date = true;
  run.layout = ComputeColumnLayout(run.settings);
  std::string first = cursor.Line(12);
  std::string second = cursor.Line(12);

  run.start_dir = fuzz::ScratchDir();
  run.start_dir.pop_back();
  std::string path = fuzz::WriteScratchFile("files.bak", cursor.rest(), cursor.rest_size());
  std::uint16_t column = 0;
  if (DetectDescriptionColumn(path, run.settings, column)) {
    if (column < 13 || column > 80) std::abort();
  }

  PreviousList old_list(OldListSource{path});
  for (const std::string& name : {first, second, first}) {
    if (name.empty()) continue;
    std::size_t used = old_list.Describe(run, name);
    if (used > DescriptionBuffer::size()) std::abort();
    // Every line copied ends with its line end.
    const char* at = run.description.begin();
    for (std::size_t line = 0; line < run.description.line_count && used > 0; ++line) {
      std::size_t length = std::strlen(at);
      if (length == 0 || at[length - 1] != '\n') std::abort();
      at += length + 1;
      if (static_cast<std::size_t>(at - run.description.begin()) > used) std::abort();
    }
  }
  return 0;
}
