/*
 * Keeps one scratch directory and one description buffer for the whole process, both made on first
 * use, so each input overwrites what the last one left there.
 */
#include "fuzz_support.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <system_error>

namespace lomarix::fuzz {

namespace {

std::string g_scratch;

void RemoveScratch() {
  std::error_code error;
  // The error_code overload keeps a failed removal from throwing inside an exit handler.
  if (!g_scratch.empty()) std::filesystem::remove_all(g_scratch, error);
}

}  // namespace

DescriptionBuffer& SharedDescriptionBuffer() {
  static DescriptionBuffer buffer = [] {
    DescriptionBuffer made;
    made.data.reset(new char[kDescriptionBufferSize]);
    return made;
  }();
  return buffer;
}

const std::string& ScratchDir() {
  if (!g_scratch.empty()) return g_scratch;
  namespace fs = std::filesystem;
  std::random_device random;
  std::error_code error;
  fs::path base = fs::temp_directory_path(error);
  if (error) base = "/tmp";
  for (int attempt = 0; attempt < 100; ++attempt) {
    fs::path dir = base / ("lomarix-fuzz-" + std::to_string(random()));
    // create_directory is false when the name exists: someone else's, never reused.
    if (fs::create_directory(dir, error)) {
      fs::permissions(dir, fs::perms::owner_all, error);
      // The trailing slash lets callers append a bare file name.
      g_scratch = dir.string() + "/";
      // Reached once per process, as g_scratch is now set; std::abort skips this handler, so the
      // directory then stays.
      std::atexit(RemoveScratch);
      return g_scratch;
    }
  }
  std::abort();
}

std::string WriteScratchFile(const std::string& name, const std::uint8_t* data, std::size_t size) {
  std::string path = ScratchDir() + name;
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  out.close();
  // Checked after close, which flushes, so a late write failure counts too.
  if (!out) std::abort();
  return path;
}

std::string Cursor::Line(std::size_t limit) {
  std::string text;
  while (at_ < size_ && data_[at_] != '\n' && text.size() < limit) {
    text += static_cast<char>(data_[at_++]);
  }
  // With limit 3, "abc\n" is used up whole, but "abcd\n" leaves "d" for the next call.
  if (at_ < size_ && data_[at_] == '\n') ++at_;
  return text;
}

}  // namespace lomarix::fuzz
