// Shared by the fuzz targets: a private scratch directory per process for the readers that
// take a path, a description buffer as a run has one, and a cursor over the input's leading
// control bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "core/run.h"

namespace lomarix::fuzz {

// A directory of this process only (mode 0700), removed when the process exits.
const std::string& ScratchDir();
// Writes the bytes to a file of the scratch directory and returns its path.
std::string WriteScratchFile(const std::string& name, const std::uint8_t* data, std::size_t size);

// The description buffer of this process, of a run's size, made on the first call.
DescriptionBuffer& SharedDescriptionBuffer();

// Takes control values off the front of the input; past the end every value is 0.
class Cursor {
 public:
  Cursor(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  std::uint8_t Byte() { return at_ < size_ ? data_[at_++] : 0; }
  std::uint16_t Word() {
    std::uint16_t low = Byte();
    return static_cast<std::uint16_t>(low | (Byte() << 8));
  }
  // The text up to the next newline (not included), at most `limit` bytes.
  std::string Line(std::size_t limit);
  const std::uint8_t* rest() const { return data_ + at_; }
  std::size_t rest_size() const { return size_ - at_; }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t at_ = 0;
};

}  // namespace lomarix::fuzz
