// A job handed to the running window (as a second start of morv.exe with a
// switch does): the start that handed it over waits for the job and ends
// with its result.
#include <gtest/gtest.h>

#include <string>

#include "framework/core/sysutils.h"
#include "tests/app/e2e_util.h"

using namespace e2e;

namespace {

class MorvExeJobResult : public TMorvExeTest {};

}  // namespace

TEST_F(MorvExeJobResult, HandedOverJobEndsWithTheJobsResult) {
  StoreSettings(1);
  const std::string one = MakeZip("one.zip", 2);
  TMorvProcess first(Quoted(one));
  ASSERT_TRUE(first.Started());
  ASSERT_NE(first.WaitForMainWindow(FirstWindowMs, "Quillon 2000 - one.zip"), nullptr);
  const struct {
    std::string Args;
    DWORD Code;
  } cases[] = {
      {"-e " + Quoted(Dir + "\\missing.zip") + " " + Quoted(Dir + "\\out1"), 1},
      {"-e " + Quoted(one) + " " + Quoted(Dir + "\\out2"), 0},
  };
  size_t jobs = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Args);
    TMorvProcess forwarding(c.Args);
    ASSERT_TRUE(forwarding.Started());
    // The job's boxes come from the process the running window started for
    // it; the start that handed it over is still there while they are up.
    bool stayedForTheJob = false;
    const bool ended = morvtest::WaitFor(
        [&] {
          if (!forwarding.Running()) return true;
          for (DWORD pid : first.Spawned())
            for (HWND w : JobWindows(pid)) {
              stayedForTheJob = true;
              PostMessageA(w, WM_CLOSE, 0, 0);
            }
          return false;
        },
        JobMs, 50);
    ASSERT_TRUE(ended) << "still running after " << forwarding.Elapsed() << " ms";
    EXPECT_EQ(forwarding.ExitCode(), c.Code);
    if (c.Code != 0) {
      EXPECT_TRUE(stayedForTheJob);
    }
    EXPECT_TRUE(forwarding.Spawned().empty());
    EXPECT_EQ(first.SpawnedOnceHandled().size(), ++jobs);
  }
  EXPECT_TRUE(FileExists(Dir + "\\out2\\f1.txt"));
  EXPECT_TRUE(FileExists(Dir + "\\out2\\f2.txt"));
  EXPECT_TRUE(first.Close());
}
