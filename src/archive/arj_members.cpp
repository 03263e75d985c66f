// ARJ archives listed by their headers: libarchive does not read ARJ, and the add mode must
// see what the packer made of one.
#include <cstdio>
#include <cstring>
#include <memory>

#include "archive/builtin_reader.h"

namespace lomarix {

namespace {

// ARJ's largest basic header; anything longer is not ARJ.
constexpr std::size_t kMaxBasicHeader = 2600;
constexpr unsigned char kFileTypeMain = 2;

// The usual reflected CRC-32, inverted at the start and the end: the text 123456789 gives
// 0xCBF43926. The table is built on the first call and kept for the rest of the run.
std::uint32_t Crc32(const unsigned char* data, std::size_t size) {
  static const auto table = [] {
    std::unique_ptr<std::uint32_t[]> t(new std::uint32_t[256]);
    for (std::uint32_t i = 0; i < 256; ++i) {
      std::uint32_t c = i;
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      t[i] = c;
    }
    return t;
  }();
  std::uint32_t crc = 0xFFFFFFFFu;
  for (std::size_t i = 0; i < size; ++i) crc = table[(crc ^ data[i]) & 0xFF] ^ (crc >> 8);
  return crc ^ 0xFFFFFFFFu;
}

std::uint32_t Le16(const unsigned char* p) { return p[0] | (p[1] << 8u); }
// The top byte is widened to unsigned first: shifted as an int, a value of 0x80 or more would
// overflow.
std::uint32_t Le32(const unsigned char* p) {
  return p[0] | (p[1] << 8u) | (p[2] << 16u) | (static_cast<std::uint32_t>(p[3]) << 24u);
}

// The forward-only input that ListFrom parses, so that a file and a memory block share one parser.
// Both calls return false when the bytes are not all there.
class Source {
 public:
  virtual ~Source() = default;
  virtual bool Read(unsigned char* to, std::size_t size) = 0;
  virtual bool Skip(std::uint64_t size) = 0;
};

// Borrows the open file; ListArjMembers closes it.
class FileSource : public Source {
 public:
  explicit FileSource(std::FILE* file) : file_(file) {}
  bool Read(unsigned char* to, std::size_t size) override {
    return std::fread(to, 1, size, file_) == size;
  }
  bool Skip(std::uint64_t size) override {
    // The data must be there: a cut archive is not a whole one.
    if (std::fseek(file_, static_cast<long>(size), SEEK_CUR) != 0) return false;
    // A seek beyond the end of a file succeeds, so the new position is compared with the end and
    // then restored for the next read.
    long here = std::ftell(file_);
    std::fseek(file_, 0, SEEK_END);
    long end = std::ftell(file_);
    std::fseek(file_, here, SEEK_SET);
    return here >= 0 && here <= end;
  }

 private:
  std::FILE* file_;
};

// Holds a reference, so the bytes must outlive the source.
class MemorySource : public Source {
 public:
  explicit MemorySource(const std::string& bytes) : bytes_(bytes) {}
  bool Read(unsigned char* to, std::size_t size) override {
    // at_ never passes the size, so the subtraction cannot wrap, whereas at_ + size could for a
    // huge request.
    if (bytes_.size() - at_ < size) return false;
    std::memcpy(to, bytes_.data() + at_, size);
    at_ += size;
    return true;
  }
  bool Skip(std::uint64_t size) override {
    if (bytes_.size() - at_ < size) return false;
    at_ += static_cast<std::size_t>(size);
    return true;
  }

 private:
  const std::string& bytes_;
  std::size_t at_ = 0;
};

// The status starts as unreadable, so every early return reports a failure while keeping the
// members found so far. Only the empty header that ends an archive, after a main header, leads to
// kListed.
MemberList ListFrom(Source& source) {
  MemberList list;
  list.status = ListStatus::kUnreadable;
  unsigned char basic[kMaxBasicHeader + 4];
  bool main_seen = false;
  for (;;) {
    unsigned char head[4];
    if (!source.Read(head, 4) || head[0] != 0x60 || head[1] != 0xEA) return list;
    std::size_t size = Le16(head + 2);
    if (size == 0) break;  // the end of the archive
    // The lower bound keeps the fixed offsets read below, up to byte 19, inside the header; the
    // upper one keeps the header and its 4 CRC bytes inside the buffer.
    if (size < 30 || size > kMaxBasicHeader || !source.Read(basic, size + 4)) return list;
    // Checked before any field is used, so that a damaged size cannot steer the skips.
    if (Crc32(basic, size) != Le32(basic + size)) return list;
    // Extended headers follow until one of size 0. Each is passed over unchecked with its 4 CRC
    // bytes: a size of 10 skips 14.
    for (;;) {
      unsigned char extended[2];
      if (!source.Read(extended, 2)) return list;
      std::uint32_t extended_size = Le16(extended);
      if (extended_size == 0) break;
      if (!source.Skip(extended_size + 4u)) return list;
    }
    // The first byte is the length of the fixed part, and so the offset of the name. The name's
    // length is bounded by the header's end, in case its terminator is missing.
    std::size_t first_size = basic[0];
    if (first_size >= size) return list;
    const char* name = reinterpret_cast<const char*>(basic + first_size);
    std::size_t name_length = strnlen(name, size - first_size);
    // The first header describes the archive itself: it gives no member and has no packed data to
    // skip.
    if (!main_seen) {
      if (basic[6] != kFileTypeMain) return list;
      main_seen = true;
      // An ARJ archive from here on, read to its end or not.
      list.recognised = true;
      list.family = "arj";
      continue;
    }
    ArchiveMember member;
    member.name.assign(name, name_length);
    member.size = Le32(basic + 16);
    // File types 0 and 1 are binary and text files; bit 0 of the flags marks a garbled one.
    member.regular = basic[6] <= 1;
    member.encrypted = (basic[4] & 0x01) != 0;
    list.members.push_back(std::move(member));
    // The packed size at byte 12 leads to the next header, not the original size at 16. The member
    // is already listed, so an archive cut inside its data still shows it, with the status
    // unreadable.
    if (!source.Skip(Le32(basic + 12))) return list;
  }
  if (!main_seen) return list;
  list.status = ListStatus::kListed;
  list.family = "arj";
  return list;
}

}  // namespace

MemberList ListArjMembers(const std::string& archive_path) {
  std::FILE* file = std::fopen(archive_path.c_str(), "rb");
  if (file == nullptr) {
    MemberList list;
    list.status = ListStatus::kUnreadable;
    return list;
  }
  FileSource source(file);
  MemberList list = ListFrom(source);
  std::fclose(file);
  return list;
}

MemberList ListArjMembersFromMemory(const std::string& bytes) {
  MemorySource source(bytes);
  return ListFrom(source);
}

}  // namespace lomarix
