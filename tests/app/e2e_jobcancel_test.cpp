// The progress window of a command-line job: its Cancel button and Esc stop
// the running add and end the program, leaving the archive whole.
#include <gtest/gtest.h>

#include <string>

#include "tests/app/e2e_util.h"
#include "tests/support/testsupport.h"

#include <commctrl.h>

using namespace e2e;

namespace {

class MorvExeJobCancel : public TMorvExeTest {
 protected:
  void SetUp() override {
    TMorvExeTest::SetUp();
    if (IsSkipped()) return;
    StoreSettings(0);
    Host = morvtest::HostPath(Dir);
    // Enough bytes that do not compress for the add to outlast the cancel.
    ASSERT_EQ(morvtest::RunPeer("cd '" + Host + "' && mkdir -p src && for i in $(seq 1 60); do "
                                "head -c 2000000 /dev/urandom > src/f$i.bin; done && echo old > old.txt"),
              0);
  }
  std::string Host;
};

// The window's button captioned Text.
HWND ButtonOf(HWND Parent, const std::string& Text) {
  for (HWND b : ChildrenOfClass(Parent, "button"))
    if (WindowTitle(b) == Text) return b;
  return nullptr;
}

// The job's progress window, once shown, and its Cancel button.
void ProgressWindowOf(TMorvProcess& Morv, HWND& Progress, HWND& Cancel) {
  ASSERT_TRUE(morvtest::WaitFor(
      [&] {
        Progress = VisibleWindow(Morv.Pid(), "TLnEForm");
        return Progress != nullptr || !Morv.Running();
      },
      60000, 50));
  ASSERT_NE(Progress, nullptr) << "the job ended before its window was seen";
  Cancel = ButtonOf(Progress, "Cancel");
  ASSERT_NE(Cancel, nullptr) << ShownWindows(Morv.Pid());
}

// A cancel given while the files are still being gathered, and one given
// while the component is writing.
TEST_F(MorvExeJobCancel, CancelAndEscEndTheJobAndTheProgram) {
  for (bool esc : {false, true}) {
    SCOPED_TRACE(esc ? "Esc while writing" : "Cancel at once");
    ASSERT_EQ(morvtest::RunPeer("cd '" + Host + "' && rm -f dest.zip && zip -q dest.zip old.txt && cp dest.zip before.zip"), 0);
    TMorvProcess morv("-a " + Quoted(Dir + "\\dest.zip") + " " + Quoted(Dir + "\\src\\*.*"));
    ASSERT_TRUE(morv.Started());
    HWND progress = nullptr, cancel = nullptr;
    ASSERT_NO_FATAL_FAILURE(ProgressWindowOf(morv, progress, cancel));
    if (esc) {
      HWND bar = FindWindowExA(progress, nullptr, "TProgressBar", nullptr);
      ASSERT_NE(bar, nullptr) << ShownWindows(morv.Pid());
      ASSERT_TRUE(
          morvtest::WaitFor([&] { return !morv.Running() || SendMessageA(bar, PBM_GETPOS, 0, 0) > 0; }, 60000, 50));
      ASSERT_TRUE(morv.Running()) << "the add ended before it could be cancelled";
      PostMessageA(cancel, WM_KEYDOWN, VK_ESCAPE, 0x00010001);
      PostMessageA(cancel, WM_CHAR, 27, 0x00010001);
    } else {
      PostMessageA(cancel, BM_CLICK, 0, 0);
    }
    ASSERT_TRUE(morv.WaitForExit(30000)) << "the program goes on after the cancel";
    EXPECT_NE(morv.ExitCode(), 0u) << "a cancelled add is not a success";
    // The archive is as it was.
    std::string out;
    EXPECT_EQ(morvtest::RunPeer("cd '" + Host + "' && cmp dest.zip before.zip && unzip -tq dest.zip", &out), 0) << out;
  }
}

// An extraction stopped by Esc is no success either, and leaves only whole
// files behind.
TEST_F(MorvExeJobCancel, EscEndsAnExtractionJobAsAFailure) {
  ASSERT_EQ(morvtest::RunPeer("cd '" + Host + "' && zip -q -0 -j all.zip src/*.bin && mkdir -p out"), 0);
  TMorvProcess morv("-e " + Quoted(Dir + "\\all.zip") + " " + Quoted(Dir + "\\out"));
  ASSERT_TRUE(morv.Started());
  HWND progress = nullptr, cancel = nullptr;
  ASSERT_NO_FATAL_FAILURE(ProgressWindowOf(morv, progress, cancel));
  PostMessageA(cancel, WM_KEYDOWN, VK_ESCAPE, 0x00010001);
  PostMessageA(cancel, WM_CHAR, 27, 0x00010001);
  ASSERT_TRUE(morv.WaitForExit(30000)) << "the program goes on after the cancel";
  EXPECT_NE(morv.ExitCode(), 0u) << "a cancelled extraction is not a success";
  // Whatever was written is a whole entry.
  std::string out;
  EXPECT_EQ(morvtest::RunPeer("cd '" + Host + "/out' && for f in *; do [ -e \"$f\" ] || continue; "
                              "cmp \"$f\" \"../src/$f\" || exit 1; done",
                              &out),
            0)
      << out;
}

}  // namespace
