/*
 * Finds the old entries that no listed file takes over. One pass indexes the old names by exact
 * and by upper-cased spelling, a second marks the entry each listed name takes, and a third gives
 * the rest their reason.
 */
#include "filelist/dropped_entries.h"

#include <unordered_map>

#include "util/text_lines.h"

namespace lomarix {

std::vector<DroppedEntry> DroppedEntries(const std::vector<std::string>& old_names,
                                         const std::vector<std::string>& listed,
                                         const std::function<bool(const std::string&)>& in_area) {
  // Linear in both: an old list may hold one name many thousand times.
  struct Group {
    std::size_t first;
    bool taken = false;
  };
  std::vector<std::string> upper(old_names.size());
  std::unordered_map<std::string, Group> groups;
  std::unordered_map<std::string, std::size_t> exact;  // the first entry of each stored name
  for (std::size_t i = 0; i < old_names.size(); ++i) {
    upper[i] = UpperAscii(old_names[i]);
    // emplace leaves an existing key alone, so both maps keep the first index of a repeated name.
    groups.emplace(upper[i], Group{i});
    exact.emplace(old_names[i], i);
  }

  std::vector<bool> taken(old_names.size(), false);
  for (const std::string& name : listed) {
    auto group = groups.find(UpperAscii(name));
    if (group == groups.end()) continue;
    auto same = exact.find(name);
    // With old entries A.ZIP and a.zip, a listed a.zip takes the second; the first is then a
    // duplicate, since their group is taken.
    taken[same != exact.end() ? same->second : group->second.first] = true;
    group->second.taken = true;
  }

  std::vector<DroppedEntry> dropped;
  for (std::size_t i = 0; i < old_names.size(); ++i) {
    if (taken[i]) continue;
    const char* reason = "gone";
    if (groups.at(upper[i]).taken) {
      reason = "duplicate";
    } else if (in_area(old_names[i])) {
      reason = "not-listed";
    }
    dropped.push_back({old_names[i], reason});
  }
  return dropped;
}

}  // namespace lomarix
