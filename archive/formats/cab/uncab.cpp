#ifdef _WIN32

#include "archive/formats/cab/uncab.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "archive/core/arcerrors.h"
#include "archive/core/arcutil.h"
#include "archive/core/bytes.h"
#include "archive/formats/cab/cab_format.h"
#include "archive/formats/cab/cablib_win.h"
#include "framework/core/os.h"
#include "framework/core/streams.h"
#include "framework/core/sysutils.h"

namespace {

// One cabinet extraction runs at a time; the library's callbacks find it here.
TUnCAB* GRunning = nullptr;

void* DIAMONDAPI CabAlloc(ULONG Size) { return std::malloc(Size); }
void DIAMONDAPI CabFree(void* P) { std::free(P); }

// No exception may cross the library's frames: it waits in Pending and the
// callback reports failure.
template <class R, class F>
R Guarded(R Failure, F&& Body) {
  if (!GRunning) return Failure;
  try {
    return Body(*GRunning);
  } catch (...) {
    if (!GRunning->Pending) GRunning->Pending = std::current_exception();
    return Failure;
  }
}

INT_PTR DIAMONDAPI CabOpen(char* Name, int Flags, int) {
  return Guarded<INT_PTR>(-1, [&](TUnCAB& C) {
    int Err = 0;
    return INT_PTR(C.Handler()->Open(Name, Flags, Err));
  });
}

UINT DIAMONDAPI CabRead(INT_PTR H, void* Buf, UINT Count) {
  return Guarded<UINT>(UINT(-1), [&](TUnCAB& C) {
    int Err = 0;
    return UINT(C.Handler()->Read(H, Buf, Count, Err));
  });
}

UINT DIAMONDAPI CabWrite(INT_PTR H, void* Buf, UINT Count) {
  return Guarded<UINT>(UINT(-1), [&](TUnCAB& C) -> UINT {
    if (C.ScanPass()) return Count;
    if (H == C.OutputHandle()) return C.WriteOutput(Buf, Count);
    int Err = 0;
    return UINT(C.Handler()->Write(H, Buf, Count, Err));
  });
}

int DIAMONDAPI CabClose(INT_PTR H) {
  return Guarded<int>(-1, [&](TUnCAB& C) {
    if (H == C.OutputHandle()) {
      C.CloseOutputHandle();
      return 0;
    }
    int Err = 0;
    return C.Handler()->Close(H, Err);
  });
}

LONG DIAMONDAPI CabSeek(INT_PTR H, LONG Distance, int Origin) {
  return Guarded<LONG>(-1, [&](TUnCAB& C) {
    int Err = 0;
    return LONG(C.Handler()->Seek(H, Distance, Origin, Err));
  });
}

// What the library's error record says, in words.
std::string CabErrorText(int Oper) {
  switch (Oper) {
    case FDIERROR_CABINET_NOT_FOUND: return "the cabinet was not found";
    case FDIERROR_NOT_A_CABINET: return "the file is not a cabinet";
    case FDIERROR_UNKNOWN_CABINET_VERSION: return "the cabinet's version is unknown";
    case FDIERROR_CORRUPT_CABINET: return "the cabinet is damaged";
    case FDIERROR_ALLOC_FAIL: return "out of memory";
    case FDIERROR_BAD_COMPR_TYPE: return "its compression method is unknown";
    case FDIERROR_MDI_FAIL: return "its compressed data is damaged";
    case FDIERROR_TARGET_FILE: return "a file could not be written";
    case FDIERROR_RESERVE_MISMATCH: return "the cabinet's reserved sizes differ from the set's";
    case FDIERROR_WRONG_CABINET: return "the cabinet does not belong to the set";
    case FDIERROR_USER_ABORT: return "stopped";
    default: return "cabinet error " + std::to_string(Oper);
  }
}

// The code that tells what the library's error record says.
int CabErrorCode(int Oper) {
  switch (Oper) {
    case FDIERROR_CABINET_NOT_FOUND: return errFileNotFound;
    case FDIERROR_NOT_A_CABINET:
    case FDIERROR_UNKNOWN_CABINET_VERSION: return errBadHeader;
    case FDIERROR_ALLOC_FAIL: return 25253;  // "Out of memory"
    case FDIERROR_BAD_COMPR_TYPE: return errBadMethod;
    case FDIERROR_TARGET_FILE: return errWriteFile;
    case FDIERROR_RESERVE_MISMATCH:
    case FDIERROR_WRONG_CABINET: return 25904;  // "Cabinet does not belong with this set"
    case FDIERROR_USER_ABORT: return errUserAborted;
    default: return errBadBlock;
  }
}

// Whether the cabinet file is shorter than its header says it is.
bool CabinetCut(const std::string& Cabinet) {
  try {
    TFileStream S(Cabinet, fmOpenRead | fmShareDenyNone);
    uint8_t Head[12];
    return S.Read(Head, sizeof Head) == int32_t(sizeof Head) && std::memcmp(Head, "MSCF", 4) == 0 &&
           int64_t(GetLE32(Head + 8)) > S.Size();
  } catch (const std::exception&) {
    return false;
  }
}

// The stored name in the ANSI code page, converted here once: from UTF-8
// where the entry says so, else from the OEM code page.
std::string NameOf(const char* P, uint16_t Attr) {
  const std::string S = P ? P : "";
  return (Attr & _A_NAME_IS_UTF) ? CabUtf8ToAnsi(S) : OemToAnsiStr(S);
}

INT_PTR DIAMONDAPI CabNotify(FDINOTIFICATIONTYPE Type, PFDINOTIFICATION N) {
  return Guarded<INT_PTR>(-1, [&](TUnCAB& C) -> INT_PTR {
    switch (Type) {
      case fdintCABINET_INFO:
        C.CabinetInfo(N->psz1 ? N->psz1 : "", N->psz2 ? N->psz2 : "", N->psz3 ? N->psz3 : "", N->setID,
                      N->iCabinet);
        return 0;
      case fdintCOPY_FILE: {
        const std::string Name = NameOf(N->psz1, N->attribs);
        // The real name, for the file: the ANSI form loses what the code
        // page lacks.
        const std::string Stored = N->psz1 ? N->psz1 : "";
        const std::string Utf8 = (N->attribs & _A_NAME_IS_UTF) ? Stored : OemToUtf8(Stored);
        return C.ScanPass() ? C.ScanFile(Name, Utf8, uint32_t(N->cb), N->date, N->time)
                            : C.CopyFile(Name, Utf8, uint32_t(N->cb), N->date, N->time, N->attribs);
      }
      case fdintCLOSE_FILE_INFO: return C.CloseFileInfo(N->hf, N->date, N->time, N->attribs);
      case fdintNEXT_CABINET: {
        std::string Name = N->psz1 ? N->psz1 : "", Path = N->psz3 ? N->psz3 : "";
        const std::string Given = Name;
        if (C.NextCabinet(Name, Path) != 0) return -1;
        // The path buffer is the library's, of CB_MAX_CAB_PATH bytes; the
        // name buffer is only rewritten when the user chose another file.
        if (Path.size() >= CB_MAX_CAB_PATH || Name.size() >= CB_MAX_CABINET_NAME) return -1;
        std::memcpy(N->psz3, Path.c_str(), Path.size() + 1);
        if (Name != Given && N->psz1) std::memcpy(N->psz1, Name.c_str(), Name.size() + 1);
        return 0;
      }
      default: return 0;
    }
  });
}

}  // namespace

TUnCABInterface::TUnCABInterface(TComponent* AOwner)
    : TUnBase(AOwner), FHandler(new TStreamCabinetFileHandler(this)) {}

TUnCABInterface::~TUnCABInterface() { DestroyContext(); }

void TUnCABInterface::CreateContext() {
  if (FContext) return;
  // The library knows the 80286 (0) and the 80386 (1) and "find out" (-1).
  const int Cpu = std::clamp(int(CpuType) - 1, -1, 1);
  FErf = TCabErrorRecord();
  FContext = CabinetFdi().Create(CabAlloc, CabFree, CabOpen, CabRead, CabWrite, CabClose, CabSeek, Cpu,
                                 reinterpret_cast<PERF>(&FErf));
  if (!FContext) {
    CheckCabError(FErf);
    throw ECabinetError(FErf.erfOper, FErf.erfType);
  }
}

void TUnCABInterface::DestroyContext() {
  if (FContext) CabinetFdi().Destroy(FContext);
  FContext = nullptr;
}

TUnCAB::TUnCAB(TComponent* AOwner) : TUnCABInterface(AOwner) { UseStoredDirs = true; }

bool TUnCAB::IsCabinet(const std::string& Name) {
  CreateContext();
  int Err = 0;
  const intptr_t H = FHandler->Open(Name, 0, Err);
  if (H == -1 || Err != 0) RaiseError(Name, errOpenFile);
  FDICABINETINFO Info{};
  const bool Is = CabinetFdi().IsCabinet(FContext, H, &Info);
  FHandler->Close(H, Err);
  if (Err != 0) RaiseError(Name, errCloseFile);
  return Is;
}

void TUnCAB::RaiseError(const std::string& FN, int Code, const std::string& MsgEx, const std::string& VolumeName) {
  if (!FStopCode) {
    FStopCode = Code;
    FStopFile = ExtractFileName(SpeltReportName(FN));
  }
  TUnCABInterface::RaiseError(FN, Code, MsgEx, VolumeName);
}

bool TUnCAB::RunCopy(const std::string& Cabinet) {
  std::string Name = ExtractFileName(Cabinet), Path = ExtractFilePath(Cabinet);
  FErf = TCabErrorRecord();
  FCabinet = Cabinet;
  FStopCode = 0;
  FStopFile.clear();
  Pending = nullptr;
  FQuietAbort = false;
  const BOOL Ok =
      CabinetFdi().Copy(FContext, Name.data(), Path.data(), 0, CabNotify, nullptr, this);
  if (FOut.IsOpen() || FOutHandle != 0) {
    // The library stopped inside a file: what was written of it is no file,
    // and a file it would have replaced stays.
    CloseOutputHandle();
    if (Pending || Cancel)
      DropOutput();
    else
      EndEntry(false, false);
  }
  if (!FScanPass && !Cancel && FExtractAllowed) ReportUnreached();
  if (Pending) std::rethrow_exception(std::exchange(Pending, nullptr));
  if (Ok) return true;
  if (Cancel || FQuietAbort) return false;
  CheckCabError(FErf);
  return false;
}

void TUnCAB::ReportUnreached() {
  if (FReached >= FScanned.size()) return;
  // Told by what stopped the library: a failure of ours (a write that
  // failed, the disk full), else what its error record says; damaged data
  // is named by the file it was met in.
  int Code = errBadBlock;
  std::string Why;
  if (FStopCode) {
    Code = FStopCode;
  } else if (Pending) {
    try {
      std::rethrow_exception(Pending);
    } catch (const std::exception& E) {
      Why = E.what();
    } catch (...) {
    }
  } else if (FErf.fError) {
    Code = CabErrorCode(FErf.erfOper);
    Why = CabErrorText(FErf.erfOper);
  }
  if (Code == errBadBlock && CabinetCut(FCabinet)) Code = errUnexpectedEnd;
  Why = "the cabinet library stopped before this file" + (FStopFile.empty() ? std::string() : ", at " + FStopFile) +
        (Why.empty() ? std::string() : ": " + Why);
  // Each is reported as an entry is: by its ANSI form, its real name beside
  // it where that form lost characters.
  const std::string KeptOut = OutFileName, KeptOutUtf8 = OutFileNameUtf8;
  const std::string KeptName = Entry.FileName, KeptNameUtf8 = Entry.FileNameUtf8;
  for (size_t I = FReached; I < FScanned.size(); ++I) {
    const TScanned& S = FScanned[I];
    const bool Lossy = AnsiToUtf8(S.Ansi) != S.Utf8;
    Entry.FileName = OutFileName = S.Ansi;
    Entry.FileNameUtf8 = OutFileNameUtf8 = Lossy ? S.Utf8 : std::string();
    ReportError(S.Ansi, Why, Code);
  }
  OutFileName = KeptOut;
  OutFileNameUtf8 = KeptOutUtf8;
  Entry.FileName = KeptName;
  Entry.FileNameUtf8 = KeptNameUtf8;
  RunRemaining = 0;
  FReached = FScanned.size();
}

void TUnCAB::Scan(const std::string& Cabinet) {
  FScanned.clear();
  FReached = 0;
  FScanPass = true;
  struct TReset {
    bool& Flag;
    ~TReset() { Flag = false; }
  } Reset{FScanPass};
  RunCopy(Cabinet);
  RunRemaining = RunTotal;
}

void TUnCAB::ExtractArchive(TUntypedFile&) {
  if (!CabinetFdiLoaded()) RaiseError(ArchiveFile(), errNoCabinet);
  FExtractAllowed = true;
  FFound = 0;
  GRunning = this;
  struct TRelease {
    ~TRelease() { GRunning = nullptr; }
  } Release;
  std::string Current = ArchiveFile();
  if (!FileExists(Current)) RaiseError(Current, errFileNotFound);
  if (!IsCabinet(Current)) return;
  RunTotal = 0;
  FWalked = TVolumesOpened();
  FWalked.Add(Current);
  Scan(Current);
  for (;;) {
    FFirstInfo = true;
    FNextCabinet.clear();
    FChosenNext.clear();
    const bool Whole = RunCopy(Current);
    if (!Whole || !FExtractAllowed || Cancel) break;
    std::string Next = FChosenNext;
    if (Next.empty()) {
      if (FNextCabinet.empty()) break;
      if (!NextBeside(Current, FNextCabinet, Next) || Repeats(Next) ||
          !RequestNextVolume(nullptr, Next, FNextCabinet))
        break;
    }
    if (Repeats(Next)) break;
    FWalked.Add(Next);
    Current = Next;
    Scan(Current);
  }
}

bool TUnCAB::NextBeside(const std::string& Current, const std::string& NextName, std::string& Next) {
  if (CabNextBeside(Current, NextName, Next)) return true;
  ReportError(NextName, "", errBadFileName);
  return false;
}

bool TUnCAB::Repeats(const std::string& Cabinet) {
  if (!FWalked.Has(Cabinet)) return false;
  ReportError(Cabinet, "", errBrokenChain);
  return true;
}

void TUnCAB::CabinetInfo(const std::string& NextCabinet, const std::string& NextDisk, const std::string& Path,
                         int SetId, int CabinetNumber) {
  if (!FFirstInfo) return;
  FFirstInfo = false;
  FNextCabinet = NextCabinet;
  FNextDisk = NextDisk;
  FCabPath = Path;
  FSetId = SetId;
  FCabinetNumber = CabinetNumber;
}

intptr_t TUnCAB::ScanFile(const std::string& Name, const std::string& Utf8Name, int64_t Size, uint16_t Date,
                          uint16_t Time) {
  if (FExtractAllowed && !Cancel && IsFileIncluded(Name, Utf8Name)) {
    FScanned.push_back({Name, Utf8Name});
    RunTotal += Size;
    const int Dos = int(uint32_t(Date) << 16 | Time);
    if (uint32_t(Dos) > uint32_t(MaxFileDate)) MaxFileDate = Dos;
  }
  return 0;
}

intptr_t TUnCAB::CopyFile(const std::string& Name, const std::string& Utf8Name, int64_t Size, uint16_t Date,
                          uint16_t Time, uint16_t Attr) {
  FDecision = 1;
  if (!FExtractAllowed) return 0;
  if (Cancel) return -1;
  if (!IsFileIncluded(Name, Utf8Name)) return 0;
  ++FFound;
  ++FReached;
  FExtractAllowed = SpecsPending(*FileSpec(), FFound);
  StartEntry();
  FFileSize = FFileLeft = Size;
  Entry.FileName = Name;
  Entry.UnpackedSize = uint32_t(std::min<int64_t>(Size, UINT32_MAX));
  Entry.ExternalAttr = Attr;
  // A name the ANSI code page cannot hold is written under its real name;
  // an OEM one is shown in its nearest ANSI characters.
  if (!SetEntryFileNameUtf8(Utf8Name, Name, (Attr & _A_NAME_IS_UTF) ? std::string() : Name)) {
    RunRemaining -= Size;
    return 0;
  }
  const TDateTime When = DosDateToDateTime(int(uint32_t(Date) << 16 | Time));
  bool Exists = false, Extract = false;
  if (!BeginEntry(When, Exists, Extract)) return -1;
  if (!Extract) {
    RunRemaining -= Size;
    DoProgress(0, 0, RunRemaining, RunTotal);
    return 0;
  }
  if (OutputMode == omTest) {
    FOutHandle = 1;
  } else {
    TErrorModeGuard Quiet;
    if (!CreateOutputFile(FOut, OutFileName)) {
      ReportError(OutFileName, OutputFailure(), errOpenFile);
      RunRemaining -= Size;
      return 0;
    }
    FOutHandle = intptr_t(FOut.Stream()->Handle());
  }
  FDecision = 2;
  return FOutHandle;
}

uint32_t TUnCAB::WriteOutput(const void* Buffer, uint32_t Count) {
  if (Cancel) return uint32_t(-1);
  std::vector<uint8_t> Buf(static_cast<const uint8_t*>(Buffer), static_cast<const uint8_t*>(Buffer) + Count);
  WriteBlockDecryptProc(OutputMode == omTest ? nullptr : &FOut, nullptr, 1, Count, 32, false, Buf.data());
  FFileLeft = std::max<int64_t>(FFileLeft - Count, 0);
  RunRemaining = std::max<int64_t>(RunRemaining - Count, 0);
  DoProgress(FFileSize - FFileLeft, FFileSize, RunRemaining, RunTotal);
  return Count;
}

void TUnCAB::CloseOutputHandle() {
  if (FOut.IsOpen()) FOut.Close();
  FOutHandle = 0;
}

intptr_t TUnCAB::CloseFileInfo(intptr_t, uint16_t Date, uint16_t Time, uint16_t Attr) {
  // The library has checked the data; a file it closes short of its size
  // is no sound copy, nor one that could not be written out.
  bool Pass = FDecision == 2;
  if (Pass && FFileLeft != 0) {
    // The library closes a file short when its data fails the cabinet's
    // checksum or cannot be decoded, or when the cabinet ends inside it.
    const bool Cut = CabinetCut(FCabinet);
    ReportError(ReportName(), "", Cut ? errUnexpectedEnd : errCrcCheck);
    FStopFile = ExtractFileName(SpeltReportName(ReportName()));
    Pass = false;
  }
  if (OutputMode == omFile &&
      !CloseOutputFile(FOut, Attr & ~(_A_NAME_IS_UTF | _A_EXEC), int(uint32_t(Date) << 16 | Time))) {
    ReportError(OutFileName, "", errCloseFile);
    Pass = false;
  }
  FOutHandle = 0;
  EndEntry(Pass, false);
  return TRUE;
}

intptr_t TUnCAB::NextCabinet(std::string& Name, std::string& Path) {
  // Counting needs no other cabinet; the user is asked when extracting.
  if (FScanPass) {
    FQuietAbort = true;
    return -1;
  }
  std::string Chosen;
  FQuietAbort = true;
  // A folder cannot go on in a cabinet that was read already, nor in one
  // the cabinet names outside its own folder.
  if (!NextBeside(IncludeTrailingBackslash(Path), Name, Chosen) || Repeats(Chosen) ||
      !RequestNextVolume(nullptr, Chosen, Name) || Repeats(Chosen))
    return -1;
  FQuietAbort = false;
  FChosenNext = Chosen;
  Name = ExtractFileName(Chosen);
  Path = ExtractFilePath(Chosen);
  return 0;
}

#endif
