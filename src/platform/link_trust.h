// Which symbolic links the program follows.
#pragma once

#include <string>

namespace lomarix::platform {

// Whether the program may follow the chain of symbolic links at a path, as the kernel's
// protected_symlinks would in a shared directory: each link was made by the running user, or
// by the owner of the directory it sits in and leads to a place that owner may write itself.
// So a link that someone else planted in a directory they may write never makes the program
// read or write through it where they could not.
enum class LinkTrust { kTrusted, kMadeByOther, kOutOfReach };
struct LinkCheck {
  LinkTrust trust = LinkTrust::kTrusted;
  std::string link;    // the link that is not followed
  std::string target;  // where it leads (kOutOfReach)
};
LinkCheck CheckLinks(const std::string& path);

}  // namespace lomarix::platform
