// The entry list's selection as clicks and keys change it, on a small list
// and on one of 50,000 entries (where the list clears the old selection
// row by row before the new row takes it): each step leaves exactly the
// rows a user expects selected, and the status line counts them.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "app/mainform.h"
#include "tests/app/mainform_fixture.h"

using namespace morvtest;

namespace {

class ListSelectionTest : public TMainFormFixture {
 protected:
  HWND List() { return Form->FileList->Handle(); }
  void Click(int Row, WPARAM Keys = 0) {
    const LPARAM at = RowPoint(Form.get(), Row);
    SendMessageW(List(), WM_LBUTTONDOWN, MK_LBUTTON | Keys, at);
    SendMessageW(List(), WM_LBUTTONUP, Keys, at);
    Application->ProcessMessages();
  }
  // A key with Shift or Ctrl held as the keyboard state says.
  void Key(WORD Vk, BYTE Held = 0) {
    BYTE state[256] = {};
    GetKeyboardState(state);
    if (Held) state[Held] = 0x80;
    SetKeyboardState(state);
    SendMessageW(List(), WM_KEYDOWN, Vk, 1);
    SendMessageW(List(), WM_KEYUP, Vk, 0xC0000001);
    if (Held) state[Held] = 0;
    SetKeyboardState(state);
    Application->ProcessMessages();
  }
};

}  // namespace

TEST_F(ListSelectionTest, ClicksAndKeysSelectTheSameRowsOnSmallAndLargeLists) {
  for (const int n : {20, 50000}) {
    SCOPED_TRACE(std::to_string(n) + " entries");
    const std::string name = "t" + std::to_string(n) + ".zip";
    ASSERT_EQ(RunPeer("cd '" + FHost + "' && python3 -c \"\nimport zipfile\nz=zipfile.ZipFile('" + name +
                      "','w')\nfor i in range(" + std::to_string(n) + "):\n  z.writestr('f%05d.txt' % i, b'%d' % i)\n"
                      "z.close()\n\""),
              0);
    SortOrder = 8;
    Open(FDir + "\\" + name);
    ASSERT_EQ(FileCount, n);
    struct TStep {
      const char* What;
      std::function<void()> Do;
      std::vector<int> Selected;
    };
    const int last = n - 1;
    const TStep steps[] = {
        {"click row 5", [&] { Click(5); }, {5}},
        {"Down", [&] { Key(VK_DOWN); }, {6}},
        {"Shift+Down", [&] { Key(VK_DOWN, VK_SHIFT); }, {6, 7}},
        {"Down", [&] { Key(VK_DOWN); }, {8}},
        {"Ctrl+click row 2", [&] { Click(2, MK_CONTROL); }, {2, 8}},
        {"click row 4", [&] { Click(4); }, {4}},
        {"Up", [&] { Key(VK_UP); }, {3}},
        {"End", [&] { Key(VK_END); }, {last}},
        {"Down on the last row", [&] { Key(VK_DOWN); }, {last}},
        {"Home", [&] { Key(VK_HOME); }, {0}},
        {"Select All, then click row 3",
         [&] {
           Form->SetRowSelected(-1, true);
           Form->ShowSelectionStatus();
           Click(3);
         },
         {3}},
    };
    for (const TStep& s : steps) {
      SCOPED_TRACE(s.What);
      s.Do();
      EXPECT_EQ(Form->SelectedRows(), s.Selected);
      const std::string want = s.Selected.size() == 1 ? "Selected 1 file" : "Selected 2 files";
      EXPECT_EQ(Form->SPanel1->Caption().rfind(want, 0), 0u) << Form->SPanel1->Caption();
    }
    Form->CloseArchiveClick(nullptr);
  }
}
