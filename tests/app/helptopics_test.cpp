// Every Help command and Help button, with the built help file beside the
// program and a recording stand-in registered as the viewer of ".chm": the
// viewer is started with the help file and the command's page, and that page
// is in the file.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/mainform.h"
#include "app/utils.h"
#include "dialogs/addform.h"
#include "dialogs/checkoutform.h"
#include "dialogs/configform.h"
#include "dialogs/deleteform.h"
#include "dialogs/dragform.h"
#include "dialogs/extractform.h"
#include "framework/core/sysutils.h"
#include "framework/ui/testdriver.h"
#include "tests/app/mainform_fixture.h"
#include "tests/support/testsupport.h"

#include <shlwapi.h>

namespace morvtest {
namespace {

// Copied beside the program in SetUp, and deleted again in TearDown.
const std::string BuiltHelp = std::string(MORV_BINARY_DIR) + "/product/MORV.CHM";
// Registered below as the program that opens ".chm"; the start it records is read back from
// FRecord by TakeStandInStart.
const std::string Viewer = std::string(MORV_BINARY_DIR) + "/shellext-standin/morv.exe";
// Deleted and recreated in every SetUp and deleted again in TearDown, so no earlier run's values
// remain.
const char* const ClassesKey = "Software\\MorvTest\\HelpClasses";

// Creates Key if needed and writes Value as its unnamed default value; the size counts the closing
// NUL that REG_SZ data carries. A failed ASSERT here returns only from this helper, not from the
// test.
void SetDefault(HKEY Root, const std::string& Key, const std::string& Value) {
  HKEY k = nullptr;
  ASSERT_EQ(RegCreateKeyExA(Root, Key.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &k, nullptr), ERROR_SUCCESS) << Key;
  RegSetValueExA(k, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(Value.c_str()), DWORD(Value.size() + 1));
  RegCloseKey(k);
}

class HelpTopicsTest : public TMainFormFixture {
 protected:
  void SetUp() override {
    TMainFormFixture::SetUp();
    if (IsSkipped()) return;
    ASSERT_TRUE(FileExists(LocalPath(BuiltHelp))) << "the product folder's help file is not built";
    ASSERT_TRUE(FileExists(LocalPath(Viewer))) << "the recording stand-in is not built";
    FCopy = ProgramFolder() + "MORV.CHM";
    // FALSE lets the copy overwrite a help file left from an earlier run.
    ASSERT_TRUE(CopyFileA(LocalPath(BuiltHelp).c_str(), FCopy.c_str(), FALSE));
    // A class registry of this process only: the prefix's own viewer of
    // ".chm" stays as it is for every other program.
    SHDeleteKeyA(HKEY_CURRENT_USER, ClassesKey);
    // Full access because this key becomes the process's class root and sub-keys are created under
    // it.
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, ClassesKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &FClasses, nullptr),
              ERROR_SUCCESS);
    SetDefault(FClasses, ".chm", "MorvTest.HelpFile");
    SetDefault(FClasses, "MorvTest.HelpFile\\shell\\open\\command", "\"" + LocalPath(Viewer) + "\" \"%1\"");
    // From here on, every lookup this process makes in HKEY_CLASSES_ROOT reads FClasses instead.
    ASSERT_EQ(RegOverridePredefKey(HKEY_CLASSES_ROOT, FClasses), ERROR_SUCCESS);
    FRecord = FDir + "\\viewer.txt";
    SetEnvironmentVariableA("MORV_STANDIN_RECORD", FRecord.c_str());
    std::string out;
    // The page list is kept in FListed, and each case's topic is looked up in it.
    ASSERT_EQ(RunPeer("chmls -n list '" + BuiltHelp + "'", &out), 0);
    FListed = out;
  }
  void TearDown() override {
    // The override is undone before FClasses is closed, the reverse of the order in SetUp.
    RegOverridePredefKey(HKEY_CLASSES_ROOT, nullptr);
    if (FClasses) RegCloseKey(FClasses);
    SHDeleteKeyA(HKEY_CURRENT_USER, ClassesKey);
    SetEnvironmentVariableA("MORV_STANDIN_RECORD", nullptr);
    if (Form) Form->CloseArchiveClick(nullptr);
    TMainFormFixture::TearDown();
    // The other tests see this program's folder without a help file.
    if (!FCopy.empty()) DeleteFileA(FCopy.c_str());
  }
  // How the viewer was started; nothing when it was not started within the time.
  std::optional<TStandInStart> ViewerStart() {
    std::optional<TStandInStart> start;
    // Polls for up to 60000 ms; the assignment inside the condition keeps the last read, so start
    // stays empty when nothing was recorded.
    UiDriver::WaitFor([&] { return (start = TakeStandInStart(FRecord)).has_value(); }, 60000);
    return start;
  }
  TControl* Button(TComponent* Dialog, const std::string& Name) { return UiDriver::Find<TControl>(Dialog, Name); }
  // Clicks a modal window's button (its window opened by Open), then closes it.
  void ClickInModal(const std::function<void()>& Open, const std::string& Name) {
    UiDriver::TModalAnswerer answer;
    // Returning false leaves a window without a component called Name unanswered; after the click,
    // mrCancel ends the modal loop.
    answer.Then([&](HWND, TCustomForm* F) {
      if (!F || !UiDriver::FindComponent(F, Name)) return false;
      UiDriver::Click(Button(F, Name));
      F->SetModalResult(mrCancel);
      return true;
    });
    Open();
    Application->ProcessMessages();
    // Done is checked only after Open returns, that is, once the modal window has closed.
    EXPECT_TRUE(answer.Done()) << Name;
  }
  // Clicks a modeless window's button, then closes it.
  void ClickInShown(TCustomForm* Dialog, const std::string& Name) {
    ASSERT_NE(Dialog, nullptr) << Name;
    ASSERT_TRUE(Dialog->Visible()) << Name;
    UiDriver::Click(Button(Dialog, Name));
    Dialog->Close();
    Application->ProcessMessages();
  }
  std::string FCopy, FRecord, FListed;
  HKEY FClasses = nullptr;
};

TEST_F(HelpTopicsTest, EachHelpCommandStartsTheViewerAtItsPage) {
  // A one-entry archive with row 0 selected, so the Extract and Delete dialogs have something to
  // act on.
  ASSERT_EQ(RunPeer("cd '" + FHost + "' && seq 1 300 > a.txt && zip -q t.zip a.txt && rm a.txt"), 0);
  Open(FDir + "\\t.zip");
  Form->SetRowSelected(0, true);
  Form->ShowSelectionStatus();
  TMainForm* F = Form.get();
  // Each returned closure looks its menu item up by name only when it is run.
  auto menu = [F](const char* Name) {
    return [F, Name] { UiDriver::ClickMenu(F, UiDriver::Find<TMenuItem>(F, Name)); };
  };
  const struct {
    const char* Command;
    std::function<void()> Click;
    const char* Topic;
  } cases[] = {
      {"Help Contents", menu("Contents"), "index.html"},
      {"Help Brief Tutorial", menu("BriefTutorial"), "tutor.html"},
      {"Help Frequently Asked Questions", menu("FrequentlyAskedQuestions"), "faq.html"},
      {"toolbar Help", [F] { F->ToolButtons[12]->OnClick(F->ToolButtons[12]); }, "index.html"},
      {"F1 in the entry list", [F] { UiDriver::PressKey(F->FileList, VK_F1); }, "index.html"},
      {"Add", [this, F] { F->AddButtonClick(nullptr); ClickInShown(F->AddForm, "HelpButt"); },
       "addfiles.html"},
      {"Extract",
       [this, F] {
         F->ExtractButtonClick(nullptr);
         ClickInShown(F->ExtractForm, "HelpButt");
       },
       "extractfiles.html"},
      {"Delete",
       [this, F] {
         F->DeleteClick(nullptr);
         ClickInShown(F->DeleteForm, "HelpButt");
       },
       "deletefiles.html"},
      {"Drag and Drop",
       [this, F] {
         F->FileDrag1Drop({FDir + "\\dropped.txt"});
         ClickInShown(F->DragForm, "HelpButt");
       },
       "dragdrop04.html"},
      {"Configuration",
       [this, F] {
         F->ConfigurationClick(nullptr);
         ClickInShown(F->ConfigurationForm, "HelpButt");
       },
       "configuration.html"},
      {"CheckOut",
       [this, F] {
         F->CheckoutFClick(nullptr);
         ClickInShown(F->CheckOutForm, "HelpButt");
       },
       "checkout.html"},
      {"Self-extractor", [this, F] { ClickInModal([F] { UiDriver::ClickMenu(F, UiDriver::Find<TMenuItem>(F, "MakeExeFile")); }, "HelpButt"); },
       "sfxoperations.html"},
      {"About FAQ", [this, F] { ClickInModal([F] { F->AboutClick(nullptr); }, "FAQButt"); }, "faq.html"},
      {"About Thanks to", [this, F] { ClickInModal([F] { F->AboutClick(nullptr); }, "AckButt"); }, "startup2.html"},
  };
  // Written before the loop, since the Drag and Drop case drops this file.
  WriteFile(FDir + "\\dropped.txt", std::string("dropped\r\n"));
  const std::string folder = ExcludeTrailingBackslash(ProgramFolder());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Command);
    c.Click();
    const std::optional<TStandInStart> start = ViewerStart();
    ASSERT_TRUE(start) << "the viewer was not started";
    // For Contents this is the program folder followed by "MORV.CHM::/index.html".
    const std::string parameter = ProgramFolder() + "MORV.CHM::/" + c.Topic;
    const std::string& line = start->CommandLine;
    // The registered program, then the help file at the page.
    EXPECT_TRUE(line.size() > parameter.size() && line.compare(line.size() - parameter.size(), parameter.size(), parameter) == 0 &&
                line[line.size() - parameter.size() - 1] == ' ')
        << line;
    EXPECT_NE(AnsiLowerCase(line).find(AnsiLowerCase(LocalPath(Viewer))), std::string::npos) << line;
    EXPECT_EQ(AnsiLowerCase(start->Folder), AnsiLowerCase(folder));
    EXPECT_EQ(start->Show, SW_SHOWNORMAL);
    // chmls prints each page as "/<topic>" on a line of its own, so a topic with no such line is
    // not in the file.
    EXPECT_NE(FListed.find("/" + std::string(c.Topic) + "\n"), std::string::npos) << c.Topic << " is not in the help file";
    // The main window is enabled again, so no window opened by the case still holds it.
    EXPECT_TRUE(Form->Enabled());
  }
}

}  // namespace
}  // namespace morvtest
