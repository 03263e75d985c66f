#include "filelist/list_writer.h"

#include "app/run.h"

namespace lomarix {

ColumnLayout ComputeColumnLayout(Settings& settings) {
  if (settings.allign > 100) settings.allign = 14;
  return ColumnLayout();
}

void WriteListEntry(Run& run, const std::string& name) {
  ++run.counters.files;
  run.list_file.Write(name + "\n");
}

void WriteDescription(Run&, std::size_t) {}

std::size_t AlignDescriptionLeft(DescriptionBuffer&, std::size_t byte_count, bool) {
  return byte_count;
}

}  // namespace lomarix
