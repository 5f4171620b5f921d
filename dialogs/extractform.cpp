/*
 * Runs the Extract dialog. On show it fills its controls from the open archive and the five
 * remembered destinations. The user picks a folder in the drive tree or types one, and on Extract
 * the folder is checked and, where needed, created before the dialog closes. Archives in a reader
 * format go through RunReader and ExtractEntries; every other archive goes through RunZip, which
 * builds a TZipExtractJob whose callbacks ask about overwrites and CRC errors, log failures and
 * count them. FileSpecs turns the Files group into patterns for both paths. OverwriteAll is reset
 * on each show, and ExtractDestination is set before any job runs.
 */
#include "dialogs/extractform.h"

#include <cctype>

#include <algorithm>

#include "app/entryextract.h"
#include "app/appstate.h"
#include "app/entrytable.h"
#include "app/operation.h"
#include "app/settings.h"
#include "app/utils.h"
#include "app/zipaccess.h"
#include "archive/core/readerformats.h"
#include "archive/core/unbase.h"
#include "archive/lister/arclister.h"
#include "controls/views/placement.h"
#include "dialogs/controltable.h"
#include "dialogs/foldertree.h"
#include "dialogs/nfolderform.h"
#include "framework/core/os.h"
#include "framework/core/sysutils.h"
#include "framework/ui/registry.h"

namespace {

// A row whose name ends in a backslash is a folder row; an empty name never counts as one.
bool IsFolderName(const std::string& Name) { return !Name.empty() && Name.back() == '\\'; }

}  // namespace

TExtractForm::TExtractForm(TComponent* AOwner) : TForm(AOwner, "TExtractForm") {
  SetName("ExtractForm");
  SetCaption("Extract");
  SetBounds(0, 0, 506, 258);
  SetBorderIcons(biSystemMenu);
  SetKeyPreview(true);
  // The rows tagged FilesGroup sit inside that group box, so their coordinates are relative to it
  // rather than to the form.
  BuildControlTable(this, {
      {"ExtractToL", TControlKind::Label, "E&xtract to:", 8, 8, 80, 14},
      {"Destination", TControlKind::Combo, "", 8, 24, 300, 21},
      {"ExploreButt", TControlKind::Button, "->", 312, 23, 25, 23},
      {"FolderDrivesL", TControlKind::Label, "&Folders/drives:", 8, 52, 120, 14},
      {"TreeList", TControlKind::Tree, "", 8, 68, 200, 160},
      {"FilesGroup", TControlKind::Group, " Files ", 216, 52, 200, 100},
      {"SelectedFiles", TControlKind::Radio, "&Selected files", 10, 18, 180, 18, "FilesGroup"},
      {"AllFilesButt", TControlKind::Radio, "&All files", 10, 38, 180, 18, "FilesGroup"},
      {"CFiles", TControlKind::Radio, "F&iles:", 10, 60, 60, 18, "FilesGroup"},
      {"FileSpec", TControlKind::EditX, "", 72, 58, 118, 21, "FilesGroup"},
      {"OverwriteExisting", TControlKind::Check, "&Overwrite Existing Files", 216, 158, 200, 18},
      {"SkipOlder", TControlKind::Check, "S&kip Older Files", 216, 178, 200, 18},
      {"UseFolderNames", TControlKind::Check, "Use &Folder Name", 216, 198, 200, 18},
      {"ExtractButt", TControlKind::DefaultButton, "&Extract", 428, 8, 70, 25},
      {"CancelButt", TControlKind::CancelButton, "&Cancel", 428, 38, 70, 25},
      {"HelpButt", TControlKind::Button, "&Help", 428, 68, 70, 25},
      {"NewFolderButt", TControlKind::Button, "&New Folder...", 428, 228, 70, 25},
  });
  // Each field is fetched by the name given in the table above, so renaming a row means renaming
  // its lookup here too.
  Destination = Ctl<TComboBox>(this, "Destination");
  TreeList = Ctl<TTreeView>(this, "TreeList");
  SelectedFiles = Ctl<TRadioButton>(this, "SelectedFiles");
  AllFilesButt = Ctl<TRadioButton>(this, "AllFilesButt");
  CFiles = Ctl<TRadioButton>(this, "CFiles");
  FileSpec = Ctl<TEditX>(this, "FileSpec");
  OverwriteExisting = Ctl<TCheckBox>(this, "OverwriteExisting");
  SkipOlder = Ctl<TCheckBox>(this, "SkipOlder");
  UseFolderNames = Ctl<TCheckBox>(this, "UseFolderNames");
  ExtractButt = Ctl<TButton>(this, "ExtractButt");
  CancelButt = Ctl<TButton>(this, "CancelButt");
  HelpButt = Ctl<TButton>(this, "HelpButt");
  NewFolderButt = Ctl<TButton>(this, "NewFolderButt");
  ExploreButt = Ctl<TButton>(this, "ExploreButt");
  TreeList->SetIndent(19);

  ZipBridge1 = CreateZipBridge(this, nullptr, "ZipBridge1");
  // A wrong password is asked once more, through the component's own window.
  SetZipPasswordReqCount(ZipBridge1, 2);
  FormPlacement1 = new TFormPlacement(this);
  FormPlacement1->SetName("FormPlacement1");
  FormPlacement1->UseRegistry = true;
  // The minimum track width matches the 506-pixel design width set above.
  FormPlacement1->MinMaxInfo()->SetValue(TWinMinMaxInfo::MinTrackWidth, 506);
  FormPlacement1->MinMaxInfo()->SetValue(TWinMinMaxInfo::MinTrackHeight, 260);

  OnShow = [this](TObject*) { FormShow(); };
  CloseLikeMainDialog(this);
  // Keeps the right-hand buttons 78 pixels from the right edge and New Folder 30 from the bottom.
  // The tree takes what is left after the 208-pixel options column and the 85-pixel button column,
  // never less than 60; with ClientWidth 500 that gives 500 - 8 - 85 - 208 = 199.
  OnResize = [this](TObject*) {
    for (TButton* b : {ExtractButt, CancelButt, HelpButt, NewFolderButt}) b->SetLeft(ClientWidth() - 78);
    NewFolderButt->SetTop(ClientHeight() - 30);
    TreeList->SetWidth(std::max(ClientWidth() - TreeList->Left() - 85 - 208, 60));
    TreeList->SetHeight(std::max(ClientHeight() - 30 - TreeList->Top() + 22, 40));
  };
  Destination->OnChange = [this](TObject*) { DestinationChange(); };
  ExploreButt->OnClick = [this](TObject* S) { ExploreButtClick(S); };
  // The new-folder dialog is created on the first click and reused after that.
  NewFolderButt->OnClick = [this](TObject*) {
    if (!NFolderForm2) NFolderForm2 = new TNFolderForm2(this, this);
    NFolderForm2->ShowModal();
  };
  ExtractButt->OnClick = [this](TObject* S) { ExtractButtClick(S); };
  CancelButt->OnClick = [this](TObject*) { Close(); };
  HelpButt->OnClick = [](TObject*) { OpenHelpTopic("extractfiles.html"); };
  // Choosing the mask option moves focus to FileSpec. Entering FileSpec checks the option in turn,
  // so typing a mask always selects it.
  CFiles->OnClick = [this](TObject*) {
    if (FileSpec->CanFocus()) FileSpec->SetFocus();
  };
  FileSpec->OnEnter = [this](TObject*) { CFiles->SetChecked(true); };
  FTree = std::make_unique<TDriveTree>(TreeList, false, 1000);
  TreeList->OnExpanding = [this](TObject*, TTreeNode* Node, bool&) { FTree->Expanding(Node); };
  // The computer node is no folder, so Extract and New Folder are disabled while it is selected;
  // any real folder is copied into Destination in lower case.
  TreeList->OnChange = [this](TObject*, TTreeNode* Node) {
    const bool computer = Node && Node == FTree->ComputerNode();
    NewFolderButt->SetEnabled(!computer);
    ExtractButt->SetEnabled(!computer);
    const std::string folder = FTree->NodeFolder(Node);
    if (!folder.empty()) Destination->SetText(AnsiLowerCase(folder));
  };
  FormPlacement1->Loaded();
}

// When Efolder is set, the most recent destination Extract1 is used. Otherwise the result is the
// archive's folder plus its file name cut at the first dot, so C:\a\Pics.v2.zip gives C:\a\Pics.
std::string TExtractForm::DefaultDestination() {
  if (Efolder != 0) return AnsiToUtf8(Extract1);
  const std::string archive = UserArchiveName();
  std::string name = AnsiToUtf8(ExtractFileName(archive));
  // An archive opened by its short name ("____~CZA.ZIP") is still named by
  // its real one; a mere difference of case keeps the name as given.
  const std::string real = ExtractFileName(LongPathNameUtf8(archive));
  if (!real.empty() && Utf8LowerCase(real) != Utf8LowerCase(name)) name = real;
  // With no dot, find returns npos and substr keeps the whole name.
  return AnsiToUtf8(ExtractFilePath(archive)) + name.substr(0, name.find('.'));
}

bool TExtractForm::DestinationFolder(std::string& Folder) {
  const std::string typed = Trim(Destination->TextUtf8());
  Folder = Utf8ToAnsi(typed);
  // When Utf8BeyondAnsi finds nothing, the ANSI form above already spells the folder exactly.
  if (Utf8BeyondAnsi(typed).empty()) return true;
  // The program's calls reach a folder whose name ANSI cannot spell by its
  // short name, which it has only once it exists.
  const bool made = FileGetAttrUtf8(typed) == -1 && typed.find_first_of("*?\"<>|") == std::string::npos &&
                    ForceDirectoriesUtf8(typed);
  if (ShortAnsiName(WidenUtf8(typed), Folder)) return true;
  // Only a folder made just above is removed; one that already existed stays.
  if (made) RemoveDirectoryW(WidenUtf8(typed).c_str());
  AppMessageBox("\"" + Utf8ToAnsiSpelled(typed) +
                    "\" cannot be extracted to: its name holds characters the program's code page lacks, and the "
                    "volume gives it no short name.",
                mtError, mbOK);
  return false;
}

void TExtractForm::FormShow() {
  EnableMainWindow(false);
  // Cleared on each show, so a password from an earlier archive is not tried on this one.
  SetZipPassword(ZipBridge1, "");
  // Selected files is offered only when rows are selected; otherwise the dialog starts on All
  // files.
  const bool anySelected = !SelectedEntryRows().empty();
  SelectedFiles->SetEnabled(anySelected);
  SelectedFiles->SetChecked(anySelected);
  AllFilesButt->SetChecked(!anySelected);
  FileSpec->SetText("");
  // ExtractOverwrite is stored by ExtractButtClick, so the box keeps the last choice between runs.
  OverwriteExisting->SetChecked(ExtractOverwrite == 1);
  SkipOlder->SetChecked(false);
  UseFolderNames->SetChecked(true);
  CentreOnMainWindow(this);
  FTree->Rebuild();
  Destination->Items()->Clear();
  // Empty slots among the five remembered destinations are left out of the drop-down.
  for (const std::string* e : {&Extract1, &Extract2, &Extract3, &Extract4, &Extract5})
    if (!e->empty()) Destination->Items()->Add(*e);
  Destination->SetTextUtf8(DefaultDestination());
  if (Destination->CanFocus()) Destination->SetFocus();
  // Called directly so New Folder matches the text just set.
  DestinationChange();
  OverwriteAll = 0;
  // For these formats Skip Older is disabled, and RunZip passes it on only when it is enabled.
  SkipOlder->SetEnabled(!(ArchiveExt == ".arc" || ArchiveExt == ".arj" || ArchiveExt == ".zoo" ||
                          ArchiveExt == ".cab" || ArchiveExt == ".ace" || ArchiveExt == ".lzh" ||
                          ArchiveExt == ".enc" || ArchiveExt == ".rar"));
}

void TExtractForm::DestinationChange() {
  const std::string text = TrimLeft(Destination->Text());
  // New Folder is enabled only when the text, ignoring leading spaces, names an existing folder.
  NewFolderButt->SetEnabled(!text.empty() && DirectoryExists(text));
}

void TExtractForm::ExploreButtClick(TObject*) {
  std::string text = Destination->Text();
  // Empty text does nothing; a missing folder is reported and the tree is left as it is.
  if (text.empty()) return;
  if (!DirectoryExists(text)) {
    AppMessageBox("Can't find directory \"" + text + "\".", mtError, mbOK);
    return;
  }
  FTree->OpenPath(text);
  if (TreeList->CanFocus()) TreeList->SetFocus();
}

std::vector<std::string> TExtractForm::FileSpecs(int64_t* TotalBytes) {
  std::vector<std::string> specs;
  int64_t total = 0;
  // Zip-family archives are refreshed in the bridge first, so folder byte counts come from its
  // current contents.
  const bool zip = !IsReaderFormat(ArchiveExt);
  if (zip) RefreshZipArchive(ZipBridge1, ArchiveName);
  const std::string below = CurrentFolder == "\\" ? std::string() : CurrentFolder;
  // A folder row counts the Zip's files below it.
  auto bytes = [&](const TFile& F) -> int64_t {
    if (IsFolderName(F.Name)) return zip ? ZipBytesBelow(ZipBridge1, below + F.Name) : 0;
    // File rows parse SizeText, and text that does not start with digits counts as 0.
    return std::strtoll(F.SizeText.c_str(), nullptr, 10);
  };
  auto add = [&](const TFile& F) {
    // The parent row adds neither a spec nor bytes.
    if (IsParentRecord(F)) return;
    specs.push_back(EntrySpec(F));
    total += bytes(F);
  };
  if (AllFilesButt->Checked()) {
    // All files always yields the single spec *.*, so this branch never returns an empty list.
    specs.push_back("*.*");
    for (const TFile& f : FileTable)
      if (!IsParentRecord(f)) total += bytes(f);
  } else if (CFiles->Checked()) {
    // An empty or "." mask becomes *.* and is written back into the box.
    if (FileSpec->Text().empty() || FileSpec->Text() == ".") FileSpec->SetText("*.*");
    const std::string mask = FileSpec->TextUtf8();
    for (const TFile& f : FileTable)
      if (RowMatchesMask(f, mask)) add(f);
  } else {
    // With nothing selected the list stays empty, and the callers report that no files match.
    for (const TFile& f : FileTable)
      if (f.Selected) add(f);
  }
  // TotalBytes may be null; RunReader passes null because it needs no total.
  if (TotalBytes) *TotalBytes = total;
  return specs;
}

void TExtractForm::RememberDestination(const std::string& Folder) {
  RememberFolder({&Extract1, &Extract2, &Extract3, &Extract4, &Extract5}, Folder);
}

void TExtractForm::ExtractButtClick(TObject*) {
  // Every early return below clears the busy state again.
  SetBusyState(true);
  // The Overwrite choice is stored before any check, so it is kept even when the run stops here.
  ExtractOverwrite = OverwriteExisting->Checked() ? 1 : 0;
  std::string folder;
  if (!DestinationFolder(folder)) {
    SetBusyState(false);
    return;
  }
  if (folder.empty()) {
    SetBusyState(false);
    return;
  }
  // A drive only stands first ("...\\jarZ:\\..." would become a folder of that name).
  if (folder.find_first_of("*?\"<>|") != std::string::npos || folder.find(':', 2) != std::string::npos ||
      (folder.size() > 1 && folder[1] == ':' && !std::isalpha(uint8_t(folder[0])))) {
    AppMessageBox("\"" + folder + "\" is not a valid folder name.", mtError, mbOK);
    SetBusyState(false);
    return;
  }
  // A drive letter whose root does not exist is refused before anything is created.
  if (folder.size() > 1 && folder[1] == ':' &&
      GetDriveTypeA((folder.substr(0, 2) + "\\").c_str()) == DRIVE_NO_ROOT_DIR) {
    AppMessageBox("Drive not exist!", mtError, mbOK);
    SetBusyState(false);
    return;
  }
  // ExtractDestination keeps its trailing backslash; the overwrite question joins entry names
  // straight onto it.
  ExtractDestination = IncludeTrailingBackslash(folder);
  CreateFolderChain(ExtractDestination);
  StartOperationLog();
  // The dialog stays for another folder.
  if (!DirectoryExists(ExcludeTrailingBackslash(ExtractDestination))) {
    TellFolderNotMade(ShownPath(ExtractDestination));
    SetBusyState(false);
    return;
  }
  if (folder.size() > 3 && folder.back() == '\\') folder.pop_back();
  // The dialog closes before the run, and ProcessMessages lets it disappear from the screen first.
  Close();
  Application->ProcessMessages();
  // With OverwriteAll at 1, OverwriteFile answers yes without asking.
  if (OverwriteExisting->Checked()) OverwriteAll = 1;
  if (IsReaderFormat(ArchiveExt)) {
    RunReader(folder);
  } else {
    int64_t total = 0;
    const std::vector<std::string> specs = FileSpecs(&total);
    if (specs.empty()) {
      AppMessageBox("No files in the open archive match the specified files.", mtError, mbOK);
    } else {
      const int failures = RunZip(folder, specs, total);
      const TShownName archive = ShownPath(ArchiveName);
      std::string kept = KeptFailingText();
      // -1 means the archive could not be read. Entries kept despite failing their CRC check are
      // reported even when none failed.
      if (failures < 0) {
        AppMessageBox("The archive " + archive + " could not be read.", mtError, mbOK);
      } else if (failures > 0 || !kept.empty()) {
        if (failures > 0)
          LogLine(" Warning: " + std::to_string(failures) + " file(s) not extracted from " + archive.FilePart());
        if (failures > 0)
          kept += (kept.empty() ? "" : "\r") + std::to_string(failures) + " file(s) could not be extracted.";
        AppMessageBox(kept + "\rSee View Last Output for the reasons.", mtError, mbOK);
      }
    }
  }
  // The destination is remembered even after an error box or an empty match.
  RememberDestination(folder);
  SetBusyState(false);
}

int TExtractForm::RunZip(const std::string& Folder, const std::vector<std::string>& Specs, int64_t Total) {
  // The progress range is derived from the byte total that FileSpecs computed.
  TOperationScope op(TByteProgress::MaxFor(Total));
  TZipExtractJob job;
  job.Archive = ArchiveName;
  job.BaseDir = Folder;
  job.Specs = Specs;
  job.DirNames = UseFolderNames->Checked();
  job.Overwrite = OverwriteExisting->Checked();
  // Skip Older counts only while enabled, because for reader formats the check can stay ticked
  // while disabled.
  job.SkipOlder = SkipOlder->Checked() && SkipOlder->Enabled();
  job.Progress = [&](int Type, const std::string& Name, int64_t Bytes) {
    // A cancel request is passed to the bridge, and once it is cancelled no more progress is
    // shown.
    if (ZipCancelRequested()) CancelZip(ZipBridge1, true);
    if (ZipCancelled(ZipBridge1)) return;
    op.ZipProgress(Type, "Extracting \"" + Name + "\"", Bytes);
  };
  // Shared by the Message and Failed callbacks, so a full disk brings up one box per run however
  // many entries fail.
  bool diskFullShown = false;
  auto diskFull = [&diskFullShown] {
    if (!diskFullShown) AppMessageBox("Error writing. Posible casue: Disk full", mtError, mbOK);
    diskFullShown = true;
  };
  job.Message = [diskFull](int, const std::string& Text) {
    if (Text == "Error writing to a file") diskFull();
    else LogLine(Text);
  };
  // Each entry that did not come out says why; a file of its name that was
  // there before stays, and the log says so, so that it is not taken for
  // the extracted one.
  int failures = 0;
  job.Failed = [&failures, diskFull](const std::string&, const TShownName& Shown, const std::string& Reason,
                                      bool KeptOld) {
    ++failures;
    if (Reason == "Error writing to a file") diskFull();
    LogLine(NotExtractedLine(Shown, Reason, KeptOld));
  };
  // A damaged entry the user keeps is written: it is told as written, failing
  // its check, as the readers' runs tell it.
  job.ExtractBadCrc = [](const TShownName& File) {
    // Returns true, meaning the damaged entry is kept, unless the user answers Yes to skipping it.
    return AppMessageBox("There is CRC error on file: " + File + "\r\rDo you want to skip this file?", mtError,
                         mbYes | mbNo) != mrYes;
  };
  job.KeptBadCrc = [](const std::string&, const TShownName& Shown) {
    NoteKeptFailing(Shown);
    LogLine(Shown + ": extracted, but it fails its CRC check");
  };
  // Once the run is cancelled every remaining overwrite is refused, and OverwriteAll at 1 skips
  // the question.
  job.OverwriteFile = [this](const std::string& File, const std::string& Real) {
    if (ZipCancelled(ZipBridge1)) return false;
    if (OverwriteAll == 1) return true;
    const std::string existing = ExtractDestination + File;
    // The file and the entry by their real names: several may share the
    // ANSI form the component gives.
    const std::string real = AnsiToUtf8(ExtractDestination) + Real;
    const std::string text =
        "Confirm File Overwrite?\r\rReplace file:  " + OverwriteShownName(existing, real) + "\r" +
        std::string(22, ' ') + ExistingFileDescription(existing, real) + "\r\rWith file:        " +
        Utf8ToAnsiSpelled(Real) + "\r" + std::string(22, ' ') + EntryDescription(ExtractDestination, existing, real);
    // All answers yes for the rest of the run, and Cancel stops the whole run; No or closing the
    // box skips only this file.
    switch (AppMessageBox(text, mtConfirmation, mbYes | mbNo | mbCancel | mbAll)) {
      case mrYes: return true;
      case mrAll: OverwriteAll = 1; return true;
      case mrCancel: CancelZip(ZipBridge1, true); return false;
      default: return false;
    }
  };
  job.Skipped = [](const TShownName& File, int Type) { ZipEntrySkipped(File, Type); };
  BeginReaderRun();
  SetZipRunning(true);
  // The cancel flag is cleared before the run, so a cancel from an earlier run does not stop this
  // one.
  CancelZip(ZipBridge1, false);
  const bool read = ExtractZip(ZipBridge1, job);
  SetZipRunning(false);
  // A false result from ExtractZip means the archive could not be read, and RunZip reports it as
  // -1.
  return read ? failures : -1;
}

void TExtractForm::RunReader(const std::string& Folder) {
  // An empty pattern list stops the run before a job is built.
  const std::vector<std::string> specs = FileSpecs(nullptr);
  if (specs.empty()) {
    AppMessageBox("No files in the open archive match the specified files.", mtError, mbOK);
    return;
  }
  TEntryExtract job;
  job.Specs = specs;
  job.Folder = Folder;
  job.FolderNames = UseFolderNames->Checked();
  // Existing files go through the overwrite question (All answers it).
  job.Overwrite = false;
  // A volume set is read from the volume of the first selected entry on.
  if (SelectedFiles->Checked())
    for (const TFile& f : FileTable)
      if (f.Selected && !IsParentRecord(f)) {
        // Only the first selected row that is not the parent row decides the volume; with All
        // files or a mask, no volume is set.
        job.Volume = f.VolumeName;
        break;
      }
  // A negative count means the archive could not be read; a positive one reports how many entries
  // failed.
  const int failures = ExtractEntries(nullptr, job);
  if (failures < 0)
    AppMessageBox("The archive " + ShownPath(ArchiveName) + " could not be read.", mtError, mbOK);
  else if (failures > 0)
    AppMessageBox(ReaderRunFailureText(failures), mtError, mbOK);
}
