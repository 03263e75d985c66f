// All state of one run, built by the entry and passed to every mode.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "config/format_table.h"
#include "config/settings.h"
#include "core/run_report.h"

namespace lomarix {

constexpr std::size_t kDescriptionBufferSize = 16384;

// The current description: lines back to back from the start, each "text\n" and a zero.
struct DescriptionBuffer {
  std::unique_ptr<char[]> data;
  std::size_t line_count = 0;

  char* begin() { return data.get(); }
  static constexpr std::size_t size() { return kDescriptionBufferSize; }
};

// Columns of the list as written, counted from 1.
struct ColumnLayout {
  std::uint16_t size_column = 14;
  std::uint16_t description_column = 14;
  std::uint16_t user_string_width = 0;
};

struct Counters {
  std::uint32_t files = 0;
  std::uint32_t dized = 0;
};

struct Run {
  Settings settings;
  FormatTable formats;
  DescriptionBuffer description;
  ColumnLayout layout;
  Counters counters;
  std::string start_dir;    // absolute, no trailing separator except the root's
  std::string config_path;  // LOMARIX_CFG, else beside the program, else /etc/lomarix/
  RunReport report;         // on when REPORTFILE names a file
};

// A Run with its description buffer allocated, for the entry and for tests.
void AllocateDescriptionBuffer(Run& run);

// The path of a file of the start directory.
std::string StartDirPath(const Run& run, const std::string& name);

}  // namespace lomarix
