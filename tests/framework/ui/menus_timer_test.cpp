/*
 * Tests how shortcuts become text and back, and how menu items and timers work on a live form.
 * MenuTest::SetUp builds a main menu with one File submenu holding Open (Ctrl+O), a separator and
 * Exit, attaches it to a form and shows the form. The menu tests then act through helpers, keys or
 * window messages, and read the result back from the native menu with Win32 calls. The timer test
 * checks that ticks come from the message loop and stop when the timer is disabled.
 */
#include <string>
#include <vector>

#include "framework/ui/extctrls.h"
#include "framework/ui/menus.h"
#include "tests/framework/ui/ui_fixture.h"
#include "tests/support/win32/observe.h"

using namespace UiDriver;

// Each case must convert both ways. With Ctrl and Shift together, the text puts Shift first, as in
// "Shift+Ctrl+F12".
TEST(ShortCuts, TextRoundTrip) {
  struct {
    TShortCut Value;
    const char* Text;
  } cases[] = {{ShortCut('O', ssCtrl), "Ctrl+O"}, {ShortCut(VK_F1, 0), "F1"},
               {ShortCut(VK_DELETE, ssShift), "Shift+Del"}, {ShortCut('X', ssAlt), "Alt+X"},
               {ShortCut(VK_F12, ssCtrl | ssShift), "Shift+Ctrl+F12"}};
  for (const auto& c : cases) {
    EXPECT_EQ(ShortCutToText(c.Value), c.Text);
    EXPECT_EQ(TextToShortCut(c.Text), c.Value) << c.Text;
  }
  // A single "&" marks a hotkey and is dropped, while "&&" stands for a literal "&".
  EXPECT_EQ(StripHotkey("Sort by &Name"), "Sort by Name");
  EXPECT_EQ(StripHotkey("Fish && &Chips"), "Fish & Chips");
}

class MenuTest : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    // If the base fixture skipped the test, no form exists, so nothing else is built.
    if (IsSkipped()) return;
    Form = MakeForm();
    Menu = new TMainMenu(Form);
    File = new TMenuItem(Form);
    File->SetCaption("&File");
    Menu->Items()->Add(File);
    Open = new TMenuItem(Form);
    Open->SetCaption("&Open...");
    Open->SetShortCut(ShortCut('O', ssCtrl));
    File->Add(Open);
    Sep = new TMenuItem(Form);
    Sep->SetCaption("-");
    File->Add(Sep);
    Exit = new TMenuItem(Form);
    Exit->SetCaption("E&xit");
    File->Add(Exit);
    Form->SetMenu(Menu);
    Form->Show();
  }
  TForm* Form = nullptr;
  TMainMenu* Menu = nullptr;
  TMenuItem *File = nullptr, *Open = nullptr, *Sep = nullptr, *Exit = nullptr;
};

// The native item text carries the shortcut after a tab, and the item's ID equals Command(), which
// is how a WM_COMMAND finds its item.
TEST_F(MenuTest, CommandReachesOnClickAndTheMenuShowsTheItems) {
  std::vector<std::string> log;
  Open->OnClick = [&](TObject* S) { log.push_back(S == Open ? "open" : "?"); };
  Exit->OnClick = [&](TObject*) { log.push_back("exit"); };
  ClickMenu(Form, Open);
  ClickMenu(Form, Exit);
  EXPECT_EQ(log, (std::vector<std::string>{"open", "exit"}));
  HMENU bar = GetMenu(Form->Handle());
  ASSERT_TRUE(bar);
  EXPECT_EQ(GetMenuItemCount(bar), 1);
  HMENU sub = GetSubMenu(bar, 0);
  EXPECT_EQ(GetMenuItemCount(sub), 3);
  wchar_t text[64];
  GetMenuStringW(sub, 0, text, 64, MF_BYPOSITION);
  EXPECT_EQ(std::wstring(text), L"&Open...\tCtrl+O");
  EXPECT_EQ(GetMenuItemID(sub, 0), Open->Command());
}

TEST_F(MenuTest, CheckedEnabledAndVisibleReachTheMenu) {
  HMENU sub = GetSubMenu(GetMenu(Form->Handle()), 0);
  Open->SetChecked(true);
  Exit->SetEnabled(false);
  EXPECT_TRUE(GetMenuState(sub, Open->Command(), MF_BYCOMMAND) & MF_CHECKED);
  EXPECT_TRUE(GetMenuState(sub, Exit->Command(), MF_BYCOMMAND) & MF_GRAYED);
  // Hiding an item removes it from the native menu (3 items become 2), and showing it puts it
  // back.
  Sep->SetVisible(false);
  EXPECT_EQ(GetMenuItemCount(sub), 2);
  Sep->SetVisible(true);
  EXPECT_EQ(GetMenuItemCount(sub), 3);
}

// One Ctrl+O fires both Open's and File's OnClick. Once Open is disabled, the key fires neither. A
// WM_INITMENUPOPUP for File's handle fires File's OnClick alone, bringing files to 2.
TEST_F(MenuTest, ShortCutKeyClicksTheItemAndOpeningASubmenuClicksItsParent) {
  int opens = 0, files = 0;
  Open->OnClick = [&](TObject*) { ++opens; };
  File->OnClick = [&](TObject*) { ++files; };
  PressKey(Form, 'O', ssCtrl);
  EXPECT_EQ(opens, 1);
  EXPECT_EQ(files, 1);
  Open->SetEnabled(false);
  PressKey(Form, 'O', ssCtrl);
  EXPECT_EQ(opens, 1);
  SendMessageW(Form->Handle(), WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(File->Handle()), 0);
  EXPECT_EQ(files, 2);
}

// Both items are radio items in group 3, so checking b unchecks a. After a is deleted, File holds
// Open, Sep, Exit and b, which makes 4.
TEST_F(MenuTest, RadioItemsOfAGroupAreExclusive) {
  auto* a = new TMenuItem(Form);
  auto* b = new TMenuItem(Form);
  for (TMenuItem* i : {a, b}) {
    i->SetRadioItem(true);
    i->SetGroupIndex(3);
    File->Add(i);
  }
  a->SetChecked(true);
  b->SetChecked(true);
  EXPECT_FALSE(a->Checked());
  EXPECT_TRUE(b->Checked());
  delete a;
  EXPECT_EQ(File->Count(), 4);
  EXPECT_EQ(FindMenuItemByCommand(b->Command()), b);
}

TEST_F(MenuTest, PopupMenuFiresOnPopupAndRunsTheChosenItem) {
  auto* popup = new TPopupMenu(Form);
  auto* first = new TMenuItem(Form);
  first->SetCaption("Sort by &Name");
  auto* second = new TMenuItem(Form);
  second->SetCaption("Sort by &Path");
  popup->Items()->Add(first);
  popup->Items()->Add(second);
  std::vector<std::string> log;
  popup->OnPopup = [&](TObject*) {
    log.push_back("popup");
    second->SetChecked(true);
  };
  first->OnClick = [&](TObject*) { log.push_back("name"); };
  second->OnClick = [&](TObject*) { log.push_back("path"); };
  auto* panel = new TPanel(Form);
  panel->SetPopupMenu(popup);
  panel->SetParent(Form);
  // The answerer picks item 1, "Sort by Path", once the popup opens. OnPopup has already run by
  // then, so its check shows in the native menu.
  TModalAnswerer answer;
  answer.ChooseMenuItem(1);
  POINT p = panel->ClientToScreen(Point(5, 5));
  SendMessageW(panel->Handle(), WM_CONTEXTMENU, reinterpret_cast<WPARAM>(panel->Handle()), MAKELPARAM(p.x, p.y));
  EXPECT_EQ(popup->PopupComponent(), panel);
  EXPECT_EQ(log, (std::vector<std::string>{"popup", "path"}));
  EXPECT_TRUE(GetMenuState(popup->Handle(), second->Command(), MF_BYCOMMAND) & MF_CHECKED);
  // Deleting the popup clears the panel's reference to it.
  delete popup;
  EXPECT_EQ(panel->PopupMenu(), nullptr);
}

TEST_F(UiTest, TimerFiresFromTheMessageLoopUntilDisabled) {
  TTimer timer(nullptr);
  // The timer is disabled while its interval is set, so ticking starts only at SetEnabled(true).
  timer.SetEnabled(false);
  timer.SetInterval(20);
  int ticks = 0;
  timer.OnTimer = [&](TObject* S) {
    if (S == &timer) ++ticks;
  };
  timer.SetEnabled(true);
  EXPECT_TRUE(WaitFor([&] { return ticks >= 3; }, 3000));
  timer.SetEnabled(false);
  int seen = ticks;
  // Another timer of the same interval ticks twice: this one would have too.
  morvtest::TTicks other(20);
  ASSERT_TRUE(WaitFor([&] { return other.Count() >= 2; }, 3000));
  EXPECT_EQ(ticks, seen);
}
