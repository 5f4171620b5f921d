#include "dialogs/renameform.h"

#include <algorithm>

#include "app/entrytable.h"
#include "app/appstate.h"
#include "app/entryextract.h"
#include "app/zipaccess.h"
#include "dialogs/controltable.h"
#include "framework/core/sysutils.h"

namespace {

// The real name of the row's entry, as stored ("\" separators).
std::string RowEntryName(const TFile& F) { return F.FullName.empty() ? AnsiToUtf8(F.Path + F.Name) : F.FullName; }

// A name as Windows takes it: case ignored, and each part without the
// trailing dots and blanks the system drops.
std::string WindowsKey(const std::string& Name) {
  std::string key;
  size_t from = 0;
  for (;;) {
    const size_t end = Name.find('\\', from);
    std::string part = Name.substr(from, end == std::string::npos ? std::string::npos : end - from);
    while (!part.empty() && (part.back() == '.' || part.back() == ' ')) part.pop_back();
    key += part;
    if (end == std::string::npos) break;
    key += '\\';
    from = end + 1;
  }
  return Utf8LowerCase(key);
}

}  // namespace

bool EntryNameTaken(int Row, const std::string& NewName) {
  if (Row < 0 || Row >= int(FileTable.size())) return false;
  // Every entry of the archive, also those the list does not show: two
  // names Windows takes as one file cannot both be extracted.
  const std::string old = RowEntryName(FileTable[size_t(Row)]);
  const std::string key = WindowsKey(old.substr(0, old.rfind('\\') + 1) + NewName);
  RefreshZipArchive(MainZipBridge(), ArchiveName);
  for (const std::string& name : ZipRealNames(MainZipBridge())) {
    if (name == old) continue;
    const std::string k = WindowsKey(name);
    // A folder of that name, stored or only on the way to other entries.
    if (k == key || (k.size() > key.size() && k.compare(0, key.size(), key) == 0 && k[key.size()] == '\\'))
      return true;
  }
  return false;
}

bool NameHoldsPath(const std::string& Name) {
  return Name.find_first_of("\\/:") != std::string::npos || Name == "." || Name == "..";
}

bool NameHoldsReserved(const std::string& Name) {
  if (Name.find_first_of("?*<>|\"") != std::string::npos) return true;
  return std::any_of(Name.begin(), Name.end(), [](char c) { return uint8_t(c) < 0x20; });
}

void RefusePathName(const std::string& Name) {
  AppMessageBox("The name " + Utf8ToAnsiSpelled(Name) + " holds a folder part; type a file name only.", mtError, mbOK);
}

bool RenameRefused(int Row, const std::string& NewName) {
  if (NameHoldsPath(NewName)) {
    RefusePathName(NewName);
    return true;
  }
  if (NameHoldsReserved(NewName)) {
    AppMessageBox("The name " + Utf8ToAnsiSpelled(NewName) +
                      " holds a character no file name may hold (? * < > | \" or a control character).",
                  mtError, mbOK);
    return true;
  }
  if (EntryNameTaken(Row, NewName)) {
    AppMessageBox("The file name " + Utf8ToAnsiSpelled(NewName) + " already exists.", mtError, mbOK);
    return true;
  }
  return false;
}

int RenameRowEntry(int Row, const std::string& NewName) {
  TFile& f = FileTable[size_t(Row)];
  const std::string old = RowEntryName(f);
  const std::string folder = old.substr(0, old.rfind('\\') + 1);
  RefreshZipArchive(MainZipBridge(), ArchiveName);
  const int result = RenameZipEntry(MainZipBridge(), old, folder + NewName, f.FileDate);
  if (result == 0) {
    f.Name = Utf8ToAnsi(NewName);
    f.RealName = Utf8BeyondAnsi(NewName);
    f.FullName = folder + NewName;
  }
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
  // The name as the list shows it, every character of it: the ANSI form
  // would write back others the user never touched.
  FileName->SetTextUtf8(FRow >= 0 ? StoredRowName(FileTable[size_t(FRow)]) : std::string());
  if (FileName->CanFocus()) FileName->SetFocus();
}

void TRenameFForm::OKClick(TObject*) {
  const std::string name = FileName->TextUtf8();
  if (RenameRefused(FRow, name)) return;
  if (FRow >= 0 && MainWindow() && !name.empty() && name != StoredRowName(FileTable[size_t(FRow)])) {
    // The table keeps the old name when the archive kept it.
    const int result = RenameRowEntry(FRow, name);
    if (result != 0) AppMessageBox(RenameZipEntryFailedText(result), mtCustom, mbOK);
    RefreshArchiveList();
  }
  Close();
}
