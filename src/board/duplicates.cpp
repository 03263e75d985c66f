/*
 * Finds files that share a name or their bytes, and writes the groups as a text report.
 * FindDuplicates sorts the files by upper-case name and by size in one pass, then hashes those
 * whose size is shared, asking the database for a kept hash before HashFile reads the file. Groups
 * hold indexes into the listings, so the report must be given the same listings, unchanged, that
 * the search ran on.
 */
#include "board/duplicates.h"

#include <openssl/evp.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>

#include "board/first_seen_db.h"
#include "platform/files.h"
#include "util/text_lines.h"

namespace lomarix {

namespace {

std::string FilePath(const AreaListing& area, const BoardFile& file) {
  return area.area.dir + "/" + file.name;
}

// The high half of a byte comes first: 175 gives "af".
std::string Hex(const unsigned char* bytes, unsigned length) {
  static const char kDigits[] = "0123456789abcdef";
  std::string out;
  for (unsigned i = 0; i < length; ++i) {
    out += kDigits[bytes[i] >> 4];
    out += kDigits[bytes[i] & 15];
  }
  return out;
}

}  // namespace

bool HashFile(const std::string& path, std::string& sha256) {
  std::FILE* file = platform::OpenForReading(path);
  if (file == nullptr) return false;
  std::unique_ptr<EVP_MD_CTX, void (*)(EVP_MD_CTX*)> context(EVP_MD_CTX_new(), EVP_MD_CTX_free);
  bool ok = context && EVP_DigestInit_ex(context.get(), EVP_sha256(), nullptr) == 1;
  std::unique_ptr<unsigned char[]> buffer(new unsigned char[1 << 16]);
  while (ok) {
    std::size_t got = std::fread(buffer.get(), 1, 1 << 16, file);
    if (got > 0) ok = EVP_DigestUpdate(context.get(), buffer.get(), got) == 1;
    // A short read is the end of the file or an error, and ferror tells which. A file of exactly
    // 65536 bytes fills the first read; the second gets 0 bytes and ends the loop.
    if (got < (1 << 16)) {
      ok = ok && !std::ferror(file);
      break;
    }
  }
  std::fclose(file);
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned length = 0;
  // Reached on failure too, so that the file is closed above; `sha256` is left as it was unless
  // each step went well.
  ok = ok && EVP_DigestFinal_ex(context.get(), digest, &length) == 1;
  if (ok) sha256 = Hex(digest, length);
  return ok;
}

Duplicates FindDuplicates(const std::vector<AreaListing>& areas, FirstSeenDb& db) {
  Duplicates found;
  std::map<std::string, DuplicateGroup> names;
  std::map<std::uint64_t, std::vector<DuplicateMember>> sizes;
  for (std::size_t a = 0; a < areas.size(); ++a) {
    for (std::size_t f = 0; f < areas[a].files.size(); ++f) {
      const BoardFile& file = areas[a].files[f];
      DuplicateGroup& group = names[UpperAscii(file.name)];
      group.key = UpperAscii(file.name);
      group.members.push_back({a, f});
      // Empty files are all alike; they are no copies of one another.
      if (file.present && file.size > 0) sizes[file.size].push_back({a, f});
    }
  }
  // The maps are ordered, so by_name runs by key, and by_content by size and then by hash.
  for (auto& entry : names) {
    if (entry.second.members.size() > 1) found.by_name.push_back(std::move(entry.second));
  }
  for (const auto& entry : sizes) {
    // A size held by one file can have no copy, so that file is not read. Three files of 500
    // bytes, two of them alike, give 3 candidates and one group of 2.
    if (entry.second.size() < 2) continue;
    std::map<std::string, DuplicateGroup> hashes;
    for (const DuplicateMember& member : entry.second) {
      const BoardFile& file = areas[member.area].files[member.file];
      ++found.candidates;
      std::string sha256;
      // Candidates less `hashed` and `unreadable` are the files whose hash came from the database.
      if (!db.KnownHash(file.identity, sha256)) {
        if (!HashFile(FilePath(areas[member.area], file), sha256)) {
          ++found.unreadable;
          continue;
        }
        ++found.hashed;
        db.KeepHash(file.identity, sha256);
      }
      DuplicateGroup& group = hashes[sha256];
      group.key = sha256;
      group.size = entry.first;
      group.members.push_back(member);
    }
    for (auto& hash : hashes) {
      if (hash.second.members.size() > 1) found.by_content.push_back(std::move(hash.second));
    }
  }
  return found;
}

std::string WriteDuplicatesReport(const std::vector<AreaListing>& areas,
                                  const Duplicates& duplicates, const std::string& date) {
  std::string out = "Duplicates on the board, " + date + "\r\n";
  auto members = [&](const DuplicateGroup& group) {
    for (const DuplicateMember& member : group.members) {
      const AreaListing& area = areas[member.area];
      out += "   " + area.area.name + ": " + area.files[member.file].name + "\r\n";
    }
  };
  out += "\r\nThe same content (size and SHA-256): " +
         std::to_string(duplicates.by_content.size()) + " groups\r\n";
  for (const DuplicateGroup& group : duplicates.by_content) {
    out += "\r\n " + std::to_string(group.size) + " bytes, " + group.key + "\r\n";
    members(group);
  }
  out += "\r\nThe same name (the case of a to z ignored): " +
         std::to_string(duplicates.by_name.size()) + " groups\r\n";
  for (const DuplicateGroup& group : duplicates.by_name) {
    out += "\r\n " + group.key + "\r\n";
    members(group);
  }
  return out;
}

}  // namespace lomarix
