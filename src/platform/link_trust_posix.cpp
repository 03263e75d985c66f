// Which symbolic links the program follows on POSIX: the rule of the kernel's
// protected_symlinks, applied by the program itself, since it follows the links of the list,
// its backup, its marker and the page with its own path handling.
#include "platform/link_trust.h"

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <vector>

namespace lomarix::platform {

namespace {

std::string DirectoryOf(const std::string& path) {
  std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

bool InGroup(uid_t uid, gid_t gid) {
  long size = sysconf(_SC_GETPW_R_SIZE_MAX);
  std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
  passwd entry;
  passwd* found = nullptr;
  if (getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found) != 0 || found == nullptr) {
    return false;
  }
  if (entry.pw_gid == gid) return true;
  int count = 64;
  std::vector<gid_t> groups(static_cast<std::size_t>(count));
  if (getgrouplist(entry.pw_name, entry.pw_gid, groups.data(), &count) < 0) {
    groups.resize(static_cast<std::size_t>(count));
    if (getgrouplist(entry.pw_name, entry.pw_gid, groups.data(), &count) < 0) return false;
  }
  for (int i = 0; i < count; ++i) {
    if (groups[static_cast<std::size_t>(i)] == gid) return true;
  }
  return false;
}

// Whether the user may make and replace files in the directory, by its permission bits.
bool MayWriteIn(uid_t uid, const std::string& dir) {
  struct stat st;
  if (stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
  if (uid == 0) return true;
  if (st.st_uid == uid) return (st.st_mode & S_IWUSR) != 0;
  if (InGroup(uid, st.st_gid)) return (st.st_mode & S_IWGRP) != 0;
  return (st.st_mode & S_IWOTH) != 0;
}

}  // namespace

LinkCheck CheckLinks(const std::string& path) {
  LinkCheck check;
  std::string at = path;
  // The kernel's own limit of links in one path; a loop is left to the caller, as a link
  // that leads nowhere.
  for (int hops = 0; hops < 40; ++hops) {
    struct stat st;
    if (lstat(at.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return check;
    std::vector<char> text(PATH_MAX + 1);
    ssize_t got = readlink(at.c_str(), text.data(), text.size());
    if (got <= 0 || static_cast<std::size_t>(got) >= text.size()) return check;
    std::string step(text.data(), static_cast<std::size_t>(got));
    if (step[0] != '/') {
      std::string dir = DirectoryOf(at);
      step = (dir == "." ? std::string() : dir + (dir == "/" ? "" : "/")) + step;
    }
    if (st.st_uid != geteuid()) {
      struct stat dir_st;
      if (stat(DirectoryOf(at).c_str(), &dir_st) != 0 || dir_st.st_uid != st.st_uid) {
        check.trust = LinkTrust::kMadeByOther;
        check.link = at;
        return check;
      }
      if (!MayWriteIn(st.st_uid, DirectoryOf(step))) {
        check.trust = LinkTrust::kOutOfReach;
        check.link = at;
        check.target = step;
        return check;
      }
    }
    at = step;
  }
  return check;
}

}  // namespace lomarix::platform
