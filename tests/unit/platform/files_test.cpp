#include "platform/files.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "scratch_dir.h"

namespace lomarix::platform {
namespace {

// What is read whole is a plain file within the limit, its bytes and permissions exactly;
// a link, a FIFO (which must not block), a directory or a larger file is left to the caller.
TEST(ReadSmallFile, ReadsOnlyAPlainFileWithinTheLimit) {
  lomarix::testing::ScratchDir scratch("small");
  const std::filesystem::path dir = scratch.path();
  const std::string bytes("PK\3\4\0 archive\r\n", 15);
  std::ofstream(dir / "a.zip", std::ios::binary) << bytes;
  ::chmod((dir / "a.zip").c_str(), 0640);
  std::ofstream(dir / "empty.zip", std::ios::binary);
  std::filesystem::create_symlink("a.zip", dir / "link.zip");
  std::filesystem::create_directory(dir / "dir.zip");
  ASSERT_EQ(0, ::mkfifo((dir / "fifo.zip").c_str(), 0600));
  const struct {
    const char* name;
    std::size_t limit;
    bool read;
    std::size_t size;
  } cases[] = {
      {"a.zip", 15, true, 15},         {"a.zip", 1 << 20, true, 15},
      {"a.zip", 14, false, 0},         {"empty.zip", 0, true, 0},
      {"link.zip", 1 << 20, false, 0}, {"dir.zip", 1 << 20, false, 0},
      {"fifo.zip", 1 << 20, false, 0}, {"missing.zip", 1 << 20, false, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " within " + std::to_string(c.limit));
    std::string got = "left over";
    unsigned mode = 0;
    EXPECT_EQ(c.read, ReadSmallFile((dir / c.name).string(), c.limit, got, mode));
    if (!c.read) continue;
    EXPECT_EQ(c.size, got.size());
    if (c.size > 0) {
      EXPECT_EQ(bytes, got);
      EXPECT_EQ(0640u, mode);
    }
  }

  // The copy of what was read: the same bytes and permissions, never over an existing name.
  std::string got;
  unsigned mode = 0;
  ASSERT_TRUE(ReadSmallFile((dir / "a.zip").string(), 1 << 20, got, mode));
  ASSERT_TRUE(WriteNewFile((dir / "copy.zip").string(), got, mode));
  std::string again;
  unsigned again_mode = 0;
  ASSERT_TRUE(ReadSmallFile((dir / "copy.zip").string(), 1 << 20, again, again_mode));
  EXPECT_EQ(bytes, again);
  mode_t mask = ::umask(0);
  ::umask(mask);
  EXPECT_EQ(mode & ~static_cast<unsigned>(mask), again_mode);
  EXPECT_FALSE(WriteNewFile((dir / "copy.zip").string(), "other", mode));
  EXPECT_FALSE(WriteNewFile((dir / "link.zip").string(), "other", mode));
  std::string kept;
  ASSERT_TRUE(ReadSmallFile((dir / "a.zip").string(), 1 << 20, kept, mode));
  EXPECT_EQ(bytes, kept);
}

}  // namespace
}  // namespace lomarix::platform
