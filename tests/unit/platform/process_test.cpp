#include "platform/process.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>

namespace lomarix::platform {
namespace {

// A termination while an archive is being rewritten waits for the release, and then still
// ends the program as the signal would.
TEST(TerminatingSignalsTest, HeldUntilReleased) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        HoldTerminatingSignals();
        std::raise(SIGTERM);
        std::exit(7);
      },
      ::testing::ExitedWithCode(7), "");
  EXPECT_EXIT(
      {
        HoldTerminatingSignals();
        std::raise(SIGINT);
        ReleaseTerminatingSignals();
        std::exit(7);
      },
      ::testing::KilledBySignal(SIGINT), "");
  // Without a hold nothing changes.
  EXPECT_EXIT(
      {
        HoldTerminatingSignals();
        ReleaseTerminatingSignals();
        std::raise(SIGTERM);
        std::exit(7);
      },
      ::testing::KilledBySignal(SIGTERM), "");
}

}  // namespace
}  // namespace lomarix::platform
