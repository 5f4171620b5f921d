// The settings store as a user meets it: morv.exe started and closed, the
// registry read back afterwards.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "app/settings.h"
#include "app/utils.h"
#include "framework/core/os.h"
#include "framework/core/sysutils.h"
#include "tests/app/appcore_fixture.h"
#include "tests/app/e2e_util.h"

using namespace apptest;
using namespace e2e;

namespace {

// One expected registry value: the key and value name it sits under, its registry type, and the
// expected content. Differences compares Dword only for REG_DWORD and Str only for REG_SZ.
struct TValue {
  std::string Key, Name;
  DWORD Type;
  DWORD Dword;
  std::string Str;
};

// Every value a first start writes, with its default, in the order of the
// store's table.
std::vector<TValue> DefaultValues() {
  // The start folder and "Directory" defaults come from the path of the executable the tests run,
  // so the expectations follow wherever the build puts morv.exe.
  const std::string exe = MorvExe();
  char windows[MAX_PATH] = {};
  // The Viewer default is built from the Windows folder as this machine reports it, not from a
  // fixed drive.
  GetWindowsDirectoryA(windows, MAX_PATH);
  const std::string S = "";
  std::vector<TValue> v = {
      {Root, "Sort order", REG_DWORD, 1, S},
      {Root, "Last open dir", REG_SZ, 0, ExtractFilePath(exe)},
      {Root, "Last add dir", REG_SZ, 0, S},
  };
  // The ten folder-history names share a type and a default, so they are pushed in a loop that
  // keeps the table order.
  for (const char* n : {"Extract1", "Extract2", "Extract3", "Extract4", "Extract5", "SelDir1", "SelDir2", "SelDir3",
                        "SelDir4", "SelDir5"})
    v.push_back({Root, n, REG_SZ, 0, S});
  // The temp folder is expected with a trailing backslash; Differences compares it without regard
  // to case.
  v.push_back({Root, "Temp", REG_SZ, 0, IncludeTrailingBackslash(GetTempDir())});
  v.push_back({Root, "Viewer", REG_SZ, 0, std::string(windows) + "\\notepad.exe"});
  for (const char* n : {"Active_File1", "Active_File2", "Active_File3", "Active_File4", "Active_File5"})
    v.push_back({Root, n, REG_SZ, 0, S});
  const std::vector<TValue> rest = {
      {Root, "FullRow", REG_DWORD, 1, S},
      {Root, "GridLines", REG_DWORD, 0, S},
      {Root, "ToolbarTips", REG_DWORD, 1, S},
      {Root, "FlatButtons", REG_DWORD, 1, S},
      {Root, "ShowToolbarText", REG_DWORD, 1, S},
      {Root, "AlignToolbar", REG_DWORD, 2, S},
      {Root, "ViewToolbar", REG_DWORD, 1, S},
      {Root, "ViewStatusLine", REG_DWORD, 1, S},
      {Root, "ViewStyle", REG_DWORD, 3, S},
      {Root, "AsWebPage", REG_DWORD, 0, S},
      {Root, "AutoAdd", REG_DWORD, 1, S},
      {Root, "Add folder", REG_DWORD, 1, S},
      {Root, "Add from folder", REG_SZ, 0, S},
      {Root, "Start-up base folder", REG_DWORD, 1, S},
      {Root, "Start-up folder", REG_SZ, 0, S},
      {Root, "Checkout base folder", REG_SZ, 0, S},
      {Root, "Associate with Zip files", REG_DWORD, 0, S},
      {Root, "Check for Zip association", REG_DWORD, 0, S},
      {Root, "Current Tip", REG_DWORD, 1, S},
      {Root, "Tip of the day", REG_DWORD, 1, S},

      {Adding, "Default compression", REG_DWORD, 0, S},
      {Adding, "Save Dir names", REG_DWORD, 0, S},
      {Adding, "Spanning mode", REG_DWORD, 2, S},
      {Adding, "Spanning MAX volume size", REG_DWORD, 1440000, S},
      {Adding, "Spanning Free size", REG_DWORD, 0, S},

      {Extracting, "Extract overwrite", REG_DWORD, 1, S},

      {General, "Buttons", REG_SZ, 0, "11100111100100"},
      {General, "LargeButtons", REG_DWORD, 1, S},
      {General, "AutoVolume", REG_DWORD, 1, S},
      {General, "Show view dialog", REG_DWORD, 1, S},
      {General, "Last view mode", REG_DWORD, 2, S},
      {General, "On Top", REG_DWORD, 0, S},
      {General, "Virus Scan Program", REG_SZ, 0, S},
      {General, "Virus Scan Parameters", REG_SZ, 0, S},
      {General, "Reuse Windows", REG_DWORD, 1, S},
      {General, "Down case file names", REG_DWORD, 1, S},
      {General, "Show open on startup", REG_DWORD, 0, S},
      {General, "Directory", REG_SZ, 0, exe},
      {General, "Use Explorer Shell Extensions", REG_DWORD, 1, S},
      {General, "Efolder", REG_DWORD, 0, S},
      {General, "Automatic Package Installation", REG_DWORD, 1, S},
      {General, "Associated Archives", REG_SZ, 0, "11111111111111"},
      {General, "View Style", REG_DWORD, 0, S},
      {General, "View Folders", REG_DWORD, 1, S},
  };
  // Order in the result only helps reading. Differences looks each value up by name, and the first
  // test sorts the names before comparing them.
  v.insert(v.end(), rest.begin(), rest.end());
  // Eleven shell-extension switches default to 1; the three Add ones on the next line default to
  // 0.
  for (const char* n : {"UseBitmapImages", "CheckForSFXs", "NonCascade", "AddZIP", "ConvertZIP", "ConvertSFX",
                        "ExtractTo", "ExtractHere", "ExtracttoSubFolder", "OpenSFX", "MakeSpan"})
    v.push_back({ShellExt, n, REG_DWORD, 1, S});
  for (const char* n : {"AddCAB", "AddLHA", "AddBH"}) v.push_back({ShellExt, n, REG_DWORD, 0, S});
  return v;
}

// Each value that is missing, of another type or holds another value.
// Folder names are compared without regard to case, as the file system does.
std::vector<std::string> Differences(const std::vector<TValue>& Expected) {
  // An empty result means every expected value matched. The tests compare it with an empty vector,
  // so a failure prints each line. Only the named values are checked; extra values pass unseen
  // here.
  std::vector<std::string> out;
  for (const TValue& e : Expected) {
    const auto got = QueryValue(e.Key, e.Name);
    const std::string where = e.Key + "\\" + e.Name;
    // Checks run missing, then type, then content, so a value of the wrong type reports only its
    // type.
    if (!got) {
      out.push_back(where + " missing");
    } else if (got->Type != e.Type) {
      out.push_back(where + " has type " + std::to_string(got->Type));
    } else if (e.Type == REG_DWORD && got->Dword() != e.Dword) {
      out.push_back(where + " = " + std::to_string(got->Dword()) + ", not " + std::to_string(e.Dword));
    } else if (e.Type == REG_SZ && !SameText(got->Str(), e.Str)) {
      out.push_back(where + " = \"" + got->Str() + "\", not \"" + e.Str + "\"");
    }
  }
  return out;
}

class MorvExeSettings : public TMorvExeTest {
 protected:
  // A complete stored set whose values differ from the defaults wherever
  // Custom is true, as a user's long-used settings would.
  void StoreSettings(bool Custom) {
    // Resetting to the defaults again after the save leaves this process's settings at their
    // defaults, so only the registry holds the custom set.
    SetDefaultSettings();
    if (Custom) {
      // These eight changes must match CustomValues one for one; changing one means changing the
      // other.
      SortOrder = 13;
      GridLines = 1;
      Viewer = "C:\\tools\\view.exe";
      Buttons = "10101010101010";
      SpanningMode = 0;
      ExtractOverwrite = 0;
      AddCAB = 1;
      DownCaseFileNames = 0;
    }
    SaveSettings();
    SetDefaultSettings();
  }
  // Exactly the values StoreSettings(true) changes, used to show that a start kept the user's set
  // rather than resetting it.
  std::vector<TValue> CustomValues() const {
    return {
        {Root, "Sort order", REG_DWORD, 13, ""},         {Root, "GridLines", REG_DWORD, 1, ""},
        {Root, "Viewer", REG_SZ, 0, "C:\\tools\\view.exe"}, {General, "Buttons", REG_SZ, 0, "10101010101010"},
        {Adding, "Spanning mode", REG_DWORD, 0, ""},      {Extracting, "Extract overwrite", REG_DWORD, 0, ""},
        {ShellExt, "AddCAB", REG_DWORD, 1, ""},           {General, "Down case file names", REG_DWORD, 0, ""},
    };
  }
};

}  // namespace

TEST_F(MorvExeSettings, FirstStartWritesEveryDefaultAndNothingElse) {
  const std::string archive = MakeZip("first.zip");
  // Links left by an earlier run are deleted first, so the checks before and after "Yes" observe
  // this run's doing.
  for (const char* folder : {"Desktop", "Start Menu"}) {
    const std::string link = ShortcutFileName(folder);
    if (!link.empty()) DeleteFile(link);
  }
  TMorvProcess morv(Quoted(archive));
  ASSERT_TRUE(morv.Started());
  // The settings are loaded (and, on a first run, written) before the
  // window shows the archive.
  ASSERT_NE(morv.WaitForMainWindow(FirstWindowMs, "Quillon 2000 - first.zip"), nullptr);

  // A first run sizes the window 477 x 350, centred, and asks before it
  // puts the program on the desktop and into the Start menu.
  RECT r{};
  // With 0 ms, WaitForMainWindow takes one look and returns the window already found.
  ASSERT_TRUE(GetWindowRect(morv.WaitForMainWindow(0), &r));
  EXPECT_EQ(r.right - r.left, 477);
  EXPECT_EQ(r.bottom - r.top, 350);
  // Only horizontal centring is checked. On a 1024-wide screen the left edge is 512 - 238 = 274,
  // since 477 / 2 truncates to 238.
  EXPECT_EQ(r.left, GetSystemMetrics(SM_CXSCREEN) / 2 - 477 / 2);
  HWND ask = nullptr;
  // The lambda stores the dialog in ask, so the handle is there once the wait succeeds.
  ASSERT_TRUE(morvtest::WaitFor([&] { return (ask = VisibleWindow(morv.Pid(), "TMessageForm")) != nullptr; },
                                FirstWindowMs, 50))
      << "shown: " << ShownWindows(morv.Pid());
  // Checked while the question is still up: no link may exist before it is answered.
  for (const char* folder : {"Desktop", "Start Menu"}) EXPECT_FALSE(FileExists(ShortcutFileName(folder))) << folder;
  ASSERT_TRUE(PressButton(ask, "Yes")) << BoxText(ask);
  ASSERT_TRUE(morvtest::WaitFor([&] { return !IsWindowVisible(ask); }, 20000, 50));
  for (const char* folder : {"Desktop", "Start Menu"}) {
    const std::string link = ShortcutFileName(folder);
    ASSERT_FALSE(link.empty()) << folder;
    EXPECT_TRUE(morvtest::WaitFor([&] { return FileExists(link); }, 20000, 50)) << link;
  }

  // The registry is read while the program still runs; the settings were written before the window
  // showed.
  const std::vector<TValue> expected = DefaultValues();
  EXPECT_EQ(Differences(expected), std::vector<std::string>{});
  // Per key, the stored names must equal exactly the expected ones. This catches extra values,
  // which Differences cannot see. Both lists are sorted because the registry's order need not
  // match the table's.
  for (const std::string& key : {Root, Adding, Extracting, General, ShellExt}) {
    std::vector<std::string> want, got = ValueNames(key);
    for (const TValue& e : expected)
      if (e.Key == key) want.push_back(e.Name);
    std::sort(want.begin(), want.end());
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got, want) << key;
  }
  EXPECT_TRUE(morv.Close());
  EXPECT_EQ(morv.ExitCode(), 0u);
}

TEST_F(MorvExeSettings, OneLostValueBringsBackEveryDefaultOnTheNextStart) {
  const std::string archive = MakeZip("again.zip");
  // Apply damages the stored set. Resets tells whether the next start must write every default, or
  // must keep the custom values.
  struct TCase {
    const char* Damage;
    std::function<void()> Apply;
    bool Resets;
  };
  const TCase cases[] = {
      {"\"AutoAdd\" deleted", [] { DeleteValue(Root, "AutoAdd"); }, true},
      {"\"ShellExt\" key deleted", [] { DeleteTree(ShellExt); }, true},
      {"\"GridLines\" stored as a string", [] { SetString(Root, "GridLines", "1"); }, true},
      {"\"Directory\" deleted", [] { DeleteValue(General, "Directory"); }, false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Damage);
    // Each case starts from an empty root key, so a previous case's rewrite cannot carry over.
    DeleteTree(Root);
    StoreSettings(true);
    // This precondition makes a later match with the defaults prove that the start reset the set.
    ASSERT_EQ(Differences(CustomValues()), std::vector<std::string>{});
    c.Apply();

    // The process object ends with each loop pass, and its job kills anything left over.
    TMorvProcess morv(Quoted(archive));
    ASSERT_TRUE(morv.Started());
    ASSERT_NE(morv.WaitForMainWindow(FirstWindowMs, "Quillon 2000 - again.zip"), nullptr);
    if (c.Resets) {
      EXPECT_EQ(Differences(DefaultValues()), std::vector<std::string>{});
    } else {
      EXPECT_EQ(Differences(CustomValues()), std::vector<std::string>{});
      EXPECT_EQ(Differences({{General, "Directory", REG_SZ, 0, MorvExe()}}), std::vector<std::string>{});
    }
    EXPECT_TRUE(morv.Close());
  }
}

TEST_F(MorvExeSettings, ShellExtensionValuesSurviveSavesAndResets) {
  const std::string archive = MakeZip("kept.zip");
  StoreSettings(false);
  // Two shell-extension values outside the default table. They must outlive both a save and a
  // reset.
  ASSERT_TRUE(SetDword(ShellExt, "SupportConvertFormat", 1));
  ASSERT_TRUE(SetDword(ShellExt, "About", 0));
  const std::vector<TValue> foreign = {{ShellExt, "SupportConvertFormat", REG_DWORD, 1, ""},
                                       {ShellExt, "About", REG_DWORD, 0, ""}};
  {
    // The inner scope ends the process before the registry is read.
    TMorvProcess morv(Quoted(archive));
    ASSERT_TRUE(morv.Started());
    ASSERT_NE(morv.WaitForMainWindow(FirstWindowMs, "Quillon 2000 - kept.zip"), nullptr);
    ASSERT_TRUE(morv.Close());
    EXPECT_EQ(morv.ExitCode(), 0u);
  }
  // The close saved: the archive heads the recent list now.
  EXPECT_EQ(Differences({{Root, "Active_File1", REG_SZ, 0, archive}}), std::vector<std::string>{});
  EXPECT_EQ(Differences(foreign), std::vector<std::string>{});

  // A lost value rewrites every default; the shell extension's own stay.
  DeleteValue(Root, "AutoAdd");
  {
    TMorvProcess morv(Quoted(archive));
    ASSERT_TRUE(morv.Started());
    ASSERT_NE(morv.WaitForMainWindow(FirstWindowMs, "Quillon 2000 - kept.zip"), nullptr);
    // AutoAdd back at its default proves the reset ran during this start.
    EXPECT_EQ(Differences({{Root, "AutoAdd", REG_DWORD, 1, ""}}), std::vector<std::string>{});
    ASSERT_TRUE(morv.Close());
  }
  // Passes only if the reset and the following close leave values outside the table in place.
  EXPECT_EQ(Differences(foreign), std::vector<std::string>{});
}
