/*
 * Adds the files and folders dropped on the main window (Dropped) to an archive chosen in this
 * dialog: by default the open archive, or one picked with New or Open. FormShow sets the choices
 * from the target's extension: formats with their own writer get recursion and hidden files and
 * lose spanning, Zip targets keep spanning. Button1Click checks the spanning sizes, closes the
 * dialog and hands the work to AddWithWriter or AddWithZip, then lists the target or, after a
 * spanned set, asks for its last volume. FPassword holds the password only while both prompts
 * agreed and is cleared at every show.
 */
#include "dialogs/dragform.h"

#include <algorithm>

#include "app/addactions.h"
#include "app/appstate.h"
#include "app/operation.h"
#include "app/settings.h"
#include "app/utils.h"
#include "app/zipaccess.h"
#include "archive/core/compbase.h"
#include "dialogs/controltable.h"
#include "dialogs/passwordform.h"
#include "framework/core/sysutils.h"

TDragForm::TDragForm(TComponent* AOwner) : TForm(AOwner, "TDragForm") {
  SetName("DragForm");
  SetCaption("Drag and Drop");
  SetBorderStyle(bsDialog);
  SetClientWidth(329);
  SetClientHeight(413);
  SetKeyPreview(true);
  BuildControlTable(this, {
      {"Label1", TControlKind::Label, "", 8, 8, 313, 14},
      {"GroupBox1", TControlKind::Group, "", 8, 28, 313, 78},
      {"Label2", TControlKind::Label, "A&dd to archive:", 8, 14, 200, 14, "GroupBox1"},
      {"Edit1", TControlKind::EditX, "", 8, 30, 296, 21, "GroupBox1"},
      {"Button3", TControlKind::Button, "&New...", 148, 52, 75, 23, "GroupBox1"},
      {"Button4", TControlKind::Button, "&Open...", 229, 52, 75, 23, "GroupBox1"},
      {"Label3", TControlKind::Label, "Ac&tion:", 8, 116, 90, 14},
      {"ComboBox1", TControlKind::Combo, "", 100, 112, 221, 21},
      {"Label4", TControlKind::Label, "&Compression:", 8, 144, 90, 14},
      {"ComboBox2", TControlKind::Combo, "", 100, 140, 221, 21},
      {"CheckBox2", TControlKind::Check, "Include system and hidden files", 8, 172, 313, 18},
      {"CheckBox1", TControlKind::Check, "&Save full folder info", 8, 194, 313, 18},
      {"CheckBox3", TControlKind::Check, "Recursive (look in sub-folders)...", 8, 216, 313, 18},
      {"FlatButton1", TControlKind::FlatButton, "&Password...", 8, 240, 90, 25},
      {"GroupBox4", TControlKind::Group, "&Multiple disk s&panning ", 8, 272, 313, 96},
      {"ComboBox3", TControlKind::Combo, "", 8, 18, 296, 21, "GroupBox4"},
      {"Label5", TControlKind::Label, "&Max. Volume Size:", 8, 46, 110, 14, "GroupBox4"},
      {"EditX1", TControlKind::EditX, "1400000", 120, 42, 130, 21, "GroupBox4"},
      {"Label6", TControlKind::Label, "FREE on 1st disk:", 8, 70, 110, 14, "GroupBox4"},
      {"EditX2", TControlKind::EditX, "0", 120, 66, 130, 21, "GroupBox4"},
      {"Button1", TControlKind::DefaultButton, "OK", 84, 380, 75, 25},
      {"Button2", TControlKind::CancelButton, "Cancel", 165, 380, 75, 25},
      {"HelpButt", TControlKind::Button, "&Help", 246, 380, 75, 25},
  });
  Label1 = Ctl<TLabel>(this, "Label1");
  Edit1 = Ctl<TEditX>(this, "Edit1");
  // Read-only: the target only changes through New, Open or FormShow.
  Edit1->SetReadOnly(true);
  Button1 = Ctl<TButton>(this, "Button1");
  Button2 = Ctl<TButton>(this, "Button2");
  Button3 = Ctl<TButton>(this, "Button3");
  Button4 = Ctl<TButton>(this, "Button4");
  HelpButt = Ctl<TButton>(this, "HelpButt");
  FlatButton1 = Ctl<TButton>(this, "FlatButton1");
  ComboBox1 = Ctl<TComboBox>(this, "ComboBox1");
  ComboBox2 = Ctl<TComboBox>(this, "ComboBox2");
  ComboBox3 = Ctl<TComboBox>(this, "ComboBox3");
  // Drop-down lists allow only the listed items, so item indexes are the only values read.
  for (TComboBox* c : {ComboBox1, ComboBox2, ComboBox3}) c->SetStyle(csDropDownList);
  CheckBox1 = Ctl<TCheckBox>(this, "CheckBox1");
  CheckBox2 = Ctl<TCheckBox>(this, "CheckBox2");
  CheckBox3 = Ctl<TCheckBox>(this, "CheckBox3");
  GroupBox4 = Ctl<TGroupBox>(this, "GroupBox4");
  EditX1 = Ctl<TEditX>(this, "EditX1");
  EditX2 = Ctl<TEditX>(this, "EditX2");
  ZipBridge1 = CreateZipBridge(this, nullptr, "ZipBridge1");
  newbox = new TOpenDialog(this);
  newbox->SetName("newbox");
  // The filter order matches the extension table in the New handler: index 1 .zip, 2 .cab, 3 .lzh,
  // 4 .bh.
  newbox->Filter = "ZIP files|*.zip|CAB files|*.cab|LHA (LZH) files|*.lzh|BH (Bh)|*.bh";
  newbox->Options |= ofPathMustExist;
  Openbox = new TOpenDialog(this);
  Openbox->SetName("Openbox");
  Openbox->Filter = "ZIP files|*.zip|CAB files|*.cab|LHA files|*.lzh;*.lha|BH (Bh)|*.bh|Archives and .exe "
                    "files|*.exe;*.zip;*.lzh;*.lha;*.cab;*.bh";
  Openbox->Options |= ofPathMustExist | ofFileMustExist;

  // Every show starts from the open archive: a target chosen before a Cancel
  // would take a later drop.
  OnShow = [this](TObject*) {
    Edit1->SetText("");
    FormShow();
  };
  CloseLikeMainDialog(this);
  // OK is enabled only while there is a target.
  Edit1->OnChange = [this](TObject*) { Button1->SetEnabled(!Edit1->Text().empty()); };
  Button1->OnClick = [this](TObject* S) { Button1Click(S); };
  Button2->OnClick = [this](TObject*) { Close(); };
  HelpButt->OnClick = [](TObject*) { OpenHelpTopic("dragdrop04.html"); };
  FlatButton1->OnClick = [this](TObject*) {
    // The limit is the target's: the open archive may be of another type.
    const int most = AnsiLowerCase(ExtractFileExt(Edit1->Text())) == ".bh" ? 0 : ZipAddPasswordMax;
    const std::string first = AskPassword("Enter password", this, most);
    // The second prompt is skipped when the first answer is empty, which clears the password.
    SetPasswordAnswers(first, first.empty() ? std::string() : AskPassword("Re-enter password", this, most));
  };
  Button3->OnClick = [this](TObject*) {
    newbox->InitialDir = InitialFolder();
    if (!newbox->Execute()) return;
    std::string name = newbox->FileName;
    static const char* const exts[4] = {".zip", ".cab", ".lzh", ".bh"};
    // Example: "backup" saved with filter 3 becomes "backup.lzh"; a filter index outside 1 to 4 is
    // clamped to the nearest end.
    if (ExtractFileExt(name).empty()) name += exts[std::clamp(newbox->FilterIndex, 1, 4) - 1];
    // For an existing file, Yes opens it as the target and No leaves the target unchanged.
    if (FileExists(name)) {
      if (MessageBoxA(Handle(), ("Cannot create \"" + name + "\". file already exists. Open existing file?").c_str(),
                      "Quillon", MB_YESNO | MB_ICONQUESTION) == IDYES)
        OpenTarget(name);
      return;
    }
    // The new file does not exist yet, so OpenTarget only sets it as the target after the open
    // archive is closed.
    CloseArchive();
    OpenTarget(name);
  };
  Button4->OnClick = [this](TObject*) {
    Openbox->InitialDir = InitialFolder();
    if (Openbox->Execute()) OpenTarget(Openbox->FileName);
  };
  BindSpanningChoice(ComboBox3, EditX1, EditX2);
}

std::string TDragForm::InitialFolder() const {
  // StartUpBaseFolder 1 uses the last opened folder, 2 the start-up folder, and any other value
  // the program's folder.
  if (StartUpBaseFolder == 1) return LastOpenDir;
  if (StartUpBaseFolder == 2) return StartUpFolder;
  return ProgramFolder();
}

void TDragForm::SetPasswordAnswers(const std::string& First, const std::string& Second) {
  // An empty first answer clears the password, two equal answers keep at most the first 255
  // characters, and two different answers leave the earlier password unchanged.
  if (First.empty()) FPassword.clear();
  else if (First == Second) FPassword = First.substr(0, 255);
}

void TDragForm::OpenTarget(const std::string& Name) {
  if (!MainWindow()) return;
  // A new archive is not a file yet: the window shows it empty until the add.
  if (FileExists(Name)) OpenAndListArchive(Name);
  Edit1->SetText(Name);
  // FormShow runs again so every choice follows the new target's extension; Edit1 is already set,
  // so FormShow keeps it.
  FormShow();
}

void TDragForm::FillLists() {
  const std::string ext = AnsiLowerCase(ExtractFileExt(Edit1->Text()));
  const TAddChoices choices = AddChoices(ext);
  // Clamps the shared default to the last level of this format: with 5 levels a default of 7
  // becomes 4.
  DefaultCompression = uint8_t(std::min<size_t>(DefaultCompression, choices.Levels.size() - 1));
  SetChoices(ComboBox1, choices.Actions, 0);
  SetChoices(ComboBox2, choices.Levels, DefaultCompression);
  // A ".pk3" target offers no choice of compression.
  ComboBox2->SetEnabled(ext != ".pk3");
}

void TDragForm::FormShow() {
  EnableMainWindow(false);
  CentreOnMainWindow(this);
  if (Dropped.size() == 1) Label1->SetCaption("File dragged: " + Dropped.front());
  else Label1->SetCaption("Files dragged: " + std::to_string(Dropped.size()));
  Label1->SetHint(Label1->Caption());
  // OnShow clears the field first, so a plain show takes the open archive here, while OpenTarget
  // fills it before calling this and keeps its choice.
  if (Edit1->Text().empty()) Edit1->SetText(ArchiveName);
  Button1->SetEnabled(!Edit1->Text().empty());
  const std::string ext = AnsiLowerCase(ExtractFileExt(Edit1->Text()));
  const bool writer = IsCompressorFormat(ext);
  FillLists();
  // Formats with their own writer get hidden files checked and recursion both enabled and checked;
  // for Zip targets recursion is unchecked and disabled.
  if (writer) CheckBox2->SetChecked(true);
  CheckBox3->SetEnabled(writer);
  CheckBox3->SetChecked(writer);
  // The password button is disabled for ".lzh" and ".cab" targets.
  FlatButton1->SetEnabled(!(ext == ".lzh" || ext == ".cab"));
  GroupBox4->SetEnabled(!writer);
  // Spanning is reset to "No spanning..." with the default sizes, and OnChange is called directly
  // so the size fields follow it and are disabled.
  ComboBox3->SetItemIndex(2);
  EditX1->SetText("1400000");
  EditX2->SetText("0");
  ComboBox3->OnChange(ComboBox3);
  // The password is cleared on every show, so a password entered applies only to the add from that
  // showing.
  FPassword.clear();
  if (Button1->CanFocus()) Button1->SetFocus();
}

void TDragForm::Button1Click(TObject*) {
  const std::string target = Edit1->Text();
  // Without a target or without dropped paths the click does nothing.
  if (target.empty() || Dropped.empty()) return;
  const bool writer = IsCompressorFormat(AnsiLowerCase(ExtractFileExt(target)));
  // The combo's choice counts only for a Zip target with the spanning group enabled; anything else
  // means 2, no spanning.
  const int spanning = !writer && GroupBox4->Enabled() ? ComboBox3->ItemIndex() : 2;
  int maxSize = 0, freeSize = 0;
  // Sizes are read only for Custom; text that is not a number shows the error and leaves the
  // dialog open.
  if (spanning == 1) {
    try {
      maxSize = StrToInt(EditX1->Text());
      freeSize = StrToInt(EditX2->Text());
    } catch (const Exception& E) {
      AppMessageBox(E.what(), mtError, mbOK);
      return;
    }
  }
  SetBusyState(true);
  StartOperationLog();
  // The dialog closes before the work, and ProcessMessages lets it disappear and the main window
  // repaint before the add starts.
  Close();
  Application->ProcessMessages();
  bool spanned = false;
  if (writer) AddWithWriter();
  else spanned = AddWithZip(spanning, maxSize, freeSize);
  SetBusyState(false);
  // The target is cleared so the next show starts from the open archive.
  Edit1->SetText("");
  if (!MainWindow()) return;
  if (!spanned) {
    OpenAndListArchive(target);
    return;
  }
  // A new archive has no file of its own name: only its numbered volumes.
  if (FileExists(target)) OpenArchive(target);
  AppMessageBox("Now, because you were creating spanning disks, you have to open \rthe last archive of this archive set.",
                mtConfirmation, mbOK);
  // After a spanned set the archive is closed and the history menu updated, as the user must open
  // the set's last volume.
  CloseArchive();
  UpdateHistoryMenu();
}

void TDragForm::AddWithWriter() {
  const std::string target = Edit1->Text();
  const std::string ext = AnsiLowerCase(ExtractFileExt(target));
  TCompBase* writer = CompressorFor(ext);
  if (!writer) return;
  // The first dropped path's folder becomes both the current folder and the writer's default
  // folder for the stored names.
  const std::string base = ExtractFilePath(Dropped.front());
  writer->RecurseDirs = CheckBox3->Checked();
  SetCurrentDir(base);
  writer->SetArchiveFile(target);
  writer->SetDefaultDir(base);
  // "Save full folder info" stores absolute paths without the drive; otherwise no folder names are
  // stored.
  writer->StoredDirNames = CheckBox1->Checked() ? TStoredDirNames::sdAbsoluteNoDrv : TStoredDirNames::sdNone;
  // The writer receives the password only for a ".bh" target.
  writer->Password = ext == ".bh" ? FPassword : std::string();
  // With no level chosen (-1) the first level is used.
  SetCompressorLevel(writer, ext, std::max(ComboBox2->ItemIndex(), 0));
  // Action index 1 moves the files; every other index adds them.
  writer->Switch = ComboBox1->ItemIndex() == 1 ? TSwitch::swMove : TSwitch::swAdd;
  writer->FileSpec()->Clear();
  // A folder is given as its whole content: "C:\Docs" becomes "C:\Docs\*.*".
  for (const std::string& d : Dropped) writer->FileSpec()->Add(DirectoryExists(d) ? IncludeTrailingBackslash(d) + "*.*" : d);
  if (RunCompressor(writer) < 0)
    AppMessageBox("Not every dropped file was added to " + target + ".\rSee View Last Output for the reasons.", mtError,
                  mbOK);
  // The password is cleared from the writer once the run is over.
  writer->Password.clear();
}

// Adds through this dialog's own Zip bridge in up to two passes: the folders first, unspanned,
// then the loose files, which alone may be spanned. The byte total of both sets sizes the
// progress, and returns whether a spanned set was written.
bool TDragForm::AddWithZip(int Spanning, int MaxSize, int FreeSize) {
  const std::string target = Edit1->Text();
  std::vector<std::string> folders, files;
  int64_t total = 0;
  for (const std::string& d : Dropped) {
    if (DirectoryExists(d)) {
      folders.push_back(ExcludeTrailingBackslash(d));
      total += FolderBytes(d);
    } else {
      files.push_back(d);
      // A size below 0 counts as 0 in the total.
      total += std::max<int64_t>(GetFileSize64(d), 0);
    }
  }
  const int action = ComboBox1->ItemIndex();
  TOperationScope op(TByteProgress::MaxFor(total));
  TZipAddJob job;
  job.Archive = target;
  job.Level = ZipLevelFor(std::clamp(ComboBox2->ItemIndex(), 0, 4), target);
  job.TempDir = Temp;
  static const uint16_t Actions[4] = {0, zaFreshen, zaMove, zaUpdate};
  // The action index maps to the options: 0 plain add, 1 freshen, 2 move, 3 update; any index
  // outside 0 to 3, such as -1, falls back to the plain add.
  uint16_t common = Actions[action >= 0 && action <= 3 ? action : 0];
  if (CheckBox2->Checked()) common |= zaHiddenFiles;
  // The folders' files are encrypted as the loose files are.
  if (!FPassword.empty()) common |= zaEncrypt;
  // The password stays on the bridge for both passes and is emptied after them.
  SetZipPassword(ZipBridge1, FPassword);
  // A click in the list or a key asks the interrupt question, as during
  // an add from the Add dialog; No stops the component at its next file.
  bool stopped = false;
  // The lambda holds op and stopped by reference; it is only called during the AddToZip calls in
  // this function. Once stopped, later progress is ignored.
  job.Progress = [this, &op, &stopped](int Type, const std::string& Name, int64_t Bytes) {
    if (ZipCancelRequested()) {
      stopped = true;
      CancelZip(ZipBridge1, true);
    }
    if (stopped) return;
    op.ZipProgress(Type, "Adding \"" + Name + "\"", Bytes);
  };
  job.Message = [this](int ErrCode, const std::string& Text) { ZipBridgeMessage(ZipBridge1, ErrCode, Text); };
  SetZipRunning(true);
  // Clears any cancel left over from an earlier run before the passes start.
  CancelZip(ZipBridge1, false);
  if (!folders.empty()) {
    job.Options = common | zaRecurseDirs | zaDirNames;
    // With full folder info, all folders go in one pass from the parent folder of the first
    // dropped path, each as "folder\*.*", so their names stay in the stored paths.
    if (CheckBox1->Checked()) {
      SetCurrentDir(ExtractFilePath(Dropped.front()));
      job.Specs.clear();
      for (const std::string& f : folders) job.Specs.push_back(f + "\\*.*");
      AddToZip(ZipBridge1, job);
    } else {
      // Each folder's content goes in below its own name-less root.
      for (const std::string& f : folders) {
        // A stop stops the remaining folders as well as the folder being added.
        if (stopped) break;
        SetCurrentDir(f);
        job.Specs = {"*.*"};
        AddToZip(ZipBridge1, job);
      }
    }
  }
  // Only the files' pass writes a spanned set; the folders went into the
  // archive named, in the unspanned pass before.
  bool spanned = false;
  if (!files.empty() && !stopped) {
    // Loose files keep their folder names only with full folder info checked.
    job.Options = common | (CheckBox1->Checked() ? zaDirNames : 0);
    SetSpanning(job, Spanning, MaxSize, FreeSize);
    job.Specs = files;
    // Example: Automatic (0) with a result of 1 counts as spanned; "No spanning..." (2) never
    // does.
    spanned = AddToZip(ZipBridge1, job) > 0 && Spanning != 2;
  }
  SetZipPassword(ZipBridge1, "");
  // The cancel flag and the running state are reset whether or not the run was stopped.
  CancelZip(ZipBridge1, false);
  SetZipRunning(false);
  if (stopped) {
    LogLine(" Interrupted: " + ExtractFileName(target) + " was not completed");
    AppMessageBox("Not every dropped file was added to " + target + ".\rSee View Last Output for the reasons.", mtError,
                  mbOK);
  }
  return spanned;
}
