// The system's reasons for failed calls, and the directory a file of ours is to go into.
#include "platform/os.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace lomarix::platform {

std::string LastErrorText() { return std::strerror(errno); }

std::string PrepareDirectoryOf(const std::string& path) {
  std::string::size_type slash = path.find_last_of('/');
  if (slash == std::string::npos || slash == 0) return "";
  std::string dir = path.substr(0, slash);
  struct stat st;
  if (stat(dir.c_str(), &st) == 0 || errno != ENOENT) return "";
  std::string::size_type up = dir.find_last_of('/');
  std::string parent = up == std::string::npos ? "." : up == 0 ? "/" : dir.substr(0, up);
  // Only a directory of the user's own gets one more: elsewhere (/var/cache) the directory is
  // made by whoever owns the place, with the owner and permissions meant for it.
  if (stat(parent.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != geteuid()) {
    return dir + " does not exist";
  }
  if (mkdir(dir.c_str(), 0777) != 0 && errno != EEXIST) return dir + ": " + std::strerror(errno);
  return "";
}

}  // namespace lomarix::platform
