#include "archive/why_nothing.h"

#include "archive/builtin_reader.h"
#include "archive/unpacker.h"
#include "util/text_lines.h"

namespace lomarix {

namespace {

// The family an archive of the extension must be; nullptr where any may be.
const char* FamilyOfExtension(const std::string& extension) {
  struct Known {
    const char* extension;
    const char* family;
  };
  static const Known kKnown[] = {{"ZIP", "zip"}, {"7Z", "7z"},  {"LZH", "lha"},
                                 {"LHA", "lha"}, {"ARJ", "arj"}, {"RAR", "rar"}};
  for (const Known& known : kKnown) {
    if (EqualIgnoringCase(extension, known.extension)) return known.family;
  }
  return nullptr;
}

bool AtRoot(const std::string& name) { return name.find_first_of("/\\") == std::string::npos; }

}  // namespace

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
      if (!member.regular || !AtRoot(member.name) || !EqualIgnoringCase(member.name, wanted)) {
        continue;
      }
      if (member.encrypted) return NothingReason::kEncrypted;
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
