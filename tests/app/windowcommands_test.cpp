// The main window's smaller commands, checked by what they leave behind: the
// desktop shortcut, the recent-documents entry, the entry chosen by a typed
// letter, the interrupt question, the Reuse Windows check, the toolbar's
// look, the properties window and the folder pane.
#include <gtest/gtest.h>

#include "framework/ui/winapi.h"

#include <shlobj.h>

#include <string>
#include <vector>

#include "app/mainform.h"
#include "app/settings.h"
#include "app/startup.h"
#include "app/utils.h"
#include "controls/commands/flatbutton.h"
#include "controls/commands/editx.h"
#include "dialogs/zippropform.h"
#include "framework/core/sysutils.h"
#include "framework/ui/registry.h"
#include "framework/ui/testdriver.h"
#include "tests/app/appcore_fixture.h"
#include "tests/app/mainform_fixture.h"
#include "tests/app/modalboxes.h"
#include "tests/support/testsupport.h"

namespace {

using morvtest::RunPeer;

// SetUp copies seven view and toolbar globals into FSaved, and TearDown writes them back by index,
// so the two orders must match.
class WindowCommandsTest : public morvtest::TMainFormFixture {
 protected:
  void SetUp() override {
    TMainFormFixture::SetUp();
    if (IsSkipped()) return;
    FSaved = {FlatButtons, ShowToolbarText, ToolbarTips, ReuseWindows, AsWebPage, ViewFolders, LargeButtons};
  }
  void TearDown() override {
    // Form may be gone when a test was skipped. The interrupt test leaves FZipRunning set, so both
    // flags are cleared before the base teardown closes the window.
    if (Form) {
      Form->FZipRunning = false;
      Form->FZipCancel = false;
    }
    FlatButtons = FSaved[0];
    ShowToolbarText = FSaved[1];
    ToolbarTips = FSaved[2];
    ReuseWindows = FSaved[3];
    AsWebPage = FSaved[4];
    ViewFolders = FSaved[5];
    LargeButtons = FSaved[6];
    TMainFormFixture::TearDown();
  }
  // A Zip of the given files (each holding its own name) in the test folder.
  std::string MakeZip(const std::string& Name, const std::string& Files) {
    // On the host, each file is written with its own name as content (dirname covers nested names
    // such as "d/a.txt"), then zipped from src, so the entries keep relative paths. The Windows
    // path of the Zip is returned.
    EXPECT_EQ(RunPeer("cd '" + FHost + "' && mkdir -p src && cd src && for f in " + Files +
                      "; do mkdir -p \"$(dirname $f)\"; echo $f > $f; done && zip -q -r '../" + Name + "' " + Files),
              0);
    return FDir + "\\" + Name;
  }
  TMenuItem* Item(const std::string& Name) { return UiDriver::Find<TMenuItem>(Form.get(), Name); }
  std::vector<std::string> SelectedNames() {
    std::vector<std::string> names;
    // SelectedRows gives indexes into FileTable, the list's rows in their shown order.
    for (int r : Form->SelectedRows()) names.push_back(FileTable[size_t(r)].Name);
    return names;
  }
  void Char(HWND Wnd, char C) {
    // lParam 1 is a repeat count of one. Messages are pumped so the list's handling has finished
    // before the caller checks anything.
    SendMessageA(Wnd, WM_CHAR, WPARAM(static_cast<unsigned char>(C)), 1);
    Application->ProcessMessages();
  }
  std::vector<uint8_t> FSaved;
};

// The target a shortcut file names, read without resolving it.
std::string LinkTarget(const std::string& LinkFile) {
  // COM is set up and released around the lookup. SLGP_RAWPATH returns the stored path without
  // expanding environment strings, and any failed step leaves the result empty.
  CoInitialize(nullptr);
  std::string target;
  IShellLinkA* link = nullptr;
  if (SUCCEEDED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA,
                                 reinterpret_cast<void**>(&link)))) {
    IPersistFile* file = nullptr;
    if (SUCCEEDED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file)))) {
      if (SUCCEEDED(file->Load(Widen(LinkFile).c_str(), STGM_READ))) {
        char path[MAX_PATH] = {};
        if (SUCCEEDED(link->GetPath(path, MAX_PATH, nullptr, SLGP_RAWPATH))) target = path;
      }
      file->Release();
    }
    link->Release();
  }
  CoUninitialize();
  return target;
}

std::string ShellFolder(int Csidl) {
  char path[MAX_PATH] = {};
  // An empty result stands for failure, and callers assert on that.
  if (FAILED(SHGetFolderPathA(nullptr, Csidl, nullptr, 0, path))) return {};
  return path;
}

TEST_F(WindowCommandsTest, CreateShortcutPutsALinkToTheArchiveOnTheDesktop) {
  // The link is named after the archive up to its first dot; the process id
  // keeps parallel runs apart on the one desktop.
  const std::string base = "morvlink" + std::to_string(GetCurrentProcessId());
  const std::string archive = MakeZip(base + ".2000.zip", "a.txt");
  TRegistry reg;
  // The link is expected in the Desktop folder named under "Shell Folders", cut at the first dot:
  // "morvlink123.2000.zip" gives "morvlink123.lnk".
  ASSERT_TRUE(reg.OpenKeyReadOnly("\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders"));
  const std::string link = IncludeTrailingBackslash(reg.ReadString("Desktop")) + base + ".lnk";
  // Deleting it first keeps a link left by an earlier run from passing the test.
  DeleteFile(link);
  // The command is disabled until an archive is open.
  EXPECT_FALSE(Item("CreateShortcut")->Enabled());
  Open(archive);
  ASSERT_TRUE(Item("CreateShortcut")->Enabled());
  morvtest::TBoxes boxes(mrOk);
  // The shortcut is made through COM on this thread, so COM is started around the click.
  CoInitialize(nullptr);
  UiDriver::ClickMenu(Form.get(), Item("CreateShortcut"));
  Application->ProcessMessages();
  CoUninitialize();
  ASSERT_TRUE(FileExists(link)) << link;
  EXPECT_TRUE(SameText(LinkTarget(link), archive)) << LinkTarget(link);
  EXPECT_EQ(boxes.Texts, std::vector<std::string>{"A shortcut to " + archive + " has been created on the desktop."});
  DeleteFile(link);
}

// "Create Shortcut" reports what it wrote now: an older link of the name
// that the new one could not replace (held open by another program) is no
// success, and stays as it was.
TEST_F(WindowCommandsTest, CreateShortcutSaysSoWhenTheLinkWasNotWritten) {
  const std::string desk = FDir + "\\desk";
  ASSERT_TRUE(CreateDir(desk));
  const char* const ShellFolders = "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";
  apptest::TValueBackup saved(ShellFolders, "Desktop");
  // The desktop is redirected to a folder of the test, and the TValueBackup holds the old value.
  ASSERT_TRUE(apptest::SetString(ShellFolders, "Desktop", desk));
  Open(MakeZip("held.zip", "a.txt"));
  const std::string link = desk + "\\held.lnk";
  morvtest::WriteFile(link, std::string("older"));
  // Share mode 0 blocks any other open of the link until CloseHandle, so the command can neither
  // overwrite nor replace it.
  HANDLE held = CreateFileA(link.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  morvtest::TBoxes boxes(mrOk);
  CoInitialize(nullptr);
  UiDriver::ClickMenu(Form.get(), Item("CreateShortcut"));
  Application->ProcessMessages();
  CloseHandle(held);
  EXPECT_EQ(boxes.Texts, std::vector<std::string>{"Can't create shortcut."});
  const auto bytes = morvtest::ReadFile(link);
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "older");
  std::string left;
  // The host's listing shows only "held.lnk", so nothing the command wrote on the way is left
  // behind.
  RunPeer("cd '" + morvtest::HostPath(desk) + "' && ls", &left);
  EXPECT_EQ(left, "held.lnk\n") << "no temporary file is left";

  // Once the old one is free the new link replaces it.
  boxes.Texts.clear();
  // The same menu click, now with the handle closed. CoUninitialize below closes the CoInitialize
  // made before the first click.
  UiDriver::ClickMenu(Form.get(), Item("CreateShortcut"));
  Application->ProcessMessages();
  CoUninitialize();
  // ArchiveName is the global path of the archive Open loaded.
  EXPECT_EQ(boxes.Texts, std::vector<std::string>{"A shortcut to " + ArchiveName + " has been created on the desktop."});
  EXPECT_TRUE(SameText(LinkTarget(link), ArchiveName)) << LinkTarget(link);
}

// The Options items "Include Quillon on the Desktop" and "...in the Start
// menu" check themselves, and mark the shortcut there, only when the link
// was really made or removed; every failure is told.
TEST_F(WindowCommandsTest, ShortcutOptionsFollowTheLinkOnDisk) {
  const char* const ShellFolders = "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";
  struct TCase {
    const char* Value;
    // A pointer to member picks each case's menu item on the live form, and Present points at the
    // global mark the command keeps.
    TMenuItem* TMainForm::*Item;
    uint8_t* Present;
  };
  const TCase cases[] = {{"Desktop", &TMainForm::IncDeskTop, &DesktopShortcutPresent},
                         {"Start Menu", &TMainForm::IncStartMenu, &StartMenuShortcutPresent}};
  CoInitialize(nullptr);
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Value);
    apptest::TValueBackup saved(ShellFolders, c.Value);
    // Both registry keys point at the test folder, each with its own backup.
    apptest::TValueBackup savedUser(apptest::UserShellFolders, c.Value);
    const std::string folder = FDir + "\\" + c.Value;
    ASSERT_TRUE(CreateDir(folder));
    for (const char* key : {ShellFolders, apptest::UserShellFolders})
      ASSERT_TRUE(apptest::SetString(key, c.Value, folder));
    const std::string link = folder + "\\Quillon.lnk";
    TMenuItem* item = Form.get()->*c.Item;
    // The mark and the check are forced off so the first click creates the link, and they are put
    // back at the end of the case.
    const uint8_t before = *c.Present;
    *c.Present = 0;
    item->SetChecked(false);
    auto Click = [&] {
      morvtest::TBoxes boxes(mrOk);
      UiDriver::ClickMenu(Form.get(), item);
      Application->ProcessMessages();
      return boxes.Texts;
    };

    // A successful create shows no box.
    EXPECT_TRUE(Click().empty());
    EXPECT_TRUE(FileExists(link));
    EXPECT_TRUE(item->Checked());
    EXPECT_EQ(*c.Present, 1);

    // A link another program holds cannot go: it stays, and so do the
    // check and the mark.
    HANDLE held = CreateFileA(link.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    // The share-mode-0 handle blocks deletion, so the removal fails with a box and the state is
    // unchanged.
    EXPECT_EQ(Click(), std::vector<std::string>{"Can't remove the shortcut " + link + "."});
    CloseHandle(held);
    EXPECT_TRUE(FileExists(link));
    EXPECT_TRUE(item->Checked());
    EXPECT_EQ(*c.Present, 1);

    // With the handle closed, the same click removes the link.
    EXPECT_TRUE(Click().empty());
    EXPECT_FALSE(FileExists(link));
    EXPECT_FALSE(item->Checked());
    EXPECT_EQ(*c.Present, 0);

    // A folder that is not there takes no link.
    ASSERT_TRUE(apptest::SetString(ShellFolders, c.Value, folder + "\\gone"));
    EXPECT_EQ(Click(), std::vector<std::string>{"Can't create the shortcut " + folder + "\\gone\\Quillon.lnk."});
    EXPECT_FALSE(item->Checked());
    EXPECT_EQ(*c.Present, 0);

    // No "Shell Folders" value: nothing is known, nothing changes.
    ASSERT_TRUE(apptest::DeleteValue(ShellFolders, c.Value));
    const std::vector<std::string> told = Click();
    ASSERT_EQ(told.size(), 1u);
    EXPECT_NE(told[0].find("\"Shell Folders\" cannot be read"), std::string::npos) << told[0];
    EXPECT_FALSE(item->Checked());
    EXPECT_EQ(*c.Present, 0);
    *c.Present = before;
    item->SetChecked(before == 1);
  }
  CoUninitialize();
}

// An archive handed over by another start opens with the entry list as the
// active control; a line that cannot be read is told, not dropped.
TEST_F(WindowCommandsTest, ForwardedArchiveOpensWithTheEntryListActive) {
  const std::string first = MakeZip("first.zip", "a.txt");
  const std::string second = MakeZip("second.zip", "b.txt c.txt");
  Open(first);
  TWinControl* other = nullptr;
  // Any other focusable windowed control will do, as long as it is neither the list nor a form, so
  // that focus can be seen to move back.
  for (int i = 0; i < Form->ComponentCount() && !other; ++i) {
    auto* c = dynamic_cast<TWinControl*>(Form->Components(i));
    if (c && c != Form->FileList && !dynamic_cast<TCustomForm*>(c) && c->HandleAllocated() && c->CanFocus())
      other = c;
  }
  ASSERT_NE(other, nullptr);
  Form->SetActiveControl(other);
  Application->ProcessMessages();
  ASSERT_NE(Form->ActiveControl(), Form->FileList);

  // The quoted path travels as a global atom. SendMessage returns only after the window has
  // handled it, so the atom can be deleted straight away.
  const ATOM atom = GlobalAddAtomA(("\"" + second + "\"").c_str());
  ASSERT_NE(atom, 0);
  SendMessageA(Form->Handle(), WM_INSTANCECOMMANDLINE, atom, 0);
  GlobalDeleteAtom(atom);
  Application->ProcessMessages();
  EXPECT_TRUE(SameText(ArchiveName, second)) << ArchiveName;
  // The second Zip holds two entries, so a count of 2 proves it was loaded.
  EXPECT_EQ(FileCount, 2);
  EXPECT_EQ(Form->ActiveControl(), Form->FileList);
  EXPECT_EQ(GetFocus(), Form->FileList->Handle());

  // An atom gone before it was read.
  const ATOM gone = GlobalAddAtomA("C:\\gone before read.zip");
  // The atom is deleted before it is sent, so the window finds no string behind it and has to say
  // so.
  GlobalDeleteAtom(gone);
  morvtest::TBoxes boxes(mrOk);
  SendMessageA(Form->Handle(), WM_INSTANCECOMMANDLINE, gone, 0);
  Application->ProcessMessages();
  ASSERT_EQ(boxes.Texts.size(), 1u);
  EXPECT_NE(boxes.Texts[0].find("cannot be read"), std::string::npos) << boxes.Texts[0];
  EXPECT_TRUE(SameText(ArchiveName, second)) << "the open archive stays";
}

TEST_F(WindowCommandsTest, ClosingPutsTheArchiveIntoTheRecentDocuments) {
  const std::string archive = MakeZip("recent" + std::to_string(GetCurrentProcessId()) + ".zip", "a.txt");
  const std::string recent = ShellFolder(CSIDL_RECENT);
  ASSERT_FALSE(recent.empty());
  // The recent-documents link takes the archive's full file name plus ".lnk". It must be absent
  // after Open and present after the close.
  const std::string link = IncludeTrailingBackslash(recent) + ExtractFileName(archive) + ".lnk";
  DeleteFile(link);
  Open(archive);
  EXPECT_FALSE(FileExists(link));
  Form->CloseArchiveClick(nullptr);
  ASSERT_TRUE(FileExists(link)) << link;
  EXPECT_TRUE(SameText(LinkTarget(link), archive)) << LinkTarget(link);
  DeleteFile(link);
}

TEST_F(WindowCommandsTest, ALetterSelectsTheNextEntryStartingWithIt) {
  SortOrder = 1;
  Open(MakeZip("t.zip", "a1.txt b1.txt a2.txt b2.txt c.txt"));
  ASSERT_EQ(FileCount, 5);
  const HWND list = Form->FileList->Handle();
  const struct {
    char Key;
    std::vector<std::string> Selected;
  } Steps[] = {
      {'a', {"a1.txt"}}, {'a', {"a2.txt"}}, {'B', {"b1.txt"}}, {'b', {"b2.txt"}},
      // Past the last one it starts again from the top.
      {'a', {"a1.txt"}},
      // A letter no entry starts with changes nothing.
      {'z', {"a1.txt"}},
  };
  for (const auto& S : Steps) {
    Char(list, S.Key);
    EXPECT_EQ(SelectedNames(), S.Selected) << S.Key;
  }
  // After the last step focus is on row 0, and the status panel counts one selected file.
  EXPECT_EQ(Form->FileList->GetNextItemIndex(-1, lvnaAll, LVISBit(lvisFocused)), 0);
  EXPECT_EQ(Form->SPanel1->Caption().rfind("Selected 1 file", 0), 0u) << Form->SPanel1->Caption();
}

TEST_F(WindowCommandsTest, AKeyWhileAnOperationRunsOffersToInterruptIt) {
  Open(MakeZip("t.zip", "a.txt b.txt"));
  const HWND list = Form->FileList->Handle();
  // Nothing runs: no question, the key is a type-ahead.
  {
    // TBoxes records every box, so an empty list proves that no question came.
    morvtest::TBoxes none(mrOk);
    Char(list, 'b');
    EXPECT_TRUE(none.Texts.empty());
  }
  EXPECT_EQ(SelectedNames(), std::vector<std::string>{"b.txt"});

  const struct {
    int Answer;
    bool Cancelled;
  } Cases[] = {{mrNo, true}, {mrYes, false}};
  for (const auto& C : Cases) {
    // The box asks "Continue?". No sets FZipCancel, and Yes leaves it false.
    morvtest::TBoxes boxes(C.Answer);
    Form->FZipRunning = true;
    Form->FZipCancel = false;
    // Any key, in the list or with the window itself focused.
    for (HWND target : {list, Form->Handle()}) {
      Char(target, 'a');
      EXPECT_EQ(Form->FZipCancel, C.Cancelled);
    }
    EXPECT_EQ(boxes.Texts, std::vector<std::string>(2, "Archive Operation Interrupted. Continue?"));
    // The key only asked; the selection stayed.
    EXPECT_EQ(SelectedNames(), std::vector<std::string>{"b.txt"});
  }
}

TEST_F(WindowCommandsTest, ReuseWindowsItemDecidesWhetherTheWindowAnswersTheProbe) {
  TMenuItem* item = Item("ReuseQuillonWindows1");
  ReuseWindows = 1;
  Form->ApplyViewOptions();
  EXPECT_TRUE(item->Checked());
  // A window that reuses itself answers the probe with InstanceProbeReply; once the item is
  // cleared it answers 0.
  EXPECT_EQ(SendMessageA(Form->Handle(), WM_INSTANCEPROBE, 0, 0), LRESULT(InstanceProbeReply));
  UiDriver::ClickMenu(Form.get(), item);
  EXPECT_EQ(ReuseWindows, 0);
  EXPECT_FALSE(item->Checked());
  EXPECT_EQ(SendMessageA(Form->Handle(), WM_INSTANCEPROBE, 0, 0), 0);
  UiDriver::ClickMenu(Form.get(), item);
  EXPECT_EQ(ReuseWindows, 1);
  EXPECT_TRUE(item->Checked());
}

TEST_F(WindowCommandsTest, ToolbarPopupTogglesFlatButtonsTextAndToolTips) {
  TMainToolbar& T = Form->MainToolbar;
  FlatButtons = ShowToolbarText = ToolbarTips = 1;
  Form->ApplyViewOptions();
  ASSERT_NE(T.FlatItem, nullptr);
  EXPECT_TRUE(T.FlatItem->Checked());
  T.FlatItem->Click();
  EXPECT_EQ(FlatButtons, 0);
  EXPECT_FALSE(T.FlatItem->Checked());
  // Toggling the item reaches every toolbar button, not only the global.
  for (TToolbarButtonX* b : T.Buttons) EXPECT_FALSE(b->Flat()) << b->Name();
  T.FlatItem->Click();
  for (TToolbarButtonX* b : T.Buttons) EXPECT_TRUE(b->Flat()) << b->Name();

  T.TipsItem->Click();
  EXPECT_EQ(ToolbarTips, 0);
  EXPECT_FALSE(T.TipsItem->Checked());
  for (TToolbarButtonX* b : T.Buttons) EXPECT_FALSE(b->ShowHint()) << b->Name();
  T.TipsItem->Click();
  for (TToolbarButtonX* b : T.Buttons) EXPECT_TRUE(b->ShowHint()) << b->Name();

  // Text on and off, with large and with small buttons: New's and Open's
  // sizes.
  const struct {
    uint8_t Large, Text;
    int NewW, NewH, OpenW;
    TButtonDisplayMode Mode;
  } Cases[] = {{1, 0, 40, 40, 47, dmGlyphOnly}, {1, 1, 55, 55, 57, dmBoth},
               {0, 0, 30, 30, 47, dmGlyphOnly}, {0, 1, 55, 42, 57, dmBoth}};
  for (const auto& C : Cases) {
    LargeButtons = C.Large;
    // The global is set to the opposite of the wanted value, so the click flips it to C.Text.
    ShowToolbarText = C.Text ? 0 : 1;
    T.TextItem->Click();
    EXPECT_EQ(ShowToolbarText, C.Text);
    EXPECT_EQ(T.TextItem->Checked(), C.Text == 1);
    EXPECT_EQ(T.Buttons[0]->Width(), C.NewW) << int(C.Large) << int(C.Text);
    EXPECT_EQ(T.Buttons[0]->Height(), C.NewH) << int(C.Large) << int(C.Text);
    EXPECT_EQ(T.Buttons[1]->Width(), C.OpenW) << int(C.Large) << int(C.Text);
    EXPECT_EQ(T.Buttons[0]->DisplayMode(), C.Mode);
  }
  morvtest::SaveScreenshot(Form.get(), "toolbar_small_text");
}

TEST_F(WindowCommandsTest, AClickOnEitherStatusPanelShowsTheProperties) {
  for (TPanel* panel : {Form->SPanel1, Form->SPanel2}) {
    // Closing first leaves no archive. SPanel1 is clicked in that state on each pass, and only
    // then is the archive opened and the pass's panel clicked.
    Form->CloseArchiveClick(nullptr);
    // No archive: the click does nothing.
    UiDriver::Click(Form->SPanel1);
    Application->ProcessMessages();
    EXPECT_TRUE(Form->ZipPropForm == nullptr || !Form->ZipPropForm->Visible());
    Open(MakeZip("t.zip", "a.txt"));
    UiDriver::Click(panel);
    Application->ProcessMessages();
    ASSERT_NE(Form->ZipPropForm, nullptr) << panel->Name();
    EXPECT_TRUE(Form->ZipPropForm->Visible()) << panel->Name();
    Form->ZipPropForm->Close();
    Application->ProcessMessages();
  }
}

TEST_F(WindowCommandsTest, TheFolderPanesCloseButtonHidesItLikeTheViewItem) {
  ViewFolders = 1;
  Form->SetExplorerStyle(true);
  Open(MakeZip("t.zip", "d/a.txt b.txt"));
  TControl* pane = Form->AdvSplitter1->GetPane(1);
  TMenuItem* bar = Item("ArchiveFoldersBar1");
  ASSERT_TRUE(pane->Visible());
  ASSERT_TRUE(Form->SpeedButton1->Visible());
  // The button sits at the header's right end, the tree below the header.
  EXPECT_EQ(Form->SpeedButton1->Left(), Form->FolderHeader->Width() - 23);
  EXPECT_GE(Form->TreeView1->Top(), Form->FolderHeader->Height());
  UiDriver::Click(Form->SpeedButton1);
  Application->ProcessMessages();
  EXPECT_EQ(ViewFolders, 0);
  EXPECT_FALSE(pane->Visible());
  EXPECT_FALSE(bar->Checked());
  UiDriver::ClickMenu(Form.get(), bar);
  EXPECT_EQ(ViewFolders, 1);
  EXPECT_TRUE(pane->Visible());
  EXPECT_TRUE(bar->Checked());
}

TEST_F(WindowCommandsTest, WebPageClickOpensOnlyWithoutShiftOrCtrl) {
  AsWebPage = 1;
  Form->SetExplorerStyle(true);
  Open(MakeZip("t.zip", "d/a.txt b.txt"));
  ASSERT_EQ(FileTable[0].Name, "d\\");
  const HWND list = Form->FileList->Handle();
  Form->SetRowSelected(0, true);
  // Shift held: the click selects only.
  BYTE keys[256] = {};
  // The Shift state is set in the thread's keyboard state and also sent as key messages.
  // OnItemActivate is then called directly, the way a single click activates in web-page mode.
  // 0xC0000001 marks the key-up with its previous-state and transition bits.
  GetKeyboardState(keys);
  keys[VK_SHIFT] = 0x80;
  SetKeyboardState(keys);
  SendMessageA(list, WM_KEYDOWN, VK_SHIFT, 1);
  Form->FileList->OnItemActivate(Form->FileList);
  EXPECT_EQ(CurrentFolder, "\\");
  keys[VK_SHIFT] = 0;
  SetKeyboardState(keys);
  SendMessageA(list, WM_KEYUP, VK_SHIFT, 0xC0000001);
  Form->FileList->OnItemActivate(Form->FileList);
  EXPECT_EQ(CurrentFolder, "d\\");
}

TEST_F(WindowCommandsTest, RenameShowsTheRenameWindowForTheFirstSelectedFile) {
  Form->SetExplorerStyle(true);
  const std::string archive = MakeZip("t.zip", "d/a.txt b.txt");
  Open(archive);
  int modals = 0;
  // Two answers are queued. Any window other than "Rename" is refused with false, and each Rename
  // window gets "c.txt" and OK.
  UiDriver::TModalAnswerer answer;
  for (int i = 0; i < 2; ++i)
    answer.Then([&modals](HWND, TCustomForm* F) {
      if (!F || F->Caption() != "Rename") return false;
      ++modals;
      UiDriver::SetValue(UiDriver::Find<TEditX>(F, "FileName"), "c.txt");
      UiDriver::Click(UiDriver::Find<TButton>(F, "OKButton"));
      return true;
    });
  // A folder first: nothing to rename.
  Form->SetRowSelected(0, true);
  UiDriver::ClickMenu(Form.get(), Item("RenameEntry"));
  Application->ProcessMessages();
  EXPECT_EQ(modals, 0);
  Form->SetRowSelected(-1, false);
  Form->SetRowSelected(1, true);
  ASSERT_EQ(FileTable[1].Name, "b.txt");
  UiDriver::ClickMenu(Form.get(), Item("RenameEntry"));
  Application->ProcessMessages();
  EXPECT_EQ(modals, 1);
  std::string out;
  // unzip -Z1 lists one entry name per line, so the archive itself shows the rename.
  ASSERT_EQ(RunPeer("cd '" + FHost + "' && unzip -Z1 t.zip", &out), 0);
  EXPECT_NE(out.find("c.txt"), std::string::npos) << out;
  EXPECT_EQ(out.find("b.txt"), std::string::npos) << out;
}

}  // namespace
