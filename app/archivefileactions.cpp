// The main window's commands on the open archive beside extracting and
// adding: delete entries, test, comment, rename an entry, and properties,
// rename, move, copy and delete of the archive file.
#include <algorithm>
#include <set>
#include <vector>

#include "app/mainform.h"

#include "app/addactions.h"
#include "app/diskbrowser.h"
#include "app/dragout.h"
#include "app/entryextract.h"
#include "app/operation.h"
#include "app/packagerun.h"
#include "app/settings.h"
#include "app/tgzunpack.h"
#include "app/zipaccess.h"
#include "archive/convert/zipcheck.h"
#include "archive/core/arcerrors.h"
#include "archive/core/readerformats.h"
#include "archive/core/arcutil.h"
#include "archive/core/unbase.h"
#include "archive/formats/gzip/ungzip.h"
#include "archive/lister/arclister.h"
#include "dialogs/commentform.h"
#include "dialogs/deleteform.h"
#include "dialogs/msgform.h"
#include "dialogs/passwordform.h"
#include "dialogs/renamearcform.h"
#include "dialogs/renameform.h"
#include "dialogs/seldirform.h"
#include "dialogs/zippropform.h"
#include "app/utils.h"
#include "framework/core/sysutils.h"

namespace {

// What the running Test only warns of, told after its entries.
std::vector<std::string> TestWarnings;

const char* const SpannedText =
    "You cannot update this ZIP file because it spans disks. The ZIP file\rformat does NOT permit updating ZIPs that "
    "span disks. (You can\rreplace this ZIP by deleting it first).";

// Why entries of the running test failed, reported before their results.
std::vector<std::pair<std::string, std::string>> TestReasons;

// No tester reads a cabinet.
bool IsTesterFormat(const std::string& Ext) { return IsReaderFormat(Ext) && Ext != ".cab"; }

// The date and time in the user's short date and long time formats.
std::string NowText() {
  SYSTEMTIME st;
  GetLocalTime(&st);
  char d[64] = {}, t[64] = {};
  GetDateFormatA(LOCALE_USER_DEFAULT, DATE_SHORTDATE, &st, nullptr, d, 64);
  GetTimeFormatA(LOCALE_USER_DEFAULT, 0, &st, nullptr, t, 64);
  return std::string(d) + " " + t;
}

// The recent list without its first entry, the others moved up.
void DropFirstRecent() {
  ActiveFile1 = ActiveFile2;
  ActiveFile2 = ActiveFile3;
  ActiveFile3 = ActiveFile4;
  ActiveFile4 = ActiveFile5;
  ActiveFile5 = "";
}

// The whole archive goes into the runner's fresh folder through the main
// window's engines.
TPackageRunner PackageRunner(TMainForm* Form) {
  TPackageRunner runner;
  runner.ExtractAll = [Form](const std::string& Folder) {
    TEntryExtract job;
    job.Specs = {"*.*"};
    job.Folder = Folder;
    job.FolderNames = true;
    return ExtractEntries(Form->ZipBridge, job) == 0;
  };
  runner.ShowStatus = [Form] { Form->ShowSelectionStatus(); };
  return runner;
}

}  // namespace

void TMainForm::InstallClick(TObject*) {
  if (ArchiveName.empty()) return;
  PackageRunner(this).Install();
}

void TMainForm::WireArchiveActions() {
  DeleteFiles->OnClick = [this](TObject* S) { DeleteClick(S); };
  FileList->OnKeyDown = [this](TObject* S, WORD& Key, TShiftState) {
    if (Key == VK_DELETE && DeleteFiles->Enabled() && !SelectedRows().empty()) DeleteClick(S);
  };
  TestArchive->OnClick = [this](TObject* S) { TestClick(S); };
  CommentItem->OnClick = [this](TObject* S) { CommentClick(S); };
  ToolButtons[3]->OnClick = [this](TObject* S) { PropertiesClick(S); };
  ToolButtons[6]->OnClick = [this](TObject* S) { DeleteClick(S); };
  ToolButtons[10]->OnClick = [this](TObject* S) { TestClick(S); };
  // The scanner looks at the whole archive taken out into a fresh folder.
  auto scan = [this](TObject*) { PackageRunner(this).VirusScan(); };
  VirusScan->OnClick = scan;
  ToolButtons[9]->OnClick = scan;
  TMenuItem* file = File1;
  TMenuItem* properties = nullptr;
  for (int i = 0; i < file->Count(); ++i)
    if (file->Items(i)->Name() == "Properties") properties = file->Items(i);
  if (properties) properties->OnClick = [this](TObject* S) { PropertiesClick(S); };
  int at = properties ? file->IndexOf(properties) + 1 : file->Count();
  auto add = [&](const std::string& Name, const std::string& Caption, TNotifyEvent Click) {
    TMenuItem* item = AddItem(file, Name, Caption, std::move(Click));
    file->Remove(item);
    file->Insert(at++, item);
    ArchiveItems.push_back(item);
    return item;
  };
  MoveArchiveItem = add("MoveArchive", "Mo&ve Archive...", [this](TObject*) { MoveCopyArchive(true); });
  add("CopyArchive", "Cop&y Archive...", [this](TObject*) { MoveCopyArchive(false); });
  RenameArchiveItem = add("RenameArchive", "Rena&me Archive...", [this](TObject* S) { RenameArchiveClick(S); });
  DeleteArchiveItem = add("DeleteArchive", "&Delete Archive...", [this](TObject* S) { DeleteArchiveClick(S); });
  FileList->SetReadOnly(false);
  FileList->OnEditing = [this](TObject*, TListItem*, bool& Allow) {
    const std::vector<int> rows = SelectedRows();
    Allow = RenameEntry->Enabled() && !rows.empty() && !IsFolderRecord(FileTable[size_t(rows.front())]);
    if (!Allow) return;
    EditIndex = rows.front();
    // The editor starts from the stored name, not the lowered one shown, so
    // that a changed extension leaves the rest of the name as it was.
    if (const HWND edit = HWND(SendMessageW(FileList->Handle(), LVM_GETEDITCONTROL, 0, 0)))
      SetWindowTextW(edit, WidenUtf8(StoredRowName(FileTable[size_t(EditIndex)])).c_str());
  };
  FileList->OnDataEdited = [this](TObject*, int Index, std::string& S) {
    RenameEntryTo(Index >= 0 ? Index : EditIndex, S);
  };
}

void TMainForm::ReloadAfterChange() {
  ClearFolderTree();
  FillFileList();
  ShowSelectionStatus();
}

void TMainForm::DeleteClick(TObject*) {
  if (ArchiveName.empty() || FileCount == 0) return;
  if (IsZipFamily(ArchiveExt) && ZipSpanned(ZipBridge)) {
    AppMessageBox(SpannedText, mtError, mbOK);
    return;
  }
  if (!ConfirmNestedEdit()) return;
  if (!DeleteForm) DeleteForm = new TDeleteForm(this);
  DeleteForm->Show();
}

void TMainForm::TestClick(TObject*) {
  if (ArchiveName.empty()) return;
  ViewLastOutput->SetEnabled(true);
  ClearOperationLog();
  const std::string bar(37, '#');
  const std::string name = ExtractFileName(ShownArchiveName());
  LogLine(bar);
  LogLine(" Testing archive: " + name + " -- " + NowText());
  LogLine(bar);
  LogLine("");
  // The log is watched while the test runs.
  MsgForm()->Show();
  int errors = 0;
  SetBusyState(true);
  {
    TOperationScope op(this, 100);
    if (IsTesterFormat(ArchiveExt)) {
      if (!ZipCheck1) {
        ZipCheck1 = new TZipCheck(this);
        ZipCheck1->OnStatus = [this](TObject*, const std::string& File, bool Passed) {
          LogLine("Testing file: " + File);
          // Why the entry failed, when it was not its CRC: the first reason
          // is its result, as Extract's log tells it, not a CRC error too.
          std::vector<std::string> why;
          if (!Passed) {
            for (auto it = TestReasons.begin(); it != TestReasons.end();)
              // By the whole name: entries of one file name in two folders
              // are two entries.
              if (it->first.empty() || SameText(SlashToBackslash(it->first), SlashToBackslash(File))) {
                why.push_back(it->second);
                it = TestReasons.erase(it);
              } else {
                ++it;
              }
          }
          const std::string result(16, ' ');
          LogLine(result + "--> " + (Passed ? "OK" : why.empty() ? "CRC ERROR" : why[0]));
          for (size_t i = 1; i < why.size(); ++i) LogLine(result + "    " + why[i]);
          if (!Passed) ++TestErrorCount;
        };
        ZipCheck1->OnError = [this](TObject* Sender, const std::string& FN, const std::string& MsgEx, const std::string&,
                                    int Code) {
          if (Code == errBadPassword) AppMessageBox("Error: The password is incorrect.", mtError, mbOK);
          // Told as gzip tells it, and no error of the archive.
          if (IsGzipWarning(Sender, Code)) {
            TestWarnings.push_back(FN + ": Warning: " + MsgEx);
            return;
          }
          TestReasons.emplace_back(FN, ArcReason(Code, MsgEx));
        };
        ZipCheck1->OnProgress = [](TObject*, uint8_t, uint8_t ByArchive) { ShowEnginePercent(ByArchive); };
        ZipCheck1->OnGetPassword = [](TObject*, const std::string&, std::string& Password, bool& Accept) {
          AskReaderPassword(Password, Accept);
        };
        BindNextVolume(ZipCheck1);
        // A refused password fails the protected entries, not the test.
        ZipCheck1->PasswordFailsEntryOnly = true;
      }
      TestErrorCount = 0;
      TestReasons.clear();
      TestWarnings.clear();
      ZipCheck1->SetArchiveFile(ArchiveName);
      TStringList spec;
      spec.Add("*.*");
      ZipCheck1->SetFileSpec(&spec);
      ExtractorRunning = 1;
      FTestRunning = true;
      ZipCheck1->Cancel = false;
      std::string raised;
      try {
        ZipCheck1->Activate();
      } catch (const std::exception& E) {
        LogLine(E.what());
        raised = E.what();
      }
      // Reasons no entry's result took: the archive's own, a volume, an
      // entry that is none to test. Each counts, an entry's once; the error
      // that ended the run was told as a reason first.
      std::set<std::string> named;
      for (const auto& [file, reason] : TestReasons) {
        LogLine((file.empty() ? std::string() : file + ": ") + reason);
        if (file.empty() || named.insert(AnsiUpperCase(SlashToBackslash(file))).second) ++TestErrorCount;
        if (!raised.empty() && reason.rfind(raised, 0) == 0) raised.clear();
      }
      if (!raised.empty()) ++TestErrorCount;
      TestReasons.clear();
      if (ZipCheck1->Cancel) {
        LogLine(" Interrupted: the test did not reach every entry");
        ++TestErrorCount;
      }
      ZipCheck1->Cancel = false;
      FTestRunning = false;
      ExtractorRunning = 0;
      errors = TestErrorCount;
      // A .tgz cut where its TAR has an entry's end reads whole: the cut is
      // still the archive's error.
      if (errors == 0 && !OpenedTgzName.empty() && UnpackedFromCutTgz(ArchiveName)) {
        LogLine(name + ": " + CutTgzText());
        errors = 1;
      }
      // The warning of bytes after a .tgz's data, which its TAR does not hold.
      if (!OpenedTgzName.empty() && !UnpackedFromCutTgz(ArchiveName) && !UnpackedTgzNote(ArchiveName).empty())
        TestWarnings.push_back(name + ": " + UnpackedTgzNote(ArchiveName));
      for (const std::string& w : TestWarnings) LogLine(w);
      TestWarnings.clear();
    } else if (!IsZipFamily(ArchiveExt)) {
      // No tester reads it (a cabinet): never "no errors" for an untested archive.
      LogLine("Invalid or unsupported archive type for this operation");
      errors = 1;
    } else if (RefreshZipArchive(ZipBridge, ArchiveName); ZipReadFailed(ZipBridge) || !FileExists(ArchiveName)) {
      // Gone or no longer readable since it was listed: nothing was tested,
      // which is never "no errors".
      const std::string why = ZipErrorText(ZipBridge);
      ZipBridgeMessage(ZipBridge, 1,
                       why.empty() ? "The archive " + ArchiveName +
                                         " cannot be read: it was moved, deleted or damaged since it was listed."
                                   : why);
      errors = std::max(ZipFileEntryCount(ZipBridge), 1);
    } else {
      if (ZipHasEncrypted(ZipBridge) && ZipPassword.empty()) ZipPassword = AskPassword("Enter password");
      SetZipPassword(ZipBridge, ZipPassword);
      FZipRunning = true;
      errors = TestZipEntries(
          ZipBridge, [this](int Code, const std::string& Text) { ZipBridgeMessage(ZipBridge, Code, Text); });
      FZipRunning = false;
    }
    // The closing lines go into the shown log with the test's last ones, at
    // the operation's end: each addition to a long log costs the edit
    // control time in step with all it holds.
    LogLine("");
    LogLine(bar);
    LogLine(" Done -- " + NowText());
    if (errors == 0) LogLine(" There were no errors in the archive: " + name);
    else LogLine(" Warning: " + std::to_string(errors) + " error(s) found in the archive: " + name);
  }
  SetBusyState(false);
  MsgForm()->Show();
  FlushOperationLog();
}

void TMainForm::CommentClick(TObject*) {
  if (ArchiveName.empty() || !IsZipFamily(ArchiveExt)) return;
  if (!CommentForm) CommentForm = new TCommentForm(this);
  RefreshZipArchive(ZipBridge, ArchiveName);
  const DWORD attr = GetFileAttributesA(ArchiveName.c_str());
  const bool readOnly = attr != INVALID_FILE_ATTRIBUTES && (attr & FILE_ATTRIBUTE_READONLY);
  const bool editable =
      FormatCommands(ArchiveExt, ArchiveName, ZipSpanned(ZipBridge), readOnly, false).Add;
  TMemo* memo = CommentForm->CommentText;
  memo->SetReadOnly(!editable);
  memo->SetText(ZipArchiveComment(ZipBridge));
  // What the editor shows (its line ends may differ from the stored ones):
  // only a change of it is written back.
  const std::string shown = memo->Text();
  CommentForm->ShowModal();
  if (editable && memo->Text() != shown && ConfirmNestedEdit()) WriteZipComment(ZipBridge, memo->Text());
  memo->SetReadOnly(true);
}

bool TMainForm::RenameEntryTo(int Row, std::string NewName) {
  if (NewName.empty() || Row < 0 || Row >= FileCount || !IsZipFamily(ArchiveExt)) return false;
  TFile& f = FileTable[size_t(Row)];
  if (f.Encrypted && NewName.back() == '+') NewName.pop_back();
  if (NewName.empty() || RenameRefused(Row, NewName)) return false;
  if (NewName == StoredRowName(f) || !ConfirmNestedEdit()) return false;
  const int code = RenameRowEntry(Row, NewName);
  if (code != 0) {
    AppMessageBox(RenameZipEntryFailedText(code), mtCustom, mbOK);
    return false;
  }
  ReloadAfterChange();
  return true;
}

void TMainForm::PropertiesClick(TObject*) {
  if (ArchiveName.empty() || !FileExists(ArchiveName)) return;
  if (!ZipPropForm) ZipPropForm = new TZipPropForm(this);
  ZipPropForm->Show();
}

void TMainForm::RenameArchiveClick(TObject*) {
  if (ArchiveName.empty()) return;
  if (!RenameForm) RenameForm = new TRenameForm(this);
  RenameForm->Show();
}

void TMainForm::DeleteArchiveClick(TObject*) {
  if (ArchiveName.empty()) return;
  const std::string name = ArchiveName;
  // The file deleted by its own name, never the short or lossy ANSI form
  // the window opened it by.
  const TShownName shown = ShownPath(name);
  if (AppMessageBox("Are you sure you want TO delete the entire archive " + shown + "?", mtWarning, mbYes | mbNo) !=
      mrYes)
    return;
  CloseArchiveClick(this);
  if (!DeleteFile(name)) {
    AppMessageBox("Can't delete " + shown + ".", mtError, mbOK);
    return;
  }
  // The browser listed the folder while the archive was still there.
  RefreshDiskBrowser(ArchiveList);
  DropFirstRecent();
  UpdateHistoryMenu();
}

std::function<bool(const std::string& File)> MovedOriginalDelete;

void TMainForm::MoveCopyArchive(bool Move) {
  if (ArchiveName.empty()) return;
  const std::string verb = Move ? "Move" : "Copy";
  const std::string name = ExtractFileName(ArchiveName);
  const std::string chosen = SelectFolder(this, verb, verb + " " + name + " &to:");
  if (chosen == "-1" || chosen.empty()) return;
  const std::string folder = IncludeTrailingBackslash(chosen);
  if (AnsiLowerCase(folder) == AnsiLowerCase(ExtractFilePath(ArchiveName))) return;
  const std::string target = folder + name;
  // The boxes name the archive and the folders by their own names, never
  // the short or lossy ANSI forms the window holds them by.
  const TShownName shown = ShownPath(ArchiveName), shownName = shown.FilePart();
  const auto shownFolder = [](const std::string& Folder) {
    return ShownPath(ExcludeTrailingBackslash(Folder)) + "\\";
  };
  // A Move whose original would stay behind (in use elsewhere, protected)
  // is refused before anything is written, so that it never ends as a copy.
  if (Move) {
    const HANDLE probe = CreateFileA(ArchiveName.c_str(), DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                     nullptr, OPEN_EXISTING, 0, nullptr);
    if (probe == INVALID_HANDLE_VALUE) {
      AppMessageBox("Cannot move " + shownName +
                        ": the original cannot be deleted (it is in use or write-protected).\r\r"
                        "Nothing was moved; " + shown + " stays the open archive.",
                    mtError, mbOK);
      return;
    }
    CloseHandle(probe);
  }
  if (!CopyFileA(ArchiveName.c_str(), target.c_str(), FALSE)) {
    AppMessageBox("Error Copying File...\r\rCannot copy " + shownName +
                      ": Access IS denied.\r\rMake sure that disk IS NOT full OR write-protected.",
                  mtError, mbOK);
    return;
  }
  const std::string original = ArchiveName;
  // Some systems (a read-only volume under Wine) report a delete that left
  // the file: only a file gone is moved.
  const bool left = Move && (!(MovedOriginalDelete ? MovedOriginalDelete(original) : DeleteFile(original)) ||
                             FileExists(original));
  FollowArchiveFile(target);
  if (left)
    AppMessageBox(shownName + " was copied to " + shownFolder(folder) +
                      ", but the original cannot be deleted: it stays in " + shownFolder(ExtractFilePath(original)) +
                      ".\r\rThe copy is now the open archive.",
                  mtWarning, mbOK);
}

void TMainForm::FollowArchiveFile(const std::string& Name) {
  const std::string old = AnsiLowerCase(ArchiveName);
  ArchiveName = Name;
  // Every engine reads the file under its new name from now on, a copy's
  // source never again.
  if (IsZipFamily(ArchiveExt)) SetZipArchive(ZipBridge, ArchiveName);
  else ArcLister1->SetArchiveFile(ArchiveName);
  for (TFile& f : FileTable)
    if (AnsiLowerCase(f.VolumeName) == old) f.VolumeName = ArchiveName;
  ActiveFile1 = ArchiveName;
  UpdateHistoryMenu();
}
