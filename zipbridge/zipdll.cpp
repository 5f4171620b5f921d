// Loading the outside Zip libraries, their command records, the callback
// they report through, and extraction through UNZENG.DLL.
#include <windows.h>

#include <algorithm>
#include <cstring>

#include "framework/core/os.h"
#include "framework/core/prompts.h"
#include "zipbridge/finally.h"
#include "zipbridge/zipbridge.h"

namespace {

struct TZipLib {
  HMODULE Handle = nullptr;
  FARPROC Exec = nullptr;
  FARPROC Version = nullptr;
};

// One loaded-library state per library at file scope, so every TZipBridge shares the same ZipLib
// and UnzLib. A library counts as loaded exactly when Handle is non-null.
TZipLib ZipLib;
TZipLib UnzLib;

// The unzip library's last password request, for AskExtractPassword: the
// entry by its real name (UTF-8).
std::string LastReqFile;
// Holds the repeat number taken from the request's FileSize. AskExtractPassword shows its
// first-time wording only when this is 2, and the retry wording for any other value.
int LastReqNo = 0;

// Converts a bool into the libraries' own true and false values, which are not assumed to be 1 and
// 0.
int32_t Flag(bool B) { return B ? ZipTrue : ZipFalse; }

// Gives the file and export names for one library, plus the message ids LoadLib reports when
// loading fails, when loading succeeds, and when an export is missing.
struct TLibNames {
  const char* File;
  const char* Exec;
  const char* Version;
  int Missing, Loaded, ExecMissing, VersionMissing;
};
const TLibNames ZipNames = {"ZIPENG.DLL", "ZipEngExec", "GetZipEngVersion",
                            zmZipEngMissing, zmZipEngLoaded, zmZipExecMissing, zmZipVersionMissing};
const TLibNames UnzNames = {"UNZENG.DLL", "UnzEngExec", "GetUnzEngVersion",
                            zmUnzEngMissing, zmUnzEngLoaded, zmUnzExecMissing, zmUnzVersionMissing};

// Frees the module and resets all three fields. After this, the Loaded checks report false and
// ExecZipEng returns 0 instead of calling through a stale pointer.
void Unload(TZipLib& Lib) {
  if (Lib.Handle) FreeLibrary(Lib.Handle);
  Lib = TZipLib();
}

}  // namespace

// A function-local static, built on first use and shared by every caller.
TPasswordDlgHook& PasswordDlgHook() {
  static TPasswordDlgHook Hook;
  return Hook;
}

// Allocates a zero-filled buffer of at least MinSize bytes, so short text is NUL-padded. For
// example, "abc" with MinSize 0 gives 4 bytes, while the password with MinSize ZipMaxPasswordLen+1
// always gets the full width. The holder owns each buffer, and the pointer stays valid after later
// AddText calls because each buffer is a separate heap array.
char* TZipLibRecord::AddText(const std::string& S, size_t MinSize) {
  size_t Size = std::max(S.size() + 1, MinSize);
  auto Buf = std::make_unique<char[]>(Size);
  std::memset(Buf.get(), 0, Size);
  std::memcpy(Buf.get(), S.data(), S.size());
  FTexts.push_back(std::move(Buf));
  return FTexts.back().get();
}

namespace {

// A copy in DLLDirectory wins when it exists; otherwise the bare name goes to the system search.
// Both exports are required. If either is missing, each missing one is reported, the module is
// freed, and Lib is left as it was.
bool LoadLib(TZipBridge& Z, TZipLib& Lib, const TLibNames& Names) {
  std::string Path = Names.File;
  if (!Z.DLLDirectory().empty() && FileExists(Z.DLLDirectory() + "\\" + Names.File))
    Path = Z.DLLDirectory() + "\\" + Names.File;
  // Suppresses system error boxes during the load, so a missing or bad DLL comes back as a null
  // handle. The old mode is restored right after.
  UINT OldMode = SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX);
  HMODULE H = LoadLibraryA(Path.c_str());
  SetErrorMode(OldMode);
  if (!H) {
    Z.SetZipError(Names.Missing);
    return false;
  }
  if (Z.Trace) Z.SetZipError(Names.Loaded);
  FARPROC Version = GetProcAddress(H, Names.Version);
  FARPROC Exec = GetProcAddress(H, Names.Exec);
  if (!Version) Z.SetZipError(Names.VersionMissing);
  if (!Exec) Z.SetZipError(Names.ExecMissing);
  if (!Version || !Exec) {
    FreeLibrary(H);
    return false;
  }
  Lib.Handle = H;
  Lib.Exec = Exec;
  Lib.Version = Version;
  return true;
}

// Returns 0 when the library is not loaded, which callers also use as their "unknown version"
// value.
int LibVersion(const TZipLib& Lib) {
  return Lib.Version ? reinterpret_cast<ZipEngVersionFunc>(reinterpret_cast<void*>(Lib.Version))() : 0;
}

// Makes no null check on Exec; callers must have loaded the library first.
int32_t LibExec(const TZipLib& Lib, void* Record) {
  return reinterpret_cast<ZipEngExecFunc>(reinterpret_cast<void*>(Lib.Exec))(Record);
}

}  // namespace

int32_t TZipBridge::ExecZipEng(void* Record) { return ZipLib.Exec ? LibExec(ZipLib, Record) : 0; }

bool TZipBridge::LoadZipEng() { return LoadLib(*this, ZipLib, ZipNames); }
bool TZipBridge::LoadUnzEng() { return LoadLib(*this, UnzLib, UnzNames); }
void TZipBridge::UnloadZipEng() { Unload(ZipLib); }
void TZipBridge::UnloadUnzEng() { Unload(UnzLib); }
bool TZipBridge::ZipEngLoaded() { return ZipLib.Handle != nullptr; }
bool TZipBridge::UnzEngLoaded() { return UnzLib.Handle != nullptr; }

// If the library is not already loaded, loads it just to read the version and unloads it
// afterwards, so the load state is unchanged. Returns 0 if that load fails.
int TZipBridge::ZipEngVersion() {
  bool Here = !ZipLib.Handle;
  if (Here && !LoadZipEng()) return 0;
  int V = LibVersion(ZipLib);
  if (Here) UnloadZipEng();
  return V;
}

int TZipBridge::UnzEngVersion() {
  bool Here = !UnzLib.Handle;
  if (Here && !LoadUnzEng()) return 0;
  int V = LibVersion(UnzLib);
  if (Here) UnloadUnzEng();
  return V;
}

// The library version picks the layout. The short record points to holder-owned arrays of any
// length, while the long record has a fixed spec array. Every string lives in Holder, so Holder
// must outlive the library call.
void TZipBridge::BuildZipCmd(TZipLibRecord& Holder, int LibVersion, const std::string& ArchiveName) {
  ZipCmdHead* H;
  ZipCmdRec* Short = nullptr;
  ZipCmdRecLong* Long = nullptr;
  if (LibVersion >= ZipEngShortRecordVersion) {
    Short = Holder.Alloc<ZipCmdRec>();
    H = &Short->Head;
  } else {
    Long = Holder.Alloc<ZipCmdRecLong>();
    H = &Long->Head;
  }
  // Unattended runs pass no window handle.
  H->Handle = Unattended ? nullptr : FHandle;
  H->Caller = this;
  H->Version = ZipRecordVersion;
  H->Callback = ZipCallback;
  H->Trace = Flag(Trace);
  // The password is cut to ZipMaxPasswordLen, and its buffer is always ZipMaxPasswordLen+1 bytes.
  H->Password = Holder.AddText(FPassword.substr(0, ZipMaxPasswordLen), ZipMaxPasswordLen + 1);
  // Indexed by the AddStoreSuffixEnum value, so this order must match the enum. With GIF and ZIP
  // chosen, the loop builds ".gif:.zip:" and pop_back removes the last colon, giving ".gif:.zip".
  static const char* const Suffixes[] = {"gif", "png", "z", "zip", "zoo", "arc",
                                         "lzh", "arj", "taz", "tgz", "lha", "exe"};
  std::string SuffixText;
  for (int i = assGIF; i <= assEXE; i++)
    if (InSet(AddStoreSuffixes, AddStoreSuffixEnum(i))) SuffixText += std::string(".") + Suffixes[i] + ":";
  if (!SuffixText.empty()) {
    SuffixText.pop_back();
    H->Suffix = Holder.AddText(SuffixText);
  }
  H->Encrypt = Flag(InSet(AddOptions, AddEncrypt));
  H->SystemFiles = Flag(InSet(AddOptions, AddHiddenFiles));
  // This field and JunkDir are inverted: the option being set gives 0 and being absent gives -1.
  H->NoDirEntries = InSet(AddOptions, AddSeparateDirs) ? 0 : -1;
  H->Verbose = Flag(Verbose || Trace);
  H->Reserved56 = -1;
  H->Level = AddCompLevel;
  H->JunkDir = InSet(AddOptions, AddDirNames) ? 0 : -1;
  H->Recurse = InSet(AddOptions, AddRecurseDirs) ? 0xFFFF : 0;
  H->Reserved80 = -1;
  H->ForceDOS = Flag(InSet(AddOptions, AddForceDOS));
  H->Move = Flag(InSet(AddOptions, AddMove));
  H->Delete = ZipFalse;
  H->Update = Flag(InSet(AddOptions, AddUpdate));
  // Update takes priority; Freshen is sent only when Update is off.
  H->Freshen = Flag(InSet(AddOptions, AddFreshen) && !InSet(AddOptions, AddUpdate));
  H->ZipTime = Flag(InSet(AddOptions, AddZipTime));
  H->ZipFileName = Holder.AddText(ArchiveName);

  int Count = FFSpecArgs->Count();
  if (Short) {
    if (!TempDir.empty()) Short->TempPath = Holder.AddText(TempDir);
    // The comment, the archive-bit options and the exclude list are only sent to libraries at or
    // above the stream version.
    if (LibVersion >= ZipEngStreamVersion) {
      if (!FZipComment.empty()) Short->ArchComment = Holder.AddText(FZipComment);
      Short->ArchiveFilesOnly = InSet(AddOptions, AddArchiveOnly) ? 1 : 0;
      Short->ResetArchiveBit = InSet(AddOptions, AddResetArchive) ? 1 : 0;
      int Excl = FFSpecArgsExcl->Count();
      if (Excl > 0) {
        // data() is read only after every push, so the stored pointer refers to the final buffer.
        for (int i = 0; i < Excl; i++) Holder.Excludes.push_back(Holder.AddText(FFSpecArgsExcl->Strings(i)));
        Short->ExclCount = Excl;
        Short->Excludes = Holder.Excludes.data();
      }
    }
    Holder.ZipSpecs.assign(size_t(Count), ZipFileData{});
    for (int i = 0; i < Count; i++) Holder.ZipSpecs[size_t(i)].FileSpec = Holder.AddText(FFSpecArgs->Strings(i));
    Short->Specs = Holder.ZipSpecs.data();
    Short->Seven = 7;
  } else {
    // Specs beyond ZipLongSpecCount are dropped, and ArgCount reports the reduced count.
    Count = std::min(Count, int(ZipLongSpecCount));
    Long->Seven = 7;
    for (int i = 0; i < Count; i++) Long->Specs[i] = Holder.AddText(FFSpecArgs->Strings(i));
  }
  H->ArgCount = Count;
}

// Turns a record already built by BuildZipCmd into a delete command. It clears the add-related
// flags and sets Delete; every other field keeps its built value.
void TZipBridge::ClearZipCmdFlags(TZipLibRecord& Holder) {
  auto* H = static_cast<ZipCmdHead*>(Holder.Record());
  H->Encrypt = 0;
  H->JunkDir = 0;
  H->Recurse = 0;
  H->Reserved80 = 0;
  H->Move = 0;
  H->Update = 0;
  H->Freshen = 0;
  H->Delete = ZipTrue;
}

// Mirrors BuildZipCmd for the unzip library: a version-chosen layout, holder-owned strings, and
// the same fixed cap on specs for the long layout.
void TZipBridge::BuildUnzipCmd(TZipLibRecord& Holder, int LibVersion, const std::string& ArchiveName) {
  UnzipCmdHead* H;
  UnzipCmdRec* Short = nullptr;
  UnzipCmdRecLong* Long = nullptr;
  if (LibVersion >= UnzEngShortRecordVersion) {
    Short = Holder.Alloc<UnzipCmdRec>();
    H = &Short->Head;
  } else {
    Long = Holder.Alloc<UnzipCmdRecLong>();
    H = &Long->Head;
  }
  H->Handle = Unattended ? nullptr : FHandle;
  H->Caller = this;
  H->Version = ZipRecordVersion;
  H->Callback = ZipCallback;
  H->Trace = Flag(Trace);
  // Whole: an archive made elsewhere may have a longer password than our
  // add record takes.
  std::string Pw = FPassword;
  if (LibVersion < ZipEngStreamVersion && Unattended && InSet(AddOptions, AddEncrypt) && Pw.empty())
    Pw.assign(ZipMaxPasswordLen, '\x7F');
  // Sent whole, with no minimum size, unlike the add record.
  H->Password = Holder.AddText(Pw);
  H->Test = Flag(InSet(ExtrOptions, ExtrTest));
  H->Reserved40 = -1;
  H->Verbose = Flag(Verbose || Trace);
  H->Update = Flag(InSet(ExtrOptions, ExtrUpdate));
  H->Freshen = Flag(InSet(ExtrOptions, ExtrFreshen) && !InSet(ExtrOptions, ExtrUpdate));
  H->DirNames = Flag(InSet(ExtrOptions, ExtrDirNames));
  H->Overwrite = Flag(InSet(ExtrOptions, ExtrOverWrite));
  H->ZipFileName = Holder.AddText(ArchiveName);
  int Count = FFSpecArgs->Count();
  if (Short) {
    Holder.UnzSpecs.assign(size_t(Count), UnzFileData{});
    for (int i = 0; i < Count; i++) Holder.UnzSpecs[size_t(i)].FileSpec = Holder.AddText(FFSpecArgs->Strings(i));
    Short->Specs = Holder.UnzSpecs.data();
    // The request count is only sent to stream-capable libraries.
    if (LibVersion >= ZipEngStreamVersion) Short->PasswordReqCount = int32_t(FPasswordReqCount);
    Short->Seven = 7;
  } else {
    Count = std::min(Count, int(ZipLongSpecCount));
    Long->Seven = 7;
    for (int i = 0; i < Count; i++) Long->Specs[i] = Holder.AddText(FFSpecArgs->Strings(i));
  }
  H->ArgCount = Count;
}

// The libraries call this with each report. Caller is the TZipBridge set in the record head, and a
// null record or caller returns 0. Text is read up to ZipTextSize. The return value is -1 when
// Cancel is set and 0 otherwise.
int32_t ZIPENG_CALL ZipCallback(ZipCallbackRec* Rec) {
  if (!Rec || !Rec->Caller) return 0;
  TZipBridge& Z = *static_cast<TZipBridge*>(Rec->Caller);
  size_t Len = strnlen(Rec->Text, ZipTextSize);
  std::string Raw(Rec->Text, Len);
  // Strips trailing bytes at or below space and turns slashes into backslashes; "dir/a.txt  "
  // becomes "dir\a.txt".
  const auto Trimmed = [](std::string T) {
    while (!T.empty() && uint8_t(T.back()) <= ' ') T.pop_back();
    std::replace(T.begin(), T.end(), '/', '\\');
    return T;
  };
  std::string Text = Trimmed(Raw);
  uint32_t Size = uint32_t(Rec->FileSize);
  // A report naming an entry whose ANSI form lost characters carries the
  // same text in real characters after its NUL.
  const bool Named = Rec->ActionCode == cbNewFile || Rec->ActionCode == cbMessage || Rec->ActionCode == cbCRCError ||
                     Rec->ActionCode == cbSkipped || Rec->ActionCode == cbPassword;
  // The second string after the NUL is read only for named report kinds, and only when at least
  // one byte is left in the buffer. A RealLen of 0 falls back to converting the ANSI text.
  const size_t RealLen = Named && Len + 1 < ZipTextSize ? strnlen(Rec->Text + Len + 1, ZipTextSize - Len - 1) : 0;
  Z.ReportUtf8 = RealLen ? Trimmed(std::string(Rec->Text + Len + 1, RealLen)) : AnsiToUtf8(Text);
  // Clears ReportUtf8 on every exit, so handlers can only see it during this callback.
  struct TForget {
    std::string& S;
    ~TForget() { S.clear(); }
  } Forget{Z.ReportUtf8};

  switch (Rec->ActionCode) {
    case cbNewFile:
      // Each new entry starts with no refused password.
      Z.PasswordRefused = false;
      if (Z.OnProgress) Z.OnProgress(&Z, ptNewFile, Text, Size);
      break;
    case cbProgress:
      if (Z.OnProgress) Z.OnProgress(&Z, ptProgress, "", Size);
      break;
    case cbEndBatch:
      if (Z.OnProgress) Z.OnProgress(&Z, ptEndOfBatch, "", 0);
      break;
    case cbMessage:
      Z.Message = Text;
      if (Rec->ErrorCode != 0) {
        // Keeps the low byte as ErrCode; for example, 0x1234 gives 0x34. The full value goes to
        // FFullErrCode.
        Z.ErrCode = Rec->ErrorCode & 0xFF;
        Z.FFullErrCode = Rec->ErrorCode;
      }
      if (Z.OnMessage) Z.OnMessage(&Z, Rec->ErrorCode, Text);
      break;
    case cbTotalFiles:
      if (Z.OnProgress) Z.OnProgress(&Z, ptTotalFiles, "", Size);
      break;
    case cbTotalSize:
      Z.FTotalSize = Size;
      if (Z.OnProgress) Z.OnProgress(&Z, ptTotalSize, "", Size);
      break;
    // Works on the untrimmed Raw text. A changed name is cut to ZipTextSize-1 bytes, and the
    // action code is set to cbNameChanged to tell the library.
    case cbNewName:
      if (Z.OnSetNewName) {
        std::string Name = Raw;
        bool IsChanged = false;
        Z.OnSetNewName(&Z, Name, IsChanged);
        if (IsChanged) {
          size_t N = std::min(Name.size(), size_t(ZipTextSize - 1));
          std::memcpy(Rec->Text, Name.data(), N);
          Rec->Text[N] = '\0';
          Rec->ActionCode = cbNameChanged;
        }
      }
      break;
    case cbPassword:
      Z.HandlePasswordRequest(*Rec, Text);
      break;
    case cbCRCError:
      if (Z.OnCRC32Error) {
        bool DoExtract = true;
        Z.OnCRC32Error(&Z, Text, uint32_t(Rec->ErrorCode), Size, DoExtract);
        // The handler's decision goes back to the library as ErrorCode 1 or 0, defaulting to
        // extract.
        Rec->ErrorCode = DoExtract ? 1 : 0;
      } else {
        Rec->ErrorCode = CRCErrorNoHandler;
      }
      break;
    case cbOverwrite:
      if (Z.OnExtractOverwrite) {
        // The default comes from FileSize's low byte. OverwriteFileUtf8 holds the real-character
        // name only while the handler runs.
        bool DoOverwrite = (Rec->FileSize & 0xFF) != 0;
        Z.OverwriteFileUtf8.clear();
        if (Len + 1 < ZipTextSize) {
          Z.OverwriteFileUtf8.assign(Rec->Text + Len + 1, strnlen(Rec->Text + Len + 1, ZipTextSize - Len - 1));
          std::replace(Z.OverwriteFileUtf8.begin(), Z.OverwriteFileUtf8.end(), '/', '\\');
        }
        Z.OnExtractOverwrite(&Z, Text, (Rec->ErrorCode & 1) != 0, DoOverwrite);
        Z.OverwriteFileUtf8.clear();
        Rec->FileSize = DoOverwrite ? 1 : 0;
      }
      break;
    case cbSkipped:
      if (Z.OnExtractSkipped) Z.OnExtractSkipped(&Z, Text, UnZipSkipTypes(Rec->FileSize & 0xFF), Rec->ErrorCode);
      break;
    default:
      break;
  }
  // Pumps messages before returning, so a Cancel set by a handler run during pumping is returned
  // in this same call.
  ProcessMessages();
  return Z.Cancel ? -1 : 0;
}

// Tries OnPasswordError first, then the add prompt when ErrorCode bit 1 is set, then the extract
// prompt. FPasswordDlgFlag is false while asking, so the Ask functions do not store the answer
// through SetPassword.
void TZipBridge::HandlePasswordRequest(ZipCallbackRec& Rec, const std::string& Text) {
  std::string Answer;
  uint32_t RepeatCount = uint32_t(Rec.FileSize);
  // The zip library's buffer takes ZipMaxPasswordLen characters; the
  // unzip library reads the whole answer.
  const size_t Most = (Rec.ErrorCode & 1) ? size_t(ZipMaxPasswordLen) : size_t(ZipTextSize - 1);
  FPasswordDlgFlag = false;
  PasswordRefused = false;
  if (OnPasswordError) {
    OnPasswordError(this, Answer, Text, RepeatCount);
  } else if (Rec.ErrorCode & 1) {
    AskAddPassword(Answer);
  } else {
    LastReqFile = ReportUtf8.empty() ? AnsiToUtf8(Text) : ReportUtf8;
    LastReqNo = Rec.FileSize;
    AskExtractPassword(Answer);
    PasswordRefused = Answer.empty();
  }
  // An answer is copied back capped at Most, with ErrorCode 1. No answer gives ErrorCode 0 and a
  // repeat count of 0.
  if (!Answer.empty()) {
    size_t N = std::min(Answer.size(), Most);
    std::memcpy(Rec.Text, Answer.data(), N);
    Rec.Text[N] = '\0';
    Rec.ErrorCode = 1;
  } else {
    RepeatCount = 0;
    Rec.ErrorCode = 0;
  }
  // The repeat count goes back capped at 15; a count of 20 returns as 15.
  Rec.FileSize = int32_t(std::min<uint32_t>(RepeatCount, 15));
  FPasswordDlgFlag = true;
}

// Unattended runs only record an error. A cancelled or empty entry in either dialog returns an
// empty result with no error, and entries that do not match record zmPasswordsDiffer.
void TZipBridge::AskAddPassword(std::string& Result) {
  Result.clear();
  if (Unattended) {
    SetZipError(zmNoAddPassword);
    return;
  }
  std::string Title = ZipMsgText(zmPasswordTitle), First, Second;
  if (!ShowPasswordDlg(Title, ZipMsgText(zmEnterPassword), First) || First.empty()) return;
  if (!ShowPasswordDlg(Title, ZipMsgText(zmConfirmPassword), Second) || Second.empty()) return;
  if (First != Second) {
    SetZipError(zmPasswordsDiffer);
    return;
  }
  Result = First;
  if (FPasswordDlgFlag) SetPassword(First);
}

void TZipBridge::AskExtractPassword(std::string& Result) {
  Result.clear();
  // The prompt is drawn with spellings read back, so the entry shows by its
  // real characters and a name holding spelling text as itself.
  std::string Name = Utf8ToAnsiSpelled(ExtractFileName(LastReqFile));
  // The prompt is built before the unattended check, but it is only shown when a dialog opens.
  std::string Prompt = LastReqNo == 2 ? "Enter password for " + Name + ":"
                                      : "Wrong password, please re-enter for " + Name + ": ";
  if (Unattended) {
    SetZipError(zmNoExtractPassword);
    return;
  }
  std::string Text;
  if (ShowPasswordDlg(ZipMsgText(zmPasswordTitle), Prompt, Text, ZipBridgeMaxPassword) && !Text.empty()) {
    Result = Text;
    if (FPasswordDlgFlag) SetPassword(Text);
  }
}

// Sets the number to 2 so the first-time wording is used for ForFile.
void TZipBridge::AskExtractPassword(std::string& Result, const std::string& ForFile) {
  LastReqFile = ForFile;
  LastReqNo = 2;
  AskExtractPassword(Result);
}

// SuccessCnt is reset first, so every early return reports 0 files.
void TZipBridge::RunExtract(int Mode) {
  SuccessCnt = 0;
  uint32_t SavedReqCount = FPasswordReqCount;
  if (FZipFileName.empty() || !FileExists(FZipFileName)) {
    SetZipError(zmNoZipSpecified);
    return;
  }
  // A nested call while an extraction is running returns silently, with no error set.
  if (FUnzipBusy) return;
  bool ToMemory = (Mode & (rxToMemory | rxToMemory2)) != 0;
  bool ToFiles = !ToMemory && !InSet(ExtrOptions, ExtrTest);
  // Files go into ExtrBaseDir only; the process's current folder is no
  // guess for where the user wanted them.
  if (ToFiles && (ExtrBaseDir.empty() || !DirectoryExists(ExtrBaseDir))) {
    SetZipError(zmNoExtractDir, ExtrBaseDir);
    return;
  }
  // Records the error but keeps going, with the request count forced to 0 for this run. Cleanup
  // restores the saved count.
  if (Unattended && FPassword.empty() && !OnPasswordError) {
    FPasswordReqCount = 0;
    SetZipError(zmUnattendedExtract);
  }

  FUnzipBusy = true;
  Cancel = false;
  bool LoadedHere = false;
  std::string OldDir;
  // Runs on every return from here on. It restores the folder and request count, unloads the
  // library only if this call loaded it, and clears the specs and busy state.
  TFinally Cleanup{[&] {
    if (!OldDir.empty()) SetCurrentDir(OldDir);
    FPasswordReqCount = SavedReqCount;
    if (LoadedHere) UnloadUnzEng();
    FFSpecArgs->Clear();
    FRunningRecord = nullptr;
    Cancel = false;
    FUnzipBusy = false;
  }};
  if (!UnzLib.Handle) {
    if (!LoadUnzEng()) return;
    LoadedHere = true;
  }

  std::string Archive = ExpandFileName(FZipFileName);
  std::string Joined;
  // Declared after Cleanup, so it is destroyed first: the joined temp file is deleted before the
  // folder is restored and the library unloaded.
  TFinally DropJoined{[&] {
    if (!Joined.empty()) DeleteFile(Joined);
  }};
  // For a spanned set, ReadSpannedSet gets the temp folder in OutPath and returns the joined file
  // there. Any nonzero result stops the run.
  if (FLastDisk > 0) {
    std::string Folder = TempDir.empty() ? GetTempDir() : IncludeTrailingBackslash(TempDir);
    std::string OutPath = Folder;
    if (ReadSpannedSet(FZipFileName, OutPath) != 0) return;
    Joined = Archive = OutPath;
  }
  int Version = LibVersion(UnzLib);
  if (ToMemory && Version < ZipEngStreamVersion) {
    SetZipError(zmNoStreams);
    return;
  }

  TZipLibRecord Holder;
  BuildUnzipCmd(Holder, Version, Archive);
  // Memory extraction uses only the first spec, matched exactly against FZipContents. The stream
  // is sized to the entry's uncompressed size and the library writes into it directly. No match or
  // no memory clears the stream.
  if (ToMemory) {
    auto* R = static_cast<UnzipCmdRec*>(Holder.Record());
    std::string Wanted = FFSpecArgs->Count() > 0 ? FFSpecArgs->Strings(0) : std::string();
    const ZipDirEntry* Found = nullptr;
    for (const auto& E : FZipContents)
      if (E->FileName == Wanted) {
        Found = E.get();
        break;
      }
    if (!Found) {
      FZipStream.Clear();
      return;
    }
    try {
      FZipStream.SetSize(Found->UncomprSize);
    } catch (const std::exception&) {
      FZipStream.Clear();
      SetZipError(zmNoMemory);
      return;
    }
    R->UseMemory = -1;
    R->Memory = static_cast<uint8_t*>(FZipStream.Memory());
    R->MemorySize = int32_t(Found->UncomprSize);
    R->Head.ArgCount = 1;
  }

  // The current folder moves to ExtrBaseDir whenever it exists, even for tests and memory. OldDir
  // is cleared when the change fails, so nothing is restored.
  if (DirectoryExists(ExtrBaseDir)) {
    OldDir = GetCurrentDir();
    if (!SetCurrentDir(ExtrBaseDir)) OldDir.clear();
  }
  // Set only for the length of the library call.
  FRunningRecord = &Holder;
  SuccessCnt = LibExec(UnzLib, Holder.Record());
  FRunningRecord = nullptr;
  // Memory extraction succeeds only when exactly one file came out; any other result clears the
  // stream.
  if (ToMemory && SuccessCnt != 1) FZipStream.Clear();
}
