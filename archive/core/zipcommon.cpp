/*
 * Shared ground of the archive components: the file and exclude masks, the extraction and
 * temporary folders, and the turning of a stored entry name into OutFileName below ExtractDir,
 * with OutFileNameUtf8 beside it where the ANSI form lost characters. SetEntryFileNameUtf8 leads
 * that naming: it calls SetEntryFileNameAnsi, which builds the ANSI path and refuses bad names,
 * and then may derive the real-name path from the result. The same code detects the archive type,
 * opens the archive and its later volumes through OnNextVolume, finds the first and last disks of
 * a spanned zip, and makes and removes temporary files and folders. Each wait on a user event runs
 * with the timer paused.
 */
#include "archive/core/zipcommon.h"

#include <algorithm>
#include <vector>

#include "archive/core/arctables.h"
#include "archive/core/arcutil.h"
#include "framework/core/os.h"
#include "framework/core/prompts.h"
#include "framework/core/sysutils.h"

namespace {

bool IsSep(char C) { return C == '\\' || C == '/'; }

std::string SystemTempDir() { return IncludeTrailingBackslash(GetTempDir()); }

// Folders given in either form, with the system's separator.
std::string SystemDelims(std::string S) {
  for (char& C : S)
    if (IsSep(C)) C = PathDelim;
  return S;
}

}  // namespace

TZipCommon::TZipCommon(TComponent* AOwner)
    : TReadWriteObj(AOwner), FFileSpec(std::make_unique<TStringList>()), FExcludeSpec(std::make_unique<TStringList>()) {
  // The default progress step lets pending messages run, then passes both progress figures to
  // OnProgress.
  ProgressCallback = [this] { DefaultProgress(); };
  Cancel = false;
  FTempDir = SystemTempDir();
}

TZipCommon::~TZipCommon() = default;

void TZipCommon::DefaultProgress() {
  ProcessMessages();
  if (OnProgress) OnProgress(this, ProgressByFile, ProgressByArchive);
}

void TZipCommon::DetectArcType() {
  // Cleared before looking, so a detection that raises or has no name leaves no volume number or
  // zip records from an earlier archive.
  FVolumeNumber = 0;
  ZipRecords = TZipLocation();
  if (ArchiveFile().empty()) {
    FArcType = atNA;
    return;
  }
  // Stays atFileOpenErr only when the detection raises; otherwise its result replaces it.
  FArcType = atFileOpenErr;
  SyncDiskDrive();
  TDetectDrive Drive;
  Drive.Removable = DiskManager()->IsRemovable();
  Drive.VolumeLabel = DiskManager()->VolumeLabel();
  const TDetectResult R = ::DetectArcType(ArchiveFile(), Drive, ZipCmntBufSize());
  FArcType = R.ArcType;
  StartOffset = R.StartOffset;
  DetectFlags = R.Flags;
  ArchiveSize = R.ArchiveSize;
  ArchiveDate = R.ArchiveDate;
  ZipRecords = R.Zip;
}

// Slashes become backslashes and empty lines are dropped. The lines are gathered before Dest is
// cleared, so a list handed its own lines keeps them.
static void CopySpecLines(TStrings* Source, TStringList& Dest) {
  std::vector<std::string> Lines;
  if (Source)
    for (int i = 0; i < Source->Count(); ++i) {
      const std::string S = SlashToBackslash((*Source)[i]);
      if (!S.empty()) Lines.push_back(S);
    }
  Dest.Clear();
  for (const std::string& S : Lines) Dest.Add(S);
}

void TZipCommon::SetFileSpec(TStrings* Value) { CopySpecLines(Value, *FFileSpec); }

void TZipCommon::SetExcludeSpec(TStrings* Value) { CopySpecLines(Value, *FExcludeSpec); }

void TZipCommon::SetExtractDir(const std::string& Value) {
  std::string S = SystemDelims(Value);
  // An empty ExtractDir falls back to the archive's folder; with no archive named it stays empty
  // until SetEntryFileNameAnsi fills it.
  if (S.empty() && !ArchiveFile().empty()) S = ExtractFilePath(ArchiveFile());
  FExtractDir = S.empty() ? S : IncludeTrailingBackslash(S);
}

void TZipCommon::SetTempDir(const std::string& Value) {
  // While loading, the value is kept as given, with no question and no check of the folder.
  if (IsLoading()) {
    FTempDir = Value;
    return;
  }
  std::string S = Value.empty() ? Value : IncludeTrailingBackslash(SystemDelims(Value));
  // A missing folder is offered for creation, and answering No drops the setting. The timer is
  // paused so that the wait for the answer does not count.
  if (!S.empty() && !DirectoryExists(RemoveBackslash(S))) {
    Timer().Pause();
    const int Answer = Prompt(ArcMessage(errAskCreateDir) + "\r\r" + S, "Confirm", pbYesNo);
    Timer().Resume();
    if (Answer == mrYes)
      ForceDirectories(RemoveBackslash(S));
    else
      S.clear();
  }
  // Anything that still names no existing folder falls back to the system's, so FTempDir never
  // ends up empty here.
  if (S.empty() || !DirectoryExists(RemoveBackslash(S))) S = SystemTempDir();
  FTempDir = S;
}

bool TZipCommon::SetEntryFileName(const std::string& StoredName) {
  // An OEM stored name gives both the real (UTF-8) form and the ANSI form of the output name.
  return SetEntryFileNameUtf8(OemToUtf8(StoredName), StoredName, OemToAnsiStr(StoredName));
}

namespace {

// The parts of a stored name that may name a file below the extraction
// folder. Folder is set when the name ends in a separator, "." or "..".
std::vector<std::string> StoredNameParts(const std::string& Name, bool& Folder) {
  std::string S = Name;
  // A drive ("C:") goes with the rest of the absolute path: every stored
  // name lands below ExtractDir.
  if (S.size() >= 2 && S[1] == ':' && ((S[0] >= 'A' && S[0] <= 'Z') || (S[0] >= 'a' && S[0] <= 'z'))) S.erase(0, 2);
  std::vector<std::string> Parts;
  std::string Part;
  Folder = false;
  // The loop runs one step past the end so that the last part is closed like the others. Folder is
  // set anew at each separator, so only the last part decides it, and dot parts are left out
  // wherever they stand. Example: "a/b:c/d" gives "a", "bc" and "d".
  for (size_t i = 0; i <= S.size(); ++i) {
    if (i == S.size() || IsSep(S[i])) {
      Folder = IsDotNamePart(Part);
      if (!Folder) Parts.push_back(Part);
      Part.clear();
    } else if (S[i] != ':') {
      // ":" would name an alternate data stream or a drive.
      Part += S[i];
    }
  }
  return Parts;
}

}  // namespace

bool TZipCommon::SetEntryFileNameUtf8(const std::string& Utf8Name, const std::string& StoredName,
                                      const std::string& AnsiName) {
  // Without an ANSI name the real one is converted, so both names exist from here on.
  const std::string Ansi = SlashToBackslash(AnsiName.empty() ? Utf8ToAnsi(Utf8Name) : AnsiName);
  if (!SetEntryFileNameAnsi(Ansi, StoredName, Utf8Name)) return false;
  if (!RealNames || AnsiToUtf8(Ansi) == SlashToBackslash(Utf8Name)) return true;
  // The ANSI form lost characters: the file goes under its real name, below
  // the same folder. The parts match one to one, as the ANSI form changes
  // characters but never separators, ":" or dots.
  bool Folder = false, AnsiFolder = false;
  const std::vector<std::string> Parts = StoredNameParts(Utf8Name, Folder);
  const std::vector<std::string> AnsiParts = StoredNameParts(Ansi, AnsiFolder);
  // Folder entries, and names whose parts do not pair up, keep only the ANSI output name.
  if (Folder || Parts.empty() || Parts.size() != AnsiParts.size()) return true;
  // Without stored folders only the file part stands below ExtractDir, so only that part is
  // swapped.
  const size_t From = UseStoredDirs ? 0 : Parts.size() - 1;
  std::string Rel, AnsiRel;
  for (size_t i = From; i < Parts.size(); ++i) {
    if (i != From) Rel += PathDelim, AnsiRel += PathDelim;
    Rel += Parts[i];
    AnsiRel += AnsiParts[i];
  }
  const std::string& Out = OutFileName;
  // The prefix kept is the folder SetEntryFileNameAnsi put in front. Example: OutFileName
  // "D:\o\d\x" with AnsiRel "d\x" and Rel "d\y" gives OutFileNameUtf8 "D:\o\" in UTF-8 plus "d\y";
  // an output that does not end in AnsiRel gets no real-name path.
  if (Out.size() < AnsiRel.size() || Out.compare(Out.size() - AnsiRel.size(), AnsiRel.size(), AnsiRel) != 0) return true;
  OutFileNameUtf8 = AnsiToUtf8(Out.substr(0, Out.size() - AnsiRel.size())) + Rel;
  return true;
}

bool TZipCommon::SetEntryFileNameAnsi(const std::string& AnsiName, const std::string& StoredName,
                                      const std::string& Utf8Name) {
  // Cleared first so that a real name from the previous entry never carries over, also when this
  // name is refused.
  OutFileNameUtf8.clear();
  // Reports in test mode name the entry by its stored name; where its ANSI
  // form lost characters, the real one goes beside it.
  Entry.FileNameUtf8 = Utf8Name.empty() || AnsiToUtf8(SlashToBackslash(AnsiName)) == SlashToBackslash(Utf8Name)
                           ? std::string()
                           : SlashToBackslash(Utf8Name);
  bool Folder = false, RealFolder = false;
  std::vector<std::string> Parts = StoredNameParts(AnsiName, Folder);
  const std::vector<std::string> RealParts = StoredNameParts(Utf8Name, RealFolder);
  // A device name would open the device (COM1 a serial port, NUL nothing)
  // instead of a file, on Windows in any folder and with any extension.
  const bool Device =
      std::any_of(Parts.begin(), Parts.end(), [](const std::string& P) { return IsReservedDeviceName(P); }) ||
      std::any_of(RealParts.begin(), RealParts.end(), [](const std::string& P) { return IsReservedDeviceName(P, true); });
  // A NUL ends the name where the system reads it: the file written would
  // be another, maybe one an earlier entry wrote.
  const bool Cut = AnsiName.find('\0') != std::string::npos || Utf8Name.find('\0') != std::string::npos;
  // An unusable name is refused silently when NamesArchiveRoot holds for it; every other refusal
  // is reported with the volume number.
  if (Parts.empty() || Device || Cut) {
    OutFileName.clear();
    if (!Device && !Cut && NamesArchiveRoot(AnsiName)) return false;
    ReportError(StoredName, "", errBadFileName, IntToStr(FVolumeNumber));
    return false;
  }
  std::string Name;
  // A folder entry leaves Name empty, so OutFileName ends with a separator.
  if (!Folder) {
    Name = Parts.back();
    Parts.pop_back();
  }

  // Filled once and kept for the later entries: the archive's folder, else the current one.
  if (FExtractDir.empty()) {
    std::string Dir = ExtractFilePath(ArchiveFile());
    if (Dir.empty()) Dir = GetCurrentDir();
    FExtractDir = IncludeTrailingBackslash(SystemDelims(Dir));
  }
  std::string Dir = FExtractDir;
  // Without stored folders every file lands straight in ExtractDir, so two entries of one name
  // from different folders get the same output name. A relative Dir such as "out\" then gets the
  // current folder in front.
  if (UseStoredDirs)
    for (const std::string& P : Parts) Dir += P + PathDelim;
  // A relative ExtractDir counts from the current folder.
  if (Dir.find(':') == std::string::npos && !IsSep(Dir.empty() ? 'x' : Dir[0]))
    Dir = IncludeTrailingBackslash(GetCurrentDir()) + Dir;
  OutFileName = Dir + Name;
  // A path longer than the system takes could not be created; checked before
  // any of its folders is made.
  if (ExpandFileName(OutFileName).size() > MaxPathLength) {
    OutFileName.clear();
    ReportError(StoredName, "", errBadFileName, IntToStr(FVolumeNumber));
    return false;
  }
  return true;
}

// Example with VolumeLetter 'a': number 3 gives Base + ".a03", 42 gives ".a42", and 123 gives
// ".123" without the letter; a negative number gives an empty name.
std::string TZipCommon::GetVolumeName(const std::string& ArchiveName, int Number) {
  if (Number < 0) return std::string();
  const std::string Base = ArchiveName.substr(0, ExtDotOffset(ArchiveName));
  const std::string Letter = VolumeLetter ? std::string(1, VolumeLetter) : std::string();
  if (Number < 10) return Base + "." + Letter + "0" + IntToStr(Number);
  if (Number < 100) return Base + "." + Letter + IntToStr(Number);
  return Base + "." + IntToStr(Number);
}

TDateTime TZipCommon::DosDateToDateTime(int DosDateTime) { return FileDateToDateTimeDef(DosDateTime); }

bool TZipCommon::CreateOutputFile(TUntypedFile& F, const std::string& Name) {
  // Made at once: it mostly lands in a folder that exists and is not there
  // yet, and each look first costs a search of the folder on some systems.
  if (F.Create(Name)) return true;
  // The second try makes the folders above the file first. The third clears the read-only
  // attribute of an existing file (not a folder) and makes it again; anything else fails.
  const std::string Dir = ExtractFileDir(Name);
  if (!Dir.empty() && ForceDirectories(Dir) && F.Create(Name)) return true;
  const int Attr = FileGetAttr(Name);
  if (Attr == -1 || !(Attr & faReadOnly) || (Attr & faDirectory)) return false;
  FileSetAttr(Name, Attr & ~faReadOnly);
  return F.Create(Name);
}

int TZipCommon::GetArcExtIndex(const std::string& Ext) {
  // The extension matches with or without its dot and in any case; the result is -1 when it is not
  // in ArcExtensions.
  const std::string E = !Ext.empty() && Ext[0] != '.' ? "." + Ext : Ext;
  for (int i = 0; i < ArcExtensionCount; ++i)
    if (SameText(E, ArcExtensions[i])) return i;
  return -1;
}

bool TZipCommon::IsFileIncluded(const std::string& Name, const std::string& RealName) {
  bool Match = false;
  // A name is included when any FileSpec line matches, so an empty FileSpec includes nothing; the
  // excludes are checked against the ANSI name only.
  for (int i = 0; i < FFileSpec->Count() && !Match; ++i) Match = SpecLineMatches((*FFileSpec)[i], Name, RealName);
  return Match && !IsFileExcluded(Name);
}

bool TZipCommon::IsOemNameIncluded(const std::string& OemName) {
  return IsFileIncluded(OemToAnsiStr(OemName), OemToUtf8(OemName));
}

bool TZipCommon::IsFileExcluded(const std::string& Name) {
  for (int i = 0; i < FExcludeSpec->Count(); ++i)
    if (CompareWildcard(Name, SpecStoredName((*FExcludeSpec)[i]))) return true;
  return false;
}

std::string TZipCommon::SpecStoredName(const std::string& Line) { return SlashToBackslash(Line); }

std::string TZipCommon::CreateTempFileName() {
  // An empty TempDir falls back to the system's folder, and a name that cannot be made raises
  // EFOpenError.
  const std::string Name = MakeTempFileName(FTempDir.empty() ? SystemTempDir() : FTempDir, "arc");
  if (Name.empty()) throw EFOpenError(ArcMessage(errOpenFile));
  return Name;
}

std::string TZipCommon::CreateTempFolder() {
  // The folder is emptied and removed afterwards: it must be a new one, never
  // a folder of that name that was there already.
  std::string Dir;
  // Each try takes a temporary file's unique name, deletes the file and cuts off a ".tmp" ending.
  // CreateDir fails on a name that exists, so up to 16 names are tried before the run fails.
  for (int Attempt = 0; Attempt < 16; ++Attempt) {
    std::string Name;
    try {
      Name = CreateTempFileName();
    } catch (const Exception&) {
      RaiseError(TempDir(), errCreateDir);
    }
    DeleteFile(Name);
    const bool Tmp = Name.size() > 4 && SameText(Name.substr(Name.size() - 4), ".tmp");
    Dir = Tmp ? Name.substr(0, Name.size() - 4) : Name;
    if (CreateDir(Dir)) return IncludeTrailingBackslash(Dir);
  }
  RaiseError(Dir, errCreateDir);
  return std::string();
}

// Works depth first: subfolders are emptied and removed, then each file is set to faArchive so
// that a read-only one can go, and Removed hears of each file deleted. Returns whether the folder
// itself went; an empty Dir removes nothing.
bool TZipCommon::RemoveTempFolder(const std::string& Dir, const std::function<void(const std::string&)>& Removed) {
  if (Dir.empty()) return false;
  const std::string Base = IncludeTrailingBackslash(Dir);
  TSearchRec F;
  std::vector<std::string> Subs, Files;
  if (FindFirst(Base + "*.*", faAnyFile, F) == 0) {
    do {
      if (F.Name == "." || F.Name == "..") continue;
      if (F.Attr & faDirectory) {
        Subs.push_back(Base + F.Name);
      } else {
        Files.push_back(Base + F.Name);
      }
    } while (FindNext(F) == 0);
    FindClose(F);
  }
  for (const std::string& Sub : Subs) RemoveTempFolder(Sub, Removed);
  for (const std::string& Name : Files) {
    FileSetAttr(Name, faArchive);
    if (DeleteFile(Name) && Removed) Removed(Name);
  }
  return RemoveDir(ExcludeTrailingBackslash(Base));
}

void TZipCommon::OpenArchive(TUntypedFile& F) {
  // An open handle is closed first, and a failure there or on opening raises with the volume
  // number.
  if (F.IsOpen() && !CloseFileVar(F)) RaiseError(ArchiveFile(), errCloseFile, "", IntToStr(FVolumeNumber));
  if (!OpenFileRead(F, ArchiveFile())) RaiseError(ArchiveFile(), errReadFile, "", "0");
  F.IOResult();  // an earlier failure of this file is no concern now
  const int64_t Size = F.Size();
  // A size that cannot be read fails the open as errReadFile, with volume "0".
  if (Size < 0 || F.IOResult() != 0) RaiseError(ArchiveFile(), errReadFile, "", "0");
  ArchiveSize = Size;
  DiskManager()->RefreshDriveInfo();
  Entry.VolumeName = DiskManager()->VolumeLabel();
}

// The same steps as OpenArchive for a named volume, without refreshing the drive's data.
bool TZipCommon::ReopenOn(TUntypedFile& F, const std::string& Name, const std::string& VolumeID) {
  if (F.IsOpen() && !CloseFileVar(F)) RaiseError(Name, errCloseFile, "", VolumeID);
  if (!OpenFileRead(F, Name)) RaiseError(Name, errReadFile, "", VolumeID);
  F.IOResult();
  const int64_t Size = F.Size();
  if (Size < 0 || F.IOResult() != 0) RaiseError(Name, errReadFile, "", VolumeID);
  ArchiveSize = Size;
  return true;
}

bool TZipCommon::OpenNextVolume(TUntypedFile* F) {
  if (!OnNextVolume) return false;
  std::string Name = GetVolumeName(ArchiveFile(), NextVolumeNumber);
  return RequestNextVolume(F, Name, IntToStr(NextVolumeNumber));
}

bool TZipCommon::RequestNextVolume(TUntypedFile* F, std::string& VolumeName, const std::string& VolumeID) {
  // No volume after number 999 is asked for.
  if (NextVolumeNumber > 999) {
    ReportError(ArchiveFile(), "", errMaxVolumes, VolumeID);
    return false;
  }
  if (!OnNextVolume) return false;
  // A bare name is taken as one in the current folder, both as offered and as answered.
  auto InCurrentDir = [](std::string& N) {
    if (!N.empty() && ExtractFilePath(N).empty()) N = IncludeTrailingBackslash(GetCurrentDir()) + N;
  };
  // Asks again until the handler names an existing file or cancels; Exists tells it whether the
  // name offered is there. A name emptied by the handler ends the request as errBadFileName.
  for (;;) {
    InCurrentDir(VolumeName);
    bool Cancelled = false;
    const bool Exists = !VolumeName.empty() && FileExists(VolumeName);
    Timer().Pause();
    OnNextVolume(this, VolumeName, VolumeID, Exists, Cancelled);
    Timer().Resume();
    if (Cancelled) return false;
    if (VolumeName.empty()) {
      ReportError(ArchiveFile(), "", errBadFileName, VolumeID);
      return false;
    }
    InCurrentDir(VolumeName);
    if (FileExists(VolumeName)) break;
  }
  // Only an accepted volume moves FVolumeNumber and NextVolumeNumber on, and F is reopened on it
  // when given.
  if (F) ReopenOn(*F, VolumeName, VolumeID);
  Entry.VolumeName = VolumeName;
  FVolumeNumber = NextVolumeNumber;
  ++NextVolumeNumber;
  return true;
}

bool TZipCommon::GetSpanDiskNumber() {
  FVolumeNumber = 0;
  // A fixed drive is volume 0, and its label is not read.
  if (!DiskManager()->IsRemovable()) return true;
  const std::string& Label = DiskManager()->VolumeLabel();
  const size_t Mark = Label.find("PKBACK# ");
  if (Mark != std::string::npos) {
    const std::string Digits = Label.substr(Mark + 8);
    // Example: the label "PKBACK# 005" gives volume 5. The digits must run to the end of the
    // label, and there may be at most nine of them so that they fit an int.
    if (!Digits.empty() && Digits.size() <= 9 && IsAllDigits(Digits)) FVolumeNumber = StrToIntDef(Digits, 0);
  }
  SetZipCmntBufSize(32000);
  return true;
}

TZipLocation TZipCommon::ExamineDisk() {
  DiskManager()->RefreshDriveInfo();
  // Any failure to open or read gives an empty TZipLocation.
  try {
    TFileStream S(ArchiveFile(), fmOpenRead | fmShareDenyNone);
    ArchiveSize = S.Size();
    return FindZipEndRecord(S, ZipCmntBufSize());
  } catch (const Exception&) {
    return TZipLocation();
  }
}

bool TZipCommon::RequestLastDisk() {
  if (!DiskManager()->IsRemovable()) return false;
  // Once the end record is found, its central directory offset becomes StartOffset. Without
  // OnGetZipLastDisk the disk in the drive is accepted as volume 0 even with no end record; a
  // cancel fails the request.
  for (;;) {
    const TZipLocation Loc = ExamineDisk();
    if (Loc.EndFound()) {
      ZipRecords = Loc;
      DetectFlags = Loc.Flags;
      StartOffset = int64_t(Loc.End.CentralDirOffset);
      GetSpanDiskNumber();
      return true;
    }
    if (!OnGetZipLastDisk) {
      FVolumeNumber = 0;
      return true;
    }
    bool Cancelled = false;
    Timer().Pause();
    OnGetZipLastDisk(this, Cancelled);
    Timer().Resume();
    if (Cancelled) return false;
  }
}

bool TZipCommon::RequestFirstDisk() {
  // A first disk starts with a local header or descriptor signature, read little-endian, and
  // ArchiveSize follows the file looked at.
  auto IsFirstDisk = [this] {
    try {
      TFileStream S(ArchiveFile(), fmOpenRead | fmShareDenyNone);
      uint8_t Head[4];
      if (S.Read(Head, 4) != 4) return false;
      const uint32_t Sig = GetLE32(Head);
      ArchiveSize = S.Size();
      return Sig == ZipDescriptorSig || Sig == ZipLocalSig;
    } catch (const Exception&) {
      return false;
    }
  };
  // When detection already saw a local header, only ArchiveSize is refreshed.
  if (DetectFlags & zfLocalFound) {
    IsFirstDisk();
    return true;
  }
  if (!OnGetZipFirstDisk) return false;
  for (;;) {
    bool Cancelled = false;
    Timer().Pause();
    OnGetZipFirstDisk(this, Cancelled);
    Timer().Resume();
    if (Cancelled) return false;
    DiskManager()->RefreshDriveInfo();
    if (IsFirstDisk()) {
      DetectFlags |= zfLocalFound;
      GetSpanDiskNumber();
      return true;
    }
  }
}

int TZipCommon::CalcRatio(int64_t Packed, int64_t Unpacked) {
  // Percent saved, rounded down but never 0 when anything was saved: 30 of 100 gives 70, and 999
  // of 1,000 gives 0, so 1. No saving, or a size not above zero, gives 0.
  if (Packed <= 0 || Unpacked <= 0 || Packed >= Unpacked) return 0;
  // In 64 bits the product cannot overflow for any file size, so the sizes
  // need no scaling down first.
  const int64_t Ratio = (Unpacked - Packed) * 100 / Unpacked;
  return Ratio == 0 ? 1 : int(Ratio);
}

std::string TZipCommon::CompressMethodToStr(int Method, uint16_t Flags, uint16_t Signature) const {
  return MethodName(ArcType(), Method, Flags, Signature);
}

std::string TZipCommon::DeflateLevelName(uint16_t ZipFlags) { return ::DeflateLevelName(ZipFlags); }

bool TZipCommon::CloseOutput(TUntypedFile& F, std::unique_ptr<TStream>& PassedStream) {
  switch (OutputMode) {
    case omFile: return CloseFileVar(F);
    case omPassedStream: PassedStream.reset(); return true;
    case 4: return false;  // memory output has nothing to close
    default: return true;
  }
}

bool TZipCommon::ShellDeleteFile(const std::string& Name) {
  return ::ShellDeleteFile(Name, DeleteOptions == TDeleteOptions::doAllowUndo);
}

bool TZipCommon::IsExtractableType() const {
  switch (ArcType()) {
    case atACE: case atArc: case atArcExe: case atArj: case atArjExe: case atBh: case atBhExe: case atCab:
    case atGZip: case atJar: case atLha: case atLhaExe: case atLzh: case atLzhExe: case atPak: case atPakExe:
    case atRar: case atRarExe: case atTar: case atUue: case atZip: case atZipExe: case atZipMV: case atZoo:
      return true;
    default:
      return false;
  }
}

// The same types as IsExtractableType, less atCab, atUue and atZipMV.
bool TZipCommon::IsTestableType() const {
  switch (ArcType()) {
    case atACE: case atArc: case atArcExe: case atArj: case atArjExe: case atBh: case atBhExe: case atGZip:
    case atJar: case atLha: case atLhaExe: case atLzh: case atLzhExe: case atPak: case atPakExe: case atRar:
    case atRarExe: case atTar: case atZip: case atZipExe: case atZoo:
      return true;
    default:
      return false;
  }
}
