/*
 * Runs lomarix-board: reads the command line, gathers the areas' lists and writes the board's
 * files. ParseBoardOptions fills BoardOptions, and RunBoard then reads the configuration and the
 * areas file, takes a lock and goes through the areas once. Each area gets its first-seen times
 * from the database, is added to the growing texts of the lists, the JSON and the search page, and
 * then gives up the text that is no longer needed. Headers, totals and the remaining pages follow
 * after the last area, when the counts are complete. A skipped area does not fail the run, but an
 * output that cannot be written makes the exit code 1.
 */
#include "board/board_run.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <functional>

#include "board/area_listing.h"
#include "board/areas_file.h"
#include "board/board_json.h"
#include "board/board_pages.h"
#include "board/board_text.h"
#include "board/duplicates.h"
#include "board/first_seen_db.h"
#include "board/new_files.h"
#include "config/config_reader.h"
#include "config/format_table.h"
#include "config/settings.h"
#include "platform/directory.h"
#include "platform/files.h"
#include "platform/lock.h"
#include "platform/replace.h"
#include "util/paths.h"
#include "util/text_file.h"

namespace lomarix {

namespace {

// The names and defaults here are plain text, so a change to an option in ParseBoardOptions has to
// be made here as well.
const char kUsage[] =
    "Usage: lomarix-board [options] AREAS_FILE\n"
    "\n"
    "Writes the lists of the whole board from the lists of the areas that AREAS_FILE names\n"
    "(one directory a line, optionally followed by a tab, the area's name, a tab and its\n"
    "description): ALLFILES.TXT, NEWFILES.TXT (the files first seen in the last days) and\n"
    "BOARD.JSON, and the web pages BOARD.HTM (the areas), NEWFILES.HTM, the Atom feed\n"
    "NEWFILES.XML and SEARCH.HTM. An area whose list is missing or not complete is left out and named.\n"
    "\n"
    "Options:\n"
    "  -o DIR, --output DIR  where the board's files go (default: the areas file's directory)\n"
    "  --days N              new files are those first seen in the last N days (default 7)\n"
    "  --db FILE             the database of first-seen times (default: lomarix-board.db in\n"
    "                        the output directory)\n"
    "  --texts DIR           where allfiles.hdr, allfiles.ftr, newfiles.hdr and newfiles.ftr\n"
    "                        are (default: the output directory)\n"
    "  --allfiles NAME       the all-files list (default ALLFILES.TXT)\n"
    "  --newfiles NAME       the new-files list (default NEWFILES.TXT)\n"
    "  --json NAME           the JSON export (default BOARD.JSON)\n"
    "  --page NAME           the board's web page (default BOARD.HTM)\n"
    "  --newpage NAME        the new files' web page (default NEWFILES.HTM)\n"
    "  --feed NAME           the new files' Atom feed (default NEWFILES.XML)\n"
    "  --search NAME         the search page (default SEARCH.HTM)\n"
    "  --duplicates          also report the files that stand twice on the board, by name\n"
    "                        and by content, in DUPES.TXT and in the JSON\n"
    "  --dupes NAME          the duplicates report (default DUPES.TXT)\n"
    "  --wait SECONDS        how long to wait for another board run (default 60)\n"
    "  --now SECONDS         the time taken as now, in seconds since 1970\n"
    "  -h, --help            this text\n"
    "\n"
    "Environment: LOMARIX_CFG, the configuration the areas' lists were written with.\n"
    "Exit code 0 when the board's files were written, 1 when they were not, 2 for a usage "
    "error.\n";

// Used when the texts directory has no header of its own. Both go through FinishBoardList with the
// fields of their list, just as a sysop's header does.
const char kAllHeader[] =
    "All files of the board, @DATE@\n@AREAS@ areas, @FILES@ files, @BYTES@ bytes\n";
const char kNewHeader[] =
    "Files new on the board in the last @DAYS@ days, @DATE@\n"
    "@AREAS@ areas, @FILES@ files, @BYTES@ bytes\n";

// Accepts digits only, with a leading minus where allowed, so "+5", " 5" and a lone "-" are
// refused. At most 18 characters means at most 999999999999999999, which fits 64 bits, so strtoll
// cannot overflow. On failure `value` is left alone.
bool ParseNumber(const std::string& text, std::int64_t& value, bool negative_allowed) {
  if (text.empty() || text.size() > 18) return false;
  std::size_t at = negative_allowed && text[0] == '-' ? 1 : 0;
  if (at == text.size()) return false;
  for (std::size_t i = at; i < text.size(); ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
  }
  value = std::strtoll(text.c_str(), nullptr, 10);
  return true;
}

// The sysop's text, else the shipped one. A text that is there but cannot be read is named.
std::string BoardText(const std::string& path, const char* fallback) {
  // A missing file is the normal case and passes without a message; only one that exists and
  // cannot be opened is reported.
  if (!platform::PathExists(path)) return fallback;
  LineReader reader;
  std::string text;
  if (!reader.Open(path, FileMode::kBytes)) {
    std::printf("Cannot read %s (%s); the board's own text is used\n", path.c_str(),
                platform::LastErrorText().c_str());
    return fallback;
  }
  reader.ReadRest(text);
  return text;
}

// The date in the machine's own time zone, unlike IsoTime, which gives UTC; near midnight the
// lists and the JSON can therefore show different days. A time that localtime cannot convert gives
// an empty text.
std::string LocalDate(std::int64_t now) {
  std::time_t at = static_cast<std::time_t>(now);
  char text[32] = "";
  const std::tm* parts = std::localtime(&at);
  if (parts != nullptr) std::strftime(text, sizeof text, "%Y-%m-%d", parts);
  return text;
}

// An absolute name wins over the directory. "." gives the directory itself and not "/srv/board/.",
// because AreaLink compares paths as text. The root is a case of its own, to avoid "//name".
// Nothing else is normalized, so ".." stays in the path.
std::string Joined(const std::string& dir, const std::string& name) {
  if (IsAbsolutePath(name)) return name;
  if (name == ".") return dir;
  return dir == "/" ? "/" + name : dir + "/" + name;
}

}  // namespace

void PrintBoardUsage() { std::fputs(kUsage, stdout); }

// Goes through the arguments from left to right and stops at the first error, with `why` set.
// `options` may be partly filled by then, so it is to be used only after kRun.
BoardParse ParseBoardOptions(int argc, char** argv, BoardOptions& options, std::string& why) {
  bool options_end = false;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    // Behind "--" an argument is no longer read as an option, so an areas file may start with a
    // dash.
    if (!options_end && arg == "--") {
      options_end = true;
      continue;
    }
    if (options_end) {
      if (!options.areas_file.empty()) {
        why = "one areas file only";
        return BoardParse::kBad;
      }
      options.areas_file = arg;
      continue;
    }
    if (arg == "-h" || arg == "--help") return BoardParse::kUsage;
    std::string value;
    std::string name = arg;
    std::size_t equals = arg.find('=');
    // Splits "--days=3" into name and value. This holds for long options only: "-o=DIR" stays
    // whole and ends as an unknown option.
    if (arg.rfind("--", 0) == 0 && equals != std::string::npos) name = arg.substr(0, equals);
    // Every long option but --duplicates is taken to need a value, even one that is not known: a
    // misspelt option at the end of the line is reported as lacking its value. "--duplicates=x"
    // takes none and matches nothing below, so it is refused as unknown.
    bool takes = (arg.rfind("--", 0) == 0 || arg == "-o") && name != "--duplicates";
    if (takes && name != arg) {
      value = arg.substr(equals + 1);
    } else if (takes) {
      if (i + 1 >= argc) {
        why = arg + " needs a value";
        return BoardParse::kBad;
      }
      // Consumes the next argument whatever it looks like, so "--json --days" names the JSON file
      // "--days".
      value = argv[++i];
    }
    std::int64_t number = 0;
    if (name == "-o" || name == "--output") {
      options.output_dir = value;
    } else if (name == "--texts") {
      options.texts_dir = value;
    } else if (name == "--db") {
      options.database = value;
    } else if (name == "--allfiles") {
      options.all_files = value;
    } else if (name == "--newfiles") {
      options.new_files = value;
    } else if (name == "--json") {
      options.json = value;
    } else if (name == "--page") {
      options.page = value;
    } else if (name == "--newpage") {
      options.new_page = value;
    } else if (name == "--feed") {
      options.feed = value;
    } else if (name == "--search") {
      options.search = value;
    } else if (name == "--dupes") {
      options.dupes = value;
    } else if (arg == "--duplicates") {
      options.duplicates = true;
    } else if (name == "--days" || name == "--wait") {
      // Days run from 1 to 100000. A wait may also be 0. The limit keeps the number well inside an
      // unsigned, to which it is cast below.
      if (!ParseNumber(value, number, false) || number > 100000 || (name == "--days" && number == 0)) {
        why = name + " needs a number" + (name == "--days" ? " from 1 to 100000" : " up to 100000");
        return BoardParse::kBad;
      }
      (name == "--days" ? options.days : options.lock_wait) = static_cast<unsigned>(number);
    } else if (name == "--now") {
      // A minus is allowed here, for times before 1970.
      if (!ParseNumber(value, number, true)) {
        why = "--now needs the seconds since 1970";
        return BoardParse::kBad;
      }
      options.now = number;
    } else if (arg.size() > 1 && arg[0] == '-') {
      // A lone "-" is too short for this branch and is taken as the name of the areas file.
      why = "unknown option " + arg;
      return BoardParse::kBad;
    } else if (options.areas_file.empty()) {
      options.areas_file = arg;
    } else {
      why = "one areas file only";
      return BoardParse::kBad;
    }
    // Covers "--json=" as well as an empty argument. An empty output, texts or database setting
    // means the default further on, so an empty value must not slip through as if it had been
    // given.
    if (takes && value.empty()) {
      why = name + " needs a value";
      return BoardParse::kBad;
    }
  }
  if (options.areas_file.empty()) {
    why = "no areas file";
    return BoardParse::kBad;
  }
  return BoardParse::kRun;
}

// Returns the program's exit code, 0 or 1. Up to the lock it only reads, so the early returns
// leave nothing behind to clean up.
int RunBoard(const BoardOptions& options, const std::string& config_path) {
  Settings settings;
  FormatTable formats;
  formats.count = 0;
  formats.Clear();
  if (ReadConfiguration(config_path, settings, formats) != ConfigStatus::kOk) {
    std::printf("lomarix-board: cannot read the configuration %s\n", config_path.c_str());
    return 1;
  }
  std::vector<BoardArea> areas;
  if (!ReadAreasFile(options.areas_file, areas)) {
    std::printf("lomarix-board: cannot read the areas file %s\n", options.areas_file.c_str());
    return 1;
  }
  std::string cwd = platform::CurrentDir();
  std::string output = options.output_dir;
  if (output.empty()) {
    // "lists/areas.txt" gives "lists", "areas.txt" gives "." and "/areas.txt" gives "/", where
    // cutting at the slash would leave an empty path.
    std::size_t slash = options.areas_file.rfind('/');
    output = slash == std::string::npos ? std::string(".")
             : slash == 0               ? std::string("/")
                                        : options.areas_file.substr(0, slash);
  }
  // The output directory has to be absolute from here on, since the areas' directories are
  // absolute and AreaLink compares the two.
  output = Joined(cwd, output);
  if (!platform::IsDirectory(output)) {
    std::printf("lomarix-board: no such directory %s\n", output.c_str());
    return 1;
  }
  std::string texts = options.texts_dir.empty() ? output : Joined(cwd, options.texts_dir);

  // One board run at a time writes these files and the database.
  std::string lock = Joined(output, ".lomarix-board.lock");
  // Comes before the database is opened and before the search page's temporary file is made, as
  // both belong to one run at a time.
  platform::LockResult locked = platform::LockFileExclusive(lock, options.lock_wait);
  if (locked != platform::LockResult::kTaken) {
    std::printf("lomarix-board: the board in %s is in use by another run (lock %s); nothing "
                "was written\n",
                output.c_str(), lock.c_str());
    return 1;
  }
  // Read once, after any wait for the lock, and used for every area and output, so that a file
  // cannot be new in one list and old in another.
  std::int64_t now = options.now ? *options.now : static_cast<std::int64_t>(std::time(nullptr));

  FirstSeenDb db;
  db.Open(options.database.empty() ? Joined(output, "lomarix-board.db")
                                   : Joined(cwd, options.database));
  std::vector<AreaListing> listings;
  std::vector<SkippedArea> skipped;
  BoardFields all;
  all.date = LocalDate(now);
  all.days = options.days;
  // Copied while only date and days are set. From here the two count separately, one for all files
  // and one for the new ones.
  BoardFields fresh = all;
  std::string all_body;
  std::string new_body;
  std::string area_objects;
  BoardJsonInput input;
  BoardPageNames page_names{output, options.new_page, options.feed, options.search};
  // The search page goes to its file as the areas are read; where no file can be made beside
  // it now, it is kept and written with the others, which then says why.
  const std::string search_path = Joined(output, options.search);
  std::string search_temp;
  std::FILE* search_file = platform::CreateReplacement(search_path, search_temp);
  std::string search_rows = SearchPageHead();
  bool search_first = true;
  bool search_ok = true;
  // Empties the row buffer into the file after each area, which keeps it small. Without a file the
  // rows stay in the buffer and pile up to the whole page. After a failed write the rows are still
  // dropped, but search_ok stays false and the unfinished page is not put in place.
  auto flush_search = [&] {
    if (search_file == nullptr) return;
    if (search_ok && !search_rows.empty() &&
        std::fwrite(search_rows.data(), 1, search_rows.size(), search_file) != search_rows.size()) {
      search_ok = false;
    }
    search_rows.clear();
  };
  auto take_all = [](const BoardFile&) { return true; };
  auto take_new = [&](const BoardFile& file) {
    return IsNewFile(file.first_seen, now, options.days);
  };
  for (const BoardArea& area : areas) {
    // A directory listed twice would have its files counted twice. It is only named on the console
    // and not in the JSON's skipped areas, since its first line covers it.
    if (area.listed_before) {
      std::printf("skipped %s: listed before\n", area.dir.c_str());
      continue;
    }
    AreaListing listing;
    // An empty text means that the list was read. Otherwise it is the reason, which goes to the
    // console and into the JSON, and the area leaves no trace in the database or the totals.
    std::string why = ReadAreaListing(settings, area, listing);
    if (!why.empty()) {
      std::printf("skipped %s: %s\n", area.dir.c_str(), why.c_str());
      skipped.push_back({area.dir, why});
      continue;
    }
    std::vector<SeenFile> seen;
    seen.reserve(listing.files.size());
    for (const BoardFile& file : listing.files) {
      // An entry without its file has no modification time, so the time of the run is handed over
      // instead.
      seen.push_back({file.name, file.present ? file.modified : now, 0});
    }
    db.Record(area.dir, seen, now);
    // Times are matched by position, so `seen` must keep the order and number of the files. This
    // has to come before the lists, the JSON and the search for new files, which all read
    // first_seen.
    for (std::size_t i = 0; i < seen.size(); ++i) listing.files[i].first_seen = seen[i].first_seen;
    // Each area goes into the lists and the JSON at once; its entries' text, which only the
    // lists need, is not kept.
    AppendBoardArea(listing, take_all, true, all_body, all);
    AppendBoardArea(listing, take_new, false, new_body, fresh);
    // WriteBoardJson expects the objects joined in just this way, without a separator before the
    // first or after the last.
    if (!area_objects.empty()) area_objects += ",\n";
    area_objects += JsonArea(listing, now, options.days, input.new_files);
    // True only for the first area that was read, as the listing is added at the end of the loop.
    if (listings.empty()) {
      // Room for areas like the first: memory not yet written costs nothing, and the texts
      // are not copied again and again as they grow.
      constexpr std::size_t kMostRoom = std::size_t(128) << 20;
      // Half as much again as the number of areas, to leave some slack: with 40 areas, a first
      // text of 20000 bytes reserves 60 times that, 1200000 bytes. The limit is 128 MiB for each
      // text.
      std::size_t expect = areas.size() + areas.size() / 2;
      all_body.reserve(std::min(kMostRoom, all_body.size() * expect));
      area_objects.reserve(std::min(kMostRoom, area_objects.size() * expect));
    }
    // Has to run before the descriptions are dropped below, since the search page shows those of
    // old files too.
    AppendSearchRows(listing, page_names, search_first, search_rows);
    flush_search();
    input.files += listing.files.size();
    input.bytes += listing.total_size;
    // Only the new files' pages need a description later.
    for (BoardFile& file : listing.files) {
      // Swapping with an empty string gives the memory back, which clear() need not do. The test
      // for the description is the one NewFiles uses, so each file on the new files' pages still
      // has its own.
      std::string().swap(file.text);
      if (!take_new(file)) std::vector<std::string>().swap(file.description);
    }
    listings.push_back(std::move(listing));
  }
  Duplicates duplicates;
  // Needs every listing in place, because the groups refer to areas by index, and the database
  // still in use, so it stands before Finish.
  if (options.duplicates) duplicates = FindDuplicates(listings, db);
  db.Finish();

  // The header can show totals, so it is added only now that the last area is counted. The body is
  // moved in, not copied.
  std::string all_text = FinishBoardList(BoardText(Joined(texts, "allfiles.hdr"), kAllHeader),
                                         std::move(all_body),
                                         BoardText(Joined(texts, "allfiles.ftr"), ""), all);
  std::string new_text = FinishBoardList(BoardText(Joined(texts, "newfiles.hdr"), kNewHeader),
                                         std::move(new_body),
                                         BoardText(Joined(texts, "newfiles.ftr"), ""), fresh);
  // Set once the list is complete; `listings` must not change after this, as the pages and the
  // duplicates refer into it.
  input.areas = &listings;
  input.skipped = &skipped;
  input.now = now;
  input.days = options.days;
  if (options.duplicates) input.duplicates = &duplicates;
  // Closes the page in the file, or in the buffer when there is no file.
  search_rows += SearchPageTail();
  flush_search();

  // Each output is made when its turn comes and let go once written, so that the big ones are
  // never held together.
  int code = 0;
  // The functions work on the locals of RunBoard by reference, and some move their text out, so
  // each may be called only once. The summaries are made beforehand from the counts and do not
  // depend on those texts.
  struct Output {
    std::string path;
    std::function<std::string()> make;  // empty: the search page, written already
    std::string summary;
  };
  // Whether the search page has its own file is decided here, before the loop below closes that
  // file and sets the pointer to null.
  std::vector<Output> outputs = {
      {Joined(output, options.all_files), [&] { return std::move(all_text); },
       std::to_string(all.areas) + " areas, " + std::to_string(all.files) + " files, " +
           std::to_string(all.bytes) + " bytes"},
      {Joined(output, options.new_files), [&] { return std::move(new_text); },
       std::to_string(fresh.areas) + " areas, " + std::to_string(fresh.files) + " files, " +
           std::to_string(fresh.bytes) + " bytes first seen in the last " +
           std::to_string(options.days) + " days"},
      {Joined(output, options.json), [&] { return WriteBoardJson(input, std::move(area_objects)); },
       std::to_string(listings.size()) + " areas"},
      {Joined(output, options.page), [&] { return WriteBoardPage(input, page_names); },
       std::to_string(listings.size()) + " areas"},
      {Joined(output, options.new_page), [&] { return WriteNewFilesPage(input, page_names); },
       std::to_string(fresh.files) + " files"},
      {Joined(output, options.feed), [&] { return WriteNewFilesFeed(input, page_names); },
       std::to_string(fresh.files) + " entries"},
      {search_path, search_file != nullptr ? std::function<std::string()>()
                                            : [&] { return std::move(search_rows); },
       std::to_string(all.files) + " files"},
  };
  if (options.duplicates) {
    outputs.push_back(
        {Joined(output, options.dupes),
         [&] { return WriteDuplicatesReport(listings, duplicates, all.date); },
         std::to_string(duplicates.by_content.size()) + " groups by content, " +
             std::to_string(duplicates.by_name.size()) + " by name; " +
             std::to_string(duplicates.hashed) + " of " + std::to_string(duplicates.candidates) +
             " files of a shared size hashed" +
             (duplicates.unreadable == 0
                  ? std::string()
                  : ", " + std::to_string(duplicates.unreadable) + " could not be read")});
  }
  // A file that fails does not stop the others; it is named, and the exit code becomes 1.
  for (const Output& out : outputs) {
    bool written = false;
    if (!out.make) {
      // Buffered data may fail to reach the disk only at the flush or the close, for example when
      // the disk is full. All three results are asked for before the new page may replace the old
      // one.
      if (std::fflush(search_file) != 0 || std::ferror(search_file) != 0) search_ok = false;
      if (std::fclose(search_file) != 0) search_ok = false;
      search_file = nullptr;
      if (search_ok) {
        written = platform::PutReplacement(search_temp, search_path);
      } else {
        platform::DiscardReplacement(search_temp);
      }
    } else {
      // The text lives only until the end of this statement, so its memory is free again before
      // the next output is made.
      written = platform::WriteFileAtomically(out.path, out.make());
    }
    if (written) {
      std::printf("%s: %s\n", out.path.c_str(), out.summary.c_str());
    } else {
      std::printf("Cannot write %s (%s)\n", out.path.c_str(), platform::LastErrorText().c_str());
      code = 1;
    }
  }
  return code;
}

}  // namespace lomarix
