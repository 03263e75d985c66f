// Files that stand on the board twice: by name, ignoring the case of a to z, and by content,
// the same size and then the same SHA-256. Only reported; no area is changed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "board/area_listing.h"

namespace lomarix {

class FirstSeenDb;

struct DuplicateMember {
  std::size_t area = 0;  // index into the listings
  std::size_t file = 0;  // index into that area's files
};

struct DuplicateGroup {
  std::string key;      // the upper-case name, or the SHA-256 in hex
  std::uint64_t size = 0;
  std::vector<DuplicateMember> members;
};

struct Duplicates {
  std::vector<DuplicateGroup> by_name;
  std::vector<DuplicateGroup> by_content;
  std::size_t hashed = 0;      // files whose bytes this run read
  std::size_t candidates = 0;  // files that share their size with another
  std::size_t unreadable = 0;  // of those, files that could not be read
};

// Groups of two or more files. Hashes kept in the database for a file's version are used; the
// others are computed and kept.
Duplicates FindDuplicates(const std::vector<AreaListing>& areas, FirstSeenDb& db);

// The SHA-256 of the file's bytes in hex; false when it cannot be read.
bool HashFile(const std::string& path, std::string& sha256);

// The report: per group its key and, one a line, the area and the name of each file.
std::string WriteDuplicatesReport(const std::vector<AreaListing>& areas,
                                  const Duplicates& duplicates, const std::string& date);

}  // namespace lomarix
