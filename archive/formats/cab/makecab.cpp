/*
 * Builds Microsoft cabinets on Windows through the system's FCI library. The library calls the
 * free functions below with this object as its context pointer; they pass file work to the stream
 * handler, count progress for source files and catch any exception into Pending, which Check
 * rethrows after each library call. CompressArchive extracts the old cabinet's entries into a
 * temporary folder unless replacing, queues them with the new files, writes everything into a
 * temporary cabinet and moves it over the archive only when it is to be kept. A guard object tears
 * down the context, handles, work list and temporary files on every exit.
 */
#ifdef _WIN32

#include "archive/formats/cab/makecab.h"

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "archive/formats/cab/cablib_win.h"
#include "archive/formats/cab/uncab.h"
#include "framework/core/os.h"

// FciNextCabinet copies between CCAB and TCCAB byte for byte, so the size and these field offsets
// must agree.
static_assert(sizeof(TCCAB) == sizeof(CCAB));
static_assert(offsetof(TCCAB, setID) == offsetof(CCAB, setID));
static_assert(offsetof(TCCAB, szCab) == offsetof(CCAB, szCab));
static_assert(offsetof(TCCAB, szCabPath) == offsetof(CCAB, szCabPath));

namespace {

TMakeCAB* Self(void* Pv) { return static_cast<TMakeCAB*>(Pv); }

// No exception may cross the library's frames: it waits in Pending, the
// callback reports failure and the caller rethrows.
template <class R, class F>
R Guarded(void* Pv, R Failure, int* Err, F&& Body) {
  if (Err) *Err = 0;
  try {
    return Body(*Self(Pv));
  } catch (...) {
    // Only the first exception is kept; a later one is dropped.
    if (!Self(Pv)->Pending) Self(Pv)->Pending = std::current_exception();
    if (Err) *Err = -1;
    return Failure;
  }
}

void* DIAMONDAPI FciAlloc(ULONG Size) { return std::malloc(Size); }
void DIAMONDAPI FciFree(void* P) { std::free(P); }
// Placement and status notices are not used and always answer 0.
int DIAMONDAPI FciFilePlaced(PCCAB, char*, LONG, BOOL, void*) { return 0; }
LONG DIAMONDAPI FciStatus(UINT, ULONG, ULONG, void*) { return 0; }

INT_PTR DIAMONDAPI FciOpen(char* Name, int Flags, int, int* Err, void* Pv) {
  return Guarded<INT_PTR>(Pv, -1, Err, [&](TMakeCAB& C) { return INT_PTR(C.Handler()->Open(Name, Flags, *Err)); });
}
UINT DIAMONDAPI FciRead(INT_PTR H, void* Buf, UINT Count, int* Err, void* Pv) {
  return Guarded<UINT>(Pv, UINT(-1), Err, [&](TMakeCAB& C) {
    const uint32_t N = C.Handler()->Read(H, Buf, Count, *Err);
    // Counted only when H is a source file opened through FciOpenInfo; see CountRead.
    C.CountRead(H, N);
    return UINT(N);
  });
}
UINT DIAMONDAPI FciWrite(INT_PTR H, void* Buf, UINT Count, int* Err, void* Pv) {
  return Guarded<UINT>(Pv, UINT(-1), Err, [&](TMakeCAB& C) { return UINT(C.Handler()->Write(H, Buf, Count, *Err)); });
}
int DIAMONDAPI FciClose(INT_PTR H, int* Err, void* Pv) {
  return Guarded<int>(Pv, -1, Err, [&](TMakeCAB& C) {
    C.ForgetHandle(H);
    return C.Handler()->Close(H, *Err);
  });
}
LONG DIAMONDAPI FciSeek(INT_PTR H, LONG Distance, int Origin, int* Err, void* Pv) {
  return Guarded<LONG>(Pv, -1, Err, [&](TMakeCAB& C) { return LONG(C.Handler()->Seek(H, Distance, Origin, *Err)); });
}
int DIAMONDAPI FciDelete(char* Name, int* Err, void* Pv) {
  return Guarded<int>(Pv, -1, Err, [&](TMakeCAB& C) { return C.Handler()->Delete(Name, *Err); });
}
BOOL DIAMONDAPI FciTempFile(char* Buf, int Size, void* Pv) {
  return Guarded<BOOL>(Pv, FALSE, nullptr, [&](TMakeCAB& C) -> BOOL {
    const std::string Name = C.GetTempFile();
    // The name must fit Buf together with its terminator.
    if (Name.empty() || int(Name.size()) >= Size) return FALSE;
    // The library creates the file itself.
    DeleteFile(Name);
    std::memcpy(Buf, Name.c_str(), Name.size() + 1);
    return TRUE;
  });
}
BOOL DIAMONDAPI FciNextCabinet(PCCAB Params, ULONG PrevSize, void* Pv) {
  return Guarded<BOOL>(Pv, FALSE, nullptr, [&](TMakeCAB& C) -> BOOL {
    TCCAB P;
    std::memcpy(&P, Params, sizeof(P));
    std::string NewName;
    bool Abort = true;
    // Abort starts true, so without an OnGetNextCabinet handler no next cabinet is made; PrevSize
    // is capped to fit an int.
    if (!C.GetNextCabinet(P, int(std::min<ULONG>(PrevSize, INT32_MAX)), NewName, Abort) || Abort) return FALSE;
    const std::string File = ExtractFileName(NewName), Dir = ExtractFilePath(NewName);
    // Both parts need room for their terminator in the fixed CCAB arrays; a name too long stops
    // the spanning.
    if (File.size() >= sizeof(P.szCab) || Dir.size() >= sizeof(P.szCabPath)) return FALSE;
    std::memcpy(P.szCab, File.c_str(), File.size() + 1);
    std::memcpy(P.szCabPath, Dir.c_str(), Dir.size() + 1);
    // Written back only when everything fit, so a refusal leaves Params as the library passed
    // them.
    std::memcpy(Params, &P, sizeof(P));
    return TRUE;
  });
}
INT_PTR DIAMONDAPI FciOpenInfo(char* Name, USHORT* Date, USHORT* Time, USHORT* Attr, int* Err, void* Pv) {
  return Guarded<INT_PTR>(Pv, -1, Err, [&](TMakeCAB& C) {
    uint16_t D = 0, T = 0, A = 0;
    const intptr_t H = C.GetOpenInfo(Name, D, T, A, *Err);
    *Date = D;
    *Time = T;
    *Attr = A;
    return INT_PTR(H);
  });
}

}  // namespace

TCabInterface::TCabInterface(TComponent* AOwner)
    : TCompBase(AOwner), FHandler(new TStreamCabinetFileHandler(this)) {}

TCabInterface::~TCabInterface() { DestroyContext(); }

void TCabInterface::DestroyContext() {
  if (FContext) CabinetFci().Destroy(FContext);
  FContext = nullptr;
}

TMakeCAB::TMakeCAB(TComponent* AOwner) : TCabInterface(AOwner) {
  SetWriterDefaultExt(".CAB");
  SetCompressMethod(TCompressMethod::cmMsZip);
  SetWriterArcType(atCab);
  StoredDirNames = TStoredDirNames::sdRelative;
}

// Values outside each range are clamped rather than refused.
void TMakeCAB::SetLzxLevel(int Value) { FLzxLevel = std::clamp(Value, 15, 21); }
void TMakeCAB::SetQuantumLevel(int Value) { FQuantumLevel = std::clamp(Value, 1, 7); }
void TMakeCAB::SetQuantumMemory(int Value) { FQuantumMemory = std::clamp(Value, 10, 21); }

// Builds the TCOMP value for the library: the type in the low four bits, level and memory above.
// Example: LZX level 21 gives 0x1503; Quantum with memory 21, level 7 and a QuantumType other than
// store or MSZIP gives 0x1573. Store and any other method give 0.
int TMakeCAB::CompressionCode() const {
  switch (CompressMethod()) {
    case TCompressMethod::cmMsZip: return 1;
    case TCompressMethod::cmLzx: return (FLzxLevel << 8) | 3;
    case TCompressMethod::cmQuantum: {
      const int T = QuantumType == TCompressionType::ctStore ? 0 : QuantumType == TCompressionType::ctMsZip ? 1 : 3;
      return (FQuantumMemory << 8) | (FQuantumLevel << 4) | T;
    }
    default: return 0;
  }
}

bool TMakeCAB::GetNextCabinet(TCCAB& Parameters, int PreviousSize, std::string& NewName, bool& Abort) {
  if (OnGetNextCabinet) OnGetNextCabinet(this, Parameters, NewName, PreviousSize, Abort);
  return !Abort;
}

std::string TMakeCAB::GetTempFile() { return CreateTempFileName(); }

// Counts only bytes read from handles of source files; handles opened through FciOpen are not
// counted, 0 and the error value -1 are skipped, and both counters stop at zero.
void TMakeCAB::CountRead(intptr_t Handle, uint32_t Count) {
  if (!FSourceHandles.count(Handle) || Count == 0 || Count == uint32_t(-1)) return;
  BytesToRead = std::max<int64_t>(BytesToRead - Count, 0);
  RunRemaining = std::max<int64_t>(RunRemaining - Count, 0);
  DoProgress(FileSize - BytesToRead, FileSize, RunRemaining, RunTotal);
}

intptr_t TMakeCAB::GetOpenInfo(const std::string& Name, uint16_t& Date, uint16_t& Time, uint16_t& Attr, int& Error) {
  const DWORD A = GetFileAttributesA(Name.c_str());
  if (A == INVALID_FILE_ATTRIBUTES) {
    Error = int(GetLastError());
    return -1;
  }
  // Only the attributes a cabinet keeps: 0x80 would mark a UTF-8 name.
  Attr = uint16_t(A & (faReadOnly | faHidden | faSysFile | faArchive));
  const intptr_t H = FHandler->Open(Name, 0, Error);
  if (H == -1 || Error != 0) return -1;
  FSourceHandles.insert(H);
  const int Dos = GetStoredFileDate(Name);
  // The DOS stamp holds the date in its high 16 bits and the time in the low 16.
  Date = uint16_t(uint32_t(Dos) >> 16);
  Time = uint16_t(Dos & 0xFFFF);
  // For the OnRead listing: no CRC or ratio is known yet, packed size equals the file size, and
  // sizes above UINT32_MAX show as UINT32_MAX.
  if (OnRead) {
    Entry.PackedSize = Entry.UnpackedSize = uint32_t(std::min<int64_t>(GetFileSize64(Name), UINT32_MAX));
    Entry.Date = DosDateToDateTime(Dos);
    Entry.ExternalAttr = Attr;
    Entry.Crc = 0;
    Entry.Ratio = 0;
    Entry.Encrypted = false;
    Entry.VolumeName = ArchiveFile();
  }
  return H;
}

void TMakeCAB::Check(bool Ok) {
  // A caught exception wins over the library's result and is cleared so it is thrown once;
  // otherwise a failure goes through the error record, then errWriteFile if CheckCabError returns.
  if (Pending) std::rethrow_exception(std::exchange(Pending, nullptr));
  if (Ok) return;
  CheckCabError(FErf);
  RaiseError(ArchiveFile(), errWriteFile);
}

void TMakeCAB::CreateContext(const std::string& CabName) {
  CCAB P;
  std::memset(&P, 0, sizeof(P));
  P.cb = 0x7FFFFFFF;
  P.cbFolderThresh = 900000;
  P.fFailOnIncompressible = FailOnIncompressible;
  const std::string File = ExtractFileName(CabName), Dir = ExtractFilePath(CabName);
  if (File.size() >= sizeof(P.szCab) || Dir.size() >= sizeof(P.szCabPath)) RaiseError(CabName, errBadFileName);
  std::memcpy(P.szCab, File.c_str(), File.size() + 1);
  std::memcpy(P.szCabPath, Dir.c_str(), Dir.size() + 1);
  // Cleared before each library call so that Check reads only that call's error.
  FErf = TCabErrorRecord();
  // this becomes the Pv that every callback receives.
  FContext = CabinetFci().Create(reinterpret_cast<PERF>(&FErf), FciFilePlaced, FciAlloc, FciFree, FciOpen, FciRead,
                                 FciWrite, FciClose, FciSeek, FciDelete, FciTempFile, &P, this);
  if (!FContext) {
    Check(false);
  }
}

void TMakeCAB::AddFile(const std::string& Source, std::string Stored) {
  switch (CompressMethod()) {
    case TCompressMethod::cmStore: Entry.Method = 0; Entry.MethodName = "Stored"; break;
    case TCompressMethod::cmMsZip: Entry.Method = 1; Entry.MethodName = "MsZIP"; break;
    case TCompressMethod::cmLzx: Entry.Method = 2; Entry.MethodName = "Lzx"; break;
    case TCompressMethod::cmQuantum: Entry.Method = uint16_t(QuantumType); Entry.MethodName = "Quantum"; break;
    default: break;
  }
  // A copy, since the library takes a writable char pointer.
  std::string Src = Source;
  // The system's library fails to write a folder that holds no data. It
  // writes LZX and Quantum as stored folders, each file in a folder of its
  // own: an empty file joins the stored folder before it (empty files come
  // last, see ProcessWorkList).
  int Code = CompressionCode();
  // Example: an LZX code has low bits 3, so an empty file goes in with code 0, stored.
  if (GetFileSize64(Source) == 0 && (Code & 0x0F) >= 2) Code = 0;
  FErf = TCabErrorRecord();
  const BOOL Ok = CabinetFci().AddFile(FContext, Src.data(), Stored.data(), FALSE, FciNextCabinet, FciStatus,
                                       FciOpenInfo, TCOMP(Code));
  Check(Ok);
  if (OnRead) {
    Entry.FileName = Stored;
    OnRead(this, 0, 0);
  }
}

bool TMakeCAB::CompressFile(const std::string& FileName) {
  const int64_t Size = GetFileSize64(FileName);
  // A size that cannot be read counts as 0.
  StartEntry(Size < 0 ? 0 : Size);
  // The stored name chosen for the work item being added wins over one made from the path.
  std::string Stored = FAdding && FAdding->SourceName == FileName ? FAdding->Name : StoredNameOf(FileName);
  if (!BeginEntry(Stored)) return false;
  AddFile(FileName, Stored);
  if (OnEnd) OnEnd(this, FileName, true);
  return true;
}

void TMakeCAB::ProcessWorkList() {
  // Empty files last, so that each has a folder with data to join.
  std::stable_partition(WorkList().begin(), WorkList().end(), [](const TWorkItem& It) { return It.Size != 0; });
  // The partition keeps the chosen order within each group.
  for (size_t i = 0; i < WorkList().size(); ++i) {
    TWorkItem& It = WorkList()[i];
    EntryCount = int(i) + 1;
    // Once cancelled no more new files go in; the old entries still do, so
    // that cancelling never loses them.
    if (Cancel && It.Action != waCopy) continue;
    if (It.Action == waAdd || It.Action == waReplace) {
      // Points FAdding at this item for CompressFile and clears it when the block ends, also when
      // CompressFile throws.
      struct TAdding {
        const TWorkItem*& Item;
        ~TAdding() { Item = nullptr; }
      } Adding{FAdding = &It};
      if (CompressFile(It.SourceName)) CountFileAdded();
    } else if (It.Action == waCopy && !It.SourceName.empty()) {
      // Old entries from KeepOldEntries go in again from their extracted copies.
      StartEntry(It.Size);
      AddFile(It.SourceName, It.Name);
    }
  }
}

bool TMakeCAB::KeepOldEntries(const std::string& Folder) {
  std::vector<std::string> Names;
  bool Whole = true;
  {
    TComponent Owner(nullptr);
    // A reader on the old cabinet that extracts every entry into Folder without asking.
    TUnCAB* Old = new TUnCAB(&Owner);
    Old->SetArchiveFile(ArchiveFile());
    // Not a cabinet: there is nothing to keep.
    if (Old->ArcType() != atCab) return true;
    Old->UseStoredDirs = true;
    // Added again below by the ANSI names it reports.
    Old->RealNames = false;
    Old->ConfirmOverwrites = false;
    Old->OverwriteMode = TOverwriteMode::omOverwrite;
    Old->SetExtractDir(Folder);
    Old->FileSpec()->Add("*.*");
    // An old entry that cannot be taken out (case twins are one file here)
    // would be missing from the new cabinet.
    Old->OnError = [&](TObject* Sender, const std::string& FN, const std::string& MsgEx, const std::string& VolumeID,
                       int ECode) {
      Whole = false;
      if (OnError) OnError(Sender, FN, MsgEx, VolumeID, ECode);
    };
    Old->OnEnd = [&](TObject*, const std::string& FN, bool Pass) {
      // Only entries that passed are added again; any other fails the whole keep.
      if (Pass) Names.push_back(FN);
      else Whole = false;
    };
    Old->Extract();
  }
  // Any failed entry leaves the old cabinet untouched.
  if (!Whole) return false;
  SetCurrentArcComponent(this);
  const std::string Base = IncludeTrailingBackslash(Folder);
  for (const std::string& FN : Names) {
    // Only files under Folder, compared without case, are kept, by their path relative to it.
    if (FN.size() <= Base.size() || !SameText(FN.substr(0, Base.size()), Base)) continue;
    const std::string Stored = FN.substr(Base.size());
    // A work item of the same name already takes the old entry's place.
    if (FindWorkItem(Stored) >= 0) continue;
    TWorkItem& It = AddOldEntry(Stored);
    It.SourceName = FN;
    It.Size = GetFileSize64(FN);
    It.OldSize = It.Size;
    It.FileDate = It.OldDate = FileAge(FN);
    It.FileAttr = It.OldAttr = FileGetAttr(FN);
    RunTotal += It.Size;
  }
  return true;
}

void TMakeCAB::CompressArchive() {
  const std::string Arc = ArchiveFile();
  if (!CabinetFciLoaded()) RaiseError(Arc, errNoCabinet);
  if (Switch == TSwitch::swRead || Switch == TSwitch::swDelete) RaiseError(Arc, errBadArcType);
  const bool Existed = FileExists(Arc);
  // A cabinet that may not be written is reported and left alone.
  if (Existed && !UnlockArchive(Arc)) {
    if (!OnNonWriteableArchive) ReportError(Arc, "", errWriteFile);
    return;
  }
  OutFileName = Arc;
  if (OnActivate) OnActivate(this);

  std::string OldFolder, TempCab;
  // Runs on every exit, throws included; TempCab is cleared once moved, so only a temporary
  // cabinet left unused is deleted.
  struct TCleanup {
    TMakeCAB& C;
    std::string& Folder;
    std::string& Temp;
    ~TCleanup() {
      C.DestroyContext();
      C.FSourceHandles.clear();
      C.ClearWorkList();
      if (!Folder.empty()) RemoveTempFolder(Folder);
      if (!Temp.empty() && FileExists(Temp)) DeleteFile(Temp);
    }
  } Cleanup{*this, OldFolder, TempCab};

  ExpandFileSpecs();
  // Cancelled before the old entries are read: a cabinet written now would
  // lack them, so the old one stays as it is.
  if (Existed && Cancel) {
    if (OnDeactivate) OnDeactivate(this);
    return;
  }
  if (Existed && !ReplaceExisting) {
    OldFolder = CreateTempFolder();
    if (!KeepOldEntries(OldFolder)) {
      // The errors are told; the old cabinet stays as it is.
      if (OnDeactivate) OnDeactivate(this);
      return;
    }
  }
  RunRemaining = RunTotal;

  // The new cabinet is written beside the old one's place and moved there
  // only when complete.
  TempCab = CreateTempFileName();
  DeleteFile(TempCab);
  CreateContext(TempCab);
  if (OnElapsedTime) Timer().Start();
  ProcessWorkList();
  if (OnElapsedTime) OnElapsedTime(this, Timer().Stop());
  FErf = TCabErrorRecord();
  Check(CabinetFci().FlushCabinet(FContext, FALSE, FciNextCabinet, FciStatus));
  // Destroyed before the move; the guard destroying it again does nothing.
  DestroyContext();
  // A replacing add that was cancelled or put nothing in would leave fewer
  // files than the user chose to trade the old ones for.
  const bool write = ReplaceExisting ? FilesAdded() > 0 && !Cancel : FilesAdded() > 0 || Existed;
  // Example: adding to an existing cabinet with nothing new still rewrites it from the kept
  // copies; a new archive with nothing added is not written, and the guard deletes its temporary
  // file.
  if (write) {
    if (!MoveFileReplace(TempCab, Arc)) RaiseError(Arc, errWriteFile);
    TempCab.clear();
  }
  if (OnDeactivate) OnDeactivate(this);
}

#endif
