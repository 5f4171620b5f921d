// The program's boxes answered from the keyboard, where its windows open,
// and the converter's output name as the user typed it.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "app/entrytable.h"
#include "app/mainform.h"
#include "app/utils.h"
#include "dialogs/arcconvform.h"
#include "dialogs/renameform.h"
#include "framework/ui/testdriver.h"
#include "framework/ui/winapi.h"
#include "tests/app/mainform_fixture.h"
#include "tests/support/testsupport.h"

using namespace morvtest;

namespace {

class KeysAndPlacesTest : public TMainFormFixture {};

// A letter typed where the keyboard is, as a user types it.
void Type(HWND Box, wchar_t Letter) {
  HWND focus = GetFocus();
  HWND target = focus && (focus == Box || IsChild(Box, focus)) ? focus : Box;
  PostMessageW(target, WM_CHAR, Letter, 1);
}

}  // namespace

// "y" and "n" (either case) answer the program's Yes/No boxes, as they do
// the system's.
TEST_F(KeysAndPlacesTest, YesNoBoxesTakeTheirLetters) {
  const struct {
    wchar_t Letter;
    TMsgDlgButtons Buttons;
    int Result;
  } cases[] = {
      {L'y', mbYes | mbNo, mrYes}, {L'n', mbYes | mbNo, mrNo}, {L'N', mbYes | mbNo, mrNo},
      {L'Y', mbYes | mbNo | mbCancel, mrYes}, {L'n', mbYes | mbNo | mbCancel, mrNo},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(int(c.Letter)) + " " + std::to_string(int(c.Buttons)));
    UiDriver::TModalAnswerer answer;
    std::chrono::steady_clock::time_point typed;
    answer.Then([&](HWND Box, TCustomForm* F) {
      if (!F || !UiDriver::FindComponent(F, "Message")) return false;
      Type(Box, c.Letter);
      typed = std::chrono::steady_clock::now();
      return true;
    });
    // A box the letter left up is closed, for the test to say so.
    answer.Then([&](HWND, TCustomForm* F) {
      if (!F || !UiDriver::FindComponent(F, "Message") ||
          std::chrono::steady_clock::now() - typed < std::chrono::milliseconds(Patient(10000)))
        return false;
      F->SetModalResult(mrIgnore);
      return true;
    });
    EXPECT_EQ(AppMessageBox("Include Quillon on the Desktop?", mtConfirmation, c.Buttons), c.Result);
  }
}

// The Rename window opens over the main window, wherever that stands.
TEST_F(KeysAndPlacesTest, RenameWindowOpensOverTheMainWindow) {
  ASSERT_EQ(RunPeer("cd '" + FHost + "' && echo x > a.txt && zip -q r.zip a.txt"), 0);
  Open(FDir + "\\r.zip");
  for (const auto& [left, top] : {std::pair{300, 200}, std::pair{40, 60}}) {
    Form->SetBounds(left, top, 640, 440);
    SelectOnlyRow(Form.get(), 0);
    TRenameFForm d(nullptr);
    d.Show();
    Application->ProcessMessages();
    RECT main{}, rename{};
    GetWindowRect(Form->Handle(), &main);
    GetWindowRect(d.Handle(), &rename);
    EXPECT_NEAR((rename.left + rename.right) / 2, (main.left + main.right) / 2, 2);
    EXPECT_NEAR((rename.top + rename.bottom) / 2, (main.top + main.bottom) / 2, 2);
    d.Close();
    Application->ProcessMessages();
  }
}

// An output the user typed keeps its extension when that already names the
// chosen type (".lzh" for LHA, ".jar" for Zip, ".gz" for TGZ); another type
// gives it that type's extension.
TEST_F(KeysAndPlacesTest, ConverterKeepsATypedExtensionOfTheChosenType) {
  TARCConvForm d(nullptr);
  d.Show();
  Application->ProcessMessages();
  UiDriver::SetValue(d.Edit1, FDir + "\\in.zip");
  const struct {
    const char* Typed;
    int Type;
    const char* After;
  } cases[] = {
      {"target.lzh", 2, "target.lzh"}, {"target.lha", 2, "target.lha"}, {"target.jar", 3, "target.jar"},
      {"target.gz", 5, "target.gz"},   {"target.lzh", 3, "target.ZIP"}, {"target.zip", 2, "target.LHA"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.Typed) + " " + std::to_string(c.Type));
    UiDriver::SetValue(d.RadioGroup1, c.Type == 0 ? "1" : "0");
    UiDriver::SetValue(d.Edit2, FDir + "\\" + c.Typed);
    UiDriver::SetValue(d.RadioGroup1, std::to_string(c.Type));
    Application->ProcessMessages();
    EXPECT_EQ(d.Edit2->Text(), FDir + "\\" + c.After);
  }
  d.Close();
}
