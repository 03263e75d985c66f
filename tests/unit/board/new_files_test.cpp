/*
 * Checks the edges of the window in which a file counts as new.
 */
#include "board/new_files.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace lomarix {
namespace {

TEST(BoardNewFiles, TheWindowToTheSecond) {
  const std::int64_t now = 1800000000;
  struct Case {
    std::int64_t age;
    unsigned days;
    bool fresh;
  };
  const Case cases[] = {
      {0, 7, true},       {604799, 7, true}, {604800, 7, false}, {604801, 7, false},
      {-3600, 7, true},   {86399, 1, true},  {86400, 1, false},  {8639999, 100, true},
      {8640000, 100, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.age) + " s old, " + std::to_string(c.days) + " days");
    // Seven days are 604800 seconds: an age of 604799 is new, 604800 is not. A file dated an hour
    // ahead, age -3600, is new.
    EXPECT_EQ(c.fresh, IsNewFile(now - c.age, now, c.days));
  }
}

}  // namespace
}  // namespace lomarix
