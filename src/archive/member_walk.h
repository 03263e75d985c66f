// The walk over one archive's description members, the same for the list's own read and a
// worker's: what the cache knows, the built-in reader, the unpacker where the reader cannot
// read the archive, up to the first member that gives a description.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "archive/description_cache.h"
#include "config/format_table.h"
#include "config/settings.h"
#include "core/run.h"
#include "platform/files.h"

namespace lomarix {

// What reading one archive's description gave.
enum class ArchiveOutcome {
  kNothing,        // no member gave a description
  kDescribed,      // one member did; its text is in the buffer
  kArchiverError,  // an unpacker could not start, or failed and left a file that may be cut
  kTimeLimit       // an unpacker or the built-in reader was stopped at TIMELIMIT
};

// The archive one walk reads; read-only, so that a worker thread can walk it too.
struct ArchiveWalk {
  const Settings* settings = nullptr;
  const FormatTable* formats = nullptr;
  std::uint8_t format = kNoFormat;
  std::string name;          // as listed
  std::string archive_path;  // full path
  std::string start_dir;
  // A worker extracts into a fresh directory of its job's own under this root ("" for the
  // list's own read, which extracts into TMPDIR).
  std::string worker_root;
  std::size_t job_number = 0;
};

// What one archive's walk gave, whether the list or a worker walked it.
struct ArchiveRead {
  ArchiveOutcome outcome = ArchiveOutcome::kNothing;
  std::string member;     // the member that gave the description, or whose read ended the walk
  std::string program;    // the unpacker, or the built-in reader, whose stop ended the walk
  std::size_t bytes = 0;  // kDescribed: the bytes of the description in the buffer
  // The members walked: fewer than all when a worker could not make a directory, and the
  // list goes on from there itself.
  std::size_t next = 0;
  bool complete = false;

  // A worker's read only: the archive's identity taken before it was read (with a cache), what
  // the cache may keep of it, the parsed text, and the job's directory, removed with the read.
  bool identified = false;
  platform::FileIdentity identity;
  bool has_record = false;
  CachedArchive record;
  DescriptionBuffer text;
  std::string job_dir;

  ArchiveRead() = default;
  ArchiveRead(const ArchiveRead&) = delete;
  ArchiveRead& operator=(const ArchiveRead&) = delete;
  ~ArchiveRead();
};

// The member names asked for in an archive, in order.
std::vector<std::string> DescriptionMembers(const Settings& settings, const std::string& name);

// Walks the members from read.next on. What each gave goes into `record` when there is one
// (the cache's entry, or a worker's own), and a member that the record knows is taken from
// it. The description is parsed into `text`.
void WalkMembers(const ArchiveWalk& walk, const std::vector<std::string>& members,
                 CachedArchive* record, DescriptionBuffer& text, ArchiveRead& read);

}  // namespace lomarix
