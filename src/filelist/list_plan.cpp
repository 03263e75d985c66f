#include "filelist/list_plan.h"

#include <cstdio>
#include <vector>

#include "archive/archive_step.h"
#include "archive/description_cache.h"
#include "core/fatal.h"
#include "core/run.h"
#include "core/run_report.h"
#include "filelist/list_guard.h"
#include "platform/files.h"
#include "platform/replace.h"
#include "util/paths.h"
#include "util/text_file.h"

namespace lomarix {

namespace {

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
    std::string why = plain      ? platform::LastErrorText()
                      : dangling ? "a link to nothing"
                                 : "not a plain file";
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
  if (inside && !target.empty() && platform::CanOpenForReading(ListBackupName(target)))
    return target;
  if (target.empty()) {
    FatalError(list + " is a symbolic link that leads nowhere; nothing was written");
  }
  FatalError(list + " is a symbolic link to " + target +
             ", which does not exist; nothing was written");
}

// A report that could not be written at the end would leave a script reading the last one:
// that is found out before anything is touched, as is a report or cache that names a file
// the run must not replace.
void CheckReportAndCache(const Run& run, ListPlan& plan) {
  const Settings& settings = run.settings;
  const std::string& report_file = settings.report_file;
  plan.cache_path = DescriptionCachePath(settings, run.start_dir);
  std::vector<std::string> own_files;
  for (const std::string& own :
       {plan.list, ListBackupName(plan.list), plan.marker, ListLockPath(settings.bbs_file)}) {
    own_files.push_back(IsAbsolutePath(own) ? own : StartDirPath(run, own));
  }
  if (!report_file.empty()) {
    plan.report_path = IsAbsolutePath(report_file) ? report_file : StartDirPath(run, report_file);
    if (!plan.cache_path.empty() && SamePath(plan.report_path, plan.cache_path)) {
      FatalError("REPORTFILE=" + report_file + " and DIZCACHE=" + settings.diz_cache +
                 " name the same file; nothing was changed");
    }
    RefuseForeignFile("REPORTFILE", report_file, plan.report_path, kReportFirstWords, "a report",
                      own_files);
  }
  if (!plan.cache_path.empty()) {
    RefuseForeignFile("DIZCACHE", settings.diz_cache, plan.cache_path, kCacheFirstLine,
                      "a description cache", own_files);
  }
  if (!plan.report_path.empty()) {
    std::string why = platform::PrepareDirectoryOf(plan.report_path);
    if (why.empty() && !platform::CanCreateBeside(plan.report_path)) {
      why = platform::LastErrorText();
    }
    if (!why.empty()) FatalError("Error create report " + report_file + ": " + why);
  }
}

// A list outside the area is overwritten in place and has no backup; the old descriptions
// come from the area's own files.bbs or descript.ion.
void PlanOutside(ListPlan& plan) {
  // A run that is killed cuts it; the mark keeps the add and index modes off it until a run
  // completes it. No mark beside a device.
  platform::EntryKind kind = platform::KindOf(plan.list);
  if (kind == platform::EntryKind::kMissing || kind == platform::EntryKind::kFile) {
    TextWriter mark;
    if (mark.Create(plan.marker)) mark.Close();
  }
  plan.old_list.path = FindNameIgnoringCase("files.bbs");
  if (plan.old_list.path.empty()) plan.old_list.path = FindNameIgnoringCase("descript.ion");
}

// A backup without its list is all that is left of the old descriptions (a run that could not
// create the list, a list deleted by hand): it is read, and kept. Where the area has a
// descript.ion, that holds the sysop's texts, and a stray backup, which anyone able to upload
// could have put there, never replaces them.
void PlanWithoutList(ListPlan& plan, const std::string& left) {
  std::string descript_ion = FindNameIgnoringCase("descript.ion");
  if (platform::CanOpenForReading(left) && descript_ion.empty()) {
    std::printf("%s is missing; the old descriptions come from %s\n", plan.list.c_str(),
                left.c_str());
    CreateMarker(plan.marker);
    plan.old_list.path = left;
    plan.old_list.backup = true;
    plan.keep_backup = true;
    return;
  }
  if (platform::CanOpenForReading(left)) {
    std::printf("%s is missing; the old descriptions come from %s, not from %s\n",
                plan.list.c_str(), descript_ion.c_str(), left.c_str());
  }
  CreateMarker(plan.marker, true);
  plan.old_list.path = descript_ion;
}

// A list in the area: the old one becomes the backup, unless a cut run left one already.
void PlanInside(const ListDirectory& list_dir, ListPlan& plan) {
  const std::string& list = plan.list;
  const std::string& marker = plan.marker;
  std::string backup = ListBackupName(list);
  RefuseUntrustedLinks(backup);
  // The backup that is all that is left may come from DOS as FILES.BAK.
  std::string left = backup;
  if (!platform::CanOpenForReading(backup)) {
    // The lookup of the list read this directory already; nothing has changed there since.
    bool read = list_dir.entries && list_dir.entries->IsRead() &&
                backup.substr(0, LastPathComponent(backup)) == list_dir.dir;
    left = read ? FindListIn(backup, *list_dir.entries).path : FindList(backup).path;
    RefuseUntrustedLinks(left);
  }
  // This run's own backup has exactly the name it makes; one in another letter case came
  // from elsewhere (DOS, an upload) and is never taken for it.
  bool marked = platform::CanOpenForReading(marker);
  // A marker that says that its list had no backup: a backup there now is none of its own.
  bool cut_without_backup = marked && MarkerWithoutBackup(marker);
  if (marked && !cut_without_backup && platform::CanOpenForReading(backup)) {
    std::printf("The last run did not finish; the old descriptions come from %s\n", backup.c_str());
    plan.old_list.path = backup;
    plan.old_list.backup = true;
  } else if (cut_without_backup) {
    // A list made without a backup and cut: what it holds came from descript.ion or the
    // archives, which are read again, and taken for the old list it would hide them.
    std::printf("The last run did not finish; %s is not complete and is made afresh\n",
                list.c_str());
    plan.old_list.path = FindNameIgnoringCase("descript.ion");
  } else if (platform::CanOpenForReading(list)) {
    plan.old_list.path = backup;
    RemoveFile(backup);
    CreateMarker(marker);
    if (!platform::RenameFile(list, backup)) {
      platform::DeleteFile(marker);
      FatalError("Error rename filelist");
    }
    plan.old_list.backup = true;
  } else {
    PlanWithoutList(plan, left);
  }
}

}  // namespace

ListPlan PlanList(const Run& run, const ListDirectory& list_dir) {
  const Settings& settings = run.settings;
  ListPlan plan;
  plan.outside = ListLiesOutside(settings.bbs_file, run.start_dir);
  // A list linked elsewhere is written there; the link stays, the backup goes beside its target.
  plan.list = ListTarget(settings.bbs_file, !plan.outside);
  plan.marker = ListIncompleteMarker(plan.list);
  RefuseUntrustedLinks(plan.marker);
  // In the area only a file can be the list: a FIFO there would take the list and block.
  platform::EntryKind list_kind = platform::KindOf(plan.list);
  if (!plan.outside && list_kind != platform::EntryKind::kMissing &&
      list_kind != platform::EntryKind::kFile) {
    FatalError("Error create file");
  }
  CheckReportAndCache(run, plan);
  if (plan.outside) {
    PlanOutside(plan);
  } else {
    PlanInside(list_dir, plan);
  }
  return plan;
}

}  // namespace lomarix
