#include "app/default_mode.h"

#include <algorithm>
#include <cstdio>
#include <deque>
#include <memory>
#include <unordered_set>
#include <vector>

#include "archive/archive_step.h"
#include "archive/description_cache.h"
#include "core/fatal.h"
#include "core/run.h"
#include "core/run_report.h"
#include "filelist/list_guard.h"
#include "filelist/list_writer.h"
#include "filelist/previous_list.h"
#include "filelist/scanner.h"
#include "platform/os.h"
#include "util/paths.h"
#include "util/text_file.h"
#include "util/text_lines.h"

namespace lomarix {

namespace {

constexpr char kWriteError[] = "Error write filelist, the old list is kept in ";

// Descriptions from the start directory's own list files, found in any letter case.
std::string FindInStartDir(const std::string& name) { return FindNameIgnoringCase(name); }

// A full disk must not cost the old descriptions: the backup stays whatever CREATEBAKDESC says.
[[noreturn]] void ListWriteFailed(Run& run) {
  run.list_file.Close();
  if (run.backup_made) FatalError(kWriteError + run.previous_list_path);
  FatalError("Error write filelist");
}

// Whether two paths name one place as written; on a DOS file system names ignore case.
bool SamePath(const std::string& a, const std::string& b) {
  std::string left = NormalizePath(a);
  std::string right = NormalizePath(b);
  return platform::kDosFileSystem ? EqualIgnoringCase(left, right) : left == right;
}

// The name of a file that lies directly in the start directory, else "". "./area.rpt" and
// "AREA//area.rpt" lie there too.
std::string NameInStartDir(const Run& run, const std::string& path) {
  if (path.empty()) return "";
  std::string normal = NormalizePath(path);
  std::size_t name = LastPathComponent(normal);
  std::string dir = normal.substr(0, name);
  DropTrailingBackslash(dir);
  return SamePath(dir, run.start_dir) ? normal.substr(name) : std::string();
}

// The old entries that no listed file took: their descriptions are not in the new list. One
// whose file is still in the area, in any letter case, was left out of the list on purpose
// (EXCEPTFILE) or skipped; the area is read once, for those names only.
void ReportDroppedEntries(Run& run) {
  std::vector<DroppedEntry> dropped = DroppedPreviousEntries(run, run.report.listed());
  std::unordered_set<std::string> missing;
  for (const DroppedEntry& entry : dropped) {
    if (!entry.duplicate) missing.insert(UpperAscii(entry.name));
  }
  std::unordered_set<std::string> present;
  if (!missing.empty()) {
    platform::DirectorySearch search;
    for (std::string name; search.Next(name);) {
      std::string upper = UpperAscii(name);
      if (missing.count(upper) != 0) present.insert(std::move(upper));
    }
  }
  for (const DroppedEntry& entry : dropped) {
    const char* reason = "duplicate";
    if (!entry.duplicate) {
      bool here = present.count(UpperAscii(entry.name)) != 0 || FileExists(entry.name);
      reason = here ? "not-listed" : "gone";
    }
    run.report.Dropped(entry.name, reason, entry.text);
  }
}

}  // namespace

namespace {

// Path components of an absolute path, with "." and empty ones left out and ".." taken back.
std::vector<std::string> Components(const std::string& path) {
  std::vector<std::string> parts;
  std::size_t at = 0;
  while (at <= path.size()) {
    std::size_t end = path.find('/', at);
    if (end == std::string::npos) end = path.size();
    std::string part = path.substr(at, end - at);
    if (part == "..") {
      if (!parts.empty()) parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(std::move(part));
    }
    at = end + 1;
  }
  return parts;
}

// The marker must exist before the old list is moved: a run cut between the two would
// otherwise leave a backup that the next run moves the cut list over. A list made without a
// backup is marked too, and its marker says so: cut, it is no old list for the next run. A
// FIFO or a device there would swallow the marker and never count as one.
void CreateMarker(const std::string& marker, bool without_backup = false) {
  bool dangling = false;
  platform::EntryKind kind = platform::KindOf(WriteTarget(marker, dangling));
  TextWriter mark;
  bool plain =
      !dangling && (kind == platform::EntryKind::kMissing || kind == platform::EntryKind::kFile);
  bool made = plain && mark.Create(marker);
  if (made && without_backup) mark.Write(std::string(kMarkerWithoutBackup) + "\n");
  if (!made || !mark.Close()) {
    std::string why = plain ? platform::LastErrorText()
                            : dangling ? "a link to nothing" : "not a plain file";
    FatalError("Error create file " + marker + ": " + why);
  }
}

// REPORTFILE and DIZCACHE are replaced whole at the end of a run, so each must name a file
// of its own kind or none: the list, an upload or anything else would be lost. Recognised by
// the first line that the program writes into every such file.
void RefuseForeignFile(const std::string& key, const std::string& value, const std::string& path,
                       const std::string& first_line, const char* kind,
                       const std::vector<std::string>& own_files) {
  for (const std::string& own : own_files) {
    if (SamePath(path, own)) {
      FatalError(key + "=" + value +
                 " names the list or one of its own files; nothing was changed");
    }
  }
  // Only a plain file there is lost when the new one is renamed over it: a link is replaced
  // and not followed, a directory cannot be replaced, and what a FIFO or device means is for
  // the writer of each file to judge. An empty file holds nothing to lose.
  if (platform::KindOf(path) != platform::EntryKind::kFile) return;
  LineReader reader;
  char first[64];
  bool opened = reader.Open(path, FileMode::kBytes);
  if (!opened || (reader.ReadPiece(first, sizeof first) &&
                  std::string(first).compare(0, first_line.size(), first_line) != 0)) {
    FatalError(key + "=" + value + " names a file that is not " + kind + "; nothing was changed");
  }
}

// The file the list stands for. A link to nothing is not followed, except to the file whose
// backup and marker a run cut short left beside it.
std::string ListTarget(const std::string& list, bool inside) {
  bool dangling = false;
  std::string target = WriteTarget(list, dangling);
  if (!dangling) return target;
  if (inside && !target.empty() && FileExists(ListBackupName(target))) return target;
  if (target.empty()) {
    FatalError(list + " is a symbolic link that leads nowhere; nothing was written");
  }
  FatalError(list + " is a symbolic link to " + target +
             ", which does not exist; nothing was written");
}

// Whether a path names a file directly in the start directory.
bool InStartDir(const Run& run, const std::string& path) {
  std::string dir = path.substr(0, LastPathComponent(path));
  if (dir.empty()) return true;
  DropTrailingBackslash(dir);
  return dir == run.start_dir;
}

// The names the list's lookup read serve the scan when they are the area's and nothing this
// run changed there since could be listed: the list and its backup are left out by
// EXCEPTFILE. Else the area is read again, so that such a file shows as it is now.
const platform::DirectorySnapshot* AreaEntries(const Run& run, const std::string& list) {
  if (!run.list_dir_entries || !run.list_dir_entries->IsRead()) return nullptr;
  if (!InStartDir(run, run.list_dir)) return nullptr;
  for (const std::string& path : {list, ListBackupName(list)}) {
    if (!InStartDir(run, path)) return nullptr;
    std::string name = path.substr(LastPathComponent(path));
    if (KeepFile(run.settings.except_patterns, UpperAscii(name))) return nullptr;
  }
  return run.list_dir_entries.get();
}

}  // namespace

bool ListLiesOutside(const std::string& bbs_file, const std::string& start_dir) {
  if (platform::kDosFileSystem) {
    // Only a path with a drive letter can lie elsewhere; names ignore case.
    if (bbs_file.size() < 3 || bbs_file[1] != ':' || bbs_file[2] != '\\') return false;
    return !EqualIgnoringCase(bbs_file.substr(0, start_dir.size()), start_dir);
  }
  if (bbs_file.empty() || bbs_file[0] != '/') return false;
  std::vector<std::string> list = Components(bbs_file);
  std::vector<std::string> start = Components(start_dir);
  if (list.size() <= start.size()) return true;
  return !std::equal(start.begin(), start.end(), list.begin());
}

void RunDefaultMode(Run& run) {
  Settings& settings = run.settings;
  if (!ChangeDir(settings.tmp_dir)) FatalError("Error set temp path!");
  ChangeDir(run.start_dir);

  run.previous_list_path.clear();
  run.backup_made = false;
  bool keep_backup = false;

  bool outside = ListLiesOutside(settings.bbs_file, run.start_dir);
  // A list linked elsewhere is written there; the link stays, the backup goes beside its target.
  const std::string list = ListTarget(settings.bbs_file, !outside);
  std::string marker = ListIncompleteMarker(list);
  RefuseUntrustedLinks(marker);
  // In the area only a file can be the list: a FIFO there would take the list and block.
  platform::EntryKind list_kind = platform::KindOf(list);
  if (!outside && list_kind != platform::EntryKind::kMissing &&
      list_kind != platform::EntryKind::kFile) {
    FatalError("Error create file");
  }

  // A report that could not be written at the end would leave a script reading the last one:
  // find that out before anything is touched.
  const std::string& report_file = settings.report_file;
  std::string report_path;
  std::string cache_path = DescriptionCachePath(settings, run.start_dir);
  {
    std::vector<std::string> own_files;
    for (const std::string& own :
         {list, ListBackupName(list), marker, ListLockPath(settings.bbs_file)}) {
      own_files.push_back(IsAbsolutePath(own) ? own : StartDirPath(run, own));
    }
    if (!report_file.empty()) {
      report_path = IsAbsolutePath(report_file) ? report_file : StartDirPath(run, report_file);
      if (!cache_path.empty() && SamePath(report_path, cache_path)) {
        FatalError("REPORTFILE=" + report_file + " and DIZCACHE=" + settings.diz_cache +
                   " name the same file; nothing was changed");
      }
      RefuseForeignFile("REPORTFILE", report_file, report_path, kReportFirstWords, "a report",
                        own_files);
    }
    if (!cache_path.empty()) {
      RefuseForeignFile("DIZCACHE", settings.diz_cache, cache_path, kCacheFirstLine,
                        "a description cache", own_files);
    }
    if (!report_path.empty()) {
      std::string why = platform::PrepareDirectoryOf(report_path);
      if (why.empty() && !platform::CanCreateBeside(report_path)) why = platform::LastErrorText();
      if (!why.empty()) FatalError("Error create report " + report_file + ": " + why);
    }
  }

  if (outside) {
    // Overwritten in place, a list elsewhere is cut by a run that is killed; the mark keeps
    // the add and index modes off it until a run completes it. No mark beside a device.
    platform::EntryKind kind = platform::KindOf(list);
    if (kind == platform::EntryKind::kMissing || kind == platform::EntryKind::kFile) {
      TextWriter mark;
      if (mark.Create(marker)) mark.Close();
    }
    run.previous_list_path = FindInStartDir("files.bbs");
    if (run.previous_list_path.empty()) run.previous_list_path = FindInStartDir("descript.ion");
  } else {
    std::string backup = ListBackupName(list);
    RefuseUntrustedLinks(backup);
    // The backup that is all that is left may come from DOS as FILES.BAK.
    std::string left = backup;
    if (!FileExists(backup)) {
      // The lookup of the list read this directory already; nothing has changed there since.
      bool read = run.list_dir_entries && run.list_dir_entries->IsRead() &&
                  backup.substr(0, LastPathComponent(backup)) == run.list_dir;
      left = read ? FindListIn(backup, *run.list_dir_entries).path : FindList(backup).path;
      RefuseUntrustedLinks(left);
    }
    // This run's own backup has exactly the name it makes; one in another letter case came
    // from elsewhere (DOS, an upload) and is never taken for it.
    bool marked = FileExists(marker);
    // A marker that says that its list had no backup: a backup there now is none of its own.
    bool cut_without_backup = marked && MarkerWithoutBackup(marker);
    if (marked && !cut_without_backup && FileExists(backup)) {
      std::printf("The last run did not finish; the old descriptions come from %s\n",
                  backup.c_str());
      run.previous_list_path = backup;
      run.backup_made = true;
    } else if (cut_without_backup) {
      // A list made without a backup and cut: what it holds came from descript.ion or the
      // archives, which are read again, and taken for the old list it would hide them.
      std::printf("The last run did not finish; %s is not complete and is made afresh\n",
                  list.c_str());
      run.previous_list_path = FindInStartDir("descript.ion");
    } else if (FileExists(list)) {
      run.previous_list_path = backup;
      RemoveFile(backup);
      CreateMarker(marker);
      if (!RenameFile(list, backup)) {
        platform::DeleteFile(marker);
        FatalError("Error rename filelist");
      }
      run.backup_made = true;
    } else {
      // A backup without its list is all that is left of the old descriptions (a run that
      // could not create the list, a list deleted by hand): it is read, and kept. Where the
      // area has a descript.ion, that holds the sysop's texts, and a stray backup, which
      // anyone able to upload could have put there, never replaces them.
      std::string descript_ion = FindInStartDir("descript.ion");
      if (FileExists(left) && descript_ion.empty()) {
        backup = left;
        std::printf("%s is missing; the old descriptions come from %s\n", list.c_str(),
                    backup.c_str());
        CreateMarker(marker);
        run.previous_list_path = backup;
        run.backup_made = true;
        keep_backup = true;
      } else {
        if (FileExists(left)) {
          std::printf("%s is missing; the old descriptions come from %s, not from %s\n",
                      list.c_str(), descript_ion.c_str(), left.c_str());
        }
        CreateMarker(marker, true);
        run.previous_list_path = descript_ion;
      }
    }
  }

  if (!report_path.empty()) run.report.Begin(run.start_dir, list, run.previous_list_path);
  if (!run.list_file.Create(list)) FatalError("Error create file");

  run.area = std::make_unique<platform::OpenDirectory>(run.start_dir);
  // A cache file or report kept in the area is no file of the area: the list would offer it
  // for download.
  std::string cache_name = NameInStartDir(run, cache_path);
  std::string report_name = NameInStartDir(run, report_path);
  FileScanner scanner;
  const platform::DirectorySnapshot* entries = AreaEntries(run, list);
  if (entries == nullptr) run.list_dir_entries.reset();
  ArchiveStep archives(settings, run.formats, run.start_dir, run.area.get(), run.report);
  archives.Start(cache_path);
  scanner.StartScan(settings, entries);
  // The names are taken a little ahead of the one being written, so that the old list's
  // entries for them and, with workers, their archives are read meanwhile; console and list
  // still follow the scan's order.
  constexpr std::size_t kLookAhead = 4;
  std::deque<std::string> ahead;
  bool scanned = false;
  for (;;) {
    std::size_t window = std::max(kLookAhead, archives.window());
    while (!scanned && ahead.size() < window) {
      const std::string& next = scanner.NextFileName();
      if (next.empty()) {
        scanned = true;
        break;
      }
      if (!cache_name.empty() && next == cache_name) continue;
      if (!report_name.empty() && next == report_name) continue;
      if (NameFitsList(next)) archives.Ahead(next);
      ExpectPreviousListLookup(run, next);
      ahead.push_back(next);
    }
    if (ahead.empty()) break;
    std::string name = std::move(ahead.front());
    ahead.pop_front();
    if (!NameFitsList(name)) {
      // The list readers could not read such a name back as an entry's first word.
      bool too_long = name.size() > 12;
      std::printf("%-15s skipped: %s\n", ConsoleSafe(name).c_str(),
                  too_long ? "name longer than 12 characters"
                           : "name holds a blank or a control character");
      run.report.Skipped(name, too_long ? "long-name" : "blank-or-control");
      continue;
    }
    WriteListEntry(run, &archives, name);
    if (run.list_file.Failed()) ListWriteFailed(run);
  }
  archives.StopWorkers();
  // A list without the files that could not be read must not replace the old one: the run
  // ends, and the backup with its mark stays for the next run.
  if (scanner.Failed()) {
    run.list_file.Close();
    if (run.backup_made) FatalError("Error read file area, the old list is kept in " +
                                    run.previous_list_path);
    FatalError("Error read file area");
  }
  if (!run.list_file.Close()) ListWriteFailed(run);
  // Before the backup that holds them may go.
  if (run.report.enabled()) ReportDroppedEntries(run);
  // The list is complete: from here on a stale marker would wrongly send the next run to the
  // backup, so it goes whoever left it.
  if (platform::KindOf(marker) == platform::EntryKind::kFile) RemoveFile(marker);

  if (!settings.create_bak_desc && run.backup_made && !keep_backup) {
    RemoveFile(run.previous_list_path);
  }
  archives.Finish();
  std::printf("\n Files: %lu / dized: %lu\n", static_cast<unsigned long>(run.counters.files),
              static_cast<unsigned long>(run.counters.dized));
  if (run.report.enabled() && !platform::WriteFileAtomically(report_path, run.report.Finish())) {
    FatalError("Error write report " + report_file + ": " + platform::LastErrorText());
  }
  ExitProgram(0);
}

}  // namespace lomarix
