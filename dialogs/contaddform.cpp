/*
 * Runs the Add dialog, which compresses the files and folders listed in the list file into a
 * chosen archive. FormShow reads the names, derives a default target from the first name and the
 * first command-line switch, and sets the controls for that format. ChooseArchive and OpenTarget
 * change the target, and ApplyTargetFormat re-sets the action, level, password and spanning
 * controls to match its extension. OK hides the form and hands over to one of two paths:
 * AddWithWriter for CAB, LZH and BH, or AddZip, which runs one or more ZIP jobs. Both paths report
 * progress through LnEForm and put their outcome in AddResult (0 success, 1 failure or cancel).
 */
#include "dialogs/contaddform.h"

#include <algorithm>
#include <memory>

#include "app/addactions.h"
#include "app/cmdline.h"
#include "app/appstate.h"
#include "app/settings.h"
#include "app/utils.h"
#include "app/zipaccess.h"
#include "archive/core/compbase.h"
#include "dialogs/controltable.h"
#include "dialogs/lneform.h"
#include "dialogs/passwordform.h"
#include "framework/core/os.h"
#include "framework/core/sysutils.h"

namespace {

std::string StartFolder() {
  // Follows the Start-up base folder setting: 0 gives the program's folder, 2 the configured
  // folder, and any other value the last folder an archive was opened from.
  return StartUpBaseFolder == 0 ? ProgramFolder() : StartUpBaseFolder == 2 ? StartUpFolder : LastOpenDir;
}

}  // namespace

TContAddForm::TContAddForm(TComponent* AOwner) : TForm(AOwner, "TContAddForm") {
  SetName("ContAddForm");
  SetCaption("Add");
  SetBounds(0, 0, 452, 330);
  SetBorderStyle(bsDialog);
  SetKeyPreview(true);
  BuildControlTable(this, {
      {"Label1", TControlKind::Label, "", 10, 8, 420, 14},
      {"GroupBox1", TControlKind::Group, "A&dd to archive:", 8, 26, 430, 50},
      {"Edit1", TControlKind::EditX, "", 10, 20, 250, 21, "GroupBox1"},
      {"Button3", TControlKind::Button, "&New...", 266, 18, 75, 24, "GroupBox1"},
      {"Button4", TControlKind::Button, "&Open...", 346, 18, 75, 24, "GroupBox1"},
      {"Label2", TControlKind::Label, "Ac&tion:", 10, 86, 100, 14},
      {"ComboBox1", TControlKind::Combo, "", 10, 102, 200, 21},
      {"Label3", TControlKind::Label, "&Compression:", 230, 86, 100, 14},
      {"ComboBox2", TControlKind::Combo, "", 230, 102, 200, 21},
      {"CheckBox2", TControlKind::Check, "Include system and hidden files", 10, 134, 230, 18},
      {"CheckBox1", TControlKind::Check, "&Save full folder info", 10, 154, 230, 18},
      {"CheckBox3", TControlKind::Check, "Recursive (look in sub-folders)...", 10, 174, 230, 18},
      {"FlatButton1", TControlKind::FlatButton, "&Password...", 300, 150, 110, 24},
      {"GroupBox4", TControlKind::Group, "&Multiple disk s&panning ", 8, 198, 430, 80},
      {"ComboBox3", TControlKind::Combo, "", 10, 20, 140, 21, "GroupBox4"},
      {"Label4", TControlKind::Label, "&Max. Volume Size:", 160, 22, 110, 14, "GroupBox4"},
      {"EditX1", TControlKind::EditX, "", 272, 18, 100, 21, "GroupBox4"},
      {"Label5", TControlKind::Label, "bytes", 378, 22, 40, 14, "GroupBox4"},
      {"Label6", TControlKind::Label, "FREE on 1st disk:", 160, 50, 110, 14, "GroupBox4"},
      {"EditX2", TControlKind::EditX, "", 272, 46, 100, 21, "GroupBox4"},
      {"Label7", TControlKind::Label, "bytes", 378, 50, 40, 14, "GroupBox4"},
      {"Button1", TControlKind::DefaultButton, "OK", 276, 288, 75, 25},
      {"Button2", TControlKind::CancelButton, "Cancel", 360, 288, 75, 25},
  });
  Label1 = Ctl<TLabel>(this, "Label1");
  Edit1 = Ctl<TEditX>(this, "Edit1");
  EditX1 = Ctl<TEditX>(this, "EditX1");
  EditX2 = Ctl<TEditX>(this, "EditX2");
  ComboBox1 = Ctl<TComboBox>(this, "ComboBox1");
  ComboBox2 = Ctl<TComboBox>(this, "ComboBox2");
  ComboBox3 = Ctl<TComboBox>(this, "ComboBox3");
  CheckBox1 = Ctl<TCheckBox>(this, "CheckBox1");
  CheckBox2 = Ctl<TCheckBox>(this, "CheckBox2");
  CheckBox3 = Ctl<TCheckBox>(this, "CheckBox3");
  Button1 = Ctl<TButton>(this, "Button1");
  Button2 = Ctl<TButton>(this, "Button2");
  Button3 = Ctl<TButton>(this, "Button3");
  Button4 = Ctl<TButton>(this, "Button4");
  FlatButton1 = Ctl<TButton>(this, "FlatButton1");
  Edit1->SetReadOnly(true);
  // Drop-down lists allow no typed text, so each ItemIndex read later is one of the items that
  // were filled in.
  for (TComboBox* c : {ComboBox1, ComboBox2, ComboBox3}) c->SetStyle(csDropDownList);
  FlatButton1->OnClick = [this](TObject*) { PasswordClick(); };

  NewBox = new TOpenDialog(this);
  // The filter order (ZIP, CAB, LZH, BH) matches the extension table in ChooseArchive, which is
  // indexed by the chosen FilterIndex.
  NewBox->Filter = "ZIP files|*.zip|CAB files|*.cab|LHA (LZH) files|*.lzh|BH (Bh) files|*.bh";
  NewBox->Options = ofHideReadOnly | ofPathMustExist | ofEnableSizing;
  OpenBox = new TOpenDialog(this);
  OpenBox->Filter =
      "Zip files|*.zip|CAB files|*.cab|LHA (LZH) files|*.lha;*.lzh|BH (Bh) files|*.bh|Archives and .exe "
      "files|*.exe;*.zip;*.lha;*.lzh;*.cab;*.bh";
  OpenBox->Options = ofHideReadOnly | ofPathMustExist | ofFileMustExist | ofEnableSizing;

  OnShow = [this](TObject*) { FormShow(); };
  CloseLikeMainDialog(this);
  BindSpanningChoice(ComboBox3, EditX1, EditX2);
  ComboBox3->SetItemIndex(2);
  Button1->OnClick = [this](TObject*) { OKClick(); };
  Button2->OnClick = [this](TObject*) { Close(); };
  Button3->OnClick = [this](TObject*) { ChooseArchive(true); };
  Button4->OnClick = [this](TObject*) { ChooseArchive(false); };
}

// The switch is compared in lower case, so "-ACAB" gives ".cab". Any other or missing switch gives
// ".zip".
std::string TContAddForm::TargetFor(const std::string& FirstName, const std::string& Switch) {
  const std::string sw = AnsiLowerCase(Switch);
  const std::string ext = sw == "-acab" ? ".cab" : sw == "-alha" ? ".lzh" : sw == "-abh" ? ".bh" : ".zip";
  return ListTargetName(FirstName, ext);
}

void TContAddForm::FormShow() {
  Names = ReadListFile(ListFileName(), MaxListNames);
  EnableMainWindow(false);
  CentreOnMainWindow(this);
  // Any count other than one, including zero, uses the plural wording.
  const std::string text = Names.size() == 1 ? "Add file \"" + Names[0] + "\" to: "
                                             : "Add " + std::to_string(Names.size()) + " files to:";
  Label1->SetCaption(text);
  Label1->SetHint(text);
  // With no names, there is no target; otherwise the extension is picked from the first
  // command-line parameter.
  ArchiveName = Names.empty() ? "" : TargetFor(Names[0], Application->ParamStr(1));
  ArchiveExt = AnsiLowerCase(ExtractFileExt(ArchiveName));
  // The BH password is cleared on every show, so a password from an earlier add is never reused.
  BhPassword.clear();
  Edit1->SetText(ArchiveName);
  CheckBox1->SetChecked(SaveDirNames == 1);
  ApplyTargetFormat();
  // These spanning defaults come after ApplyTargetFormat, so they override the spanning state it
  // set for a ZIP target.
  ComboBox3->SetItemIndex(2);
  EditX1->SetText("1400000");
  EditX2->SetText("0");
  EditX1->SetEnabled(false);
  EditX2->SetEnabled(false);
  Button1->SetFocus();
}

void TContAddForm::ApplyTargetFormat() {
  ArchiveExt = AnsiLowerCase(ExtractFileExt(ArchiveName));
  const bool other = ArchiveExt == ".cab" || ArchiveExt == ".lzh" || ArchiveExt == ".bh";
  const TAddChoices choices = AddChoices(ArchiveExt);
  // If there are no levels, top is -1.
  const int top = int(choices.Levels.size()) - 1;
  ComboBox2->SetEnabled(true);
  SetChoices(ComboBox1, choices.Actions, 0);
  if (!other) {
    // For ZIP targets, the level shown is capped without changing DefaultCompression itself.
    SetChoices(ComboBox2, choices.Levels, std::min<int>(DefaultCompression, top));
    ComboBox2->SetEnabled(ArchiveExt != ".pk3");
    FlatButton1->SetEnabled(true);
    CheckBox3->SetEnabled(false);
    ComboBox3->SetEnabled(true);
    return;
  }
  FlatButton1->SetEnabled(ArchiveExt == ".bh");
  // For CAB, LZH and BH targets, the stored default is lowered for good; for example, a default of
  // 5 with three levels becomes 2.
  DefaultCompression = uint8_t(std::min<int>(DefaultCompression, top));
  SetChoices(ComboBox2, choices.Levels, DefaultCompression);
  // These formats always take hidden files and recurse, and they offer no spanning, so those
  // controls are forced and locked.
  CheckBox2->SetChecked(true);
  CheckBox3->SetEnabled(true);
  CheckBox3->SetChecked(true);
  ComboBox3->SetItemIndex(2);
  ComboBox3->SetEnabled(false);
  EditX1->SetEnabled(false);
  EditX2->SetEnabled(false);
}

void TContAddForm::PasswordClick() {
  // BH passes a limit of 0 to AskPassword, and ZIP passes ZipAddPasswordMax.
  const int most = ArchiveExt == ".bh" ? 0 : ZipAddPasswordMax;
  const std::string first = AskPassword("Enter password", this, most);
  // An empty first entry clears only the ZIP password; a BH password set earlier stays.
  if (first.empty()) {
    ZipPassword.clear();
    return;
  }
  // If the second entry differs, both passwords keep their previous values.
  if (AskPassword("Re-enter password", this, most) != first) return;
  // A BH target keeps the entry too: emptied here, the password asked for
  // would never reach the BH writer and its files would go in unciphered.
  if (ArchiveExt == ".bh") BhPassword = first;
  else ZipPassword = first.substr(0, 255);
}

void TContAddForm::OpenTarget(const std::string& Name) {
  // A name that does not exist yet still becomes the target; it is only opened and listed when the
  // file exists.
  if (FileExists(Name)) OpenAndListArchive(Name);
  ArchiveName = Name;
  Edit1->SetText(Name);
  ApplyTargetFormat();
}

void TContAddForm::ChooseArchive(bool New) {
  TOpenDialog* box = New ? NewBox : OpenBox;
  box->InitialDir = StartFolder();
  if (!box->Execute()) return;
  std::string name = box->FileName;
  if (New && ExtractFileExt(name).empty()) {
    static const char* const Exts[] = {".zip", ".cab", ".lzh", ".bh"};
    // A new name without an extension gets the one for the chosen filter, so FilterIndex 3 adds
    // ".lzh". Out-of-range indexes are clamped to 1..4.
    name += Exts[std::clamp(box->FilterIndex, 1, 4) - 1];
  }
  // Refusing to open an existing file leaves the current target unchanged.
  if (New && FileExists(name)) {
    if (Application->MessageBox("Cannot create \"" + name + "\". file already exists. Open existing file?", "Quillon",
                                MB_YESNO | MB_ICONQUESTION) != IDYES)
      return;
  } else if (New) {
    // A new archive closes the one that is open before the name is taken.
    CloseArchive();
  }
  OpenTarget(name);
}

void TContAddForm::OKClick() {
  // The form is closed and disabled before the work starts, and LnEForm is created on first use
  // and has its cancel flag reset.
  Close();
  SetEnabled(false);
  Added = true;
  if (!LnEForm) Application->CreateForm<TLnEForm>();
  LnEForm->Cancelled = false;
  if (ArchiveExt == ".cab" || ArchiveExt == ".lzh" || ArchiveExt == ".bh") AddWithWriter();
  else AddZip();
}

void TContAddForm::AddWithWriter() {
  TCompBase* writer = WriterFor(ArchiveExt);
  writer->RecurseDirs = CheckBox3->Checked();
  LnEForm->Begin("Quillon - Compressing...", 100);
  // When "Save full folder info" is checked, names are stored with their absolute paths without
  // the drive.
  writer->StoredDirNames = CheckBox1->Checked() ? TStoredDirNames::sdAbsoluteNoDrv : TStoredDirNames::sdNone;
  if (ArchiveExt == ".bh") writer->Password = BhPassword;
  SetCompressorLevel(writer, ArchiveExt, ComboBox2->ItemIndex());
  // Action index 1 moves files; every other index adds them.
  writer->Switch = ComboBox1->ItemIndex() == 1 ? TSwitch::swMove : TSwitch::swAdd;
  AddResult = CompressNames(writer, ArchiveName, Names) < 0 ? 1 : 0;
  // The writer is kept after the job, so its password is cleared once compression ends.
  writer->Password.clear();
}

void TContAddForm::AddZip() {
  int64_t total = 0;
  // The byte total sizes the progress bar; a file whose size reads as negative counts as 0.
  for (const std::string& n : Names) total += IsFolder(n) ? FolderBytes(n) : std::max<int64_t>(GetFileSize64(n), 0);
  // Maps action indexes 0..3 to add (no flag), freshen, move and update.
  static const uint16_t Actions[4] = {0, zaFreshen, zaMove, zaUpdate};
  const int action = std::clamp(ComboBox1->ItemIndex(), 0, 3);
  TZipAddJob job;
  job.Archive = ArchiveName;
  job.TempDir = Temp;
  job.Level = ZipLevelFor(std::clamp(ComboBox2->ItemIndex(), 0, 4), ArchiveName);
  SetSpanning(job, ComboBox3->ItemIndex(), StrToIntDef(EditX1->Text(), 0), StrToIntDef(EditX2->Text(), 0));
  // Only the spanning bit set by SetSpanning is kept, because job.Options is replaced on the next
  // lines.
  const uint16_t span = job.Options & zaDiskSpan;
  const uint16_t hidden = CheckBox2->Checked() ? zaHiddenFiles : 0;
  const bool full = CheckBox1->Checked();
  const uint16_t encrypt = ZipPassword.empty() ? 0 : zaEncrypt;
  job.Options = zaRecurseDirs | Actions[action] | span | zaDirNames | hidden | encrypt;
  SetZipPassword(LnEForm->ZipBridge2, ZipPassword);
  LnEForm->Begin("Quillon - Compressing file(s)...", TByteProgress::MaxFor(total));
  bool pending = false;
  int failed = 0;
  job.Specs.clear();
  for (const std::string& n : Names) {
    if (!IsFolder(n)) continue;
    // With full folder info, every folder is queued as "folder\*.*" from the first name's folder
    // and sent in one job after the loop. Without it, the job enters each folder and adds "*.*" on
    // its own, so paths start inside that folder.
    if (full) {
      SetCurrentDir(ExtractFilePath(Names[0]));
      job.Specs.push_back(IncludeTrailingBackslash(n) + "*.*");
      pending = true;
    } else {
      SetCurrentDir(n);
      job.Specs = {"*.*"};
      // A job returning 0 or less counts as a failure, and no further jobs start once the user
      // cancels.
      if (!LnEForm->Cancelled && RunZipAdd(job) <= 0) ++failed;
      pending = false;
    }
  }
  if (pending && !LnEForm->Cancelled && RunZipAdd(job) <= 0) ++failed;
  // The loose files go in one job without recursion, keeping folder names only when full folder
  // info is on.
  job.Options = Actions[action] | span | hidden | (full ? zaDirNames : 0) | encrypt;
  job.Specs.clear();
  for (const std::string& n : Names)
    if (!IsFolder(n) && !SameText(ExpandFileName(n), ExpandFileName(ArchiveName))) job.Specs.push_back(n);
  if (!job.Specs.empty() && !LnEForm->Cancelled && RunZipAdd(job) <= 0) ++failed;
  // The progress window's component serves later jobs, which set their own.
  SetZipPassword(LnEForm->ZipBridge2, "");
  // Any failed job or a cancel gives 1; otherwise the result is 0.
  AddResult = failed || LnEForm->Cancelled ? 1 : 0;
}
