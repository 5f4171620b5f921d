// morv.exe started as a new user starts it: the first start on a system
// that has never seen it, the starts after it, a start with an archive, and
// a Zip opened from the shell once the association is made. Pictures of each
// window go to screenshots/ in the build folder.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/core/sysutils.h"
#include "tests/app/classes_fixture.h"
#include "tests/app/e2e_util.h"

#include <shellapi.h>

using namespace e2e;

namespace {

const char* const ShellFolders = "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";

// The first of the classes to show a window in the process.
HWND WaitForWindow(DWORD Pid, const std::vector<std::string>& Classes) {
  HWND found = nullptr;
  morvtest::WaitFor(
      [&] {
        for (const std::string& c : Classes)
          if ((found = VisibleWindow(Pid, c))) return true;
        return false;
      },
      FirstWindowMs, 50);
  return found;
}

struct TButtonSearch {
  std::string Text;
  HWND Found = nullptr;
};

BOOL CALLBACK FindButton(HWND Wnd, LPARAM Param) {
  auto* s = reinterpret_cast<TButtonSearch*>(Param);
  if (WindowTitle(Wnd) != s->Text) return TRUE;
  s->Found = Wnd;
  return FALSE;
}

// Clicks the child button (or check box) of Dialog captioned Text.
bool ClickButton(HWND Dialog, const std::string& Text) {
  TButtonSearch s{Text};
  EnumChildWindows(Dialog, FindButton, reinterpret_cast<LPARAM>(&s));
  return s.Found && PostMessageA(s.Found, BM_CLICK, 0, 0);
}

void Shot(HWND Wnd, const std::string& Name) {
  const std::string dir = std::string(MORV_BINARY_DIR) + "/screenshots";
  morvtest::RunPeer("mkdir -p '" + dir + "'");
  RedrawWindow(Wnd, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
  morvtest::SaveWindowShot(Wnd, morvtest::LocalPath(dir + "/" + Name + ".bmp"));
}

// The shortcuts of a first start land in folders of the test.
class MorvExeFirstStart : public TMorvExeTest {
 protected:
  void SetUp() override {
    TMorvExeTest::SetUp();
    if (IsSkipped()) return;
    // The shell rewrites "Shell Folders" from "User Shell Folders": both.
    for (const char* f : {"Desktop", "Start Menu"}) {
      ASSERT_TRUE(CreateDir(Dir + "\\" + f));
      for (const char* key : {ShellFolders, apptest::UserShellFolders}) apptest::SetString(key, f, Dir + "\\" + f);
    }
  }
  // Settings as a start that has seen the program before leaves them, with
  // the tip shown only when no archive is opened.
  static void StoreTipSettings(uint8_t CheckAssociation) {
    SetDefaultSettings();
    CheckForZipAssociation = CheckAssociation;
    SaveSettings();
    SetDefaultSettings();
  }

  apptest::TValueBackup FDesktop{ShellFolders, "Desktop"};
  apptest::TValueBackup FStartMenu{ShellFolders, "Start Menu"};
  apptest::TValueBackup FUserDesktop{apptest::UserShellFolders, "Desktop"};
  apptest::TValueBackup FUserStartMenu{apptest::UserShellFolders, "Start Menu"};
  classes::TClassesBackup FClasses;
};

TEST_F(MorvExeFirstStart, OffersAssociationThenTipThenOpenAndTheShellThenOpensZipsInIt) {
  const std::string exe = MorvExe();
  {
    TMorvProcess morv("");
    ASSERT_TRUE(morv.Started());
    // Nothing is put on the Desktop or into the Start menu before the user
    // says so: that question comes first.
    HWND ask = WaitForWindow(morv.Pid(), {"TMessageForm", "TAssociateForm", "TTipForm"});
    ASSERT_NE(ask, nullptr) << "nothing came up; running: " << morv.Running();
    ASSERT_EQ(ClassOf(ask), "TMessageForm") << "the shortcut question comes first";
    for (const char* f : {"Desktop", "Start Menu"}) EXPECT_FALSE(FileExists(Dir + "\\" + f + "\\Quillon.lnk")) << f;
    Shot(ask, "firststart-0-shortcut-question");
    ASSERT_TRUE(ClickButton(ask, "&Yes"));

    HWND offer = WaitForWindow(morv.Pid(), {"TAssociateForm", "TTipForm"});
    ASSERT_NE(offer, nullptr) << "nothing came up; running: " << morv.Running();
    ASSERT_EQ(ClassOf(offer), "TAssociateForm") << "the association offer comes next";
    EXPECT_EQ(WindowTitle(offer), "Quillon");
    Shot(offer, "firststart-1-association-offer");
    ASSERT_TRUE(ClickButton(offer, "&Yes"));

    HWND tip = WaitForWindow(morv.Pid(), {"TTipForm"});
    ASSERT_NE(tip, nullptr);
    EXPECT_FALSE(IsWindowVisible(offer));
    EXPECT_EQ(WindowTitle(tip), "Quillon Tip of the Day");
    Shot(tip, "firststart-2-tip-of-the-day");
    ASSERT_TRUE(ClickButton(tip, "&Close"));
    HWND main = morv.WaitForMainWindow(FirstWindowMs);
    ASSERT_NE(main, nullptr);
    EXPECT_TRUE(morvtest::WaitFor([&] { return !IsWindowVisible(tip) && IsWindowEnabled(main); }, 20000, 50));
    Shot(main, "firststart-3-main-window");

    // The file type and every wanted extension, as the offer's Yes writes them.
    EXPECT_EQ(classes::Default("Quillon"), "Quillon file");
    const auto icon = classes::Default("Quillon\\DefaultIcon");
    EXPECT_TRUE(icon && SameText(*icon, ExtractFilePath(exe) + "MORV.ICO")) << icon.value_or("<none>");
    EXPECT_EQ(classes::Default("Quillon\\Shell"), "Open");
    const auto command = classes::Default("Quillon\\Shell\\Open\\command");
    EXPECT_TRUE(command && SameText(*command, "\"" + exe + "\" \"%1\"")) << command.value_or("<none>");
    for (const TAssociatedExtension& E : AssociatedExtensions)
      EXPECT_EQ(classes::Default(E.Ext), "Quillon") << E.Ext;
    DWORD type = 0;
    const auto data = classes::Raw(".zip\\ShellNew", "Data", &type);
    ASSERT_TRUE(data);
    EXPECT_EQ(type, DWORD(REG_BINARY));
    EXPECT_EQ(*data, std::vector<BYTE>({0x50, 0x4B, 0x05, 0x06, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
    // What the file type and the shortcuts point at is there.
    EXPECT_TRUE(FileExists(ExtractFilePath(exe) + "morv.ico"));
    for (const char* f : {"Desktop", "Start Menu"}) EXPECT_TRUE(FileExists(Dir + "\\" + f + "\\Quillon.lnk")) << f;
    EXPECT_TRUE(morv.Close());
  }
  EXPECT_EQ(apptest::QueryValue(apptest::Root, "Associate with Zip files").value_or(apptest::TRawValue{}).Dword(), 1u);

  // The second start makes no offer; with "Show open on startup" the open
  // dialog follows the tip.
  ASSERT_TRUE(apptest::SetDword(apptest::General, "Show open on startup", 1));
  {
    TMorvProcess morv("");
    ASSERT_TRUE(morv.Started());
    HWND first = WaitForWindow(morv.Pid(), {"TAssociateForm", "TTipForm", "#32770"});
    ASSERT_NE(first, nullptr);
    ASSERT_EQ(ClassOf(first), "TTipForm") << WindowTitle(first);
    ASSERT_TRUE(ClickButton(first, "&Close"));
    HWND open = WaitForWindow(morv.Pid(), {"#32770"});
    ASSERT_NE(open, nullptr);
    EXPECT_EQ(WindowTitle(open), "Open");
    Shot(open, "firststart-4-open-dialog");
    PostMessageA(open, WM_COMMAND, IDCANCEL, 0);
    ASSERT_NE(morv.WaitForMainWindow(FirstWindowMs), nullptr);
    EXPECT_TRUE(morv.Close());
  }
  ASSERT_TRUE(apptest::SetDword(apptest::General, "Show open on startup", 0));

  // The shell's "open" of a Zip starts Morv with it.
  const std::string zip = MakeZip("from shell.zip", 3);
  SHELLEXECUTEINFOA sei{};
  sei.cbSize = sizeof sei;
  sei.fMask = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_FLAG_NO_UI;
  sei.lpVerb = "open";
  sei.lpFile = zip.c_str();
  sei.nShow = SW_SHOWNORMAL;
  ASSERT_TRUE(ShellExecuteExA(&sei)) << GetLastError();
  ASSERT_NE(sei.hProcess, nullptr);
  struct TEnd {
    HANDLE Process;
    ~TEnd() {
      if (WaitForSingleObject(Process, DWORD(morvtest::Patient(20000))) != WAIT_OBJECT_0) TerminateProcess(Process, 1);
      CloseHandle(Process);
    }
  } end{sei.hProcess};
  const DWORD pid = GetProcessId(sei.hProcess);
  HWND main = nullptr;
  EXPECT_TRUE(morvtest::WaitFor(
      [&] {
        for (HWND w : MainForms(pid))
          if (IsWindowVisible(w) && WindowTitle(w) == "Quillon 2000 - from shell.zip") main = w;
        return main != nullptr;
      },
      FirstWindowMs, 50));
  ASSERT_NE(main, nullptr);
  EXPECT_TRUE(morvtest::WaitFor([&] { return ListItemCount(main) == 3; }, 10000, 50)) << ListItemCount(main);
  Shot(main, "firststart-5-opened-from-the-shell");
  EXPECT_EQ(VisibleWindow(pid, "TTipForm"), nullptr);
  PostMessageA(main, WM_CLOSE, 0, 0);
  EXPECT_EQ(WaitForSingleObject(sei.hProcess, DWORD(morvtest::Patient(20000))), WAIT_OBJECT_0);
}

// An archive on the command line opens before the association offer, and
// with "Show tip at startup if not opening Zip file" no tip follows it.
TEST_F(MorvExeFirstStart, ArchiveParameterOpensItAndNoTipFollows) {
  StoreTipSettings(0);
  const std::string zip = MakeZip("param.zip", 2);
  TMorvProcess morv(Quoted(zip));
  ASSERT_TRUE(morv.Started());
  HWND offer = WaitForWindow(morv.Pid(), {"TAssociateForm", "TTipForm"});
  ASSERT_NE(offer, nullptr) << "running: " << morv.Running();
  ASSERT_EQ(ClassOf(offer), "TAssociateForm");
  HWND main = morv.WaitForMainWindow(FirstWindowMs, "Quillon 2000 - param.zip");
  ASSERT_NE(main, nullptr);
  EXPECT_EQ(ListItemCount(main), 2);
  Shot(main, "archivestart-1-listed-under-the-offer");
  ASSERT_TRUE(ClickButton(offer, "Never display this message"));
  ASSERT_TRUE(ClickButton(offer, "&No"));
  ASSERT_TRUE(morvtest::WaitFor([&] { return !IsWindowVisible(offer); }, 20000, 50));
  // Once the window's thread has handled a message after the offer, the
  // routine is back in a message loop: a tip would be up and the main
  // window disabled under it.
  ASSERT_TRUE(Answers(main, WM_NULL, 0, 0));
  EXPECT_EQ(VisibleWindow(morv.Pid(), "TTipForm"), nullptr);
  EXPECT_TRUE(IsWindowEnabled(main));
  Shot(main, "archivestart-2-after-the-offer");
  EXPECT_TRUE(morv.Close());
  // "No" with "Never display this message".
  EXPECT_EQ(apptest::QueryValue(apptest::Root, "Associate with Zip files").value_or(apptest::TRawValue{}).Dword(), 0u);
  EXPECT_EQ(apptest::QueryValue(apptest::Root, "Check for Zip association").value_or(apptest::TRawValue{}).Dword(), 1u);
  EXPECT_NE(classes::Default(".zip"), "Quillon");
}

}  // namespace
