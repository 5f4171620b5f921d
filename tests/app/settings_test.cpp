/*
 * These tests cover settings kept in the registry and the layout helpers read from them.
 * LoadSettings writes every default when a value is missing or stored with the wrong type, and
 * otherwise reads what is stored. Its steps call hooks that the fixture turns into letters: C, F,
 * V and L, with F present only when defaults were written. SaveSettings writes the globals back,
 * and favourites go to favorites.dat in the Personal shell folder. Toolbar separators and sort
 * marks are derived from the Buttons string and the sort order, and system fonts are passed to a
 * hook.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "app/associations.h"
#include "app/favorites.h"
#include "app/settings.h"
#include "app/utils.h"
#include "framework/core/sysutils.h"
#include "framework/ui/registry.h"
#include "tests/app/appcore_fixture.h"
#include "tests/support/testsupport.h"

using namespace apptest;

namespace {

class SettingsTest : public ::testing::Test {
 protected:
  // Deleting both keys before each test makes every test start as a first run. Pointing Personal
  // at a temporary folder keeps favorites.dat out of the real documents folder.
  void SetUp() override {
    DeleteTree(Root);
    DeleteTree("Software\\MORV");
    // Favourites go to a scratch documents folder, not the prefix's own.
    Docs = morvtest::TempDir();
    SetString(UserShellFolders, "Personal", Docs);
    FavoriteFolders.clear();
    FavoriteCount = 0;
    // The hooks are reset, then each is replaced by a recorder, so Calls lists the steps in call
    // order. The layout hook also keeps the panel size it got.
    SettingsHooks = TSettingsHooks();
    SettingsHooks.ClearViewChecks = [this] { Calls += "C"; };
    SettingsHooks.ApplyFirstRun = [this] { Calls += "F"; };
    SettingsHooks.ApplyViewSettings = [this] { Calls += "V"; };
    SettingsHooks.ApplyWindowLayout = [this](int Panel) {
      Calls += "L";
      LayoutPanel = Panel;
    };
  }
  void TearDown() override {
    SettingsHooks = TSettingsHooks();
    DeleteTree(Root);
    DeleteTree("Software\\MORV");
  }

  // Takes the key and name of the Personal value that SetUp overwrites.
  TValueBackup PersonalBackup{UserShellFolders, "Personal"};
  std::string Docs;
  std::string Calls;
  // Starts at -2, a value no test expects, so a test can see whether the layout hook ran and what
  // it was given.
  int LayoutPanel = -2;
};

// Describes one expected registry value. Dword is compared only for REG_DWORD rows and Str for all
// other rows.
struct TExpected {
  std::string Key, Name;
  DWORD Type;
  DWORD Dword;
  std::string Str;
};

}  // namespace

// The globals start at values that differ from their defaults (SortOrder 9, Buttons "0",
// ReuseWindows 0). Ending at 1, the full Buttons string and 1 therefore shows the values came from
// the defaults LoadSettings wrote. On a first run the layout hook gets -1, since no panel size is
// stored yet.
TEST_F(SettingsTest, FirstLoadWritesEveryDefaultWithItsType) {
  SortOrder = 9;
  Buttons = "0";
  ReuseWindows = 0;
  // The first run keeps these as the program holds them, empty at its
  // start; an earlier test (or a value an earlier run left stored and a
  // window loaded) must not stand in for that.
  AddFromFolder.clear();
  StartUpFolder.clear();
  AssociateWithZipFiles = 0;
  CheckForZipAssociation = 0;
  LoadSettings();
  EXPECT_EQ(Calls, "CFVL");
  EXPECT_EQ(LayoutPanel, -1);

  const std::vector<TExpected> expected = {
      {Root, "Sort order", REG_DWORD, 1, ""},
      {Root, "Last add dir", REG_SZ, 0, ""},
      {Root, "Extract5", REG_SZ, 0, ""},
      {Root, "SelDir1", REG_SZ, 0, ""},
      {Root, "Active_File3", REG_SZ, 0, ""},
      {Root, "FullRow", REG_DWORD, 1, ""},
      {Root, "GridLines", REG_DWORD, 0, ""},
      {Root, "ToolbarTips", REG_DWORD, 1, ""},
      {Root, "FlatButtons", REG_DWORD, 1, ""},
      {Root, "ShowToolbarText", REG_DWORD, 1, ""},
      {Root, "AlignToolbar", REG_DWORD, 2, ""},
      {Root, "ViewToolbar", REG_DWORD, 1, ""},
      {Root, "ViewStatusLine", REG_DWORD, 1, ""},
      {Root, "ViewStyle", REG_DWORD, 3, ""},
      {Root, "AsWebPage", REG_DWORD, 0, ""},
      {Root, "AutoAdd", REG_DWORD, 1, ""},
      {Root, "Add folder", REG_DWORD, 1, ""},
      {Root, "Add from folder", REG_SZ, 0, ""},
      {Root, "Start-up base folder", REG_DWORD, 1, ""},
      {Root, "Start-up folder", REG_SZ, 0, ""},
      {Root, "Checkout base folder", REG_SZ, 0, ""},
      {Root, "Associate with Zip files", REG_DWORD, 0, ""},
      {Root, "Check for Zip association", REG_DWORD, 0, ""},
      {Root, "Current Tip", REG_DWORD, 1, ""},
      {Root, "Tip of the day", REG_DWORD, 1, ""},
      {Adding, "Default compression", REG_DWORD, 0, ""},
      {Adding, "Save Dir names", REG_DWORD, 0, ""},
      {Adding, "Spanning mode", REG_DWORD, 2, ""},
      {Adding, "Spanning MAX volume size", REG_DWORD, 1440000, ""},
      {Adding, "Spanning Free size", REG_DWORD, 0, ""},
      {Extracting, "Extract overwrite", REG_DWORD, 1, ""},
      {General, "Buttons", REG_SZ, 0, "11100111100100"},
      {General, "LargeButtons", REG_DWORD, 1, ""},
      {General, "AutoVolume", REG_DWORD, 1, ""},
      {General, "Show view dialog", REG_DWORD, 1, ""},
      {General, "Last view mode", REG_DWORD, 2, ""},
      {General, "On Top", REG_DWORD, 0, ""},
      {General, "Virus Scan Program", REG_SZ, 0, ""},
      {General, "Virus Scan Parameters", REG_SZ, 0, ""},
      {General, "Reuse Windows", REG_DWORD, 1, ""},
      {General, "Down case file names", REG_DWORD, 1, ""},
      {General, "Show open on startup", REG_DWORD, 0, ""},
      {General, "Directory", REG_SZ, 0, ProgramFileName()},
      {General, "Use Explorer Shell Extensions", REG_DWORD, 1, ""},
      {General, "Efolder", REG_DWORD, 0, ""},
      {General, "Automatic Package Installation", REG_DWORD, 1, ""},
      {General, "Associated Archives", REG_SZ, 0, "11111111111111"},
      {General, "View Style", REG_DWORD, 0, ""},
      {General, "View Folders", REG_DWORD, 1, ""},
      {ShellExt, "UseBitmapImages", REG_DWORD, 1, ""},
      {ShellExt, "CheckForSFXs", REG_DWORD, 1, ""},
      {ShellExt, "NonCascade", REG_DWORD, 1, ""},
      {ShellExt, "AddZIP", REG_DWORD, 1, ""},
      {ShellExt, "AddCAB", REG_DWORD, 0, ""},
      {ShellExt, "AddLHA", REG_DWORD, 0, ""},
      {ShellExt, "AddBH", REG_DWORD, 0, ""},
      {ShellExt, "ConvertZIP", REG_DWORD, 1, ""},
      {ShellExt, "ConvertSFX", REG_DWORD, 1, ""},
      {ShellExt, "ExtractTo", REG_DWORD, 1, ""},
      {ShellExt, "ExtractHere", REG_DWORD, 1, ""},
      {ShellExt, "ExtracttoSubFolder", REG_DWORD, 1, ""},
      {ShellExt, "OpenSFX", REG_DWORD, 1, ""},
      {ShellExt, "MakeSpan", REG_DWORD, 1, ""},
  };
  // Presence and type are asserted before the value, so a missing value or a mistyped one stops
  // that row instead of reading the wrong kind.
  for (const TExpected& e : expected) {
    SCOPED_TRACE(e.Key + " / " + e.Name);
    auto v = QueryValue(e.Key, e.Name);
    ASSERT_TRUE(v.has_value());
    ASSERT_EQ(v->Type, e.Type);
    if (e.Type == REG_DWORD)
      EXPECT_EQ(v->Dword(), e.Dword);
    else
      EXPECT_EQ(v->Str(), e.Str);
  }
  // The counts 5, 1, 18 and 14 equal the table's rows for Adding, Extracting, General and
  // ShellExt, so those keys get nothing beyond the table. Root's 40 also include the three values
  // checked below and others the table does not list.
  EXPECT_EQ(ValueNames(Root).size(), 40u);
  EXPECT_EQ(ValueNames(Adding).size(), 5u);
  EXPECT_EQ(ValueNames(Extracting).size(), 1u);
  EXPECT_EQ(ValueNames(General).size(), 18u);
  EXPECT_EQ(ValueNames(ShellExt).size(), 14u);

  // These values depend on the machine and are checked apart from the table: Last open dir, Temp
  // and Viewer. Temp must end in a backslash and name an existing folder.
  EXPECT_EQ(QueryValue(Root, "Last open dir")->Str(), ProgramFolder());
  const std::string temp = QueryValue(Root, "Temp")->Str();
  ASSERT_FALSE(temp.empty());
  EXPECT_EQ(temp.back(), '\\');
  EXPECT_TRUE(DirectoryExists(ExcludeTrailingBackslash(temp)));
  EXPECT_EQ(QueryValue(Root, "Viewer")->Str(), WindowsFolder() + "\\notepad.exe");

  EXPECT_EQ(SortOrder, 1);
  EXPECT_EQ(Buttons, "11100111100100");
  EXPECT_EQ(ReuseWindows, 1);
  EXPECT_EQ(SpanningMAXVolumeSize, 1440000);
  // The first run also creates favorites.dat of 9 bytes in the redirected documents folder.
  EXPECT_EQ(morvtest::ReadFile(Docs + "\\favorites.dat").size(), 9u);

  // Complete now: the next load reads what is stored and writes nothing.
  Calls.clear();
  // Every value now exists, so the second load writes no defaults. Calls is "CVL", without F, and
  // the stored 14 is read back.
  ASSERT_TRUE(SetDword(Root, "Sort order", 14));
  LoadSettings();
  EXPECT_EQ(Calls, "CVL");
  EXPECT_EQ(SortOrder, 14);
}

// Sort order 5, the Buttons string and Spanning Free size 4096 are stored before each case. They
// then return to their defaults, in both the globals and the registry, which shows that one bad
// value rewrites every value and not only itself.
TEST_F(SettingsTest, OneMissingOrMistypedValueBringsBackEveryDefault) {
  struct TCase {
    const char* Why;
    std::string Key, Name;
    bool Delete;
  };
  const TCase cases[] = {
      {"AutoAdd deleted", Root, "AutoAdd", true},
      {"ShellExt flag deleted", ShellExt, "MakeSpan", true},
      {"FullRow stored as text", Root, "FullRow", false},
      {"Buttons stored as a number", General, "Buttons", false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Why);
    // The first load makes the set complete, so only the case's own change leaves it incomplete.
    LoadSettings();
    ASSERT_TRUE(SetDword(Root, "Sort order", 5));
    ASSERT_TRUE(SetString(General, "Buttons", "00000000000000"));
    ASSERT_TRUE(SetDword(Adding, "Spanning Free size", 4096));
    if (c.Delete) {
      ASSERT_TRUE(DeleteValue(c.Key, c.Name));
    } else if (c.Name == "Buttons") {
      ASSERT_TRUE(SetDword(c.Key, c.Name, 1));
    } else {
      ASSERT_TRUE(SetString(c.Key, c.Name, "1"));
    }
    Calls.clear();
    // A mistyped value must not make reading throw; it counts as missing and leads to a full
    // reset.
    EXPECT_NO_THROW(LoadSettings());
    EXPECT_EQ(Calls, "CFVL");
    EXPECT_EQ(SortOrder, 1);
    EXPECT_EQ(Buttons, "11100111100100");
    EXPECT_EQ(SpanningFreeSize, 0);
    EXPECT_EQ(QueryValue(Root, "Sort order")->Dword(), 1u);
    EXPECT_EQ(QueryValue(Adding, "Spanning Free size")->Dword(), 0u);
    auto restored = QueryValue(c.Key, c.Name);
    ASSERT_TRUE(restored.has_value());
    EXPECT_EQ(restored->Type, c.Name == "Buttons" ? DWORD(REG_SZ) : DWORD(REG_DWORD));
  }
}

// An existing favorites.dat survives a first run byte for byte, even though F runs. Reading it
// gives two folders and sort mode 3.
TEST_F(SettingsTest, FirstRunKeepsAnExistingFavouritesFile) {
  const std::string file = "2\r\n3\r\n1\r\nC:\\zips\r\nD:\\more zips\r\n";
  morvtest::WriteFile(Docs + "\\favorites.dat", file);
  LoadSettings();
  EXPECT_EQ(Calls, "CFVL");
  EXPECT_EQ(FavoriteCount, 2);
  EXPECT_EQ(FavoriteFolders, (std::vector<std::string>{"C:\\zips", "D:\\more zips"}));
  EXPECT_EQ(FavoriteSortMode, 3);
  EXPECT_EQ(morvtest::ReadFile(Docs + "\\favorites.dat"), std::vector<uint8_t>(file.begin(), file.end()));
}

// Only Directory is missing here. It is written again without a reset: Calls has no F and Sort
// order keeps 5.
TEST_F(SettingsTest, MissingDirectoryAloneIsWrittenWithoutReset) {
  LoadSettings();
  ASSERT_TRUE(SetDword(Root, "Sort order", 5));
  ASSERT_TRUE(DeleteValue(General, "Directory"));
  Calls.clear();
  LoadSettings();
  EXPECT_EQ(Calls, "CVL");
  EXPECT_EQ(SortOrder, 5);
  EXPECT_EQ(QueryValue(General, "Directory")->Str(), ProgramFileName());
}

// Started by its short 8.3 name, the program is still the one setup put in
// the uninstall key's folder (given long or short), and it stores its long
// name as "Directory".
TEST_F(SettingsTest, ShortProgramNameCountsAsInstalledAndIsStoredLong) {
  // The spaces in the folder and file names make Windows give an 8.3 short path that differs from
  // the long one. The assertion stops the test where short names are not produced.
  const std::string folder = IncludeTrailingBackslash(Docs) + "Quillon Program Folder";
  ASSERT_TRUE(CreateDir(folder));
  const std::string program = folder + "\\Quillon Program.exe";
  morvtest::WriteFile(program, std::vector<uint8_t>{'M', 'Z'});
  char buf[MAX_PATH] = {};
  const DWORD n = GetShortPathNameA(program.c_str(), buf, MAX_PATH);
  ASSERT_TRUE(n > 0 && n < MAX_PATH);
  const std::string shortProgram(buf, n);
  ASSERT_NE(shortProgram, program);
  const std::string shortFolder = ExtractFilePath(shortProgram);
  // The program's own file name now comes from shortProgram. TRestore resets the source when the
  // test ends, even when an assertion returns early.
  ModuleFileNameSource = [shortProgram] { return shortProgram; };
  struct TRestore {
    ~TRestore() { ModuleFileNameSource = nullptr; }
  } restore;

  const char* const Uninstall = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Quillon";
  TRegistry reg;
  reg.SetRootKey(HKEY_LOCAL_MACHINE);
  // Whether the uninstall key existed, and its earlier InstallLocation, are recorded first. The
  // destructor of keyBack then deletes a key the test made, or writes the earlier location back
  // into a key that existed.
  const bool existed = reg.KeyExists(Uninstall);
  std::string earlier;
  if (existed && reg.OpenKey(Uninstall, false)) {
    if (reg.ValueExists("InstallLocation")) earlier = reg.ReadString("InstallLocation");
    reg.CloseKey();
  }
  struct TUninstallKey {
    const char* Key;
    bool Existed;
    std::string Earlier;
    ~TUninstallKey() {
      TRegistry r;
      r.SetRootKey(HKEY_LOCAL_MACHINE);
      if (!Existed) {
        r.DeleteKey(Key);
      } else if (r.OpenKey(Key, false)) {
        r.WriteString("InstallLocation", Earlier);
        r.CloseKey();
      }
    }
  } keyBack{Uninstall, existed, earlier};

  // The program's name and folder come back in long form, although the program was started by its
  // short name.
  EXPECT_EQ(ProgramFileName(), program);
  EXPECT_EQ(ProgramFolder(), folder + "\\");
  // The folder without a trailing backslash, with one, and in its short form must each count as
  // the setup location.
  for (const std::string& location : {folder, folder + "\\", shortFolder}) {
    SCOPED_TRACE(location);
    ASSERT_TRUE(reg.OpenKey(Uninstall, true));
    reg.WriteString("InstallLocation", location);
    reg.CloseKey();
    EXPECT_TRUE(InstalledBySetup());
  }
  // A location that names another folder must not count.
  ASSERT_TRUE(reg.OpenKey(Uninstall, true));
  reg.WriteString("InstallLocation", Docs);
  reg.CloseKey();
  EXPECT_FALSE(InstalledBySetup());

  // After a load and a save, Directory holds the long program name.
  LoadSettings();
  SaveSettings();
  EXPECT_EQ(QueryValue(General, "Directory")->Str(), program);
}

// Values under ShellExt that LoadSettings does not write must survive SaveSettings. The panel size
// from the hook goes under Software\MORV. Every global is then set to another value, and the load
// must bring back what was saved. The load is complete, so Calls is "CVL", and the layout hook
// gets the stored 321.
TEST_F(SettingsTest, SaveWritesInPlaceAndKeepsWhatOthersStored) {
  LoadSettings();
  ASSERT_TRUE(SetDword(ShellExt, "SupportConvertFormat", 1));
  ASSERT_TRUE(SetString(ShellExt, "About", "Quillon 2000"));

  SortOrder = 12;
  LastAddDir = "C:\\work\\add";
  ActiveFile2 = "C:\\a b\\c.zip";
  GridLines = 1;
  AlignToolbar = 3;
  SpanningFreeSize = 123456;
  SpanningMAXVolumeSize = 730000;
  ReuseWindows = 0;
  Buttons = "10101010101010";
  AssociatedArchives = "01010101010101";
  AddCAB = 1;
  MakeSpan = 0;
  ExtractOverwrite = 0;
  SettingsHooks.PanelSize = [] { return 321; };
  SaveSettings();

  EXPECT_EQ(QueryValue(ShellExt, "SupportConvertFormat")->Dword(), 1u);
  EXPECT_EQ(QueryValue(ShellExt, "About")->Str(), "Quillon 2000");
  EXPECT_EQ(QueryValue("Software\\MORV", "PanelSize")->Dword(), 321u);
  auto reuse = QueryValue(General, "Reuse Windows");
  EXPECT_EQ(reuse->Type, DWORD(REG_DWORD));
  EXPECT_EQ(reuse->Dword(), 0u);
  EXPECT_EQ(QueryValue(Root, "GridLines")->Dword(), 1u);
  EXPECT_EQ(QueryValue(General, "Buttons")->Str(), "10101010101010");

  SortOrder = 1;
  LastAddDir.clear();
  ActiveFile2.clear();
  GridLines = 0;
  AlignToolbar = 2;
  SpanningFreeSize = 0;
  SpanningMAXVolumeSize = 0;
  ReuseWindows = 1;
  Buttons.clear();
  AssociatedArchives.clear();
  AddCAB = 0;
  MakeSpan = 1;
  ExtractOverwrite = 1;
  Calls.clear();
  LoadSettings();
  EXPECT_EQ(Calls, "CVL");
  EXPECT_EQ(LayoutPanel, 321);
  EXPECT_EQ(SortOrder, 12);
  EXPECT_EQ(LastAddDir, "C:\\work\\add");
  EXPECT_EQ(ActiveFile2, "C:\\a b\\c.zip");
  EXPECT_EQ(GridLines, 1);
  EXPECT_EQ(AlignToolbar, 3);
  EXPECT_EQ(SpanningFreeSize, 123456);
  EXPECT_EQ(SpanningMAXVolumeSize, 730000);
  EXPECT_EQ(ReuseWindows, 0);
  EXPECT_EQ(Buttons, "10101010101010");
  EXPECT_EQ(AssociatedArchives, "01010101010101");
  EXPECT_EQ(AddCAB, 1);
  EXPECT_EQ(MakeSpan, 0);
  EXPECT_EQ(ExtractOverwrite, 0);
  EXPECT_EQ(QueryValue(ShellExt, "SupportConvertFormat")->Dword(), 1u);
}

// The expected values show the rule each setting follows on load. Associated Archives "101"
// becomes all ones, while Buttons "101" stays as stored. Reuse Windows 5 gives 0 and LargeButtons
// 7 gives 1. View Style 2 gives ExplorerStyle 0 and FlatButtons 3 gives 0. Temp gains a trailing
// backslash.
TEST_F(SettingsTest, LoadingSettlesFlagsAndFlagStrings) {
  LoadSettings();
  ASSERT_TRUE(SetString(General, "Associated Archives", "101"));
  ASSERT_TRUE(SetString(General, "Buttons", "101"));
  ASSERT_TRUE(SetDword(General, "Reuse Windows", 5));
  ASSERT_TRUE(SetDword(General, "LargeButtons", 7));
  ASSERT_TRUE(SetDword(General, "View Style", 2));
  ASSERT_TRUE(SetDword(Root, "FlatButtons", 3));
  ASSERT_TRUE(SetString(Root, "Temp", "C:\\scratch"));
  LoadSettings();
  EXPECT_EQ(AssociatedArchives, "11111111111111");
  EXPECT_EQ(Buttons, "101");
  EXPECT_EQ(ReuseWindows, 0);
  EXPECT_EQ(LargeButtons, 1);
  EXPECT_EQ(ExplorerStyle, 0);
  EXPECT_EQ(FlatButtons, 0);
  EXPECT_EQ(Temp, "C:\\scratch\\");
  // Buttons shorter than 14: the missing positions are off.
  EXPECT_TRUE(ToolbarButtonVisible(1));
  EXPECT_FALSE(ToolbarButtonVisible(2));
  EXPECT_TRUE(ToolbarButtonVisible(3));
  EXPECT_FALSE(ToolbarButtonVisible(4));
  EXPECT_FALSE(ToolbarButtonVisible(14));
}

// A separator s shows only when group s has a visible button and some later group has one too. For
// example, "10000100000000" shows buttons 1 and 6: group 1 has a later group with a button, so
// separator 1 shows. Group 3 has none after it, so separator 3 stays hidden. An empty string hides
// all four.
TEST(SettingsLayout, ToolbarSeparatorsFollowTheVisibleGroups) {
  struct TCase {
    const char* Buttons;
    bool Sep[4];
  };
  // Groups: 1-3 | 4-5 | 6-9 | 10-12 | 13-14.
  const TCase cases[] = {
      {"11100111100100", {true, false, true, false}},
      {"11100000000000", {false, false, false, false}},
      {"10000100000000", {true, false, false, false}},
      {"00010100000000", {false, true, false, false}},
      {"00000001001000", {false, false, true, false}},
      {"00000000000101", {false, false, false, true}},
      {"11111111111111", {true, true, true, true}},
      {"", {false, false, false, false}},
  };
  // Buttons is a global that the other tests also read, so it is saved here and put back after the
  // cases.
  const std::string saved = Buttons;
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Buttons);
    Buttons = c.Buttons;
    for (int s = 1; s <= 4; ++s) EXPECT_EQ(ToolbarSeparatorVisible(s), c.Sep[s - 1]) << "separator " << s;
  }
  Buttons = saved;
}

// Orders n and n + 9 share a column and a menu item but mark opposite directions. Name ascends at
// 1, path at 2, while size, packed size and ratio descend at 4 to 6 and ascend at 13 to 15. Orders
// 3, 8 and 12 mark no column but have a menu item. Orders 0, 9 and 17 have neither.
TEST(SettingsLayout, SortOrderMarksOneColumnAndOneMenuItem) {
  struct TCase {
    int Order, Column;
    bool Up;
    int Item;
  };
  // Columns: 0 name, 1 date, 2 size, 3 ratio, 4 packed size, 5 path.
  const TCase cases[] = {
      {1, 0, true, 1},   {10, 0, false, 1}, {2, 5, true, 2},   {11, 5, false, 2}, {3, -1, false, 3},
      {12, -1, false, 3}, {4, 2, false, 4}, {13, 2, true, 4},  {5, 4, false, 5},  {14, 4, true, 5},
      {6, 3, false, 6},  {15, 3, true, 6},  {7, 1, false, 7},  {16, 1, true, 7},  {8, -1, false, 8},
      {9, -1, false, 0}, {0, -1, false, 0}, {17, -1, false, 0},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Order);
    // up starts as the opposite of the expected direction, so the check below sees whether
    // SortMarkColumn set it. The direction is checked only when a column is marked.
    bool up = !c.Up;
    EXPECT_EQ(SortMarkColumn(static_cast<uint8_t>(c.Order), up), c.Column);
    if (c.Column >= 0) {
      EXPECT_EQ(up, c.Up);
    }
    EXPECT_EQ(SortMenuItem(static_cast<uint8_t>(c.Order)), c.Item);
  }
}

// The fonts are read from the system. The icon point size must lie between 3 and 60.
// ApplySystemFonts must pass the same faces and size to the OnApplySystemFonts hook, which is
// cleared again afterwards.
TEST(SystemFonts, ComeFromTheSystemNotFromTheOldRegistryRecord) {
  const TSystemFonts f = GetSystemFonts();
  EXPECT_FALSE(f.MessageFace.empty());
  EXPECT_FALSE(f.CaptionFace.empty());
  EXPECT_FALSE(f.IconFace.empty());
  EXPECT_GE(f.IconPointSize, 3);
  EXPECT_LE(f.IconPointSize, 60);
  TSystemFonts got;
  OnApplySystemFonts = [&](const TSystemFonts& F) { got = F; };
  ApplySystemFonts();
  OnApplySystemFonts = nullptr;
  EXPECT_EQ(got.MessageFace, f.MessageFace);
  EXPECT_EQ(got.IconPointSize, f.IconPointSize);
}
