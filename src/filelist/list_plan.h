// What a list run settles before it writes anything: the file that is the list, that the
// report and the cache name files of their own, and where the old descriptions come from (the
// old list moved to its backup, a backup that a cut run left, descript.ion), with the mark
// that says that the list is not complete yet.
#pragma once

#include <string>

#include "filelist/previous_list.h"

namespace lomarix {

struct ListDirectory;
struct Run;

struct ListPlan {
  bool outside = false;      // BBSFILE lies outside the start directory
  std::string list;          // the file written: BBSFILE, or the target of a linked one
  std::string marker;        // the mark of an unfinished list beside it
  std::string report_path;   // REPORTFILE as an absolute path, or ""
  std::string cache_path;    // DIZCACHE as an absolute path, or ""
  OldListSource old_list;    // where the old descriptions come from
  bool keep_backup = false;  // the backup was all that was left of the old list: it stays
};

// Checks the list, the report and the cache, and makes the mark and the backup; says where
// the old descriptions come from. Ends the run, with nothing changed, where the
// list or a file beside it must not be touched.
// `list_dir` is what the lookup of the list read of its directory.
ListPlan PlanList(const Run& run, const ListDirectory& list_dir);

}  // namespace lomarix
