// The archive commands of the main window that open a dialog.
#include "app/mainform.h"
#include "dialogs/extractform.h"
#include "dialogs/msgform.h"

void TMainForm::ExtractButtonClick(TObject*) {
  if (ArchiveName.empty()) return;
  // The command is there to click: it says why it does nothing.
  if (FileCount == 0) {
    AppMessageBox("There are no files here to extract.", mtInformation, mbOK);
    return;
  }
  const std::vector<int> rows = SelectedRows();
  if (rows.size() == 1 && IsParentRecord(FileTable[size_t(rows.front())])) {
    AppMessageBox("No file selected for extracting.", mtInformation, mbOK);
    return;
  }
  if (!ExtractForm) {
    ExtractForm = new TExtractForm(this);
  }
  ExtractForm->Show();
}

void TMainForm::ViewLastOutputClick(TObject*) { MsgForm()->ShowModal(); }
