// Every extraction the window starts on its own (virus scan, opening an
// entry, View, dragging out, Install) holds the window's commands while it
// runs, as Extract, Add and Test do, and gives them back afterwards, also
// when it failed.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/dragout.h"
#include "app/mainform.h"
#include "app/operation.h"
#include "app/settings.h"
#include "app/shellrun.h"
#include "app/utils.h"
#include "framework/core/sysutils.h"
#include "framework/ui/testdriver.h"
#include "tests/app/mainform_fixture.h"
#include "tests/support/testsupport.h"

using namespace morvtest;

namespace {

// What the window's commands looked like once, while an extraction ran.
struct TCommandState {
  // Seen stays false unless the watcher's check found FZipRunning set. The other fields start
  // true, the opposite of a held window, so they read false only when copied during a run.
  bool Seen = false;
  bool FileMenu = true, ActionsMenu = true, Toolbar = true, Popup = true, LedOn = true;
};

class BusyCommandsTest : public TMainFormFixture {
 protected:
  void SetUp() override {
    // A skipped SetUp returns before anything is saved, which is why TearDown restores settings
    // only when IsSkipped() is false.
    if (!UiDriver::DisplayAvailable()) GTEST_SKIP() << "no display (run under xvfb-run)";
    CoInitialize(nullptr);
    TMainFormFixture::SetUp();
    // The four strings are saved by position (Temp, VirusScanProgram, VirusScanParameters,
    // Viewer), and TearDown puts them back by the same indexes 0 to 3, so the order must match.
    FSaved = {Temp, VirusScanProgram, VirusScanParameters, Viewer};
    FSavedShow = ShowViewDialog;
    FSavedMode = LastViewMode;
    Temp = FDir + "\\tmp\\";
    ForceDirectories(FDir + "\\tmp");
    // Shell opens report success without starting anything, so Open and View finish after their
    // extraction.
    ShellOpenHandler = [](const std::string&, const std::string&, const std::string&, int) { return true; };
    // A drag is answered with cancel and no drop effect, so the drag-out path ends once its
    // extraction is done.
    DoDragDropHandler = [](IDataObject*, IDropSource*, DWORD, DWORD* Effect) {
      *Effect = DROPEFFECT_NONE;
      return DRAGDROP_S_CANCEL;
    };
    // Every box text is recorded and answered Yes. The virus-scan and Install cases count these
    // texts, so Boxes is cleared before each of them.
    AppMessageBoxHandler = [this](const std::string& Text, TMsgDlgType, TMsgDlgButtons) {
      Boxes.push_back(Text);
      return int(mrYes);
    };
    // Big enough that the extraction takes several ticks of the watcher.
    ASSERT_EQ(RunPeer("cd '" + FHost + "' && head -c 48000000 /dev/urandom > big.bin && echo small > a.txt && "
                      "zip -q -0 t.zip big.bin a.txt"),
              0);
    Open(FDir + "\\t.zip");
  }
  void TearDown() override {
    if (!IsSkipped()) {
      ShellOpenHandler = nullptr;
      DoDragDropHandler = nullptr;
      AppMessageBoxHandler = nullptr;
      Temp = FSaved[0];
      VirusScanProgram = FSaved[1];
      VirusScanParameters = FSaved[2];
      Viewer = FSaved[3];
      ShowViewDialog = FSavedShow;
      LastViewMode = FSavedMode;
    }
    TMainFormFixture::TearDown();
    CoUninitialize();
  }
  // Linear search of the visible rows by name. It returns -1 when the name is missing, which the
  // test asserts against before using the row.
  int RowOf(const std::string& Name) {
    for (int r = 0; r < FileCount; ++r)
      if (FileTable[size_t(r)].Name == Name) return r;
    return -1;
  }
  // Runs Start and, once its Zip extraction is under way, notes the state of
  // the commands.
  TCommandState WhileRunning(const std::function<void()>& Start) {
    TCommandState state;
    // The check copies the commands only once FZipRunning is set; until then it returns false and
    // records nothing.
    UiDriver::TModalAnswerer watch(10);
    watch.Then(
        [&](HWND, TCustomForm*) {
          if (!Form->FZipRunning) return false;
          state.Seen = true;
          state.FileMenu = Form->File1->Enabled();
          state.ActionsMenu = Form->Actions1->Enabled();
          state.Toolbar = Form->ToolbarPanel->Enabled();
          state.Popup = Form->FileList->PopupMenu() != nullptr;
          state.LedOn = Form->LedOn->LedOn();
          return true;
        },
        false);
    // Start runs the action; ProcessMessages then handles what is still queued before the caller
    // looks at the commands again.
    Start();
    Application->ProcessMessages();
    return state;
  }
  void ExpectRefusedThenBack(const TCommandState& S, const char* Path) {
    SCOPED_TRACE(Path);
    // ASSERT leaves only this helper, so a path that was never seen still lets the later paths
    // run; SCOPED_TRACE names which path failed.
    ASSERT_TRUE(S.Seen) << "the extraction ended before it was looked at";
    EXPECT_FALSE(S.FileMenu);
    EXPECT_FALSE(S.ActionsMenu) << "Extract, Add, Delete and Test are reachable";
    EXPECT_FALSE(S.Toolbar) << "the toolbar's Extract, Add, Delete and Test buttons are reachable";
    EXPECT_FALSE(S.Popup) << "the list's pop-up menu offers Extract and Delete";
    EXPECT_FALSE(S.LedOn);
    // Afterwards everything is back.
    EXPECT_TRUE(Form->File1->Enabled());
    EXPECT_TRUE(Form->Actions1->Enabled());
    EXPECT_TRUE(Form->ToolbarPanel->Enabled());
    EXPECT_TRUE(Form->LedOn->LedOn());
    EXPECT_FALSE(BusyState());
  }
  std::vector<std::string> FSaved;
  uint8_t FSavedShow = 0, FSavedMode = 0;
  std::vector<std::string> Boxes;
};

TEST_F(BusyCommandsTest, ExtractionsTheWindowStartsHoldItsCommands) {
  // The large entry keeps each extraction running for several ticks of the watcher.
  const int big = RowOf("big.bin");
  ASSERT_GE(big, 0);

  ExpectRefusedThenBack(WhileRunning([&] { PressEnterOn(Form.get(), big); }), "open entry");

  // View settings changed here are put back from FSavedShow, FSavedMode and FSaved[3] in TearDown.
  ShowViewDialog = 0;
  LastViewMode = 2;
  Viewer = "c:\\tools\\myview.exe";
  ExpectRefusedThenBack(WhileRunning([&] {
                          SelectOnlyRow(Form.get(), big);
                          Form->ViewClick(nullptr);
                        }),
                        "view");

  ExpectRefusedThenBack(WhileRunning([&] {
                          SelectOnlyRow(Form.get(), big);
                          // A left-button move over the selected row starts the drag-out
                          // extraction; the stubbed drag then cancels.
                          Form->FileListMouseMove(ssLeft);
                        }),
                        "drag out");

  // The scanner batch file exits 0 at once with no parameters, so exactly one box is expected,
  // starting with the completion text (rfind at 0).
  VirusScanProgram = FDir + "\\scanner.bat";
  WriteFile(VirusScanProgram, std::string("@exit /b 0\r\n"));
  VirusScanParameters = "";
  Boxes.clear();
  ExpectRefusedThenBack(WhileRunning([&] { Form->VirusScan->Click(); }), "virus scan");
  ASSERT_EQ(Boxes.size(), 1u);
  EXPECT_EQ(Boxes[0].rfind("Virus scanning operation complete.", 0), 0u) << Boxes[0];

  // Install: the package taken out whole, its setup program (a program
  // that ends at once) started, and the folder deleted at the Yes.
  const std::string setup = std::string(MORV_BINARY_DIR) + "/shellext-standin/morv.exe";
  ASSERT_TRUE(FileExists(LocalPath(setup))) << "the stand-in program is not built";
  ASSERT_EQ(RunPeer("cd '" + FHost + "' && cp '" + setup + "' setup.exe && zip -q -0 pkg.zip setup.exe big.bin"), 0);
  // Automatic installation is turned off for Install and restored right after the click.
  const int32_t offer = AutomaticPackageInstallation;
  AutomaticPackageInstallation = 0;
  // The first archive is closed before pkg.zip is opened, so the Install path acts on the package.
  Form->CloseArchiveClick(nullptr);
  Open(FDir + "\\pkg.zip");
  Boxes.clear();
  ExpectRefusedThenBack(WhileRunning([&] { Form->InstallItem->Click(); }), "install");
  AutomaticPackageInstallation = offer;
  ASSERT_EQ(Boxes.size(), 1u);
  EXPECT_NE(Boxes[0].find("Installation started..."), std::string::npos) << Boxes[0];
}

}  // namespace
