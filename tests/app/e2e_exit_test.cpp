// Every way a user ends morv.exe from its window ends the process: File >
// Exit chosen from the keyboard as from the menu bar's own keys, and the
// system's Alt+F4. The keys go through the program's message loop as typed
// keys do (to the window with the focus, which the loop's hooks watch).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/app/e2e_util.h"

using namespace e2e;

namespace {

class MorvExeExit : public TMorvExeTest {};

}  // namespace

TEST_F(MorvExeExit, EveryWayOfExitingFromTheKeyboardEndsTheProcess) {
  struct TWay {
    const char* Name;
    std::vector<TKey> Keys;
    // The key whose press drops the File menu (the next key is meant for
    // the menu); 0 for none.
    WPARAM Drops;
  };
  const TWay ways[] = {
      // Alt let go after F, then X: the menu bar's File menu takes the X.
      {"Alt+F, X", {{WM_SYSKEYDOWN, VK_MENU}, {WM_SYSKEYDOWN, 'F'}, {WM_SYSKEYUP, 'F'}, {WM_KEYUP, VK_MENU},
                    {WM_KEYDOWN, 'X'}, {WM_KEYUP, 'X'}},
       'F'},
      // Alt let go before F is.
      {"Alt+F (Alt up first), X", {{WM_SYSKEYDOWN, VK_MENU}, {WM_SYSKEYDOWN, 'F'}, {WM_KEYUP, VK_MENU},
                                   {WM_KEYUP, 'F'}, {WM_KEYDOWN, 'X'}, {WM_KEYUP, 'X'}},
       'F'},
      // Alt alone opens the bar, Enter drops File, X chooses Exit.
      {"Alt, Enter, X", {{WM_SYSKEYDOWN, VK_MENU}, {WM_SYSKEYUP, VK_MENU}, {WM_KEYDOWN, VK_RETURN},
                         {WM_KEYUP, VK_RETURN}, {WM_KEYDOWN, 'X'}, {WM_KEYUP, 'X'}},
       VK_RETURN},
      {"Alt+F4", {{WM_SYSKEYDOWN, VK_MENU}, {WM_SYSKEYDOWN, VK_F4}, {WM_SYSKEYUP, VK_F4}, {WM_KEYUP, VK_MENU}}, 0},
  };
  StoreSettings(1);
  for (const TWay& way : ways) {
    SCOPED_TRACE(way.Name);
    TMorvProcess morv("");
    ASSERT_TRUE(morv.Started());
    HWND main = morv.WaitForMainWindow(FirstWindowMs);
    ASSERT_NE(main, nullptr) << "no main window; running: " << morv.Running();
    // The start-up routine has run once the window answers.
    ASSERT_TRUE(Answers(main, WM_NULL, 0, 0));
    bool alt = false;
    for (const TKey& k : way.Keys) {
      if (k.Key == VK_MENU) alt = k.Msg == WM_SYSKEYDOWN;
      PostMessageA(FocusOf(main), k.Msg, k.Key, KeyData(k, alt && k.Key != VK_MENU));
      // Each key is taken before the next comes, as typing leaves them: the
      // window answers once it reads its queue again, and the key that drops
      // the menu has done so when the menu shows.
      EXPECT_TRUE(Answers(main, WM_NULL, 0, 0));
      if (k.Key == way.Drops && (k.Msg == WM_SYSKEYDOWN || k.Msg == WM_KEYDOWN)) {
        EXPECT_TRUE(
            morvtest::WaitFor([&] { return VisibleWindow(morv.Pid(), "TPopupMenuXForm") != nullptr; }, AnswerMs))
            << "the File menu did not drop";
      }
    }
    EXPECT_TRUE(morv.WaitForExit(30000)) << "still running; shown: " << ShownWindows(morv.Pid())
                                         << "; main window visible: " << (IsWindowVisible(main) != FALSE);
    if (!morv.Running()) {
      EXPECT_EQ(morv.ExitCode(), 0u);
    }
  }
}
