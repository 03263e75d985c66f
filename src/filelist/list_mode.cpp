#include "filelist/list_mode.h"

#include <algorithm>
#include <cstdio>
#include <deque>
#include <memory>
#include <unordered_set>
#include <vector>

#include "archive/archive_step.h"
#include "core/fatal.h"
#include "core/run.h"
#include "core/run_report.h"
#include "filelist/list_guard.h"
#include "filelist/list_plan.h"
#include "filelist/list_writer.h"
#include "filelist/previous_list.h"
#include "filelist/scanner.h"
#include "filelist/tic_tickets.h"
#include "platform/directory.h"
#include "platform/files.h"
#include "platform/replace.h"
#include "util/paths.h"
#include "util/text_file.h"
#include "util/text_lines.h"

namespace lomarix {

namespace {

constexpr char kWriteError[] = "Error write filelist, the old list is kept in ";

// The names are taken a little ahead of the one being written, so that the old list's
// entries for them and, with workers, their archives are read meanwhile.
constexpr std::size_t kLookAhead = 4;

// The list being written and the old list its descriptions come from.
struct ListOutput {
  explicit ListOutput(const OldListSource& source) : old_list(source, &file) {}
  TextWriter file;
  PreviousList old_list;
};

// A full disk must not cost the old descriptions: the backup stays whatever CREATEBAKDESC says.
[[noreturn]] void ListWriteFailed(ListOutput& out) {
  out.file.Close();
  if (out.old_list.source().backup) FatalError(kWriteError + out.old_list.source().path);
  FatalError("Error write filelist");
}

// The names the list's lookup read serve the scan when they are the area's and nothing this
// run changed there since could be listed: the list and its backup are left out by
// EXCEPTFILE. Else the area is read again, so that such a file shows as it is now.
const platform::DirectorySnapshot* AreaEntries(const Run& run, const ListDirectory& list_dir,
                                               const std::string& list) {
  if (!list_dir.entries || !list_dir.entries->IsRead()) return nullptr;
  if (!WrittenInDir(list_dir.dir, run.start_dir)) return nullptr;
  for (const std::string& path : {list, ListBackupName(list)}) {
    if (!WrittenInDir(path, run.start_dir)) return nullptr;
    std::string name = path.substr(LastPathComponent(path));
    if (KeepFile(run.settings.except_patterns, UpperAscii(name))) return nullptr;
  }
  return list_dir.entries.get();
}

// A name that the list readers could not read back as an entry's first word.
void SkipName(Run& run, const std::string& name) {
  if (run.settings.long_names) {
    std::printf("%-15s skipped: name holds a quote or a control character\n",
                ConsoleSafe(name).c_str());
    run.report.Skipped(name, "quote-or-control");
    return;
  }
  bool too_long = name.size() > 12;
  std::printf(
      "%-15s skipped: %s\n", ConsoleSafe(name).c_str(),
      too_long ? "name longer than 12 characters" : "name holds a blank or a control character");
  run.report.Skipped(name, too_long ? "long-name" : "blank-or-control");
}

// Writes an entry for each file of the scan; console and list follow the scan's order.
// False when the area could not be read to its end.
bool WriteList(Run& run, const ListPlan& plan, ListDirectory& list_dir, ListOutput& out,
               const EntrySources& sources) {
  ArchiveStep& archives = *sources.archives;
  // A cache file or report kept in the area is no file of the area: the list would offer it
  // for download.
  std::string cache_name = NameDirectlyIn(run.start_dir, plan.cache_path);
  std::string report_name = NameDirectlyIn(run.start_dir, plan.report_path);
  FileScanner scanner;
  const platform::DirectorySnapshot* entries = AreaEntries(run, list_dir, plan.list);
  if (entries == nullptr) list_dir.entries.reset();
  archives.Start(plan.cache_path);
  scanner.StartScan(run.settings, entries);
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
      // An archive that keeps its old description is not read, by a worker either.
      if (NameFitsList(next, run.settings.long_names) &&
          !(run.settings.old_list_first && out.old_list.Describe(run, next) != 0)) {
        archives.Ahead(next);
      }
      out.old_list.Expect(next);
      ahead.push_back(next);
    }
    if (ahead.empty()) break;
    std::string name = std::move(ahead.front());
    ahead.pop_front();
    if (!NameFitsList(name, run.settings.long_names)) {
      SkipName(run, name);
      continue;
    }
    WriteListEntry(run, out.file, sources, name);
    if (out.file.Failed()) ListWriteFailed(out);
  }
  archives.StopWorkers();
  return !scanner.Failed();
}

// The old entries that no listed file took: their descriptions are not in the new list. One
// whose file is still in the area, in any letter case, was left out of the list on purpose
// (EXCEPTFILE) or skipped; the area is read once, for those names only.
void ReportDroppedEntries(Run& run, PreviousList& old_list) {
  std::vector<DroppedEntry> dropped = old_list.Dropped(run, run.report.listed());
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
      bool here =
          present.count(UpperAscii(entry.name)) != 0 || platform::CanOpenForReading(entry.name);
      reason = here ? "not-listed" : "gone";
    }
    run.report.Dropped(entry.name, reason, entry.text);
  }
}

// The end of the run: a complete list replaces the old one, its mark goes, the backup goes
// unless CREATEBAKDESC keeps it, and the cache and the report are replaced whole.
[[noreturn]] void EndRun(Run& run, const ListPlan& plan, ListOutput& out, ArchiveStep& archives,
                         bool area_read) {
  // A list without the files that could not be read must not replace the old one: the run
  // ends, and the backup with its mark stays for the next run.
  if (!area_read) {
    out.file.Close();
    if (plan.old_list.backup)
      FatalError("Error read file area, the old list is kept in " + plan.old_list.path);
    FatalError("Error read file area");
  }
  if (!out.file.Close()) ListWriteFailed(out);
  // Before the backup that holds them may go.
  if (run.report.enabled()) ReportDroppedEntries(run, out.old_list);
  // The list is complete: from here on a stale marker would wrongly send the next run to the
  // backup, so it goes whoever left it.
  if (platform::KindOf(plan.marker) == platform::EntryKind::kFile) RemoveFile(plan.marker);

  if (!run.settings.create_bak_desc && plan.old_list.backup && !plan.keep_backup) {
    RemoveFile(plan.old_list.path);
  }
  archives.Finish();
  std::printf("\n Files: %lu / dized: %lu\n", static_cast<unsigned long>(run.counters.files),
              static_cast<unsigned long>(run.counters.dized));
  if (run.report.enabled() &&
      !platform::WriteFileAtomically(plan.report_path, run.report.Finish())) {
    FatalError("Error write report " + run.settings.report_file + ": " + platform::LastErrorText());
  }
  ExitProgram(0);
}

}  // namespace

void RunListMode(Run& run, ListDirectory list_dir) {
  if (!ChangeDir(run.settings.tmp_dir)) FatalError("Error set temp path!");
  ChangeDir(run.start_dir);
  ListPlan plan = PlanList(run, list_dir);
  if (!plan.report_path.empty()) {
    run.report.Begin(run.start_dir, plan.list, plan.old_list.path);
  }
  ListOutput out(plan.old_list);
  if (!out.file.Create(plan.list)) FatalError("Error create file");
  // The sizes and dates of the area's files, and their identities for the cache, are looked
  // up relative to the open directory.
  platform::OpenDirectory area(run.start_dir);
  ArchiveStep archives(run.settings, run.formats, run.start_dir, &area, run.report);
  TicTickets tickets;
  bool with_tickets = run.settings.tic_files;
  if (with_tickets) {
    const std::string& dir = run.settings.tic_dir;
    tickets.Load(dir.empty() ? run.start_dir
                 : IsAbsolutePath(dir) ? dir
                                       : run.start_dir + "/" + dir);
  }
  bool area_read =
      WriteList(run, plan, list_dir, out,
                EntrySources{&area, &archives, with_tickets ? &tickets : nullptr, &out.old_list});
  EndRun(run, plan, out, archives, area_read);
}

}  // namespace lomarix
