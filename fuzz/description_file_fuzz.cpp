// ReadDescriptionFile over any file, under a format entry taken from the input's first bytes:
//   byte 0  bits 0-1 entry kind (0 none, 1 description file, 2 archive, 3 description file),
//           bit 2 F_CP=W, bit 3 F_SEEK scaled by 65536
//   byte 1  F_SIZE
//   byte 2-3 F_SEEK, signed 16-bit
//   byte 4  number of marker lines (low 4 bits); then that many lines "B<begin>",
//           "E<end>" or "T<terminator>"
// and the rest as the file's bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/run.h"
#include "config/format_table.h"
#include "config/settings.h"
#include "filelist/description_file.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace lomarix;
  DescriptionBuffer& buffer = fuzz::SharedDescriptionBuffer();

  fuzz::Cursor cursor(data, size);
  std::uint8_t flags = cursor.Byte();
  FormatEntry entry;
  entry.kind = (flags & 3) == 2 ? FormatKind::kArchive : FormatKind::kDescriptionFile;
  entry.extension = "DIZ";
  entry.f_cp = (flags & 4) ? 'W' : '\0';
  entry.f_size = cursor.Byte();
  std::int32_t seek = static_cast<std::int16_t>(cursor.Word());
  entry.f_seek = (flags & 8) ? seek * 65536 : seek;

  std::vector<Terminator> terminators;
  int marker_lines = cursor.Byte() & 15;
  for (int i = 0; i < marker_lines; ++i) {
    std::string line = cursor.Line(kMaxShortText + 1);
    if (line.empty()) continue;
    std::string text = line.substr(1);
    if (text.empty()) continue;
    if (line[0] == 'B') entry.f_begin.push_back(text);
    if (line[0] == 'E') entry.f_end.push_back(text);
    if (line[0] == 'T' && terminators.size() < kMaxTerminators) {
      Terminator terminator;
      terminator.text = text;
      if (text.size() == 1) terminator.single = text[0];
      terminators.push_back(terminator);
    }
  }

  std::string path = fuzz::WriteScratchFile("file_id.diz", cursor.rest(), cursor.rest_size());
  std::size_t used =
      ReadDescriptionFile(buffer, terminators, path, (flags & 3) == 0 ? nullptr : &entry);
  if (used > DescriptionBuffer::size()) std::abort();
  if ((used == 0) != (buffer.line_count == 0)) std::abort();
  // The lines taken lie back to back from the start, each ending in a newline and a zero.
  const char* at = buffer.begin();
  for (std::size_t line = 0; line < buffer.line_count; ++line) {
    std::size_t length = std::strlen(at);
    if (length == 0 || at[length - 1] != '\n') std::abort();
    at += length + 1;
    if (static_cast<std::size_t>(at - buffer.begin()) > used) std::abort();
  }
  return 0;
}
