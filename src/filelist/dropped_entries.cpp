#include "filelist/dropped_entries.h"

#include <unordered_map>

#include "util/text_lines.h"

namespace lomarix {

std::vector<DroppedEntry> DroppedEntries(const std::vector<std::string>& old_names,
                                         const std::vector<std::string>& listed,
                                         const std::function<bool(const std::string&)>& in_area) {
  // Entries by upper-cased name, each group in list order.
  std::unordered_map<std::string, std::vector<std::size_t>> groups;
  for (std::size_t i = 0; i < old_names.size(); ++i) groups[UpperAscii(old_names[i])].push_back(i);

  std::vector<bool> taken(old_names.size(), false);
  for (const std::string& name : listed) {
    auto group = groups.find(UpperAscii(name));
    if (group == groups.end()) continue;
    std::size_t take = group->second.front();
    for (std::size_t i : group->second) {
      if (old_names[i] == name) {
        take = i;
        break;
      }
    }
    taken[take] = true;
  }

  std::vector<DroppedEntry> dropped;
  for (std::size_t i = 0; i < old_names.size(); ++i) {
    if (taken[i]) continue;
    const char* reason = "gone";
    bool twin_taken = false;
    for (std::size_t j : groups[UpperAscii(old_names[i])]) twin_taken = twin_taken || taken[j];
    if (twin_taken) {
      reason = "duplicate";
    } else if (in_area(old_names[i])) {
      reason = "not-listed";
    }
    dropped.push_back({old_names[i], reason});
  }
  return dropped;
}

}  // namespace lomarix
