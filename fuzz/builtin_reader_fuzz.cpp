// The built-in archive reader over any bytes taken for an archive: byte 0 picks the member
// name asked for, the rest is the archive. A member found goes on to the description reading,
// as in a run.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "archive/builtin_reader.h"
#include "core/run.h"
#include "config/settings.h"
#include "archive/description_file.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace lomarix;
  DescriptionBuffer& buffer = fuzz::SharedDescriptionBuffer();
  static const char* const kNames[] = {"file_id.diz", "FILE_ID.DIZ", "desc.sdi", "a"};

  fuzz::Cursor cursor(data, size);
  const std::string member = kNames[cursor.Byte() & 3];
  // A small cap as well, so that the cut is reached by small inputs too.
  const std::size_t cap = (size & 1) != 0 ? 64 : kBuiltinMemberCap;
  // Bounded by what a run with TIMELIMIT=1 may decode (not by its time, so that a replay
  // gives what the run that found the input gave).
  MemberRead read = ReadArchiveMemberFromMemory(cursor.rest(), cursor.rest_size(), member, cap,
                                                ReadLimits{0, kBuiltinDecodedPerSecond});
  if (read.status != MemberStatus::kFound && !read.bytes.empty()) std::abort();
  if (read.bytes.size() > cap || (read.cut && read.bytes.size() != cap)) std::abort();
  if (read.status == MemberStatus::kFound) {
    std::size_t used = ReadDescriptionBytes(buffer, {}, std::move(read.bytes), nullptr);
    if (used > DescriptionBuffer::size()) std::abort();
  }
  return 0;
}
