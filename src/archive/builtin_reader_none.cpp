// The archive reader of a build without libarchive: it reads nothing, so every archive goes
// to its configured unpacker.
#include "archive/builtin_reader.h"

namespace lomarix {

bool BuiltinReaderAvailable() { return false; }

std::string BuiltinReaderVersion() { return ""; }

MemberRead ReadArchiveMember(const std::string&, const std::string&, const ReadLimits&,
                             std::size_t) {
  MemberRead read;
  read.status = MemberStatus::kCannotHandle;
  return read;
}

MemberRead ReadArchiveMemberFromMemory(const void*, std::size_t, const std::string&, std::size_t,
                                       const ReadLimits&) {
  MemberRead read;
  read.status = MemberStatus::kCannotHandle;
  return read;
}

}  // namespace lomarix

namespace lomarix {

MemberList ListArchiveMembers(const std::string& archive_path) {
  MemberList list = ListArjMembers(archive_path);
  if (list.status != ListStatus::kListed) list = MemberList{};
  return list;
}

MemberList ListArchiveMembersFromMemory(const std::string&, const std::string& bytes) {
  MemberList list = ListArjMembersFromMemory(bytes);
  if (list.status != ListStatus::kListed) list = MemberList{};
  return list;
}

}  // namespace lomarix
