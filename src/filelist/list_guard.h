// The list's own files around it: the list found in any letter case, the lock that keeps two
// runs (or a run and a BBS script) off one list, and the file that a linked list stands for.
#pragma once

#include <memory>
#include <string>

#include "platform/directory.h"

namespace lomarix {

// The lock file of a list: beside it, named after the list in lower case, so that FILES.BBS
// and files.bbs share one lock: "lists/AREA1.BBS" gives "lists/.area1.bbs.lock".
std::string ListLockPath(const std::string& list);

// The list's directory as the lookup of the list read it, so that a list run need not read
// it again.
struct ListDirectory {
  std::unique_ptr<platform::DirectorySnapshot> entries;  // none where nothing was read
  std::string dir;  // as the list's path names it ("" for the current one)
};

struct FoundList {
  std::string path;         // the list as it exists, or the path as given when there is none
  std::string passed_over;  // another entry that differs from it only in letter case, or ""
};
// The exact path when anything exists there, else the entry of its directory that equals its
// last component ignoring the case of a to z (a FILES.BBS copied from DOS). Directories do not
// count. Of several such entries the first in byte order is taken. With `entries`, the
// list's directory is read into it, so that a scan of that directory can use the same pass.
FoundList FindList(const std::string& list, platform::DirectorySnapshot* entries = nullptr);
// The same lookup in entries of the path's directory read before, without reading it again.
FoundList FindListIn(const std::string& list, const platform::DirectorySnapshot& entries);

// What writing to the path writes to: the path itself, or the end of its chain of symbolic
// links (a relative link counts from the link's directory). `dangling` tells that the path is
// a link to nothing that exists, or to a loop (then the result is "").
std::string WriteTarget(const std::string& path, bool& dangling);

// Ends the run when the path is a symbolic link (or a chain of them) that the program must not
// follow: one that another user planted, or one that leads where its maker could not write.
// Nothing has been written when it does.
void RefuseUntrustedLinks(const std::string& path);

// The backup that the old list becomes: "files.bbs" gives "files.bak".
std::string ListBackupName(const std::string& list);

// Beside a list being written, a hidden marker says that it is not complete yet. A run that
// was killed or could not write its list leaves it, and the next run then takes the old
// descriptions from the backup instead of moving the cut list over it.
std::string ListIncompleteMarker(const std::string& list);

// The marker of a list made without a backup (a first run, from descript.ion or nothing)
// says so in its first line: such a list, when its run is cut, is no old list for anyone.
extern const char kMarkerWithoutBackup[];
// Whether a marker is a file that says that its list has no backup.
bool MarkerWithoutBackup(const std::string& marker);

// Whether BBSFILE lies outside the start directory (an absolute path that does not begin
// with the start directory).
bool ListLiesOutside(const std::string& bbs_file, const std::string& start_dir);

// The list that the path stands for (the target of a linked one) was left cut by a run that
// did not finish: its marker and its backup are beside it, or only its marker for a list
// outside the area, which has no backup, or for a list made without one.
bool ListLeftUnfinished(const std::string& list, bool outside);

}  // namespace lomarix
