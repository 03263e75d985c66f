/*
 * Lists the archive and stops at the first reason that fits. What concerns the whole archive is
 * settled before any names are compared. A matching member that is encrypted or too large is told
 * even when the listing broke off in damage, because that is tested after the loop.
 */
#include "archive/why_nothing.h"

#include "archive/archive_family.h"
#include "archive/builtin_reader.h"
#include "archive/unpacker.h"
#include "util/text_lines.h"

namespace lomarix {

NothingReason WhyNothing(const std::string& archive_path, const std::string& extension,
                         const std::vector<std::string>& members) {
  MemberList list = ListArchiveMembers(archive_path);
  const char* family = FamilyOfExtension(extension);
  if (list.status == ListStatus::kUnavailable) return NothingReason::kUnknown;
  if (!list.recognised) return family != nullptr ? NothingReason::kWrongFormat
                                                 : NothingReason::kUnknown;
  if (family != nullptr && list.family != family) return NothingReason::kWrongFormat;
  if (list.encrypted_headers) return NothingReason::kEncrypted;
  bool plain = false;
  for (const std::string& wanted : members) {
    for (const ArchiveMember& member : list.members) {
      if (!member.regular || !AtArchiveRoot(member.name) ||
          !EqualIgnoringCase(member.name, wanted)) {
        continue;
      }
      if (member.encrypted) return NothingReason::kEncrypted;
      // A negative size must not reach the cast, which would turn it into a huge number. A size
      // equal to the limit already counts as too large.
      if (member.size >= 0 && static_cast<std::uint64_t>(member.size) >= kUnpackedFileLimit) {
        return NothingReason::kTooLarge;
      }
      plain = true;
    }
  }
  // The member may lie beyond the damage, or be damaged itself.
  if (list.status == ListStatus::kUnreadable) return NothingReason::kDamaged;
  return plain ? NothingReason::kEmptyMember : NothingReason::kNoMember;
}

}  // namespace lomarix
