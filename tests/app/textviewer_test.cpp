// The text viewer as the View command opens it: a read-only rich edit under
// its docked toolbar, keeping its font and place across a restart.
#include <gtest/gtest.h>

#include <string>

#include "app/mainform.h"
#include "app/settings.h"
#include "controls/commands/dock.h"
#include "controls/commands/linkedit.h"
#include "controls/commands/tbbutton.h"
#include "controls/commands/toolbar.h"
#include "controls/views/placement.h"
#include "dialogs/asciview.h"
#include "dialogs/viewform.h"
#include "framework/ui/registry.h"
#include "framework/ui/testdriver.h"
#include "framework/ui/winapi.h"
#include "tests/app/mainform_fixture.h"
#include "tests/support/testsupport.h"

// After the window layer's headers, which undefine the names it shares.
#include <richedit.h>

namespace morvtest {
namespace {

class TextViewerTest : public TMainFormFixture {
 protected:
  void SetUp() override {
    TRegistry().DeleteKey("\\" + DefaultRegistryKey() + "\\TAsciview");
    TMainFormFixture::SetUp();
    if (IsSkipped()) return;
    SavedShow = ShowViewDialog;
    SavedMode = LastViewMode;
    ShowViewDialog = 0;
    LastViewMode = 1;
  }
  void TearDown() override {
    ShowViewDialog = SavedShow;
    LastViewMode = SavedMode;
    TMainFormFixture::TearDown();
    TRegistry().DeleteKey("\\" + DefaultRegistryKey() + "\\TAsciview");
  }
  // The one entry of t.zip viewed through the View command in a window
  // started anew, as after a restart of the program.
  TAsciview* ViewEntry() {
    Open(FDir + "\\t.zip");
    Form->SetRowSelected(-1, false);
    Form->SetRowSelected(0, true);
    Form->ViewClick(nullptr);
    Application->ProcessMessages();
    return Form->ViewForm ? Form->ViewForm->Asciview : nullptr;
  }
  void Restart() {
    Form.reset();
    Application->ProcessMessages();
    Form.reset(new TMainForm(Application));
    // The new window loaded the stored settings; the test's own go back.
    OtherFoldersPolicy = 0;
    ShowViewDialog = 0;
    LastViewMode = 1;
    Form->SetExplorerStyle(false);
    Form->Show();
    Application->ProcessMessages();
  }
  uint8_t SavedShow = 0, SavedMode = 0;
};

TEST_F(TextViewerTest, ReadOnlyRichEditWithWorkingToolbarKeepsFontAndPlace) {
  // Past the rich edit's default limit of 64 K characters, with tabs.
  ASSERT_EQ(RunPeer("cd '" + FHost + "' && for i in $(seq 1 7000); do printf 'line %d\\tend\\n' $i; done > long.txt && "
                    "zip -q t.zip long.txt && rm long.txt"),
            0);
  TAsciview* a = ViewEntry();
  ASSERT_TRUE(a && a->Visible());
  EXPECT_EQ(a->Caption(), "View: long.txt");
  EXPECT_FALSE(Form->Enabled());

  // The first show, with nothing stored, is over the main window.
  const int dx = (a->Left() + a->Width() / 2) - (Form->Left() + Form->Width() / 2);
  const int dy = (a->Top() + a->Height() / 2) - (Form->Top() + Form->Height() / 2);
  EXPECT_LE(std::abs(dx), 2);
  EXPECT_LE(std::abs(dy), 2);

  // A plain-text rich edit of the system, read-only, holding the whole file.
  HWND edit = a->ViewPort->Handle();
  EXPECT_EQ(SendMessageW(edit, EM_GETTEXTMODE, 0, 0) & (TM_PLAINTEXT | TM_RICHTEXT), TM_PLAINTEXT);
  EXPECT_NE(GetWindowLongW(edit, GWL_STYLE) & ES_READONLY, 0);
  const std::string text = a->ViewPort->Text();
  EXPECT_NE(text.find("line 1\tend\r\nline 2\tend"), std::string::npos);
  EXPECT_NE(text.find("line 7000\tend"), std::string::npos);
  UiDriver::TypeText(a->ViewPort, "xyz");
  Application->ProcessMessages();
  EXPECT_EQ(a->ViewPort->Text(), text);

  // The toolbar is docked above the text and holds the three buttons and
  // the font combo.
  EXPECT_EQ(a->Toolbar->DockedTo(), a->Dock);
  EXPECT_LE(a->Dock->Top() + a->Dock->Height(), a->ViewPort->Top());
  for (TControl* c : std::initializer_list<TControl*>{a->SmallerButt, a->LargerButt, a->CopyButt, a->FontBox})
    EXPECT_EQ(c->Parent(), a->Toolbar) << c->Name();
  EXPECT_EQ(a->SmallerButt->Hint(), "Smaller Font");
  EXPECT_EQ(a->LargerButt->Hint(), "Larger Font");
  EXPECT_EQ(a->CopyButt->Hint(), "Copy");

  const int size = a->ViewPort->Font()->Size();
  UiDriver::Click(a->LargerButt);
  UiDriver::Click(a->LargerButt);
  UiDriver::Click(a->SmallerButt);
  Application->ProcessMessages();
  EXPECT_EQ(a->ViewPort->Font()->Size(), size + 1);
  CHARFORMATW cf = {};
  cf.cbSize = sizeof cf;
  SendMessageW(edit, EM_GETCHARFORMAT, SCF_DEFAULT, reinterpret_cast<LPARAM>(&cf));
  EXPECT_EQ(cf.yHeight, (size + 1) * 20);

  // Copy with no selection copies everything and leaves nothing selected.
  ASSERT_TRUE(OpenClipboard(nullptr));
  EmptyClipboard();
  CloseClipboard();
  UiDriver::Click(a->CopyButt);
  Application->ProcessMessages();
  EXPECT_EQ(a->ViewPort->SelLength(), 0);
  const std::string clip = ClipboardText();
  EXPECT_EQ(clip.substr(0, 22), "line 1\tend\r\nline 2\tend");
  EXPECT_NE(clip.find("line 7000\tend"), std::string::npos);

  // A TrueType face chosen in the combo (listed with its mark) becomes the
  // text's font, without the mark.
  ASSERT_GT(a->FontBox->Items()->Count(), 0);
  std::string face;
  int index = -1;
  for (int i = 0; i < a->FontBox->Items()->Count() && index < 0; ++i) {
    const std::string item = a->FontBox->Items()->Strings(i);
    if (item.size() > 1 && item.back() == '*' && item.substr(0, item.size() - 1) != a->ViewPort->Font()->Name()) {
      index = i;
      face = item.substr(0, item.size() - 1);
    }
  }
  ASSERT_GE(index, 0) << "no other TrueType face";
  a->FontBox->SetItemIndex(index);
  Application->ProcessMessages();
  EXPECT_EQ(a->FontBox->Text(), face);
  EXPECT_EQ(a->ViewPort->Font()->Name(), face);
  SendMessageW(edit, EM_GETCHARFORMAT, SCF_DEFAULT, reinterpret_cast<LPARAM>(&cf));
  EXPECT_EQ(Narrow(cf.szFaceName), face);

  // Moved and sized, then closed with Escape.
  a->SetBounds(40, 50, 480, 330);
  Application->ProcessMessages();
  const TRect placed = a->BoundsRect();
  SendMessageW(edit, WM_CHAR, 27, 0);
  Application->ProcessMessages();
  EXPECT_FALSE(a->Visible());
  EXPECT_TRUE(Form->Enabled());

  // The next start shows it with the same font in the same place.
  Restart();
  a = ViewEntry();
  ASSERT_TRUE(a && a->Visible());
  EXPECT_EQ(a->ViewPort->Font()->Name(), face);
  EXPECT_EQ(a->ViewPort->Font()->Size(), size + 1);
  EXPECT_EQ(a->FontBox->Text(), face);
  EXPECT_EQ(a->BoundsRect().left, placed.left);
  EXPECT_EQ(a->BoundsRect().top, placed.top);
  EXPECT_EQ(a->BoundsRect().right, placed.right);
  EXPECT_EQ(a->BoundsRect().bottom, placed.bottom);
  SaveScreenshot(a, "text-viewer");
  a->Close();
  Application->ProcessMessages();
}

}  // namespace
}  // namespace morvtest
