// The association and installation prompts, answered through their buttons,
// and the settings they leave.
#include <gtest/gtest.h>

#include "app/settings.h"
#include "dialogs/associateform.h"
#include "dialogs/installform.h"
#include "dialogs/prompttable.h"
#include "framework/ui/extctrls.h"
#include "framework/ui/stdctrls.h"
#include "framework/ui/testdriver.h"

using namespace UiDriver;

namespace {

class PromptTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!DisplayAvailable()) GTEST_SKIP() << "no display (run the tests under xvfb-run)";
    Saved = {AssociateWithZipFiles, CheckForZipAssociation, uint8_t(AutomaticPackageInstallation)};
  }
  void TearDown() override {
    AssociateWithZipFiles = Saved[0];
    CheckForZipAssociation = Saved[1];
    AutomaticPackageInstallation = Saved[2];
  }
  std::vector<uint8_t> Saved;
};

// Clicks a control of the modal form when it is up: the check box first
// when Tick is set, then the button.
void Answer(TModalAnswerer& A, const std::string& Check, const std::string& Button) {
  A.Then([Check, Button](HWND, TCustomForm* Form) {
    if (!Form) return false;
    if (!Check.empty()) Click(PromptControl<TCheckBox>(Form, Check));
    Click(PromptControl<TButton>(Form, Button));
    return true;
  });
}

TEST_F(PromptTest, AssociateAnswersSetTheTwoSettings) {
  struct {
    std::string Button;
    bool Never;
    int Result;
    uint8_t Associate, Check;
  } Cases[] = {
      {"YesBtn", false, mrYes, 1, 0},
      {"NoBtn", true, mrNo, 0, 1},
      {"YesBtn", true, mrYes, 1, 1},
  };
  for (const auto& C : Cases) {
    TAssociateForm Form(nullptr);
    EXPECT_EQ(Form.Caption(), "Quillon");
    AssociateWithZipFiles = 9;
    CheckForZipAssociation = 9;
    TModalAnswerer A;
    Answer(A, C.Never ? "NeverShow" : "", C.Button);
    EXPECT_EQ(Form.ShowModal(), C.Result) << C.Button;
    EXPECT_EQ(AssociateWithZipFiles, C.Associate) << C.Button;
    EXPECT_EQ(CheckForZipAssociation, C.Check) << C.Button;
  }
}

// The association question is answered by its buttons' letters, typed alone
// on the focused button or with Alt, as the system's boxes are; and it
// names the types its Yes associates (the "Associated Archives" setting),
// not Zip files alone.
TEST_F(PromptTest, AssociateTakesItsLettersAndNamesWhatYesTakes) {
  const std::string SavedAssociated = AssociatedArchives;
  struct {
    WORD Key;
    TShiftState Shift;
    int Result;
    uint8_t Associate;
  } Keys[] = {
      {'N', 0, mrNo, 0},
      {'N', ssAlt, mrNo, 0},
      {'Y', 0, mrYes, 1},
      {'Y', ssAlt, mrYes, 1},
  };
  for (const auto& K : Keys) {
    SCOPED_TRACE(std::string(K.Shift ? "Alt+" : "") + char(K.Key));
    TAssociateForm Form(nullptr);
    AssociateWithZipFiles = 9;
    TModalAnswerer A;
    A.Then([&K](HWND, TCustomForm* F) {
      if (!F) return false;
      auto* Yes = PromptControl<TButton>(F, "YesBtn");
      Yes->SetFocus();
      PressKey(Yes, K.Key, K.Shift);
      // A key that answered nothing leaves the question up: closed unanswered.
      if (F->ModalResult() == mrNone) F->SetModalResult(mrCancel);
      return true;
    });
    EXPECT_EQ(Form.ShowModal(), K.Result);
    EXPECT_EQ(AssociateWithZipFiles, K.Associate);
  }
  const struct {
    const char* Associated;
    const char* Named;
  } Sets[] = {
      {"10000000000000", ".zip."},
      {"11111111111111",
       ".zip, .jar, .rar, .arj, .arc, .ace, .lha, .lzh, .tar, .gz, .tgz, .cab, .zoo, .bh, .uue, .xxe, .z."},
      {"00000000010000", ".gz, .tgz, .z."},
  };
  for (const auto& S : Sets) {
    AssociatedArchives = S.Associated;
    TAssociateForm Form(nullptr);
    const std::string Text = PromptControl<TLabel>(&Form, "Label1")->Caption();
    EXPECT_NE(Text.find("Associate Quillon with Zip files now?"), std::string::npos) << Text;
    EXPECT_NE(Text.find("Yes makes Quillon open the files of these types: " + std::string(S.Named)), std::string::npos)
        << Text;
  }
  AssociatedArchives = SavedAssociated;
}

TEST_F(PromptTest, InstallRunsTheInstallOnlyOnInstall) {
  for (bool Install : {false, true}) {
    TInstallForm Form(nullptr);
    EXPECT_EQ(Form.Caption(), "Quillon Automatic Package Installation");
    int Installs = 0;
    Form.OnInstall = [&](TObject*) {
      Installs++;
      EXPECT_FALSE(Form.Visible()) << "the window is gone first";
    };
    AutomaticPackageInstallation = 1;
    TModalAnswerer A;
    // The box shows the setting; clearing it stores 0 whatever the answer.
    A.Then([&](HWND, TCustomForm* F) {
      if (!F) return false;
      EXPECT_TRUE(PromptControl<TCheckBox>(F, "ShowForm")->Checked());
      Click(PromptControl<TCheckBox>(F, "ShowForm"));
      Click(PromptControl<TButton>(F, Install ? "InstallBtn" : "OpenBtn"));
      return true;
    });
    Form.Execute();
    EXPECT_EQ(Installs, Install ? 1 : 0);
    EXPECT_EQ(AutomaticPackageInstallation, 0);
  }
}

TEST_F(PromptTest, InstallLogoShowsTheProgramIconAndLeadsToTheHomePage) {
  TInstallForm Form(nullptr);
  auto* Logo = PromptControl<TImage>(&Form, "Logo");
  ASSERT_NE(Logo->Picture()->Graphic(), nullptr);
  EXPECT_FALSE(Logo->Picture()->Graphic()->Empty());
  EXPECT_EQ(Logo->Picture()->Width(), 48);
  int HomePages = 0;
  Form.OnHomePage = [&](TObject*) { HomePages++; };
  TModalAnswerer A;
  A.Then([&](HWND, TCustomForm* F) {
    if (!F) return false;
    Click(Logo);
    Click(PromptControl<TButton>(F, "OpenBtn"));
    return true;
  });
  Form.Execute();
  EXPECT_EQ(HomePages, 1);
}

}  // namespace
