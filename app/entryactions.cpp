// The main window's favourites, view, check-out and drop commands.
#include <algorithm>
#include <iterator>

#include "app/dragout.h"
#include "app/entryextract.h"
#include "app/favorites.h"
#include "app/utils.h"
#include "app/mainform.h"
#include "app/settings.h"
#include "app/zipaccess.h"
#include "archive/core/readerformats.h"
#include "controls/views/filedrag.h"
#include "dialogs/checkoutform.h"
#include "dialogs/dragform.h"
#include "dialogs/favoriteform.h"
#include "dialogs/viewform.h"

void TMainForm::WireEntryCommands() {
  ToolButtons[2]->OnClick = [this](TObject* S) { FavoritesButtonClick(S); };
  ToolButtons[8]->OnClick = [this](TObject* S) { ViewClick(S); };
  ToolButtons[11]->OnClick = [this](TObject* S) { CheckoutFClick(S); };
  FileDrag1 = new TFileDrag(this);
  FileDrag1->SetName("FileDrag1");
  FileDrag1->OnDrop = [this](TObject*) {
    std::vector<std::string> names;
    for (int i = 0; i < FileDrag1->Files()->Count(); ++i) names.push_back(FileDrag1->Files()->Strings(i));
    FileDrag1Drop(names);
  };
  FileDrag1->SetEnableDrop(true);
}

// With no archive open, only a single dropped file whose lowercased extension names a reader
// format is opened. Several files or an unknown extension do nothing. With an archive open, the
// names go to the drop form, after the warning for a nested copy.
void TMainForm::FileDrag1Drop(const std::vector<std::string>& Names) {
  if (Names.empty()) return;
  if (ArchiveName.empty()) {
    const std::string ext = AnsiLowerCase(ExtractFileExt(Names.front()));
    if (Names.size() != 1 || !FindReaderFormat(ext)) return;
    if (OpenArchiveFile(Names.front())) FillFileList();
    return;
  }
  if (!ConfirmNestedEdit()) return;
  // The form is made once and reused, so each drop replaces the Dropped list on the same form.
  if (!DragForm) DragForm = new TDragForm(this);
  DragForm->Dropped = Names;
  DragForm->Show();
}

void TMainForm::FavoritesButtonClick(TObject*) {
  if (!FavoriteForm) FavoriteForm = new TFavoriteForm(this);
  FavoriteForm->Show();
}

// Does nothing with no archive or an empty list. When ShowViewDialog is 1 the user picks the mode
// in the form. Otherwise the stored Viewer path and last mode are applied and the view runs
// without the dialog.
void TMainForm::ViewClick(TObject*) {
  if (ArchiveName.empty() || FileCount == 0) return;
  if (!ViewForm) ViewForm = new TViewForm(this);
  if (!ViewForm->PickEntry()) {
    AppMessageBox("No file selected for viewing.", mtInformation, mbOK);
    return;
  }
  if (ShowViewDialog == 1) {
    ViewForm->Show();
    return;
  }
  ViewForm->ViewerPath->SetText(Viewer);
  TRadioButton* modes[3] = {ViewForm->AssocRadio, ViewForm->InternalRadio, ViewForm->ViewerRadio};
  // LastViewMode picks one of the three radio buttons, and a value above 2 falls back to the
  // first.
  modes[LastViewMode <= 2 ? LastViewMode : 0]->SetChecked(true);
  // Runs the form's own view action, so the checked mode and Viewer path take effect as if its
  // button were pressed.
  ViewForm->ViewButtClick(this);
}

void TMainForm::CheckoutFClick(TObject*) {
  if (ArchiveName.empty()) return;
  if (!CheckOutForm) CheckOutForm = new TCheckOut(this);
  CheckOutForm->Show();
}

// Extracts one entry into the temporary folder, without its folders and overwriting any older
// copy. It is then opened as a nested archive when its format opens entries, and handed to the
// view form otherwise. OperationFailed is reset so that an earlier run's failure is not read as
// this one's.
void TMainForm::OpenFileEntry(const TFile& F) {
  OperationFailed = 0;
  const std::string temp = EnsureTempFolder();
  // Zip-family encrypted entries need a password first. It is kept in ZipPassword for later opens,
  // and an empty answer abandons the open.
  if (F.Encrypted && !IsReaderFormat(ArchiveExt) && ZipPassword.empty()) {
    ZipPassword = AskZipExtractPassword(ZipBridge, ShownRowName(F));
    if (ZipPassword.empty()) return;
  }
  TEntryExtract job;
  job.Specs = {EntrySpec(F)};
  job.Folder = temp;
  job.FolderNames = false;
  job.Overwrite = true;
  job.Password = ZipPassword;
  FileList->SetEnabled(false);
  const int failures = ExtractEntries(ZipBridge, job);
  FileList->SetEnabled(true);
  // FolderNames is false, so the entry lands directly in the temporary folder, which is where
  // ExtractedFile looks for it.
  const std::string file = ExtractedFile(temp, F.Name, F.RealName);
  // An empty file name with no failure means the entry came out under a real name that has no
  // short ANSI form. That file is deleted and the user is told why.
  if (file.empty() && failures == 0 && !OperationFailed) {
    RefuseUncarriedName(temp, F.RealName);
    return;
  }
  // The file is remembered before the checks, so even a partial file is deleted when the archive
  // closes.
  RememberTempFile(file);
  // A copy an earlier open left in Temp is not this entry.
  if (failures != 0 || OperationFailed || !FileExists(file)) {
    // A refused password has said so already.
    if (!OperationFailed) ShowNotExtracted(ShownEntryName(F.Name, F.RealName));
    return;
  }
  const std::string ext = AnsiLowerCase(ExtractFileExt(F.Name));
  if (const TReaderFormat* format = FindReaderFormat(ext); format && format->OpensEntry) {
    // The copy stays on the list of Temp files, so that closing the nested
    // archive removes it; it never enters the recent list.
    const std::string parent = ArchiveName;
    // HistoryOpening and LastOpenDir are put back to their earlier values whether or not the open
    // succeeds.
    const int was = HistoryOpening;
    HistoryOpening = 1;
    // Nor does the temporary folder become the folder the open dialog
    // starts in.
    const std::string lastOpenDir = LastOpenDir;
    const bool opened = OpenArchiveFile(file);
    LastOpenDir = lastOpenDir;
    HistoryOpening = was;
    // FNestedCopy and FNestedParent mark the open archive as a temporary copy, which
    // ConfirmNestedEdit checks before any change.
    if (opened) {
      FNestedCopy = ArchiveName;
      FNestedParent = parent;
      FillFileList();
    }
    return;
  }
  if (!ViewForm) ViewForm = new TViewForm(this);
  ViewForm->OpenDocument(file, F.Name, F.RealName);
}

// Returns true at once unless the open archive is the nested copy, compared case-insensitively.
// Otherwise the user is asked, and only Yes lets the change go ahead.
bool TMainForm::ConfirmNestedEdit() {
  if (FNestedCopy.empty() || ArchiveName.empty() || !SameText(ArchiveName, FNestedCopy)) return true;
  // Nothing writes the copy back into its parent, and closing the archive
  // deletes the copy: the change would be lost without a word.
  const TShownName copy = ShownPath(ArchiveName), parent = ShownPath(FNestedParent);
  return AppMessageBox(copy.FilePart() + " was opened from inside " + parent +
                           ".\r\rChanges are made only to its copy in the temporary folder (" + copy +
                           "), not to " + parent.FilePart() +
                           ", and the copy is deleted when the archive is closed.\r\rChange the copy anyway?",
                       mtWarning, mbYes | mbNo) == mrYes;
}
