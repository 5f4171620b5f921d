// Commands of the main window checked by what the user sees afterwards: the
// disk browser after an archive is deleted, the status line while the menus
// are open.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "app/mainform.h"
#include "app/settings.h"
#include "controls/commands/mxmenubar.h"
#include "controls/commands/mxutils.h"
#include "framework/core/sysutils.h"
#include "framework/ui/testdriver.h"
#include "tests/app/mainform_fixture.h"
#include "tests/app/modalboxes.h"
#include "tests/support/testsupport.h"

using namespace morvtest;

namespace {

class CommandResultsTest : public TMainFormFixture {
 protected:
  void TearDown() override {
    CloseAllMenus(true);
    TMainFormFixture::TearDown();
  }
  std::vector<std::string> BrowserNames() {
    std::vector<std::string> names;
    TListItems* items = Form->ArchiveList->Items();
    for (int i = 0; i < items->Count(); ++i) names.push_back(items->Item(i)->Caption());
    return names;
  }
  static bool Lists(const std::vector<std::string>& Names, const std::string& Name) {
    for (const std::string& n : Names)
      if (SameText(n, Name)) return true;
    return false;
  }
};

// After File > Delete Archive the browser no longer lists the deleted file;
// the other archive of the folder stays listed.
TEST_F(CommandResultsTest, DeleteArchiveLeavesItOutOfTheBrowser) {
  ASSERT_EQ(RunPeer("cd '" + FHost + "' && echo a > a.txt && zip -q gone.zip a.txt && zip -q kept.zip a.txt"), 0);
  Open(FDir + "\\gone.zip");
  {
    TBoxes boxes(mrYes);
    Form->DeleteArchiveClick(nullptr);
    ASSERT_EQ(boxes.Texts.size(), 1u);
  }
  Application->ProcessMessages();
  EXPECT_FALSE(FileExists(FDir + "\\gone.zip"));
  ASSERT_TRUE(Form->ArchiveList->Visible());
  const std::vector<std::string> names = BrowserNames();
  EXPECT_FALSE(Lists(names, "gone.zip"));
  EXPECT_TRUE(Lists(names, "kept.zip"));
}

// With the bar's menus open, the highlighted row's own hint stands in the
// status line, never the hint of the menu's title; a row without a hint
// and closing the menus bring back what the line showed.
TEST_F(CommandResultsTest, MenuRowsShowTheirOwnHintsInTheStatusLine) {
  ASSERT_EQ(RunPeer("cd '" + FHost + "' && echo a > a.txt && zip -q h.zip a.txt"), 0);
  Open(FDir + "\\h.zip");
  SetForegroundWindow(Form->Handle());
  Application->ProcessMessages();
  auto* bar = UiDriver::Find<TCustomMenuBarX>(Form.get(), "MenuBar1");
  ASSERT_NE(bar, nullptr);
  bar->Options()->Animation = anNone;
  const std::string before = Form->SPanel1->Caption();
  const std::string title = "Contains commands for controlling the display of your document";
  const struct {
    int Menu;
    const char* Item;
    const char* Hint;
  } cases[] = {
      {0, "Properties", "Display properties for the active document"},
      {0, "NewArchive", ""},
      {4, "Archiveconverter1", ""},
      {6, "Contents", "Displays help topics"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Item);
    const TRect r = bar->ItemRect(c.Menu);
    PostMessageA(bar->Handle(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(r.left + 5, r.top + 5));
    Application->ProcessMessages();
    ASSERT_TRUE(IsMenuOpen());
    TPopupMenuXForm* w = bar->DropMenu()->Form();
    TMenuItem* item = UiDriver::Find<TMenuItem>(Form.get(), c.Item);
    int row = -1;
    for (int i = 0; i < w->RowCount(); ++i)
      if (w->Row(i).Item == item) row = i;
    ASSERT_GE(row, 0);
    // The first row first, then the row of the case.
    for (int k : {0, row}) {
      const TRect rr = w->GetItemRect(k);
      PostMessageA(w->Handle(), WM_MOUSEMOVE, 0, MAKELPARAM(rr.left + 10, (rr.top + rr.bottom) / 2));
      Application->ProcessMessages();
      EXPECT_NE(Form->SPanel1->Caption(), title);
    }
    EXPECT_EQ(Form->SPanel1->Caption(), *c.Hint ? std::string(c.Hint) : before);
    CloseAllMenus(true);
    EXPECT_TRUE(UiDriver::WaitFor([&] {
      Application->ProcessMessages();
      return Form->SPanel1->Caption() == before;
    }, 3000));
  }
}

}  // namespace
