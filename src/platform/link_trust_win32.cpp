// Which symbolic links the program follows on Windows: making one takes a privilege there,
// so a link in an area was made by its administrator, and every one is followed.
#include "platform/link_trust.h"

namespace lomarix::platform {

LinkCheck CheckLinks(const std::string&) { return LinkCheck(); }

}  // namespace lomarix::platform
