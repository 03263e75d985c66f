/*
 * Keeps in SQLite when each file was first listed in its area, and the SHA-256 of file versions
 * already hashed. Open starts one transaction that stays open over the Record, KnownHash and
 * KeepHash calls until Finish commits it, or rolls it back once `failed_` is set. A database that
 * cannot be used is set aside and made again, or replaced by one in memory, so that a run still
 * gets its times. The prepared statements belong to the open connection, and Close finalizes them
 * together with it.
 */
#include "board/first_seen_db.h"

#include <sqlite3.h>

#include <cstdio>
#include <unordered_map>
#include <unordered_set>

#include "platform/files.h"

namespace lomarix {

namespace {

constexpr int kSchemaVersion = 1;
const char kSchema[] =
    "CREATE TABLE IF NOT EXISTS areas(directory TEXT PRIMARY KEY, first_run INTEGER NOT NULL);"
    "CREATE TABLE IF NOT EXISTS files(directory TEXT NOT NULL, name TEXT NOT NULL,"
    " first_seen INTEGER NOT NULL, PRIMARY KEY(directory, name));"
    "CREATE TABLE IF NOT EXISTS hashes(device INTEGER NOT NULL, inode INTEGER NOT NULL,"
    " size INTEGER NOT NULL, modified_ns INTEGER NOT NULL, changed_ns INTEGER NOT NULL,"
    " sha256 TEXT NOT NULL, PRIMARY KEY(device, inode));";

// A prepared statement that finalizes itself.
class Statement {
 public:
  // A failed prepare leaves the pointer null, which ok() reports; finalizing null does nothing, so
  // the destructor needs no check.
  Statement(sqlite3* db, const char* sql) {
    if (sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr) != SQLITE_OK) stmt_ = nullptr;
  }
  ~Statement() { sqlite3_finalize(stmt_); }
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;
  bool ok() const { return stmt_ != nullptr; }
  sqlite3_stmt* get() const { return stmt_; }
  void Text(int at, const std::string& text) {
    sqlite3_bind_text(stmt_, at, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
  }
  void Int(int at, std::int64_t value) { sqlite3_bind_int64(stmt_, at, value); }
  // SQLITE_ROW or SQLITE_DONE while all is well.
  int Step() { return sqlite3_step(stmt_); }
  void Reset() {
    sqlite3_reset(stmt_);
    sqlite3_clear_bindings(stmt_);
  }

 private:
  sqlite3_stmt* stmt_ = nullptr;
};

}  // namespace

FirstSeenDb::~FirstSeenDb() { Close(); }

// Statements go before the connection, as sqlite3_close refuses to close one that still has any.
// The pointers are set to null, so a second call, as from the destructor after Finish, does
// nothing.
void FirstSeenDb::Close() {
  sqlite3_finalize(find_hash_);
  sqlite3_finalize(keep_hash_);
  find_hash_ = nullptr;
  keep_hash_ = nullptr;
  for (sqlite3_stmt*& stmt : record_) {
    sqlite3_finalize(stmt);
    stmt = nullptr;
  }
  if (db_ != nullptr) sqlite3_close(db_);
  db_ = nullptr;
}

bool FirstSeenDb::Exec(const char* sql, std::string& why) {
  char* error = nullptr;
  if (sqlite3_exec(db_, sql, nullptr, nullptr, &error) == SQLITE_OK) return true;
  why = error != nullptr ? error : sqlite3_errmsg(db_);
  sqlite3_free(error);
  return false;
}

// On failure the connection is left open, so that Open can read its error code; the next Close,
// which OpenAt itself begins with, ends it.
bool FirstSeenDb::OpenAt(const std::string& path, std::string& why) {
  Close();
  if (sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                      nullptr) != SQLITE_OK) {
    why = db_ != nullptr ? sqlite3_errmsg(db_) : "out of memory";
    return false;
  }
  // Another run holding the database is waited for; its transaction keeps the two apart.
  sqlite3_busy_timeout(db_, 60000);
  // IMMEDIATE takes the write lock here and not at the first write, so a wait or a refusal shows
  // before any time is read. The transaction is left open for Finish.
  if (!Exec("BEGIN IMMEDIATE", why)) return false;
  {
    // quick_check gives the one row "ok" when it finds no damage, otherwise rows of problems, of
    // which the first becomes `why`.
    Statement check(db_, "PRAGMA quick_check");
    if (!check.ok()) {
      why = sqlite3_errmsg(db_);
      return false;
    }
    if (check.Step() != SQLITE_ROW) {
      why = sqlite3_errmsg(db_);
      return false;
    }
    const unsigned char* verdict = sqlite3_column_text(check.get(), 0);
    std::string text = verdict != nullptr ? reinterpret_cast<const char*>(verdict) : "";
    if (text != "ok") {
      why = text;
      return false;
    }
  }
  Statement version(db_, "PRAGMA user_version");
  if (!version.ok() || version.Step() != SQLITE_ROW) {
    why = sqlite3_errmsg(db_);
    return false;
  }
  int held = sqlite3_column_int(version.get(), 0);
  // A new database has user_version 0, so 0 and 1 go on, while 2, for example, fails and makes
  // Open set the file aside.
  if (held != 0 && held != kSchemaVersion) {
    why = "it is of another version (" + std::to_string(held) + ")";
    return false;
  }
  if (!Exec(kSchema, why)) return false;
  if (!Exec("PRAGMA user_version = 1", why)) return false;
  // Tables of another shape under our names are as good as damaged.
  Statement probe(db_, "SELECT first_seen FROM files WHERE directory = '' AND name = ''");
  // CREATE TABLE IF NOT EXISTS leaves an existing table as it is, but preparing these queries
  // fails when a column they name is lacking. They are not run.
  Statement areas(db_, "SELECT first_run FROM areas WHERE directory = ''");
  if (!probe.ok() || !areas.ok()) {
    why = sqlite3_errmsg(db_);
    return false;
  }
  return true;
}

// Close comes first, so that the file is no longer open here when it is renamed. An earlier
// ".damaged" file is deleted to make room for this one.
void FirstSeenDb::SetAside(const std::string& why) {
  Close();
  std::string aside = path_ + ".damaged";
  platform::DeleteFile(aside);
  bool moved = platform::RenameFile(path_, aside);
  // A journal left behind could be taken for the new database's own and played back into it.
  platform::DeleteFile(path_ + "-journal");
  std::printf("The board's database %s cannot be used (%s); %s, and the first-seen times are "
              "taken from the files' dates\n",
              path_.c_str(), why.c_str(),
              moved ? ("it is kept as " + aside + " and made afresh").c_str()
                    : "it is made afresh");
}

void FirstSeenDb::Open(const std::string& path) {
  path_ = path;
  if (!platform::PathExists(path)) {
    std::printf("The board's database %s is missing; it is made, and the first-seen times are "
                "taken from the files' dates\n",
                path.c_str());
  }
  std::string why;
  if (OpenAt(path, why)) return;
  // A database that another run holds past the wait is not damaged: it is left alone.
  int code = db_ != nullptr ? sqlite3_errcode(db_) : SQLITE_OK;
  if (code != SQLITE_BUSY && code != SQLITE_LOCKED && platform::PathExists(path)) {
    SetAside(why);
    if (OpenAt(path, why)) return;
  }
  std::printf("The board's database %s cannot be made (%s); this run keeps its times in "
              "memory\n",
              path.c_str(), why.c_str());
  // In memory each area is new, so Record gives the files their own dates, and nothing outlives
  // Close.
  path_ = ":memory:";
  if (!OpenAt(path_, why)) {
    Close();
    failed_ = true;
  }
}

// Sets first_seen in `files` and brings the area's rows in line with them. On an area's first run
// a file dated 1000 gets 1000; in a later run at 5000 a file not yet held gets 5000, and one
// already held keeps its time.
void FirstSeenDb::Record(const std::string& area, std::vector<SeenFile>& files,
                         std::int64_t now) {
  auto by_dates = [&files] {
    for (SeenFile& file : files) file.first_seen = file.modified;
  };
  if (failed_ || db_ == nullptr) return by_dates();
  // One failure ends the use of the database for the run: with `failed_` set, later calls pass it
  // by and Finish rolls back what earlier areas wrote. This area's times, even those already set,
  // go back to the dates.
  auto fail = [this, &by_dates] {
    std::printf("The board's database %s failed (%s); the first-seen times of this run are taken "
                "from the files' dates\n",
                path_.c_str(), sqlite3_errmsg(db_));
    failed_ = true;
    by_dates();
  };
  sqlite3_stmt* known_area = Ready(kKnownArea);
  sqlite3_stmt* add_area = Ready(kAddArea);
  sqlite3_stmt* held = Ready(kHeld);
  sqlite3_stmt* add = Ready(kAdd);
  sqlite3_stmt* forget = Ready(kForget);
  if (known_area == nullptr || add_area == nullptr || held == nullptr || add == nullptr ||
      forget == nullptr) {
    return fail();
  }
  auto text = [](sqlite3_stmt* stmt, int at, const std::string& value) {
    sqlite3_bind_text(stmt, at, value.data(), static_cast<int>(value.size()), SQLITE_TRANSIENT);
  };
  text(known_area, 1, area);
  int step = sqlite3_step(known_area);
  if (step != SQLITE_ROW && step != SQLITE_DONE) return fail();
  // The areas have a table of their own so that a known area without files differs from a new one:
  // files added to it later count as new and get `now`.
  bool first_run = step == SQLITE_DONE;
  if (first_run) {
    text(add_area, 1, area);
    sqlite3_bind_int64(add_area, 2, now);
    if (sqlite3_step(add_area) != SQLITE_DONE) return fail();
  }
  std::unordered_map<std::string, std::int64_t> known;
  text(held, 1, area);
  while ((step = sqlite3_step(held)) == SQLITE_ROW) {
    const unsigned char* name = sqlite3_column_text(held, 0);
    // The length is asked for after the text, so that it counts the bytes of the UTF-8 form just
    // returned.
    int length = sqlite3_column_bytes(held, 0);
    known[std::string(reinterpret_cast<const char*>(name), static_cast<std::size_t>(length))] =
        sqlite3_column_int64(held, 1);
  }
  if (step != SQLITE_DONE) return fail();
  std::unordered_set<std::string> listed;
  listed.reserve(files.size());
  for (SeenFile& file : files) {
    listed.insert(file.name);
    auto found = known.find(file.name);
    if (found != known.end()) {
      file.first_seen = found->second;
      continue;
    }
    // The first time the board sees an area, its files have been there since their dates.
    file.first_seen = first_run ? file.modified : now;
    // A name listed twice finds this entry the second time and takes the same time; a second
    // INSERT would break the primary key.
    known[file.name] = file.first_seen;
    sqlite3_reset(add);
    sqlite3_clear_bindings(add);
    text(add, 1, area);
    text(add, 2, file.name);
    sqlite3_bind_int64(add, 3, file.first_seen);
    if (sqlite3_step(add) != SQLITE_DONE) return fail();
  }
  // Rows of files no longer listed are dropped, so a file that goes and comes back in a later run
  // is new again.
  for (const auto& entry : known) {
    if (listed.count(entry.first) != 0) continue;
    sqlite3_reset(forget);
    sqlite3_clear_bindings(forget);
    text(forget, 1, area);
    text(forget, 2, entry.first);
    if (sqlite3_step(forget) != SQLITE_DONE) return fail();
  }
}

// Prepares a statement at its first use and keeps it in `record_` for the following areas. The
// value of `step` is the index into both arrays, so the texts must stand in the order of
// RecordStep.
sqlite3_stmt* FirstSeenDb::Ready(RecordStep step) {
  static const char* const kSql[kRecordSteps] = {
      "SELECT first_run FROM areas WHERE directory = ?",
      "INSERT INTO areas(directory, first_run) VALUES(?, ?)",
      "SELECT name, first_seen FROM files WHERE directory = ?",
      "INSERT INTO files(directory, name, first_seen) VALUES(?, ?, ?)",
      "DELETE FROM files WHERE directory = ? AND name = ?",
  };
  sqlite3_stmt*& stmt = record_[step];
  if (stmt == nullptr) {
    if (sqlite3_prepare_v2(db_, kSql[step], -1, &stmt, nullptr) != SQLITE_OK) {
      stmt = nullptr;
      return nullptr;
    }
  }
  // The previous area may have left the statement on a row, and SQLite takes no new bindings until
  // it is reset.
  sqlite3_reset(stmt);
  sqlite3_clear_bindings(stmt);
  return stmt;
}

namespace {

// Parameters 1 to 5 serve both the lookup and the insert, so both must name device, inode, size
// and the two times in this order.
void BindIdentity(sqlite3_stmt* stmt, const platform::FileIdentity& identity) {
  sqlite3_bind_int64(stmt, 1, static_cast<sqlite3_int64>(identity.device));
  sqlite3_bind_int64(stmt, 2, static_cast<sqlite3_int64>(identity.inode));
  sqlite3_bind_int64(stmt, 3, static_cast<sqlite3_int64>(identity.size));
  sqlite3_bind_int64(stmt, 4, identity.modified_ns);
  sqlite3_bind_int64(stmt, 5, identity.changed_ns);
}

}  // namespace

// All five values must match, so a file whose size or times changed is not found and gets hashed
// again.
bool FirstSeenDb::KnownHash(const platform::FileIdentity& identity, std::string& sha256) {
  if (failed_ || db_ == nullptr) return false;
  if (find_hash_ == nullptr &&
      sqlite3_prepare_v2(db_,
                         "SELECT sha256 FROM hashes WHERE device = ? AND inode = ? AND size = ? "
                         "AND modified_ns = ? AND changed_ns = ?",
                         -1, &find_hash_, nullptr) != SQLITE_OK) {
    return false;
  }
  sqlite3_reset(find_hash_);
  BindIdentity(find_hash_, identity);
  if (sqlite3_step(find_hash_) != SQLITE_ROW) return false;
  const unsigned char* text = sqlite3_column_text(find_hash_, 0);
  if (text == nullptr) return false;
  sha256 = reinterpret_cast<const char*>(text);
  // The 32 bytes of a SHA-256 make 64 hex digits; a kept text of another length counts as not
  // known.
  return sha256.size() == 64;
}

// The table's key is device and inode, so the row of a file's new version replaces that of the old
// one. A failure is not reported: the hash is a saving of work, and a later run can compute it
// again.
void FirstSeenDb::KeepHash(const platform::FileIdentity& identity, const std::string& sha256) {
  if (failed_ || db_ == nullptr) return;
  if (keep_hash_ == nullptr &&
      sqlite3_prepare_v2(db_,
                         "INSERT OR REPLACE INTO hashes(device, inode, size, modified_ns, "
                         "changed_ns, sha256) VALUES(?, ?, ?, ?, ?, ?)",
                         -1, &keep_hash_, nullptr) != SQLITE_OK) {
    return;
  }
  sqlite3_reset(keep_hash_);
  BindIdentity(keep_hash_, identity);
  sqlite3_bind_text(keep_hash_, 6, sha256.data(), static_cast<int>(sha256.size()),
                    SQLITE_TRANSIENT);
  sqlite3_step(keep_hash_);
}

void FirstSeenDb::Finish() {
  if (db_ == nullptr) return;
  // KnownHash leaves its statement on a row after a hit; the resets end such reads before the
  // transaction ends. Resetting null does nothing.
  sqlite3_reset(find_hash_);
  sqlite3_reset(keep_hash_);
  for (sqlite3_stmt* stmt : record_) sqlite3_reset(stmt);
  std::string why;
  if (failed_) {
    Exec("ROLLBACK", why);
  } else if (!Exec("COMMIT", why)) {
    std::printf("The board's database %s could not be written (%s)\n", path_.c_str(),
                why.c_str());
  }
  // Leaves `db_` null, so a second Finish does nothing. Without a Finish the destructor closes the
  // connection, and SQLite rolls the open transaction back.
  Close();
}

}  // namespace lomarix
