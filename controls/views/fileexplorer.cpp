/*
 * Implements a Windows file-list control. TFileListView fills a report-style list with either one
 * row per drive or the entries of a directory, filtered by name masks and attribute bits, with
 * icons and type names from the shell, and sorts it by the clicked column. Every row keeps its
 * full path and a kind word ("file", "dir" or "drv") in fixed sub-item slots, and each command
 * reads these back. The file commands (open, view, cut/copy/paste, delete, rename, attributes, new
 * folder, send-to) go through shell calls, then refresh the list and, when one is linked, the
 * TDirTreeCombo through SyncTree. TFileListViewPopUp builds a context menu whose item names
 * ItemClick dispatches to the list's commands, and it recomputes the enabled states before each
 * popup. CutCopy fills FCopyList, which Paste consumes; DeleteItems and the send-to commands also
 * refill it as scratch.
 */
#include "controls/views/fileexplorer.h"

#include <algorithm>
#include <map>

#include "controls/views/shelllink.h"
#include "controls/views/viewutils.h"
#include "framework/ui/dialogs.h"
#include "framework/ui/extctrls.h"

// After the layer's headers, whose names these system headers would rename.
#include <objbase.h>
#include <shellapi.h>
#include <shlobj.h>
#undef GetObject

namespace {

// Indices into an item's SubItems, where the caption does not count. File rows and drive rows both
// keep the path at kSubPath and the kind word at kSubKind, so commands can read them whichever
// view is shown.
constexpr int kSubSize = 0, kSubModified = 2, kSubAttr = 3, kSubPath = 4, kSubKind = 5;

// Sets the hourglass while it lives and puts the old cursor back.
class THourglass {
 public:
  // The current cursor is taken before it is replaced. With no Screen, nothing is changed now or
  // in the destructor.
  THourglass() : FOld(Screen ? Screen->Cursor() : crDefault) {
    if (Screen) Screen->SetCursor(crHourGlass);
  }
  ~THourglass() {
    if (Screen) Screen->SetCursor(FOld);
  }
  // Copying is removed so that each hourglass restores the cursor exactly once.
  THourglass(const THourglass&) = delete;
  THourglass& operator=(const THourglass&) = delete;

 private:
  TCursor FOld;
};

// Entries of FCopyList and FOldName are stored in this form; WithoutNul gives back the plain path.
std::string WithNul(const std::string& Path) { return Path + std::string(1, '\0'); }
std::string WithoutNul(const std::string& Path) {
  // Cuts at the first NUL, so "C:\a.txt" followed by a NUL gives "C:\a.txt". A string without a
  // NUL comes back unchanged.
  const size_t n = Path.find('\0');
  return n == std::string::npos ? Path : Path.substr(0, n);
}

HWND AppWindow() {
  // Owner window for shell calls and the clipboard; null when there is no main form.
  if (Application && Application->MainForm()) return Application->MainForm()->Handle();
  return nullptr;
}

std::string WindowsFolder() {
  char buf[MAX_PATH] = {};
  // The return value is not checked. If the call fails, the zeroed buffer hands an empty string to
  // AddSlash.
  GetWindowsDirectoryA(buf, MAX_PATH);
  return AddSlash(buf);
}

HIMAGELIST SystemImageList(bool Small) {
  SHFILEINFOA info{};
  // With SHGFI_SYSICONINDEX the return value is the handle of the shell's system image list, not a
  // success flag; the empty path only serves to make the call.
  return reinterpret_cast<HIMAGELIST>(SHGetFileInfoA(
      "", 0, &info, sizeof info, SHGFI_SYSICONINDEX | (Small ? SHGFI_SMALLICON : SHGFI_LARGEICON)));
}

struct TShellInfo {
  // Icon stays -1 and both texts stay empty when the shell has no answer for a path.
  int Icon = -1;
  std::string TypeName, DisplayName;
};

TShellInfo ShellInfo(const std::string& Path) {
  SHFILEINFOA info{};
  TShellInfo r;
  // A single shell call fills the icon index, the type name and the display name; a zero return
  // keeps the defaults.
  if (SHGetFileInfoA(Path.c_str(), 0, &info, sizeof info,
                     SHGFI_SYSICONINDEX | SHGFI_SMALLICON | SHGFI_TYPENAME | SHGFI_DISPLAYNAME)) {
    r.Icon = info.iIcon;
    r.TypeName = info.szTypeName;
    r.DisplayName = info.szDisplayName;
  }
  return r;
}

// SetDirectory and ShowsDrives compare the upper-cased FDirectory with this word to switch into
// the drives view.
std::string DrivesWord() { return "DRIVES"; }

// The program of the Windows folder that views a file, by its extension;
// empty when none does.
std::string ViewerFor(const std::string& Path) {
  // The extension is upper-cased, so ".txt" and ".TXT" both give NotePad.exe. A name without an
  // extension matches nothing and gets no viewer.
  const std::string ext = UpperCase(ExtractFileExt(Path));
  static const char* const notepad[] = {".C", ".CPP", ".DPK", ".DPR", ".H", ".INF", ".INI", ".PAS", ".PRG", ".TXT"};
  if (std::find(std::begin(notepad), std::end(notepad), ext) != std::end(notepad)) return "NotePad.exe";
  if (ext == ".DOC" || ext == ".RTF" || ext == ".WRI") return "Write.exe";
  if (ext == ".BMP") return "PBrush.exe";
  return "";
}

// A small modal form built in code: a prompt, an edit and buttons.
struct TAskForm {
  // The form is owned here and freed when the TAskForm goes out of scope. Edit belongs to the form
  // and is only valid while the form lives.
  std::unique_ptr<TForm> Form;
  TEdit* Edit = nullptr;
};

// Each button is 75x25 and owned by the form; clicking it closes a modal form with Result as the
// modal result.
TButton* AddButton(TForm* Form, const std::string& Name, const std::string& Caption, int Left, int Top, int Result) {
  auto* b = new TButton(Form);
  b->SetName(Name);
  b->SetParent(Form);
  b->SetCaption(Caption);
  b->SetBounds(Left, Top, 75, 25);
  b->SetModalResult(Result);
  return b;
}

// BrowseButton widens the client area from 260 to 340 so that a third button fits at x = 172. The
// edit is then 324 wide instead of 244. Browse closes the form with mrRetry, which callers treat
// as a request to browse.
TAskForm MakeAskForm(const std::string& Caption, const std::string& Prompt, const std::string& Value,
                     bool BrowseButton) {
  TAskForm a;
  a.Form = std::make_unique<TForm>(nullptr, "TInputForm");
  TForm* f = a.Form.get();
  f->SetCaption(Caption);
  f->SetBorderStyle(bsDialog);
  f->SetPosition(poScreenCenter);
  f->SetClientWidth(BrowseButton ? 340 : 260);
  f->SetClientHeight(90);
  auto* label = new TLabel(f);
  label->SetName("Prompt");
  label->SetParent(f);
  label->SetCaption(Prompt);
  label->SetBounds(8, 8, 240, 16);
  a.Edit = new TEdit(f);
  a.Edit->SetName("Edit");
  a.Edit->SetParent(f);
  a.Edit->SetBounds(8, 26, f->ClientWidth() - 16, 21);
  a.Edit->SetText(Value);
  TButton* ok = AddButton(f, "OK", "OK", 8, 56, mrOk);
  ok->SetDefault(true);
  TButton* cancel = AddButton(f, "Cancel", "Cancel", 90, 56, mrCancel);
  cancel->SetCancel(true);
  if (BrowseButton) AddButton(f, "Browse", "Browse", 172, 56, mrRetry);
  return a;
}

}  // namespace

// ---- unit routines ----------------------------------------------------------

int ExecuteFile(const std::string& Operation, const std::string& FileName, const std::string& Params,
                const std::string& Dir, int ShowCmd) {
  // ShellExecute reports success with a value above 32, so 0 to 32 show the error prompt. An empty
  // Params or Dir is passed as null. The raw value is returned so callers can test it themselves.
  const auto r = reinterpret_cast<INT_PTR>(ShellExecuteA(AppWindow(), Operation.c_str(), FileName.c_str(),
                                                         Params.empty() ? nullptr : Params.c_str(),
                                                         Dir.empty() ? nullptr : Dir.c_str(), ShowCmd));
  if (r < 33) Prompt("ERROR - Can't " + Operation + " file  " + FileName, "Error", pbOK);
  return static_cast<int>(r);
}

bool DoFileOperation(TWinControl* Owner, UINT Func, const std::string& From, bool& Aborted, const std::string& To) {
  SHFILEOPSTRUCTA op{};
  // The shell's dialogs are owned by Owner's parent window, or by Owner itself when it has no
  // parent. When no window handle exists yet, they get no owner.
  TWinControl* parent = Owner && Owner->Parent() ? Owner->Parent() : Owner;
  op.hwnd = parent && parent->HandleAllocated() ? parent->Handle() : nullptr;
  op.wFunc = Func;
  // Both lists doubly NUL-terminated whatever the caller passed.
  const std::string from = WithoutNul(From) + std::string(2, '\0');
  const std::string to = WithoutNul(To) + std::string(2, '\0');
  op.pFrom = from.c_str();
  // An empty To passes no target list, which is what FO_DELETE needs.
  op.pTo = To.empty() ? nullptr : to.c_str();
  // FOF_ALLOWUNDO is the only flag, so deletes go to the Recycle Bin and the shell may still show
  // its own confirmation and progress dialogs.
  op.fFlags = FOF_ALLOWUNDO;
  op.lpszProgressTitle = "";
  const int r = SHFileOperationA(&op);
  // Aborted is set even when the call fails; the return value is true only when SHFileOperationA
  // returns 0.
  Aborted = op.fAnyOperationsAborted != FALSE;
  return r == 0;
}

// Folder keeps its old value when the user cancels or picks something that has no file-system
// path.
bool BrowseForFolder(TWinControl* Owner, std::string& Folder) {
  char display[MAX_PATH] = {};
  BROWSEINFOA bi{};
  bi.hwndOwner = Owner && Owner->HandleAllocated() ? Owner->Handle() : AppWindow();
  bi.pszDisplayName = display;
  bi.lpszTitle = "Please specify a directory";
  bi.ulFlags = BIF_RETURNONLYFSDIRS;
  LPITEMIDLIST list = SHBrowseForFolderA(&bi);
  if (!list) return false;
  char path[MAX_PATH + 2] = {};
  const bool ok = SHGetPathFromIDListA(list, path) != FALSE;
  // The item list from the dialog is freed whether or not the path conversion worked.
  CoTaskMemFree(list);
  if (ok) Folder = AddSlash(path);
  return ok;
}

int64_t GetDiskSizeKB(const std::string& Root) {
  ULARGE_INTEGER avail, total, free;
  if (!GetDiskFreeSpaceExA(Root.c_str(), &avail, &total, &free)) return -1;
  // Rounds to the nearest kilobyte: 1536 bytes gives (1536+512)/1024 = 2, and 1535 bytes gives 1.
  // The result is -1 when the drive cannot be queried.
  return static_cast<int64_t>((total.QuadPart + 512) / 1024);
}

int64_t GetFreeSpaceKB(const std::string& Root) {
  ULARGE_INTEGER avail, total, free;
  if (!GetDiskFreeSpaceExA(Root.c_str(), &avail, &total, &free)) return -1;
  // Uses the drive's total free bytes, not the caller's available quota, with the same rounding
  // and the same -1 on failure.
  return static_cast<int64_t>((free.QuadPart + 512) / 1024);
}

bool DiskInDrive(char Letter) {
  // Lower-case letters are accepted; anything outside A to Z is refused with a prompt.
  const char l = static_cast<char>(std::toupper(static_cast<unsigned char>(Letter)));
  if (l < 'A' || l > 'Z') {
    Prompt("Not a valid Drive ID", "", pbOK);
    return false;
  }
  int64_t size;
  {
    // The size query runs while a TNoErrorBoxes object lives. That scope ends before any prompt is
    // shown.
    TNoErrorBoxes quiet;
    size = GetDiskSizeKB(std::string(1, l) + ":\\");
  }
  if (size < 0) {
    Prompt(std::string("There is no disk in Drive ") + l + "\r" + "or Drive " + l + " is not ready", "", pbOK);
    return false;
  }
  return true;
}

std::string FileTimeToText(const FILETIME& Time, const TShortDateFormat& Format) {
  FILETIME local;
  SYSTEMTIME st;
  // The stored UTC time is turned into local time and then into calendar fields. Any failed
  // conversion, or a date or time that will not encode, gives an empty text. Milliseconds are
  // dropped.
  if (!FileTimeToLocalFileTime(&Time, &local) || !FileTimeToSystemTime(&local, &st)) return "";
  TDateTime d, t;
  if (!TryEncodeDate(st.wYear, st.wMonth, st.wDay, d) || !TryEncodeTime(st.wHour, st.wMinute, st.wSecond, 0, t))
    return "";
  return FormatDateText(Format, d) + " " + FormatTimeText(t);
}

bool HasOwnIcon(const std::string& Name, uint32_t Attributes) {
  // A directory counts as having its own icon only when it carries the read-only or system bit. A
  // file counts only when its lower-cased extension is in the list below.
  if (Attributes & FILE_ATTRIBUTE_DIRECTORY) return (Attributes & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_SYSTEM)) != 0;
  static const char* const own[] = {".exe", ".ico", ".cur", ".ani", ".lnk", ".pif", ".url", ".scr", ".cpl", ".msc"};
  const std::string ext = LowerCase(ExtractFileExt(Name));
  return std::find(std::begin(own), std::end(own), ext) != std::end(own);
}

int GetFolderIconIndex(bool Open) {
  SHFILEINFOA info{};
  // SHGFI_USEFILEATTRIBUTES makes the shell answer from the name and attributes alone, so "folder"
  // need not exist and the disk is not read.
  SHGetFileInfoA("folder", FILE_ATTRIBUTE_DIRECTORY, &info, sizeof info,
                 SHGFI_SYSICONINDEX | SHGFI_SMALLICON | SHGFI_USEFILEATTRIBUTES | (Open ? SHGFI_OPENICON : 0));
  return info.iIcon;
}

int GetSmallIconIndex(const std::string& Path) {
  SHFILEINFOA info{};
  // Asks about the real path. Because info is zeroed, a failed call returns index 0.
  SHGetFileInfoA(Path.c_str(), 0, &info, sizeof info, SHGFI_SYSICONINDEX | SHGFI_SMALLICON);
  return info.iIcon;
}

int GetOpenIconIndex(const std::string& Path) {
  SHFILEINFOA info{};
  SHGetFileInfoA(Path.c_str(), 0, &info, sizeof info, SHGFI_SYSICONINDEX | SHGFI_SMALLICON | SHGFI_OPENICON);
  return info.iIcon;
}

std::string GetDriveTypeText(const std::string& Root) { return DriveTypeText(GetDriveTypeA(Root.c_str())); }

// ---- the list -----------------------------------------------------------------

TFileListView::TFileListView(TComponent* AOwner)
    : TCustomListView(AOwner), FCopyList(std::make_unique<TStringList>()) {
  // Both wrappers share the system's image lists, so the shell's handles are not destroyed
  // together with these objects.
  FLargeSys = std::make_unique<TCustomImageList>(nullptr);
  FLargeSys->SetShareImages(true);
  FLargeSys->SetHandle(SystemImageList(false));
  FSmallSys = std::make_unique<TCustomImageList>(nullptr);
  FSmallSys->SetShareImages(true);
  FSmallSys->SetHandle(SystemImageList(true));
  SetLargeImages(FLargeSys.get());
  SetSmallImages(FSmallSys.get());
  // The popup is owned by the list and knows which list to act on through SetFileList.
  FPopUp = new TFileListViewPopUp(this);
  FPopUp->SetFileList(this);
  SetPopupMenu(FPopUp);
  SetMultiSelect(true);
  SetReadOnly(false);
  SetHideSelection(false);
  SetViewStyle(vsReport);
  SetShowColumnHeaders(true);
  // The process-wide date format stays as it is: the list keeps its own.
  FTabStop = true;
}

TFileListView::~TFileListView() {
  // Clears the tree's back-pointer so the tree does not reach this list after it is gone.
  if (FDirTree) FDirTree->FFileList = nullptr;
  // The image lists are detached here, before the unique_ptr members that hold them are destroyed
  // after this body.
  SetSmallImages(nullptr);
  SetLargeImages(nullptr);
}

void TFileListView::CreateWnd() {
  TCustomListView::CreateWnd();
  Font()->SetName("MS Sans Serif");
  Font()->SetSize(8);
  // Columns are built only when none exist. The drive layout is used only when the drives view
  // already has rows.
  if (Columns()->Count() == 0) BuildColumns(ShowsDrives() && Items()->Count() > 0);
}

bool TFileListView::ShowsDrives() const { return UpperCase(FDirectory) == DrivesWord(); }

void TFileListView::SetDirectory(const std::string& Value) {
  // Names that differ only in case are treated as the current directory and change nothing.
  if (SameText(Value, FDirectory)) return;
  if (UpperCase(Value) == DrivesWord()) {
    FDirectory = Value;
    UpdateFileList();
    return;
  }
  // An empty or missing directory is ignored without a message, and the previous listing stays.
  if (Value.empty() || !DirectoryExists(Value)) return;
  const std::string dir = AddSlash(Value);
  // The process-wide current directory follows the list as well.
  SetCurrentDir(dir);
  FDirectory = dir;
  UpdateFileList();
}

// Keeps a two-way link: the tree's FFileList points back here. FreeNotification makes Notification
// clear FDirTree when the tree is destroyed.
void TFileListView::SetDirTree(TDirTreeCombo* Value) {
  if (Value == FDirTree) return;
  if (FDirTree) {
    FDirTree->FFileList = nullptr;
    FDirTree->RemoveFreeNotification(this);
  }
  FDirTree = Value;
  if (FDirTree) {
    FDirTree->FFileList = this;
    FDirTree->FreeNotification(this);
  }
}

void TFileListView::Notification(TComponent* AComponent, TOperation Operation) {
  TCustomListView::Notification(AComponent, Operation);
  if (Operation == opRemove && AComponent == FDirTree) FDirTree = nullptr;
}

void TFileListView::SetMask(const std::string& Value) {
  if (Value == FMask) return;
  FMask = Value;
  UpdateFileList();
}

void TFileListView::SetFileType(TFileType Value) {
  if (Value == FFileType) return;
  FFileType = Value;
  UpdateFileList();
}

void TFileListView::SetDateFormat(TDateFormat Value) {
  // TDateFormat is tested as a bit set. Only a value holding exactly one of the three bits picks a
  // new pattern; any other value keeps the previous pattern. The list is refreshed every time,
  // even when nothing changed.
  FDateFormat = Value;
  if (Value == (1u << dfMDY)) FShortDate.Format = "mm/dd/yyyy";
  if (Value == (1u << dfDMY)) FShortDate.Format = "dd/mm/yyyy";
  if (Value == (1u << dfYMD)) FShortDate.Format = "yyyy/mm/dd";
  UpdateFileList();
}

void TFileListView::SetShowFolders(bool Value) {
  if (Value == FShowFolders) return;
  FShowFolders = Value;
  UpdateFileList();
}

void TFileListView::SetPopUpMenuEnabled(bool Value) {
  FPopUpMenuEnabled = Value;
  // Turning the menu off detaches it without freeing it, so turning it back on reuses the same
  // popup.
  SetPopupMenu(Value ? FPopUp : nullptr);
}

void TFileListView::BuildColumns(bool Drives) {
  struct TCol {
    const char* Caption;
    int Width;
    TAlignment Align;
  };
  // Column order follows the order in which AddEntries and AddDrives add sub-items. Path and kind
  // have no column and so are never shown.
  static const TCol files[] = {{"Name", 160, taLeftJustify},
                               {"Size(Bytes)", 90, taRightJustify},
                               {"Type", 90, taLeftJustify},
                               {"Modified", 100, taLeftJustify},
                               {"Attributes", 40, taLeftJustify}};
  static const TCol drives[] = {{"Name", 160, taLeftJustify},
                                {"Type", 100, taLeftJustify},
                                {"Disk Size", 90, taRightJustify},
                                {"Free Space", 90, taRightJustify},
                                {"Attributes", 40, taLeftJustify}};
  Columns()->Clear();
  for (const TCol& c : Drives ? drives : files) {
    TListColumn* col = Columns()->Add();
    col->SetCaption(c.Caption);
    col->SetWidth(c.Width);
    col->SetAlignment(c.Align);
  }
}

void TFileListView::UpdateFileList() {
  // The sort and the first-item focus below only run after the list has been fully refilled inside
  // this update bracket.
  Items()->BeginUpdate();
  Items()->Clear();
  THourglass wait;
  FTotalSize = 0;
  if (ShowsDrives()) {
    BuildColumns(true);
    AddDrives();
  } else {
    BuildColumns(false);
    uint32_t mask = 0;
    // File-type bits of FFileType become the attribute bits that EntryMatchesAttrMask tests for
    // each entry.
    if (FFileType & (1u << ftReadOnly)) mask |= faReadOnlyBit;
    if (FFileType & (1u << ftHidden)) mask |= faHiddenBit;
    if (FFileType & (1u << ftSystem)) mask |= faSystemBit;
    if (FFileType & (1u << ftArchive)) mask |= faArchiveBit;
    if (FFileType & (1u << ftNormal)) mask |= faNormalBit;
    const std::string folder = AddSlash(FDirectory);
    // Folders are found in a separate "*.*" pass with the directory bit added, so they are listed
    // whatever the masks are.
    if (FShowFolders) AddEntries(folder + "*.*", mask | faDirectoryBit);
    // Each mask returned by SplitMasks runs its own find pass over the same folder.
    for (const std::string& m : SplitMasks(FMask)) AddEntries(folder + m, mask);
  }
  // Sets up ColumnClick(0). If the list was already sorted on column 0, FReverse flips to false;
  // if it was sorted on another column, column 0 is chosen with FReverse true.
  FReverse = true;
  ColumnClick(0);
  Items()->EndUpdate();
  // After a refresh, keyboard focus lands on the first row unless something is already selected.
  if (Items()->Count() > 0 && !Selected()) SetItemFocused(Items()->Item(0));
}

void TFileListView::AddDrives() {
  const DWORD drives = GetLogicalDrives();
  for (int i = 0; i < 26; ++i) {
    // Bit i stands for letter 'A'+i; for example, a mask of 12 (binary 1100) lists C and D.
    if (!(drives & (1u << i))) continue;
    const char letter = static_cast<char>('A' + i);
    const std::string root = std::string(1, letter) + ":\\";
    TListItem* item = Items()->Add();
    const TShellInfo info = ShellInfo(root);
    if (SmallImages()) item->SetImageIndex(info.Icon);
    item->SetCaption(DriveCaption(letter, info.DisplayName));
    const UINT type = GetDriveTypeA(root.c_str());
    int64_t size = 0, free = 0;
    // Removable and CD-ROM drives are not measured, so their media are not touched; their sizes
    // show as 0.
    if (type != DRIVE_REMOVABLE && type != DRIVE_CDROM) {
      TNoErrorBoxes quiet;
      // A failed query gives -1, which is clamped to 0 for display.
      size = std::max<int64_t>(0, GetDiskSizeKB(root));
      free = std::max<int64_t>(0, GetFreeSpaceKB(root));
    }
    TStrings* s = item->SubItems();
    s->Add(DriveTypeText(type));
    s->Add(DriveSizeText(size));
    s->Add(DriveSizeText(free));
    // The empty attributes slot keeps the root at kSubPath and "drv" at kSubKind, the same slots
    // that file rows use.
    s->Add("");
    s->Add(root);
    s->Add("drv");
  }
}

// Returns false when the pattern matches nothing or no entry passes the filters. Entries are
// appended to the rows already in the list.
bool TFileListView::AddEntries(const std::string& Pattern, uint32_t AttrMask) {
  WIN32_FIND_DATAA fd;
  HANDLE h = FindFirstFileA(Pattern.c_str(), &fd);
  if (h == INVALID_HANDLE_VALUE) return false;
  // The folder part of the pattern, trailing slash included, is prefixed to each found name to
  // form the stored path.
  const std::string folder = ExtractFilePath(Pattern);
  std::map<std::string, TShellInfo> byType;
  bool added = false;
  do {
    const std::string name = fd.cFileName;
    if (name == "." || name == "..") continue;
    if (!EntryMatchesAttrMask(fd.dwFileAttributes, AttrMask)) continue;
    const std::string path = folder + name;
    // Asking the shell costs a disk look-up per entry, seconds for a few
    // hundred: entries that show their type's icon share the first one's answer.
    TShellInfo info;
    if (HasOwnIcon(name, fd.dwFileAttributes)) {
      info = ShellInfo(path);
    } else {
      const bool dir = (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
      // Folders share the key "\\", which can never be an extension. Extensions are lower-cased,
      // so "a.TXT" and "b.txt" share one shell look-up.
      const std::string type = dir ? std::string("\\") : LowerCase(ExtractFileExt(name));
      auto known = byType.find(type);
      if (known == byType.end()) known = byType.emplace(type, ShellInfo(path)).first;
      info = known->second;
    }
    TListItem* item = Items()->Add();
    item->SetCaption(name);
    if (SmallImages()) item->SetImageIndex(info.Icon);
    // The sizes of files of 4 GiB and more are kept whole.
    const int64_t size = static_cast<int64_t>((static_cast<uint64_t>(fd.nFileSizeHigh) << 32) | fd.nFileSizeLow);
    // FTotalSize adds up every listed entry, folders included, across all passes.
    FTotalSize += size;
    const bool dir = (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    TStrings* s = item->SubItems();
    s->Add(IntToStr(size));
    s->Add(info.TypeName);
    s->Add(FileTimeToText(fd.ftLastWriteTime, FShortDate));
    s->Add(AttributesToText(fd.dwFileAttributes));
    s->Add(path);
    s->Add(dir ? "dir" : "file");
    added = true;
  } while (FindNextFileA(h, &fd));
  FindClose(h);
  return added;
}

void TFileListView::ColClick(TListColumn* Column) {
  // The user's handler runs before the list is re-sorted.
  if (OnColumnClick) OnColumnClick(this, Column);
  ColumnClick(Column->Index());
}

void TFileListView::ColumnClick(int Column) {
  // Clicking the sort column again flips the direction; clicking a new column always starts with
  // FReverse true.
  if (Column == FSortColumn) {
    FReverse = !FReverse;
  } else {
    FSortColumn = Column;
    FReverse = true;
  }
  SortItems();
}

void TFileListView::SortItems() {
  const bool drives = ShowsDrives();
  // Each comparison copies both rows' caption and sub-items into TFileRow values, so the sort
  // reads only the texts shown in the list.
  auto row = [](TListItem* Item) {
    TFileRow r{Item->Caption(), {}};
    for (int i = 0; i < Item->SubItems()->Count(); ++i) r.SubItems.push_back(Item->SubItems()->Strings(i));
    return r;
  };
  CustomSort([&](TListItem* A, TListItem* B) {
    return CompareFileRows(row(A), row(B), FSortColumn, FReverse, drives, FShortDate);
  });
}

std::string TFileListView::ItemPath(TListItem* Item) const {
  // Null items, or rows with too few sub-items, give an empty path; ItemKind does the same for the
  // kind word.
  return Item && Item->SubItems()->Count() > kSubPath ? Item->SubItems()->Strings(kSubPath) : "";
}

std::string TFileListView::ItemKind(TListItem* Item) const {
  return Item && Item->SubItems()->Count() > kSubKind ? Item->SubItems()->Strings(kSubKind) : "";
}

int TFileListView::SelectedNumber() {
  const int n = SelCount();
  // When nothing is selected, the count falls back to all rows.
  return n > 0 ? n : Items()->Count();
}

int64_t TFileListView::SelectedSize() {
  int64_t total = 0;
  for (TListItem* i : SelectedItems()) {
    WIN32_FIND_DATAA fd;
    // Sizes are read again from disk rather than from the size column. Paths that no longer exist
    // are skipped.
    HANDLE h = FindFirstFileA(ItemPath(i).c_str(), &fd);
    if (h == INVALID_HANDLE_VALUE) continue;
    total += static_cast<int64_t>((static_cast<uint64_t>(fd.nFileSizeHigh) << 32) | fd.nFileSizeLow);
    FindClose(h);
  }
  return total;
}

int64_t TFileListView::DriveFreeSpace() {
  if (FDirectory.empty()) return -1;
  // The first character of FDirectory is taken as the drive letter, so "C:\Work\" is measured at
  // "C:\". An empty directory gives -1.
  return GetFreeSpaceKB(FDirectory.substr(0, 1) + ":\\");
}

void TFileListView::SyncTree(const std::string& Path, bool Reload) {
  if (!FDirTree) return;
  // Reloading rebuilds the tree before it moves, so folders that were just created or removed show
  // up in it.
  if (Reload) FDirTree->ReloadTree();
  FDirTree->SetPath(Path);
}

void TFileListView::OneLevelUp() {
  // There is no level above the drives view.
  if (ShowsDrives()) return;
  FDirectory = AddSlash(FDirectory);
  const std::string up = OneLevelUpFrom(FDirectory);
  SetDirectory(up);
  // When the level above is the drives view, the tree is left where it is.
  if (up != "Drives") SyncTree(up, false);
}

void TFileListView::NewFolder() {
  if (ReadOnly()) {
    Prompt("It's ReadOnly! ", "", pbOK);
    return;
  }
  // The prompt is asked again after a name that already exists. Cancel or an empty name ends
  // without creating anything.
  for (;;) {
    TAskForm ask = MakeAskForm("New Folder", "Enter new floder name", "", false);
    if (ask.Form->ShowModal() != mrOk) return;
    const std::string name = ask.Edit->Text();
    if (name.empty()) return;
    const std::string path = JoinPath(FDirectory, name);
    if (DirectoryExists(path)) {
      Prompt("Folder \"" + name + "\" already exists!", "", pbOK);
      continue;
    }
    CreateDir(path);
    UpdateFileList();
    // The tree is reloaded so the new folder exists in it before it is selected.
    SyncTree(AddSlash(path), true);
    return;
  }
}

void TFileListView::RecordClick() {
  // Remembers the path of the focused selection; clicks on empty space leave FLastClicked
  // unchanged.
  if (TListItem* i = Selected()) FLastClicked = ItemPath(i);
}

void TFileListView::Click() {
  RecordClick();
  TCustomListView::Click();
}

void TFileListView::DblClick() {
  if (!DblClickEnabled) return;
  // The inherited double-click handler runs before the item is opened.
  TCustomListView::DblClick();
  OpenItem();
}

void TFileListView::OpenItem() {
  TListItem* item = Selected();
  if (!item) return;
  THourglass wait;
  const std::string path = ItemPath(item), kind = ItemKind(item);
  if (kind == "file") {
    // Files are opened by name with their own folder as the working directory.
    ExecuteFile("Open", ExtractFileName(path), "", ExtractFilePath(path), SW_SHOW);
    return;
  }
  const std::string target = AddSlash(path);
  // Before a removable drive is entered, the user is told when no disk is present, and navigation
  // stops there.
  if (kind == "drv" && GetDriveTypeA(target.c_str()) == DRIVE_REMOVABLE && !DiskInDrive(target[0])) return;
  SetDirectory(target);
  SyncTree(target, false);
}

void TFileListView::ViewFile() {
  TListItem* item = Selected();
  if (!item) return;
  const std::string path = ItemPath(item);
  const std::string viewer = ViewerFor(path);
  if (viewer.empty()) return;
  // The viewer is started from the Windows folder, with the file name as its argument and the
  // file's folder as the working directory.
  ExecuteFile("Open", WindowsFolder() + viewer, ExtractFileName(path), ExtractFilePath(path), SW_SHOW);
}

void TFileListView::FindFile() {
  // Runs the shell's "Find" verb on the current directory, only while the list has focus.
  if (Focused()) ExecuteFile("Find", FDirectory, "", "", SW_SHOWNORMAL);
}

void TFileListView::CutCopy(int Mode) {
  // FCopyMode is -1 while the list is being refilled. Mode 2 marks a cut, which Paste turns into a
  // move; any other mode is copied.
  FCopyMode = -1;
  FCopyList->Clear();
  FillCopyListFromSelection();
  FCopyMode = Mode;
}

std::vector<TListItem*> TFileListView::SelectedItems() {
  std::vector<TListItem*> items;
  // Walks the selection in list order.
  for (TListItem* i = GetNextItem(nullptr, 0, LVNI_SELECTED); i; i = GetNextItem(i, 0, LVNI_SELECTED))
    items.push_back(i);
  return items;
}

void TFileListView::FillCopyListFromSelection() {
  for (TListItem* i : SelectedItems()) FCopyList->Add(WithNul(ItemPath(i)));
}

void TFileListView::Paste() {
  THourglass wait;
  // Nothing happens in the drives view, or when the current directory cannot be entered.
  if (ShowsDrives() || !SetCurrentDir(FDirectory)) return;
  if (FCopyList->Count() == 0) {
    Prompt("No file(s) selected", "", pbOK);
    return;
  }
  std::string last;
  for (int i = 0; i < FCopyList->Count(); ++i) {
    const std::string from = FCopyList->Strings(i);
    // Each entry is copied or moved to its own name inside the current directory. The last target
    // is used afterwards to sync the tree.
    last = JoinPath(FDirectory, ExtractFileName(WithoutNul(from)));
    bool aborted = false;
    DoFileOperation(this, FCopyMode == 2 ? FO_MOVE : FO_COPY, from, aborted, last);
  }
  UpdateFileList();
  SyncTree(ExtractFilePath(last), true);
  // The list is emptied after the paste, so each cut or copy can be pasted once.
  FCopyList->Clear();
}

void TFileListView::DeleteItems() {
  THourglass wait;
  if (ShowsDrives() || !SetCurrentDir(FDirectory)) return;
  // Refilling FCopyList for the delete discards any pending cut or copy.
  FCopyList->Clear();
  FillCopyListFromSelection();
  for (int i = 0; i < FCopyList->Count(); ++i) {
    bool aborted = false;
    DoFileOperation(this, FO_DELETE, FCopyList->Strings(i), aborted);
  }
  UpdateFileList();
  FCopyList->Clear();
  SyncTree(FDirectory, true);
}

void TFileListView::RenameItem() {
  TListItem* item = Selected();
  if (!item) return;
  const std::string attr = item->SubItems()->Count() > kSubAttr ? item->SubItems()->Strings(kSubAttr) : "";
  // The attributes column must read exactly "R", in any case, to count as read-only.
  if (ReadOnly() || UpperCase(attr) == "R") {
    Prompt("It's ReadOnly", "", pbOK);
    return;
  }
  if (UpperCase(ItemKind(item)) == "DIR") {
    Prompt("Cannot rename Folders!", "", pbOK);
    return;
  }
  // The old path is stored with its NUL until Edit finishes the in-place edit; this message starts
  // that edit.
  FOldName = WithNul(ItemPath(item));
  if (HandleAllocated()) {
    SetFocus();
    SendMessageW(Handle(), LVM_EDITLABELW, static_cast<WPARAM>(item->Index()), 0);
  }
}

bool TFileListView::CanEdit(TListItem* Item) { return !ReadOnly() && TCustomListView::CanEdit(Item); }

void TFileListView::Edit(const LVITEMW& Item) {
  TCustomListView::Edit(Item);
  // A null text means the label edit was cancelled, and FOldName keeps its value.
  if (!Item.pszText) return;
  TListItem* item = Item.iItem >= 0 && Item.iItem < Items()->Count() ? Items()->Item(Item.iItem) : nullptr;
  if (!item || ItemKind(item) != "file" || FOldName.empty()) return;
  THourglass wait;
  const std::string oldPath = WithoutNul(FOldName);
  const std::string newPath = ExtractFilePath(oldPath) + item->Caption();
  // FOldName is cleared before the rename is tried, so a later edit cannot reuse a stale name.
  FOldName.clear();
  // SameText ignores case, so a rename that only changes letter case is skipped.
  if (SameText(newPath, oldPath)) return;
  bool aborted = false;
  // The stored path is updated only when the shell reports success; the caption keeps the typed
  // name either way.
  if (DoFileOperation(this, FO_RENAME, oldPath, aborted, newPath)) item->SubItems()->SetStrings(kSubPath, newPath);
}

void TFileListView::SetAttributes() {
  TListItem* item = Selected();
  if (!item) return;
  const std::string path = ItemPath(item);
  const int attr = FileGetAttr(path);
  // A negative result means the attributes could not be read, and no dialog is shown.
  if (attr < 0) return;
  // The form lives on the stack and owns its controls, so everything is freed on return.
  TForm form(nullptr, "TSetAttributesForm");
  form.SetCaption("Set Attributes");
  form.SetBorderStyle(bsDialog);
  form.SetPosition(poScreenCenter);
  form.Font()->SetName("MS Sens Serif");
  form.SetClientWidth(240);
  form.SetClientHeight(150);
  auto* name = new TLabel(&form);
  name->SetName("FileName");
  name->SetParent(&form);
  name->SetCaption(ExtractFileName(path));
  name->SetBounds(8, 8, 224, 16);
  auto* panel = new TPanel(&form);
  panel->SetName("Panel");
  panel->SetParent(&form);
  panel->SetBevelOuter(bvLowered);
  panel->SetCaption("");
  panel->SetBounds(8, 28, 224, 76);
  struct TBox {
    const char* Name;
    int Bit;
  };
  static const TBox boxes[] = {{"ReadOnly", faReadOnlyBit}, {"Archive", faArchiveBit},
                               {"Hidden", faHiddenBit},     {"System", faSystemBit}};
  std::vector<TCheckBox*> checks;
  for (size_t i = 0; i < 4; ++i) {
    auto* c = new TCheckBox(&form);
    c->SetName(boxes[i].Name);
    c->SetParent(panel);
    c->SetCaption(boxes[i].Name);
    // Lays the boxes out in a 2x2 grid: box 3 goes to column 1, row 1, that is left 116 and top
    // 40.
    c->SetBounds(8 + static_cast<int>(i % 2) * 108, 10 + static_cast<int>(i / 2) * 30, 100, 20);
    c->SetChecked((attr & boxes[i].Bit) != 0);
    checks.push_back(c);
  }
  AddButton(&form, "OK", "OK", 38, 116, mrOk)->SetDefault(true);
  AddButton(&form, "Cancel", "Cancel", 126, 116, mrCancel)->SetCancel(true);
  if (form.ShowModal() != mrOk) return;
  // Only the four shown bits are changed; every other bit of the old value is kept, truncated to
  // 16 bits.
  uint16_t value = static_cast<uint16_t>(attr);
  for (size_t i = 0; i < 4; ++i) {
    if (checks[i]->Checked())
      value = static_cast<uint16_t>(value | boxes[i].Bit);
    else
      value = static_cast<uint16_t>(value & ~boxes[i].Bit);
  }
  // The file is written only when a bit changed, but the list is refreshed either way.
  if (value != static_cast<uint16_t>(attr)) FileSetAttr(path, value);
  UpdateFileList();
}

void TFileListView::SendToFolder(const std::string& Folder) {
  THourglass wait;
  if (ShowsDrives() || !SetCurrentDir(FDirectory)) return;
  FCopyList->Clear();
  FillCopyListFromSelection();
  for (int i = 0; i < FCopyList->Count(); ++i) {
    const std::string from = FCopyList->Strings(i);
    bool aborted = false;
    // Copies each selected entry to the same name inside Folder. The list itself is not refreshed,
    // since the current directory does not change.
    DoFileOperation(this, FO_COPY, from, aborted, JoinPath(Folder, ExtractFileName(WithoutNul(from))));
  }
  FCopyList->Clear();
}

void TFileListView::SendToAnyFolder() {
  std::string folder;
  for (;;) {
    TAskForm ask = MakeAskForm("Send to any folder", "Please enter the send to path", folder, true);
    const int r = ask.Form->ShowModal();
    // Browse reopens the form with the chosen folder filled in. A cancelled browse keeps the
    // previous text.
    if (r == mrRetry) {
      std::string chosen;
      if (BrowseForFolder(this, chosen)) folder = chosen;
      continue;
    }
    if (r == mrOk) SendToFolder(ask.Edit->Text());
    return;
  }
}

namespace {

bool PutClipboard(UINT Format, HANDLE Data) {
  if (!OpenClipboard(AppWindow())) return false;
  EmptyClipboard();
  // Once SetClipboardData succeeds, the clipboard owns Data; the callers free it only on failure.
  const bool ok = SetClipboardData(Format, Data) != nullptr;
  CloseClipboard();
  return ok;
}

void PutClipboardText(const std::string& Text) {
  // Clipboard memory must be movable global memory, with room for the terminating NUL.
  HGLOBAL mem = GlobalAlloc(GMEM_MOVEABLE, Text.size() + 1);
  if (!mem) return;
  char* p = static_cast<char*>(GlobalLock(mem));
  std::copy(Text.begin(), Text.end(), p);
  p[Text.size()] = '\0';
  GlobalUnlock(mem);
  if (!PutClipboard(CF_TEXT, mem)) GlobalFree(mem);
}

}  // namespace

void TFileListView::SendToClipboardContents() {
  TListItem* item = Selected();
  if (!item) return;
  const std::string path = ItemPath(item);
  const std::string ext = UpperCase(ExtractFileExt(path));
  if (ext == ".BMP") {
    // Bitmaps go on the clipboard as images and ".WMF" files as enhanced metafiles; the loaded
    // handle is freed when the clipboard refuses it.
    HANDLE bmp = LoadImageA(nullptr, path.c_str(), IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE);
    if (bmp && !PutClipboard(CF_BITMAP, bmp)) DeleteObject(bmp);
    return;
  }
  if (ext == ".WMF") {
    HENHMETAFILE meta = GetEnhMetaFileA(path.c_str());
    if (meta && !PutClipboard(CF_ENHMETAFILE, meta)) DeleteEnhMetaFile(meta);
    return;
  }
  HANDLE f = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0,
                         nullptr);
  if (f == INVALID_HANDLE_VALUE) return;
  std::string text;
  char buf[8192];
  DWORD n;
  while (ReadFile(f, buf, sizeof buf, &n, nullptr) && n > 0) text.append(buf, n);
  CloseHandle(f);
  // Any other file is read whole and cut at its first zero byte, so a binary file gives only the
  // text before that byte.
  PutClipboardText(text.substr(0, text.find('\0')));
}

void TFileListView::SendToClipboardNames() {
  std::string text;
  for (TListItem* i : SelectedItems())
    text += (text.empty() ? "" : "\r\n") + ItemPath(i);
  PutClipboardText(text);
}

void TFileListView::SendTo(int Index) {
  // Index counts from the first shortcut of the user's SendTo folder, in the order BuildItems
  // added them.
  if (Index < 0 || Index >= FPopUp->SendToList()->Count()) return;
  const std::string target = ResolveShellLink(FPopUp->SendToList()->Strings(Index));
  if (target.empty()) return;
  TListItem* item = Selected();
  // Only targets of the form "X:..." yield a root whose drive type can be checked.
  const std::string root = target.size() >= 2 && target[1] == ':' ? target.substr(0, 2) + "\\" : "";
  if (!root.empty() && GetDriveTypeA(root.c_str()) == DRIVE_REMOVABLE) {
    bool in;
    {
      THourglass wait;
      in = DiskInDrive(root[0]);
    }
    if (in) SendToFolder(target);
    return;
  }
  // A folder target gets copies of the selection. Any other target is run as a program with the
  // selected file name as its argument.
  if (DirectoryExists(target)) {
    SendToFolder(target);
    return;
  }
  if (!item) return;
  const std::string path = ItemPath(item);
  ExecuteFile("Open", target, ExtractFileName(path), ExtractFilePath(path), SW_SHOW);
}

void TFileListView::KeyDown(WORD& Key, TShiftState Shift) {
  const bool any = Selected() != nullptr;
  const bool ctrlOnly = (Shift & (ssCtrl | ssShift | ssAlt)) == ssCtrl;
  // "Plain" also requires that no label edit is in progress, so F2, Delete, Backspace and Enter
  // reach the edit box instead of the commands below.
  const bool plain = (Shift & (ssCtrl | ssShift | ssAlt)) == 0 &&
                     !(HandleAllocated() && SendMessageW(Handle(), LVM_GETEDITCONTROL, 0, 0));
  if (ctrlOnly) {
    switch (Key) {
      case 'C': if (any) CutCopy(0); break;
      case 'X': if (any) CutCopy(2); break;
      case 'V': if (FCopyList->Count() > 0) Paste(); break;
      case 'O': if (any) OpenItem(); break;
      case 'F': if (any) ViewFile(); break;
      case 'N': if (!ShowsDrives()) NewFolder(); break;
      default: break;
    }
  } else if (plain) {
    switch (Key) {
      case VK_F2: if (any) RenameItem(); break;
      case VK_F3: FindFile(); break;
      case VK_F4:
        if (FDirTree) {
          FDirTree->DropDown();
          FDirTree->SetFocus();
        }
        break;
      case VK_F5: UpdateFileList(); break;
      case VK_DELETE: if (any) DeleteItems(); break;
      case VK_BACK: OneLevelUp(); break;
      case VK_RETURN: if (any) OpenItem(); break;
      case VK_ESCAPE: if (FDirTree && FDirTree->DroppedDown()) FDirTree->HideTree(); break;
      case VK_UP:
      case VK_DOWN:
        RecordClick();
        if (OnClick) OnClick(this);
        break;
      default: break;
    }
  }
  // The base handler always runs after the shortcut handling.
  TCustomListView::KeyDown(Key, Shift);
}

// ---- context menu -----------------------------------------------------------

TFileListViewPopUp::TFileListViewPopUp(TComponent* AOwner)
    : TPopupMenu(AOwner), FSendToList(std::make_unique<TStringList>()) {
  BuildItems();
}

TMenuItem* TFileListViewPopUp::AddItem(TMenuItem* Parent, const std::string& Name, const std::string& Caption) {
  auto* item = new TMenuItem(this);
  if (!Name.empty()) item->SetName(Name);
  item->SetCaption(Caption);
  // Separators and other unnamed items get no click handler; the click handler dispatches by the
  // captured name.
  if (!Name.empty()) item->OnClick = [this, Name](TObject*) { ItemClick(Name); };
  Parent->Add(item);
  return item;
}

void TFileListViewPopUp::BuildItems() {
  TMenuItem* root = Items();
  AddItem(root, "ItemOpen", "&Open");
  AddItem(root, "ItemView", "&View");
  AddItem(root, "", "-");
  TMenuItem* send = AddItem(root, "SubMenuSend", "Se&nd To");
  // The submenu header only opens its items and runs no command.
  send->OnClick = nullptr;
  AddItem(send, "Send_To0", "Any Folder ...");
  AddItem(send, "Send_To1", "Clipboard as Contents");
  AddItem(send, "Send_To2", "Clipboard as FileName");
  AddItem(send, "", "-");
  char folder[MAX_PATH] = {};
  if (SHGetSpecialFolderPathA(nullptr, folder, CSIDL_SENDTO, FALSE)) {
    const std::string dir = AddSlash(folder);
    WIN32_FIND_DATAA fd;
    HANDLE h = FindFirstFileA((dir + "*.LNK").c_str(), &fd);
    if (h != INVALID_HANDLE_VALUE) {
      do {
        const std::string path = dir + fd.cFileName;
        SHFILEINFOA info{};
        SHGetFileInfoA(path.c_str(), 0, &info, sizeof info, SHGFI_DISPLAYNAME);
        // Names continue from Send_To4, so ItemClick maps "Send_To4" to FSendToList entry 0.
        AddItem(send, "Send_To" + IntToStr(FSendToList->Count() + 4), info.szDisplayName);
        FSendToList->Add(path);
      } while (FindNextFileA(h, &fd));
      FindClose(h);
    }
  }
  AddItem(root, "", "-");
  AddItem(root, "ItemOpCut", "Cu&t");
  AddItem(root, "ItemOpCopy", "&Copy");
  AddItem(root, "ItemOpPaste", "&Paste");
  AddItem(root, "", "-");
  AddItem(root, "ItemRename", "&Rename File");
  AddItem(root, "ItemDelete", "&Delete");
  AddItem(root, "", "-");
  AddItem(root, "ItemFileAttr", "&Attributes ...");
  AddItem(root, "", "-");
  AddItem(root, "ItemFolder", "&New Folder ...");
}

void TFileListViewPopUp::UpdateStates() {
  if (!FFileList) return;
  const bool any = FFileList->Selected() != nullptr;
  const int count = FFileList->SelCount();
  const bool view = any && !ViewerFor(FFileList->ItemPath(FFileList->Selected())).empty();
  TMenuItem* root = Items();
  // One state per top-level item in the order BuildItems adds them: Open, View, separator, Send
  // To, separator, Cut, Copy, Paste, separator, Rename, Delete, separator, Attributes, separator,
  // New Folder. Rename needs exactly one selected row, and New Folder is off in the drives view.
  const bool states[] = {any, view, true, any, true, any, any, FFileList->CopyList()->Count() > 0, true,
                         count == 1, any, true, any, true, !FFileList->ShowsDrives()};
  for (int i = 0; i < root->Count() && i < 15; ++i) root->Items(i)->SetEnabled(states[i]);
  TMenuItem* send = root->Items(3);
  if (send->Count() > 2) {
    // The clipboard items need a selection; "Any Folder" and the shortcuts stay enabled.
    send->Items(1)->SetEnabled(any);
    send->Items(2)->SetEnabled(any);
  }
}

void TFileListViewPopUp::Popup(int X, int Y) {
  UpdateStates();
  // The menu opens 10 pixels right of and below the requested point.
  TPopupMenu::Popup(X + 10, Y + 10);
}

void TFileListViewPopUp::ItemClick(const std::string& Name) {
  TFileListView* l = FFileList;
  if (!l) return;
  if (Name == "ItemOpen") l->OpenItem();
  else if (Name == "ItemView") l->ViewFile();
  else if (Name == "ItemOpCut") l->CutCopy(2);
  else if (Name == "ItemOpCopy") l->CutCopy(0);
  else if (Name == "ItemOpPaste") l->Paste();
  else if (Name == "ItemRename") l->RenameItem();
  else if (Name == "ItemDelete") l->DeleteItems();
  else if (Name == "ItemFileAttr") l->SetAttributes();
  else if (Name == "ItemFolder") l->NewFolder();
  else if (Name.compare(0, 7, "Send_To") == 0) {
    // Up to two digits after the prefix are read. 0, 1 and 2 are the fixed items, and 4 onwards
    // are shortcuts; 3 belongs to the unnamed separator and never arrives here.
    const int n = StrToIntDef(Name.substr(7, 2), -1);
    if (n == 0) l->SendToAnyFolder();
    else if (n == 1) l->SendToClipboardContents();
    else if (n == 2) l->SendToClipboardNames();
    else if (n >= 4) l->SendTo(n - 4);
  }
}
