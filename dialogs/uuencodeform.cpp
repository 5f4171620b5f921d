/*
 * Collects a source archive, a destination file, an encoding method, a volume size and a
 * decode-table option, then hands them to the encoder that CompressorFor(".uue") returns and runs
 * it. FormShow fills both paths from the listed archive or the open zip. Picking a method swaps
 * the destination's extension, and Browse replaces only its folder. OKClick first checks that the
 * destination can be written, then configures the encoder, closes the dialog, runs the encoder and
 * reports the outcome through OperationFailed.
 */
#include "dialogs/uuencodeform.h"

#include "app/addactions.h"
#include "app/appstate.h"
#include "archive/formats/uue/uuencode.h"
#include "archive/lister/arclister.h"
#include "controls/views/browsedr.h"
#include "dialogs/controltable.h"
#include "framework/core/sysutils.h"

// Index is SpanningMode's item index, and the table follows the combo's order: index 0 ("No
// spanning") gives 0 and index 3 ("1.0 MB") gives 1024. Any index outside 0..7, including -1 when
// nothing is selected, gives 0.
int UUVolumeKBytes(int Index) {
  static const int KBytes[] = {0, 100, 500, 1024, 1229, 1434, 1741, 2048};
  return Index >= 0 && Index < 8 ? KBytes[Index] : 0;
}

bool CanCreateFile(const std::string& Name) {
  // An existing file is the user's: it is opened without truncating it and
  // never removed.
  HANDLE h = CreateFileA(Name.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h != INVALID_HANDLE_VALUE) {
    CloseHandle(h);
    return true;
  }
  // Any failure other than a missing file, such as denied access or a missing folder, means the
  // name cannot be written.
  if (GetLastError() != ERROR_FILE_NOT_FOUND) return false;
  // CREATE_NEW fails if a file of that name appeared after the first check, so this branch never
  // overwrites a file.
  h = CreateFileA(Name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  CloseHandle(h);
  // The trial file is removed so the check leaves no empty file behind.
  DeleteFile(Name);
  return true;
}

TUUEncodeForm::TUUEncodeForm(TComponent* AOwner) : TForm(AOwner, "TUUEncodeForm") {
  SetName("UUEncodeForm");
  SetCaption("UUEncode / XXEncode");
  SetBounds(0, 0, 430, 232);
  SetBorderIcons(biSystemMenu);
  SetKeyPreview(true);
  BuildControlTable(this, {
      {"SourceL", TControlKind::Label, "&Source file:", 8, 10, 100, 14},
      {"SourceFile", TControlKind::EditX, "", 8, 26, 300, 21},
      {"DestL", TControlKind::Label, "&Destination file:", 8, 54, 100, 14},
      {"DestFile", TControlKind::EditX, "", 8, 70, 276, 21},
      {"Browse", TControlKind::Button, "...", 286, 70, 22, 21},
      {"CheckBox1", TControlKind::Check, "Write Decode Table To File", 8, 150, 220, 18},
      {"SpanL", TControlKind::Label, "S&panning size:", 8, 176, 100, 14},
      {"SpanningMode", TControlKind::Combo, "", 110, 172, 120, 21},
      {"OKButton", TControlKind::DefaultButton, "&OK", 340, 8, 75, 25},
      {"CancelButton", TControlKind::CancelButton, "&Cancel", 340, 38, 75, 25},
  });
  SourceFile = Ctl<TEditX>(this, "SourceFile");
  SourceFile->SetReadOnly(true);
  DestFile = Ctl<TEditX>(this, "DestFile");
  Browse = Ctl<TButton>(this, "Browse");
  CheckBox1 = Ctl<TCheckBox>(this, "CheckBox1");
  SpanningMode = Ctl<TComboBox>(this, "SpanningMode");
  SpanningMode->SetStyle(csDropDownList);
  for (const char* s : {"No spanning", "100 kbytes", "500 kbytes", "1.0 MB", "1.2 MB", "1.4 MB", "1.7 MB", "2.0 MB"})
    SpanningMode->Items()->Add(s);
  OKButton = Ctl<TButton>(this, "OKButton");
  CancelButton = Ctl<TButton>(this, "CancelButton");
  // The radio group is built by hand rather than through the control table. Item 0 is UUencode and
  // item 1 is XXencode, the indexes that RadioGroup1Click and OKClick test.
  RadioGroup1 = new TRadioGroup(this);
  RadioGroup1->SetName("RadioGroup1");
  RadioGroup1->SetParent(this);
  RadioGroup1->SetBounds(8, 98, 300, 44);
  RadioGroup1->SetCaption(" Encode Method ");
  RadioGroup1->SetColumns(2);
  RadioGroup1->Items()->Add("UUencode");
  RadioGroup1->Items()->Add("XXencode");

  OnShow = [this](TObject*) { FormShow(); };
  OnKeyPress = [this](TObject*, char& Key) {
    if (Key == 27) Close();
  };
  RadioGroup1->OnClick = [this](TObject* S) { RadioGroup1Click(S); };
  Browse->OnClick = [this](TObject* S) { BrowseClick(S); };
  OKButton->OnClick = [this](TObject* S) { OKClick(S); };
  CancelButton->OnClick = [this](TObject*) { Close(); };
}

void TUUEncodeForm::FormShow() {
  RadioGroup1->SetItemIndex(0);
  CentreOnMainWindow(this);
  if (OKButton->CanFocus()) OKButton->SetFocus();
  // A listed archive is filled in first and an open .zip or .exe then replaces it, so the open
  // archive wins when both exist.
  if (!ListedArchiveFile().empty()) {
    SourceFile->SetText(ListedArchiveFile());
    DestFile->SetText(ChangeFileExt(SourceFile->Text(), ".uue"));
  }
  if (ArchiveExt == ".zip" || ArchiveExt == ".exe") {
    SourceFile->SetText(ArchiveName);
    DestFile->SetText(ChangeFileExt(ArchiveName, ".uue"));
  }
  SpanningMode->SetItemIndex(0);
  CheckBox1->SetChecked(false);
}

void TUUEncodeForm::RadioGroup1Click(TObject*) {
  // ChangeFileExt replaces whatever extension the destination has. For example, "c:\out\a.uue"
  // becomes "c:\out\a.xxe" when item 1 is picked.
  DestFile->SetText(ChangeFileExt(DestFile->Text(), RadioGroup1->ItemIndex() == 1 ? ".xxe" : ".uue"));
}

void TUUEncodeForm::BrowseClick(TObject*) {
  std::string folder = ExtractFilePath(DestFile->Text());
  // A root such as "c:\" (3 characters) keeps its backslash, while a longer folder drops it:
  // "c:\data\" becomes "c:\data".
  if (folder.size() > 3) folder = ExcludeTrailingBackslash(folder);
  TBrowseDirectoryDlg dlg(nullptr);
  dlg.Options = 1 << bfDirectoriesOnly;
  dlg.SetSelection(folder);
  if (!dlg.Execute()) return;
  DestFile->SetText(IncludeTrailingBackslash(dlg.Selection()) + ExtractFileName(DestFile->Text()));
}

// The dynamic_cast yields null when no compressor is registered for ".uue" or when it is not a
// TUUEncode.
TUUEncode* TUUEncodeForm::Encoder() { return dynamic_cast<TUUEncode*>(CompressorFor(".uue")); }

void TUUEncodeForm::OKClick(TObject*) {
  TUUEncode* encoder = Encoder();
  if (!encoder) return;
  // OperationFailed is reset before the run, because the encoder's events may set it while it
  // runs.
  OperationFailed = 0;
  const std::string dest = DestFile->Text();
  // Nothing is tried where nothing can be written: the user picks another
  // place.
  if (!CanCreateFile(dest)) {
    OperationFailed = 1;
    AppMessageBox("Can't create file: " + dest, mtError, mbOK);
    return;
  }
  encoder->SetArchiveFile(SourceFile->Text());
  encoder->SetOutFilename(dest);
  encoder->KBytesPerVolume = UUVolumeKBytes(SpanningMode->ItemIndex());
  encoder->WriteTableToFile = CheckBox1->Checked();
  // The wait cursor stays on through Close and the whole run, and it is restored only once
  // RunCompressor returns.
  const HCURSOR old = ::SetCursor(::LoadCursor(nullptr, IDC_WAIT));
  encoder->SetCompressMethod(RadioGroup1->ItemIndex() == 1 ? TCompressMethod::cmXXEncode
                                                          : TCompressMethod::cmUUEncode);
  // Every field has already been read into the encoder, so closing the dialog before the run loses
  // nothing.
  Close();
  StartOperationLog();
  std::string reason;
  const int written = RunCompressor(encoder, &reason);
  ::SetCursor(old);
  // A run that writes fewer than one file counts as failed even when no event marked it.
  if (written < 1) OperationFailed = 1;
  if (OperationFailed == 0)
    AppMessageBox("Archive encoded as " + encoder->OutFilename() + ".", mtInformation, mbOK);
  else
    AppMessageBox("Archive not encoded: " + (reason.empty() ? std::string("it was interrupted.") : reason), mtError,
                  mbOK);
}
