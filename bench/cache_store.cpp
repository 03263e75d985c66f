// The description cache's store measured against SQLite on the same entries: an area of N
// archives (F00000.ZIP ..., each with one file_id.diz of about 130 bytes), in one file of
// each store. A run opens the store, looks every archive up by (directory, name) with the
// identity check and takes the member's bytes, as the warm nightly run does; then writes back
// a run in which 1 % of the archives changed. The measured run is a process of its own, so that
// its peak memory is the store's.
//
// Build (after a Release build in build-rel):
//   g++ -O2 -std=c++17 -Isrc bench/cache_store.cpp build-rel/src/liblomarix_core.a \
//       $(pkg-config --cflags --libs sqlite3) -o build-rel/cache_store
// Usage: cache_store own|sqlite COUNT DIR make   makes DIR/cache.own or DIR/cache.db
//        cache_store own|sqlite COUNT DIR        measures a run over it and prints: store, entries,
//        open ms, lookups ms, us per lookup, write-back ms, peak MiB, file KiB.
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "archive/description_cache.h"

namespace {

using Clock = std::chrono::steady_clock;
const std::string kArea = "/srv/bbs/files/games";
const std::string kRecipe = lomarix::ExtractionRecipe("", "", true);

double Ms(Clock::time_point from) {
  return std::chrono::duration<double, std::milli>(Clock::now() - from).count();
}

std::string Name(int i) {
  char name[16];
  std::snprintf(name, sizeof name, "F%05d.ZIP", i);
  return name;
}

lomarix::platform::FileIdentity Identity(int i, int run) {
  lomarix::platform::FileIdentity identity;
  identity.size = 1000 + i;
  identity.modified_ns = 1700000000000000000ll + i + run;
  identity.changed_ns = identity.modified_ns + 7;
  identity.inode = 500000 + i;
  identity.device = 2049;
  return identity;
}

std::string Text(int i) {
  std::string text = "Game " + std::to_string(i) + " (1994) - a shareware game of the old BBS days";
  text += "\r\n  with levels, music and a high score table\r\n  [1/1] 320 KiB\r\n";
  return text;
}

long PeakKiB() {
  rusage usage;
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

void Fail(const char* what) {
  std::fprintf(stderr, "cache_store: %s\n", what);
  std::exit(1);
}

// --- Our own store: the program's DescriptionCache ---

void MakeOwn(const std::string& path, int count) {
  lomarix::DescriptionCache cache;
  for (int i = 0; i < count; ++i) {
    cache.Open(kArea, Name(i), Identity(i, 0), kRecipe).Remember("file_id.diz", true, Text(i));
  }
  unlink(path.c_str());
  std::string why;
  if (!cache.Write(path, kArea, why)) Fail("cannot write the cache");
}

void RunOwn(const std::string& path, int count, double times[3]) {
  auto start = Clock::now();
  lomarix::DescriptionCache cache;
  std::string why;
  if (cache.Load(path, why) != lomarix::DescriptionCache::LoadResult::kLoaded) Fail("load");
  times[0] = Ms(start);
  start = Clock::now();
  std::size_t bytes = 0;
  for (int i = 0; i < count; ++i) {
    lomarix::CachedArchive& entry = cache.Open(kArea, Name(i), Identity(i, 0), kRecipe);
    auto member = entry.Member("file_id.diz");
    if (!member) Fail("an entry is missing");
    bytes += std::string(member->bytes).size();
  }
  times[1] = Ms(start);
  if (bytes == 0) Fail("nothing read");
  // The next run: 1 % of the archives changed and read again, the rest as they were.
  for (int i = 0; i < count; ++i) {
    bool changed = i % 100 == 0;
    lomarix::CachedArchive& entry =
        cache.Open(kArea, Name(i), Identity(i, changed ? 1 : 0), kRecipe);
    if (changed) entry.Remember("file_id.diz", true, Text(i) + "new\r\n");
  }
  start = Clock::now();
  if (!cache.Write(path, kArea, why)) Fail("write back");
  times[2] = Ms(start);
}

// --- SQLite: one row per archive, keyed by (directory, name) ---

void Exec(sqlite3* db, const char* sql) {
  if (sqlite3_exec(db, sql, nullptr, nullptr, nullptr) != SQLITE_OK) Fail(sqlite3_errmsg(db));
}

sqlite3_stmt* Prepare(sqlite3* db, const char* sql) {
  sqlite3_stmt* statement = nullptr;
  if (sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) != SQLITE_OK) Fail(sqlite3_errmsg(db));
  return statement;
}

void BindIdentity(sqlite3_stmt* statement, int first, const lomarix::platform::FileIdentity& id) {
  sqlite3_bind_int64(statement, first, static_cast<sqlite3_int64>(id.size));
  sqlite3_bind_int64(statement, first + 1, id.modified_ns);
  sqlite3_bind_int64(statement, first + 2, id.changed_ns);
  sqlite3_bind_int64(statement, first + 3, static_cast<sqlite3_int64>(id.inode));
  sqlite3_bind_int64(statement, first + 4, static_cast<sqlite3_int64>(id.device));
}

void MakeSqlite(const std::string& path, int count) {
  unlink(path.c_str());
  sqlite3* db = nullptr;
  if (sqlite3_open(path.c_str(), &db) != SQLITE_OK) Fail("sqlite open");
  Exec(db,
       "CREATE TABLE archive(dir TEXT, name TEXT, size INT, modified INT, changed INT, "
       "inode INT, device INT, recipe BLOB, member TEXT, found INT, bytes BLOB, "
       "PRIMARY KEY(dir, name)) WITHOUT ROWID");
  Exec(db, "BEGIN");
  sqlite3_stmt* insert = Prepare(db, "INSERT INTO archive VALUES(?,?,?,?,?,?,?,?,?,?,?)");
  for (int i = 0; i < count; ++i) {
    std::string name = Name(i), text = Text(i);
    sqlite3_bind_text(insert, 1, kArea.data(), static_cast<int>(kArea.size()), SQLITE_STATIC);
    sqlite3_bind_text(insert, 2, name.data(), static_cast<int>(name.size()), SQLITE_STATIC);
    BindIdentity(insert, 3, Identity(i, 0));
    sqlite3_bind_blob(insert, 8, kRecipe.data(), static_cast<int>(kRecipe.size()), SQLITE_STATIC);
    sqlite3_bind_text(insert, 9, "file_id.diz", -1, SQLITE_STATIC);
    sqlite3_bind_int(insert, 10, 1);
    sqlite3_bind_blob(insert, 11, text.data(), static_cast<int>(text.size()), SQLITE_STATIC);
    if (sqlite3_step(insert) != SQLITE_DONE) Fail(sqlite3_errmsg(db));
    sqlite3_reset(insert);
  }
  sqlite3_finalize(insert);
  Exec(db, "COMMIT");
  sqlite3_close(db);
}

void RunSqlite(const std::string& path, int count, double times[3]) {
  auto start = Clock::now();
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
    Fail("sqlite open");
  }
  sqlite3_stmt* find = Prepare(db,
                               "SELECT size, modified, changed, inode, device, recipe, found, "
                               "bytes FROM archive WHERE dir = ? AND name = ? AND member = ?");
  times[0] = Ms(start);
  start = Clock::now();
  // One read transaction for the run: one lock of the file, not one a lookup.
  Exec(db, "BEGIN");
  std::size_t bytes = 0;
  for (int i = 0; i < count; ++i) {
    std::string name = Name(i);
    lomarix::platform::FileIdentity id = Identity(i, 0);
    sqlite3_bind_text(find, 1, kArea.data(), static_cast<int>(kArea.size()), SQLITE_STATIC);
    sqlite3_bind_text(find, 2, name.data(), static_cast<int>(name.size()), SQLITE_STATIC);
    sqlite3_bind_text(find, 3, "file_id.diz", -1, SQLITE_STATIC);
    if (sqlite3_step(find) != SQLITE_ROW) Fail("an entry is missing");
    bool same = static_cast<std::uint64_t>(sqlite3_column_int64(find, 0)) == id.size &&
                sqlite3_column_int64(find, 1) == id.modified_ns &&
                sqlite3_column_int64(find, 2) == id.changed_ns &&
                static_cast<std::uint64_t>(sqlite3_column_int64(find, 3)) == id.inode &&
                static_cast<std::uint64_t>(sqlite3_column_int64(find, 4)) == id.device &&
                sqlite3_column_bytes(find, 5) == static_cast<int>(kRecipe.size()) &&
                std::memcmp(sqlite3_column_blob(find, 5), kRecipe.data(), kRecipe.size()) == 0;
    if (!same) Fail("an entry does not fit");
    const char* blob = static_cast<const char*>(sqlite3_column_blob(find, 7));
    bytes += std::string(blob, static_cast<std::size_t>(sqlite3_column_bytes(find, 7))).size();
    sqlite3_reset(find);
  }
  sqlite3_finalize(find);
  Exec(db, "COMMIT");
  times[1] = Ms(start);
  if (bytes == 0) Fail("nothing read");
  // The next run's changes in one transaction: 1 % of the archives with their new reads.
  start = Clock::now();
  Exec(db, "BEGIN IMMEDIATE");
  sqlite3_stmt* update = Prepare(db,
                                 "UPDATE archive SET size = ?, modified = ?, changed = ?, "
                                 "inode = ?, device = ?, bytes = ? WHERE dir = ? AND name = ?");
  for (int i = 0; i < count; i += 100) {
    std::string name = Name(i), text = Text(i) + "new\r\n";
    BindIdentity(update, 1, Identity(i, 1));
    sqlite3_bind_blob(update, 6, text.data(), static_cast<int>(text.size()), SQLITE_STATIC);
    sqlite3_bind_text(update, 7, kArea.data(), static_cast<int>(kArea.size()), SQLITE_STATIC);
    sqlite3_bind_text(update, 8, name.data(), static_cast<int>(name.size()), SQLITE_STATIC);
    if (sqlite3_step(update) != SQLITE_DONE) Fail(sqlite3_errmsg(db));
    sqlite3_reset(update);
  }
  sqlite3_finalize(update);
  Exec(db, "COMMIT");
  times[2] = Ms(start);
  sqlite3_close(db);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) Fail("usage: cache_store own|sqlite COUNT DIR [make]");
  std::string store = argv[1];
  int count = std::atoi(argv[2]);
  bool own = store == "own";
  std::string path = std::string(argv[3]) + (own ? "/cache.own" : "/cache.db");
  // Made by a process of its own: the peak memory of a process stays across exec.
  if (argc == 5 && std::strcmp(argv[4], "make") == 0) {
    if (own) {
      MakeOwn(path, count);
    } else {
      MakeSqlite(path, count);
    }
    return 0;
  }
  double times[3];
  if (own) {
    RunOwn(path, count, times);
  } else {
    RunSqlite(path, count, times);
  }
  struct stat facts;
  stat(path.c_str(), &facts);
  std::printf(
      "%-7s %7d  open %7.2f ms  lookups %7.2f ms  %5.2f us each  write-back %7.2f ms  "
      "peak %6.1f MiB  file %7lld KiB\n",
      store.c_str(), count, times[0], times[1], times[1] * 1000 / count, times[2],
      PeakKiB() / 1024.0, static_cast<long long>(facts.st_size / 1024));
  return 0;
}
