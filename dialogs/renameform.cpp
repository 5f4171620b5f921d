#include "dialogs/renameform.h"

#include "app/entrytable.h"
#include "app/appstate.h"
#include "app/zipaccess.h"
#include "dialogs/controltable.h"
#include "framework/core/sysutils.h"

bool EntryNameTaken(int Row, const std::string& NewName) {
  const std::string want = AnsiLowerCase(NewName);
  for (int r = 0; r < int(FileTable.size()); ++r)
    if (r != Row && AnsiLowerCase(FileTable[size_t(r)].Name) == want) return true;
  return false;
}

bool NameHoldsPath(const std::string& Name) {
  return Name.find_first_of("\\/:") != std::string::npos || Name == "." || Name == "..";
}

void RefusePathName(const std::string& Name) {
  AppMessageBox("The name " + Name + " holds a folder part; type a file name only.", mtError, mbOK);
}

bool RenameRefused(int Row, const std::string& NewName) {
  if (NameHoldsPath(NewName)) {
    RefusePathName(NewName);
    return true;
  }
  if (EntryNameTaken(Row, NewName)) {
    AppMessageBox("The file name " + NewName + " already exists.", mtError, mbOK);
    return true;
  }
  return false;
}

int RenameRowEntry(int Row, const std::string& NewName) {
  TFile& f = FileTable[size_t(Row)];
  const std::string old = f.FullName.empty() ? AnsiToUtf8(f.Path + f.Name) : f.FullName;
  const std::string folder = old.substr(0, old.rfind('\\') + 1);
  RefreshZipArchive(MainZipBridge(), ArchiveName);
  const int result = RenameZipEntry(MainZipBridge(), old, folder + AnsiToUtf8(NewName), f.FileDate);
  if (result == 0) f.Name = NewName;
  return result;
}

TRenameFForm::TRenameFForm(TComponent* AOwner) : TForm(AOwner, "TRenameFForm") {
  SetName("RenameFForm");
  SetCaption("Rename");
  SetBounds(0, 0, 360, 110);
  SetKeyPreview(true);
  BuildControlTable(this, {
      {"FileNameL", TControlKind::Label, "File &name:", 8, 12, 80, 14},
      {"FileName", TControlKind::EditX, "", 8, 30, 250, 21},
      {"OKButton", TControlKind::DefaultButton, "OK", 268, 8, 75, 25},
      {"CancelButton", TControlKind::CancelButton, "Cancel", 268, 38, 75, 25},
  });
  FileName = Ctl<TEditX>(this, "FileName");
  OKButton = Ctl<TButton>(this, "OKButton");
  CancelButton = Ctl<TButton>(this, "CancelButton");
  OnShow = [this](TObject*) {
    CentreOnMainWindow(this);
    FormShow();
  };
  OnKeyPress = [this](TObject*, char& Key) {
    if (Key == 27) Close();
  };
  OKButton->OnClick = [this](TObject* S) { OKClick(S); };
  CancelButton->OnClick = [this](TObject*) { Close(); };
}

void TRenameFForm::FormShow() {
  FRow = -1;
  for (int r : SelectedEntryRows())
    if (r >= 0 && r < int(FileTable.size())) {
      FRow = r;
      break;
    }
  FileName->SetText(FRow >= 0 ? FileTable[size_t(FRow)].Name : std::string());
  if (FileName->CanFocus()) FileName->SetFocus();
}

void TRenameFForm::OKClick(TObject*) {
  const std::string name = FileName->Text();
  if (RenameRefused(FRow, name)) return;
  if (FRow >= 0 && MainWindow() && !name.empty() && name != FileTable[size_t(FRow)].Name) {
    // The table keeps the old name when the archive kept it.
    const int result = RenameRowEntry(FRow, name);
    if (result != 0) AppMessageBox(RenameZipEntryFailedText(result), mtCustom, mbOK);
    RefreshArchiveList();
  }
  Close();
}
