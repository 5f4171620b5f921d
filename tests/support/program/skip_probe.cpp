// The test program scripts/check-test-command runs in a stage of its own:
// one test passes, one is skipped, and the stage must name the skipped one.
#include <gtest/gtest.h>

TEST(Probe, Passes) { EXPECT_EQ(1 + 1, 2); }

TEST(Probe, Skips) { GTEST_SKIP() << "the peer zzz is not installed"; }
