// The file browser on temporary folders: listing, masks, attributes, sort,
// drive list and navigation, and the shell operations of its context menu.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "controls/views/fileexplorer.h"
#include "controls/views/shelllink.h"
#include "framework/ui/testdriver.h"
#include "tests/support/testsupport.h"
#include "views_fixture.h"

#include <objbase.h>
#include <shellapi.h>
#include <shlobj.h>
#undef GetObject

namespace {

// Fills the file with Size copies of 'x', so its length in bytes is exactly Size; the size column,
// TotalSize and SelectedSize checks rely on these lengths.
void Write(const std::string& Path, size_t Size) { morvtest::WriteFile(Path, std::string(Size, 'x')); }

// Fixture that lists a fresh temporary folder in a TFileListView filling a shown form; each test
// starts from the same two folders and five files.
class FileListTest : public ShellViewsTest {
 protected:
  void SetUp() override {
    ShellViewsTest::SetUp();
    // When the base fixture skips the test, no folder content or form is built, and TearDown then
    // finds Form still null.
    if (IsSkipped()) return;
    // "sub" is lower case and "Zeta" upper case, so the expected order, sub before Zeta, shows
    // that names are compared without regard to case.
    CreateDirectoryA((Dir + "\\sub").c_str(), nullptr);
    CreateDirectoryA((Dir + "\\Zeta").c_str(), nullptr);
    Write(Dir + "\\a.txt", 10);
    Write(Dir + "\\b.dat", 1000);
    Write(Dir + "\\c.txt", 300);
    Write(Dir + "\\ro.txt", 20);
    // ro.txt carries R and A, and hid.txt carries H and A; the attribute filter tests tell files
    // apart by these bits, and "AR" is the attribute text expected for ro.txt.
    SetFileAttributesA((Dir + "\\ro.txt").c_str(), FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_ARCHIVE);
    Write(Dir + "\\hid.txt", 30);
    SetFileAttributesA((Dir + "\\hid.txt").c_str(), FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE);
    Form = MakeForm(640, 400);
    List = new TFileListView(Form);
    List->SetParent(Form);
    List->SetAlign(alClient);
    Form->Show();
  }
  void TearDown() override {
    // Runs only when SetUp got past the skip; read-only files cannot be deleted until the bit is
    // cleared.
    if (Form) {
      for (const char* f : {"\\ro.txt", "\\sub\\ro.txt"}) SetFileAttributesA((Dir + f).c_str(), FILE_ATTRIBUTE_NORMAL);
    }
    ShellViewsTest::TearDown();
  }
  std::vector<std::string> Names() {
    std::vector<std::string> n;
    // Captions come in display order, so comparisons check the current sort as well as the
    // content.
    for (int i = 0; i < List->Items()->Count(); ++i) n.push_back(List->Items()->Item(i)->Caption());
    return n;
  }
  TListItem* ItemNamed(const std::string& Name) {
    // Returns the first item whose caption matches exactly, or null.
    for (int i = 0; i < List->Items()->Count(); ++i)
      if (List->Items()->Item(i)->Caption() == Name) return List->Items()->Item(i);
    return nullptr;
  }
  void SelectOnly(std::initializer_list<const char*> Names) {
    // Every item is deselected first so earlier selections never leak into the operation under
    // test.
    for (int i = 0; i < List->Items()->Count(); ++i) List->Items()->Item(i)->SetSelected(false);
    for (const char* n : Names) {
      TListItem* item = ItemNamed(n);
      // A failed ASSERT here returns only from this helper; the calling test goes on with fewer
      // items selected.
      ASSERT_NE(item, nullptr) << n;
      item->SetSelected(true);
      // Focus moves with each selected name, so the last name given ends up focused.
      item->SetFocused(true);
    }
  }
  // Rel is relative to the test folder; true for files and folders alike.
  bool Exists(const std::string& Rel) { return GetFileAttributesA((Dir + "\\" + Rel).c_str()) != INVALID_FILE_ATTRIBUTES; }
  TForm* Form = nullptr;
  TFileListView* List = nullptr;
};

using NameList = std::vector<std::string>;

}  // namespace

TEST_F(FileListTest, FolderListingMasksAndAttributes) {
  // A new list shows the drive list, whose directory reads "Drives".
  EXPECT_EQ(List->Directory(), "Drives");
  List->SetDirectory(Dir);
  // The stored directory gains a trailing backslash.
  EXPECT_EQ(List->Directory(), Dir + "\\");
  // Sub-item i of a file row belongs to column i+1: size, type name, modified, attributes;
  // sub-items 4 and 5 hold the full path and the kind ("file" or "dir") and have no column.
  ASSERT_EQ(List->Columns()->Count(), 5);
  EXPECT_EQ(List->Columns()->Items(1)->Caption(), "Size(Bytes)");
  EXPECT_EQ(List->Columns()->Items(3)->Caption(), "Modified");
  // Ascending names after a refill, folders first.
  EXPECT_EQ(Names(), (NameList{"sub", "Zeta", "a.txt", "b.dat", "c.txt", "hid.txt", "ro.txt"}));
  TListItem* ro = ItemNamed("ro.txt");
  ASSERT_NE(ro, nullptr);
  EXPECT_EQ(ro->SubItems()->Strings(0), "20");
  EXPECT_EQ(ro->SubItems()->Strings(3), "AR");
  EXPECT_EQ(ro->SubItems()->Strings(4), Dir + "\\ro.txt");
  EXPECT_EQ(ro->SubItems()->Strings(5), "file");
  EXPECT_EQ(ItemNamed("sub")->SubItems()->Strings(5), "dir");
  // The modified text is in the list's own order, read back as a date.
  TDateTime when;
  EXPECT_TRUE(TryParseDateTimeText(List->ShortDateFormat(), ro->SubItems()->Strings(2), when))
      << ro->SubItems()->Strings(2);
  // The files were written during SetUp, so the parsed time must lie within 1.0 of Now().
  EXPECT_LT(std::abs(when - Now()), 1.0);
  // Every listed file counts, the hidden one included: 10+1000+300+20+30 = 1360 bytes; folders add
  // nothing.
  EXPECT_EQ(List->TotalSize(), 10 + 1000 + 300 + 20 + 30);

  // Patterns are separated by ';'; together these two match all five files, and folders are still
  // listed.
  List->SetMask("*.txt;*.dat");
  EXPECT_EQ(Names(), (NameList{"sub", "Zeta", "a.txt", "b.dat", "c.txt", "hid.txt", "ro.txt"}));
  List->SetMask("*.dat;*.dat");
  EXPECT_EQ(Names(), (NameList{"sub", "Zeta", "b.dat", "b.dat"}));
  // With folders turned off, only files matching the mask remain.
  List->SetShowFolders(false);
  List->SetMask("*.txt");
  EXPECT_EQ(Names(), (NameList{"a.txt", "c.txt", "hid.txt", "ro.txt"}));
  // A file passes the type filter only when each of its attribute bits is in the set: ro.txt (R+A)
  // fails with ftArchive alone, and hid.txt (H+A) passes once ftHidden is added.
  List->SetFileType(FileTypeOf({ftArchive}));
  EXPECT_EQ(Names(), (NameList{"a.txt", "c.txt"}));
  List->SetFileType(FileTypeOf({ftArchive, ftHidden}));
  EXPECT_EQ(Names(), (NameList{"a.txt", "c.txt", "hid.txt"}));

  // A folder that does not exist is ignored.
  List->SetDirectory(Dir + "\\missing");
  // After the missing folder, the previous directory is kept.
  EXPECT_EQ(List->Directory(), Dir + "\\");
  // The date format is given as a bit mask; dfYMD picks yyyy/mm/dd, and the modified text of an
  // existing row must parse with it.
  List->SetDateFormat(1u << dfYMD);
  EXPECT_EQ(List->ShortDateFormat().Format, "yyyy/mm/dd");
  EXPECT_TRUE(TryParseDateTimeText(List->ShortDateFormat(), ItemNamed("a.txt")->SubItems()->Strings(2), when));
}

TEST_F(FileListTest, EveryEntryShowsTheShellsIconAndTypeOfItsPath) {
  // Entries of one type share one answer; these must still match what the
  // shell says about each path, folders and files with icons of their own
  // included.
  CreateDirectoryA((Dir + "\\marked").c_str(), nullptr);
  // A read-only folder is among the entries checked, next to ordinary folders.
  SetFileAttributesA((Dir + "\\marked").c_str(), FILE_ATTRIBUTE_READONLY);
  Write(Dir + "\\d.zip", 5);
  Write(Dir + "\\noext", 5);
  // The running test program is copied in as prog.exe, so one file carries an icon of its own
  // rather than one for its type.
  char self[MAX_PATH] = {};
  GetModuleFileNameA(nullptr, self, MAX_PATH);
  ASSERT_TRUE(CopyFileA(self, (Dir + "\\prog.exe").c_str(), FALSE));
  List->SetDirectory(Dir);
  ASSERT_NE(List->SmallImages(), nullptr);
  // Eleven entries: the seven from SetUp plus marked, d.zip, noext and prog.exe.
  ASSERT_EQ(List->Items()->Count(), 11);
  for (int i = 0; i < List->Items()->Count(); ++i) {
    TListItem* item = List->Items()->Item(i);
    const std::string path = item->SubItems()->Strings(4);
    SHFILEINFOA info{};
    // The shell is asked for each path's small system icon index and type name; the row must show
    // both, with sub-item 1 holding the type.
    ASSERT_NE(SHGetFileInfoA(path.c_str(), 0, &info, sizeof info, SHGFI_SYSICONINDEX | SHGFI_SMALLICON | SHGFI_TYPENAME),
              0u);
    EXPECT_EQ(item->ImageIndex(), info.iIcon) << path;
    EXPECT_EQ(item->SubItems()->Strings(1), info.szTypeName) << path;
  }
  // Clears the read-only bit again so the folder can be removed after the test.
  SetFileAttributesA((Dir + "\\marked").c_str(), FILE_ATTRIBUTE_NORMAL);
}

TEST_F(FileListTest, ColumnClicksSort) {
  List->SetDirectory(Dir);
  // A first click on the size column sorts largest first, with the folders after the files: 1000,
  // 300, 30, 20, 10.
  List->ColumnClick(1);
  NameList names = Names();
  ASSERT_EQ(names.size(), 7u);
  EXPECT_EQ(NameList(names.begin(), names.begin() + 5), (NameList{"b.dat", "c.txt", "hid.txt", "ro.txt", "a.txt"}));
  // The two folders have no size, so their order among themselves is not fixed and either order is
  // accepted.
  EXPECT_EQ(names[5] + names[6] == "subZeta" || names[5] + names[6] == "Zetasub", true);
  // A second click on the same column reverses the order: folders first, then files from 10 bytes
  // up to 1000.
  List->ColumnClick(1);
  names = Names();
  EXPECT_EQ(NameList(names.begin() + 2, names.end()), (NameList{"a.txt", "ro.txt", "hid.txt", "c.txt", "b.dat"}));
  List->ColumnClick(2);  // by type name, descending first
  EXPECT_FALSE(List->ReverseSort() == false);
  // Name order comes out reversed here, with files first and folders last; Zeta precedes sub
  // because case is ignored.
  List->ColumnClick(0);
  EXPECT_EQ(Names(), (NameList{"ro.txt", "hid.txt", "c.txt", "b.dat", "a.txt", "Zeta", "sub"}));
  // A header click goes through the same path as a call.
  ListView_SortItems(List->Handle(), nullptr, 0);
  // A hand-built LVN_COLUMNCLICK for column 0, sent as WM_NOTIFY to the form that parents the
  // list; it must reach the list's own column click handling.
  NMLISTVIEW nm{};
  nm.hdr.hwndFrom = List->Handle();
  nm.hdr.idFrom = static_cast<UINT_PTR>(GetDlgCtrlID(List->Handle()));
  nm.hdr.code = LVN_COLUMNCLICK;
  nm.iItem = -1;
  nm.iSubItem = 0;
  SendMessageW(Form->Handle(), WM_NOTIFY, nm.hdr.idFrom, reinterpret_cast<LPARAM>(&nm));
  // The notification flips the name sort back to ascending, with folders first.
  EXPECT_EQ(Names(), (NameList{"sub", "Zeta", "a.txt", "b.dat", "c.txt", "hid.txt", "ro.txt"}));
}

TEST_F(FileListTest, DriveListAndUpOneLevel) {
  // One level up from sub lands on the test folder, trailing backslash included.
  List->SetDirectory(Dir + "\\sub");
  List->OneLevelUp();
  EXPECT_EQ(List->Directory(), Dir + "\\");
  List->SetDirectory("C:\\");
  // Above a drive root comes the drive list.
  List->OneLevelUp();
  EXPECT_EQ(List->Directory(), "Drives");
  ASSERT_EQ(List->Columns()->Count(), 5);
  // The drive list brings its own column captions; in a drive row, sub-item 0 is the type, 1 the
  // size, 4 the root path and 5 the kind "drv".
  EXPECT_EQ(List->Columns()->Items(1)->Caption(), "Type");
  EXPECT_EQ(List->Columns()->Items(2)->Caption(), "Disk Size");
  TListItem* c = nullptr;
  for (int i = 0; i < List->Items()->Count(); ++i)
    if (List->Items()->Item(i)->SubItems()->Strings(4) == "C:\\") c = List->Items()->Item(i);
  ASSERT_NE(c, nullptr);
  // The caption starts with the drive letter in parentheses, followed by two spaces.
  EXPECT_EQ(c->Caption().substr(0, 7), " (C:)  ");
  EXPECT_EQ(c->SubItems()->Strings(0), "Fixed Disk");
  EXPECT_EQ(c->SubItems()->Strings(5), "drv");
  EXPECT_NE(c->SubItems()->Strings(1).find(" Mb"), std::string::npos);
  // Sizes over 2 GiB come out whole: the text matches the 64-bit query.
  ULARGE_INTEGER avail, total, free;
  ASSERT_TRUE(GetDiskFreeSpaceExA("C:\\", &avail, &total, &free));
  // Total bytes are rounded to the nearest KiB as (bytes+512)/1024, so 1536 bytes give 2 and 1535
  // give 1; DriveSizeText then turns the KiB count into the " Mb" text.
  EXPECT_EQ(c->SubItems()->Strings(1), DriveSizeText(static_cast<int64_t>((total.QuadPart + 512) / 1024)));
  EXPECT_EQ(GetDiskSizeKB("C:\\"), static_cast<int64_t>((total.QuadPart + 512) / 1024));
  // Going up from the drive list stays on the drive list.
  List->OneLevelUp();
  EXPECT_EQ(List->Directory(), "Drives");
  // The word in any case shows the drive list and is stored as given.
  List->SetDirectory(Dir);
  List->SetDirectory("drives");
  EXPECT_EQ(List->Directory(), "drives");
  EXPECT_EQ(List->Columns()->Items(3)->Caption(), "Free Space");
  // Opening a drive row goes into it. C: is the row taken: other test
  // programs map and unmap removable drives while this runs.
  for (int i = 0; i < List->Items()->Count(); ++i)
    if (List->Items()->Item(i)->SubItems()->Strings(4) == "C:\\") c = List->Items()->Item(i);
  ASSERT_NE(c, nullptr);
  List->SetSelected(c);
  const std::string root = c->SubItems()->Strings(4);
  List->OpenItem();
  // Opening a drive row makes its root path, "C:\", the directory.
  EXPECT_EQ(List->Directory(), root);
}

TEST_F(FileListTest, CopyCutPasteOnce) {
  List->SetDirectory(Dir);
  SelectOnly({"a.txt", "c.txt"});
  // Mode 0 copies, and both selected names go into the copy list.
  List->CutCopy(0);
  EXPECT_EQ(List->CopyMode(), 0);
  EXPECT_EQ(List->CopyList()->Count(), 2);
  List->SetDirectory(Dir + "\\sub");
  {
    // An empty prompt script records message boxes instead of showing them; none may appear during
    // the paste.
    UiDriver::TPromptScript prompts({});
    // Ctrl+V in sub pastes the copied files there.
    UiDriver::PressKey(List, 'V', ssCtrl);
    EXPECT_TRUE(prompts.Prompts().empty());
  }
  EXPECT_TRUE(Exists("sub\\a.txt"));
  EXPECT_TRUE(Exists("sub\\c.txt"));
  // A copy leaves the source in place, and the pasted c.txt keeps its 300 bytes.
  EXPECT_TRUE(Exists("a.txt"));
  EXPECT_EQ(morvtest::ReadFile(Dir + "\\sub\\c.txt").size(), 300u);
  // The listing of sub is refreshed and shows the two pasted files.
  EXPECT_EQ(Names(), (NameList{"a.txt", "c.txt"}));
  // Pasted once: the list is empty now and Ctrl+V does nothing at all.
  EXPECT_EQ(List->CopyList()->Count(), 0);
  {
    UiDriver::TPromptScript prompts({});
    UiDriver::PressKey(List, 'V', ssCtrl);
    EXPECT_TRUE(prompts.Prompts().empty());
    // Ctrl+V stays silent on an empty copy list, while a direct Paste call reports it with a
    // message.
    List->Paste();
    ASSERT_EQ(prompts.Prompts().size(), 1u);
    EXPECT_EQ(prompts.Prompts()[0].Text, "No file(s) selected");
  }
  // A cut moves.
  List->SetDirectory(Dir);
  SelectOnly({"b.dat"});
  // Ctrl+X puts the selection into cut mode, which is 2.
  UiDriver::PressKey(List, 'X', ssCtrl);
  EXPECT_EQ(List->CopyMode(), 2);
  List->SetDirectory(Dir + "\\Zeta");
  List->Paste();
  EXPECT_TRUE(Exists("Zeta\\b.dat"));
  // Pasting a cut moves the file: b.dat leaves the test folder.
  EXPECT_FALSE(Exists("b.dat"));
}

TEST_F(FileListTest, DeleteGoesToRecycleBinAndLosesCut) {
  List->SetDirectory(Dir);
  SelectOnly({"c.txt"});
  // c.txt is cut first, so the delete that follows can be checked for clearing the cut list.
  List->CutCopy(2);
  SelectOnly({"a.txt"});
  // Wine keeps the bin under XDG_DATA_HOME, which must exist.
  const char* xdg = std::getenv("XDG_DATA_HOME");
  if (xdg) CreateDirectoryA(morvtest::LocalPath(xdg).c_str(), nullptr);
  UiDriver::TModalAnswerer answers;
  // Answers the delete confirmation by clicking the first button captioned Yes or OK, else sends
  // IDYES as a command to the dialog; returning true marks the dialog handled.
  answers.Then([](HWND Dialog, TCustomForm*) {
    for (const char* b : {"&Yes", "Yes", "OK"})
      if (HWND button = FindWindowExA(Dialog, nullptr, "Button", b)) {
        SendMessageA(button, BM_CLICK, 0, 0);
        return true;
      }
    SendMessageA(Dialog, WM_COMMAND, IDYES, 0);
    return true;
  });
  UiDriver::PressKey(List, VK_DELETE);
  EXPECT_FALSE(Exists("a.txt"));
  // The cut file itself stays untouched; only the list holding it is dropped.
  EXPECT_TRUE(Exists("c.txt"));
  EXPECT_EQ(List->CopyList()->Count(), 0);  // the cut is lost
  EXPECT_EQ(ItemNamed("a.txt"), nullptr);
  // In the recycle bin, which the test run keeps in a folder of its own.
  if (xdg) {
    std::string trash = morvtest::LocalPath(std::string(xdg) + "/Trash/files/a.txt");
    EXPECT_NE(GetFileAttributesA(trash.c_str()), INVALID_FILE_ATTRIBUTES) << trash;
  }
}

TEST_F(FileListTest, RenameRefusalsAndRename) {
  List->SetDirectory(Dir);
  UiDriver::TPromptScript prompts({});
  SelectOnly({"sub"});
  // F2 on a folder is refused with a message.
  UiDriver::PressKey(List, VK_F2);
  // With the list read-only, renaming a file is refused as well; read-only mode is cleared again
  // so the later steps can run.
  List->SetReadOnly(true);
  SelectOnly({"a.txt"});
  List->RenameItem();
  List->SetReadOnly(false);
  ASSERT_EQ(prompts.Prompts().size(), 2u);
  EXPECT_EQ(prompts.Prompts()[0].Text, "Cannot rename Folders!");
  EXPECT_EQ(prompts.Prompts()[1].Text, "It's ReadOnly");
  // Neither refusal left an in-place edit box open.
  EXPECT_EQ(SendMessageW(List->Handle(), LVM_GETEDITCONTROL, 0, 0), 0);

  // A read-only file that also carries the archive bit ("AR") may be renamed.
  SelectOnly({"ro.txt"});
  ASSERT_EQ(List->Selected()->SubItems()->Strings(3), "AR");
  List->RenameItem();
  // RenameItem opened the list's edit box; typing a name and pressing Return commits the rename
  // once messages are processed.
  HWND edit = reinterpret_cast<HWND>(SendMessageW(List->Handle(), LVM_GETEDITCONTROL, 0, 0));
  ASSERT_NE(edit, nullptr);
  SetWindowTextA(edit, "renamed.txt");
  SendMessageW(edit, WM_KEYDOWN, VK_RETURN, 0);
  Application->ProcessMessages();
  EXPECT_TRUE(Exists("renamed.txt"));
  EXPECT_FALSE(Exists("ro.txt"));
  ASSERT_NE(ItemNamed("renamed.txt"), nullptr);
  // The renamed row carries the new full path, and no further message appeared.
  EXPECT_EQ(ItemNamed("renamed.txt")->SubItems()->Strings(4), Dir + "\\renamed.txt");
  EXPECT_EQ(prompts.Prompts().size(), 2u);
  // Clears the read-only bit carried over from ro.txt so the file can be deleted.
  SetFileAttributesA((Dir + "\\renamed.txt").c_str(), FILE_ATTRIBUTE_NORMAL);
}

TEST_F(FileListTest, AttributesDialogWritesBits) {
  List->SetDirectory(Dir);
  SelectOnly({"c.txt"});
  UiDriver::TModalAnswerer answers;
  // Returns false for any other form, so the answerer keeps waiting for the Set Attributes dialog;
  // c.txt starts archived and not read-only.
  answers.Then([](HWND, TCustomForm* Form) {
    if (!Form || Form->Caption() != "Set Attributes") return false;
    EXPECT_TRUE(UiDriver::Find<TCheckBox>(Form, "Archive")->Checked());
    EXPECT_FALSE(UiDriver::Find<TCheckBox>(Form, "ReadOnly")->Checked());
    UiDriver::SetValue(UiDriver::Find<TCheckBox>(Form, "ReadOnly"), "1");
    UiDriver::SetValue(UiDriver::Find<TCheckBox>(Form, "Hidden"), "1");
    UiDriver::Click(UiDriver::Find<TButton>(Form, "OK"));
    return true;
  });
  // The menu item is clicked by its component name, and the dialog writes the checked bits to the
  // file.
  List->BuiltInMenu()->ItemClick("ItemFileAttr");
  EXPECT_TRUE(answers.Done());
  const DWORD a = GetFileAttributesA((Dir + "\\c.txt").c_str());
  EXPECT_EQ(a & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE),
            static_cast<DWORD>(FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE));
  ASSERT_NE(ItemNamed("c.txt"), nullptr);
  // The row's attribute text is rebuilt from the new bits, in the order A, R, H.
  EXPECT_EQ(ItemNamed("c.txt")->SubItems()->Strings(3), "ARH");
  SetFileAttributesA((Dir + "\\c.txt").c_str(), FILE_ATTRIBUTE_NORMAL);
}

TEST_F(FileListTest, SendToFoldersAndShortcuts) {
  List->SetDirectory(Dir);
  SelectOnly({"a.txt", "c.txt"});
  // Typed without a trailing "\": each item lands in the folder under its name.
  List->SendToFolder(Dir + "\\Zeta");
  EXPECT_TRUE(Exists("Zeta\\a.txt"));
  EXPECT_TRUE(Exists("Zeta\\c.txt"));
  // Sending copies at once and leaves the copy list empty.
  EXPECT_EQ(List->CopyList()->Count(), 0);

  UiDriver::TModalAnswerer answers;
  const std::string target = Dir + "\\sub";
  // Fills the folder dialog's edit box with sub and presses OK; the dialog must also offer a
  // Browse control.
  answers.Then([&](HWND, TCustomForm* Form) {
    if (!Form || Form->Caption() != "Send to any folder") return false;
    EXPECT_NE(UiDriver::FindComponent(Form, "Browse"), nullptr);
    UiDriver::SetValue(UiDriver::Find<TEdit>(Form, "Edit"), target);
    UiDriver::Click(UiDriver::Find<TButton>(Form, "OK"));
    return true;
  });
  SelectOnly({"b.dat"});
  // Send_To0 is the entry that asks for any folder.
  List->BuiltInMenu()->ItemClick("Send_To0");
  EXPECT_TRUE(Exists("sub\\b.dat"));

  // A shortcut in the user's Send To folder to a folder copies into it.
  char sendTo[MAX_PATH] = {};
  ASSERT_TRUE(SHGetSpecialFolderPathA(nullptr, sendTo, CSIDL_SENDTO, TRUE));
  const std::string link = std::string(sendTo) + "\\Morv test target.lnk";
  CreateDirectoryA((Dir + "\\linked").c_str(), nullptr);
  // The shortcut exists only while the second list is built: its menu collects the Send To
  // folder's entries at that point and keeps them after the file is gone.
  CreateShellLink(Dir + "\\linked", link, "test");
  TFileListView second(Form);
  second.SetParent(Form);
  DeleteFileA(link.c_str());
  TFileListViewPopUp* menu = second.BuiltInMenu();
  ASSERT_GE(menu->SendToList()->Count(), 1);
  int index = -1;
  for (int i = 0; i < menu->SendToList()->Count(); ++i)
    if (menu->SendToList()->Strings(i) == link) index = i;
  ASSERT_GE(index, 0);
  // Entry i of the Send To list is the menu item named Send_To(i+4), and its caption is the
  // shortcut's name without ".lnk".
  TMenuItem* item = dynamic_cast<TMenuItem*>(UiDriver::FindComponent(menu, "Send_To" + std::to_string(index + 4)));
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(item->Caption(), "Morv test target");
  // The shortcut is created again for the click, which copies into the linked folder.
  CreateShellLink(Dir + "\\linked", link, "test");
  second.SetDirectory(Dir);
  for (int i = 0; i < second.Items()->Count(); ++i)
    second.Items()->Item(i)->SetSelected(second.Items()->Item(i)->Caption() == "c.txt");
  menu->ItemClick(item->Name());
  DeleteFileA(link.c_str());
  EXPECT_TRUE(Exists("linked\\c.txt"));

  // Names to the clipboard, one per line.
  SelectOnly({"a.txt", "c.txt"});
  // Send_To2 puts the selected full paths on the clipboard, joined by CR LF with nothing after the
  // last one.
  List->BuiltInMenu()->ItemClick("Send_To2");
  ASSERT_TRUE(OpenClipboard(nullptr));
  HANDLE h = GetClipboardData(CF_TEXT);
  // The CF_TEXT data is read while locked; a missing handle gives empty text, which fails the
  // comparison.
  std::string text = h ? static_cast<const char*>(GlobalLock(h)) : "";
  if (h) GlobalUnlock(h);
  CloseClipboard();
  EXPECT_EQ(text, Dir + "\\a.txt\r\n" + Dir + "\\c.txt");
}

TEST_F(FileListTest, MenuStatesAndNewFolder) {
  List->SetDirectory(Dir);
  // Deselects everything so the first state check runs with an empty selection.
  for (int i = 0; i < List->Items()->Count(); ++i) List->Items()->Item(i)->SetSelected(false);
  TFileListViewPopUp* menu = List->BuiltInMenu();
  // States are refreshed by hand before each check and reflect the selection and copy list at the
  // time of the call.
  menu->UpdateStates();
  auto enabled = [&](const char* Name) { return dynamic_cast<TMenuItem*>(UiDriver::FindComponent(menu, Name))->Enabled(); };
  // With nothing selected and nothing copied, Open and Paste are off, while a new folder can still
  // be made.
  EXPECT_FALSE(enabled("ItemOpen"));
  EXPECT_FALSE(enabled("ItemOpPaste"));
  EXPECT_TRUE(enabled("ItemFolder"));
  SelectOnly({"a.txt"});
  menu->UpdateStates();
  EXPECT_TRUE(enabled("ItemOpen"));
  EXPECT_TRUE(enabled("ItemView"));
  EXPECT_TRUE(enabled("ItemRename"));
  SelectOnly({"a.txt", "b.dat"});
  List->CutCopy(0);
  menu->UpdateStates();
  // Two selected items disable Rename, and a filled copy list enables Paste.
  EXPECT_FALSE(enabled("ItemRename"));
  EXPECT_TRUE(enabled("ItemOpPaste"));
  EXPECT_EQ(List->SelectedNumber(), 2);
  // a.txt and b.dat give 10 + 1000 = 1010 bytes.
  EXPECT_EQ(List->SelectedSize(), 1010);
  EXPECT_GT(List->DriveFreeSpace(), 0);

  UiDriver::TPromptScript prompts({});
  UiDriver::TModalAnswerer answers;
  // Builds an answer for the New Folder dialog: a non-empty name is typed and confirmed, and an
  // empty one cancels.
  auto name = [](const std::string& Value) {
    return [Value](HWND, TCustomForm* Form) {
      if (!Form || Form->Caption() != "New Folder") return false;
      UiDriver::SetValue(UiDriver::Find<TEdit>(Form, "Edit"), Value);
      UiDriver::Click(UiDriver::Find<TButton>(Form, Value.empty() ? "Cancel" : "OK"));
      return true;
    };
  };
  answers.Then(name("made"));
  // Ctrl+N opens the dialog; the folder is made and listed.
  UiDriver::PressKey(List, 'N', ssCtrl);
  EXPECT_TRUE(Exists("made"));
  ASSERT_NE(ItemNamed("made"), nullptr);
  // Two answers for one call: the existing name is refused with a message, the dialog comes back,
  // and the second answer cancels it.
  answers.Then(name("made"));
  answers.Then(name(""));
  List->NewFolder();
  ASSERT_EQ(prompts.Prompts().size(), 1u);
  EXPECT_EQ(prompts.Prompts()[0].Text, "Folder \"made\" already exists!");
  List->SetReadOnly(true);
  // In read-only mode, making a folder is refused with a message.
  List->NewFolder();
  ASSERT_EQ(prompts.Prompts().size(), 2u);
  EXPECT_EQ(prompts.Prompts()[1].Text, "It's ReadOnly! ");
  List->SetReadOnly(false);
  // Saves a picture of the form for inspection.
  Shot(Form->Handle(), "filelist.bmp");
}
