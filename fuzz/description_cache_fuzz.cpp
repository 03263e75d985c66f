// The reading of a description cache file from any bytes. Byte 0 bit 0 set: the rest is
// taken as the entries of a cache of this version, with heading and checksum put around it,
// so that the entry parser is reached at all; else the bytes are the whole file. A cache
// that reads must write a file that reads again.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "archive/description_cache.h"
#include "fuzz_support.h"

namespace {

std::string Framed(const std::uint8_t* data, std::size_t size) {
  std::string bytes = "Lomarix description cache\n";
  bytes += std::string("\x02\0\0\0", 4);
  bytes.append(reinterpret_cast<const char*>(data), size);
  std::uint64_t hash = lomarix::CacheFileChecksum(bytes.data(), bytes.size());
  for (int i = 0; i < 8; ++i) bytes += static_cast<char>((hash >> (8 * i)) & 0xFF);
  return bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace lomarix;
  fuzz::Cursor cursor(data, size);
  std::uint8_t flags = cursor.Byte();
  std::string bytes = (flags & 1) ? Framed(cursor.rest(), cursor.rest_size())
                                  : std::string(reinterpret_cast<const char*>(cursor.rest()),
                                                cursor.rest_size());
  DescriptionCache cache;
  if (cache.Parse(bytes) != DescriptionCache::LoadResult::kLoaded) {
    if (cache.size() != 0) std::abort();
    return 0;
  }
  // Entries of directories that do not exist are dropped on writing; what is kept must read.
  std::string again = cache.Serialize("/nonexistent/cache", "/");
  DescriptionCache reread;
  if (reread.Parse(again) != DescriptionCache::LoadResult::kLoaded) std::abort();
  return 0;
}
