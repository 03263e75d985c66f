// Temporary directories on POSIX (Linux): private ones, and configured ones checked for
// owners and modes that keep other users out.
#include "platform/temp_dir.h"

#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/internal_posix.h"

namespace lomarix::platform {

namespace {

std::string MakePrivateDirIn(std::string base) {
  if (base.size() > 1 && base.back() == '/') base.pop_back();
  std::string pattern = base + "/lomarix.XXXXXX";
  std::string made = MakeDirRemovedOnExit(pattern, RemovedOnExit::kPrivateDir);
  return made.empty() ? "" : made + "/";
}

bool OwnedBySafeUser(const struct stat& st) { return st.st_uid == 0 || st.st_uid == geteuid(); }
bool OthersMayWrite(const struct stat& st) { return (st.st_mode & (S_IWGRP | S_IWOTH)) != 0; }

enum class TempDirKind { kOurs, kSticky, kRefused };

// Whether no other user can swap or plant entries in a temporary directory: kOurs for one of
// ours that only we may write to, kSticky for one that others may write to but not take
// entries from, else kRefused with `why`. `real` is its real path, so that no link on the way
// can be turned somewhere else after the check.
TempDirKind CheckTempDir(const std::string& shown, std::string& real, std::string& why) {
  std::vector<char> buffer(PATH_MAX);
  if (realpath(shown.c_str(), buffer.data()) == nullptr) {
    why = shown + ": " + std::strerror(errno);
    return TempDirKind::kRefused;
  }
  real = buffer.data();
  struct stat st;
  if (stat(real.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
    why = shown + ": not a directory";
    return TempDirKind::kRefused;
  }
  // Every directory above it: a user who may rename entries there could swap it for another.
  for (std::string above = real; above != "/";) {
    std::size_t slash = above.rfind('/');
    above = slash == 0 ? "/" : above.substr(0, slash);
    struct stat up;
    if (stat(above.c_str(), &up) != 0) continue;
    if (!OwnedBySafeUser(up)) {
      why = above + " belongs to another user";
      return TempDirKind::kRefused;
    }
    if (OthersMayWrite(up) && (up.st_mode & S_ISVTX) == 0) {
      why = above + " can be written by other users";
      return TempDirKind::kRefused;
    }
  }
  if (st.st_uid == geteuid() && !OthersMayWrite(st)) return TempDirKind::kOurs;
  if (!OwnedBySafeUser(st)) {
    why = shown + " belongs to another user (make it yourself with mode 0700, or leave TMPDIR unset)";
    return TempDirKind::kRefused;
  }
  if ((st.st_mode & S_ISVTX) == 0) {
    why = shown + " can be written by other users and is not sticky (chmod 0700 or +t)";
    return TempDirKind::kRefused;
  }
  return TempDirKind::kSticky;
}

}  // namespace

std::string MakePrivateTempDir(std::string& why) {
  const char* base = std::getenv("TMPDIR");
  if (base == nullptr || base[0] != '/') return MakePrivateDirIn("/tmp");
  // An inherited TMPDIR (kept by su, or set by another user's profile) is checked as a
  // configured one is: its owner could otherwise swap the private directory for their own.
  std::string shown = base;
  if (shown.size() > 1 && shown.back() == '/') shown.pop_back();
  std::string real;
  if (CheckTempDir(shown, real, why) == TempDirKind::kRefused) {
    why = "TMPDIR in the environment: " + why;
    return "";
  }
  std::string made = MakePrivateDirIn(real);
  if (made.empty()) why = shown + ": no private directory can be made in it: " + std::strerror(errno);
  return made;
}

std::string PrepareConfiguredTempDir(const std::string& configured, std::string& why) {
  std::string shown = configured;
  if (shown.size() > 1 && shown.back() == '/') shown.pop_back();
  std::string real;
  switch (CheckTempDir(shown, real, why)) {
    case TempDirKind::kRefused:
      return "";
    case TempDirKind::kOurs:
      return configured;
    case TempDirKind::kSticky:
      break;
  }
  std::string made = MakePrivateDirIn(real);
  if (made.empty()) why = shown + ": no private directory can be made in it: " + std::strerror(errno);
  return made;
}

std::string MakeWorkerRoot(const std::string& parent) {
  std::string pattern = parent;
  if (!pattern.empty() && pattern.back() != '/') pattern += '/';
  pattern += "lomarix-workers.XXXXXX";
  if (HasDirRemovedOnExit(RemovedOnExit::kWorkerRoot)) return "";
  std::string made = MakeDirRemovedOnExit(pattern, RemovedOnExit::kWorkerRoot);
  return made.empty() ? "" : made + "/";
}

}  // namespace lomarix::platform
