/*
 * The Add dialog lets the user pick files and folders, either from a list of drives or from one
 * folder at a time, and adds them to the open archive. Zip archives go through the zip bridge;
 * other formats go through that format's compressor. The shown folder and its rows live in the
 * globals BrowserFolder and BrowserEntries, and row i of FileList is BrowserEntries[i]; an empty
 * BrowserFolder means the drive list is showing. FormShow restores the saved options and lists the
 * start folder. The navigation handlers relist through ListFolder, EnterFolder and ShowDriveList.
 * AddButtClick saves the options, closes the dialog and runs RunZip or RunCompressor, then
 * AfterAdd.
 */
#include "dialogs/addform.h"

#include <shellapi.h>

#include <algorithm>
#include <map>

#include "app/addactions.h"
#include "app/appstate.h"
#include "app/operation.h"
#include "app/settings.h"
#include "app/utils.h"
#include "app/zipaccess.h"
#include "archive/core/compbase.h"
#include "archive/formats/cab/makecab.h"
#include "controls/views/diskinfo.h"
#include "dialogs/controltable.h"
#include "dialogs/passwordform.h"
#include "dialogs/selgroupform.h"
#include "framework/core/sysutils.h"
#include "framework/ui/registry.h"

// Folders come first, then files, each group sorted by lowercase name. In folder mode an empty
// SizeText marks a folder; a zero-byte file still gets "0". In the drive list, SizeText holds the
// total size and DateText the free space.
std::vector<afile> BrowserEntries;
// Ends in "\". These globals keep their values between showings of the dialog, so FormShow can
// tell whether the drive columns were left in place.
std::string BrowserFolder;

namespace {

// The row of '#' characters that frames the header and footer of each add in the operation log.
const std::string Rule(37, '#');

bool DriveAnswers(const std::string& Root) {
  ULARGE_INTEGER freeBytes, total, totalFree;
  // Critical-error boxes are turned off while the drive is probed, so an empty drive makes the
  // call fail instead of stopping to ask.
  const UINT old = SetErrorMode(SEM_FAILCRITICALERRORS);
  const bool ok = GetDiskFreeSpaceExA(Root.c_str(), &freeBytes, &total, &totalFree);
  SetErrorMode(old);
  return ok;
}

// A time of -1 shows as an empty date.
std::string DosText(int DosTime) { return DosTime == -1 ? std::string() : DosDateText(DosTime); }

// "(C:) Local Disk" gives "c:".
std::string DriveOfDisplayName(const std::string& Name) {
  const size_t p = Name.find('(');
  // Gives "" when there is no "(" or fewer than two characters follow it.
  return p == std::string::npos || p + 2 >= Name.size() ? std::string() : Name.substr(p + 1, 2);
}

// The current date and time in the locale's short forms.
std::string DateNow() {
  char date[64] = {}, time[64] = {};
  GetDateFormatA(LOCALE_USER_DEFAULT, DATE_SHORTDATE, nullptr, nullptr, date, sizeof date);
  GetTimeFormatA(LOCALE_USER_DEFAULT, 0, nullptr, nullptr, time, sizeof time);
  return std::string(date) + " " + time;
}

// The last folder name of Folder (which ends in "\") with its "\": what a
// file picked there is stored under with the extra folder information; ""
// at a drive root.
std::string StoreStartFolder(const std::string& Folder) {
  // For "C:\data\docs\", the search starts before the final "\" and finds the one before "docs",
  // giving "docs\". For "C:\" nothing is found, giving "". A last part ending in ":\" also gives
  // "".
  if (Folder.size() < 2) return "";
  const size_t cut = Folder.rfind('\\', Folder.size() - 2);
  if (cut == std::string::npos) return "";
  const std::string last = Folder.substr(cut + 1);
  return last.size() >= 2 && last[last.size() - 2] == ':' ? std::string() : last;
}

}  // namespace

TAddForm::TAddForm(TComponent* AOwner) : TForm(AOwner, "TAddForm") {
  SetName("AddForm");
  SetCaption("Add");
  SetBorderStyle(bsDialog);
  SetClientWidth(422);
  SetClientHeight(395);
  SetKeyPreview(true);
  BuildControlTable(this, {
      {"CurrentFolder", TControlKind::EditX, "", 8, 8, 262, 21},
      {"Up", TControlKind::ToolButton, "Up", 274, 7, 28, 23, "", "DLGUPFOLDER"},
      {"SpeedButton1", TControlKind::ToolButton, "PC", 304, 7, 28, 23, "", "DLGDRIVES"},
      {"SpeedButton2", TControlKind::ToolButton, "Dsk", 334, 7, 28, 23, "", "DLGDESKTOP"},
      {"BriefButt", TControlKind::ToolButton, "L", 364, 7, 24, 23, "", "DLGLIST"},
      {"DetailButt", TControlKind::ToolButton, "D", 390, 7, 24, 23, "", "DLGDETAILS"},
      {"ActionL", TControlKind::Label, "Ac&tion:", 8, 206, 80, 14},
      {"ActionBox", TControlKind::Combo, "", 8, 222, 196, 21},
      {"CompressionL", TControlKind::Label, "&Compression:", 214, 206, 90, 14},
      {"CompressionBox", TControlKind::Combo, "", 214, 222, 200, 21},
      {"SpanningGroup", TControlKind::Group, "&Multiple disk s&panning ", 8, 250, 226, 138},
      {"SpanningBox", TControlKind::Combo, "", 8, 18, 216, 21, "SpanningGroup"},
      {"MAXVSizeL", TControlKind::Label, "&Max. Volume Size:", 8, 48, 100, 14, "SpanningGroup"},
      {"MAXVSize", TControlKind::EditX, "", 110, 45, 80, 21, "SpanningGroup"},
      {"MAXVSizeB", TControlKind::Label, "bytes", 194, 48, 30, 14, "SpanningGroup"},
      {"FREEon1stL", TControlKind::Label, "FREE on 1st disk:", 8, 76, 100, 14, "SpanningGroup"},
      {"FREEon1st", TControlKind::EditX, "", 110, 73, 80, 21, "SpanningGroup"},
      {"FREEon1stB", TControlKind::Label, "bytes", 194, 76, 30, 14, "SpanningGroup"},
      {"CheckBox2", TControlKind::Check, "Format (erase) disk before adding...", 8, 104, 212, 18, "SpanningGroup"},
      {"OptionsGroup", TControlKind::Group, "", 238, 250, 176, 80},
      {"IncSystemHidden", TControlKind::Check, "Include s&ystem and hidden files", 4, 12, 170, 18, "OptionsGroup"},
      {"SaveExtraDirInfo", TControlKind::Check, "&Save extra folder info", 4, 34, 170, 18, "OptionsGroup"},
      {"CheckBox1", TControlKind::Check, "Save Full folder info", 4, 56, 170, 18, "OptionsGroup"},
      {"AddButt", TControlKind::DefaultButton, "&Add", 248, 336, 54, 24},
      {"CancelButt", TControlKind::CancelButton, "&Cancel", 304, 336, 54, 24},
      {"HelpButt", TControlKind::Button, "&Help", 360, 336, 54, 24},
      {"SelectGroupButt", TControlKind::Button, "File &filter...", 248, 364, 80, 24},
      {"SetPasswordButt", TControlKind::Button, "Set &password...", 334, 364, 80, 24},
  });
  CurrentFolder = Ctl<TEditX>(this, "CurrentFolder");
  Up = Ctl<TToolbarButtonX>(this, "Up");
  SpeedButton1 = Ctl<TToolbarButtonX>(this, "SpeedButton1");
  SpeedButton2 = Ctl<TToolbarButtonX>(this, "SpeedButton2");
  BriefButt = Ctl<TToolbarButtonX>(this, "BriefButt");
  DetailButt = Ctl<TToolbarButtonX>(this, "DetailButt");
  ActionBox = Ctl<TComboBox>(this, "ActionBox");
  CompressionBox = Ctl<TComboBox>(this, "CompressionBox");
  SpanningGroup = Ctl<TGroupBox>(this, "SpanningGroup");
  SpanningBox = Ctl<TComboBox>(this, "SpanningBox");
  MAXVSize = Ctl<TEditX>(this, "MAXVSize");
  FREEon1st = Ctl<TEditX>(this, "FREEon1st");
  CheckBox2 = Ctl<TCheckBox>(this, "CheckBox2");
  IncSystemHidden = Ctl<TCheckBox>(this, "IncSystemHidden");
  SaveExtraDirInfo = Ctl<TCheckBox>(this, "SaveExtraDirInfo");
  CheckBox1 = Ctl<TCheckBox>(this, "CheckBox1");
  AddButt = Ctl<TButton>(this, "AddButt");
  CancelButt = Ctl<TButton>(this, "CancelButt");
  SelectGroupButt = Ctl<TButton>(this, "SelectGroupButt");
  SetPasswordButt = Ctl<TButton>(this, "SetPasswordButt");
  HelpButt = Ctl<TButton>(this, "HelpButt");
  // Drop-down lists allow only the listed choices, so ItemIndex always refers to one of them
  // unless nothing is selected.
  for (TComboBox* b : {ActionBox, CompressionBox, SpanningBox}) b->SetStyle(csDropDownList);
  BriefButt->SetHint("List");
  DetailButt->SetHint("Details");
  BriefButt->SetShowHint(true);
  DetailButt->SetShowHint(true);

  FileList = new TListView(this);
  FileList->SetName("FileList");
  FileList->SetParent(this);
  FileList->SetBounds(8, 34, 406, 166);
  FileList->SetViewStyle(vsReport);
  FileList->SetMultiSelect(true);
  FileList->SetRowSelect(true);
  FileList->SetReadOnly(true);
  FileList->SetColumnClick(false);
  FileList->SetHideSelection(false);
  const std::pair<const char*, int> columns[] = {{"Name", 110}, {"Size", 80}, {"File Type", 80}, {"Modified", 118}};
  for (const auto& [caption, width] : columns) {
    TListColumn* c = FileList->Columns()->Add();
    c->SetCaption(caption);
    c->SetWidth(width);
  }
  // Column 1 is the size column, right-aligned so the numbers line up.
  FileList->Columns()->Items(1)->SetAlignment(taRightJustify);

  ZipBridge1 = CreateZipBridge(this, nullptr, "ZipBridge1");
  DiskInfo1 = new TDiskInfo(this);
  DiskInfo1->SetName("DiskInfo1");
  SelGroupForm1 = new TSelGroupForm(this);

  OnShow = [this](TObject*) { FormShow(); };
  CloseLikeMainDialog(this);
  Up->OnClick = [this](TObject* S) { UpClick(S); };
  SpeedButton1->OnClick = [this](TObject* S) { SpeedButton1Click(S); };
  SpeedButton2->OnClick = [this](TObject* S) { SpeedButton2Click(S); };
  BriefButt->OnClick = [this](TObject*) { FileList->SetViewStyle(vsList); };
  DetailButt->OnClick = [this](TObject*) { FileList->SetViewStyle(vsReport); };
  FileList->OnDblClick = [this](TObject* S) { FileListDblClick(S); };
  FileList->OnChange = [this](TObject*, TListItem*, TItemChange Change) {
    // In folder mode, Add is enabled exactly when at least one row is selected. In the drive list
    // it stays disabled.
    if (Change == ctState && !BrowserFolder.empty()) AddButt->SetEnabled(FileList->SelCount() > 0);
  };
  CurrentFolder->OnKeyPress = [this](TObject*, char& Key) { CurrentFolderKeyPress(Key); };
  AddButt->OnClick = [this](TObject* S) { AddButtClick(S); };
  CancelButt->OnClick = [this](TObject*) { Close(); };
  HelpButt->OnClick = [](TObject*) { OpenHelpTopic("addfiles.html"); };
  BindSpanningChoice(SpanningBox, MAXVSize, FREEon1st);
  SetPasswordButt->OnClick = [this](TObject* S) { SetPasswordButtClick(S); };
  SelectGroupButt->OnClick = [this](TObject* S) { SelectGroupButtClick(S); };
  // The two folder-info options exclude each other.
  auto exclusive = [this](TCheckBox* Clicked, TCheckBox* Other) {
    // Unchecking the other box fires that box's OnClick. The guard stops the handlers from calling
    // each other back and forth.
    if (FGuard) return;
    FGuard = true;
    if (Clicked->Checked()) Other->SetChecked(false);
    FGuard = false;
  };
  SaveExtraDirInfo->OnClick = [this, exclusive](TObject*) { exclusive(SaveExtraDirInfo, CheckBox1); };
  CheckBox1->OnClick = [this, exclusive](TObject*) { exclusive(CheckBox1, SaveExtraDirInfo); };
  // The program's own password window, over this dialog.
  AskPassword = [this](const std::string& Caption) {
    // The length limit passed is 0 for compressor formats and ZipAddPasswordMax for zip.
    return ::AskPassword(Caption, this, IsCompressorFormat(ArchiveExt) ? 0 : ZipAddPasswordMax);
  };
}

void TAddForm::FormShow() {
  // Each showing starts with no password, both the dialog's copy and the bridge's copy.
  AddPassword.clear();
  FGuard = false;
  // The format option is offered only when the archive's drive, taken from its first letter (for
  // example "A:\" from "A:\x.zip"), is removable.
  CheckBox2->SetEnabled(!ArchiveName.empty() &&
                        GetDriveTypeA((ArchiveName.substr(0, 1) + ":\\").c_str()) == DRIVE_REMOVABLE);
  Up->SetEnabled(true);
  SetZipPassword(ZipBridge1, "");
  if (MainWindow()) FileList->SetSmallImages(SystemSmallImages());

  // AddFolder chooses the start: 0 is the archive's folder, 1 is the last folder added from, and
  // any other value is AddFromFolder.
  std::string start = AddFolder == 0 ? ExtractFilePath(ArchiveName) : AddFolder == 1 ? LastAddDir : AddFromFolder;
  if (!start.empty() && !DirectoryExists(start)) {
    std::string part = start;
    while (!part.empty() && !(part.back() == '\\' && DirectoryExists(part))) part.pop_back();
    if (part.empty()) {
      char path[MAX_PATH] = {};
      GetModuleFileNameA(nullptr, path, MAX_PATH);
      part = std::string(path).substr(0, 3);
    }
    start = part;
  }
  if (!start.empty()) start = IncludeTrailingBackslash(start);
  // When the drive list was left showing last time, the file captions and widths are put back
  // before listing. This also lets ShowDriveColumns later save the right widths.
  if (BrowserFolder.empty()) ShowFileColumns();
  ListFolder(start);
  EnableMainWindow(false);
  CentreOnMainWindow(this);

  IncSystemHidden->SetChecked(true);
  SaveExtraDirInfo->SetChecked(SaveDirNames == 1);
  SpanningBox->SetItemIndex(std::min<int>(SpanningMode, 2));
  // The handler bound by BindSpanningChoice is run directly so the fields that depend on it follow
  // the restored choice.
  SpanningBox->OnChange(SpanningBox);
  MAXVSize->SetText(std::to_string(SpanningMAXVolumeSize));
  FREEon1st->SetText(std::to_string(SpanningFreeSize));
  if (BrowserFolder.empty()) {
    ShowDriveColumns(110, 128, 127);
    Up->SetEnabled(false);
    SelectGroupButt->SetEnabled(false);
  } else {
    SelectGroupButt->SetEnabled(true);
  }
  // Add starts enabled only in folder mode with a selection.
  AddButt->SetEnabled(!BrowserFolder.empty() && FileList->SelCount() > 0);
  FillBoxes();
  // This must come after FillBoxes, which enables the compression box again.
  if (AnsiLowerCase(ExtractFileExt(ArchiveName)) == ".pk3") CompressionBox->SetEnabled(false);
}

void TAddForm::FillBoxes() {
  const bool zip = !IsCompressorFormat(ArchiveExt);
  const TAddChoices choices = AddChoices(ArchiveExt, true);
  // The saved level is clamped to the last level offered for this format.
  DefaultCompression = uint8_t(std::min<size_t>(DefaultCompression, choices.Levels.size() - 1));
  SetChoices(ActionBox, choices.Actions, 0);
  SetChoices(CompressionBox, choices.Levels, DefaultCompression);
  CompressionBox->SetEnabled(true);
  SetPasswordButt->SetEnabled(zip || ArchiveExt == ".bh");
  SpanningGroup->SetEnabled(zip);
  // For compressor formats the spanning choice and the format option are disabled. For zip the
  // format option keeps the removable-drive decision made in FormShow.
  for (TControl* c : {static_cast<TControl*>(SpanningBox), static_cast<TControl*>(CheckBox2)})
    if (!zip) c->SetEnabled(false);
  if (zip) SpanningBox->SetEnabled(true);
}

void TAddForm::ShowDriveColumns(int NameWidth, int SizeWidth, int FreeWidth) {
  TListColumns* c = FileList->Columns();
  // Widths are saved only while the file columns are showing, so moving from one drive list to
  // another never overwrites them with drive widths.
  if (!BrowserFolder.empty() || c->Items(1)->Caption() == "Size")
    for (int i = 0; i < 4; ++i) FSavedWidths[i] = c->Items(i)->Width();
  c->Items(0)->SetWidth(NameWidth);
  c->Items(1)->SetCaption("Total Size");
  c->Items(1)->SetAlignment(taRightJustify);
  c->Items(1)->SetWidth(SizeWidth);
  c->Items(2)->SetCaption("Free Space");
  c->Items(2)->SetAlignment(taRightJustify);
  c->Items(2)->SetWidth(FreeWidth);
  c->Items(3)->SetCaption("");
  // The unused fourth column is hidden with a width of 0, not removed, so ShowFileColumns can
  // restore it.
  c->Items(3)->SetWidth(0);
}

void TAddForm::ShowFileColumns() {
  TListColumns* c = FileList->Columns();
  const char* captions[] = {"Name", "Size", "File Type", "Modified"};
  for (int i = 0; i < 4; ++i) {
    c->Items(i)->SetCaption(captions[i]);
    c->Items(i)->SetWidth(FSavedWidths[i]);
  }
  c->Items(1)->SetAlignment(taRightJustify);
  c->Items(2)->SetAlignment(taLeftJustify);
}

void TAddForm::ListFolder(const std::string& Folder) {
  BrowserFolder = Folder;
  const uint32_t hidden = HiddenDrives();
  // A folder on a hidden drive falls back to the drive list.
  if (!BrowserFolder.empty() && DriveHidden(hidden, BrowserFolder[0])) BrowserFolder.clear();
  // The edit box shows "My Computer" for the drive list. Drive roots such as "C:\" (three
  // characters or fewer) keep their backslash; longer folders drop it.
  CurrentFolder->SetText(BrowserFolder.empty()      ? std::string("My Computer")
                         : BrowserFolder.size() > 3 ? ExcludeTrailingBackslash(BrowserFolder)
                                                    : BrowserFolder);
  // The list is hidden and its rows are dropped while it is refilled. BrowserEntries is cleared
  // along with it, so the rows and entries stay in step.
  FileList->SetVisible(false);
  FileList->Items()->Clear();
  BrowserEntries.clear();
  bool overflow = false;
  if (!BrowserFolder.empty()) {
    std::vector<afile> folders, files;
    TSearchRec f;
    if (FindFirst(BrowserFolder + "*.*", faAnyFile, f) == 0) {
      do {
        if (f.Name == "." || f.Name == "..") continue;
        afile a;
        a.Name = AnsiLowerCase(f.Name);
        a.DateText = DosText(f.Time);
        if (f.Attr & faDirectory) {
          folders.push_back(a);
        } else {
          a.SizeText = InsertThousandSeparators(std::to_string(f.Size));
          files.push_back(a);
        }
      } while (FindNext(f) == 0);
      FindClose(f);
    }
    auto byName = [](const afile& A, const afile& B) { return A.Name < B.Name; };
    std::sort(folders.begin(), folders.end(), byName);
    std::sort(files.begin(), files.end(), byName);
    BrowserEntries = std::move(folders);
    BrowserEntries.insert(BrowserEntries.end(), files.begin(), files.end());
    // Entries beyond BrowserCapacity are cut off, folders first since they sort ahead of files. A
    // notice follows once the list is drawn.
    if (BrowserEntries.size() > BrowserCapacity) {
      BrowserEntries.resize(BrowserCapacity);
      overflow = true;
    }
  } else {
    for (const auto& [letter, root, type] : ListedDrives(hidden)) {
      SHFILEINFOA info = {};
      SHGetFileInfoA(root.c_str(), 0, &info, sizeof info, SHGFI_DISPLAYNAME);
      afile a;
      a.Name = info.szDisplayName;
      // Adds " (X:)" when the display name has no drive part; letter - 32 turns a lowercase letter
      // such as 'c' into 'C'. DriveOfDisplayName must find the letter later for the icon and for
      // entering the drive.
      if (DriveOfDisplayName(a.Name).empty()) a.Name += " (" + std::string(1, char(letter - 32)) + ":)";
      // Removable drives are never probed, and neither is a drive that doesn't answer. Their size
      // and free-space columns stay empty.
      if (type != DRIVE_REMOVABLE && DriveAnswers(root)) {
        DiskInfo1->SetDisk(letter);
        a.SizeText = DiskInfo1->DiskSizeStr();
        a.DateText = DiskInfo1->DiskFreeStr();
      }
      BrowserEntries.push_back(a);
    }
  }
  FileList->Items()->BeginUpdate();
  // Files of one extension share their type name and icon: asking the shell
  // once per extension keeps a full folder quick to list. Folders, programs
  // and icons are asked one by one, since each may show its own.
  std::map<std::string, std::pair<std::string, int>> byExt;
  for (afile& a : BrowserEntries) {
    TListItem* item = FileList->Items()->Add();
    item->SetCaption(a.Name);
    SHFILEINFOA info = {};
    if (!BrowserFolder.empty()) {
      const std::string ext = ExtractFileExt(a.Name);
      // Folders, programs, icons and shortcuts are looked up one by one.
      const bool shared = !a.SizeText.empty() && ext != ".exe" && ext != ".ico" && ext != ".lnk";
      auto it = shared ? byExt.find(ext) : byExt.end();
      if (it != byExt.end()) {
        info.iIcon = it->second.second;
        a.TypeText = it->second.first;
      } else {
        SHGetFileInfoA((BrowserFolder + a.Name).c_str(), 0, &info, sizeof info,
                       SHGFI_TYPENAME | SHGFI_SYSICONINDEX | SHGFI_SMALLICON);
        // Type names are kept to 80 characters.
        a.TypeText = std::string(info.szTypeName).substr(0, 80);
        if (shared) byExt[ext] = {a.TypeText, info.iIcon};
      }
      item->SubItems()->Add(a.SizeText);
      item->SubItems()->Add(a.TypeText);
      item->SubItems()->Add(a.DateText);
    } else {
      // The drive's icon is asked for by its root, such as "C:\", rebuilt from the display name.
      SHGetFileInfoA((DriveOfDisplayName(a.Name) + "\\").c_str(), 0, &info, sizeof info,
                     SHGFI_SYSICONINDEX | SHGFI_SMALLICON);
      item->SubItems()->Add(a.SizeText);
      item->SubItems()->Add(a.DateText);
    }
    item->SetImageIndex(info.iIcon);
  }
  FileList->Items()->EndUpdate();
  FileList->SetVisible(true);
  if (overflow)
    AppMessageBox("This folder holds more than " + InsertThousandSeparators(std::to_string(BrowserCapacity)) +
                      " files and folders; only the first " +
                      InsertThousandSeparators(std::to_string(BrowserCapacity)) + " are shown.",
                  mtInformation, mbOK);
}

std::vector<int> TAddForm::SelectedRows() {
  std::vector<int> rows;
  for (int i = 0; i < FileList->Items()->Count(); ++i)
    if (FileList->Items()->Item(i)->Selected()) rows.push_back(i);
  return rows;
}

void TAddForm::EnterFolder(const std::string& Folder) {
  if (BrowserFolder.empty()) {
    // Leaving the drive list brings back the folder buttons and file columns before the folder is
    // listed.
    Up->SetEnabled(true);
    SelectGroupButt->SetEnabled(true);
    AddButt->SetEnabled(true);
    ShowFileColumns();
  }
  ListFolder(Folder);
}

void TAddForm::FileListDblClick(TObject*) {
  TListItem* item = FileList->Selected();
  if (!item) return;
  // Item indexes match BrowserEntries positions because both are filled in the same order.
  const afile& a = BrowserEntries[size_t(item->Index())];
  if (!BrowserFolder.empty()) {
    if (!a.SizeText.empty()) {
      // Double-clicking a file adds the current selection, just as the Add button does.
      AddButtClick(this);
      return;
    }
    ListFolder(BrowserFolder + a.Name + "\\");
    return;
  }
  const std::string drive = AnsiLowerCase(DriveOfDisplayName(a.Name));
  if (drive.empty()) return;
  // A drive that doesn't answer reports "not ready" and stays in the drive list.
  if (!DriveAnswers(drive + "\\")) {
    AppMessageBox(drive + "\\" + " is " + "not accessible." + "\r\r" + "The device is not ready.", mtError, mbOK);
    return;
  }
  EnterFolder(drive + "\\");
}

void TAddForm::UpClick(TObject*) {
  // Anything longer than a root goes up one level: "C:\data\docs\" becomes "C:\data\". A root such
  // as "C:\" goes to the drive list.
  if (BrowserFolder.size() > 3) {
    const std::string f = ExcludeTrailingBackslash(BrowserFolder);
    ListFolder(f.substr(0, f.rfind('\\') + 1));
    return;
  }
  if (!BrowserFolder.empty()) ShowDriveList();
}

void TAddForm::SpeedButton1Click(TObject*) {
  // Does nothing when the drive list is already showing.
  if (BrowserFolder.size() >= 3) ShowDriveList();
}

void TAddForm::ShowDriveList() {
  AddButt->SetEnabled(false);
  SelectGroupButt->SetEnabled(false);
  ShowDriveColumns(114, 138, 137);
  Up->SetEnabled(false);
  ListFolder("");
}

void TAddForm::SpeedButton2Click(TObject*) {
  TRegistry reg;
  std::string desktop;
  // The desktop path is read from the Explorer Shell Folders key. If the key or value is missing,
  // the click does nothing.
  if (reg.OpenKeyReadOnly("\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders"))
    desktop = reg.ReadString("Desktop");
  if (desktop.empty()) return;
  EnterFolder(IncludeTrailingBackslash(desktop));
}

void TAddForm::CurrentFolderKeyPress(char& Key) {
  if (Key != 13) return;
  // Clearing Key swallows Enter so it isn't passed on after the folder is handled.
  Key = 0;
  const std::string text = Trim(CurrentFolder->Text());
  if (text.empty()) {
    // Enter in an empty box goes to the drive list.
    SpeedButton1Click(this);
    return;
  }
  if (!DirectoryExists(text)) {
    AppMessageBox("Can't find directory \"" + text + "\".", mtError, mbOK);
    return;
  }
  // Changing to the folder and reading the current directory back turns relative or oddly written
  // input into a full path.
  SetCurrentDirectoryA(text.c_str());
  char buf[MAX_PATH] = {};
  GetCurrentDirectoryA(MAX_PATH, buf);
  EnterFolder(IncludeTrailingBackslash(buf));
}

void TAddForm::SetPasswordButtClick(TObject*) {
  const std::string first = AskPassword("Enter password");
  if (first.empty()) {
    // An empty first answer clears the zip password. AddPassword keeps its earlier value.
    SetZipPassword(ZipBridge1, "");
    return;
  }
  const std::string second = AskPassword("Re-enter password");
  // A mismatch changes neither password.
  if (first != second) {
    AppMessageBox("The password you typed is incorrect.", mtError, mbOK);
    return;
  }
  // The zip bridge gets at most 255 characters. AddPassword keeps the whole text, which the .bh
  // writer uses.
  if (!IsCompressorFormat(ArchiveExt)) SetZipPassword(ZipBridge1, first.substr(0, 255));
  AddPassword = first;
}

void TAddForm::SelectGroupButtClick(TObject*) {
  SelGroupForm1->ShowModal();
  // Focus returns to the list only when it can take focus.
  if (FileList->CanFocus()) FileList->SetFocus();
}

void TAddForm::AddButtClick(TObject*) {
  if (BrowserFolder.empty()) return;
  int maxSize = 0, freeSize = 0;
  try {
    maxSize = StrToInt(MAXVSize->Text());
    freeSize = StrToInt(FREEon1st->Text());
  } catch (const Exception& E) {
    AppMessageBox(E.what(), mtError, mbOK);
    return;
  }
  // The choices are saved as the next defaults before the name check, so they survive even if that
  // check refuses the add.
  SaveDirNames = SaveExtraDirInfo->Checked() ? 1 : 0;
  SpanningMode = uint8_t(std::max(SpanningBox->ItemIndex(), 0));
  SpanningMAXVolumeSize = maxSize;
  SpanningFreeSize = freeSize;
  DefaultCompression = uint8_t(std::max(CompressionBox->ItemIndex(), 0));
  // Without folder information two picked files of one name would be stored
  // as one entry and one of them lost: refused before anything is written,
  // with the dialog left open to choose otherwise.
  if (!SaveExtraDirInfo->Checked() && !CheckBox1->Checked()) {
    std::vector<std::string> picked;
    for (int r : SelectedRows()) picked.push_back(BrowserFolder + BrowserEntries[size_t(r)].Name);
    const bool zip = !IsCompressorFormat(ArchiveExt);
    const std::string clash = SameStoredName(picked, zip, !zip || IncSystemHidden->Checked(), ArchiveName);
    if (!clash.empty()) {
      AppMessageBox("Nothing was added: these files would be stored under one name:\r" + clash +
                        "\rTick \"Save extra folder info\" to keep their folders.",
                    mtError, mbOK);
      return;
    }
  }
  StartOperationLog();
  // Busy before the dialog lets the window go: a start of the program
  // waiting for the dialog must not take the window over before the add
  // has run on this archive.
  SetBusyState(true);
  Close();
  // Lets the close and repaint happen before the long add starts.
  Application->ProcessMessages();
  LogLine(Rule);
  LogLine(" Adding file(s): " + ExtractFileName(ArchiveName) + " -- " + DateNow());
  LogLine(Rule);
  LogLine("");
  // Each runner returns its count of failures.
  const int failures = IsCompressorFormat(ArchiveExt) ? RunCompressor() : RunZip();
  LogLine("");
  LogLine(Rule);
  LogLine(" Done -- " + DateNow());
  AfterAdd();
  // A failed add (a read-only drive, a full disk) is not left to the log.
  if (failures > 0)
    AppMessageBox("Some files could not be added (" + std::to_string(failures) +
                      " error(s)).\rSee View Last Output for the reasons.",
                  mtError, mbOK);
}

int TAddForm::RunZip() {
  const std::vector<int> rows = SelectedRows();
  int64_t total = 0;
  for (int r : rows) {
    const afile& a = BrowserEntries[size_t(r)];
    // Folders count the bytes of everything under them. A negative size for a file counts as 0.
    // The total sets the progress range.
    total += a.SizeText.empty() ? FolderBytes(BrowserFolder + a.Name)
                                : std::max<int64_t>(GetFileSize64(BrowserFolder + a.Name), 0);
  }
  TOperationScope op(TByteProgress::MaxFor(total));
  TZipAddJob job;
  job.Archive = ArchiveName;
  job.TempDir = Temp;
  job.Level = ZipLevelFor(CompressionBox->ItemIndex(), ArchiveName);
  const int action = ActionBox->ItemIndex();
  if (CheckBox2->Checked() && CheckBox2->Enabled()) job.Options |= zaDiskSpanErase;
  SetSpanning(job, SpanningBox->ItemIndex(), SpanningMAXVolumeSize, SpanningFreeSize);
  if (IncSystemHidden->Checked()) job.Options |= zaHiddenFiles;
  if (!GetZipPassword(ZipBridge1).empty()) job.Options |= zaEncrypt;
  job.Progress = [&](int Type, const std::string& Name, int64_t Bytes) {
    // A user cancel is passed to the bridge. After that, progress reports are dropped.
    if (ZipCancelRequested()) CancelZip(ZipBridge1, true);
    if (ZipCancelled(ZipBridge1)) return;
    op.ZipProgress(Type, "Adding \"" + AnsiLowerCase(Name) + "\"", Bytes);
  };
  int failures = 0;
  job.Message = [&failures](int Code, const std::string& Text) {
    // Each message is logged, but only codes above 0 count as failures.
    if (Code > 0) ++failures;
    LogLine(Text);
  };
  SetZipRunning(true);
  CancelZip(ZipBridge1, false);

  // Folders first, recursively.
  static const uint16_t Actions[4] = {0, zaFreshen, zaMove, zaUpdate};
  // The action index maps to add, freshen, move or update. An index outside 0 to 3, such as -1
  // with nothing chosen, means a plain add.
  const uint16_t common = job.Options | Actions[action >= 0 && action <= 3 ? action : 0];
  job.Options = common | zaRecurseDirs | zaDirNames;
  SetCurrentDirectoryA(BrowserFolder.c_str());
  for (int r : rows) {
    const afile& a = BrowserEntries[size_t(r)];
    if (!a.SizeText.empty()) continue;
    // With extra folder info the spec is relative to BrowserFolder, so "docs\*.*" stores entries
    // under "docs\". With full info the absolute path is used.
    if (SaveExtraDirInfo->Checked()) {
      job.Specs.push_back(a.Name + "\\*.*");
    } else if (CheckBox1->Checked()) {
      job.Specs.push_back(BrowserFolder + a.Name + "\\*.*");
    } else {
      // The folder's own name is not stored: its files go in relative to it.
      TZipAddJob one = job;
      // Each such folder gets its own add run from inside it, so subfolders still keep their
      // relative names.
      one.Specs = {"*.*"};
      SetCurrentDirectoryA((BrowserFolder + a.Name).c_str());
      AddToZip(ZipBridge1, one);
    }
  }
  if (!job.Specs.empty()) {
    SetCurrentDirectoryA(BrowserFolder.c_str());
    AddToZip(ZipBridge1, job);
  }
  // Then the files, without recursion.
  job.Specs.clear();
  // Files pick up folder names only when one of the two folder options is ticked.
  job.Options = common | (SaveExtraDirInfo->Checked() || CheckBox1->Checked() ? zaDirNames : 0);
  // With the extra folder information a file is stored under the name of
  // the folder it was picked in, as the other writers store it: named from
  // that folder's parent (its full path would store the whole folder chain,
  // as the full-information choice does). At a drive root it is stored alone.
  std::string start = SaveExtraDirInfo->Checked() ? StoreStartFolder(BrowserFolder) : BrowserFolder;
  if (SaveExtraDirInfo->Checked() &&
      (start.empty() || !SetCurrentDirectoryA(BrowserFolder.substr(0, BrowserFolder.size() - start.size()).c_str()))) {
    start.clear();
    SetCurrentDirectoryA(BrowserFolder.c_str());
  }
  for (int r : rows) {
    const afile& a = BrowserEntries[size_t(r)];
    if (!a.SizeText.empty()) job.Specs.push_back(start + a.Name);
  }
  if (!job.Specs.empty()) AddToZip(ZipBridge1, job);
  SetZipRunning(false);
  return failures;
}

int TAddForm::RunCompressor() {
  TCompBase* writer = CompressorFor(ArchiveExt);
  // With no writer for the format, the add counts as one failure.
  if (!writer) return 1;
  writer->RecurseDirs = true;
  SetCurrentDirectoryA(BrowserFolder.c_str());
  writer->SetArchiveFile(ArchiveName);
  writer->FileSpec()->Clear();
  writer->SetDefaultDir(BrowserFolder);
  writer->StoredDirNames = SaveExtraDirInfo->Checked() ? TStoredDirNames::sdRelativeStoreStart
                           : CheckBox1->Checked()      ? TStoredDirNames::sdAbsoluteNoDrv
                                                       : TStoredDirNames::sdNone;
  // Only .bh archives get the password. Every other format gets an empty one.
  writer->Password = ArchiveExt == ".bh" ? AddPassword : std::string();
  SetCompressorLevel(writer, ArchiveExt, CompressionBox->ItemIndex());
  // Action index 1 moves the files; every other index adds them.
  writer->Switch = ActionBox->ItemIndex() == 1 ? TSwitch::swMove : TSwitch::swAdd;
  for (int r : SelectedRows()) {
    const afile& a = BrowserEntries[size_t(r)];
    // Folders are given as "name\*.*" and RecurseDirs picks up their subfolders.
    writer->FileSpec()->Add(BrowserFolder + a.Name + (a.SizeText.empty() ? "\\*.*" : ""));
  }
  auto* cab = dynamic_cast<TMakeCAB*>(writer);
  if (cab) cab->ReplaceExisting = ReplaceCabinet;
  ::RunCompressor(writer);
  // The replace flag lives on the writer itself. It is reset, along with the password below, so a
  // later run with the same writer doesn't inherit them.
  if (cab) cab->ReplaceExisting = false;
  writer->Password.clear();
  return CompressorFailures;
}

void TAddForm::AfterAdd() {
  LastAddDir = BrowserFolder;
  SetBusyState(false);
  // Compressor formats, and spanning choice index 2, just relist the open archive.
  if (IsCompressorFormat(ArchiveExt) || SpanningBox->ItemIndex() == 2) {
    ListOpenArchive();
    return;
  }
  // A spanned set: its last numbered volume, else the archive itself.
  const size_t dot = ArchiveName.rfind('.');
  const std::string stem = dot == std::string::npos ? ArchiveName : ArchiveName.substr(0, dot);
  std::string open;
  // Searches from 999 down for the highest numbered volume. For "backup.zip", "backup007.zip" is
  // tried with n = 7, because "%03d" pads to three digits; the extension is always ".zip".
  for (int n = 999; n >= 1 && open.empty(); --n) {
    char suffix[8];
    std::snprintf(suffix, sizeof suffix, "%03d", n);
    if (FileExists(stem + suffix + ".zip")) open = stem + suffix + ".zip";
  }
  if (open.empty() && FileExists(ArchiveName)) open = ArchiveName;
  if (!open.empty()) OpenArchive(open);
  // The archive list is refreshed whether or not a file was found to open.
  RefreshArchiveList();
}
