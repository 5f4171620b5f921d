/*
 * Drives adding to the main window's archive. It maps the Add dialog's compression index to Zip
 * levels or to LZH, CAB and BH writer methods, makes each writer once and binds its events to the
 * window, and runs a writer with progress and failure counting. It also checks picked files for
 * colliding stored names and handles the Add and New commands. A writer comes from CompressorFor,
 * is set up by SetCompressorLevel at an index from AddChoices, then runs through RunCompressor;
 * its OnEnd and OnError hooks raise the shared CompressorFailures, which RunCompressor resets and
 * reads. CreateNewArchive only sets the window's state; the file appears at the first add.
 */
#include "app/addactions.h"

#include <algorithm>
#include <map>

#include "app/mainform.h"
#include "app/operation.h"
#include "app/settings.h"
#include "app/utils.h"
#include "app/zipaccess.h"
#include "archive/core/arcerrors.h"
#include "archive/formats/bh/bhwriter.h"
#include "archive/formats/cab/makecab.h"
#include "archive/formats/lha/lhawriter.h"
#include "archive/formats/uue/uuencode.h"
#include "dialogs/addform.h"
#include "dialogs/lneform.h"
#include "framework/core/sysutils.h"

TCompBase* ActiveCompressor = nullptr;
int CompressorFailures = 0;

// Only these three go through SetCompressorLevel's writer tables; ".uue" is not one of them,
// although CompressorFor also makes an encoder for it.
bool IsCompressorFormat(const std::string& Ext) { return Ext == ".lzh" || Ext == ".cab" || Ext == ".bh"; }

// The index follows AddChoices' five-level list: 0 gives 9, 1 gives 7, 2 gives 4, 3 gives 2 and 4
// gives 0 (stored), while any other index falls back to 9. The extension test is case-insensitive,
// so "X.PK3" at index 0 still yields 0.
int ZipLevelFor(int Index, const std::string& ArchiveName) {
  if (AnsiLowerCase(ExtractFileExt(ArchiveName)) == ".pk3") return 0;
  static const int levels[] = {9, 7, 4, 2, 0};
  return Index >= 0 && Index < 5 ? levels[Index] : 9;
}

void ShowEnginePercent(int Percent) {
  Percent = std::clamp(Percent, 0, 100);
  // An engine reports a percent per entry or per block, and a bar paints
  // each new position there and then (Wine's in a millisecond or two, more
  // than a small entry's whole work): the bars follow at most once per
  // refresh, the same percent too (someone else may have reset the bar
  // meanwhile), and always show the end.
  static TIntervalGate bars(TOperationScope::RefreshMs), pump(TOperationScope::RefreshMs);
  // A report of 100 passes the gate at once, so the final position is painted even right after an
  // earlier paint; each bar is capped at its own Max.
  if (Percent >= 100 || bars.Due()) {
    if (MainForm) MainForm->ProgressBar1->SetPosition(std::min(Percent, MainForm->ProgressBar1->Max()));
    // The job's progress window is touched only while it exists and is visible.
    if (LnEForm && LnEForm->Visible())
      LnEForm->ProgressBar->SetPosition(std::min(Percent, LnEForm->ProgressBar->Max()));
  }
  // Letting messages through on every report would cost more than the work.
  if (Percent >= 100)
    pump.Restart();
  else if (!pump.Due())
    return;
  // Reached on 100, after the pump's interval was restarted, or once that interval has run out;
  // this is where pending messages, repaints included, get through.
  Application->ProcessMessages();
}

// A null writer or no main window gives -1 before any shared flag is touched.
int RunCompressor(TCompBase* Writer, std::string* Reason) {
  if (!Writer || !MainForm) return -1;
  // The encoder's one input is its ArchiveFile.
  if (Writer->FileSpec()->Count() == 0 && Writer != MainForm->UUEncode1) return 0;
  // Publishes the writer and the running flag to the rest of the program, and zeroes the count
  // that the writer's hooks raise, so an earlier run's failures are not counted again.
  ActiveCompressor = Writer;
  CompressorRunning = 1;
  CompressorFailures = 0;
  Writer->Cancel = false;
  int written = 0;
  {
    // The operation scope covers only the Compress call; its block ends before the cancel check
    // and the interruption line.
    TOperationScope op(MainForm, 100);
    try {
      written = Writer->Compress();
    } catch (const std::exception& E) {
      LogLine(E.what());
      if (Reason) *Reason = E.what();
      ++CompressorFailures;
    }
  }
  const bool stopped = Writer->Cancel;
  if (stopped) LogLine(" Interrupted: " + ExtractFileName(Writer->ArchiveFile()) + " was not completed");
  // Cleared after it is read, so a later run does not start already cancelled.
  Writer->Cancel = false;
  CompressorRunning = 0;
  ActiveCompressor = nullptr;
  // Example: Compress returns 5 but OnEnd reported one failed check, so CompressorFailures is 1
  // and the result is -1; with no failure and no cancel, 5 is returned.
  return CompressorFailures > 0 || stopped ? -1 : written;
}

namespace {

// The files below Folder (depth-limited; junctions are not followed), each
// with its name relative to Folder.
void CollectBelow(const std::string& Folder, const std::string& Relative, int Depth, bool IncludeHidden,
                  std::vector<std::pair<std::string, std::string>>& Files) {
  // Recursion stops past 64 levels below the starting folder, and reparse points are skipped
  // entirely, so a link back up the tree is never entered.
  if (Depth > 64) return;
  WIN32_FIND_DATAA f;
  HANDLE h = FindFirstFileA((IncludeTrailingBackslash(Folder) + "*.*").c_str(), &f);
  if (h == INVALID_HANDLE_VALUE) return;
  do {
    const std::string n = f.cFileName;
    if (n == "." || n == ".." || (f.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)) continue;
    if (!IncludeHidden && (f.dwFileAttributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM))) continue;
    const std::string full = IncludeTrailingBackslash(Folder) + n;
    // Each sub-folder adds its name and a backslash to Relative, so a file two levels down is
    // stored as "sub\deeper\x.txt".
    if (f.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
      CollectBelow(full, Relative + n + "\\", Depth + 1, IncludeHidden, Files);
    else
      Files.emplace_back(Relative + n, full);
  } while (FindNextFileA(h, &f));
  FindClose(h);
}

}  // namespace

std::string SameStoredName(const std::vector<std::string>& Picked, bool KeepSubfolders, bool IncludeHidden,
                           const std::string& Skip) {
  std::vector<std::pair<std::string, std::string>> files;  // stored name, file
  // A picked path that is not a folder keeps its bare name. A folder's own name never enters its
  // files' stored names, because collection starts from an empty relative name.
  for (const std::string& p : Picked) {
    if (!DirectoryExists(p)) {
      files.emplace_back(ExtractFileName(p), p);
      continue;
    }
    std::vector<std::pair<std::string, std::string>> below;
    CollectBelow(p, "", 0, IncludeHidden, below);
    // Without KeepSubfolders a folder's files drop their relative path, so a folder's "sub\x.txt"
    // and a picked "x.txt" collide.
    for (auto& [stored, full] : below) files.emplace_back(KeepSubfolders ? stored : ExtractFileName(full), full);
  }
  // Skip is expanded to a full path and lowered once, and each file is compared in the same form,
  // so the archive being written is never reported.
  const std::string skip = Skip.empty() ? std::string() : AnsiLowerCase(ExpandFileName(Skip));
  std::map<std::string, std::string> seen;
  for (const auto& [stored, full] : files) {
    if (!skip.empty() && AnsiLowerCase(ExpandFileName(full)) == skip) continue;
    // The key is the lowered stored name, and the first file under it is kept. The same file
    // reached twice (compared case-insensitively) is no collision. Example: picked folders C:\a
    // and C:\b holding x.txt and X.TXT both key "x.txt" and give "C:\a\x.txt\rC:\b\X.TXT".
    auto [it, fresh] = seen.emplace(AnsiLowerCase(stored), full);
    if (!fresh && !SameText(it->second, full)) return it->second + "\r" + full;
  }
  return {};
}

TAddChoices AddChoices(const std::string& Ext, bool MethodNames) {
  TAddChoices c;
  // Compressor formats offer only adding and moving. Each Levels list must keep the order of
  // SetCompressorLevel's tables: LZH three, CAB four, the others five.
  if (IsCompressorFormat(Ext)) c.Actions = {"Add (and replace) files", "Move files"};
  else c.Actions = {"Add (and replace) files", "Freshen existing files", "Move files", "Update (and add) files"};
  if (Ext == ".lzh" && MethodNames) c.Levels = {"Maximum (slowest) - Frozen5", "Normal - Frozen1", "None"};
  else if (Ext == ".lzh") c.Levels = {"Maximum (slowest)", "Normal", "None"};
  else if (Ext == ".cab") c.Levels = {"MsZIP type", "Quantum", "LZX", "None"};
  else c.Levels = {"Maximum (slowest)", "Normal", "Fast", "Super fast", "None"};
  return c;
}

void SetCompressorLevel(TCompBase* Writer, const std::string& Ext, int Index) {
  using M = TCompressMethod;
  // The index is clamped to each table, so index 4 on ".lzh" becomes 2, which stores.
  if (Ext == ".lzh") {
    static const M methods[] = {M::cmFrozen5, M::cmFrozen1, M::cmStore};
    Writer->SetCompressMethod(methods[std::clamp(Index, 0, 2)]);
  } else if (Ext == ".cab") {
    static const M methods[] = {M::cmMsZip, M::cmQuantum, M::cmLzx, M::cmStore};
    Writer->SetCompressMethod(methods[std::clamp(Index, 0, 3)]);
  } else {
    // ".bh" and any other extension take this branch: indices 0 to 3 pick a Deflate type, and 4 or
    // above stores and leaves the Deflate type unchanged.
    static const TDeflateType types[] = {dtDeflateX, dtDeflateN, dtDeflateF, dtDeflateS};
    const int i = std::clamp(Index, 0, 4);
    Writer->SetCompressMethod(i == 4 ? M::cmStore : M::cmDeflate);
    if (i < 4) Writer->SetDeflateType(types[i]);
  }
}

// Each writer is made on first request with the window as owner and cached in its member slot;
// later calls return it with the handlers already bound. An unknown extension returns null and
// creates nothing.
TCompBase* TMainForm::CompressorFor(const std::string& Ext) {
  TCompBase** slot = Ext == ".lzh"   ? &Lha
                     : Ext == ".cab" ? &MakeCAB
                     : Ext == ".bh"  ? &Bh
                     : Ext == ".uue" ? &UUEncode1
                                     : nullptr;
  if (!slot) return nullptr;
  if (*slot) return *slot;
  TCompBase* w = nullptr;
  if (Ext == ".lzh") w = new TLha(this);
  else if (Ext == ".cab") w = new TMakeCAB(this);
  else if (Ext == ".uue") w = new TUUEncode(this);
  else w = new TBh(this);
  w->OnBegin = [this](TObject*, const std::string& FN, int, bool&) {
    SPanel1->SetCaption("Compressing " + FN);
    LogLine("Compressing " + FN);
  };
  // Counts a failed check into CompressorFailures, which RunCompressor reads once Compress
  // returns.
  w->OnEnd = [](TObject*, const std::string&, bool Pass) {
    if (!Pass) ++CompressorFailures;
    LogLine(std::string(16, ' ') + (Pass ? "--> OK" : "--> CRC ERROR"));
  };
  w->OnProgress = [](TObject*, uint8_t, uint8_t ByArchive) { ShowEnginePercent(ByArchive); };
  // Existing entries are always replaced without asking.
  w->OnReplaceFile = [](TObject*, const std::string&, const std::string&, TDateTime, TDateTime, int, int, int, int,
                        bool& Replace) { Replace = true; };
  // Only the cabinet writer asks before writing to a protected file.
  if (Ext == ".cab")
    w->OnNonWriteableArchive = [](TObject*, const std::string& File, bool& Write) {
      Write = AppMessageBox(File + " is ReadOnly, SysFile, or Hidden file...\r\r" + "Write to this file?",
                            mtConfirmation, mbYes | mbNo) == mrYes;
    };
  w->OnError = [](TObject*, const std::string& FN, const std::string& MsgEx, const std::string&, int Code) {
    ++CompressorFailures;
    LogLine((FN.empty() ? std::string() : FN + ": ") + ArcReason(Code, MsgEx));
  };
  if (Ext == ".uue") {
    w->SetName("UUEncode1");
    // The encoder's failure is the UUencode dialog's to tell.
    w->OnError = [onError = w->OnError](TObject* S, const std::string& FN, const std::string& MsgEx,
                                        const std::string& Volume, int Code) {
      // The captured earlier handler still counts and logs the error; this wrapper only adds
      // OperationFailed for the UUencode dialog.
      OperationFailed = 1;
      onError(S, FN, MsgEx, Volume, Code);
    };
  }
  *slot = w;
  return w;
}

void TMainForm::AddButtonClick(TObject*) {
  if (ArchiveName.empty()) return;
  if ((ArchiveExt == ".zip" || ArchiveExt == ".exe") && FileCount == 0 && ZipSpanned(ZipBridge)) {
    AppMessageBox("You cannot update this ZIP file because it spans disks. The ZIP file\rformat does NOT permit "
                  "updating ZIPs that span disks. (You can\rreplace this ZIP by deleting it first).",
                  mtError, mbOK);
    return;
  }
  if (!ConfirmNestedEdit()) return;
  // A cabinet that already holds entries is rebuilt rather than appended to. Once the user agrees,
  // the dialog learns this through ReplaceCabinet.
  const bool replace = ArchiveExt == ".cab" && FileCount > 0;
  if (replace &&
      AppMessageBox("Because CABINET.DLL doesn't allow you to add files to CAB archive that already has some files, "
                    "after adding new set of files all old files will be deleted from archive.\rAre you sure you "
                    "want delete those existing files, and add new files?",
                    mtConfirmation, mbYes | mbNo) != mrYes)
    return;
  // The Add dialog is made once and reused.
  if (!AddForm) AddForm = new TAddForm(this);
  AddForm->ReplaceCabinet = replace;
  AddForm->Show();
}

void TMainForm::NewButtonClick(TObject*) {
  if (!NewBox) {
    NewBox = new TSaveDialog(this);
    NewBox->SetName("NewBox");
    NewBox->Filter = "Zip archives (*.zip)|*.zip|LHA archives (*.lzh)|*.lzh|Cabinet archives (*.cab)|*.cab|"
                     "BH archives (*.bh)|*.bh|All files (*.*)|*.*";
  }
  // StartUpBaseFolder 0 starts in the program folder, 2 in StartUpFolder and any other value in
  // the last opened folder; FileName is cleared so the previous choice is not offered again.
  NewBox->InitialDir = StartUpBaseFolder == 0 ? ProgramFolder() : StartUpBaseFolder == 2 ? StartUpFolder : LastOpenDir;
  NewBox->FileName.clear();
  if (!NewBox->Execute()) return;
  CreateNewArchive(NewBox->FileName, NewBox->FilterIndex);
}

void TMainForm::CreateNewArchive(std::string Name, int FilterIndex) {
  // Only a name without an extension gets one, from the 1-based FilterIndex: 3 adds ".cab" and 5
  // (All files) adds ".zip". Indices outside 1 to 5 are clamped, so 0 also gives ".zip".
  if (ExtractFileExt(ExtractFileName(Name)).empty()) {
    static const char* const exts[] = {".zip", ".lzh", ".cab", ".bh", ".zip"};
    Name += exts[std::clamp(FilterIndex, 1, 5) - 1];
  }
  const std::string quoted = "\"" + Name + "\"";
  // An existing file is either opened instead, or deleted after a second confirmation; declining
  // both leaves everything as it was.
  if (FileExists(Name)) {
    if (AppMessageBox("Cannot create " + quoted + ". File already exists." + "Open existing file?", mtWarning,
                      mbYes | mbNo) == mrYes) {
      ReplaceArchive(Name);
      return;
    }
    if (AppMessageBox("Overwrite " + quoted + "?", mtWarning, mbYes | mbNo) != mrYes) return;
    if (!DeleteFile(Name)) {
      AppMessageBox("Cannot delete " + quoted + ".", mtError, mbOK);
      return;
    }
  }
  CloseArchiveClick(this);
  // Nothing is written yet: the first add makes the file.
  ArchiveName = Name;
  ArchiveExt = AnsiLowerCase(ExtractFileExt(Name));
  // ".jar" and ".pk3" are handled as Zip while ArchiveName keeps the real extension, which
  // ZipLevelFor reads to store everything for ".pk3".
  if (ArchiveExt == ".jar" || ArchiveExt == ".pk3") ArchiveExt = ".zip";
  CurrentFolder = "\\";
  SetOpenArchiveState();
  NoteOpenedArchive(Name);
  ShowSelectionStatus();
  if (FileList->Visible() && FileList->Enabled()) FileList->SetFocus();
  // With AutoAdd set to 1 and an empty list, the Add dialog opens straight away.
  if (FileCount == 0 && AutoAdd == 1) AddButtonClick(this);
}
