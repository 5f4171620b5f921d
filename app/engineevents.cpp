// The handlers the archive engines of the main window report to, also when a
// dialog runs them: status line, progress, the operation log and questions.
#include <algorithm>
#include <initializer_list>
#include <set>
#include <vector>

#include "app/addactions.h"
#include "app/dragout.h"
#include "app/mainform.h"
#include "app/operation.h"
#include "app/settings.h"
#include "app/tgzunpack.h"
#include "app/utils.h"
#include "app/zipaccess.h"
#include "archive/convert/zipcheck.h"
#include "archive/core/arcerrors.h"
#include "archive/core/compbase.h"
#include "archive/formats/ace/unace.h"
#include "archive/formats/arc/unarc.h"
#include "archive/formats/arj/unarj.h"
#include "archive/formats/bh/unbh.h"
#include "archive/formats/cab/uncab.h"
#include "archive/formats/gzip/ungzip.h"
#include "archive/formats/lha/unlha.h"
#include "archive/formats/rar/unrar.h"
#include "archive/formats/tar/untar.h"
#include "archive/formats/uue/uudecode.h"
#include "archive/formats/zoo/unzoo.h"
#include "archive/lister/arclister.h"
#include "dialogs/passwordform.h"
#include "framework/core/os.h"
#include "framework/core/sysutils.h"

uint8_t OverwriteAll = 0;
uint8_t OperationFailed = 0;
int ReaderFailures = 0;
std::string ExtractDestination;

namespace {

const std::string Blanks22(22, ' ');
const std::string ResultIndent(16, ' ');
// The entry a reader is writing now, and whether its result line was
// written already (by the reason of its failure).
std::string EntryInProgress;
bool EntryReported = false;
// Files of the run that were written, yet fail their check, as written; and
// the name of a file that stood in the current entry's way.
std::vector<std::string> KeptFailing;
// Those of them whose data holds its CRC while the length stated is wrong.
std::set<std::string> KeptWrongLength;
bool EntryLengthOnly = false;
// The run's one error is that the open .tgz is cut after whole entries.
bool CutTgzCounted = false;
std::string ExistingTarget;

std::string Describe(int64_t Size, int32_t DosDate) {
  return InsertThousandSeparators(std::to_string(Size)) + " bytes, " + DosDateText(DosDate);
}

}  // namespace

std::string OverwriteQuestion(const std::string& FileName, const std::string& Existing, const std::string& Entry) {
  return "Confirm file Overwrite?\r\rReplace file: " + FileName + "\r" + Blanks22 + Existing + "\r\r" +
         "With file: " + FileName + "\r" + Blanks22 + Entry;
}

bool AskOverwrite(const std::string& FileName, const std::string& EntryText, const std::function<void()>& Stop,
                  const std::string& RealName) {
  if (OverwriteAll == 1 || ExtractOverwrite == 1) return true;
  const std::string text = OverwriteQuestion(OverwriteShownName(FileName, RealName),
                                             ExistingFileDescription(FileName, RealName), EntryText);
  switch (AppMessageBox(text, mtConfirmation, mbYes | mbNo | mbCancel | mbAll)) {
    case mrYes: return true;
    case mrAll: OverwriteAll = 1; return true;
    case mrCancel:
      if (Stop) Stop();
      return false;
    default: return false;
  }
}

std::string OverwriteShownName(const std::string& FileName, const std::string& RealName) {
  return RealName.empty() ? AnsiToSpelled(FileName) : Utf8ToAnsiSpelled(RealName);
}

std::string ExistingFileDescription(const std::string& FileName, const std::string& RealName) {
  // The ANSI form of a real name may name no file, or another one.
  const int64_t size = RealName.empty() ? GetFileSize64(FileName) : GetFileSize64Utf8(RealName);
  const int age = RealName.empty() ? FileAge(FileName) : FileAgeUtf8(RealName);
  return Describe(std::max<int64_t>(size, 0), age);
}

std::string EntryDescription(const std::string& Folder, const std::string& FileName, const std::string& RealName) {
  // The row of the very entry written there: by its whole stored name in
  // real characters, as it stands (names of one ANSI form, or one name in
  // another case, are other entries); by the name alone where the stored
  // folders are not made, when one row alone has it.
  const std::string real = RealName.empty() ? AnsiToUtf8(FileName) : RealName;
  const std::string folder = AnsiToUtf8(Folder);
  if (real.size() < folder.size() || Utf8LowerCase(real.substr(0, folder.size())) != Utf8LowerCase(folder)) return {};
  const std::string rel = real.substr(folder.size());
  const bool leaf = rel.find('\\') == std::string::npos;
  const TFile* named = nullptr;
  int namedCount = 0;
  for (const TFile& f : FileTable) {
    if (IsFolderRecord(f) || IsParentRecord(f)) continue;
    if (f.FullName == rel) return Describe(std::strtoll(f.SizeText.c_str(), nullptr, 10), f.FileDate);
    const size_t sep = f.FullName.find_last_of('\\');
    if (leaf && f.FullName.compare(sep == std::string::npos ? 0 : sep + 1, std::string::npos, rel) == 0) {
      named = &f;
      ++namedCount;
    }
  }
  if (namedCount == 1) return Describe(std::strtoll(named->SizeText.c_str(), nullptr, 10), named->FileDate);
  return {};
}

void TMainForm::CreateReaders() { Readers.clear(); }

// The other readers are made for one extraction and go after it: kept for
// the whole run, some of them do not survive the program's end.
TUnBase* TMainForm::ExtractorFor(const std::string& Ext) {
  TUnBase* reader = nullptr;
  if (Ext == ".gz") reader = UnGZIP1;
  else if (Ext == ".enc") reader = UUDecode1;
  else if (Ext == ".arc") reader = UnARC1 = new TUnARC(this);
  else if (Ext == ".zoo") reader = UnZOO1 = new TUnZOO(this);
  else if (Ext == ".cab") reader = UnCAB1 = new TUnCAB(this);
  else if (Ext == ".tar") reader = UnTAR1 = new TUnTAR(this);
  else if (Ext == ".rar") reader = UnRAR1 = new TUnRAR(this);
  else if (Ext == ".lzh") reader = UnLHA1 = new TUnLHA(this);
  else if (Ext == ".arj") reader = UnARJ1 = new TUnARJ(this);
  else if (Ext == ".ace") reader = UnACE1 = new TUnACE(this);
  else if (Ext == ".bh") reader = UnBH = new TUnBH(this);
  if (reader) {
    Readers.push_back(reader);
    BindReaderEvents(reader);
  }
  return reader;
}

void TMainForm::ReleaseReader(TUnBase* Reader) {
  if (!Reader) return;
  Readers.erase(std::remove(Readers.begin(), Readers.end(), Reader), Readers.end());
  if (Reader == UnGZIP1 || Reader == UUDecode1) {
    // The window's own readers keep serving the opening of archives.
    for (auto* e : {&Reader->OnBegin}) *e = nullptr;
    Reader->OnEnd = nullptr;
    Reader->OnProgress = nullptr;
    Reader->OnFileExists = nullptr;
    Reader->OnError = nullptr;
    if (ActiveExtractor == Reader && Reader != UnGZIP1) ActiveExtractor = nullptr;
    return;
  }
  for (TUnBase** slot : {&UnACE1, &UnARC1, &UnZOO1, &UnCAB1, &UnTAR1, &UnRAR1, &UnLHA1, &UnARJ1, &UnBH})
    if (*slot == Reader) *slot = nullptr;
  if (ActiveExtractor == Reader) ActiveExtractor = nullptr;
  delete Reader;
}

void TMainForm::UnbindReaderEvents() {
  for (TUnBase* r : Readers) {
    r->OnBegin = nullptr;
    r->OnEnd = nullptr;
    r->OnProgress = nullptr;
    r->OnFileExists = nullptr;
    r->OnError = nullptr;
    r->OnGetPassword = nullptr;
    r->OnNextVolume = nullptr;
  }
  for (TZipCommon* c : std::initializer_list<TZipCommon*>{ArcLister1, UUDecode1, ZipCheck1})
    if (c) c->OnNextVolume = nullptr;
}

namespace {

// A name a reader reports (its ANSI text), as the list shows it.
TShownName ReaderShownName(const TUnBase* Reader, const std::string& FN) {
  return TShownName::FromSpelt(Reader->SpeltReportName(FN));
}

}  // namespace

void TMainForm::BindReaderEvents(TUnBase* Reader) {
  Reader->OnBegin = [this, Reader](TObject*, const std::string& FN, int, bool&) {
    const TShownName shown = ReaderShownName(Reader, FN);
    // A caption per entry repaints the panel per entry: with thousands of
    // small files that took longer than the files themselves.
    static TIntervalGate caption(TOperationScope::RefreshMs);
    if (caption.Due()) SPanel1->SetCaption("Extracting " + FN);
    LogLine("Extracting: " + shown);
    EntryInProgress = FN;
    EntryReported = false;
  };
  Reader->OnEnd = [Reader](TObject*, const std::string& FN, bool Pass) {
    if (!Pass && !EntryReported) ++ReaderFailures;
    // A failed entry whose file is there, where none stood before, was kept
    // as decoded: written, though it fails its check.
    if (!Pass && ExistingTarget != Reader->OutFileName && Reader->OutputMode == omFile && Reader->OutputExists())
      KeptFailing.push_back(ReaderShownName(Reader, FN).Spelt());
    if (!Pass && EntryLengthOnly && !KeptFailing.empty()) KeptWrongLength.insert(KeptFailing.back());
    EntryLengthOnly = false;
    ExistingTarget.clear();
    if (!EntryReported) LogLine(ResultIndent + (Pass ? "--> OK" : "--> CRC ERROR"));
    EntryInProgress.clear();
    EntryReported = false;
  };
  Reader->OnProgress = [](TObject*, uint8_t, uint8_t ByArchive) { ShowEnginePercent(ByArchive); };
  Reader->OnFileExists = [Reader](TObject*, const std::string& FN, TDateTime, TOverwriteMode& Mode) {
    ExistingTarget = FN;
    // The file in the way stands under the name the reader writes: the
    // entry's real name where ANSI cannot hold it.
    const std::string real = FN == Reader->OutFileName ? Reader->OutFileNameUtf8 : std::string();
    const bool replace =
        AskOverwrite(FN, EntryDescription(IncludeTrailingBackslash(Reader->ExtractDir()), FN, real),
                     [Reader] { SetComponentCancel(Reader, true); }, real);
    Mode = replace ? TOverwriteMode::omOverwrite : TOverwriteMode::omSkip;
  };
  Reader->OnError = [this, Reader](TObject*, const std::string& FN, const std::string& MsgEx, const std::string&,
                                   int Code) {
    const std::string reason = ArcReason(Code, MsgEx);
    // The entry being written gets the reason as its result line, once.
    const bool entry = !EntryInProgress.empty() && FN == EntryInProgress;
    if (entry && EntryReported) return;
    // Bytes a gzip file's data is followed by are only told: it was written whole.
    if (IsGzipWarning(Reader, Code)) {
      LogLine(ReaderShownName(Reader, FN) + ": Warning: " + MsgEx);
      return;
    }
    // A gzip file's data that holds its CRC, while its stated length is wrong.
    if (entry && Code == errSizeDiffers && Reader == UnGZIP1) EntryLengthOnly = true;
    ++ReaderFailures;
    if (Code == errBadPassword) {
      AppMessageBox(Reader == UnRAR1 ? "Error: The password IS incorrect." : "Error: The password is incorrect.",
                    mtError, mbOK);
      OperationFailed = 1;
    }
    if (entry) {
      LogLine(ResultIndent + "--> " + reason);
      EntryReported = true;
    } else {
      LogLine(ReaderShownName(Reader, FN) + ": " + reason);
    }
  };
  // Refusing a password gives up the protected entries only.
  Reader->PasswordFailsEntryOnly = true;
  if (Reader == UnARJ1 || Reader == UnRAR1 || Reader == UnBH || Reader == UnACE1)
    Reader->OnGetPassword = [](TObject*, const std::string&, std::string& Password, bool& Accept) {
      AskReaderPassword(Password, Accept);
    };
  if (Reader == UnARJ1 || Reader == UnRAR1 || Reader == UnCAB1 || Reader == UnACE1 || Reader == UUDecode1)
    BindNextVolume(Reader);
}

void TMainForm::BindNextVolume(TZipCommon* Engine) {
  Engine->OnNextVolume = [this](TObject* Sender, std::string& VolumeName, const std::string& VolumeID, bool FExists,
                                bool& Cancel) { ArcNextVolume(Sender, VolumeName, VolumeID, FExists, Cancel); };
}

void ZipBridgeMessage(TZipBridge* Zip, int ErrCode, const std::string& Message) {
  LogLine(Message);
  if (ErrCode > 0 && !(Zip && ZipUnattended(Zip))) AppMessageBox("Error Msg: " + Message, mtError, mbOK);
}

void ZipEntrySkipped(const TShownName& File, int SkipType) {
  if (!ZipSkipForPassword(SkipType)) return;
  AppMessageBox("File \"" + File + "\" is skipped because\r" +
                    (SkipType == ZipSkipPasswordRefused ? "no password was given for it."
                                                        : "entered password for this file is incorrect."),
                mtError, mbOK);
  // The next try asks again rather than offering the wrong one.
  ZipPassword.clear();
  OperationFailed = 1;
}

void AskReaderPassword(std::string& Password, bool& Accept) {
  Password = AskPassword("Enter password");
  Accept = !Password.empty();
}

void TMainForm::ArcNextVolume(TObject*, std::string& VolumeName, const std::string& VolumeID, bool FExists,
                              bool& Cancel) {
  Cancel = false;
  if (FExists && AutoVolume == 1) return;
  if (AppMessageBox("Insert volume(" + VolumeID + "): " + VolumeName, mtConfirmation, mbOK | mbCancel) == mrOk) return;
  Cancel = true;
  if (UnCAB1) UnCAB1->Cancel = true;
  if (ArcLister1) ArcLister1->Cancel = true;
  // The reader that asked stops as well, and its run did not come out whole.
  if (ExtractorRunning && ActiveExtractor) {
    SetComponentCancel(ActiveExtractor, true);
    ++ReaderFailures;
  }
}

void BeginReaderRun() {
  ReaderFailures = 0;
  KeptFailing.clear();
  KeptWrongLength.clear();
  EntryLengthOnly = false;
  CutTgzCounted = false;
  ExistingTarget.clear();
  EntryInProgress.clear();
  EntryReported = false;
}

int EndReaderRun(const TShownName& Archive) {
  if (ReaderFailures > 0)
    LogLine(" Warning: " + std::to_string(ReaderFailures) + " error(s) in the extraction from " + Archive.FilePart());
  return ReaderFailures;
}

void NoteKeptFailing(const TShownName& File) { KeptFailing.push_back(File.Spelt()); }

std::string KeptFailingText() {
  const int kept = int(KeptFailing.size());
  std::string text;
  if (kept == 1) {
    text = KeptFailing[0] + (KeptWrongLength.count(KeptFailing[0])
                                 ? " was extracted, but its length is not the size the archive states (its CRC holds)."
                                 : " was extracted, but it fails its CRC check.");
  } else if (kept > 1) {
    text = std::to_string(kept) + " files were extracted, but they fail their CRC check:";
    constexpr int Shown = 8;
    for (int i = 0; i < std::min(kept, Shown); ++i) text += "\r" + KeptFailing[size_t(i)];
    if (kept > Shown) text += "\r... and " + std::to_string(kept - Shown) + " more";
  }
  return text;
}

void CountCutTgz(const std::string& Shown) {
  LogLine(ExtractFileName(Shown) + ": " + CutTgzText());
  ++ReaderFailures;
  CutTgzCounted = true;
}

std::string ReaderRunFailureText(int Failures) {
  const int kept = int(KeptFailing.size());
  std::string text = KeptFailingText();
  // The cut is the one error: nothing asked for is missing from the list.
  if (CutTgzCounted && Failures == 1 && kept == 0)
    return "Every file asked for was extracted, but " + ExtractFileName(ShownArchiveName()) +
           " is cut short: it ends after its last whole entry.\rSee View Last Output for the reasons.";
  if (Failures > kept)
    text += (text.empty() ? "" : "\r") + std::string("Some files could not be extracted (") +
            std::to_string(Failures - kept) + " error(s)).";
  return text + "\rSee View Last Output for the reasons.";
}

bool TMainForm::InterruptRunningOperation() {
  TReadWriteObj* running = nullptr;
  // The tester runs while the gzip reader of an open ".tgz" stays the active one.
  if (FTestRunning && ZipCheck1) running = ZipCheck1;
  if (!running && ExtractorRunning && ActiveExtractor) running = ActiveExtractor;
  if (!running && CompressorRunning && ActiveCompressor) running = ActiveCompressor;
  if (!running && !FZipRunning) return false;
  // The tester hands its flag on to the reader it runs inside.
  auto cancel = [this, running](bool Value) {
    if (running && running == ZipCheck1) ZipCheck1->SetCancel(Value);
    else if (running) SetComponentCancel(running, Value);
  };
  cancel(true);
  if (FZipRunning) FZipCancel = true;
  if (AppMessageBox("Archive Operation Interrupted. Continue?", mtWarning, mbYes | mbNo) == mrYes) {
    cancel(false);
    FZipCancel = false;
  }
  return true;
}

bool TMainForm::OperationRunning() const {
  return ExtractorRunning || CompressorRunning || FZipRunning || FTestRunning;
}

void TMainForm::StopRunningOperation() {
  if (FTestRunning && ZipCheck1) ZipCheck1->SetCancel(true);
  if (ExtractorRunning && ActiveExtractor) ActiveExtractor->Cancel = true;
  if (CompressorRunning && ActiveCompressor) ActiveCompressor->Cancel = true;
  if (FZipRunning) {
    FZipCancel = true;
    CancelZip(ZipBridge, true);
  }
}
