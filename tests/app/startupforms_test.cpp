// The start-up routine of the main window, run as the first activation runs
// it: which windows come up, in which order, and which archive opens.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/mainform.h"
#include "app/settings.h"
#include "app/startup.h"
#include "framework/ui/testdriver.h"
#include "tests/app/classes_fixture.h"
#include "tests/app/mainform_fixture.h"

using namespace morvtest;

namespace {

TEST(StartupDecisions, TipAndOpeningFollowTheParameters) {
  struct TCase {
    std::vector<std::string> Params;
    bool Opens;
    bool Tip[3];  // TipOfTheDay 0, 1, 2
  };
  const TCase cases[] = {
      {{}, false, {true, true, false}},
      {{"C:\\a.zip"}, true, {true, false, false}},
      {{"C:\\A.TGZ"}, true, {true, false, false}},
      {{"C:\\setup.exe"}, true, {false, false, false}},
      {{"C:\\a.pk3"}, true, {false, false, false}},
      {{"C:\\notes.txt"}, false, {false, false, false}},
      // An unquoted path with a blank arrives as two words: nothing opens.
      {{"C:\\my", "zips\\a.zip"}, false, {false, false, false}},
      {{"-e", "C:\\a.zip"}, false, {false, false, false}},
  };
  for (const TCase& c : cases) {
    const std::string name = c.Params.empty() ? "(none)" : c.Params[0];
    EXPECT_EQ(OpensAtStartup(c.Params), c.Opens) << name;
    for (uint8_t tip = 0; tip < 3; ++tip) EXPECT_EQ(TipAtStartup(tip, c.Params), c.Tip[tip]) << name << " " << int(tip);
  }
}

class StartupRoutineTest : public TMainFormFixture {
 protected:
  void SetUp() override {
    TMainFormFixture::SetUp();
    if (IsSkipped()) return;
    FSaved = {AssociatedArchives, AssociateWithZipFiles, CheckForZipAssociation, TipOfTheDay, ShowOpenOnStartup};
    FParams = StartupParameters();
    AssociatedArchives = "11111111111111";
    AssociateWithZipFiles = 0;
    CheckForZipAssociation = 0;
    TipOfTheDay = 1;
    ShowOpenOnStartup = 0;
    // The first window of a fresh profile offers the shortcuts (the first
    // start's own tests answer it); which test of a run comes first must not
    // decide what these see.
    Form->ShortcutOfferPending = false;
  }
  void TearDown() override {
    if (!IsSkipped()) {
      Application->SetParams(FParams);
      AssociatedArchives = FSaved.Associated;
      AssociateWithZipFiles = FSaved.With;
      CheckForZipAssociation = FSaved.Check;
      TipOfTheDay = FSaved.Tip;
      ShowOpenOnStartup = FSaved.Open;
    }
    TMainFormFixture::TearDown();
  }
  // One activation; the captions of the windows it showed, in order. Every
  // window is answered: Yes to the association offer, Close on the tip,
  // Cancel in the open dialog.
  std::vector<std::string> Activate() {
    std::vector<std::string> shown;
    UiDriver::TModalAnswerer answer;
    for (int i = 0; i < 4; ++i)
      answer.Then([&](HWND Dialog, TCustomForm* F) {
        if (F) {
          shown.push_back(F->Caption());
          for (const char* b : {"YesBtn", "CloseButt", "OpenBtn"})
            if (auto* button = dynamic_cast<TButton*>(UiDriver::FindComponent(F, b))) {
              PostMessageA(button->Handle(), BM_CLICK, 0, 0);
              return true;
            }
          return false;
        }
        shown.push_back(UiDriver::WindowText(Dialog));
        PostMessageA(Dialog, WM_COMMAND, IDCANCEL, 0);
        return true;
      });
    Form->StartUpForms(nullptr);
    Application->ProcessMessages();
    return shown;
  }
  std::string MakeZip(const std::string& Name) {
    EXPECT_EQ(RunPeer("cd '" + FHost + "' && echo a > a.txt && zip -q '" + Name + "' a.txt && rm a.txt"), 0);
    return FDir + "\\" + Name;
  }

  classes::TClassesBackup FClasses;
  struct {
    std::string Associated;
    uint8_t With, Check, Tip, Open;
  } FSaved{};
  std::vector<std::string> FParams;
};

TEST_F(StartupRoutineTest, FirstActivationOffersAssociationThenTipThenOpenAndNeverAgain) {
  Application->SetParams({});
  ShowOpenOnStartup = 1;
  const std::vector<std::string> shown = Activate();
  ASSERT_EQ(shown.size(), 3u);
  EXPECT_EQ(shown[0], "Quillon");
  EXPECT_EQ(shown[1], "Quillon Tip of the Day");
  EXPECT_EQ(shown[2], "Open");
  // "Yes" associated every type the setting wants.
  EXPECT_EQ(AssociateWithZipFiles, 1);
  for (const TAssociatedExtension& E : AssociatedExtensions) EXPECT_EQ(classes::Default(E.Ext), "Quillon") << E.Ext;
  // The system fonts went onto the list, and the message font onto the
  // dialogs, those the window makes later included.
  EXPECT_EQ(Form->FileList->Font()->Name(), GetSystemFonts().IconFace);
  const std::string message = GetSystemFonts().MessageFace;
  ASSERT_FALSE(message.empty());
  std::string aboutFace = "(not shown)";
  {
    UiDriver::TModalAnswerer answer;
    answer.Then([&](HWND, TCustomForm* F) {
      if (!F) return false;
      aboutFace = F->Font()->Name();
      F->SetModalResult(mrCancel);
      return true;
    });
    Form->AboutClick(nullptr);  // made on first use
    Application->ProcessMessages();
  }
  EXPECT_EQ(aboutFace, message);

  // Later activations (a dialog closed, the user came back) show nothing.
  EXPECT_TRUE(Activate().empty());
}

// A job process runs the fonts and the association steps before its job:
// the file type is registered, a mismatch offers nothing, and the window's
// own start-up finds those steps spent.
TEST_F(StartupRoutineTest, JobProcessRunsTheFontAndAssociationStepsWithoutTheOffer) {
  Application->SetParams({"-e", FDir + "\\x.zip"});
  Form->FileList->Font()->SetName("Courier New");
  int shown = 0;
  {
    UiDriver::TModalAnswerer answer;
    answer.Then([&](HWND Dialog, TCustomForm* F) {
      ++shown;
      if (F) F->SetModalResult(mrCancel);
      else PostMessageA(Dialog, WM_COMMAND, IDCANCEL, 0);
      return true;
    });
    RunStartupStepsForJob();
    Application->ProcessMessages();
  }
  EXPECT_EQ(shown, 0) << "no association offer for a job";
  EXPECT_EQ(Form->FileList->Font()->Name(), GetSystemFonts().IconFace);
  EXPECT_EQ(classes::Default("Quillon"), "Quillon file");
  EXPECT_EQ(AssociateWithZipFiles, 0);
  EXPECT_FALSE(classes::Default(".zip").has_value()) << "nothing is associated unasked";
  EXPECT_EQ(StartupDone, 1);
  EXPECT_EQ(AssociationCheckPending, 0);
}

TEST_F(StartupRoutineTest, OneArchiveParameterOpensItAsStoredOnDiskWithoutTheTip) {
  const std::string stored = MakeZip("MiXed Case.ZIP");
  // The user typed it in another case; the name shown keeps the disk's.
  Application->SetParams({FDir + "\\mixed case.zip"});
  CheckForZipAssociation = 1;
  EXPECT_TRUE(Activate().empty()) << "no tip with \"Show tip at startup if not opening Zip file\"";
  EXPECT_EQ(ArchiveName, stored);
  EXPECT_EQ(FileCount, 1);
  Form->CloseArchiveClick(nullptr);

  // "Always show tips" shows it over the opened archive.
  StartupDone = 0;
  AssociationCheckPending = 1;
  TipOfTheDay = 0;
  EXPECT_EQ(Activate(), std::vector<std::string>{"Quillon Tip of the Day"});
  EXPECT_EQ(ArchiveName, stored);
}

TEST_F(StartupRoutineTest, PathSplitAtItsBlankOpensNothing) {
  MakeZip("a b.zip");
  Application->SetParams({FDir + "\\a", "b.zip"});
  CheckForZipAssociation = 1;
  EXPECT_TRUE(Activate().empty());
  EXPECT_TRUE(ArchiveName.empty());
}

}  // namespace
