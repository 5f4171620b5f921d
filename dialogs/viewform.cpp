/*
 * Shows one archive entry after extracting it into the temp folder. PickEntry takes the first
 * selected file row into FName, FSpec and FRealName. FormShow looks up the program associated with
 * the entry's extension for the caption and restores the radio choice from LastViewMode.
 * ViewButtClick extracts the entry through ZipBridge1, opens it in the chosen mode and stores that
 * mode back in LastViewMode. FName is cleared after each attempt, so the next show or click picks
 * the entry again.
 */
#include "dialogs/viewform.h"

#include "app/entryextract.h"
#include "app/appstate.h"
#include "app/entrytable.h"
#include "app/settings.h"
#include "app/shellrun.h"
#include "app/zipaccess.h"
#include "dialogs/asciview.h"
#include "dialogs/controltable.h"
#include "framework/core/sysutils.h"

std::string AssociatedCaption(const std::string& EntryName, const std::string& ProgramName) {
  // The extension is lowercased, so ".EXE" also gets the plain caption. For example,
  // "TextEditorProgram.exe" (21 characters) yields "[...rProgram.exe]".
  const std::string ext = AnsiLowerCase(ExtractFileExt(EntryName));
  if (ext == ".exe" || ext == ".com" || ProgramName.empty()) return "&Associated program";
  if (ProgramName.size() >= 13) return "&Associated program [..." + ProgramName.substr(ProgramName.size() - 12) + "]";
  return "&Associated program [" + ProgramName + "]";
}

TViewForm::TViewForm(TComponent* AOwner) : TForm(AOwner, "TViewForm") {
  SetName("ViewForm");
  SetCaption("View");
  SetBorderStyle(bsDialog);
  SetClientWidth(352);
  SetClientHeight(126);
  SetKeyPreview(true);
  BuildControlTable(this, {
      {"UsingGroup", TControlKind::Group, " Using ", 8, 6, 256, 112},
      {"AssocRadio", TControlKind::Radio, "&Associated program", 10, 18, 240, 20, "UsingGroup"},
      {"InternalRadio", TControlKind::Radio, "&Internal ASCII text viewer", 10, 40, 240, 20, "UsingGroup"},
      {"ViewerRadio", TControlKind::Radio, "&Viewer: ", 10, 62, 240, 20, "UsingGroup"},
      {"ViewerPath", TControlKind::EditX, "", 10, 84, 206, 21, "UsingGroup"},
      {"BrowseButt", TControlKind::Button, "...", 220, 84, 26, 21, "UsingGroup"},
      {"ViewButt", TControlKind::DefaultButton, "View", 272, 12, 72, 25},
      {"CancelButt", TControlKind::CancelButton, "&Cancel", 272, 44, 72, 25},
  });
  UsingGroup = Ctl<TGroupBox>(this, "UsingGroup");
  AssocRadio = Ctl<TRadioButton>(this, "AssocRadio");
  InternalRadio = Ctl<TRadioButton>(this, "InternalRadio");
  ViewerRadio = Ctl<TRadioButton>(this, "ViewerRadio");
  ViewerPath = Ctl<TEditX>(this, "ViewerPath");
  BrowseButt = Ctl<TButton>(this, "BrowseButt");
  ViewButt = Ctl<TButton>(this, "ViewButt");
  CancelButt = Ctl<TButton>(this, "CancelButt");
  OpenDialog1 = new TOpenDialog(this);
  OpenDialog1->SetName("OpenDialog1");
  OpenDialog1->Title = "Browse";
  OpenDialog1->Filter = "Programs|*.exe;*.com";
  ZipBridge1 = CreateZipBridge(this, nullptr, "ZipBridge1");
  // Asciview is given AOwner, not this form, as its owner.
  Asciview = new TAsciview(AOwner);

  OnShow = [this](TObject*) { FormShow(); };
  CloseLikeMainDialog(this);
  // Editing the path updates the shared Viewer setting immediately and selects the Viewer radio.
  ViewerPath->OnChange = [this](TObject*) {
    Viewer = ViewerPath->Text();
    ViewerRadio->SetChecked(true);
  };
  BrowseButt->OnClick = [this](TObject*) {
    if (OpenDialog1->Execute()) ViewerPath->SetText(OpenDialog1->FileName);
  };
  ViewButt->OnClick = [this](TObject* S) { ViewButtClick(S); };
  CancelButt->OnClick = [this](TObject*) { Close(); };
}

bool TViewForm::PickEntry() {
  // The fields are cleared first, so a failed pick leaves FName empty and the method returns
  // false.
  FName.clear();
  FSpec.clear();
  FRealName.clear();
  if (!MainWindow()) return false;
  // Only the first selected row counts: if it is a folder or parent record the pick fails,
  // otherwise the loop stops after it.
  for (int r : SelectedEntryRows()) {
    const TFile& f = FileTable[size_t(r)];
    if (IsFolderRecord(f) || IsParentRecord(f)) return false;
    FName = f.Name;
    FSpec = EntrySpec(f);
    FRealName = f.RealName;
    break;
  }
  FProgram = IsProgramFile(FName);
  return !FName.empty();
}

void TViewForm::FormShow() {
  PickEntry();
  const std::string temp = EnsureTempFolder();
  std::string program;
  // The look-up file is empty and only named like the entry: finding its
  // program starts nothing.
  const std::string probe = temp + "morvtmp" + ExtractFileExt(FName);
  // FindExecutable looks for an existing file, so the probe is created before the lookup and
  // deleted afterwards whether or not the lookup succeeds.
  HANDLE h = CreateFileA(probe.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
  char found[MAX_PATH] = {};
  // FindExecutable returns a value above 32 on success. On any other result, program stays empty
  // and the caption carries no name.
  if (reinterpret_cast<INT_PTR>(FindExecutableA(probe.c_str(), temp.c_str(), found)) > 32)
    program = ExtractFileName(found);
  DeleteFile(probe);
  AssocRadio->SetCaption(AssociatedCaption(FName, FProgram ? std::string() : program));
  EnableMainWindow(false);
  CentreOnMainWindow(this);
  ViewerPath->SetText(Viewer);
  // A program entry has no associated viewer: its "associated program" is itself.
  AssocRadio->SetEnabled(!FProgram);
  TRadioButton* modes[3] = {AssocRadio, InternalRadio, ViewerRadio};
  // A LastViewMode above 2 falls back to 0. Mode 0 for a program entry becomes 1, the internal
  // viewer, because the Associated radio is disabled for such entries.
  int mode = LastViewMode <= 2 ? LastViewMode : 0;
  if (mode == 0 && FProgram) mode = 1;
  // This runs after ViewerPath is filled in, so it overrides any radio that the path's OnChange
  // checked.
  modes[mode]->SetChecked(true);
  if (UsingGroup->CanFocus()) UsingGroup->SetFocus();
}

void TViewForm::ViewButtClick(TObject*) {
  // An empty FName means the pick at show time failed or the entry was already viewed, so the
  // entry is picked again.
  if (FName.empty() && !PickEntry()) {
    Close();
    return;
  }
  const std::string temp = EnsureTempFolder();
  TEntryExtract job;
  job.Specs = {FSpec};
  job.Folder = temp;
  job.FolderNames = false;
  job.Overwrite = true;
  // An ExtractEntries result of 0 counts as a whole extraction, and any other value as failure.
  const bool whole = ExtractEntries(ZipBridge1, job) == 0;
  const std::string file = ExtractedFile(temp, FName, FRealName);
  Close();
  // When extraction reports success but ExtractedFile gives no name, RefuseUncarriedName handles
  // it and nothing is shown.
  if (whole && file.empty()) {
    RefuseUncarriedName(temp, FRealName);
    FName.clear();
    return;
  }
  // The file is recorded before the existence check, so it is recorded even when the view is then
  // refused.
  RememberTempFile(file);
  // A copy left from an earlier view is not this entry.
  if (!whole || !FileExists(file)) {
    ShowNotExtracted(ShownEntryName(FName, FRealName));
    return;
  }
  // The modes are tried in order. Associated applies only to non-program entries, and Viewer only
  // when a Viewer path is set. Every other case, including a program entry with Associated
  // checked, falls to the internal viewer.
  if (AssocRadio->Checked() && !FProgram) {
    LastViewMode = 0;
    OpenDocument(file, FName, FRealName);
  } else if (ViewerRadio->Checked() && !Viewer.empty()) {
    LastViewMode = 2;
    // The file path is quoted so that a path with spaces reaches the viewer as a single argument.
    if (!ShellOpen(Viewer, "\"" + file + "\"", temp, SW_SHOW)) {
      AppMessageBox("The viewer \"" + Viewer + "\" could not be started.", mtError, mbOK);
      Asciview->ShowFile(file, FName, FRealName);
    }
  } else {
    LastViewMode = 1;
    Asciview->ShowFile(file, FName, FRealName);
  }
  FName.clear();
}

void TViewForm::OpenDocument(const std::string& File, const std::string& Name, const std::string& RealName) {
  const std::string folder = ExtractFilePath(File);
  // When the shell cannot open the file, control falls through to the Viewer program and then to
  // the text viewer.
  if (ShellOpen(File, "", folder, SW_SHOW)) return;
  // No program takes it: the Viewer program, else the text viewer.
  if (!Viewer.empty() && ShellOpen(Viewer, "\"" + File + "\"", folder, SW_SHOW)) return;
  Asciview->ShowFile(File, Name, RealName);
}
