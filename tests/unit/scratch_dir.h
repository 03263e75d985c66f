// A fresh directory for one unit test, removed with its contents when the test ends; with
// `enter`, the working directory while it lives.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <system_error>

#include "platform/directory.h"
#include "util/paths.h"

namespace lomarix::testing {

class ScratchDir {
 public:
  explicit ScratchDir(const std::string& prefix, bool enter = false) {
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    // Suite and test name, and a random part: builds may run the same test at once.
    path_ = std::filesystem::temp_directory_path() /
            ("lomarix-" + prefix + "." + info->test_suite_name() + "." + info->name() + "." +
             std::to_string(std::random_device{}()));
    std::filesystem::remove_all(path_);
    std::filesystem::create_directories(path_);
    if (enter) {
      saved_ = platform::CurrentDir();
      EXPECT_TRUE(ChangeDir(path_.string()));
    }
  }
  ~ScratchDir() {
    if (!saved_.empty()) ChangeDir(saved_);
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;

  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
  std::string saved_;
};

// An empty file of that name.
inline void Touch(const std::string& name) {
  std::FILE* file = std::fopen(name.c_str(), "w");
  ASSERT_NE(nullptr, file) << name;
  std::fclose(file);
}

}  // namespace lomarix::testing
