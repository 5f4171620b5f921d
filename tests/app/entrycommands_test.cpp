// The favourites, search, view and check-out windows driven as a user drives
// them; what they extract is compared with what the peers put in.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/dragout.h"
#include "app/entryextract.h"
#include "app/favorites.h"
#include "app/mainform.h"
#include "app/settings.h"
#include "app/shellrun.h"
#include "app/utils.h"
#include "app/zipaccess.h"
#include "archive/core/compbase.h"
#include "controls/views/placement.h"
#include "controls/views/shelllink.h"
#include "dialogs/asciview.h"
#include "dialogs/checkoutform.h"
#include "dialogs/dragform.h"
#include "dialogs/passwordform.h"
#include "dialogs/favoriteform.h"
#include "dialogs/favoroptform.h"
#include "dialogs/searchform.h"
#include "dialogs/viewform.h"
#include "framework/core/sysutils.h"
#include "framework/ui/registry.h"
#include "framework/ui/testdriver.h"
#include "framework/ui/winapi.h"
#include "tests/app/appcore_fixture.h"
#include "tests/app/mainform_fixture.h"
#include "tests/app/modalboxes.h"
#include "tests/support/testsupport.h"
#include "tests/support/zipcrypt_refuses.h"

using namespace morvtest;

namespace {

struct TShellCall {
  std::string File, Params, Folder;
};

class EntryCommandsTest : public TMainFormFixture {
 protected:
  // Checks for a display before anything else, so a skipped run starts neither COM nor the main
  // form. Then it saves the four favourite globals, because tests assign them directly and
  // TearDown must put them back.
  void SetUp() override {
    if (!UiDriver::DisplayAvailable()) GTEST_SKIP() << "no display (run under xvfb-run)";
    CoInitialize(nullptr);
    TMainFormFixture::SetUp();
    FSavedFavorites = FavoriteFolders;
    FSavedCount = FavoriteCount;
    FSavedSort = FavoriteSortMode;
    FSavedPolicy = OtherFoldersPolicy;
    // Temp ends in a backslash. Extracted files land as FDir\tmp\<name>, and the shell calls
    // recorded below expect exactly that folder string, trailing backslash included.
    Temp = FDir + "\\tmp\\";
    ForceDirectories(FDir + "\\tmp");
    // Nothing the windows open reaches a real program or Explorer.
    ShellOpenHandler = [this](const std::string& File, const std::string& Params, const std::string& Folder, int) {
      Opened.push_back({File, Params, Folder});
      return true;
    };
  }
  // Runs in reverse order of SetUp. The globals are restored before the base TearDown, and
  // CoUninitialize comes last to pair with the CoInitialize at the top of SetUp.
  void TearDown() override {
    // A check-out left behind would be offered for clean-up by a later close.
    CheckoutFolder.clear();
    CheckoutProgramsFolder.clear();
    ShellOpenHandler = nullptr;
    FavoriteFolders = FSavedFavorites;
    FavoriteCount = FSavedCount;
    FavoriteSortMode = FSavedSort;
    OtherFoldersPolicy = FSavedPolicy;
    TMainFormFixture::TearDown();
    CoUninitialize();
  }
  // The Start menu's programs folder is FDir\Programs for the rest of the
  // test.
  void UseOwnProgramsFolder() {
    // The backup is emplaced before the write, so it is made while the Shell Folders value is
    // still the old one. Within the test, shortcut groups then go under FDir\Programs.
    const std::string shellFolders = "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";
    FPrograms.emplace(shellFolders, "Programs");
    ASSERT_TRUE(apptest::SetString(shellFolders, "Programs", FDir + "\\Programs"));
  }
  // Saves a bitmap of the window's current look into the build directory under Name.
  void Shot(TCustomForm* F, const std::string& Name) {
    SaveWindowShot(F->Handle(), LocalPath(std::string(MORV_BINARY_DIR) + "/" + Name));
  }
  // Matching is exact and case-sensitive, over only the first FileCount rows of FileTable. It
  // returns -1 when no row matches. In the folder view a folder row carries its trailing
  // backslash, as in "sub\\".
  int RowOf(const std::string& Name) {
    for (int r = 0; r < FileCount; ++r)
      if (FileTable[size_t(r)].Name == Name) return r;
    return -1;
  }
  // Deselects with row -1 first, then selects the named row. ProcessMessages lets the form react
  // to the new selection before the caller clicks a command.
  void Select(const std::string& Name) {
    Form->SetRowSelected(-1, false);
    const int r = RowOf(Name);
    ASSERT_GE(r, 0) << Name;
    Form->SetRowSelected(r, true);
    Application->ProcessMessages();
  }
  // Holds every shell call caught by the handler, in call order; the tests index it as 0, 1 and so
  // on.
  std::vector<TShellCall> Opened;
  std::optional<apptest::TValueBackup> FPrograms;
  std::vector<std::string> FSavedFavorites;
  // These defaults are overwritten by SetUp before any test runs.
  int32_t FSavedCount = 0;
  uint8_t FSavedSort = 1, FSavedPolicy = 0;
};

// Returns the first-column text of each item, in the order the list currently shows them.
std::vector<std::string> Captions(TListView* List) {
  std::vector<std::string> c;
  for (int i = 0; i < List->Items()->Count(); ++i) c.push_back(List->Items()->Item(i)->Caption());
  return c;
}

// Archives of the favourite folders are listed by the chosen type and sort;
// a second click on a column reverses it; Open opens the chosen archive.
TEST_F(EntryCommandsTest, FavouritesListSortAndOpen) {
  // Dates go c.zip 2001, a.zip 2002, b.zip 2003. d.rar is a renamed copy of a Zip, and "gone" is
  // removed, so one favourite folder no longer exists.
  ASSERT_EQ(RunPeer("cd '" + FHost + "' && mkdir -p f1 f2 gone && echo x > x.txt && "
                    "zip -q f1/b.zip x.txt && zip -q f2/a.zip x.txt && zip -q f1/c.zip x.txt && "
                    "cp f1/b.zip f2/d.rar && touch -d '2001-01-01' f1/c.zip && touch -d '2002-01-01' f2/a.zip && "
                    "touch -d '2003-01-01' f1/b.zip && rmdir gone"),
            0);
  // Three folders with trailing backslashes. The missing middle one must not stop the other two
  // from being listed.
  FavoriteFolders = {FDir + "\\f1\\", FDir + "\\gone\\", FDir + "\\f2\\"};
  FavoriteCount = 3;
  FavoriteSortMode = 1;
  TFavoriteForm* f = OpenFavourites();
  ASSERT_TRUE(f->Visible());
  EXPECT_FALSE(Form->Enabled());
  EXPECT_FALSE(f->OKButt->Enabled());
  EXPECT_EQ(f->SortType->Caption(), "Files in Favorite Zip Folders sorted by name:");
  // Sort mode 1 gives ascending names across both folders.
  EXPECT_EQ(Captions(f->FileList), (std::vector<std::string>{"a.zip", "b.zip", "c.zip"}));
  // A second click on the name column reverses the order, and the mode goes from 1 to 4.
  f->FileListColumnClick(0);
  EXPECT_EQ(FavoriteSortMode, 4);
  EXPECT_EQ(Captions(f->FileList), (std::vector<std::string>{"c.zip", "b.zip", "a.zip"}));
  // By date ascending: c (2001), a (2002), b (2003). The next click on the same column reverses
  // this to b, a, c.
  f->FileListColumnClick(1);
  EXPECT_EQ(f->SortType->Caption(), "Files in Favorite Zip Folders sorted by date:");
  EXPECT_EQ(Captions(f->FileList), (std::vector<std::string>{"c.zip", "a.zip", "b.zip"}));
  f->FileListColumnClick(1);
  EXPECT_EQ(Captions(f->FileList), (std::vector<std::string>{"b.zip", "a.zip", "c.zip"}));
  // Column 2 sorts by folder, and sub-item 1 shows the folder without its trailing backslash. Item
  // 0 is one of the f1 archives.
  f->FileListColumnClick(2);
  EXPECT_EQ(f->FileList->Items()->Item(0)->SubItems()->Strings(1), FDir + "\\f1");
  // The RAR filter lists d.rar although its contents are a Zip, so the filter goes by extension.
  UiDriver::SetValue(f->FileType, "RAR files");
  EXPECT_EQ(Captions(f->FileList), std::vector<std::string>{"d.rar"});
  UiDriver::SetValue(f->FileType, "ZIP files");
  // After the folder sort, the first name click gives ascending order and the second gives
  // descending: c, b, a. So item 2 is f2\a.zip.
  f->FileListColumnClick(0);
  f->FileListColumnClick(0);
  f->FileList->Items()->Item(2)->SetSelected(true);
  Application->ProcessMessages();
  EXPECT_TRUE(f->OKButt->Enabled());
  EXPECT_EQ(f->FileName->Caption(), "&File name: " + FDir + "\\f2\\a.zip");
  Shot(f, "favorites-window.bmp");
  // OK opens the chosen archive and re-enables the main form. a.zip holds only x.txt, hence
  // FileCount 1.
  UiDriver::Click(f->OKButt);
  Application->ProcessMessages();
  EXPECT_FALSE(f->Visible());
  EXPECT_TRUE(Form->Enabled());
  EXPECT_EQ(AnsiLowerCase(ArchiveName), AnsiLowerCase(FDir + "\\f2\\a.zip"));
  EXPECT_EQ(FileCount, 1);
}

TEST_F(EntryCommandsTest, OptionsKeepOneCopyAndCancelPutsTheListBack) {
  ASSERT_EQ(RunPeer("cd '" + FHost + "' && mkdir -p One Two"), 0);
  FavoriteFolders = {FDir + "\\Two\\"};
  FavoriteCount = 1;
  // Policy 0 must show as the first radio button checked when the options window opens.
  OtherFoldersPolicy = 0;
  TFavorOptForm* o = OpenFavouriteOptions();
  TFavoriteForm* f = Form->FavoriteForm;
  ASSERT_TRUE(o->Visible());
  EXPECT_FALSE(f->Enabled());
  EXPECT_TRUE(o->Policy[0]->Checked());
  EXPECT_TRUE(o->Button3->Enabled());
  // The second add names the same folder in lower case and must not make a third entry. The kept
  // entry gains a trailing backslash, while the list shows it without one.
  o->AddFolder(FDir + "\\One");
  o->AddFolder(AnsiLowerCase(FDir + "\\ONE"));
  ASSERT_EQ(FavoriteCount, 2);
  EXPECT_EQ(FavoriteFolders[1], FDir + "\\One\\");
  EXPECT_EQ(o->DirList->Items()->Item(1)->Caption(), FDir + "\\One");
  Shot(o, "favorite-options.bmp");
  // Remove the first, then Cancel: both come back.
  o->DirList->Items()->Item(0)->SetSelected(true);
  UiDriver::Click(o->Button4);
  EXPECT_EQ(FavoriteCount, 1);
  UiDriver::Click(o->Policy[2]);
  UiDriver::Click(o->Button2);
  Application->ProcessMessages();
  EXPECT_FALSE(o->Visible());
  EXPECT_TRUE(f->Enabled());
  EXPECT_EQ(FavoriteFolders, std::vector<std::string>{FDir + "\\Two\\"});
  EXPECT_EQ(OtherFoldersPolicy, 0);
  // OK keeps the change and the policy.
  UiDriver::Click(f->OptionsButt);
  Application->ProcessMessages();
  o->AddFolder(FDir + "\\One\\");
  UiDriver::Click(o->Policy[1]);
  UiDriver::Click(o->Button1);
  Application->ProcessMessages();
  EXPECT_EQ(FavoriteCount, 2);
  EXPECT_EQ(OtherFoldersPolicy, 1);
  f->Close();
  Application->ProcessMessages();
}

// The search rebuilds the list from the folders that hold archives; a link
// back up the tree and a link elsewhere are not walked, so the search ends.
TEST_F(EntryCommandsTest, SearchEndsOnALinkLoopAndSkipsLinks) {
  // Real folders are s, s/a, s/a/b, s/c and s/empty. up leads back to s/a, loop leads back to s,
  // and toout leads to outside, where far.zip can be found only through the link.
  ASSERT_EQ(RunPeer("cd '" + FHost + "' && mkdir -p s/a/b s/c s/empty outside && echo x > x.txt && "
                    "zip -q s/a/b/one.zip x.txt && cp s/a/b/one.zip s/c/two.LHA && cp s/a/b/one.zip outside/far.zip && "
                    "ln -s .. s/a/b/up && ln -s ../../s s/c/loop && ln -s ../outside s/toout"),
            0);
  // The stale entry must be replaced, not kept, once the search finds archives.
  FavoriteFolders = {"c:\\old\\"};
  FavoriteCount = 1;
  TFavoriteForm* f = OpenFavourites();
  UiDriver::Click(f->SearchButt);
  Application->ProcessMessages();
  TSearchForm* s = f->SearchForm;
  ASSERT_TRUE(s->Visible());
  EXPECT_TRUE(s->SAll->Checked());
  EXPECT_EQ(s->Button1->Caption(), "OK");
  UiDriver::Click(s->SDisk);
  UiDriver::SetValue(s->ComboBox1, FDir + "\\s");
  Shot(s, "search-window.bmp");
  UiDriver::Click(s->Button1);
  Application->ProcessMessages();
  EXPECT_FALSE(s->Visible());
  EXPECT_TRUE(f->Enabled());
  // Only the first FavoriteCount entries are the list. They are sorted here because the search
  // order is not what is being tested.
  std::vector<std::string> got(FavoriteFolders.begin(), FavoriteFolders.begin() + FavoriteCount);
  std::sort(got.begin(), got.end());
  EXPECT_EQ(got, (std::vector<std::string>{FDir + "\\s\\a\\b\\", FDir + "\\s\\c\\"}));
  // Two archives: one.zip and two.LHA, found regardless of extension case. far.zip is not found.
  // The five folders counted are the five real ones; links add none.
  EXPECT_EQ(s->ArchivesFound(), 2);
  EXPECT_EQ(s->FoldersSearched(), 5);
  // The file list still shows only one.zip, though the search also counted the LHA archive.
  EXPECT_EQ(Captions(f->FileList), std::vector<std::string>{"one.zip"});
  f->Close();
  Application->ProcessMessages();
}

// A search that finds no archive leaves the user's list as it was.
TEST_F(EntryCommandsTest, SearchFindingNothingKeepsTheList) {
  // A folder tree with a text file but no archive.
  ASSERT_EQ(RunPeer("cd '" + FHost + "' && mkdir -p none/sub && echo x > none/sub/x.txt"), 0);
  FavoriteFolders = {FDir + "\\", "c:\\old\\"};
  FavoriteCount = 2;
  TFavoriteForm* f = OpenFavourites();
  UiDriver::Click(f->SearchButt);
  Application->ProcessMessages();
  TSearchForm* s = f->SearchForm;
  UiDriver::Click(s->SDisk);
  UiDriver::SetValue(s->ComboBox1, FDir + "\\none");
  UiDriver::Click(s->Button1);
  Application->ProcessMessages();
  EXPECT_EQ(s->ArchivesFound(), 0);
  EXPECT_EQ(FavoriteCount, 2);
  EXPECT_EQ(FavoriteFolders, (std::vector<std::string>{FDir + "\\", "c:\\old\\"}));
  f->Close();
  Application->ProcessMessages();
}

// mkdir -p creates big, 20 d folders and 400 e folders: 421 in all. A count below 421 therefore
// shows the walk ended early.
TEST_F(EntryCommandsTest, StopEndsTheSearch) {
  // 400 folders, each walked with the window's messages let through.
  ASSERT_EQ(RunPeer("cd '" + FHost + "' && mkdir -p big && cd big && for i in $(seq 1 20); do for j in $(seq 1 20); do "
                    "mkdir -p d$i/e$j; done; done"),
            0);
  OpenFavourites();
  TSearchForm* s = Form->FavoriteForm->SearchForm;
  UiDriver::Click(Form->FavoriteForm->SearchButt);
  Application->ProcessMessages();
  UiDriver::Click(s->SDisk);
  UiDriver::SetValue(s->ComboBox1, FDir + "\\big");
  bool clicked = false;
  UiDriver::TModalAnswerer stop(20);
  stop.Then(
      [&](HWND, TCustomForm*) {
        // Returns false, so it is asked again, until the search is running and at least five
        // folders are done. Only then does it check the running-state buttons and press Stop.
        if (!s->Searching() || s->FoldersSearched() < 5) return false;
        EXPECT_EQ(s->Button1->Caption(), "&Stop");
        EXPECT_FALSE(s->Button2->Enabled());
        clicked = true;
        UiDriver::Click(s->Button1);
        return true;
      },
      false);
  // Pressing OK starts the search. The answerer step runs while the search lets messages through,
  // and clicks Stop on the same button.
  UiDriver::Click(s->Button1);
  Application->ProcessMessages();
  EXPECT_TRUE(clicked);
  EXPECT_FALSE(s->Visible());
  EXPECT_LT(s->FoldersSearched(), 421);
  // After stopping, the window is hidden and the button caption is back to OK.
  EXPECT_EQ(s->Button1->Caption(), "OK");
  Form->FavoriteForm->Close();
  Application->ProcessMessages();
}

// Entries ending .exe or .COM (case ignored) never show a program. An empty program shows none
// either. Up to 12 characters show whole; longer names show "..." and their last 12, so
// "0123456789abcdef.exe" (20) becomes "...89abcdef.exe".
TEST(AssociatedCaption, ProgramNamesAndLength) {
  const struct {
    const char *Entry, *Program, *Caption;
  } cases[] = {
      {"setup.exe", "notepad.exe", "&Associated program"},
      {"run.COM", "notepad.exe", "&Associated program"},
      {"a.txt", "", "&Associated program"},
      {"a.txt", "notepad.exe", "&Associated program [notepad.exe]"},
      {"a.txt", "abcdefghijkl", "&Associated program [abcdefghijkl]"},
      {"a.txt", "abcdefghijklm", "&Associated program [...bcdefghijklm]"},
      {"a.txt", "0123456789abcdef.exe", "&Associated program [...89abcdef.exe]"},
  };
  for (const auto& c : cases) EXPECT_EQ(AssociatedCaption(c.Entry, c.Program), c.Caption) << c.Entry << c.Program;
}

// A program or script entry is shown in the text viewer, never handed to
// the shell; a document goes to its program, and Viewer gets the file.
TEST_F(EntryCommandsTest, ViewNeverRunsAProgramEntry) {
  // evil.bat would write marker.txt if run, and tool.exe is a byte copy of it. Both are zipped
  // next to a plain text file.
  ASSERT_EQ(RunPeer("cd '" + FHost + "' && mkdir -p src && cd src && printf 'echo ran > marker.txt\\r\\n' > evil.bat && "
                    "seq 1 500 > notes.txt && cp evil.bat tool.exe && zip -q ../v.zip evil.bat notes.txt tool.exe"),
            0);
  Open(FDir + "\\v.zip");
  // The view settings are saved here and put back at the end of the test. ShowViewDialog 1 makes
  // ViewClick show the dialog rather than view at once.
  const uint8_t savedShow = ShowViewDialog, savedMode = LastViewMode;
  const std::string savedViewer = Viewer;
  ShowViewDialog = 1;
  LastViewMode = 0;
  for (const char* name : {"evil.bat", "tool.exe"}) {
    SCOPED_TRACE(name);
    Select(name);
    Form->ViewClick(nullptr);
    Application->ProcessMessages();
    TViewForm* v = Form->ViewForm;
    ASSERT_TRUE(v->Visible());
    // For a program or script entry the associated program is disabled and the internal viewer is
    // preselected, with no program name in the caption.
    EXPECT_FALSE(v->AssocRadio->Enabled());
    EXPECT_TRUE(v->InternalRadio->Checked());
    EXPECT_EQ(v->AssocRadio->Caption(), "&Associated program");
    // Even with the radio button forced on, the program is not opened.
    v->AssocRadio->SetChecked(true);
    UiDriver::Click(v->ViewButt);
    Application->ProcessMessages();
    EXPECT_TRUE(Opened.empty());
    ASSERT_TRUE(v->Asciview->Visible());
    EXPECT_EQ(v->Asciview->Caption(), std::string("View: ") + name);
    // The internal viewer shows the script's own text, so the file was read, not run.
    EXPECT_NE(v->Asciview->ViewPort->Text().find("echo ran"), std::string::npos);
    v->Asciview->Close();
    Application->ProcessMessages();
  }
  // No marker in Temp or in the source folder means neither entry was executed.
  EXPECT_FALSE(FileExists(FDir + "\\tmp\\marker.txt"));
  EXPECT_FALSE(FileExists(FDir + "\\src\\marker.txt"));

  // A document: the associated program opens the extracted file in Temp.
  Select("notes.txt");
  Form->ViewClick(nullptr);
  Application->ProcessMessages();
  TViewForm* v = Form->ViewForm;
  EXPECT_TRUE(v->AssocRadio->Enabled());
  Shot(v, "view-dialog.bmp");
  UiDriver::Click(v->AssocRadio);
  UiDriver::Click(v->ViewButt);
  Application->ProcessMessages();
  ASSERT_EQ(Opened.size(), 1u);
  // The document is extracted to Temp and opened there, with Temp as the working folder. Choosing
  // the associated program leaves LastViewMode at 0, while choosing Viewer below gives 2.
  EXPECT_EQ(Opened[0].File, FDir + "\\tmp\\notes.txt");
  EXPECT_EQ(Opened[0].Folder, FDir + "\\tmp\\");
  EXPECT_EQ(LastViewMode, 0);
  // Byte comparison of the extracted copy with the original.
  EXPECT_EQ(RunPeer("cmp '" + FHost + "/src/notes.txt' '" + FHost + "/tmp/notes.txt'"), 0);

  // Typing a viewer changes the setting at once, even when cancelled.
  Form->ViewClick(nullptr);
  Application->ProcessMessages();
  // Typing a path also switches the choice to the Viewer radio button.
  UiDriver::SetValue(v->ViewerPath, "c:\\tools\\myview.exe");
  EXPECT_EQ(Viewer, "c:\\tools\\myview.exe");
  EXPECT_TRUE(v->ViewerRadio->Checked());
  v->Close();
  Application->ProcessMessages();
  EXPECT_EQ(Viewer, "c:\\tools\\myview.exe");
  Form->ViewClick(nullptr);
  Application->ProcessMessages();
  UiDriver::Click(v->ViewerRadio);
  UiDriver::Click(v->ViewButt);
  Application->ProcessMessages();
  ASSERT_EQ(Opened.size(), 2u);
  EXPECT_EQ(Opened[1].File, "c:\\tools\\myview.exe");
  // The viewer gets the extracted path in quotes as its only parameter.
  EXPECT_EQ(Opened[1].Params, "\"" + FDir + "\\tmp\\notes.txt\"");
  EXPECT_EQ(LastViewMode, 2);

  // Closing the archive deletes what viewing extracted.
  EXPECT_TRUE(FileExists(FDir + "\\tmp\\evil.bat"));
  Form->CloseArchiveClick(nullptr);
  EXPECT_FALSE(FileExists(FDir + "\\tmp\\evil.bat"));
  EXPECT_FALSE(FileExists(FDir + "\\tmp\\notes.txt"));
  ShowViewDialog = savedShow;
  LastViewMode = savedMode;
  Viewer = savedViewer;
}

TEST_F(EntryCommandsTest, ViewFromAReaderFormatAndTheTextViewer) {
  // LZH needs the lha tool on the peer side to build the archive; without it the test is skipped.
  if (!HavePeer("lha")) GTEST_SKIP() << "no lha";
  ASSERT_EQ(RunPeer("cd '" + FHost + "' && mkdir -p src/sub && seq 1 2000 > src/sub/long.txt && cd src && "
                    "lha aq ../t.lzh sub/long.txt"),
            0);
  Open(FDir + "\\t.lzh");
  const uint8_t savedShow = ShowViewDialog, savedMode = LastViewMode;
  // ShowViewDialog 0 with LastViewMode 1 goes straight to the text viewer, with no dialog.
  ShowViewDialog = 0;
  LastViewMode = 1;
  Select("long.txt");
  Form->ViewClick(nullptr);
  Application->ProcessMessages();
  TAsciview* a = Form->ViewForm->Asciview;
  ASSERT_TRUE(a->Visible());
  // The entry stored as sub/long.txt is extracted into Temp without its folder.
  EXPECT_EQ(RunPeer("cmp '" + FHost + "/src/sub/long.txt' '" + FHost + "/tmp/long.txt'"), 0);
  // seq writes LF line ends, yet the viewer text holds CRLF between lines.
  EXPECT_NE(a->ViewPort->Text().find("1999\r\n2000"), std::string::npos);
  const int size = a->ViewPort->Font()->Size();
  a->LargerFont();
  EXPECT_EQ(a->ViewPort->Font()->Size(), size + 1);
  // A hundred steps each way show the font size is clamped to the range 4 to 73.
  for (int i = 0; i < 100; ++i) a->SmallerFont();
  EXPECT_EQ(a->ViewPort->Font()->Size(), 4);
  for (int i = 0; i < 100; ++i) a->LargerFont();
  EXPECT_EQ(a->ViewPort->Font()->Size(), 73);
  a->ViewPort->Font()->SetSize(10);
  // Copying puts the text on the clipboard and leaves no selection behind.
  a->CopyText();
  EXPECT_EQ(a->ViewPort->SelLength(), 0);
  const std::string clip = ClipboardText();
  EXPECT_EQ(clip.substr(0, 9), "1\r\n2\r\n3\r\n");
  Shot(a, "text-viewer.bmp");
  a->Close();
  Application->ProcessMessages();
  EXPECT_TRUE(Form->Enabled());
  ShowViewDialog = savedShow;
  LastViewMode = savedMode;
}

// Cases: with the flag false, limit 0 keeps every entry but the second readme.txt, whose shortcut
// name would repeat. With true, pic.bmp is left out and limit 0 gives nothing. Limit -1 gives
// nothing, and 2 keeps the first two.
TEST(CheckoutShortcuts, LimitsAndDocuments) {
  const std::vector<std::string> entries = {"a\\readme.txt", "pic.bmp", "run.exe", "b\\readme.txt", "doc.DOC"};
  auto none = [](const std::string&) { return false; };
  using V = std::vector<std::string>;
  EXPECT_EQ(CheckoutShortcuts(entries, false, 0, none), (V{"a\\readme.txt", "pic.bmp", "run.exe", "doc.DOC"}));
  EXPECT_EQ(CheckoutShortcuts(entries, true, 0, none), V{});
  EXPECT_EQ(CheckoutShortcuts(entries, true, 50, none), (V{"a\\readme.txt", "run.exe", "doc.DOC"}));
  EXPECT_EQ(CheckoutShortcuts(entries, false, -1, none), V{});
  EXPECT_EQ(CheckoutShortcuts(entries, false, 2, none), (V{"a\\readme.txt", "pic.bmp"}));
  // With programs and documents, one already there still counts.
  auto readme = [](const std::string& E) { return ExtractFileName(E) == "readme.txt"; };
  EXPECT_EQ(CheckoutShortcuts(entries, true, 2, readme), V{"run.exe"});
  // With the flag false, an existing readme.txt is skipped and not counted, so two new ones come:
  // pic.bmp and run.exe.
  EXPECT_EQ(CheckoutShortcuts(entries, false, 2, readme), (V{"pic.bmp", "run.exe"}));
}

// The whole archive comes out as it went in, and the group's shortcuts lead
// to the extracted files.
TEST_F(EntryCommandsTest, CheckOutExtractsAndLinksTheGroup) {
  // pic.bmp and docs/run.exe hold the same random bytes. The tree is zipped with its docs folder.
  ASSERT_EQ(RunPeer("cd '" + FHost + "' && mkdir -p src/docs && cd src && seq 1 3000 > readme.txt && "
                    "head -c 50000 /dev/urandom > pic.bmp && cp pic.bmp docs/run.exe && echo hi > docs/notes.doc && "
                    "zip -q -r ../Pack.zip readme.txt pic.bmp docs"),
            0);
  UseOwnProgramsFolder();
  const std::string savedBase = CheckoutBaseFolder;
  Open(FDir + "\\Pack.zip");
  CheckoutBaseFolder = "";
  Form->CheckoutFClick(nullptr);
  Application->ProcessMessages();
  TCheckOut* c = Form->CheckOutForm;
  ASSERT_TRUE(c->Visible());
  EXPECT_EQ(c->FolderName->Text(), "c:\\Pack");
  EXPECT_EQ(c->GroupName->Text(), "Pack");
  EXPECT_EQ(c->MaxIcons->Text(), "50");
  EXPECT_TRUE(c->DocOnly->Checked());
  UiDriver::SetValue(c->FolderName, FDir + "\\out\\Pack");
  // Backslashes in the group name become underscores, so "..\\..\\Pack Group" becomes ".._.._Pack
  // Group" under Programs.
  UiDriver::SetValue(c->GroupName, "..\\..\\Pack Group");
  Shot(c, "checkout-dialog.bmp");
  UiDriver::Click(c->OK);
  Application->ProcessMessages();
  EXPECT_FALSE(c->Visible());
  EXPECT_TRUE(Form->Enabled());
  std::string diff;
  // Recursive diff: every entry came out with the same path and bytes.
  EXPECT_EQ(RunPeer("diff -r '" + FHost + "/src' '" + FHost + "/out/Pack'", &diff), 0) << diff;
  // The group stays one folder below the programs folder.
  const std::string group = FDir + "\\Programs\\.._.._Pack Group\\";
  EXPECT_EQ(CheckoutFolder, FDir + "\\out\\Pack\\");
  EXPECT_EQ(CheckoutProgramsFolder, group);
  // The only shell call opens the new group folder.
  ASSERT_EQ(Opened.size(), 1u);
  EXPECT_EQ(Opened[0].File, group);
  for (const char* e : {"readme.txt", "docs\\run.exe", "docs\\notes.doc"}) {
    const std::string link = group + ExtractFileName(e) + ".lnk";
    ASSERT_TRUE(FileExists(link)) << link;
    EXPECT_EQ(AnsiLowerCase(ResolveShellLink(link)), AnsiLowerCase(FDir + "\\out\\Pack\\" + e));
  }
  // The default DocOnly check leaves pic.bmp without a shortcut.
  EXPECT_FALSE(FileExists(group + "pic.bmp.lnk"));

  // Again into the same group, every entry: the shortcuts there stay.
  const std::vector<uint8_t> before = ReadFile(group + "readme.txt.lnk");
  Form->CheckoutFClick(nullptr);
  Application->ProcessMessages();
  UiDriver::SetValue(c->FolderName, FDir + "\\out2");
  UiDriver::SetValue(c->GroupName, "..\\..\\Pack Group");
  // Limit 0 with DocOnly unchecked links every entry. pic.bmp gains a shortcut into out2, while
  // readme.txt keeps its old one into out\Pack.
  UiDriver::SetValue(c->MaxIcons, "0");
  UiDriver::Click(c->DocOnly);
  UiDriver::Click(c->OK);
  Application->ProcessMessages();
  EXPECT_EQ(ReadFile(group + "readme.txt.lnk"), before);
  ASSERT_TRUE(FileExists(group + "pic.bmp.lnk"));
  EXPECT_EQ(AnsiLowerCase(ResolveShellLink(group + "pic.bmp.lnk")), AnsiLowerCase(FDir + "\\out2\\pic.bmp"));
  CheckoutBaseFolder = savedBase;
}

// Closing the program offers to delete what the check-out made; No keeps it,
// Yes deletes both folders and nothing that links inside them lead to.
TEST_F(EntryCommandsTest, CheckOutFoldersAreOfferedForDeletionOnClose) {
  ASSERT_EQ(RunPeer("cd '" + FHost + "' && mkdir -p src/docs outside/deep && cd src && seq 1 300 > readme.txt && "
                    "echo hi > docs/notes.doc && zip -q -r ../Pack.zip readme.txt docs && cd .. && "
                    "echo keep > outside/keep.txt && echo keep > outside/deep/keep.txt"),
            0);
  UseOwnProgramsFolder();
  // The expected folder and group of every pass; the group name "Pack" maps straight to
  // Programs\Pack.
  const std::string folder = FDir + "\\out\\Pack\\", group = FDir + "\\Programs\\Pack\\";
  // The first pass answers No and keeps everything, so the second pass checks out into existing
  // folders and answers Yes.
  for (const int answer : {mrNo, mrYes}) {
    SCOPED_TRACE(answer == mrYes ? "Yes" : "No");
    Open(FDir + "\\Pack.zip");
    Form->CheckoutFClick(nullptr);
    Application->ProcessMessages();
    TCheckOut* c = Form->CheckOutForm;
    UiDriver::SetValue(c->FolderName, FDir + "\\out\\Pack");
    UiDriver::SetValue(c->GroupName, "Pack");
    UiDriver::Click(c->OK);
    Application->ProcessMessages();
    ASSERT_TRUE(FileExists(folder + "docs\\notes.doc"));
    ASSERT_TRUE(FileExists(group + "readme.txt.lnk"));
    // Links that lead out of the folder, and a read-only file.
    ASSERT_EQ(RunPeer("cd '" + FHost + "/out/Pack' && ln -sfn '" + FHost + "/outside' outlink && ln -sfn '" + FHost +
                      "/outside/keep.txt' keeplink"),
              0);
    // A read-only file inside the folder, which the Yes pass must still remove.
    SetFileAttributesA((folder + "readme.txt").c_str(), FILE_ATTRIBUTE_READONLY);
    TBoxes boxes(answer);
    Form->Close();
    Application->ProcessMessages();
    // Exactly one question on close, whatever the answer.
    ASSERT_EQ(boxes.Texts.size(), 1u);
    EXPECT_EQ(boxes.Texts[0], "You were using checkout feature. \rDo you want now to delete that folder and coresponding "
                              "program group?\r\r Directory: " + folder + "\r Programs directory: " + group);
    // Either answer clears the remembered check-out, so it is not offered again.
    EXPECT_EQ(CheckoutFolder, "");
    // Yes: all but the links is gone (where links cannot be removed without
    // what they lead to, they stay).
    std::string left;
    // Lists whatever is not a link in either folder. stderr is discarded because after Yes the
    // folders may not exist.
    RunPeer("cd '" + FHost + "' && find out/Pack Programs/Pack -mindepth 1 ! -type l 2>/dev/null | sort", &left);
    EXPECT_EQ(left.empty(), answer == mrYes) << left;
    EXPECT_EQ(FileExists(folder + "docs\\notes.doc"), answer == mrNo);
    EXPECT_EQ(DirectoryExists(FDir + "\\Programs\\Pack"), answer == mrNo);
    // Only the check-out folder goes; its parent and the files the links lead to stay.
    EXPECT_TRUE(DirectoryExists(FDir + "\\out"));
    EXPECT_TRUE(FileExists(FDir + "\\outside\\keep.txt"));
    EXPECT_TRUE(FileExists(FDir + "\\outside\\deep\\keep.txt"));
    // Once answered, a second close asks nothing.
    Form->Show();
    Application->ProcessMessages();
    Form->CloseArchiveClick(nullptr);
    EXPECT_EQ(boxes.Texts.size(), 1u);
    // A read-only file is kept by an extraction, which would fail the next
    // check-out into this folder.
    SetFileAttributesA((folder + "readme.txt").c_str(), FILE_ATTRIBUTE_NORMAL);
  }
  // A drive root is never deleted.
  EXPECT_FALSE(DeleteFolderTree("C:\\"));
  // A drive given without its backslash is refused as well.
  EXPECT_FALSE(DeleteFolderTree("c:"));
  EXPECT_TRUE(DirectoryExists("C:\\windows"));
}

TEST_F(EntryCommandsTest, CheckOutThroughAReader) {
  if (!HavePeer("lha")) GTEST_SKIP() << "no lha";
  ASSERT_EQ(RunPeer("cd '" + FHost + "' && mkdir -p src/a && cd src && seq 1 900 > a/read.txt && echo z > z.wri && "
                    "lha aq ../t.lzh a/read.txt z.wri"),
            0);
  UseOwnProgramsFolder();
  Open(FDir + "\\t.lzh");
  // Folder and group names are left at their defaults apart from the folder. The group is then
  // named after the archive, "t".
  Form->CheckoutFClick(nullptr);
  Application->ProcessMessages();
  TCheckOut* c = Form->CheckOutForm;
  UiDriver::SetValue(c->FolderName, FDir + "\\lz\\x");
  UiDriver::Click(c->OK);
  Application->ProcessMessages();
  std::string diff;
  EXPECT_EQ(RunPeer("diff -r '" + FHost + "/src' '" + FHost + "/lz/x'", &diff), 0) << diff;
  EXPECT_EQ(AnsiLowerCase(ResolveShellLink(FDir + "\\Programs\\t\\read.txt.lnk")),
            AnsiLowerCase(FDir + "\\lz\\x\\a\\read.txt"));
  // A .wri entry gets a shortcut under the default DocOnly setting.
  EXPECT_TRUE(FileExists(FDir + "\\Programs\\t\\z.wri.lnk"));
}

// In the folder view the list shows one folder; the files in the folders
// below it get their shortcuts all the same, whatever the format.
TEST_F(EntryCommandsTest, CheckOutInTheFolderViewLinksFilesInSubFolders) {
  const struct {
    const char* Peer;
    const char* Name;
    const char* Make;
  } Cases[] = {{"zip", "t.zip", "zip -q -r ../t.zip a z.wri"},
               {"lha", "t.lzh", "lha aq ../t.lzh a/b/read.txt z.wri"},
               {"tar", "t.tar", "tar cf ../t.tar a z.wri"}};
  UseOwnProgramsFolder();
  Form->SetExplorerStyle(true);
  // Formats whose tool is missing are skipped, and the test then reports them once at the end
  // instead of failing.
  TMissingPeers missing;
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    if (!missing.Have(C.Peer)) continue;
    // src is rebuilt on every pass, so each archive holds only a/b/read.txt and z.wri.
    ASSERT_EQ(RunPeer("cd '" + FHost + "' && rm -rf src && mkdir -p src/a/b && cd src && seq 1 900 > a/b/read.txt && "
                      "echo z > z.wri && " + C.Make),
              0);
    Open(FDir + "\\" + C.Name);
    Form->CheckoutFClick(nullptr);
    Application->ProcessMessages();
    TCheckOut* c = Form->CheckOutForm;
    const std::string out = FDir + "\\fv\\" + C.Peer;
    UiDriver::SetValue(c->FolderName, out);
    UiDriver::SetValue(c->GroupName, C.Name);
    UiDriver::Click(c->OK);
    Application->ProcessMessages();
    const std::string group = FDir + "\\Programs\\" + C.Name + "\\";
    EXPECT_TRUE(FileExists(group + "read.txt.lnk"));
    EXPECT_EQ(AnsiLowerCase(ResolveShellLink(group + "read.txt.lnk")), AnsiLowerCase(out + "\\a\\b\\read.txt"));
    EXPECT_TRUE(FileExists(group + "z.wri.lnk"));
    // Closing would offer to delete what the check-out made.
    CheckoutFolder.clear();
    Form->CloseArchiveClick(nullptr);
    Application->ProcessMessages();
  }
  // The folder view is turned off again so later tests start in the plain list.
  Form->SetExplorerStyle(false);
  if (missing.Any()) GTEST_SKIP() << missing.Text();
}

// A mistyped password gets a second try in the component's own window; the
// check-out then goes on as if typed right the first time.
TEST_F(EntryCommandsTest, CheckOutAllowsASecondPasswordTry) {
  bool refused = false;
  // An archive is rebuilt until "wrong" is refused by every entry. Zip's traditional encryption
  // checks the password against a single byte, so a wrong one can pass now and then; 20 tries
  // bound the loop.
  for (int attempt = 0; attempt < 20 && !refused; ++attempt) {
    ASSERT_EQ(RunPeer("cd '" + FHost + "' && rm -rf src p.zip && mkdir src && cd src && seq 1 3000 > d.txt && "
                      "zip -q -P secret ../p.zip d.txt"),
              0);
    refused = EveryEntryRefuses(FDir + "\\p.zip", {"wrong"});
  }
  ASSERT_TRUE(refused);
  UseOwnProgramsFolder();
  Open(FDir + "\\p.zip");
  Form->CheckoutFClick(nullptr);
  Application->ProcessMessages();
  TCheckOut* c = Form->CheckOutForm;
  UiDriver::SetValue(c->FolderName, FDir + "\\pw");
  UiDriver::SetValue(c->GroupName, "pw");
  // Given in order: one step per answer. Each step waits for a visible TPasswordDlg window, types
  // into control 100 and sends IDOK. A count of 2 means the retry was offered once.
  std::vector<std::string> answers = {"wrong", "secret"};
  int asked = 0;
  {
    UiDriver::TModalAnswerer answer;
    for (size_t i = 0; i < answers.size(); ++i)
      answer.Then(
          [&, i](HWND, TCustomForm*) {
            HWND dlg = FindWindowA("TPasswordDlg", nullptr);
            if (!dlg || !IsWindowVisible(dlg)) return false;
            ++asked;
            SetWindowTextA(GetDlgItem(dlg, 100), answers[i].c_str());
            SendMessageA(dlg, WM_COMMAND, IDOK, 0);
            return true;
          },
          false);
    UiDriver::Click(c->OK);
    Application->ProcessMessages();
    // Done means every queued step was used.
    EXPECT_TRUE(answer.Done());
  }
  EXPECT_EQ(asked, 2);
  EXPECT_EQ(RunPeer("cmp '" + FHost + "/src/d.txt' '" + FHost + "/pw/d.txt'"), 0);
  EXPECT_TRUE(FileExists(FDir + "\\Programs\\pw\\d.txt.lnk"));
}

TEST(DropSource, AnswersOfTheDragLoop) {
  auto* s = new IMyDropSource;
  // Escape pressed cancels, the button released drops, and a held button goes on.
  EXPECT_EQ(s->QueryContinueDrag(TRUE, MK_LBUTTON), DRAGDROP_S_CANCEL);
  EXPECT_EQ(s->QueryContinueDrag(FALSE, 0), DRAGDROP_S_DROP);
  EXPECT_EQ(s->QueryContinueDrag(FALSE, MK_LBUTTON), S_OK);
  EXPECT_EQ(s->GiveFeedback(DROPEFFECT_COPY), DRAGDROP_S_USEDEFAULTCURSORS);
  void* p = reinterpret_cast<void*>(1);
  // An interface it does not serve sets the out pointer to null and returns E_NOINTERFACE.
  EXPECT_EQ(s->QueryInterface(IID_IDataObject, &p), E_NOINTERFACE);
  EXPECT_EQ(p, nullptr);
  ASSERT_EQ(s->QueryInterface(IID_IDropSource, &p), S_OK);
  EXPECT_EQ(p, static_cast<IDropSource*>(s));
  // The object starts with one reference, and the QueryInterface above added one, so two releases
  // bring the count to 0.
  EXPECT_EQ(s->Release(), 1u);
  EXPECT_EQ(s->Release(), 0u);
}

// The data object of a drag holds the files extracted into Temp, and they
// hold what the peer put in.
TEST_F(EntryCommandsTest, DragOutHandsOverTheExtractedFiles) {
  ASSERT_EQ(RunPeer("cd '" + FHost + "' && mkdir -p src/sub && cd src && seq 1 4000 > one.txt && "
                    "head -c 40000 /dev/urandom > sub/two.bin && zip -q -r ../d.zip one.txt sub"),
            0);
  Form->SetExplorerStyle(true);
  Open(FDir + "\\d.zip");
  std::vector<std::vector<std::string>> drags;
  // Replaces the real drag loop. It records the dropped file names, checks that only copy is
  // offered and that Escape cancels, then ends the drag with nothing dropped.
  DoDragDropHandler = [&](IDataObject* Data, IDropSource* Source, DWORD Allowed, DWORD* Effect) {
    drags.push_back(DroppedFileNames(Data));
    EXPECT_EQ(Allowed, DWORD(DROPEFFECT_COPY));
    EXPECT_EQ(Source->QueryContinueDrag(TRUE, 0), DRAGDROP_S_CANCEL);
    *Effect = DROPEFFECT_NONE;
    return DRAGDROP_S_CANCEL;
  };
  // A folder alone is never dragged; without the left button nothing starts.
  Select("sub\\");
  Form->FileListMouseMove(ssLeft);
  Select("one.txt");
  Form->FileListMouseMove(0);
  EXPECT_TRUE(drags.empty());
  Form->FileListMouseMove(ssLeft);
  ASSERT_EQ(drags.size(), 1u);
  EXPECT_EQ(drags[0], std::vector<std::string>{FDir + "\\tmp\\one.txt"});
  // The drag flag is cleared once the drag returns.
  EXPECT_EQ(DragOutRunning, 0);
  EXPECT_EQ(RunPeer("cmp '" + FHost + "/src/one.txt' '" + FHost + "/tmp/one.txt'"), 0);
  // Inside the folder: its file, extracted without the folder.
  Form->ChangeFolder("sub\\");
  Select("two.bin");
  Form->FileListMouseMove(ssLeft);
  ASSERT_EQ(drags.size(), 2u);
  EXPECT_EQ(drags[1], std::vector<std::string>{FDir + "\\tmp\\two.bin"});
  EXPECT_EQ(RunPeer("cmp '" + FHost + "/src/sub/two.bin' '" + FHost + "/tmp/two.bin'"), 0);
  DoDragDropHandler = nullptr;
  Form->CloseArchiveClick(nullptr);
  // Closing deletes what the drag extracted.
  EXPECT_FALSE(FileExists(FDir + "\\tmp\\one.txt"));
  Form->SetExplorerStyle(false);
}

// Dropped folders and files go into the open Zip archive; with a password
// every added entry, the folders' too, is encrypted (checked by the peers).
TEST_F(EntryCommandsTest, DropAddsFoldersAndFilesEncrypted) {
  // base.zip starts with x.txt, unencrypted. fold holds a text file and a random binary one level
  // down.
  ASSERT_EQ(RunPeer("cd '" + FHost + "' && mkdir -p src/fold/sub && cd src && seq 1 3000 > fold/a.txt && "
                    "head -c 60000 /dev/urandom > fold/sub/b.bin && echo loose > c.txt && echo x > x.txt && "
                    "zip -q ../base.zip x.txt"),
            0);
  Open(FDir + "\\base.zip");
  // Answers are used in order. The first password click gets "a" then "b", which differ and leave
  // no password; the second gets "pw" twice and keeps it.
  std::vector<std::string> answers = {"a", "b", "pw", "pw"};
  size_t asked = 0;
  PasswordPrompt = [&](const std::string&) { return asked < answers.size() ? answers[asked++] : std::string(); };
  Form->FileDrag1Drop({FDir + "\\src\\c.txt"});
  Application->ProcessMessages();
  TDragForm* d = Form->DragForm;
  ASSERT_TRUE(d->Visible());
  // For one file the label names it, and the target is the open archive. The Zip target leaves
  // CheckBox3 disabled and the password button enabled.
  EXPECT_EQ(d->Label1->Caption(), "File dragged: " + FDir + "\\src\\c.txt");
  EXPECT_EQ(d->Edit1->Text(), FDir + "\\base.zip");
  EXPECT_TRUE(d->Button1->Enabled());
  EXPECT_FALSE(d->CheckBox3->Enabled());
  EXPECT_TRUE(d->FlatButton1->Enabled());
  EXPECT_EQ(d->ComboBox1->Items()->Count(), 4);
  d->Close();
  Application->ProcessMessages();
  Form->FileDrag1Drop({FDir + "\\src\\fold", FDir + "\\src\\c.txt", FDir + "\\src\\x.txt"});
  Application->ProcessMessages();
  // For more than one dropped item, the label gives only the count.
  EXPECT_EQ(d->Label1->Caption(), "Files dragged: 3");
  d->Close();
  Application->ProcessMessages();
  Form->FileDrag1Drop({FDir + "\\src\\fold", FDir + "\\src\\c.txt"});
  Application->ProcessMessages();
  UiDriver::Click(d->FlatButton1);  // "a" then "b": ignored
  EXPECT_EQ(d->Password(), "");
  UiDriver::Click(d->FlatButton1);
  EXPECT_EQ(d->Password(), "pw");
  Shot(d, "drag-and-drop-dialog.bmp");
  UiDriver::Click(d->Button1);
  Application->ProcessMessages();
  EXPECT_FALSE(d->Visible());
  EXPECT_TRUE(Form->Enabled());
  PasswordPrompt = nullptr;
  std::string out;
  // Bit 0 of the Zip flags marks encryption. The folder's files are stored relative to fold, as
  // a.txt and sub/b.bin, and only the pre-existing x.txt stays plain.
  ASSERT_EQ(RunPeer("cd '" + FHost + "' && python3 -c \"\nimport zipfile\nz=zipfile.ZipFile('base.zip')\n"
                    "print(' '.join(sorted(i.filename + ':' + str(i.flag_bits & 1) for i in z.infolist())))\"",
                    &out),
            0);
  EXPECT_EQ(Trim(out), "a.txt:1 c.txt:1 sub/b.bin:1 x.txt:0");
  std::string test;
  // Tests the archive with the password, extracts it and compares each added file with its source.
  EXPECT_EQ(RunPeer("cd '" + FHost + "' && unzip -P pw -tq base.zip && mkdir -p chk && cd chk && unzip -P pw -q ../base.zip && "
                    "cmp a.txt ../src/fold/a.txt && cmp sub/b.bin ../src/fold/sub/b.bin && cmp c.txt ../src/c.txt",
                    &test),
            0)
      << test;
  EXPECT_EQ(AnsiLowerCase(ArchiveName), AnsiLowerCase(FDir + "\\base.zip"));
  // The archive stays open and lists x.txt plus the three added files.
  EXPECT_EQ(FileCount, 4);
}

// The password window asked from the drop dialog takes the limit of the
// archive the files go into, whatever type the open one is: 80 characters
// for a Zip, none for a BH archive.
TEST_F(EntryCommandsTest, DropPasswordLimitIsTheTargets) {
  ASSERT_EQ(RunPeer("cd '" + FHost + "' && mkdir -p src && echo x > src/x.txt && cd src && zip -q ../z.zip x.txt"), 0);
  // The BH archive is built directly through the component: only x.txt, with no folder names, in
  // add mode. Compress must return 1.
  TCompBase* bh = Form->CompressorFor(".bh");
  bh->SetArchiveFile(FDir + "\\b.bh");
  bh->SetDefaultDir(FDir + "\\src");
  bh->StoredDirNames = TStoredDirNames::sdNone;
  bh->Switch = TSwitch::swAdd;
  bh->FileSpec()->Clear();
  bh->FileSpec()->Add(FDir + "\\src\\x.txt");
  ASSERT_EQ(bh->Compress(), 1);
  const struct {
    const char* Open;
    const char* Target;
    int Limit;
  } cases[] = {{"b.bh", "new.zip", ZipAddPasswordMax}, {"z.zip", "new.bh", 0}, {"z.zip", "new.zip", ZipAddPasswordMax}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.Open) + " -> " + c.Target);
    Open(FDir + "\\" + c.Open);
    Form->FileDrag1Drop({FDir + "\\src\\x.txt"});
    Application->ProcessMessages();
    TDragForm* d = Form->DragForm;
    ASSERT_TRUE(d && d->Visible());
    UiDriver::SetValue(d->Edit1, FDir + "\\" + c.Target);
    std::vector<int> limits;
    UiDriver::TModalAnswerer answer;
    // Records the password window's MaxLength, then cancels it by posting a click.
    answer.Then([&](HWND, TCustomForm* F) {
      auto* p = dynamic_cast<TPasswordForm*>(F);
      if (!p) return false;
      limits.push_back(p->MaxLength);
      PostMessageA(p->CancelButt->Handle(), BM_CLICK, 0, 0);
      return true;
    });
    UiDriver::Click(d->FlatButton1);
    Application->ProcessMessages();
    // Exactly one password window must appear per case.
    EXPECT_EQ(limits, std::vector<int>{c.Limit});
    d->Close();
    Application->ProcessMessages();
  }
}

TEST_F(EntryCommandsTest, DropOnAnLzhArchive) {
  if (!HavePeer("lha")) GTEST_SKIP() << "no lha";
  ASSERT_EQ(RunPeer("cd '" + FHost + "' && mkdir -p src/fold/sub && cd src && seq 1 3000 > fold/a.txt && "
                    "seq 5 900 > fold/sub/b.txt && echo x > x.txt && lha aq ../t.lzh x.txt"),
            0);
  Open(FDir + "\\t.lzh");
  Form->FileDrag1Drop({FDir + "\\src\\fold"});
  Application->ProcessMessages();
  TDragForm* d = Form->DragForm;
  // For an LZH target CheckBox3 is enabled and checked, and the password button is disabled.
  EXPECT_TRUE(d->CheckBox3->Enabled());
  EXPECT_TRUE(d->CheckBox3->Checked());
  EXPECT_FALSE(d->FlatButton1->Enabled());
  EXPECT_EQ(d->ComboBox2->Items()->Count(), 3);
  UiDriver::Click(d->Button1);
  Application->ProcessMessages();
  std::string out;
  // lha tests the archive and extracts it into chk. The checks expect a.txt and b.txt at the top
  // of chk beside the original x.txt.
  EXPECT_EQ(RunPeer("cd '" + FHost + "' && lha tq t.lzh && mkdir -p chk && cd chk && lha xq ../t.lzh && "
                    "cmp a.txt ../src/fold/a.txt && cmp b.txt ../src/fold/sub/b.txt && cmp x.txt ../src/x.txt",
                    &out),
            0)
      << out;
}

}  // namespace
