// Menus dropped from the main toolbar while it floats belong to the main
// window: choosing a row with the mouse leaves the main window active and
// taking keys, not the toolbar's hidden host.
#include <gtest/gtest.h>

#include <string>

#include "app/appstate.h"
#include "app/settings.h"
#include "controls/commands/toolwindow.h"
#include "tests/app/mainform_fixture.h"

using namespace morvtest;

namespace {

void Mouse(DWORD Flags) {
  INPUT in{};
  in.type = INPUT_MOUSE;
  in.mi.dwFlags = Flags;
  SendInput(1, &in, sizeof in);
}

// A left click at a screen point, through the input queue as a user's.
void ClickAt(TPoint P) {
  SetCursorPos(P.x, P.y);
  Mouse(MOUSEEVENTF_MOVE);
  Application->ProcessMessages();
  Mouse(MOUSEEVENTF_LEFTDOWN);
  Application->ProcessMessages();
  Mouse(MOUSEEVENTF_LEFTUP);
  Application->ProcessMessages();
}

// The middle of row Row of an open menu, on the screen.
TPoint RowPoint(TCustomPopupMenuX* Menu, int Row) {
  TPopupMenuXForm* f = Menu->Form();
  const TRect r = f->GetItemRect(Row);
  return f->ClientToScreen(Point((r.left + r.right) / 2, (r.top + r.bottom) / 2));
}

bool MainWindowTakesKeys(TMainForm* F) {
  const HWND focus = GetFocus();
  return GetActiveWindow() == F->Handle() && focus && (focus == F->Handle() || IsChild(F->Handle(), focus));
}

class FloatingToolbarTest : public TMainFormFixture {
 protected:
  void TearDown() override {
    CloseAllMenus(true);
    if (Form) DockMainToolbar(Form->MainToolbar, AlignToolbar);
    ActiveFile1.clear();
    TMainFormFixture::TearDown();
  }
};

TEST_F(FloatingToolbarTest, RecentListAndToolbarMenuActivateTheMainWindow) {
  ASSERT_EQ(RunPeer("cd '" + FHost + "' && echo one > a.txt && zip -q r.zip a.txt"), 0);
  ActiveFile1 = FDir + "\\r.zip";
  ActiveFile2 = ActiveFile3 = ActiveFile4 = ActiveFile5 = "";
  Form->UpdateHistoryMenu();
  TMainToolbar& T = Form->MainToolbar;
  TToolbarButtonX* open = T.Buttons[1];
  ASSERT_EQ(open->DropdownMenu(), T.TopMenu);
  T.TopMenu->Options()->Animation = anNone;
  T.Menu->Options()->Animation = anNone;

  T.Bar->SetHideWhenInactive(false);
  T.Bar->SetFloatingPosition(TPoint{Form->Left() + 60, Form->Top() + 120});
  T.Bar->SetDockedTo(nullptr);
  SetForegroundWindow(Form->Handle());
  Application->ProcessMessages();
  ASSERT_FALSE(T.Bar->Docked());
  ASSERT_TRUE(UiDriver::WaitFor([&] { return IsWindowVisible(T.Bar->Handle()) != 0; }, 3000));
  auto* host = dynamic_cast<TFloatingWindowParent*>(T.Bar->Parent());
  ASSERT_TRUE(host);
  EXPECT_EQ(host->ParentForm(), Form.get());

  // The arrow of the Open button drops the recent list; its row opens the
  // archive.
  ClickAt(T.Bar->ClientToScreen(Point(open->Left() + open->Width() - 4, open->Top() + open->Height() / 2)));
  ASSERT_TRUE(UiDriver::WaitFor([&] { return T.TopMenu->IsShowing(); }, 3000));
  ClickAt(RowPoint(T.TopMenu, 0));
  EXPECT_TRUE(UiDriver::WaitFor([&] { return ArchiveName == ActiveFile1 && !T.TopMenu->IsShowing(); }, 5000))
      << ArchiveName;
  Application->ProcessMessages();
  EXPECT_NE(GetActiveWindow(), host->Handle());
  EXPECT_TRUE(MainWindowTakesKeys(Form.get()));

  // The floating toolbar's own menu, opened by the right button, chooses
  // Large Buttons the same way.
  const uint8_t large = LargeButtons;
  const TPoint at = T.Bar->ClientToScreen(Point(T.Bar->ClientWidth() - 3, 3));
  PostMessageA(T.Bar->Handle(), WM_CONTEXTMENU, WPARAM(T.Bar->Handle()), MAKELPARAM(at.x, at.y));
  ASSERT_TRUE(UiDriver::WaitFor([&] { return T.Menu->IsShowing(); }, 3000));
  int row = -1;
  for (int i = 0; i < T.Menu->Form()->RowCount(); ++i)
    if (T.Menu->Form()->Row(i).Item == T.LargeItem) row = i;
  ASSERT_GE(row, 0);
  ClickAt(RowPoint(T.Menu, row));
  EXPECT_TRUE(UiDriver::WaitFor([&] { return LargeButtons != large; }, 3000));
  Application->ProcessMessages();
  EXPECT_TRUE(MainWindowTakesKeys(Form.get()));
  T.LargeItem->Click();
  EXPECT_EQ(LargeButtons, large);
}

}  // namespace
