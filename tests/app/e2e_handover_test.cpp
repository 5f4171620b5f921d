// Names as Explorer and a command prompt hand them to morv.exe: a file name
// beyond ANSI, names relative to the folder the start was made in, and a
// running window that shows a dialog when the next start comes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/startup.h"
#include "framework/core/sysutils.h"
#include "tests/app/e2e_util.h"

using namespace e2e;

namespace {

constexpr DWORD HandOverMs = 10000;

// "архив.zip" in UTF-8 (the host's names) and in UTF-16 (Windows').
const std::string CyrillicZip = "\xD0\xB0\xD1\x80\xD1\x85\xD0\xB8\xD0\xB2.zip";
const std::wstring WideCyrillicZip = L"\x0430\x0440\x0445\x0438\x0432.zip";

std::vector<HWND> VisibleMainForms() {
  std::vector<HWND> out;
  for (HWND w : MainForms())
    if (IsWindowVisible(w)) out.push_back(w);
  return out;
}

// The title as a Unicode caller reads it, in UTF-8: a name beyond ANSI is
// shown in its own characters.
std::string ShownTitle(HWND Wnd) {
  wchar_t text[512] = {};
  GetWindowTextW(Wnd, text, 512);
  return NarrowUtf8(text);
}

bool TitleBecomes(HWND Wnd, const std::string& Title) {
  return morvtest::WaitFor([&] { return ShownTitle(Wnd) == Title; }, 20000, 50);
}

class MorvExeHandOver : public TMorvExeTest {
 protected:
  // The title the window gives an archive, known to it by its short name
  // or its long one: its real long name.
  std::string LongTitle() { return "Quillon 2000 - " + CyrillicZip; }
  // A second start from Folder with Args hands them over and ends well.
  void HandOver(const std::wstring& Args, const std::string& Folder) {
    TMorvProcess second(Args, Folder);
    ASSERT_TRUE(second.Started());
    EXPECT_TRUE(second.WaitForExit(HandOverMs)) << "ended after " << second.Elapsed() << " ms";
    EXPECT_EQ(second.ExitCode(), 0u);
    EXPECT_TRUE(second.Spawned().empty());
  }
};

}  // namespace

// A file name beyond ANSI opens at a first start and when handed over, by
// its short name; a name relative to the folder of the start that names it
// (also with a drive: "Z:x.zip") opens that folder's file, never the one
// in the running window's folder.
TEST_F(MorvExeHandOver, NamesBeyondAnsiAndRelativeToTheStartOpen) {
  StoreSettings(1);
  for (const char* folder : {"\\running", "\\elsewhere"}) ASSERT_TRUE(CreateDir(Dir + folder));
  MakeZip(CyrillicZip, 2);
  MakeZip("running\\rel.zip", 3);
  MakeZip("running\\two.zip", 1);
  MakeZip("elsewhere\\two.zip", 4);
  MakeZip("elsewhere\\three.zip", 5);
  const std::wstring wideDir = Widen(Dir);
  const std::wstring cyrillic = wideDir + L"\\" + WideCyrillicZip;
  ASSERT_NE(GetFileAttributesW(cyrillic.c_str()), INVALID_FILE_ATTRIBUTES);
  {
    TMorvProcess alone(L"\"" + cyrillic + L"\"", "");
    ASSERT_TRUE(alone.Started());
    HWND main = alone.WaitForMainWindow(FirstWindowMs);
    ASSERT_NE(main, nullptr) << "shown: " << ShownWindows(alone.Pid());
    EXPECT_TRUE(TitleBecomes(main, LongTitle())) << ShownTitle(main);
    EXPECT_EQ(VisibleWindow(alone.Pid(), "TMessageForm"), nullptr);
    EXPECT_EQ(ListItemCount(main), 2);
    EXPECT_TRUE(alone.Close());
  }
  TMorvProcess first(L"rel.zip", Dir + "\\running");
  ASSERT_TRUE(first.Started());
  HWND main = first.WaitForMainWindow(FirstWindowMs, "Quillon 2000 - rel.zip");
  ASSERT_NE(main, nullptr) << "shown: " << ShownWindows(first.Pid());
  EXPECT_EQ(ListItemCount(main), 3);

  HandOver(L"two.zip", Dir + "\\elsewhere");
  EXPECT_TRUE(TitleBecomes(main, "Quillon 2000 - two.zip")) << WindowTitle(main);
  EXPECT_EQ(ListItemCount(main), 4);

  HandOver(Widen(Dir.substr(0, 2)) + L"three.zip", Dir + "\\elsewhere");
  EXPECT_TRUE(TitleBecomes(main, "Quillon 2000 - three.zip")) << WindowTitle(main);
  EXPECT_EQ(ListItemCount(main), 5);

  HandOver(WideCyrillicZip, Dir);
  EXPECT_TRUE(TitleBecomes(main, LongTitle())) << ShownTitle(main);
  EXPECT_EQ(ListItemCount(main), 2);

  EXPECT_EQ(VisibleWindow(first.Pid(), "TMessageForm"), nullptr);
  EXPECT_EQ(VisibleMainForms(), std::vector<HWND>{main});
  EXPECT_TRUE(first.Close());
}

// A start that comes while the running window shows a box (the refusal of
// an archive handed over before) or a dialog (Options > Configuration)
// makes no window of its own: it waits, and its archive opens in the one
// window once the box or dialog is closed.
TEST_F(MorvExeHandOver, AStartWaitsForTheDialogOfTheRunningWindow) {
  StoreSettings(1);
  const std::string one = MakeZip("one.zip");
  const std::string two = MakeZip("two.zip", 2);
  const std::string three = MakeZip("three.zip", 3);
  ASSERT_EQ(morvtest::RunPeer("cd '" + morvtest::HostPath(Dir) + "' && head -c 3000 /dev/urandom > bad.zip"), 0);
  TMorvProcess first(Quoted(one));
  ASSERT_TRUE(first.Started());
  HWND main = first.WaitForMainWindow(FirstWindowMs, "Quillon 2000 - one.zip");
  ASSERT_NE(main, nullptr);

  // The box of an unreadable archive.
  {
    TMorvProcess bad(Quoted(Dir + "\\bad.zip"));
    ASSERT_TRUE(bad.WaitForExit(HandOverMs));
  }
  HWND box = nullptr;
  ASSERT_TRUE(
      morvtest::WaitFor([&] { return (box = VisibleWindow(first.Pid(), "TMessageForm")) != nullptr; }, 20000, 50));
  {
    // A window that answers every probe with "not me" counts the start's
    // rounds: a second round comes only after the running window answered
    // that it takes the line later.
    TFakeInstance counter(MainWindowClassName, 0);
    TMorvProcess second(Quoted(two));
    ASSERT_TRUE(second.Started());
    ASSERT_TRUE(morvtest::WaitFor([&] { return counter.Probes() >= 2 || !second.Running(); }, HandOverMs, 20))
        << "probes: " << counter.Probes();
    // It stays, and no second window comes up.
    EXPECT_TRUE(second.Running());
    EXPECT_EQ(second.Spawned().size(), 0u);
    EXPECT_EQ(VisibleMainForms(), std::vector<HWND>{main});
    EXPECT_EQ(MainForms(second.Pid()).size(), 0u);
    EXPECT_TRUE(PressButton(box, "OK")) << BoxText(box);
    EXPECT_TRUE(second.WaitForExit(HandOverMs)) << "ended after " << second.Elapsed() << " ms";
    EXPECT_EQ(second.ExitCode(), 0u);
  }
  EXPECT_TRUE(TitleBecomes(main, "Quillon 2000 - two.zip")) << WindowTitle(main);

  // Options > Configuration, chosen from the menu bar by its keys.
  ASSERT_TRUE(Answers(main, WM_NULL, 0, 0));
  TypeKeys(main, {{WM_SYSKEYDOWN, VK_MENU}, {WM_SYSKEYDOWN, 'O'}, {WM_SYSKEYUP, 'O'}, {WM_KEYUP, VK_MENU},
                  {WM_KEYDOWN, 'C'}, {WM_KEYUP, 'C'}});
  HWND dialog = nullptr;
  ASSERT_TRUE(morvtest::WaitFor([&] { return (dialog = VisibleWindow(first.Pid(), "TConfigurationForm")) != nullptr; },
                                20000, 50))
      << "shown: " << ShownWindows(first.Pid());
  {
    TFakeInstance counter(MainWindowClassName, 0);
    TMorvProcess third(Quoted(three));
    ASSERT_TRUE(third.Started());
    ASSERT_TRUE(morvtest::WaitFor([&] { return counter.Probes() >= 2 || !third.Running(); }, HandOverMs, 20))
        << "probes: " << counter.Probes();
    EXPECT_TRUE(third.Running());
    EXPECT_EQ(MainForms(third.Pid()).size(), 0u);
    EXPECT_EQ(VisibleMainForms(), std::vector<HWND>{main});
    EXPECT_EQ(WindowTitle(main), "Quillon 2000 - two.zip");
    PostMessageA(dialog, WM_CLOSE, 0, 0);
    EXPECT_TRUE(third.WaitForExit(HandOverMs)) << "ended after " << third.Elapsed() << " ms";
    EXPECT_EQ(third.ExitCode(), 0u);
  }
  EXPECT_TRUE(TitleBecomes(main, "Quillon 2000 - three.zip")) << WindowTitle(main);
  EXPECT_EQ(ListItemCount(main), 3);
  EXPECT_TRUE(first.Spawned().empty());
  EXPECT_TRUE(first.Close());
}
