// The built-in archive reader: one member of an archive read into memory with libarchive,
// so that no unpacker process runs and nothing is written to disk.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace lomarix {

// No description file needs more than this, and an upload that inflates to gigabytes must
// cost no more than this much memory and time. A member's declared size is never trusted.
constexpr std::size_t kBuiltinMemberCap = 4u << 20;

enum class MemberStatus {
  kFound,         // bytes holds the member (its first kBuiltinMemberCap bytes)
  kNothing,       // no such member, or one that must not be read: the next name is tried
  kCannotHandle,  // libarchive cannot open the archive or decode the member: use the unpacker
  kStopped        // the read ran out of its time or of the bytes it may decode
};

// What one read may cost, as an unpacker may run for TIMELIMIT: the seconds, and the bytes
// decoded to reach the member and read it (an upload of a few KiB can decode to gigabytes
// before the member). 0: no bound.
struct ReadLimits {
  unsigned seconds = 0;
  std::uint64_t decoded_bytes = 0;
};
// The bytes a read may decode for each second of TIMELIMIT: far more than a real archive
// needs in that time, so that an attack is stopped in less.
constexpr std::uint64_t kBuiltinDecodedPerSecond = 64ull << 20;
inline ReadLimits BuiltinReadLimits(unsigned time_limit) {
  return ReadLimits{time_limit, time_limit * kBuiltinDecodedPerSecond};
}

struct MemberRead {
  MemberStatus status = MemberStatus::kNothing;
  std::string bytes;
  bool cut = false;  // the member was longer than the cap
};

// The program the run report names when the built-in reader was stopped.
constexpr const char* kBuiltinReaderName = "built-in";

// False in a build without libarchive (the Windows program): there every read answers
// kCannotHandle and the unpackers do the work.
bool BuiltinReaderAvailable();
// The library behind it, such as "libarchive 3.7.2"; "" in a build without one.
std::string BuiltinReaderVersion();

// Reads the member at the archive's root whose name equals `member`, the exact bytes first,
// else the first one that equals it ignoring the case of a to z. Encrypted, damaged and
// non-regular members (directories, links, devices) give kNothing.
MemberRead ReadArchiveMember(const std::string& archive_path, const std::string& member,
                             const ReadLimits& limits = ReadLimits(),
                             std::size_t cap = kBuiltinMemberCap);
// The same over an archive held in memory (tests and fuzzing).
MemberRead ReadArchiveMemberFromMemory(const void* data, std::size_t size,
                                       const std::string& member,
                                       std::size_t cap = kBuiltinMemberCap,
                                       const ReadLimits& limits = ReadLimits());

// The members of an archive, for checking what a packer made of it.
struct ArchiveMember {
  std::string name;       // as stored, with its path
  std::int64_t size = -1;  // unpacked size; -1 when the archive does not say
  bool regular = true;     // a plain file, not a directory, link or device
  bool encrypted = false;
};
enum class ListStatus {
  kListed,      // every member's header was read to the archive's end
  kUnreadable,  // not an archive of a readable format, damaged, or with encrypted headers
  kUnavailable  // this build cannot list archives of that kind (no libarchive)
};
struct MemberList {
  ListStatus status = ListStatus::kUnavailable;
  std::string family;  // "zip", "7z", "lha", "rar", "arj" or "other"; also when kUnreadable
  std::vector<ArchiveMember> members;  // those read, also before damage ended the listing
  bool recognised = false;         // some format took the archive, whether or not it was read
  bool encrypted_headers = false;  // kUnreadable because the headers themselves are encrypted
};

// Lists with libarchive, and ARJ archives (which libarchive does not read) by their headers.
MemberList ListArchiveMembers(const std::string& archive_path);
// The same over the bytes of a whole archive held in memory; `name` is the archive's name.
MemberList ListArchiveMembersFromMemory(const std::string& name, const std::string& bytes);
// ARJ alone: kListed for a whole ARJ archive, else kUnreadable.
MemberList ListArjMembers(const std::string& archive_path);
// The same over bytes held in memory (tests and fuzzing).
MemberList ListArjMembersFromMemory(const std::string& bytes);

}  // namespace lomarix
