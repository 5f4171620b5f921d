// The Zip component's own password window in the Extract dialog: modal to
// the main window, asked again after a wrong answer, and a second wrong
// answer skips the entry with the error box.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/mainform.h"
#include "app/settings.h"
#include "dialogs/extractform.h"
#include "framework/core/sysutils.h"
#include "framework/ui/testdriver.h"
#include "framework/ui/winapi.h"
#include "tests/app/mainform_fixture.h"
#include "tests/app/modalboxes.h"
#include "tests/support/testsupport.h"
#include "tests/support/zipcrypt_refuses.h"

using namespace morvtest;

namespace {

class ZipPasswordTest : public TMainFormFixture {
 protected:
  void BeforeShow() override { ResetExtractSettings(1); }
  // Answers the component's password window with Answer, noting whether it
  // was modal to the main window.
  void AnswerPassword(UiDriver::TModalAnswerer& A, const std::string& Answer) {
    A.Then(
        [this, Answer](HWND, TCustomForm*) {
          HWND dlg = FindWindowA("TPasswordDlg", nullptr);
          if (!dlg || !IsWindowVisible(dlg)) return false;
          Modal.push_back(GetWindow(dlg, GW_OWNER) == Form->Handle() && !IsWindowEnabled(Form->Handle()));
          SetWindowTextA(GetDlgItem(dlg, 100), Answer.c_str());
          SendMessageA(dlg, WM_COMMAND, IDOK, 0);
          return true;
        },
        false);
  }
  std::vector<bool> Modal;
};

TEST_F(ZipPasswordTest, ExtractAsksTwiceModallyAndSkipsAfterTwoWrongAnswers) {
  bool refused = false;
  for (int attempt = 0; attempt < 20 && !refused; ++attempt) {
    ASSERT_EQ(RunPeer("cd '" + FHost + "' && rm -rf src p.zip && mkdir src && cd src && seq 1 3000 > d.txt && " +
                      "zip -q -P secret ../p.zip d.txt"),
              0);
    refused = EveryEntryRefuses(FDir + "\\p.zip", {"wrong", "bad1", "bad2"});
  }
  ASSERT_TRUE(refused);
  Open(FDir + "\\p.zip");
  {
    UiDriver::TModalAnswerer answer;
    AnswerPassword(answer, "wrong");
    AnswerPassword(answer, "secret");
    ExtractAllTo(Form.get(), FDir + "\\out1");
    EXPECT_TRUE(answer.Done());
  }
  EXPECT_EQ(Modal, (std::vector<bool>{true, true}));
  EXPECT_EQ(RunPeer("cmp '" + FHost + "/src/d.txt' '" + FHost + "/out1/d.txt'"), 0);

  Modal.clear();
  std::vector<std::string> boxes;
  {
    UiDriver::TModalAnswerer answer;
    AnswerPassword(answer, "bad1");
    AnswerPassword(answer, "bad2");
    for (int i = 0; i < 2; ++i)
      answer.Then([&boxes](HWND, TCustomForm* F) {
        if (!F) return false;
        boxes.push_back(UiDriver::Find<TLabel>(F, "Message")->Caption());
        F->SetModalResult(mrOk);
        return true;
      });
    ExtractAllTo(Form.get(), FDir + "\\out2");
  }
  EXPECT_EQ(Modal.size(), 2u);
  // The entry's own box, then the count of the run.
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[0], "File \"d.txt\" is skipped because\rentered password for this file is incorrect.");
  EXPECT_NE(boxes[1].find("1 file(s) could not be extracted"), std::string::npos) << boxes[1];
  EXPECT_FALSE(FileExists(FDir + "\\out2\\d.txt"));
  EXPECT_EQ(OperationFailed, 1);
  EXPECT_TRUE(Form->Enabled());
}

// A password longer than the Zip library's add record holds, set by the
// peer that made the archive, opens it: extraction hands it over whole.
TEST_F(ZipPasswordTest, LongPasswordOfAnArchiveMadeElsewhereExtracts) {
  const struct {
    const char* Peer;
    size_t Length;
    const char* Make;  // $1 the password
  } Cases[] = {{"zip", 100, "zip -q -P \"$1\" ../long.zip d.txt"},
               {"7zz", 200, "7zz a -tzip -bso0 -bsp0 -p\"$1\" ../long.zip d.txt"}};
  TMissingPeers missing;
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Peer);
    if (!missing.Have(C.Peer)) continue;
    std::string password;
    for (size_t i = 0; i < C.Length; ++i) password += char('a' + i % 26);
    ASSERT_EQ(RunPeer("cd '" + FHost + "' && rm -rf src long.zip out && mkdir src && cd src && seq 1 3000 > d.txt && "
                      "set -- " + password + " && " + C.Make),
              0);
    Open(FDir + "\\long.zip");
    {
      UiDriver::TModalAnswerer answer;
      AnswerPassword(answer, password);
      ExtractAllTo(Form.get(), FDir + "\\out");
      EXPECT_TRUE(answer.Done());
    }
    EXPECT_EQ(RunPeer("cmp '" + FHost + "/src/d.txt' '" + FHost + "/out/d.txt'"), 0);
    Form->CloseArchiveClick(nullptr);
    Application->ProcessMessages();
  }
  if (missing.Any()) GTEST_SKIP() << missing.Text();
}

}  // namespace
