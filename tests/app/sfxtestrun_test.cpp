// The self-extractor that Make .EXE File builds, run as the user runs it
// after answering Yes to testing it now: its window and its result box.
#include <gtest/gtest.h>

#include <string>

#include "app/mainform.h"
#include "app/settings.h"
#include "dialogs/exeform.h"
#include "framework/core/sysutils.h"
#include "framework/ui/testdriver.h"
#include "tests/app/e2e_util.h"
#include "tests/app/mainform_fixture.h"
#include "tests/support/testsupport.h"

using namespace morvtest;

namespace {

// Asked of the window itself: another process's edit keeps its text there.
std::string TextOf(HWND W) {
  char buf[1024] = {};
  SendMessageA(W, WM_GETTEXT, sizeof buf, LPARAM(buf));
  return buf;
}

// True when A lies above B in the order of the top-level windows.
bool Above(HWND A, HWND B) {
  for (HWND w = GetTopWindow(nullptr); w; w = GetWindow(w, GW_HWNDNEXT)) {
    if (w == A) return true;
    if (w == B) return false;
  }
  return false;
}

class SfxTestRunTest : public TMainFormFixture {
 protected:
  void TearDown() override {
    // The dialog lives on; its hook must not outlive what it writes to.
    if (FExeForm) FExeForm->AskTestNow = nullptr;
    if (FProcess) {
      if (WaitForSingleObject(FProcess, 0) == WAIT_TIMEOUT) TerminateProcess(FProcess, 3);
      CloseHandle(FProcess);
    }
    TMainFormFixture::TearDown();
  }
  HANDLE FProcess = nullptr;
  TEXEForm* FExeForm = nullptr;
};

// Yes to "test it now" starts the self-extractor: the main window is usable
// again, the self-extractor's window has a caption and shows the folder
// "%temp%" stands for, and its result box comes up owned by it, in front
// of the main window.
TEST_F(SfxTestRunTest, TestRunShowsItsWindowAndResultInFront) {
  ASSERT_EQ(RunPeer("cd '" + FHost + "' && echo sfx > a.txt && zip -q s.zip a.txt"), 0);
  Open(FDir + "\\s.zip");
  std::string question;
  {
    UiDriver::TModalAnswerer answer;
    answer.Then([&](HWND, TCustomForm* F) {
      auto* e = dynamic_cast<TEXEForm*>(F);
      if (!e) return false;
      FExeForm = e;
      EXPECT_EQ(e->UnZIPTo->Text(), "%temp%");
      UiDriver::SetValue(e->CaptionEdit, "");
      e->AskTestNow = [&](const std::string& Text) {
        question = Text;
        return true;
      };
      UiDriver::Click(e->OKButt);
      return true;
    });
    UiDriver::ClickMenu(Form.get(), Form->MakeExeFile);
    Application->ProcessMessages();
  }
  ASSERT_NE(question.find("Do you want to test it now?"), std::string::npos);
  ASSERT_TRUE(FileExists(FDir + "\\s.exe"));
  EXPECT_TRUE(Form->Enabled());

  HWND stub = nullptr;
  ASSERT_TRUE(UiDriver::WaitFor([&] { return (stub = e2e::VisibleWindow(0, "MorvSfxStub")) != nullptr; }, 20000));
  DWORD pid = 0;
  GetWindowThreadProcessId(stub, &pid);
  FProcess = OpenProcess(SYNCHRONIZE | PROCESS_TERMINATE | PROCESS_QUERY_INFORMATION, FALSE, pid);
  ASSERT_NE(FProcess, nullptr);
  EXPECT_EQ(TextOf(stub), "Self-extracting Archive");
  HWND folder = GetDlgItem(stub, 100);
  char temp[MAX_PATH * 2] = {};
  ExpandEnvironmentStringsA("%temp%", temp, sizeof temp);
  EXPECT_EQ(TextOf(folder), temp);
  EXPECT_EQ(TextOf(folder).find('%'), std::string::npos);
  EXPECT_TRUE(Form->Enabled());

  const std::string out = FDir + "\\out";
  SendMessageA(folder, WM_SETTEXT, 0, LPARAM(out.c_str()));
  PostMessageA(stub, WM_COMMAND, IDOK, 0);
  HWND box = nullptr;
  ASSERT_TRUE(UiDriver::WaitFor([&] { return (box = e2e::VisibleWindow(pid, "#32770")) != nullptr; }, 20000));
  EXPECT_EQ(GetWindow(box, GW_OWNER), stub);
  EXPECT_TRUE(IsWindowVisible(stub));
  EXPECT_TRUE(Above(box, Form->Handle()));
  EXPECT_NE(UiDriver::DialogMessage(box).find("1 file(s) extracted to " + out), std::string::npos)
      << UiDriver::DialogMessage(box);
  PostMessageA(box, WM_COMMAND, IDOK, 0);
  ASSERT_EQ(WaitForSingleObject(FProcess, DWORD(Patient(20000))), WAIT_OBJECT_0);
  DWORD code = 99;
  GetExitCodeProcess(FProcess, &code);
  EXPECT_EQ(code, 0u);
  EXPECT_TRUE(FileExists(out + "\\a.txt"));
  EXPECT_TRUE(Form->Enabled());
}

}  // namespace
