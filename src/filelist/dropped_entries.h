// The entries of the old list that the new list no longer holds, and why: the run report
// names them, since their descriptions are gone from the list.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace lomarix {

struct DroppedEntry {
  std::string name;    // as the old list has it
  const char* reason;  // "gone", "not-listed" or "duplicate"
};

// Each listed file takes the old entry that the lookup gives it: the one of exactly its
// name, else the first that equals it ignoring the case of a to z. An entry that no file
// took is a "duplicate" when a listed file took another entry of that name, "not-listed"
// when `in_area` says that a file of that name is still there (excluded or skipped), else
// "gone". In the order of the old list.
std::vector<DroppedEntry> DroppedEntries(const std::vector<std::string>& old_names,
                                         const std::vector<std::string>& listed,
                                         const std::function<bool(const std::string&)>& in_area);

}  // namespace lomarix
