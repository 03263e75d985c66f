#include "filelist/previous_list.h"

#include "app/run.h"

namespace lomarix {

struct PreviousList::Index {};

PreviousList::PreviousList() = default;
PreviousList::~PreviousList() = default;
PreviousList::PreviousList(PreviousList&&) noexcept = default;
PreviousList& PreviousList::operator=(PreviousList&&) noexcept = default;

bool DetectDescriptionColumn(const std::string& path, const Settings& settings,
                             std::uint16_t& column) {
  (void)path;
  (void)settings;
  (void)column;
  return false;
}

std::size_t DescriptionFromPreviousList(Run& run, const std::string& name) {
  (void)run;
  (void)name;
  return 0;
}

}  // namespace lomarix
