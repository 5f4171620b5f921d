// What the main window shows of the loaded settings and of Configuration's
// changes, and the Help commands and home-page links when what they open is
// missing; the icon and the home-page shortcut shipped beside morv.exe.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/mainform.h"
#include "app/settings.h"
#include "dialogs/configform.h"
#include "dialogs/installform.h"
#include "framework/core/sysutils.h"
#include "framework/ui/extctrls.h"
#include "framework/ui/testdriver.h"
#include "tests/app/appcore_fixture.h"
#include "tests/app/classes_fixture.h"
#include "tests/app/mainform_fixture.h"
#include "tests/app/modalboxes.h"

using namespace morvtest;

namespace {

class SettingsShownTest : public TMainFormFixture {
 protected:
  void TearDown() override {
    TMainFormFixture::TearDown();
    // The next tests start from a first run, not from what these stored.
    SetDefaultSettings();
    apptest::DeleteTree("Software\\Quillon");
    apptest::DeleteTree("Software\\MORV");
  }
  TMenuItem* Item(const std::string& Name) { return UiDriver::Find<TMenuItem>(Form.get(), Name); }
  // Configuration's OK associates the archive types.
  classes::TClassesBackup FClasses;
};

TEST_F(SettingsShownTest, LoadedViewSettingsCheckTheirItems) {
  for (uint8_t on : {0, 1}) {
    SCOPED_TRACE(int(on));
    ViewToolbar = ViewStatusLine = AsWebPage = on;
    SaveSettings();
    ViewToolbar = ViewStatusLine = AsWebPage = 9;
    LoadSettings();
    EXPECT_EQ(Item("Toolbar1")->Checked(), on == 1);
    EXPECT_EQ(Item("StatusBar1")->Checked(), on == 1);
    EXPECT_EQ(Item("asWebPage")->Checked(), on == 1);
    EXPECT_EQ(Form->ToolbarPanel->Visible(), on == 1);
    EXPECT_EQ(Form->StatusLine->Visible(), on == 1);
    EXPECT_EQ((Form->FileList->ExtendedStyles() & LVXBit(lvxOneClickActivate)) != 0, on == 1);
    // The item's click goes on from the state shown.
    UiDriver::ClickMenu(Form.get(), Item("Toolbar1"));
    EXPECT_EQ(ViewToolbar, on == 1 ? 0 : 1);
    EXPECT_EQ(Item("Toolbar1")->Checked(), on == 0);
    EXPECT_EQ(Form->ToolbarPanel->Visible(), on == 0);
  }
}

TEST_F(SettingsShownTest, ScannerSetInConfigurationServesTheOpenArchive) {
  ASSERT_EQ(RunPeer("cd '" + FHost + "' && echo a > a.txt && zip -q s.zip a.txt"), 0);
  VirusScanProgram.clear();
  Open(FDir + "\\s.zip");
  EXPECT_FALSE(Form->VirusScan->Enabled());
  UiDriver::ClickMenu(Form.get(), Item("Configuration"));
  Application->ProcessMessages();
  TConfigurationForm* d = Form->ConfigurationForm;
  ASSERT_TRUE(d && d->Visible());
  UiDriver::SetValue(d->ScanProgram, Application->ExeName());
  UiDriver::Click(d->OKButt);
  Application->ProcessMessages();
  EXPECT_EQ(VirusScanProgram, Application->ExeName());
  EXPECT_TRUE(Form->VirusScan->Enabled()) << "without opening the archive again";
  EXPECT_TRUE(Form->ToolButtons[9]->Enabled());
  Form->CloseArchiveClick(nullptr);
}

// This test program's folder holds neither the help file nor the home-page
// shortcut: each command says which file it misses.
TEST_F(SettingsShownTest, HelpAndHomePageSayWhatIsMissing) {
  const std::string folder = ExtractFilePath(Application->ExeName());
  const std::string help = "The help file MORV.CHM is not in " + folder + ".";
  const std::string link = "The home page shortcut " + folder + "Visit Quillon's Home Page.url is missing.";
  struct TCase {
    const char* Item;
    std::string Text;
  } cases[] = {{"Contents", help},
               {"BriefTutorial", help},
               {"FrequentlyAskedQuestions", help},
               {"QuillonHomePage", link}};
  for (const TCase& c : cases) {
    TBoxes boxes(mrOk, 1);
    UiDriver::ClickMenu(Form.get(), Item(c.Item));
    Application->ProcessMessages();
    EXPECT_EQ(boxes.Texts, std::vector<std::string>{c.Text}) << c.Item;
  }

  // The install window's logo is the program's icon, and a click on it goes
  // to the home page.
  std::vector<std::string> texts;
  UiDriver::TModalAnswerer answer;
  answer.Then([&](HWND, TCustomForm* F) {
    if (!F || F->Caption() != "Quillon Automatic Package Installation") return false;
    auto* logo = UiDriver::Find<TImage>(F, "Logo");
    EXPECT_EQ(logo->Picture()->Width(), 48);
    const LPARAM at = MAKELPARAM(logo->Left() + 10, logo->Top() + 10);
    PostMessageA(F->Handle(), WM_LBUTTONDOWN, MK_LBUTTON, at);
    PostMessageA(F->Handle(), WM_LBUTTONUP, 0, at);
    return true;
  });
  answer.Then([&](HWND, TCustomForm* F) {
    if (!F || F->Caption() != "Quillon 2000") return false;
    texts.push_back(UiDriver::Find<TLabel>(F, "Message")->Caption());
    F->SetModalResult(mrOk);
    return true;
  });
  answer.PressButton("OpenBtn");
  Form->ShowInstallOffer();
  Application->ProcessMessages();
  EXPECT_TRUE(answer.Done());
  EXPECT_EQ(texts, std::vector<std::string>{link});
}

TEST(ShippedFiles, IconAndHomePageShortcutLieBesideTheProgram) {
  const std::string folder = LocalPath(std::string(MORV_BINARY_DIR) + "/app/");
  if (!FileExists(folder + "morv.exe")) GTEST_SKIP() << "morv.exe not built";
  const std::vector<uint8_t> url = ReadFile(folder + "Visit Quillon's Home Page.url");
  const std::string text(url.begin(), url.end());
  EXPECT_EQ(text.rfind("[InternetShortcut]\r\n", 0), 0u) << text;
  EXPECT_NE(text.find("\r\nURL=http://"), std::string::npos) << text;
  for (int size : {16, 32, 48}) {
    HANDLE icon = LoadImageA(nullptr, (folder + "morv.ico").c_str(), IMAGE_ICON, size, size, LR_LOADFROMFILE);
    EXPECT_NE(icon, nullptr) << size;
    if (icon) DestroyIcon(static_cast<HICON>(icon));
  }
  // The program's first icon, the one the shell shows, is its own.
  HMODULE exe = LoadLibraryExA((folder + "morv.exe").c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
  ASSERT_NE(exe, nullptr);
  EXPECT_NE(FindResourceA(exe, "MAINICON", MAKEINTRESOURCEA(14)), nullptr);
  FreeLibrary(exe);
  HICON first = ExtractIconA(GetModuleHandleA(nullptr), (folder + "morv.exe").c_str(), 0);
  EXPECT_GT(reinterpret_cast<INT_PTR>(first), 1);
  if (reinterpret_cast<INT_PTR>(first) > 1) DestroyIcon(first);
}

}  // namespace
