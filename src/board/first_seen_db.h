// When each file of the board was first seen, kept in an SQLite database that the sysop may
// query. A missing or damaged database is named on the console and made afresh; the times it
// held then come from the files' dates, so it never stops a run.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/files.h"

struct sqlite3;
struct sqlite3_stmt;

namespace lomarix {

struct SeenFile {
  std::string name;
  std::int64_t modified = 0;    // the file's date, seconds since 1970
  std::int64_t first_seen = 0;  // filled in by Record
};

class FirstSeenDb {
 public:
  FirstSeenDb() = default;
  ~FirstSeenDb();
  FirstSeenDb(const FirstSeenDb&) = delete;
  FirstSeenDb& operator=(const FirstSeenDb&) = delete;

  // Opens the database at the path (made when missing), in one transaction until Finish.
  // A database that cannot be used is named and set aside; where no file can be made at all,
  // the run keeps its times in memory.
  void Open(const std::string& path);
  // Gives each listed file of the area its first-seen time: the known one, else `now`, else,
  // in an area the database has not seen before, the file's date. Files no longer listed are
  // forgotten, so that one uploaded again is new again.
  void Record(const std::string& area, std::vector<SeenFile>& files, std::int64_t now);
  // The SHA-256 (hex) kept for this version of a file; false when none is kept.
  bool KnownHash(const platform::FileIdentity& identity, std::string& sha256);
  // Keeps a file's SHA-256 for its version, in place of one of an older version.
  void KeepHash(const platform::FileIdentity& identity, const std::string& sha256);
  // Commits the run's times; names it when they could not be kept.
  void Finish();

  sqlite3* handle() const { return db_; }

 private:
  bool OpenAt(const std::string& path, std::string& why);
  bool Exec(const char* sql, std::string& why);
  void SetAside(const std::string& why);
  void Close();

  sqlite3* db_ = nullptr;
  // Prepared once: a nightly run looks up a hash per file.
  sqlite3_stmt* find_hash_ = nullptr;
  sqlite3_stmt* keep_hash_ = nullptr;
  // Prepared once for the run, used for each area: the area looked up, added, its files read,
  // added and forgotten.
  enum RecordStep { kKnownArea, kAddArea, kHeld, kAdd, kForget, kRecordSteps };
  sqlite3_stmt* record_[kRecordSteps] = {};
  // The statement of the step, reset and its bindings cleared; nullptr when it cannot be made.
  sqlite3_stmt* Ready(RecordStep step);
  std::string path_;
  bool failed_ = false;  // a statement failed after opening: the rest of the run uses dates
};

}  // namespace lomarix
