// What a running, maximised window asks about an archive a second start hands
// it (as a double click in Explorer does) stands in front of that window and
// has the keyboard: the refusal of an unreadable archive and the install
// offer of a package.
#include <gtest/gtest.h>

#include <string>

#include "tests/app/e2e_util.h"

using namespace e2e;

namespace {

// Whether Upper comes before Lower in the desktop's order from the top.
bool Above(HWND Upper, HWND Lower) {
  for (HWND w = GetTopWindow(nullptr); w; w = GetWindow(w, GW_HWNDNEXT)) {
    if (w == Upper) return true;
    if (w == Lower) return false;
  }
  return false;
}

class MorvExeBoxOrder : public TMorvExeTest {};

}  // namespace

TEST_F(MorvExeBoxOrder, BoxesForAHandedOverArchiveStandInFrontOfTheMaximisedWindow) {
  struct TCase {
    const char* Archive;
    const char* Make;  // run in the test folder
    const char* BoxClass;
    const char* Close;  // the button that answers it
  };
  const TCase cases[] = {
      {"broken.zip", "head -c 3000 /dev/urandom > broken.zip", "TMessageForm", "OK"},
      {"package.zip", "mkdir -p pkg && echo x > pkg/setup.exe && echo y > pkg/readme.txt && cd pkg && "
                      "zip -q ../package.zip setup.exe readme.txt",
       "TInstallForm", "Open"},
  };
  StoreSettings(1);
  ASSERT_TRUE(apptest::SetDword(apptest::General, "Automatic Package Installation", 1));
  TMorvProcess morv("");
  ASSERT_TRUE(morv.Started());
  HWND main = morv.WaitForMainWindow(FirstWindowMs);
  ASSERT_NE(main, nullptr) << "no main window; running: " << morv.Running();
  PostMessageA(main, WM_SYSCOMMAND, SC_MAXIMIZE, 0);
  ASSERT_TRUE(morvtest::WaitFor([&] { return IsZoomed(main) != FALSE; }, 20000, 50));
  const std::string host = morvtest::HostPath(Dir);
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Archive);
    ASSERT_EQ(morvtest::RunPeer("cd '" + host + "' && " + c.Make), 0);
    // The second start waits for the running window to take the archive,
    // which it does only once the box is answered.
    TMorvProcess second(Quoted(Dir + "\\" + c.Archive));
    ASSERT_TRUE(second.Started());
    HWND box = nullptr;
    ASSERT_TRUE(
        morvtest::WaitFor([&] { return (box = VisibleWindow(morv.Pid(), c.BoxClass)) != nullptr; }, FirstWindowMs, 50))
        << "shown: " << ShownWindows(morv.Pid());
    // Let the bring-to-front request that came with the archive be handled;
    // once the box is in front, both windows have settled.
    morvtest::WaitFor([&] { return GetForegroundWindow() == box && Above(box, main) && IsZoomed(main); }, AnswerMs, 50);
    EXPECT_TRUE(Answers(box, WM_NULL, 0, 0));
    EXPECT_TRUE(Answers(main, WM_NULL, 0, 0));
    EXPECT_EQ(GetWindow(box, GW_OWNER), main);
    EXPECT_TRUE(Above(box, main));
    EXPECT_EQ(GetForegroundWindow(), box) << "foreground: " << ClassOf(GetForegroundWindow());
    EXPECT_TRUE(IsZoomed(main));
    ASSERT_TRUE(PressButton(box, c.Close)) << BoxText(box);
    EXPECT_TRUE(morvtest::WaitFor([&] { return !IsWindowVisible(box) && IsWindowEnabled(main); }, 20000, 50));
    EXPECT_TRUE(second.WaitForExit(JobMs)) << "the second start did not end";
  }
  EXPECT_TRUE(morv.Close()) << "still shown: " << ShownWindows(morv.Pid());
}
