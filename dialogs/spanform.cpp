/*
 * Two windows that convert Zip archives through a Zip bridge of their own: the read form joins a
 * spanned set into one file, and the write form, derived from it, splits one archive into volumes
 * of a chosen size. The write form reuses the base layout and handlers but changes captions,
 * default target, height and browse titles, and overrides FormShow and OKButtClick, which the
 * base's event lambdas call virtually. OK is enabled only while the source exists and the target
 * differs. An OK checks the extension and the spanned state, disables the inputs, closes the
 * window, runs the conversion and reports the outcome in a box whose text LastMessage also keeps.
 */
#include "dialogs/spanform.h"

#include "app/appstate.h"
#include "app/zipaccess.h"
#include "dialogs/controltable.h"
#include "framework/core/sysutils.h"

TReadSpanForm::TReadSpanForm(TComponent* AOwner, const char* ClassName) : TForm(AOwner, ClassName) {
  // Drops the leading "T", so "TReadSpanForm" becomes "ReadSpanForm" and the write form's
  // "TWriteSpanForm" becomes "WriteSpanForm".
  SetName(ClassName + 1);
  SetCaption("Read disk span...");
  SetBounds(0, 0, 420, 200);
  SetBorderStyle(bsDialog);
  SetKeyPreview(true);
  BuildControlTable(this, {
      {"FromArcL", TControlKind::Label, "&Spanned archive to convert:", 8, 8, 300, 14},
      {"FromArc", TControlKind::LinkEdit, "", 8, 24, 324, 21},
      {"ToArcL", TControlKind::Label, "Put the converted &single archive here:", 8, 50, 300, 14},
      {"ToArc", TControlKind::LinkEdit, "", 8, 66, 324, 21},
      {"Explain", TControlKind::Label,
       "Converts a spanned archive to a single file.\rIf there are more than one disks in that set, please "
       "\rselect the last archive of that set.",
       8, 92, 300, 42},
      {"OKButt", TControlKind::DefaultButton, "OK", 340, 24, 70, 24},
      {"CancelButt", TControlKind::CancelButton, "&Cancel", 340, 54, 70, 24},
  });
  FromArc = Ctl<TLinkEditX>(this, "FromArc");
  ToArc = Ctl<TLinkEditX>(this, "ToArc");
  OKButt = Ctl<TButton>(this, "OKButt");
  CancelButt = Ctl<TButton>(this, "CancelButt");
  ProgressBar1 = new TProgressBar(this);
  ProgressBar1->SetName("ProgressBar1");
  ProgressBar1->SetParent(this);
  ProgressBar1->SetBounds(8, 138, 400, 16);
  OpenDialog1 = new TOpenDialog(this);
  OpenDialog1->Filter = "ZIP files|*.zip";
  ZipBridge1 = CreateZipBridge(
      this, [this](int ErrCode, const std::string& Message) { ZipBridgeMessage(ZipBridge1, ErrCode, Message); },
      "ZipBridge1");

  // FormShow is virtual, so for a write form this runs its override.
  OnShow = [this](TObject*) { FormShow(); };
  OnKeyPress = [this](TObject*, char& Key) {
    if (Key == 27) Close();
  };
  FromArc->OnChange = [this](TObject*) { FromArcChange(); };
  // Both edits run the same check, since either one can make OK valid or invalid.
  ToArc->OnChange = [this](TObject*) { FromArcChange(); };
  FromArc->OnButtonClick = [this](TObject*) { Browse(FromArc, "Locate spanned archive...", true); };
  ToArc->OnButtonClick = [this](TObject*) { Browse(ToArc, "Where to put converted archive...", false); };
  OKButt->OnClick = [this](TObject*) { OKButtClick(); };
  CancelButt->OnClick = [this](TObject*) { Close(); };
}

void TReadSpanForm::FormShow() {
  // Enables again the controls an earlier OK disabled.
  for (TWinControl* c : std::initializer_list<TWinControl*>{FromArc, ToArc, OKButt, CancelButt}) c->SetEnabled(true);
  // Each class keeps its own height: 139 for reading, 163 for writing.
  SetClientHeight(FClientHeight);
  CentreOnMainWindow(this);
  FromArc->SetText(ArchiveName);
  ToArc->SetText(FDefaultTarget);
  FromArc->SetFocus();
  FromArcChange();
}

void TReadSpanForm::FromArcChange() {
  OKButt->SetEnabled(FileExists(FromArc->Text()) && !ToArc->Text().empty() &&
                     AnsiLowerCase(FromArc->Text()) != AnsiLowerCase(ToArc->Text()));
}

void TReadSpanForm::Browse(TEditX* Edit, const std::string& Title, bool MustExist) {
  OpenDialog1->Title = Title;
  OpenDialog1->Options = ofHideReadOnly | ofPathMustExist | ofShareAware | ofEnableSizing |
                         (MustExist ? ofFileMustExist : TOpenOptions(0));
  OpenDialog1->InitialDir = ExtractFilePath(Edit->Text());
  if (!OpenDialog1->Execute()) return;
  std::string name = OpenDialog1->FileName;
  // A bare target such as "backup" becomes "backup.zip", while a name with any extension is kept
  // as typed.
  if (!MustExist && ExtractFileExt(name).empty()) name += ".zip";
  Edit->SetText(name);
}

void TReadSpanForm::Report(const std::string& Text, bool Error) {
  LastMessage = Text;
  AppMessageBox(Text, Error ? mtError : mtInformation, mbOK);
}

bool TReadSpanForm::ZipNameChecked() {
  // Checks the typed extension only, compared lower-cased.
  if (AnsiLowerCase(ExtractFileExt(FromArc->Text())) == ".zip") return true;
  Report("The is not ZIP archive (this operation can only be done on ZIP files).", true);
  return false;
}

void TReadSpanForm::OKButtClick() {
  if (!ZipNameChecked()) return;
  const std::string from = FromArc->Text();
  if (!ZipIsSpanned(ZipBridge1, from)) {
    Report("The file to convert is not a spanned archive.", true);
    return;
  }
  // Disabled and closed before the conversion, which runs only after the window has closed.
  for (TWinControl* c : std::initializer_list<TWinControl*>{FromArc, ToArc, OKButt}) c->SetEnabled(false);
  Close();
  std::string out = ToArc->Text();
  // Success is what the join returned and a file that is there, not merely
  // a name left in the output.
  const int result = ReadSpanned(ZipBridge1, from, out);
  if (result == 0 && !out.empty() && FileExists(out)) Report("File " + out + " successfully created.", false);
  else Report("Creation failed.", true);
}

TWriteSpanForm::TWriteSpanForm(TComponent* AOwner) : TReadSpanForm(AOwner, "TWriteSpanForm") {
  SetCaption("Write disk span...");
  // Replaces the base default target and height before FormShow reads them.
  FDefaultTarget = "c:\\Spanned.zip";
  FClientHeight = 163;
  SpanningMode = new TComboBox(this);
  SpanningMode->SetName("SpanningMode");
  SpanningMode->SetParent(this);
  SpanningMode->SetBounds(120, 92, 120, 21);
  SpanningMode->SetStyle(csDropDownList);
  // The order of these items matches the Kb table in VolumeSize, index for index.
  for (const char* i : {"Automatic", "100 kb", "500 kb", "720 kb", "1200 kb", "1400 kb", "1700 kb", "2000 kb", "2800 kb"})
    SpanningMode->Items()->Add(i);
  auto* label = new TLabel(this);
  label->SetParent(this);
  label->SetCaption("S&panning size:");
  label->SetBounds(8, 95, 110, 14);
  // The labels keep their laid-out room: fitted to the text, the last
  // letters are cut off where the text draws wider than it measures.
  for (const char* name : {"FromArcL", "ToArcL", "Explain"}) Ctl<TLabel>(this, name)->SetAutoSize(false);
  Ctl<TLabel>(this, "FromArcL")->SetCaption("&Single archive to span:");
  Ctl<TLabel>(this, "ToArcL")->SetCaption("Location of the spanned files:");
  auto* explain = Ctl<TLabel>(this, "Explain");
  explain->SetCaption("Converts a single archive to an archive spanned across multiple disks.");
  explain->SetBounds(8, 118, 400, 14);
  ProgressBar1->SetTop(142);
  // Rebinds the browse buttons so the titles fit the write direction.
  FromArc->OnButtonClick = [this](TObject*) { Browse(FromArc, "Locate single archive...", true); };
  ToArc->OnButtonClick = [this](TObject*) { Browse(ToArc, "Where to put spanned archive(s)...", false); };
}

void TWriteSpanForm::FormShow() {
  TReadSpanForm::FormShow();
  SpanningMode->SetItemIndex(0);
}

int TWriteSpanForm::VolumeSize(int ItemIndex) {
  static const int Kb[9] = {0, 100, 500, 720, 1200, 1400, 1700, 2000, 2800};
  // Index 3 gives 720 × 1024 = 737280 bytes. "Automatic", no selection (-1) or any index past the
  // table gives 0.
  return ItemIndex > 0 && ItemIndex < 9 ? Kb[ItemIndex] * 1024 : 0;
}

void TWriteSpanForm::OKButtClick() {
  if (!ZipNameChecked()) return;
  const std::string from = FromArc->Text();
  if (ZipIsSpanned(ZipBridge1, from)) {
    Report("The file to convert is already spanned archive.", true);
    return;
  }
  for (TWinControl* c : std::initializer_list<TWinControl*>{FromArc, ToArc, OKButt}) c->SetEnabled(false);
  Close();
  // The volume size comes from the selection made after FormShow reset it to "Automatic".
  LastResult = WriteSpanned(ZipBridge1, from, ToArc->Text(), VolumeSize(SpanningMode->ItemIndex()));
  if (LastResult == 0) Report("File " + from + " successfully spanned.", false);
  else Report("Creation failed.", true);
}
