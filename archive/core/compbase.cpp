/*
 * Runs the writing of an archive for the format code built on TCompBase. ExecCompress resets the
 * run's counters, and when an archive name is set CompressArchive either lists the archive
 * (swRead) or rebuilds it into a temporary file, copying any bytes before its first header
 * unchanged. WalkOldEntries turns the old archive's entries, read through the header hooks, into
 * copy items, and the file specs expand into add or replace items found by stored name through two
 * indexes. ProcessWorkList then compresses, copies or skips each item in list order, taking data
 * made ahead from a prepare queue when the format allows. The temporary file replaces the archive
 * only when something was added or deleted, and a move run then deletes the sources that went in.
 */
#include "archive/core/compbase.h"

#include <algorithm>
#include <thread>
#include <unordered_set>
#include <utility>

#include "archive/core/arctables.h"
#include "archive/core/arcutil.h"
#include "framework/core/os.h"
#include "framework/core/prompts.h"

namespace {

// Block size for CopyRaw, StoreData and WritePrepared, and the step of WritePrepared's replayed
// progress.
constexpr size_t kChunk = 32768;

bool IsSep(char C) { return C == '\\' || C == '/'; }

bool IsDriveLetter(char C) { return (C >= 'A' && C <= 'Z') || (C >= 'a' && C <= 'z'); }

// Both "\" and "/" become the platform's PathDelim.
std::string SystemDelims(std::string S) {
  for (char& C : S)
    if (IsSep(C)) C = PathDelim;
  return S;
}

bool StartsWithText(const std::string& S, const std::string& Prefix) {
  return S.size() >= Prefix.size() && SameText(S.substr(0, Prefix.size()), Prefix);
}

// The part after the last "\" or ":".
std::string NamePart(const std::string& S) {
  size_t I = S.size();
  while (I > 0 && S[I - 1] != '\\' && S[I - 1] != ':') --I;
  return S.substr(I);
}

// Rooted names ("\x", "/x") and drive names count as absolute, even "C:x" without a separator
// after the colon.
bool IsAbsolute(const std::string& S) {
  return (!S.empty() && IsSep(S[0])) || (S.size() >= 2 && S[1] == ':' && IsDriveLetter(S[0]));
}

}  // namespace

TCompBase::TCompBase(TComponent* AOwner) : TZipCommon(AOwner) {
  FArcType = atBh;
  SetDeflateType(dtDeflateN);
  FDefaultDir = IncludeTrailingBackslash(GetCurrentDir());
}

TCompBase::~TCompBase() = default;

void TCompBase::SetWriterArcType(TArcType Type) {
  FWriterArcType = Type;
  FArcType = Type;
}

void TCompBase::SetWriterDefaultExt(const std::string& Ext) {
  FWriterDefaultExt = Ext;
  FDefaultExt = Ext;
}

void TCompBase::SetArcType(TArcType) {
  // The argument is ignored: the type stays the one SetWriterArcType fixed, and outside loading an
  // archive name without extension gets the default one.
  FArcType = FWriterArcType;
  if (!IsLoading()) ApplyDefaultExt();
}

void TCompBase::SetCompressMethod(TCompressMethod Value) { FCompressMethod = Value; }

void TCompBase::SetDeflateType(TDeflateType Value) {
  static constexpr int kLevels[] = {1, 2, 7, 9};
  FDeflateType = Value;
  // Values past dtDeflateX take dtDeflateN's level.
  FDeflateLevel = kLevels[Value <= dtDeflateX ? Value : dtDeflateN];
}

uint16_t TCompBase::DeflateFlags() const {
  switch (FDeflateType) {
    case dtDeflateS: return 6;
    case dtDeflateF: return 4;
    case dtDeflateX: return 2;
    default: return 0;
  }
}

void TCompBase::SetDefaultDir(const std::string& Value) {
  std::string S = Trim(Value);
  // A blank or missing folder falls back to the current folder; the stored value uses PathDelim
  // and ends in a separator.
  if (S.empty() || !DirectoryExists(RemoveBackslash(SystemDelims(S)))) S = GetCurrentDir();
  FDefaultDir = IncludeTrailingBackslash(SystemDelims(S));
}

void TCompBase::SetDefaultExt(const std::string& Value) {
  const std::string Previous = FDefaultExt;
  // Empty or "." restores the writer's own extension; otherwise a dot is prefixed, the result cut
  // to four characters and lower-cased: "TARX" becomes ".tar".
  if (Value.empty() || Value == ".") {
    FDefaultExt = FWriterDefaultExt;
  } else {
    std::string S = Value[0] == '.' ? Value : "." + Value;
    FDefaultExt = AnsiLowerCase(S.substr(0, 4));
  }
  if (IsLoading() || ArchiveFile().empty()) return;
  const std::string Ext = ExtractFileExt(ArchiveFile());
  // The archive name changes only when it had no extension or still had the previous default, so
  // an extension the user chose stays.
  if (Ext.empty() || SameText(Ext, Previous)) SetArchiveFile(ChangeFileExt(ArchiveFile(), FDefaultExt));
}

void TCompBase::ApplyDefaultExt() {
  if (ArchiveFile().empty() || FDefaultExt.empty()) return;
  if (ExtractFileExt(ArchiveFile()).empty()) SetArchiveFile(ArchiveFile() + FDefaultExt);
}

std::string TCompBase::MakeStoredName(const std::string& FileName) const {
  // The name is turned to OEM first, so every mode below cuts an OEM string with "\" separators.
  const std::string S = AnsiToOemStr(FileName);
  switch (StoredDirNames) {
    case TStoredDirNames::sdNone: return NamePart(S);
    case TStoredDirNames::sdAbsolute: return S;
    case TStoredDirNames::sdAbsoluteNoDrv: {
      const size_t Colon = S.find(':');
      return Colon == std::string::npos ? S : S.substr(Colon + 1);
    }
    case TStoredDirNames::sdRelative: {
      const std::string Base = AnsiToOemStr(FBaseDir);
      // The base folder of the current spec line is cut, compared without case, only when the name
      // begins with it; otherwise the whole name is stored.
      return !Base.empty() && StartsWithText(S, Base) ? S.substr(Base.size()) : S;
    }
    case TStoredDirNames::sdRelativeStoreStart: {
      std::string Base = AnsiToOemStr(FBaseDir);
      while (!Base.empty() && Base.back() == '\\') Base.pop_back();
      // A base at a drive root, or no base, has no parent folder to cut.
      const bool Root = Base.empty() || (Base.size() == 2 && Base[1] == ':');
      if (Root) {
        // The name keeps its leading "\" without the drive.
        if (S.size() >= 2 && S[1] == ':' && IsDriveLetter(S[0])) return S.substr(2);
        return S;
      }
      // The base folder keeps its own last part: with base "C:\data\docs\" the parent "C:\data\"
      // is cut, so "C:\data\docs\a.txt" is stored as "docs\a.txt".
      const size_t Cut = Base.rfind('\\');
      const std::string Parent = Cut == std::string::npos ? std::string() : Base.substr(0, Cut + 1);
      return !Parent.empty() && StartsWithText(S, Parent) ? S.substr(Parent.size()) : S;
    }
  }
  return S;
}

bool TCompBase::SetEntryFileName(const std::string& StoredName) {
  OutFileName = MakeStoredName(StoredName);
  return true;
}

std::string TCompBase::SpecStoredName(const std::string& Line) { return MakeStoredName(Line); }

int TCompBase::GetStoredFileDate(const std::string& FileName) const {
  // daSysDate stamps every entry with the current time, and daMaxFileDate with the newest date
  // among the found files once there is one; otherwise the file's own date is used, taken from the
  // prepared entry when it belongs to the current item, else asked of the system, and the current
  // time when the file has none.
  switch (DateAttribute) {
    case TDateAttribute::daSysDate: return DateTimeToFileDate(Now());
    case TDateAttribute::daMaxFileDate:
      if (FMaxFileDate != 0) return FMaxFileDate;
      break;
    case TDateAttribute::daFileDate: break;
  }
  const bool Known = FPrepared && FPrepared->Age != -1 && FCurItem && FCurItem->SourceName == FileName;
  const int Age = Known ? FPrepared->Age : FileAge(FileName);
  return Age == -1 ? DateTimeToFileDate(Now()) : Age;
}

bool TCompBase::AttributeMatches(int Attr) const {
  if (Attr & faDirectory) return false;
  const int Mask = FileAttribute()->ftFileAttr();
  // A mask with all of its low six bits, or bit 0x80, accepts every file; otherwise each checked
  // attribute the file has must also be in the mask.
  if ((Mask & 0x3F) == 0x3F || (Mask & 0x80)) return true;
  static constexpr int kChecked[] = {faArchive, faReadOnly, faHidden, faSysFile, TArcFileAttr::AttrCompressed,
                                     TArcFileAttr::AttrTemporary};
  for (int Bit : kChecked)
    if ((Attr & Bit) && !(Mask & Bit)) return false;
  return true;
}

int TCompBase::Compress() {
  InputMode = imPassedStream;
  OutputMode = omPassedStream;
  return ExecCompress();
}

int TCompBase::ExecCompress() {
  SetCurrentArcComponent(this);
  FFilesAdded = 0;
  FFilesPrepared = 0;
  FDeletedCount = 0;
  FMaxFileDate = 0;
  FArchiveWritten = false;
  FTempKept = false;
  FTempName.clear();
  FMoved.clear();
  // A writer whose run ended without its own cleaning (or raised) must not
  // hand its files to the next run.
  ClearWorkList();
  BytesToRead = BytesRead = PackedBytes = FileSize = 0;
  RunTotal = RunRemaining = 0;
  ProgressByFile = ProgressByArchive = 0;
  Cancel = false;
  // Messages are pumped before each OnProgress report.
  ProgressCallback = [this] {
    ProcessMessages();
    if (OnProgress) OnProgress(this, ProgressByFile, ProgressByArchive);
  };
  // Without an archive name nothing runs and 0 is returned.
  if (!ArchiveFile().empty()) CompressArchive();
  return FFilesAdded;
}

void TCompBase::CompressArchive() {
  const std::string Arc = ArchiveFile();
  FArchiveExisted = FileExists(Arc);
  // swRead lists an existing archive and writes nothing.
  if (Switch == TSwitch::swRead) {
    if (FArchiveExisted) ListArchive();
    return;
  }
  // Deleting from a missing archive is an error; an existing archive with a locking attribute must
  // be unlocked before it is rebuilt.
  if (Switch == TSwitch::swDelete && !FArchiveExisted) RaiseError(Arc, errNothingToDo);
  if (FArchiveExisted && !UnlockArchive(Arc)) RaiseError(Arc, errWriteFile);

  // Whatever happens, the old archive stays as it was until the new one is
  // complete; the temporary file goes unless a failed move kept it.
  struct TCleanup {
    TCompBase& C;
    ~TCleanup() {
      C.CloseStreams();
      if (!C.FTempKept && !C.FTempName.empty()) {
        if (FileExists(C.FTempName)) DeleteFile(C.FTempName);
        C.FTempName.clear();
      }
      C.ClearWorkList();
    }
  } Cleanup{*this};

  FTempName = CreateTempFileName();
  try {
    // Entries are many small writes with seeks back to their headers: gathered,
    // they cost few system calls.
    FOutStream = std::make_unique<TBufferedWriteStream>(std::make_unique<TFileStream>(FTempName, fmCreate));
  } catch (const Exception&) {
    RaiseError(FTempName, errOpenFile);
  }
  if (FArchiveExisted) {
    try {
      FInStream = std::make_unique<TFileStream>(Arc, fmOpenRead | fmShareDenyWrite);
    } catch (const Exception&) {
      RaiseError(Arc, errOpenFile);
    }
  }
  OutFileName = Arc;
  if (OnActivate) OnActivate(this);

  StubSize = -1;
  if (FInStream) {
    GotoNextHeader();
    // The bytes before the first header, StubSize when it was set, else StartOffset - 1, are
    // copied unchanged to the new archive: StartOffset 1025 with no StubSize copies 1024 bytes.
    const int64_t Stub = StubSize >= 0 ? StubSize : (StartOffset > 1 ? StartOffset - 1 : 0);
    if (Stub > 0) {
      FInStream->SetPosition(0);
      if (CopyRaw(Stub) != Stub) RaiseError(Arc, errWriteFile);
    }
  }
  RunCompression();
  // Decided before CloseStreams: sources are deleted only in a move run that added files and whose
  // archive was actually put in place.
  const bool Moved = Switch == TSwitch::swMove && FFilesAdded > 0 && FArchiveWritten;
  CloseStreams();
  // Sources go while the archive that holds them can still be read back: the
  // step after it may turn that archive into another (.tar into .tgz).
  if (Moved) DeleteMovedFiles();
  AfterArchive();
  if (OnDeactivate) OnDeactivate(this);
  if (OnElapsedTime) OnElapsedTime(this, Timer().Elapsed());
}

bool TCompBase::UnlockArchive(const std::string& Arc) {
  const int Attr = FileGetAttr(Arc);
  constexpr int kLocked = faReadOnly | faHidden | faSysFile;
  // Nothing to unlock without read-only, hidden or system (or when the attributes cannot be read);
  // otherwise OnNonWriteableArchive must agree, with the timer paused while it runs, and the
  // locking attributes are then cleared.
  if (Attr == -1 || !(Attr & kLocked)) return true;
  bool WriteToFile = false;
  if (OnNonWriteableArchive) {
    Timer().Pause();
    OnNonWriteableArchive(this, Arc, WriteToFile);
    Timer().Resume();
  }
  return WriteToFile && FileSetAttr(Arc, Attr & ~kLocked) == 0;
}

void TCompBase::RunCompression() {
  // Delete runs search for no files.
  if (Switch != TSwitch::swDelete) ExpandFileSpecs();
  // RunTotal holds the sizes AddFoundFile summed; RunRemaining counts down from it while items are
  // processed.
  RunRemaining = RunTotal;
  if (OnElapsedTime) Timer().Start();
  ProcessWorkList();
  if (OnElapsedTime) Timer().Stop();
  FinishArchive();
}

void TCompBase::ExpandFileSpecs() {
  for (int i = 0; i < FileSpec()->Count() && !Cancel; ++i) {
    // Messages are pumped between spec lines; the loop stops once Cancel is set.
    if (i > 0) ProcessMessages();
    ExpandSpecLine((*FileSpec())[i]);
  }
}

void TCompBase::ExpandSpecLine(const std::string& Line) {
  std::string L = Trim(Line);
  if (L.empty()) return;
  // A line starting with one separator is rooted on the default folder's drive ("\\" starts a UNC
  // name and is left alone); "C:x" becomes "C:\x", read from that drive's root.
  if (IsSep(L[0]) && !(L.size() > 1 && IsSep(L[1]))) {
    L = ExtractFileDrive(FDefaultDir) + L;
  } else if (L.size() >= 3 && L[1] == ':' && IsDriveLetter(L[0]) && !IsSep(L[2])) {
    L.insert(2, 1, '\\');
  }
  L = SystemDelims(L);
  if (!IsAbsolute(L)) L = FDefaultDir + L;
  const std::string Full = ExpandFileName(L);
  // FBaseDir is the folder of the line being expanded, which the relative modes of MakeStoredName
  // cut from each found name.
  FBaseDir = ExtractFilePath(Full);
  SearchFolder(FBaseDir, ExtractFileName(Full));
}

void TCompBase::SearchFolder(const std::string& Dir, const std::string& Mask) {
  TSearchRec F;
  // Files matching the mask in this folder come first, then each subfolder in sorted order,
  // announced through OnRecurseDir.
  if (!Mask.empty() && FindFirst(Dir + Mask, faReadOnly | faHidden | faSysFile | faArchive, F) == 0) {
    do {
      if (!(F.Attr & faDirectory)) AddFoundFile(Dir + F.Name, F);
    } while (!Cancel && FindNext(F) == 0);
    FindClose(F);
  }
  if (!RecurseDirs || Cancel) return;
  std::vector<std::string> Subs;
  if (FindFirst(Dir + "*.*", faDirectory | faReadOnly | faHidden | faSysFile | faArchive, F) == 0) {
    do {
      // Subfolders are found with "*.*" whatever the mask, so a mask like "*.txt" still descends
      // into every folder.
      if ((F.Attr & faDirectory) && F.Name != "." && F.Name != "..") Subs.push_back(Dir + F.Name + PathDelim);
    } while (FindNext(F) == 0);
    FindClose(F);
  }
  // Sorted, so the order of entries does not follow the order in which the system lists folders.
  std::sort(Subs.begin(), Subs.end());
  for (const std::string& Sub : Subs) {
    if (Cancel) return;
    if (OnRecurseDir) OnRecurseDir(this, Sub);
    SearchFolder(Sub, Mask);
  }
}

void TCompBase::AddFoundFile(const std::string& FullName, const TSearchRec& F) {
  if (!AttributeMatches(F.Attr)) return;
  // The archive being written, and its temporary file, are never their own
  // entries.
  if (SameText(FullName, ExpandFileName(ArchiveFile())) || (!FTempName.empty() && SameText(FullName, FTempName)))
    return;
  // Names given explicitly through GivenNames supply their stored name and UTF-8 flag; other files
  // get MakeStoredName.
  const auto Given = GivenNames.find(FullName);
  const bool Utf8 = Given != GivenNames.end() && Given->second.Utf8;
  const std::string Stored = Given != GivenNames.end() ? Given->second.Name : MakeStoredName(FullName);
  if (Stored.empty() || IsFileExcluded(Stored)) return;
  // A stored name already listed: an item that is not a copy of an old entry stays as it is, so
  // the first file found wins; an old entry is replaced only when OnReplaceFile agrees.
  const int Found = FindWorkItem(Stored);
  if (Found < 0) {
    TWorkItem& It = FWorkList.emplace_back();
    It.Name = Stored;
    It.Utf8 = Utf8;
    It.SourceName = FullName;
    It.Action = waAdd;
    It.Size = F.Size;
    It.FileDate = F.Time;
    It.FileAttr = F.Attr;
    // emplace keeps an existing key, so of case twins FIndex keeps the first item while
    // FExactIndex has each exact name.
    FIndex.emplace(AnsiUpperCase(Stored), int(FWorkList.size()) - 1);
    FExactIndex.emplace(Stored, int(FWorkList.size()) - 1);
  } else {
    TWorkItem& It = FWorkList[size_t(Found)];
    if (It.Action != waCopy || !OnReplaceFile) return;
    bool Replace = true;
    Timer().Pause();
    OnReplaceFile(this, OemToAnsiStr(It.Name), FullName, FileDateToDateTimeDef(It.OldDate),
                  FileDateToDateTimeDef(F.Time), int(It.OldSize), int(F.Size), It.OldAttr, F.Attr, Replace);
    Timer().Resume();
    if (!Replace) return;
    It.Action = waReplace;
    It.Utf8 = Utf8;
    It.SourceName = FullName;
    It.Size = F.Size;
    It.FileDate = F.Time;
    It.FileAttr = F.Attr;
  }
  // Only files that become added or replaced items count toward RunTotal and FMaxFileDate; dates
  // compare as unsigned DOS values, whose year sits in the high bits.
  RunTotal += F.Size;
  if (uint32_t(F.Time) > uint32_t(FMaxFileDate)) FMaxFileDate = F.Time;
}

TWorkItem& TCompBase::AddOldEntry(const std::string& StoredName) {
  TWorkItem& It = FWorkList.emplace_back();
  It.Name = StoredName;
  It.Action = waCopy;
  FIndex.emplace(AnsiUpperCase(StoredName), int(FWorkList.size()) - 1);
  FExactIndex.emplace(StoredName, int(FWorkList.size()) - 1);
  return It;
}

void TCompBase::WalkOldEntries(const std::function<TOldEntry()>& Describe) {
  if (!FInStream) return;
  bool More = ReadFirstHeader();
  // StubSize takes HeaderPos as left by reading the first header.
  StubSize = HeaderPos;
  for (; More; More = ReadNextHeader()) {
    const TOldEntry E = Describe();
    // By the real characters too: OEM names of one ANSI form are each their
    // own entry.
    if (Switch == TSwitch::swDelete && IsOemNameIncluded(E.Stored)) {
      NoteDeletedEntry();
      continue;
    }
    // An entry whose header and data would run past the end of the old archive stops the run with
    // a read error rather than copying a truncated entry.
    if (E.Position + GetHeaderSize() + E.HeaderLength + E.PackedSize > FInStream->Size())
      RaiseError(ArchiveFile(), errReadFile);
    TWorkItem& It = AddOldEntry(E.Stored);
    It.Position = E.Position;
    It.HeaderLength = E.HeaderLength;
    It.PackedSize = E.PackedSize;
    It.OldSize = E.OldSize;
    It.OldDate = E.OldDate;
    It.OldAttr = E.OldAttr;
  }
}

int TCompBase::FindWorkItem(const std::string& Name) const {
  // Of names that differ in case only (twins an archive may hold) the item
  // of this very name first.
  const auto Exact = FExactIndex.find(Name);
  if (Exact != FExactIndex.end()) return Exact->second;
  const auto I = FIndex.find(AnsiUpperCase(Name));
  return I == FIndex.end() ? -1 : I->second;
}

void TCompBase::ClearWorkList() {
  FCurItem = nullptr;
  FWorkList.clear();
  FIndex.clear();
  FExactIndex.clear();
}

std::unique_ptr<TPrepareQueue> TCompBase::StartPreparing() {
  std::vector<TPrepareQueue::TJob> Jobs;
  for (size_t i = 0; i < FWorkList.size(); ++i) {
    const TWorkItem& It = FWorkList[i];
    // Only add and replace items the format agrees to prepare go to the queue, identified by their
    // list index; the base CanPrepare agrees to none.
    if ((It.Action == waAdd || It.Action == waReplace) && CanPrepare(It))
      Jobs.push_back({i, It.SourceName, It.Size});
  }
  return StartPrepareQueue(std::move(Jobs), CompressThreads, [this] { return MakePreparer(); });
}

void TCompBase::ProcessWorkList() {
  // Joined when the run ends, however it ends.
  std::unique_ptr<TPrepareQueue> Queue = StartPreparing();
  // Old entries and new files are written in list order, which becomes the order of the new
  // archive.
  for (size_t i = 0; i < FWorkList.size(); ++i) {
    TWorkItem& It = FWorkList[i];
    FCurItem = &It;
    EntryCount = int(i) + 1;
    // Once cancelled, no more files are compressed; entries of the old
    // archive are still copied, so that cancelling never loses them.
    if (Cancel) {
      if (It.Action == waAdd) It.Action = waSkip;
      if (It.Action == waReplace) It.Action = waCopy;
      // Without the queue, no prepared data is taken for any later item.
      Queue.reset();
    }
    switch (It.Action) {
      case waAdd:
      case waReplace: {
        // The prepared data for this index lives in FPrepared only for this item: TDrop resets it
        // however CompressFile ends, an exception included.
        if (Queue) FPrepared = Queue->Take(i);
        struct TDrop {
          std::unique_ptr<TPreparedEntry>& P;
          ~TDrop() { P.reset(); }
        } Drop{FPrepared};
        if (CompressFile(It.SourceName)) {
          ++FFilesAdded;
          FMoved.emplace_back(It.SourceName, It.Name);
        } else if (It.Action == waReplace && It.Position >= 0) {
          It.Action = waCopy;
          CopyOldEntry(It);
        } else {
          It.Action = waSkip;
        }
        break;
      }
      case waCopy: CopyOldEntry(It); break;
      default: break;
    }
  }
  FCurItem = nullptr;
}

void TCompBase::CopyOldEntry(TWorkItem& Item) {
  // Without both streams, or without a position in the old archive, there is nothing to copy.
  if (!FInStream || !FOutStream || Item.Position < 0) {
    Item.Action = waSkip;
    return;
  }
  FCurItem = &Item;
  // The stored entry is copied byte for byte: fixed header, variable header, packed data and any
  // trailer; OutputOffset records where it now starts.
  const int64_t Length = GetHeaderSize() + Item.HeaderLength + Item.PackedSize + Item.TrailerLength;
  Item.OutputOffset = FOutStream->Position();
  FInStream->SetPosition(Item.Position);
  if (CopyRaw(Length) != Length) RaiseError(ArchiveFile(), errWriteFile);
  if (ArcType() == atTar) {
    // Tar output is padded with zeros to the next 512-byte boundary: at position 1300 the fill is
    // 236 bytes.
    const int64_t Fill = (512 - FOutStream->Position() % 512) % 512;
    if (Fill > 0) {
      std::vector<uint8_t> Zeros(size_t(Fill), 0);
      WriteBlockEncryptProc(nullptr, FOutStream.get(), 0, Zeros.size(), 0, false, Zeros.data());
    }
  }
}

int64_t TCompBase::CopyRaw(int64_t Count) {
  std::vector<uint8_t> Buf(kChunk);
  int64_t Done = 0;
  while (Done < Count) {
    const size_t Want = size_t(std::min<int64_t>(Count - Done, int64_t(kChunk)));
    const size_t Got = ReadBlockProc(nullptr, FInStream.get(), Want, 0, false, Buf.data());
    if (Got == 0) break;
    WriteBlockEncryptProc(nullptr, FOutStream.get(), 0, Got, 0, false, Buf.data());
    Done += int64_t(Got);
    DoProgress(Done, Count, RunRemaining, RunTotal);
    // A short read ends the copy; callers compare the count returned with what they asked for.
    if (Got < Want) break;
  }
  return Done;
}

int64_t TCompBase::StoreData(TStream* Input, TStream* Output, int64_t Count, bool Cipher, uint8_t CrcWidth) {
  std::vector<uint8_t> Buf(kChunk);
  int64_t Done = 0;
  while (Done < Count) {
    const size_t Want = size_t(std::min<int64_t>(Count - Done, int64_t(kChunk)));
    const size_t Got = ReadBlockProc(nullptr, Input, Want, CrcWidth, false, Buf.data());
    if (Got == 0) break;
    WriteBlockEncryptProc(nullptr, Output, 1, Got, 0, Cipher, Buf.data());
    Done += int64_t(Got);
    // Stored data packs to its own size, so BytesRead and PackedBytes advance together while
    // BytesToRead and RunRemaining count down.
    BytesToRead -= int64_t(Got);
    BytesRead += int64_t(Got);
    PackedBytes += int64_t(Got);
    RunRemaining -= int64_t(Got);
    DoProgress(BytesRead, FileSize, RunRemaining, RunTotal);
    if (Got < Want) break;
  }
  return Done;
}

void TCompBase::WritePrepared(TPreparedEntry& Entry, TStream* Output) {
  ++FFilesPrepared;
  // The file was read and packed already; this loop only replays its progress in kChunk steps, as
  // inline compression would report it.
  for (int64_t Done = 0; Done < Entry.Read;) {
    const int64_t Got = std::min<int64_t>(Entry.Read - Done, int64_t(kChunk));
    Done += Got;
    BytesToRead -= Got;
    BytesRead += Got;
    RunRemaining -= Got;
    DoProgress(BytesRead, FileSize, RunRemaining, RunTotal);
  }
  // A file that gave fewer bytes than its listed size leaves nothing counted as still to read.
  if (Entry.Read < Entry.Size) BytesToRead = 0;
  // The CRC comes from the prepared entry; the packed bytes are written in kChunk pieces and a
  // short write raises.
  Crc32 = Entry.Crc32;
  for (size_t Done = 0; Done < Entry.Packed.size();) {
    const size_t Count = std::min(Entry.Packed.size() - Done, kChunk);
    if (WriteBlockEncryptProc(nullptr, Output, 1, Count, 0, false, Entry.Packed.data() + Done) != Count)
      RaiseWriteError();
    Done += Count;
    PackedBytes += int64_t(Count);
  }
}

bool TCompBase::CanPrepare(const TWorkItem&) const { return false; }

TPrepareFile TCompBase::MakePreparer() { return {}; }

// Resets the CRC and the per-entry counters before an entry's data; BytesToRead starts at the full
// size.
void TCompBase::StartEntry(int64_t Size) {
  ResetCrc();
  FileSize = Size;
  BytesToRead = Size;
  BytesRead = 0;
  PackedBytes = 0;
}

bool TCompBase::BeginEntry(std::string& Name) {
  Timer().Pause();
  DoProgress(0, 0, RunRemaining, RunTotal);
  bool Extract = true;
  // OnBegin may change the name or decline the entry; OnRenameCompressedFile sees the name only
  // when it was not declined, and a cancelled run declines too.
  if (OnBegin) OnBegin(this, Name, EntryCount, Extract);
  if (Extract && OnRenameCompressedFile) OnRenameCompressedFile(this, Name);
  Timer().Resume();
  return Extract && !Cancel;
}

std::unique_ptr<TStream> TCompBase::OpenInputFile(const std::string& FileName) {
  try {
    // A file that cannot be opened gives null rather than an exception.
    return std::make_unique<TFileStream>(FileName, fmOpenRead | fmShareDenyWrite);
  } catch (const Exception&) {
    return nullptr;
  }
}

bool TCompBase::IsCompressedExtension(const std::string& FileName) {
  const std::string Ext = ExtractFileExt(FileName);
  if (Ext.empty()) return false;
  const int Index = GetArcExtIndex(Ext);
  // An extension found in the archive-extension table counts as compressed, except the entry at
  // ArcExtExeIndex.
  return Index >= 0 && Index != ArcExtExeIndex;
}

bool TCompBase::StoresUnpacked(const std::string& FileName) const {
  return StoreAlreadyCompressedFiles && IsCompressedExtension(FileName);
}

void TCompBase::WriteRaw(const void* Data, size_t Count) {
  if (Count == 0) return;
  std::vector<uint8_t> Buf(static_cast<const uint8_t*>(Data), static_cast<const uint8_t*>(Data) + Count);
  WriteBlockEncryptProc(nullptr, OutStream(), 0, Count, 0, false, Buf.data());
}

bool TCompBase::CompressFile(const std::string&) { return false; }

int TCompBase::ListEntryHook() { return 0; }

bool TCompBase::ReadFirstHeader() {
  // Entry numbering restarts with each first header.
  EntryCount = 0;
  return ReadHeader();
}

int64_t TCompBase::GetHeaderSize() { return 0; }

bool TCompBase::ReadHeader() { return false; }

bool TCompBase::ReadNextHeader() { return false; }

void TCompBase::GotoNextHeader() {}

void TCompBase::SetListedEntryInfo() {}

void TCompBase::AfterArchive() {}

void TCompBase::FinishArchive() {
  // A new archive that could not be put in place is a failed run, not files
  // added.
  if (FOutStream) PutArchiveInPlace(true);
}

void TCompBase::PutArchiveInPlace(bool Raise) {
  // The last gathered writes reach the disk here; an archive that did not
  // get them all must not replace the old one.
  if (FOutStream) {
    try {
      FOutStream->Flush();
    } catch (const Exception&) {
      RaiseError(ArchiveFile(), errWriteFile);
    }
  }
  // FArchiveWritten turns true only when the new archive took the old one's place and something
  // changed; a run that changed nothing gets true from ReplaceArchive but leaves it false.
  const bool Anything = FFilesAdded > 0 || FDeletedCount > 0;
  if (ReplaceArchive(FTempName, ArchiveFile()))
    FArchiveWritten = Anything;
  else
    ReportReplaceFailure(Raise);
}

std::string TCompBase::StoredNameOf(const std::string& FileName) const {
  // For the item being compressed, the stored name chosen when the list was built is used; any
  // other name is made anew.
  return FCurItem && FCurItem->SourceName == FileName ? FCurItem->Name : MakeStoredName(FileName);
}

void TCompBase::CloseStreams() {
  FInStream.reset();
  FOutStream.reset();
}

bool TCompBase::ReplaceArchive(const std::string& TempName, const std::string& ArcName) {
  CloseStreams();
  // With nothing added or deleted, the temporary file is thrown away and the old archive left
  // untouched.
  if (FFilesAdded == 0 && FDeletedCount == 0) {
    DeleteFile(TempName);
    return true;
  }
  // The old archive is never deleted to make room: when the move fails it
  // stays as it was and the complete new one is kept under its temporary name.
  if (MoveFileReplace(TempName, ArcName)) return true;
  // FTempKept keeps the cleanup from deleting the complete new archive, which ReportReplaceFailure
  // names.
  FTempKept = FileExists(TempName);
  return false;
}

void TCompBase::ReportReplaceFailure(bool Raise) {
  ReportError(ArchiveFile(), FTempName, errWriteFile);
  if (Raise) throw E_RAISE(ArcMessage(errWriteFile) + ": " + FTempName);
}

void TCompBase::ListArchive() {
  if (!OnRead) return;
  try {
    // Opened with share-deny-none, so listing works while the archive is also open elsewhere.
    FInStream = std::make_unique<TFileStream>(ArchiveFile(), fmOpenRead | fmShareDenyNone);
  } catch (const Exception&) {
    RaiseError(ArchiveFile(), errOpenFile);
  }
  struct TClose {
    std::unique_ptr<TStream>& S;
    ~TClose() { S.reset(); }
  } Close{FInStream};
  int Number = 0;
  for (bool More = ReadFirstHeader(); More && !Cancel; More = ReadNextHeader()) {
    ListEntryHook();
    SetListedEntryInfo();
    // OnRead gets the header position and a 1-based entry number.
    OnRead(this, int(HeaderPos), ++Number);
  }
}

void TCompBase::DeleteMovedFiles() {
  // The list is moved out first, so FMoved is empty whatever happens below.
  const auto Moved = std::move(FMoved);
  FMoved.clear();
  std::unordered_set<std::string> InArchive;
  // The new archive is reopened with the run's list and index put aside and restored afterwards;
  // the names found are those FWorkList holds after GotoNextHeader has read it, and if reading
  // raises, none are found and no source is deleted.
  if (VerifyBeforeDelete) {
    std::vector<TWorkItem> Saved;
    Saved.swap(FWorkList);
    std::unordered_map<std::string, int> SavedIndex;
    SavedIndex.swap(FIndex);
    try {
      FInStream = std::make_unique<TFileStream>(ArchiveFile(), fmOpenRead | fmShareDenyNone);
      GotoNextHeader();
      for (const TWorkItem& It : FWorkList) InArchive.insert(AnsiUpperCase(It.Name));
    } catch (const Exception&) {
      InArchive.clear();
    }
    FInStream.reset();
    FWorkList.swap(Saved);
    FIndex.swap(SavedIndex);
  }
  // Without verification every moved source is deleted; with it, only those whose stored name,
  // case folded, was found.
  for (const auto& [Source, Stored] : Moved)
    if (!VerifyBeforeDelete || InArchive.count(AnsiUpperCase(Stored))) ShellDeleteFile(Source);
}
