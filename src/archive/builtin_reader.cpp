#include "archive/builtin_reader.h"

#include <archive.h>
#include <archive_entry.h>

#include <cstdint>
#include <cstring>

#include "util/text_lines.h"

namespace lomarix {

bool BuiltinReaderAvailable() { return true; }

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

enum class DataResult { kRead, kDamaged, kUnsupported, kEncrypted };

// Reads at most `cap` bytes of the current member; the declared size only sizes the first
// allocation, never the read.
DataResult ReadData(struct archive* a, struct archive_entry* entry, std::size_t cap,
                    MemberRead& out) {
  out.bytes.clear();
  out.cut = false;
  if (archive_entry_size_is_set(entry) && archive_entry_size(entry) > 0) {
    auto declared = static_cast<std::uint64_t>(archive_entry_size(entry));
    out.bytes.reserve(static_cast<std::size_t>(declared < cap ? declared : cap) + 1);
  }
  char chunk[16384];
  for (;;) {
    la_ssize_t got = archive_read_data(a, chunk, sizeof chunk);
    if (got == 0) return DataResult::kRead;
    if (got < 0) {
      if (archive_entry_is_encrypted(entry)) return DataResult::kEncrypted;
      return IsUnsupportedMethod(a) ? DataResult::kUnsupported : DataResult::kDamaged;
    }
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

// `opened` tells whether libarchive took the input for an archive at all.
MemberRead Walk(struct archive* a, const std::string& member, std::size_t cap, bool& opened) {
  opened = true;
  MemberRead candidate;  // the first readable member that matches ignoring case
  bool have_candidate = false;
  bool cannot_handle = false;
  bool any_header = false;
  int retries = 0;
  for (;;) {
    struct archive_entry* entry = nullptr;
    int r = archive_read_next_header(a, &entry);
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
    Match match = MatchName(archive_entry_pathname(entry), member);
    if (match == Match::kNone || (match == Match::kCase && have_candidate)) continue;
    // Directories, links, devices and hard links yield nothing: only a plain file's bytes.
    if (archive_entry_filetype(entry) != AE_IFREG || archive_entry_hardlink(entry) != nullptr ||
        archive_entry_symlink(entry) != nullptr) {
      continue;
    }
    if (archive_entry_is_encrypted(entry)) continue;

    MemberRead read;
    DataResult result = ReadData(a, entry, cap, read);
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
  }
  if (have_candidate) return candidate;
  MemberRead none;
  if (cannot_handle) none.status = MemberStatus::kCannotHandle;
  return none;
}

}  // namespace

MemberRead ReadArchiveMember(const std::string& archive_path, const std::string& member,
                             std::size_t cap) {
  const FormatGuess* guess = GuessFromName(archive_path);
  for (;;) {
    MemberRead result;
    bool opened = false;
    struct archive* a = NewReader(guess);
    if (a == nullptr) {
      result.status = MemberStatus::kCannotHandle;
      return result;
    }
    if (archive_read_open_filename(a, archive_path.c_str(), 16384) == ARCHIVE_OK) {
      result = Walk(a, member, cap, opened);
    } else {
      result.status = MemberStatus::kCannotHandle;
    }
    archive_read_free(a);
    // Not what its name says: every format gets its chance before the unpacker.
    if (opened || guess == nullptr) return result;
    guess = nullptr;
  }
}

MemberRead ReadArchiveMemberFromMemory(const void* data, std::size_t size,
                                       const std::string& member, std::size_t cap) {
  MemberRead result;
  struct archive* a = NewReader(nullptr);
  if (a == nullptr) {
    result.status = MemberStatus::kCannotHandle;
    return result;
  }
  bool opened = false;
  if (archive_read_open_memory(a, data, size) != ARCHIVE_OK) {
    result.status = MemberStatus::kCannotHandle;
  } else {
    result = Walk(a, member, cap, opened);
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

}  // namespace

MemberList ListArchiveMembers(const std::string& archive_path) {
  MemberList list = ListArjMembers(archive_path);
  if (list.status == ListStatus::kListed) return list;
  // The extension's format first, as for a member read: bidding all of them costs more than
  // the whole listing.
  const FormatGuess* guess = GuessFromName(archive_path);
  for (;;) {
    list = MemberList{};
    list.status = ListStatus::kUnreadable;
    struct archive* a = NewReader(guess);
    if (a == nullptr) return list;
    if (archive_read_open_filename(a, archive_path.c_str(), 64 * 1024) != ARCHIVE_OK) {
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
    if (got == ARCHIVE_EOF) {
      list.status = ListStatus::kListed;
      list.family = FamilyOf(archive_format(a));
    }
    archive_read_free(a);
    return list;
  }
}

}  // namespace lomarix
