// The test program scripts/check-test-command runs in stages of its own:
// one test passes, one is skipped, and the stage must name the skipped one;
// when chosen, one fails and one ends its program, and the stage must say
// again what failed.
#include <gtest/gtest.h>

#include <cstdlib>

TEST(Probe, Passes) { EXPECT_EQ(1 + 1, 2); }

TEST(Probe, Skips) { GTEST_SKIP() << "the peer zzz is not installed"; }

TEST(FailingProbe, Fails) { EXPECT_EQ(1 + 1, 3) << "the probe's own failure"; }

TEST(FailingProbe, EndsItsProgram) { std::abort(); }
