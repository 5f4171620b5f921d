/*
 * The Archive Converter window takes an input archive and an output name, lets the user pick an
 * output type and method, and runs a TArc2Arc component that extracts the input, optionally tests
 * it and compresses into the output, logging each step in a list box. The output name follows the
 * input and the type until the user types or browses one; FOutputTyped and FSettingOutput keep
 * these apart. On OK the names go to the component as ANSI arguments, and a new output whose name
 * ANSI cannot hold is first made empty so it has a short form. The event handlers bound once in
 * the constructor fill the log, status bar and progress bars and set FFailed. FConverted ends true
 * only when the run succeeds with no cancel and no reported failure.
 */
#include "dialogs/arcconvform.h"

#include <commctrl.h>
#include <shlwapi.h>

#include <cctype>
#include <memory>
#include <vector>

#include "app/appstate.h"
#include "app/settings.h"
#include "app/utils.h"
#include "archive/convert/arc2arc.h"
#include "archive/core/arcerrors.h"
#include "controls/views/browsedr.h"
#include "dialogs/controltable.h"
#include "dialogs/passwordform.h"
#include "framework/core/os.h"
#include "framework/core/sysutils.h"
#include "framework/ui/dialogs.h"

namespace {

// Frames the section headings in the log.
const std::string RuleLine(76, '#');
const std::string Ok = "        --> OK";
const std::string Failed = "        --> Failed";

std::string NowText() { return DosDateText(DateTimeToFileDate(Now())); }

}  // namespace

// Builds a modal box from a control table and edits Value in place: true copies the edit's text
// back, false leaves Value as it came in.
bool ConvVolumeQuery(const std::string& Caption, const std::string& Prompt, std::string& Value) {
  TForm box(nullptr, "TVolumeBox");
  box.SetName("VolumeBox");
  box.SetCaption(Caption);
  box.SetBorderStyle(bsDialog);
  box.SetClientWidth(345);
  box.SetClientHeight(95);
  BuildControlTable(&box, {
      {"Prompt", TControlKind::Label, "", 8, 10, 329, 14},
      {"Value", TControlKind::EditX, "", 8, 30, 329, 21},
      {"OKButt", TControlKind::DefaultButton, "OK", 182, 62, 75, 25},
      {"CancelButt", TControlKind::CancelButton, "Cancel", 262, 62, 75, 25},
  });
  Ctl<TLabel>(&box, "Prompt")->SetCaption(Prompt);
  auto* edit = Ctl<TEditX>(&box, "Value");
  edit->SetText(Value);
  Ctl<TButton>(&box, "OKButt")->OnClick = [&box](TObject*) { box.SetModalResult(mrOk); };
  Ctl<TButton>(&box, "CancelButt")->OnClick = [&box](TObject*) { box.SetModalResult(mrCancel); };
  CentreOnMainWindow(&box);
  // Cancel, Escape or closing the box all give a result other than mrOk.
  if (box.ShowModal() != mrOk) return false;
  Value = edit->Text();
  return true;
}

// Index follows RadioGroup1's item order, 0 BH through 5 TGZ; any other index, such as -1 with
// nothing selected, gives ".ZIP".
std::string ConvOutputExt(int Index) {
  static const char* const Exts[] = {".BH", ".CAB", ".LHA", ".ZIP", ".TAR", ".TGZ"};
  return Index >= 0 && Index < 6 ? Exts[Index] : ".ZIP";
}

// Compares the lower-cased extension with those listed for the type, so "a.LZH" fits Index 2 but
// "a.zip" does not. An index outside the table counts as fitting, so nothing is renamed or asked.
bool ConvExtensionFits(const std::string& Name, int Index) {
  static const std::vector<std::vector<std::string>> Fitting = {
      {".bh"}, {".cab"}, {".lha", ".lzh"}, {".zip", ".jar"}, {".tar"}, {".tgz", ".gz"}};
  if (Index < 0 || Index >= int(Fitting.size())) return true;
  const std::string ext = AnsiLowerCase(ExtractFileExt(ExtractFileName(Name)));
  for (const std::string& e : Fitting[size_t(Index)])
    if (ext == e) return true;
  return false;
}

// Gives the input's path and name with the type's extension, numbering it when that would be the
// input itself. For example, "C:\a\x.zip" with Index 3 gives "C:\a\x.ZIP", which SameText matches,
// so the result is "C:\a\x_1.ZIP".
std::string ConvOutputName(const std::string& Input, int Index) {
  const std::string ext = ConvOutputExt(Index);
  std::string name = ChangeFileExt(Input, ext);
  const std::string base = ChangeFileExt(Input, "");
  // Only the input is avoided; an existing file under the new name is met later by OnFileExists.
  for (int n = 1; SameText(ExpandFileName(name), ExpandFileName(Input)); ++n)
    name = base + "_" + std::to_string(n) + ext;
  return name;
}

TARCConvForm::TARCConvForm(TComponent* AOwner) : TForm(AOwner, "TARCConvForm") {
  SetName("ARCConvForm");
  SetCaption("Archive Converter");
  SetBounds(0, 0, 520, 420);
  SetBorderIcons(biSystemMenu);
  SetKeyPreview(true);
  BuildControlTable(this, {
      {"Label1", TControlKind::Label, "&Input file:", 8, 10, 80, 14},
      {"Edit1", TControlKind::EditX, "", 90, 8, 300, 21},
      {"FlatButton1", TControlKind::FlatButton, "...", 392, 8, 22, 21},
      {"Label2", TControlKind::Label, "&Output file:", 8, 38, 80, 14},
      {"Edit2", TControlKind::EditX, "", 90, 36, 300, 21},
      {"FlatButton2", TControlKind::FlatButton, "...", 392, 36, 22, 21},
      {"CheckBox1", TControlKind::Check, "Integrity C&heck", 300, 138, 120, 18},
      {"btnOK", TControlKind::DefaultButton, "&OK", 432, 8, 75, 25},
      {"CloseButton", TControlKind::CancelButton, "&Cancel", 432, 38, 75, 25},
  });
  Edit1 = Ctl<TEditX>(this, "Edit1");
  Edit2 = Ctl<TEditX>(this, "Edit2");
  FlatButton1 = Ctl<TButton>(this, "FlatButton1");
  FlatButton2 = Ctl<TButton>(this, "FlatButton2");
  CheckBox1 = Ctl<TCheckBox>(this, "CheckBox1");
  btnOK = Ctl<TButton>(this, "btnOK");
  CloseButton = Ctl<TButton>(this, "CloseButton");

  // The item order here must match ConvOutputExt, ConvExtensionFits and the casts to TOutArcType
  // and TOutArcMethod in btnOKClick.
  RadioGroup1 = new TRadioGroup(this);
  RadioGroup1->SetName("RadioGroup1");
  RadioGroup1->SetParent(this);
  RadioGroup1->SetBounds(8, 66, 416, 66);
  RadioGroup1->SetCaption(" Output Archive type ");
  RadioGroup1->SetColumns(3);
  for (const char* t : {"Bh (BH)", "Cabinet (CAB)", "Lzh (LHA)", "Zip (ZIP)", "Tar (TAR)", "GZipTar (TGZ)"})
    RadioGroup1->Items()->Add(t);
  RadioGroup2 = new TRadioGroup(this);
  RadioGroup2->SetName("RadioGroup2");
  RadioGroup2->SetParent(this);
  RadioGroup2->SetBounds(8, 136, 280, 62);
  RadioGroup2->SetCaption(" Method ");
  RadioGroup2->Items()->Add("Create &New Archive");
  RadioGroup2->Items()->Add("&Add Files to Archive");

  ListBox1 = new TListBox(this);
  ListBox1->SetName("ListBox1");
  ListBox1->SetParent(this);
  ListBox1->SetBounds(8, 206, 500, 140);
  ProgressBar1 = new TProgressBar(this);
  ProgressBar1->SetName("ProgressBar1");
  ProgressBar1->SetParent(this);
  ProgressBar1->SetBounds(8, 352, 500, 12);
  ProgressBar2 = new TProgressBar(this);
  ProgressBar2->SetName("ProgressBar2");
  ProgressBar2->SetParent(this);
  ProgressBar2->SetBounds(8, 368, 500, 12);
  for (TProgressBar* p : {ProgressBar1, ProgressBar2}) {
    p->SetVisible(false);
    p->SetHint("Click when red to cancel operation");
    // The bars double as a cancel control: a left click only counts while a conversion runs.
    p->OnMouseDown = [this](TObject*, TMouseButton Button, TShiftState, int, int) {
      if (Button == mbLeft && FRunning) Arc2Arc1->SetCancel(true);
    };
  }
  StatusBar1 = new TStatusBar(this);
  StatusBar1->SetName("StatusBar1");
  StatusBar1->SetParent(this);
  StatusBar1->SetAlign(alBottom);
  StatusBar1->SetSimplePanel(true);

  OpenDialog1 = new TOpenDialog(this);
  OpenDialog1->SetName("OpenDialog1");
  OpenDialog1->Filter =
      "All archives|*.cab;*.arj;*.ace;*.arc;*.zoo;*.lzh;*.lha;*.jar;*.zip;*.rar;*.tar;*.tar.gz;*.gz;*.z;*.tgz";
  OpenDialog1->Title = "Select existing archive...";
  OpenDialog1->Options = ofHideReadOnly | ofPathMustExist | ofFileMustExist | ofEnableSizing;
  Arc2Arc1 = new TArc2Arc(this);
  Arc2Arc1->SetName("Arc2Arc1");
  // Each entry keeps its own date.
  Arc2Arc1->DateAttribute = TDateAttribute::daFileDate;
  Arc2Arc1->NameAsGiven = true;
  // Needs Arc2Arc1 to exist, since every handler is attached to it.
  BindEvents();

  OnShow = [this](TObject*) { FormShow(); };
  OnKeyPress = [this](TObject*, char& Key) {
    // KeyPreview lets the form see Escape (27) before the focused control does.
    if (Key == 27) Close();
  };
  Edit1->OnChange = [this](TObject*) {
    // Until the user types an output, each input change derives it again; emptying the input keeps
    // the last output.
    if (!FOutputTyped && !Edit1->Text().empty())
      SetOutput(ConvOutputName(Edit1->TextUtf8(), RadioGroup1->ItemIndex()));
    EditChange();
  };
  Edit2->OnChange = [this](TObject*) {
    // SetOutput raises FSettingOutput around its own write, so only edits from elsewhere mark the
    // output as typed.
    if (!FSettingOutput) FOutputTyped = true;
    EditChange();
  };
  RadioGroup1->OnClick = [this](TObject* S) { RadioGroup1Click(S); };
  FlatButton1->OnClick = [this](TObject*) { FlatButton1Click(); };
  FlatButton2->OnClick = [this](TObject*) { FlatButton2Click(); };
  CloseButton->OnClick = [this](TObject*) { Close(); };
  btnOK->OnClick = [this](TObject* S) { btnOKClick(S); };
  RadioGroup1->SetItemIndex(0);
  RadioGroup2->SetItemIndex(0);
  CheckBox1->SetChecked(true);
}

// Each show clears the log and FConverted and forgets a typed output; with an open archive it
// becomes the input and OK gets the focus.
void TARCConvForm::FormShow() {
  ListBox1->Items()->Clear();
  FConverted = false;
  CentreOnMainWindow(this);
  FOutputTyped = false;
  if (!ArchiveName.empty()) {
    // Named as the file is, not by the short form its ANSI path may hold.
    const std::string input = LongPathNameUtf8(ArchiveName);
    Edit1->SetTextUtf8(input);
    SetOutput(ConvOutputName(input, RadioGroup1->ItemIndex()));
    if (btnOK->CanFocus()) btnOK->SetFocus();
  } else if (Edit1->CanFocus()) {
    Edit1->SetFocus();
  }
  EditChange();
}

void TARCConvForm::SetOutput(const std::string& Name) {
  FSettingOutput = true;
  Edit2->SetTextUtf8(Name);
  FSettingOutput = false;
}

// Both fields must be non-empty; blanks count as text.
void TARCConvForm::EditChange() { btnOK->SetEnabled(!Edit1->Text().empty() && !Edit2->Text().empty()); }

void TARCConvForm::RadioGroup1Click(TObject*) {
  const int type = RadioGroup1->ItemIndex();
  // CAB (1) turns off the integrity check and forces Create New; TGZ (5) only turns off the check.
  CheckBox1->SetEnabled(type != 1 && type != 5);
  if (type == 1) RadioGroup2->SetItemIndex(0);
  RadioGroup2->SetEnabled(type != 1);
  // An output whose extension names the type already (typed ".lzh" for
  // LHA, say) stays as the user wrote it.
  const std::string output = Edit2->TextUtf8(), input = Edit1->TextUtf8();
  // A switch of type changes only an output whose extension does not fit the new type.
  if (!output.empty() && !ConvExtensionFits(output, type)) {
    // The output keeps its own folder and name; only the input must not be met.
    std::string out = ChangeFileExt(output, ConvOutputExt(type));
    // For example, input "x.zip" with output "x.cab" switched to ZIP would become the input
    // itself, so the derived "x_1.ZIP" is used instead.
    if (!input.empty() && SameText(ExpandFileName(out), ExpandFileName(input))) out = ConvOutputName(input, type);
    SetOutput(out);
  }
}

void TARCConvForm::FlatButton1Click() {
  // StartUpBaseFolder 0 starts in the program folder, 1 in the last opened folder, any other value
  // in the startup folder.
  switch (StartUpBaseFolder) {
    case 0: OpenDialog1->InitialDir = ProgramFolder(); break;
    case 1: OpenDialog1->InitialDir = LastOpenDir; break;
    default: OpenDialog1->InitialDir = StartUpFolder; break;
  }
  if (!OpenDialog1->Execute()) return;
  // A newly picked input always replaces the output, even one the user typed.
  FOutputTyped = false;
  const std::string input = LongPathNameUtf8(OpenDialog1->FileName);
  Edit1->SetTextUtf8(input);
  SetOutput(ConvOutputName(input, RadioGroup1->ItemIndex()));
}

void TARCConvForm::FlatButton2Click() {
  const std::string output = Edit2->TextUtf8();
  // The browse only changes the folder and keeps the file name, so it needs an output to keep.
  if (output.empty()) return;
  TBrowseDirectoryDlg dlg(nullptr);
  dlg.Options = 1 << bfDirectoriesOnly;
  dlg.SetSelection(AnsiArgument(WidenUtf8(ExcludeTrailingBackslash(ExtractFilePath(output)))));
  if (!dlg.Execute()) return;
  SetOutput(IncludeTrailingBackslash(LongPathNameUtf8(dlg.Selection())) + ExtractFileName(output));
  // Set after SetOutput, so later input changes leave the browsed output alone.
  FOutputTyped = true;
}

// Adds the line through the wide message so non-ANSI characters show, then scrolls to the last
// line.
void TARCConvForm::Log(const std::string& Line) {
  // Names come spelt "#Uxxxx" beyond ANSI: the log shows their characters.
  const std::wstring shown = WidenShown(Line);
  SendMessageW(ListBox1->Handle(), LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(shown.c_str()));
  ListBox1->SetTopIndex(std::max(0, ListBox1->Items()->Count() - 1));
}

// Shortens Name with an ellipsis to the bar's width less 100 pixels, but at least 40, measured in
// the bar's font.
void TARCConvForm::Status(const std::string& Text, const std::string& Name) {
  std::wstring name = WidenShown(Name);
  if (!name.empty()) {
    // PathCompactPathW writes into the buffer in place, so it needs at least MAX_PATH characters;
    // the text is cut back at its terminator afterwards.
    name.resize(std::max<size_t>(name.size() + 1, MAX_PATH), L'\0');
    HDC dc = GetDC(StatusBar1->Handle());
    HGDIOBJ old = SelectObject(dc, HGDIOBJ(SendMessageW(StatusBar1->Handle(), WM_GETFONT, 0, 0)));
    PathCompactPathW(dc, name.data(), UINT(std::max(StatusBar1->Width() - 100, 40)));
    SelectObject(dc, old);
    ReleaseDC(StatusBar1->Handle(), dc);
    name.resize(wcslen(name.c_str()));
  }
  // Keeps the component's own text current; the wide message that follows writes what is shown
  // into the simple panel (part 255).
  StatusBar1->SetSimpleText(Text + Name);
  const std::wstring shown = WidenShown(Text) + name;
  SendMessageW(StatusBar1->Handle(), SB_SETTEXTW, 255, reinterpret_cast<LPARAM>(shown.c_str()));
}

// Each phase (extract, test, compress) logs a ruled heading when it starts, a line per file
// followed by OK or Failed, and a closing line.
void TARCConvForm::BindEvents() {
  TArc2Arc* c = Arc2Arc1;
  auto rule = [this](const std::string& Text) {
    Log(RuleLine);
    Log(Text);
    Log(RuleLine);
  };
  c->OnExtractActivate = [this, rule](TObject*) { rule("ArchiveFile: " + FShownInput); };
  c->OnExtractBegin = [this](TObject*, const std::string& FN, int, bool&) {
    Status(" Processing: ", FN);
    Log("Processing: " + FN);
  };
  c->OnExtractEnd = [this](TObject*, const std::string&, bool Pass) {
    Status("");
    ProgressBar1->SetPosition(0);
    ProgressBar2->SetPosition(0);
    Log(Pass ? Ok : Failed);
    if (!Pass) {
      // Marks the run failed, so the success message is withheld, and shows one box per failed
      // entry.
      FFailed = true;
      AppMessageBox("Error while extracting...", mtError, mbOK);
    }
  };
  c->OnExtractDeactivate = [this](TObject*) {
    Log("Extracting done.");
    Log("");
  };
  c->OnIntegrityActivate = [this, rule](TObject*) { rule("Verifing: " + FShownOutput); };
  c->OnIntegrityBegin = [this](TObject*, const std::string& FN) {
    Status(" Verifying:  ", FN);
    Log(" Verifying:  " + FN);
  };
  c->OnIntegrityStatus = [this](TObject*, const std::string&, bool Pass) { Log(Pass ? Ok : Failed); };
  c->OnIntegrityDeactivate = [this](TObject*) {
    Log("Testing done.");
    Log("");
  };
  c->OnCompressActivate = [this, rule](TObject*) {
    rule((Arc2Arc1->OutArcMethod == TOutArcMethod::amAddToArc ? "Add to Archive --> " : "New Archive --> ") +
         FShownOutput);
  };
  c->OnCompressBegin = [this](TObject*, const std::string& FN, int, bool&) {
    Status(" Compressing: ", FN);
    Log("Compressing: " + FN);
  };
  c->OnCompressEnd = [this](TObject*, const std::string&, bool Pass) {
    Status("");
    Log(Pass ? Ok : Failed);
    ProgressBar1->Repaint();
    ProgressBar2->Repaint();
  };
  c->OnCompressDeactivate = [this](TObject*) {
    Log("Compressing Done.");
    Log("");
  };
  c->OnRemoveTempfile = [this](TObject*, const std::string& FN) { Log(" Removed: " + FN); };
  c->OnProgress = [this](TObject*, uint8_t File, uint8_t Total) {
    ProgressBar1->SetPosition(File);
    ProgressBar2->SetPosition(Total);
  };
  c->OnError = [this](TObject*, const std::string& FN, const std::string&, const std::string&, int Code) {
    // Every reported error marks the run failed.
    FFailed = true;
    // The archives go by ANSI paths that may have lost characters, or be
    // short names: they are named by the real names given.
    const std::string shown = FN == AnsiToSpelled(Arc2Arc1->OutArchiveFile) ? FShownOutput
                              : FN == AnsiToSpelled(Arc2Arc1->ArchiveFile()) ? FShownInput
                                                                             : FN;
    AppMessageBox("Error: " + ArcMessage(Code) + "\r\rFilename: " + shown, mtError, mbOK);
  };
  c->OnGetPassword = [](TObject*, const std::string&, std::string& Password, bool& TryAgain) {
    const std::string entered = AskPassword();
    // An empty answer ends the password retries for that entry.
    TryAgain = !entered.empty();
    if (TryAgain) Password = entered;
  };
  c->OnNextVolume = [this](TObject*, std::string& VolumeName, const std::string& VolumeID, bool FExists,
                           bool& Cancel) {
    Cancel = false;
    // A volume already present is used without asking.
    if (FExists) return;
    std::string name = VolumeName;
    if (ConvVolumeQuery(ExtractFileName(VolumeName), "Volume ID: " + VolumeID, name)) {
      VolumeName = name;
      return;
    }
    // Without the volume the set is cut short: nothing is to be built from
    // the part before it.
    Cancel = true;
    Arc2Arc1->SetCancel(true);
  };
  c->OnFileExists = [this](TObject*, const std::string& FN, TDateTime, TOverwriteMode& Mode) {
    // The empty output made for a name ANSI cannot hold was not there before.
    if (!FMadeOutput.empty() && FN == Arc2Arc1->OutArchiveFile) return;
    // For any other existing file only a Yes leaves Mode as the component gave it; No skips.
    const bool add = Arc2Arc1->OutArcMethod == TOutArcMethod::amAddToArc;
    const std::string text = "Filename: " + (FN == Arc2Arc1->OutArchiveFile ? FShownOutput : AnsiToSpelled(FN)) +
                             "\r\rFile already exists, " + (add ? "add files?" : "overwrite?");
    if (AppMessageBox(text, mtConfirmation, mbYes | mbNo) != mrYes) Mode = TOverwriteMode::omSkip;
  };
}

// Checks the output's extension, prepares the log and the ANSI names, runs the conversion with the
// OK button disabled, then cleans up and reports.
void TARCConvForm::btnOKClick(TObject*) {
  FConverted = false;
  // The output's extension says what it holds: a name without one gets the
  // type's, another type's is used only when the user insists.
  const int type = RadioGroup1->ItemIndex();
  if (!ConvExtensionFits(Edit2->TextUtf8(), type)) {
    // For example, "out" with ZIP chosen becomes "out.ZIP" without asking, while "out.rar" asks
    // first.
    if (ExtractFileExt(ExtractFileName(Edit2->TextUtf8())).empty()) {
      SetOutput(Edit2->TextUtf8() + ConvOutputExt(type));
    } else if (AppMessageBox("The output file " + Utf8ToAnsiSpelled(Edit2->TextUtf8()) +
                                 " does not have the extension of the chosen type (" +
                                 ConvOutputExt(type) + ").\rConvert it under this name all the same?",
                             mtWarning, mbYes | mbNo) != mrYes) {
      return;
    }
  }
  for (TProgressBar* p : {ProgressBar1, ProgressBar2}) {
    p->SetPosition(0);
    p->SetVisible(true);
    // Red bars show that a click on them cancels.
    SendMessageW(p->Handle(), PBM_SETBARCOLOR, 0, RGB(255, 0, 0));
  }
  Status("");
  ListBox1->Items()->Clear();
  Log(RuleLine);
  Log(" Quillon 2000 v1.0 Archive Converter -- " + NowText());
  Log("http://www.quillon2000.com/");
  Log("");
  // The converter takes ANSI paths: a name ANSI cannot hold goes by its
  // short form, which a new output gets by being made empty first.
  const std::string input = Edit1->TextUtf8(), output = Edit2->TextUtf8();
  FShownInput = Utf8ToAnsiSpelled(input);
  FShownOutput = Utf8ToAnsiSpelled(output);
  FMadeOutput.clear();
  // Only for a non-ANSI output that does not exist yet and whose folder exists or could be made.
  if (!Utf8BeyondAnsi(output).empty() && !FileExistsUtf8(output) &&
      ForceDirectoriesUtf8(ExcludeTrailingBackslash(ExtractFilePath(output)))) {
    // CREATE_NEW fails if the file appeared in the meantime; FMadeOutput then stays empty and the
    // chosen method applies.
    const HANDLE made = CreateFileW(WidenUtf8(output).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
    if (made != INVALID_HANDLE_VALUE) {
      CloseHandle(made);
      FMadeOutput = output;
    }
  }
  Arc2Arc1->SetArchiveFile(AnsiArgument(WidenUtf8(input)));
  Arc2Arc1->OutArchiveFile = AnsiArgument(WidenUtf8(output));
  // The cast relies on the radio items being in TOutArcType's order.
  Arc2Arc1->OutArcType = TOutArcType(RadioGroup1->ItemIndex());
  // Nothing was there to add to.
  Arc2Arc1->OutArcMethod = FMadeOutput.empty() ? TOutArcMethod(RadioGroup2->ItemIndex()) : TOutArcMethod::amCreateNew;
  // A disabled check box, as for CAB and TGZ, means no test even when it is ticked.
  Arc2Arc1->IntegrityCheck = CheckBox1->Enabled() && CheckBox1->Checked();
  // Keeps a second click from starting another run while this one goes.
  btnOK->SetEnabled(false);
  FFailed = false;
  bool ok = false;
  // A failure was shown by the error handler; it must not end in the
  // success message nor escape the click.
  FRunning = true;
  try {
    ok = Arc2Arc1->Activate();
  } catch (const std::exception&) {
    ok = false;
  }
  FRunning = false;
  // An output made empty here and never written goes again.
  if (!FMadeOutput.empty() && GetFileSize64Utf8(FMadeOutput) == 0) DeleteFileW(WidenUtf8(FMadeOutput).c_str());
  btnOK->SetEnabled(true);
  for (TProgressBar* p : {ProgressBar1, ProgressBar2}) {
    p->SetVisible(false);
    p->SetPosition(0);
  }
  // Cancel is the component's flag, set by the bar clicks or a refused volume.
  Status(Arc2Arc1->Cancel ? "User canceled..." : "Done...");
  Log(RuleLine);
  Log(" Done. -- " + NowText());
  Log(RuleLine);
  // An entry that could not be taken over (a wrong or withheld password, a
  // damaged entry) was reported: the result is no successful conversion.
  if (!ok || Arc2Arc1->Cancel || FFailed) return;
  // FConverted is cleared at each show and each OK, so only this path leaves it true.
  FConverted = true;
  AppMessageBox("Archive successfully converted.", mtInformation, mbOK);
  Close();
}
