#include "archive/builtin_reader.h"

#include <archive.h>
#include <archive_entry.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>

#include "platform/files.h"
#include "util/text_lines.h"

namespace lomarix {

bool BuiltinReaderAvailable() { return true; }

std::string BuiltinReaderVersion() { return archive_version_string(); }

namespace {

using SupportFunction = int (*)(struct archive*);

// Every format libarchive reads from the archive's own bytes. Not mtree: its entries name
// files of this system, which an uploaded text would then put into the list. Not raw or
// empty: they take any file for an archive.
constexpr SupportFunction kFormats[] = {
    archive_read_support_format_7zip,    archive_read_support_format_ar,
    archive_read_support_format_cab,     archive_read_support_format_cpio,
    archive_read_support_format_iso9660, archive_read_support_format_lha,
    archive_read_support_format_rar,     archive_read_support_format_rar5,
    archive_read_support_format_tar,     archive_read_support_format_warc,
    archive_read_support_format_xar,     archive_read_support_format_zip,
};

// Compression filters decoded inside the library. A filter that libarchive can only run as
// an external program answers ARCHIVE_WARN and is left out: no program starts for an upload.
constexpr SupportFunction kFilters[] = {
    archive_read_support_filter_bzip2, archive_read_support_filter_compress,
    archive_read_support_filter_gzip,  archive_read_support_filter_lz4,
    archive_read_support_filter_lzip,  archive_read_support_filter_lzma,
    archive_read_support_filter_xz,    archive_read_support_filter_zstd,
};

struct Filters {
  SupportFunction usable[sizeof kFilters / sizeof kFilters[0]];
  std::size_t count = 0;
};

const Filters& InLibraryFilters() {
  static const Filters filters = [] {
    Filters found;
    for (SupportFunction support : kFilters) {
      struct archive* probe = archive_read_new();
      if (probe == nullptr) break;
      if (support(probe) == ARCHIVE_OK) found.usable[found.count++] = support;
      archive_read_free(probe);
    }
    return found;
  }();
  return filters;
}

// The usual formats of a BBS area, tried alone first: every further bidder costs reads (ISO
// 9660 looks 32 KiB in, ZIP at the end), and most archives are what their names say.
struct FormatGuess {
  const char* extension;
  SupportFunction formats[2];
};
constexpr FormatGuess kGuesses[] = {
    {"ZIP", {archive_read_support_format_zip, nullptr}},
    {"LZH", {archive_read_support_format_lha, nullptr}},
    {"LHA", {archive_read_support_format_lha, nullptr}},
    {"7Z", {archive_read_support_format_7zip, nullptr}},
    {"RAR", {archive_read_support_format_rar, archive_read_support_format_rar5}},
};

const FormatGuess* GuessFromName(const std::string& path) {
  std::size_t slash = path.rfind('/');
  std::size_t dot = path.rfind('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return nullptr;
  std::string extension = UpperAscii(path.substr(dot + 1));
  for (const FormatGuess& guess : kGuesses) {
    if (extension == guess.extension) return &guess;
  }
  return nullptr;
}

// A reader of the guessed formats only, or of every format and filter.
struct archive* NewReader(const FormatGuess* guess) {
  struct archive* a = archive_read_new();
  if (a == nullptr) return nullptr;
  if (guess != nullptr) {
    for (SupportFunction support : guess->formats) {
      if (support != nullptr) support(a);
    }
    return a;
  }
  for (SupportFunction support : kFormats) support(a);
  const Filters& filters = InLibraryFilters();
  for (std::size_t i = 0; i < filters.count; ++i) filters.usable[i](a);
  return a;
}

// libarchive names a method it cannot decode in its message ("Unsupported ZIP compression
// method", "... is not supported"); anything else that fails is damage.
bool IsUnsupportedMethod(struct archive* a) {
  const char* message = archive_error_string(a);
  if (message == nullptr) return false;
  std::string text = UpperAscii(std::string(message));
  if (text.find("ENCRYPT") != std::string::npos) return false;
  if (text.find("PASSPHRASE") != std::string::npos) return false;
  return text.find("UNSUPPORTED") != std::string::npos ||
         text.find("NOT SUPPORTED") != std::string::npos;
}

enum class Match { kNone, kExact, kCase };

// Only members at the archive's root count; a directory's own trailing '/' is not part of
// its name.
Match MatchName(const char* stored, const std::string& member) {
  if (stored == nullptr) return Match::kNone;
  std::size_t length = std::strlen(stored);
  if (length > 0 && stored[length - 1] == '/') --length;
  if (length != member.size() || std::memchr(stored, '/', length) != nullptr) return Match::kNone;
  if (std::memcmp(stored, member.data(), length) == 0) return Match::kExact;
  return EqualIgnoringCase(stored, member.data(), length) ? Match::kCase : Match::kNone;
}

// What one read has spent of its ReadLimits. Checked between headers, for every block of
// data decoded and for every read of the archive's own bytes.
class Bounds {
 public:
  explicit Bounds(const ReadLimits& limits)
      : timed_(limits.seconds > 0),
        deadline_(std::chrono::steady_clock::now() + std::chrono::seconds(limits.seconds)),
        budget_(limits.decoded_bytes) {}
  void Decoded(std::size_t bytes) { decoded_ += bytes; }
  // True from the moment either bound is passed on.
  bool Spent() {
    if (!stopped_ && ((budget_ > 0 && decoded_ > budget_) ||
                      (timed_ && std::chrono::steady_clock::now() >= deadline_))) {
      stopped_ = true;
    }
    return stopped_;
  }
  bool stopped() const { return stopped_; }

 private:
  bool timed_;
  std::chrono::steady_clock::time_point deadline_;
  std::uint64_t budget_;
  std::uint64_t decoded_ = 0;
  bool stopped_ = false;
};

enum class DataResult { kRead, kDamaged, kUnsupported, kEncrypted, kStopped };

// Reads the rest of the current member and drops it, block by block, so that what passing
// over it decodes is counted and bounded: where libarchive skips a member by decoding it
// (a solid 7-Zip block, a compressed tar), it would do so in one call that nothing stops.
// libarchive 3.6.2 also fails to skip a 7-Zip member whose size is a multiple of 64 KiB.
DataResult DrainData(struct archive* a, Bounds& bounds) {
  for (;;) {
    if (bounds.Spent()) return DataResult::kStopped;
    const void* block = nullptr;
    std::size_t size = 0;
    la_int64_t offset = 0;
    int r = archive_read_data_block(a, &block, &size, &offset);
    if (r == ARCHIVE_EOF) return DataResult::kRead;
    if (r < ARCHIVE_WARN) return bounds.stopped() ? DataResult::kStopped : DataResult::kDamaged;
    bounds.Decoded(size);
  }
}

// Whether passing over a member of this archive would decode it (see DrainData).
bool PassingOverDecodes(struct archive* a) {
  return (archive_format(a) & ARCHIVE_FORMAT_BASE_MASK) == ARCHIVE_FORMAT_7ZIP ||
         archive_filter_count(a) > 1;
}

// Reads at most `cap` bytes of the current member; the declared size only sizes the first
// allocation, never the read.
DataResult ReadData(struct archive* a, struct archive_entry* entry, std::size_t cap,
                    Bounds& bounds, MemberRead& out) {
  out.bytes.clear();
  out.cut = false;
  if (archive_entry_size_is_set(entry) && archive_entry_size(entry) > 0) {
    auto declared = static_cast<std::uint64_t>(archive_entry_size(entry));
    out.bytes.reserve(static_cast<std::size_t>(declared < cap ? declared : cap) + 1);
  }
  char chunk[16384];
  for (;;) {
    if (bounds.Spent()) return DataResult::kStopped;
    la_ssize_t got = archive_read_data(a, chunk, sizeof chunk);
    if (got == 0) return DataResult::kRead;
    if (got < 0) {
      if (bounds.stopped()) return DataResult::kStopped;
      if (archive_entry_is_encrypted(entry)) return DataResult::kEncrypted;
      return IsUnsupportedMethod(a) ? DataResult::kUnsupported : DataResult::kDamaged;
    }
    bounds.Decoded(static_cast<std::size_t>(got));
    std::size_t room = cap - out.bytes.size();
    if (static_cast<std::size_t>(got) >= room) {
      out.bytes.append(chunk, room);
      // A member of exactly the cap is whole; one byte more shows that it was cut.
      out.cut = static_cast<std::size_t>(got) > room || archive_read_data(a, chunk, 1) > 0;
      return DataResult::kRead;
    }
    out.bytes.append(chunk, static_cast<std::size_t>(got));
  }
}

// A header that libarchive cannot read at all is damage, but it may take a few tries.
constexpr int kHeaderRetries = 16;

MemberRead Stopped() {
  MemberRead stopped;
  stopped.status = MemberStatus::kStopped;
  return stopped;
}

// `opened` tells whether libarchive took the input for an archive at all. With `drain`, the
// members passed over are read where passing over them decodes them; `drain_failed` tells
// that one of them could not be, which passing over it might not have minded.
MemberRead Walk(struct archive* a, const std::string& member, std::size_t cap, Bounds& bounds,
                bool drain, bool& opened, bool& drain_failed) {
  opened = true;
  drain_failed = false;
  MemberRead candidate;  // the first readable member that matches ignoring case
  bool have_candidate = false;
  bool cannot_handle = false;
  bool any_header = false;
  int retries = 0;
  // Drops the rest of a member passed over; false when the walk cannot go on.
  auto pass_over = [&]() {
    if (!drain || !PassingOverDecodes(a)) return true;
    DataResult drained = DrainData(a, bounds);
    if (drained == DataResult::kDamaged) drain_failed = true;
    return drained == DataResult::kRead;
  };
  for (;;) {
    if (bounds.Spent()) return Stopped();
    struct archive_entry* entry = nullptr;
    int r = archive_read_next_header(a, &entry);
    if (bounds.stopped()) return Stopped();
    if (r == ARCHIVE_EOF) break;
    if (r == ARCHIVE_RETRY || r == ARCHIVE_FAILED) {
      if (++retries > kHeaderRetries) break;
      if (r == ARCHIVE_FAILED) any_header = true;
      continue;
    }
    if (r == ARCHIVE_FATAL) {
      // Nothing read at all: the archive is none libarchive knows, or so cut or mangled that
      // the unpacker may know better. Encrypted headers are no case for it: it would ask.
      if (!any_header && archive_read_has_encrypted_entries(a) <= 0) {
        opened = false;
        MemberRead fall_back;
        fall_back.status = MemberStatus::kCannotHandle;
        return fall_back;
      }
      break;
    }
    any_header = true;
    // An encrypted member cannot be read without its password: libarchive passes over it.
    if (archive_entry_is_encrypted(entry)) continue;
    Match match = MatchName(archive_entry_pathname(entry), member);
    // Directories, links, devices and hard links yield nothing: only a plain file's bytes.
    if (match == Match::kNone || (match == Match::kCase && have_candidate) ||
        archive_entry_filetype(entry) != AE_IFREG || archive_entry_hardlink(entry) != nullptr ||
        archive_entry_symlink(entry) != nullptr) {
      if (!pass_over()) break;
      continue;
    }

    MemberRead read;
    DataResult result = ReadData(a, entry, cap, bounds, read);
    if (result == DataResult::kStopped) return Stopped();
    if (result == DataResult::kUnsupported) {
      cannot_handle = true;
      if (match == Match::kExact) break;
      continue;
    }
    if (result != DataResult::kRead) {
      // The rest of a damaged stream cannot be trusted; what was read whole before stays.
      if (result == DataResult::kDamaged) break;
      continue;
    }
    read.status = MemberStatus::kFound;
    if (match == Match::kExact) return read;
    candidate = std::move(read);
    have_candidate = true;
    // What lies beyond the cap is passed over too.
    if (candidate.cut && !pass_over()) break;
  }
  if (bounds.stopped()) return Stopped();
  if (have_candidate) return candidate;
  MemberRead none;
  if (cannot_handle) none.status = MemberStatus::kCannotHandle;
  return none;
}

// The archive's bytes for libarchive, read by us so that a read that has spent its time
// ends there (libarchive's own reader would go on).
struct Input {
  std::FILE* file = nullptr;
  Bounds* bounds = nullptr;
  std::int64_t size = 0;
  char buffer[16384];
};

la_ssize_t ReadInput(struct archive* a, void* data, const void** block) {
  auto* input = static_cast<Input*>(data);
  if (input->bounds->Spent()) {
    archive_set_error(a, -1, "Stopped");
    return -1;
  }
  std::size_t got = std::fread(input->buffer, 1, sizeof input->buffer, input->file);
  if (got == 0 && std::ferror(input->file)) {
    archive_set_error(a, -1, "Read error");
    return -1;
  }
  *block = input->buffer;
  return static_cast<la_ssize_t>(got);
}

la_int64_t SeekInput(struct archive*, void* data, la_int64_t offset, int whence) {
  auto* input = static_cast<Input*>(data);
  if (input->bounds->Spent()) return ARCHIVE_FATAL;
  if (std::fseek(input->file, static_cast<long>(offset), whence) != 0) return ARCHIVE_FATAL;
  return std::ftell(input->file);
}

// Forward within the file only; 0 lets libarchive read what it wanted to skip.
la_int64_t SkipInput(struct archive*, void* data, la_int64_t request) {
  auto* input = static_cast<Input*>(data);
  if (input->bounds->Spent()) return 0;
  long at = std::ftell(input->file);
  if (at < 0 || request <= 0 || request > input->size - at) return 0;
  if (std::fseek(input->file, static_cast<long>(request), SEEK_CUR) != 0) return 0;
  return request;
}

bool OpenInput(struct archive* a, Input& input) {
  archive_read_set_read_callback(a, ReadInput);
  archive_read_set_seek_callback(a, SeekInput);
  archive_read_set_skip_callback(a, SkipInput);
  archive_read_set_callback_data(a, &input);
  return archive_read_open1(a) == ARCHIVE_OK;
}

}  // namespace

MemberRead ReadArchiveMember(const std::string& archive_path, const std::string& member,
                             const ReadLimits& limits, std::size_t cap) {
  const FormatGuess* guess = GuessFromName(archive_path);
  Bounds bounds(limits);
  bool drain = true;
  for (;;) {
    MemberRead result;
    bool opened = false;
    bool drain_failed = false;
    auto input = std::make_unique<Input>();
    input->bounds = &bounds;
    input->file = platform::OpenForReading(archive_path);
    struct archive* a = input->file != nullptr ? NewReader(guess) : nullptr;
    if (a == nullptr) {
      if (input->file != nullptr) std::fclose(input->file);
      result.status = MemberStatus::kCannotHandle;
      return result;
    }
    // Our reads are as large as libarchive's blocks: no second buffer.
    std::setvbuf(input->file, nullptr, _IONBF, 0);
    if (std::fseek(input->file, 0, SEEK_END) == 0) input->size = std::ftell(input->file);
    std::rewind(input->file);
    if (OpenInput(a, *input)) {
      result = Walk(a, member, cap, bounds, drain, opened, drain_failed);
    } else {
      result.status = bounds.stopped() ? MemberStatus::kStopped : MemberStatus::kCannotHandle;
    }
    archive_read_free(a);
    std::fclose(input->file);
    if (result.status == MemberStatus::kStopped) return result;
    // A member that could not be read where it was passed over: once more without reading
    // such members, as libarchive passes over them itself.
    if (drain_failed && result.status != MemberStatus::kFound) {
      drain = false;
      continue;
    }
    // Not what its name says: every format gets its chance before the unpacker.
    if (opened || guess == nullptr) return result;
    guess = nullptr;
  }
}

MemberRead ReadArchiveMemberFromMemory(const void* data, std::size_t size,
                                       const std::string& member, std::size_t cap,
                                       const ReadLimits& limits) {
  MemberRead result;
  struct archive* a = NewReader(nullptr);
  if (a == nullptr) {
    result.status = MemberStatus::kCannotHandle;
    return result;
  }
  Bounds bounds(limits);
  bool opened = false;
  bool drain_failed = false;
  if (archive_read_open_memory(a, data, size) != ARCHIVE_OK) {
    result.status = MemberStatus::kCannotHandle;
  } else {
    result = Walk(a, member, cap, bounds, true, opened, drain_failed);
  }
  archive_read_free(a);
  return result;
}

}  // namespace lomarix

namespace lomarix {

namespace {

const char* FamilyOf(int format) {
  switch (format & ARCHIVE_FORMAT_BASE_MASK) {
    case ARCHIVE_FORMAT_ZIP: return "zip";
    case ARCHIVE_FORMAT_7ZIP: return "7z";
    case ARCHIVE_FORMAT_LHA: return "lha";
    case ARCHIVE_FORMAT_RAR: return "rar";
    case ARCHIVE_FORMAT_RAR_V5: return "rar";
    default: return "other";
  }
}

// The listing by libarchive of what `open` opens; `name` tells the format to try first.
template <typename Open>
MemberList ListWithLibarchive(const std::string& name, Open open) {
  MemberList list;
  // The extension's format first, as for a member read: bidding all of them costs more than
  // the whole listing.
  const FormatGuess* guess = GuessFromName(name);
  for (;;) {
    list = MemberList{};
    list.status = ListStatus::kUnreadable;
    struct archive* a = NewReader(guess);
    if (a == nullptr) return list;
    if (open(a) != ARCHIVE_OK) {
      archive_read_free(a);
      if (guess == nullptr) return list;
      guess = nullptr;
      continue;
    }
    struct archive_entry* entry = nullptr;
    int got;
    while ((got = archive_read_next_header(a, &entry)) == ARCHIVE_OK || got == ARCHIVE_WARN) {
      ArchiveMember member;
      const char* name = archive_entry_pathname(entry);
      member.name = name != nullptr ? name : "";
      member.size = archive_entry_size_is_set(entry) ? archive_entry_size(entry) : -1;
      member.regular = archive_entry_filetype(entry) == AE_IFREG;
      member.encrypted = archive_entry_is_data_encrypted(entry) != 0;
      list.members.push_back(std::move(member));
    }
    // Only an archive read to its end counts: encrypted headers or damage leave it unknown.
    if (got == ARCHIVE_EOF) list.status = ListStatus::kListed;
    list.recognised = true;
    list.family = FamilyOf(archive_format(a));
    // libarchive says so only in its message when a 7z archive's headers are encrypted.
    const char* error = archive_error_string(a);
    list.encrypted_headers = got != ARCHIVE_EOF && list.members.empty() &&
                             (archive_read_has_encrypted_entries(a) > 0 ||
                              (error != nullptr && std::strstr(error, "encrypted") != nullptr));
    archive_read_free(a);
    return list;
  }
}

}  // namespace

MemberList ListArchiveMembers(const std::string& archive_path) {
  MemberList list = ListArjMembers(archive_path);
  if (list.status == ListStatus::kListed || list.recognised) return list;
  return ListWithLibarchive(archive_path, [&archive_path](struct archive* a) {
    return archive_read_open_filename(a, archive_path.c_str(), 64 * 1024);
  });
}

MemberList ListArchiveMembersFromMemory(const std::string& name, const std::string& bytes) {
  MemberList list = ListArjMembersFromMemory(bytes);
  if (list.status == ListStatus::kListed || list.recognised) return list;
  return ListWithLibarchive(name, [&bytes](struct archive* a) {
    return archive_read_open_memory(a, bytes.data(), bytes.size());
  });
}

}  // namespace lomarix
