// The ARJ header walk of the add mode's member check over any bytes taken for an archive.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "archive/builtin_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace lomarix;
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  MemberList list = ListArjMembersFromMemory(bytes);
  // A whole ARJ archive is listed as one; a cut or damaged one is still named ARJ, never listed.
  if (list.status == ListStatus::kListed && list.family != "arj") std::abort();
  if ((list.family == "arj") != list.recognised) std::abort();
  if (list.status == ListStatus::kUnavailable) std::abort();
  // Every member has a header of at least 40 bytes in the input.
  if (list.members.size() > size / 34 + 1) std::abort();
  return 0;
}
