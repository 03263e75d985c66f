#include "app/default_mode.h"

#include <cstdio>
#include <memory>
#include <unordered_set>

#include "core/fatal.h"
#include "core/run.h"
#include "filelist/dropped_entries.h"
#include "filelist/list_writer.h"
#include "filelist/previous_list.h"
#include "filelist/scanner.h"
#include "platform/os.h"
#include "util/paths.h"
#include "util/text_lines.h"

namespace lomarix {

namespace {

constexpr char kWriteError[] = "Error write filelist, the old list is kept in ";

// Beside a list being written, a hidden marker says that it is not complete yet. A run that
// was killed or could not write its list leaves it, and the next run then takes the old
// descriptions from the backup instead of moving the cut list over it.
std::string IncompleteMarker(const std::string& list) {
  std::size_t name = LastPathComponent(list);
  return list.substr(0, name) + "." + list.substr(name) + ".incomplete";
}

// Descriptions from the start directory's own list files, found in any letter case.
std::string FindInStartDir(const std::string& name) { return FindNameIgnoringCase(name); }

// A full disk must not cost the old descriptions: the backup stays whatever CREATEBAKDESC says.
[[noreturn]] void ListWriteFailed(Run& run) {
  run.list_file.Close();
  if (run.backup_made) FatalError(kWriteError + run.previous_list_path);
  FatalError("Error write filelist");
}

// The old entries that no listed file took: their descriptions are not in the new list.
void ReportDroppedEntries(Run& run) {
  std::vector<std::string> old_names = PreviousListEntryNames(run);
  if (old_names.empty()) return;
  std::unordered_set<std::string> area;
  platform::DirectorySearch search;
  for (std::string name; search.Next(name);) area.insert(UpperAscii(name));
  auto in_area = [&area](const std::string& name) {
    return area.count(UpperAscii(name)) != 0 || FileExists(name);
  };
  for (const DroppedEntry& entry : DroppedEntries(old_names, run.report.listed(), in_area)) {
    run.report.Dropped(entry.name, entry.reason);
  }
}

}  // namespace

bool ListLiesOutside(const std::string& bbs_file, const std::string& start_dir) {
  if (platform::kDosFileSystem) {
    // Only a path with a drive letter can lie elsewhere; names ignore case.
    if (bbs_file.size() < 3 || bbs_file[1] != ':' || bbs_file[2] != '\\') return false;
    return !EqualIgnoringCase(bbs_file.substr(0, start_dir.size()), start_dir);
  }
  if (bbs_file.empty() || bbs_file[0] != '/') return false;
  return bbs_file.compare(0, start_dir.size(), start_dir) != 0;
}

void RunDefaultMode(Run& run) {
  Settings& settings = run.settings;
  if (!ChangeDir(settings.tmp_dir)) FatalError("Error set temp path!");
  ChangeDir(run.start_dir);

  // A report that could not be written at the end would leave a script reading the last one:
  // find that out before anything is touched.
  const std::string& report_file = settings.report_file;
  std::string report_path;
  if (!report_file.empty()) {
    report_path = IsAbsolutePath(report_file) ? report_file : StartDirPath(run, report_file);
    if (!platform::CanCreateBeside(report_path)) FatalError("Error create report " + report_file);
  }

  run.previous_list_path.clear();
  run.backup_made = false;

  const std::string& list = settings.bbs_file;
  if (ListLiesOutside(list, run.start_dir)) {
    run.previous_list_path = FindInStartDir("files.bbs");
    if (run.previous_list_path.empty()) run.previous_list_path = FindInStartDir("descript.ion");
  } else {
    std::string backup = list;
    ReplaceExtension(backup, ".bak");
    std::string marker = IncompleteMarker(list);
    if (FileExists(marker) && FileExists(backup)) {
      std::printf("The last run did not finish; the old descriptions come from %s\n",
                  backup.c_str());
      run.previous_list_path = backup;
      run.backup_made = true;
    } else if (FileExists(list)) {
      run.previous_list_path = backup;
      RemoveFile(run.previous_list_path);
      if (!RenameFile(list, run.previous_list_path)) FatalError("Error rename filelist");
      run.backup_made = true;
      TextWriter mark;
      mark.Create(marker);
      mark.Close();
    } else {
      run.previous_list_path = FindInStartDir("descript.ion");
    }
  }

  if (!report_path.empty()) run.report.Begin(run.start_dir, list, run.previous_list_path);
  if (!run.list_file.Create(list)) FatalError("Error create file");

  run.area = std::make_unique<platform::OpenDirectory>(run.start_dir);
  FileScanner scanner;
  scanner.StartScan(settings);
  for (;;) {
    const std::string& name = scanner.NextFileName();
    if (name.empty()) break;
    if (!NameFitsList(name)) {
      // The list readers could not read such a name back as an entry's first word.
      bool too_long = name.size() > 12;
      std::printf("%-15s skipped: %s\n", name.c_str(),
                  too_long ? "name longer than 12 characters"
                           : "name holds a blank or a control character");
      run.report.Skipped(name, too_long ? "long-name" : "blank-or-control");
      continue;
    }
    WriteListEntry(run, name);
    if (run.list_file.Failed()) ListWriteFailed(run);
  }
  if (!run.list_file.Close()) ListWriteFailed(run);
  // Before the backup that holds them may go.
  if (run.report.enabled()) ReportDroppedEntries(run);
  if (run.backup_made) RemoveFile(IncompleteMarker(list));

  if (settings.create_bak_desc == 'N' && run.backup_made) RemoveFile(run.previous_list_path);
  std::printf("\n Files: %lu / dized: %lu\n", static_cast<unsigned long>(run.counters.files),
              static_cast<unsigned long>(run.counters.dized));
  if (run.report.enabled() && !platform::WriteFileAtomically(report_path, run.report.Text())) {
    FatalError("Error write report " + report_file);
  }
  ExitProgram(0);
}

}  // namespace lomarix
