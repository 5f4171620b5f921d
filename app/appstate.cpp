/*
 * Connects the shared program state with the main window: each request forwards to MainForm and
 * does nothing, or answers false, null or empty, while MainForm is null. It also holds the opened
 * ".tgz" name, derives the user-facing archive name from it, and resets all open-archive state in
 * one place. The password and folder windows are created on first request and kept as the main
 * window's members.
 */
#include "app/appstate.h"

#include "app/cmdline.h"
#include "app/entrytable.h"
#include "app/mainform.h"
#include "app/operation.h"
#include "app/utils.h"
#include "dialogs/passwordform.h"
#include "dialogs/seldirform.h"
#include "archive/lister/arclister.h"

TForm* MainWindow() { return MainForm; }

void EnableMainWindow(bool Value) {
  if (MainForm) MainForm->SetEnabled(Value);
}

void ShowMainSelectionStatus() {
  if (MainForm) MainForm->ShowSelectionStatus();
}

std::vector<int> SelectedEntryRows() { return MainForm ? MainForm->SelectedRows() : std::vector<int>(); }

bool OpenArchive(const std::string& Name) { return MainForm && MainForm->OpenArchiveFile(Name); }

// Past this check MainForm exists, since OpenArchive answers false without it; the list is filled
// only after a successful open.
bool OpenAndListArchive(const std::string& Name) {
  if (!OpenArchive(Name)) return false;
  MainForm->FillFileList();
  return true;
}

void ListOpenArchive() {
  if (MainForm) MainForm->FillFileList();
}

void RefreshArchiveList() {
  if (MainForm) MainForm->RefreshClick(nullptr);
}

void CloseArchive() {
  if (MainForm) MainForm->CloseArchiveClick(nullptr);
}

void ReloadAfterChange() {
  if (MainForm) MainForm->ReloadAfterChange();
}

void ArchiveFileRenamed(const std::string& Name) {
  if (!MainForm) return;
  MainForm->FollowArchiveFile(Name);
  MainForm->ShowArchiveTitle();
}

void UpdateHistoryMenu() {
  if (MainForm) MainForm->UpdateHistoryMenu();
}

void ShowSelectButtons() {
  if (MainForm) MainForm->SelectButtonsClick(nullptr);
}

void StartOperationLog() {
  if (MainForm) MainForm->ViewLastOutput->SetEnabled(true);
  // The log is emptied even when no main window exists.
  ClearOperationLog();
}

TCompBase* CompressorFor(const std::string& Ext) { return MainForm ? MainForm->CompressorFor(Ext) : nullptr; }

// Calls the two-argument WriterFor with the window, not this function again.
TCompBase* WriterFor(const std::string& Ext) { return MainForm ? WriterFor(MainForm, Ext) : nullptr; }

TZipBridge* MainZipBridge() { return MainForm ? MainForm->ZipBridge : nullptr; }

std::string ListedArchiveFile() {
  return MainForm && MainForm->ArcLister1 ? MainForm->ArcLister1->ArchiveFile() : std::string();
}

TImageList* SystemSmallImages() { return MainForm ? MainForm->SmallSysImages : nullptr; }

TImageList* ToolbarImages() { return MainForm ? MainForm->MainToolbar.LargeImages : nullptr; }

TPasswordForm* MainPasswordForm() {
  if (!MainForm) return nullptr;
  // Created with the main window as owner and kept in its member, so each later call returns the
  // same window.
  if (!MainForm->PasswordForm1) MainForm->PasswordForm1 = new TPasswordForm(MainForm);
  return MainForm->PasswordForm1;
}

TSelDirForm* MainSelDirForm() {
  if (!MainForm) return nullptr;
  if (!MainForm->SelDirForm) MainForm->SelDirForm = new TSelDirForm(MainForm);
  return MainForm->SelDirForm;
}

void SetZipRunning(bool Running) {
  if (!MainForm) return;
  MainForm->FZipRunning = Running;
  // The cancel request is cleared both when a Zip run starts and when it ends, so a click left
  // over from one run does not stop the next.
  MainForm->FZipCancel = false;
}

bool ZipCancelRequested() { return MainForm && MainForm->FZipCancel; }

std::string OpenedTgzName;

std::string UserArchiveName() { return OpenedTgzName.empty() ? ArchiveName : OpenedTgzName; }

std::string ShownArchiveName() {
  const std::string name = UserArchiveName();
  // An empty name stays empty; otherwise the long path name is turned from UTF-8 into its ANSI
  // spelling.
  return name.empty() ? name : Utf8ToAnsiSpelled(LongPathNameUtf8(name));
}

void ClearOpenArchive() {
  ArchiveName.clear();
  OpenedTgzName.clear();
  ArchiveExt.clear();
  // The current folder goes back to the root, "\", the same value CreateNewArchive sets for a new
  // archive.
  CurrentFolder.assign(1, '\\');
  FileTable.clear();
  FileCount = 0;
  FolderList.clear();
  FolderCount = 0;
  FolderRealNames.clear();
  FolderFullNames.clear();
  FolderShownNames.clear();
}
