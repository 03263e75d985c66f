// ReadDescriptionFile over any file, under a format entry taken from the input's first bytes:
//   byte 0  bits 0-1 entry kind (0 none, 1 description file, 2 archive, 3 description file),
//           bit 2 F_CP=W, bit 3 F_SEEK scaled by 65536, bits 4-5 the code page of a UTF-16
//           text (0 none, 1 866, 2 437, 3 866)
//   byte 1  F_SIZE
//   byte 2-3 F_SEEK, signed 16-bit
//   byte 4  number of marker lines (low 4 bits); then that many lines "B<begin>",
//           "E<end>" or "T<terminator>"
// and the rest as the file's bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "config/format_table.h"
#include "config/settings.h"
#include "core/run.h"
#include "archive/description_file.h"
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

  std::optional<DosCodePage> page;
  if ((flags & 0x30) != 0) page = (flags & 0x30) == 0x20 ? DosCodePage::k437 : DosCodePage::k866;
  const FormatEntry* entry_or_none = (flags & 3) == 0 ? nullptr : &entry;

  std::string path = fuzz::WriteScratchFile("file_id.diz", cursor.rest(), cursor.rest_size());
  std::size_t used = ReadDescriptionFile(buffer, terminators, path, entry_or_none, page);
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
  // Without a code page a UTF-16 text gives ASCII only.
  bool utf16 = cursor.rest_size() >= 2 && ((cursor.rest()[0] == 0xFF && cursor.rest()[1] == 0xFE) ||
                                           (cursor.rest()[0] == 0xFE && cursor.rest()[1] == 0xFF));
  if (utf16 && !page) {
    for (const char* c = buffer.begin(); c < buffer.begin() + used; ++c) {
      if (static_cast<unsigned char>(*c) >= 0x80) std::abort();
    }
  }
  // The same bytes held in memory (a member the built-in reader read) give the same lines.
  static DescriptionBuffer from_memory;
  if (!from_memory.data) from_memory.data.reset(new char[DescriptionBuffer::size()]);
  std::string bytes(reinterpret_cast<const char*>(cursor.rest()), cursor.rest_size());
  std::size_t memory_used =
      ReadDescriptionBytes(from_memory, terminators, bytes, entry_or_none, page);
  if (memory_used != used || from_memory.line_count != buffer.line_count ||
      std::memcmp(from_memory.begin(), buffer.begin(), used) != 0) {
    std::abort();
  }
  return 0;
}
