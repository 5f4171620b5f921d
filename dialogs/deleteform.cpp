/*
 * Deletes entries from the open archive in one of three modes: the whole archive, the rows
 * selected in the main list, or the rows whose names match a typed mask. FormShow enables and
 * picks a mode from the shared list state (FileTable, the selection, ArchiveExt), and typing a
 * mask switches to the mask mode. On Delete, DeleteSpecs turns the mode into entry specifications
 * through PickedEntries, then the Zip family goes through the main window's Zip bridge and the
 * formats with their own writer go through that writer switched to delete. The dialog then closes
 * and the archive list is reloaded.
 */
#include "dialogs/deleteform.h"

#include "app/addactions.h"
#include "app/entrytable.h"
#include "app/appstate.h"
#include "app/entryextract.h"
#include "app/operation.h"
#include "app/utils.h"
#include "app/zipaccess.h"
#include "archive/core/compbase.h"
#include "dialogs/controltable.h"
#include "framework/core/sysutils.h"

// Examples: ".TXT" becomes "*.txt"; "readme." becomes "readme.*"; "." becomes "*." at the first
// check and "*.*" at the second.
std::string DeleteMask(const std::string& Text) {
  std::string mask = Utf8LowerCase(Text);
  // An empty field stays empty, which PickedEntries treats as matching nothing.
  if (mask.empty()) return mask;
  if (mask.front() == '.') mask = "*" + mask;
  if (mask.back() == '.') mask += "*";
  return mask;
}

TDeleteForm::TDeleteForm(TComponent* AOwner) : TForm(AOwner, "TDeleteForm") {
  SetName("DeleteForm");
  SetCaption("Delete");
  SetBorderStyle(bsDialog);
  SetClientWidth(261);
  SetClientHeight(104);
  SetKeyPreview(true);
  BuildControlTable(this, {
      {"DeleteModeGroup", TControlKind::Group, " Files ", 8, 4, 165, 92},
      {"DeleteEntire", TControlKind::Radio, "&Entire archive", 10, 18, 150, 18, "DeleteModeGroup"},
      {"SelectedFiles", TControlKind::Radio, "&Selected files", 10, 40, 150, 18, "DeleteModeGroup"},
      {"CFiles", TControlKind::Radio, "&Files:", 10, 63, 50, 18, "DeleteModeGroup"},
      {"FileSpec", TControlKind::EditX, "", 62, 61, 95, 21, "DeleteModeGroup"},
      {"DeleteButt", TControlKind::DefaultButton, "Delete", 182, 10, 72, 25},
      {"CancelButt", TControlKind::CancelButton, "&Cancel", 182, 40, 72, 25},
      {"HelpButt", TControlKind::Button, "&Help", 182, 70, 72, 25},
  });
  DeleteModeGroup = Ctl<TGroupBox>(this, "DeleteModeGroup");
  DeleteEntire = Ctl<TRadioButton>(this, "DeleteEntire");
  SelectedFiles = Ctl<TRadioButton>(this, "SelectedFiles");
  CFiles = Ctl<TRadioButton>(this, "CFiles");
  FileSpec = Ctl<TEditX>(this, "FileSpec");
  DeleteButt = Ctl<TButton>(this, "DeleteButt");
  CancelButt = Ctl<TButton>(this, "CancelButt");
  HelpButt = Ctl<TButton>(this, "HelpButt");

  OnShow = [this](TObject*) { FormShow(); };
  CloseLikeMainDialog(this);
  // Choosing "Files:" moves the caret straight into the mask field.
  CFiles->OnClick = [this](TObject*) {
    if (FileSpec->CanFocus()) FileSpec->SetFocus();
  };
  // Typing a mask selects "Files:", so the mask is what PickedEntries uses.
  FileSpec->OnChange = [this](TObject*) { CFiles->SetChecked(true); };
  DeleteButt->OnClick = [this](TObject* S) { DeleteButtClick(S); };
  CancelButt->OnClick = [this](TObject*) { Close(); };
  HelpButt->OnClick = [](TObject*) { OpenHelpTopic("deletefiles.html"); };
}

void TDeleteForm::FormShow() {
  CentreOnMainWindow(this);
  // The mask is cleared before the mode is chosen below, so the mode set at the end of this method
  // is the one that stands.
  FileSpec->SetText("");
  EnableMainWindow(false);
  const std::vector<int> rows = SelectedEntryRows();
  // Selected files counts only when the first selected row exists in FileTable and is not the
  // parent ("..") row.
  const bool selectable = !rows.empty() && size_t(rows.front()) < FileTable.size() &&
                          !IsParentRecord(FileTable[size_t(rows.front())]);
  // The whole-archive mode is offered for every format except ".lzh" and ".bh".
  const bool entire = !(ArchiveExt == ".lzh" || ArchiveExt == ".bh");
  DeleteEntire->SetEnabled(entire);
  SelectedFiles->SetEnabled(selectable);
  // Preference order: selected rows, then the whole archive, then the mask.
  if (selectable) SelectedFiles->SetChecked(true);
  else if (entire) DeleteEntire->SetChecked(true);
  else CFiles->SetChecked(true);
  if (DeleteButt->CanFocus()) DeleteButt->SetFocus();
}

// A checked but disabled radio (an .lzh or .bh archive) never means the whole archive.
bool TDeleteForm::DeletesEntire() { return DeleteEntire->Checked() && DeleteEntire->Enabled(); }

std::vector<const TFile*> TDeleteForm::PickedEntries() {
  std::vector<const TFile*> picked;
  const std::string mask = DeleteMask(FileSpec->TextUtf8());
  const bool byMask = CFiles->Checked();
  // Mask mode with an empty mask picks nothing, so no specs are built and nothing is deleted.
  if (byMask && mask.empty()) return picked;
  for (const TFile& f : FileTable) {
    if (IsParentRecord(f)) continue;
    // In mask mode only the mask decides; otherwise a row counts when its Selected field is
    // nonzero.
    if (byMask ? RowMatchesMask(f, mask) : f.Selected != 0) picked.push_back(&f);
  }
  return picked;
}

std::vector<std::string> TDeleteForm::DeleteSpecs() {
  // The whole archive, whichever folder level the list shows.
  if (DeletesEntire()) return {"*.*"};
  // By the real names: two entries of one ANSI form are two entries.
  std::vector<std::string> specs;
  for (const TFile* f : PickedEntries()) specs.push_back(EntrySpec(*f));
  return specs;
}

void TDeleteForm::DeleteButtClick(TObject*) {
  SetBusyState(true);
  StartOperationLog();
  const std::vector<std::string> specs = DeleteSpecs();
  // Formats without a writer of their own go through the Zip bridge; errors it reports are shown
  // through ZipBridgeMessage.
  if (!IsCompressorFormat(ArchiveExt)) {
    if (!specs.empty()) DeleteZipEntries(MainZipBridge(), specs, [](int Code, const std::string& Text) {
        ZipBridgeMessage(MainZipBridge(), Code, Text);
      });
  } else if (!specs.empty()) {
    TCompBase* writer = CompressorFor(ArchiveExt);
    // RecurseDirs lets a folder's specification reach the entries below it.
    writer->RecurseDirs = true;
    writer->SetArchiveFile(ArchiveName);
    writer->FileSpec()->Clear();
    for (const std::string& s : specs) writer->FileSpec()->Add(s);
    // The log names each picked entry, with "*.*" after a folder row, since a folder stands for
    // its whole content.
    if (DeletesEntire()) LogLine("Deleting: *.*");
    else
      for (const TFile* f : PickedEntries()) LogLine("Deleting: " + f->Path + f->Name + (IsFolderRecord(*f) ? "*.*" : ""));
    // The writer is switched to delete only for this run and set back to add afterwards, so its
    // next user adds again.
    writer->Switch = TSwitch::swDelete;
    // A negative result from RunCompressor counts as a failed run.
    const bool done = RunCompressor(writer) >= 0;
    writer->Switch = TSwitch::swAdd;
    if (!done)
      AppMessageBox("Deleting from " + ShownPath(ArchiveName) + " did not run to its end.\rSee View Last Output for the reasons.",
                    mtError, mbOK);
  }
  // Closing runs the OnClose from CloseLikeMainDialog, enabling the main window before the list is
  // reloaded.
  Close();
  ReloadAfterChange();
  SetBusyState(false);
}
