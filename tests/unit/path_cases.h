// Tables of path cases: a path, and what a path rule makes of it.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <string>

namespace lomarix::testing {

struct PathCase {
  const char* why;
  const char* input;
  const char* expected;
};

// Each case's input, changed in place by `edit`, must become its expected text.
template <std::size_t N, typename Edit>
void ExpectEachEdit(const PathCase (&cases)[N], Edit edit) {
  for (const PathCase& c : cases) {
    SCOPED_TRACE(c.why);
    std::string path = c.input;
    edit(path);
    EXPECT_EQ(c.expected, path);
  }
}

}  // namespace lomarix::testing
