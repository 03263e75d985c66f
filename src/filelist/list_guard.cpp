/*
 * Settles which file on disk a list path stands for, names the lock, backup and marker files that
 * go with it, and tells whether an earlier write was left unfinished. FindList reads the list's
 * directory and leaves the choice among spellings to FindListIn. ListLeftUnfinished first follows
 * links through WriteTarget, then builds the marker and backup names from the target. The
 * functions share no state, so each answer holds only for the moment of the call.
 */
#include "filelist/list_guard.h"

#include <algorithm>
#include <vector>

#include "core/fatal.h"
#include "platform/directory.h"
#include "platform/facts.h"
#include "platform/files.h"
#include "platform/link_trust.h"
#include "util/paths.h"
#include "util/text_file.h"
#include "util/text_lines.h"

namespace lomarix {

// Only the name is lowered, and only A to Z, so spellings that differ in case share one lock:
// "out/FILES.BBS" and "out/Files.bbs" both give "out/.files.bbs.lock".
std::string ListLockPath(const std::string& list) {
  std::size_t name = LastPathComponent(list);
  std::string lower = list.substr(name);
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return list.substr(0, name) + "." + lower + ".lock";
}

FoundList FindList(const std::string& list, platform::DirectorySnapshot* entries) {
  std::string dir = list.substr(0, LastPathComponent(list));
  platform::DirectorySnapshot own;
  platform::DirectorySnapshot& read = entries != nullptr ? *entries : own;
  read.Read(dir.empty() ? "." : dir);
  return FindListIn(list, read);
}

FoundList FindListIn(const std::string& list, const platform::DirectorySnapshot& entries) {
  using platform::EntryKind;
  std::size_t at = LastPathComponent(list);
  std::string dir = list.substr(0, at);
  std::string name = list.substr(at);
  std::vector<std::string> others;
  std::string entry;
  for (std::size_t next = 0; entries.Next(next, entry);) {
    if (entry == name || !EqualIgnoringCase(entry, name)) continue;
    if (platform::KindOf(dir + entry) == EntryKind::kDirectory) continue;
    others.push_back(entry);
  }
  // Sorting makes the choice independent of directory order. With FILES.BBS missing, "Files.bbs"
  // is taken before "files.bbs", which becomes passed_over.
  std::sort(others.begin(), others.end());

  FoundList found;
  EntryKind exact = platform::KindOf(list);
  // A link counts as present here without being followed, so even one that leads nowhere wins over
  // other spellings.
  if (exact != EntryKind::kMissing && exact != EntryKind::kDirectory) {
    found.path = list;
    if (!others.empty()) found.passed_over = dir + others.front();
  } else if (!others.empty()) {
    found.path = dir + others.front();
    if (others.size() > 1) found.passed_over = dir + others[1];
  } else {
    found.path = list;
  }
  return found;
}

// The result is empty when the links cannot be followed; dangling is then true as well, so callers
// check before building names from it.
std::string WriteTarget(const std::string& path, bool& dangling) {
  dangling = false;
  if (platform::KindOf(path) != platform::EntryKind::kLink) return path;
  std::string target = platform::FollowLinks(path);
  dangling = target.empty() || platform::KindOf(target) == platform::EntryKind::kMissing;
  return target;
}

void RefuseUntrustedLinks(const std::string& path) {
  platform::LinkCheck check = platform::CheckLinks(path);
  std::string named = check.link == path ? path : path + " leads to " + check.link + ", which";
  switch (check.trust) {
    case platform::LinkTrust::kTrusted:
      return;
    case platform::LinkTrust::kMadeByOther:
      FatalError(named + " is a symbolic link made by another user; nothing was written");
    case platform::LinkTrust::kOutOfReach:
      FatalError(named + " is a symbolic link to " + check.target +
                 ", where its owner may not write; nothing was written");
  }
}

std::string ListBackupName(const std::string& list) {
  std::string backup = list;
  ReplaceExtension(backup, ".bak");
  return backup;
}

std::string ListIncompleteMarker(const std::string& list) {
  std::size_t name = LastPathComponent(list);
  return list.substr(0, name) + "." + list.substr(name) + ".incomplete";
}

const char kMarkerWithoutBackup[] = "no backup";

// The newline is part of the comparison, so a marker cut off after "no backup" does not match.
bool MarkerWithoutBackup(const std::string& marker) {
  LineReader reader;
  char line[32];
  return reader.Open(marker, FileMode::kText) && reader.ReadPiece(line, sizeof line) &&
         std::string(line) == std::string(kMarkerWithoutBackup) + "\n";
}

bool ListLeftUnfinished(const std::string& list, bool outside) {
  bool dangling = false;
  std::string target = WriteTarget(list, dangling);
  std::string marker = ListIncompleteMarker(target);
  // The empty target is tested first, since its marker name would be "..incomplete" in the working
  // directory.
  if (target.empty() || !platform::CanOpenForReading(marker)) return false;
  return outside || platform::CanOpenForReading(ListBackupName(target)) ||
         MarkerWithoutBackup(marker);
}

bool ListLiesOutside(const std::string& bbs_file, const std::string& start_dir) {
  if (platform::DosFileSystem()) {
    // Only a path with a drive letter can lie elsewhere; names ignore case.
    if (bbs_file.size() < 3 || bbs_file[1] != ':' || bbs_file[2] != '\\') return false;
    return !EqualIgnoringCase(bbs_file.substr(0, start_dir.size()), start_dir);
  }
  if (bbs_file.empty() || bbs_file[0] != '/') return false;
  std::vector<std::string> list = PathComponents(bbs_file);
  std::vector<std::string> start = PathComponents(start_dir);
  // A list inside the start directory has more components than it; this also keeps std::equal
  // within the list's components.
  if (list.size() <= start.size()) return true;
  // Whole components are compared, so with start /srv/bbs the list /srv/bbs2/files.bbs lies
  // outside.
  return !std::equal(start.begin(), start.end(), list.begin());
}

}  // namespace lomarix
