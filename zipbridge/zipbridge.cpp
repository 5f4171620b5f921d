/*
 * Reads a Zip archive's end records and central directory into the component's entry list, and
 * rewrites the archive comment in place. List drives the read: it calls FindEndOfCentralDir, which
 * opens FInFileHandle and leaves it open, then ReadCentralDir, which reads entries from that
 * handle, and then closes it, so that order is required. Failures travel as EZipBridge exceptions,
 * which List turns into ErrCode and Message. Comments follow an OEM/ANSI rule set per entry
 * through FHostNum and FHostVer.
 */
#include "zipbridge/zipbridge.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>
#include <optional>

#include "archive/core/bytes.h"
#include "archive/core/ziprecords.h"
#include "archive/formats/zip/zipdir.h"
#include "framework/core/os.h"
#include "framework/core/streams.h"
#include "zipbridge/hourglass.h"

namespace {

// Fixed size of the end record without its comment; the comment follows directly, and its 16-bit
// length sits at byte 20.
constexpr int64_t EndRecordSize = 22;

// The message text itself serves as the printf format for one int; output beyond 1023 characters
// is cut.
std::string FormatInt(const std::string& Fmt, int Value) {
  char Buf[1024];
  std::snprintf(Buf, sizeof Buf, Fmt.c_str(), Value);
  return Buf;
}

std::string FormatStr(const std::string& Fmt, const std::string& Value) {
  std::string R = Fmt;
  size_t P = R.find("%s");
  if (P != std::string::npos) R.replace(P, 2, Value);
  return R;
}

bool ReadAt(THandle H, int64_t Pos, void* Buf, int32_t Count) {
  return FileSeek(H, Pos, soFromBeginning) == Pos && FileRead(H, Buf, Count) == Count;
}

// Sequential reads through a buffer, so a directory of many entries costs a
// few system calls instead of three per entry.
class TBufferedIn {
 public:
  // Drops buffered bytes; the seek to Pos waits until the first Fill, so Reset itself cannot fail.
  void Reset(THandle H, int64_t Pos) {
    FHandle = H;
    FFilePos = Pos;
    FPos = FLen = 0;
    FSeekDone = false;
  }
  // Returns the bytes moved; short at the end of the file.
  size_t Read(uint8_t* Dest, size_t Count) {
    size_t Done = 0;
    while (Done < Count) {
      if (FPos == FLen && !Fill()) break;
      size_t N = std::min(Count - Done, FLen - FPos);
      std::memcpy(Dest + Done, FBuf.data() + FPos, N);
      FPos += N;
      Done += N;
    }
    return Done;
  }
  // FFilePos is the file position just past the buffer, so unread bytes are subtracted: 65536
  // bytes filled from 1000 with 46 consumed gives 66536 - 65490 = 1046.
  int64_t Position() const { return FFilePos - int64_t(FLen - FPos); }
  bool SeekOk() {
    // The seek is done once per Reset; later fills continue from where the previous read left the
    // file.
    if (FSeekDone) return true;
    FSeekDone = FileSeek(FHandle, FFilePos, soFromBeginning) == FFilePos;
    return FSeekDone;
  }

 private:
  // Reads up to 64 KiB; zero bytes or a failed read stop filling, and Read then returns short.
  bool Fill() {
    if (!SeekOk()) return false;
    FBuf.resize(65536);
    int32_t N = FileRead(FHandle, FBuf.data(), int32_t(FBuf.size()));
    if (N <= 0) return false;
    FPos = 0;
    FLen = size_t(N);
    FFilePos += N;
    return true;
  }
  THandle FHandle = InvalidHandle;
  std::vector<uint8_t> FBuf;
  size_t FPos = 0;
  size_t FLen = 0;
  int64_t FFilePos = 0;
  bool FSeekDone = false;
};

// OEM <-> ANSI for one character above 127, computed once per direction.
const std::string& CodePageTable(bool ToOEM) {
  static std::string Tables[2];
  std::string& T = Tables[ToOEM ? 1 : 0];
  // Each table is built once per process by converting bytes 128 to 255; a result not exactly 128
  // long is replaced by the identity map, so those bytes pass unchanged.
  if (T.empty()) {
    std::string Upper(128, '\0');
    for (int i = 0; i < 128; i++) Upper[i] = char(128 + i);
    T = ToOEM ? AnsiToOem(Upper) : OemToAnsi(Upper);
    if (T.size() != 128) T = Upper;
  }
  return T;
}

}  // namespace

std::string ZipMsgText(int Ident) {
  std::string Text;
  if (FindZipMsg(Ident, Text)) return Text;
  return "ZipMsgXX.res is probably not linked to the executable\nMissing String ID is: " + IntToStr(Ident);
}

EZipBridge::EZipBridge(int Ident, bool Display) : Exception(ZipMsgText(Ident)), DisplayMsg(Display), ResId(Ident) {}

EZipBridge::EZipBridge(int Ident, const std::string& Text, bool Display)
    : Exception(Text), DisplayMsg(Display), ResId(Ident) {}

EZipBridge EZipBridge::CreateResFmtInt(int Ident, int Value) {
  return EZipBridge(Ident, FormatInt(ZipMsgText(Ident), Value));
}

EZipBridge EZipBridge::CreateResFmtStr(int Ident, const std::string& Value) {
  return EZipBridge(Ident, FormatStr(ZipMsgText(Ident), Value));
}

// One window is shared by every instance; the constructor copies its current value into FHandle,
// so a later change does not reach existing components.
void*& TZipBridge::AppWindow() {
  static void* Window = nullptr;
  return Window;
}

TZipBridge::TZipBridge(TComponent* AOwner)
    : TComponent(AOwner),
      FFSpecArgs(std::make_unique<TStringList>()),
      FFSpecArgsExcl(std::make_unique<TStringList>()),
      FHandle(AppWindow()) {}

TZipBridge::~TZipBridge() {
  CloseZipFile();
  ClearContents();
}

void TZipBridge::SetFSpecArgs(TStrings* Value) { FFSpecArgs->Assign(Value); }

void TZipBridge::SetFSpecArgsExcl(TStrings* Value) { FFSpecArgsExcl->Assign(Value); }

void TZipBridge::SetZipFileName(const std::string& Value) {
  FZipFileName = Value;
  // Setting the name reads the archive at once outside design mode; a failed List clears the name
  // again.
  if (!(ComponentState() & csDesigning)) List();
}

void TZipBridge::SetPassword(const std::string& Value) { FPassword = Value.substr(0, ZipBridgeMaxPassword); }

void TZipBridge::SetDLLDirectory(const std::string& Value) {
  if (Value == FDLLDirectory) return;
  std::string V = Value;
  if (!V.empty() && (V.back() == '\\' || V.back() == '/')) V.pop_back();
  FDLLDirectory = V;
}

void TZipBridge::SetPasswordReqCount(uint32_t Value) { FPasswordReqCount = std::min<uint32_t>(Value, 15); }

void TZipBridge::ClearContents() { FZipContents.clear(); }

void TZipBridge::CloseZipFile() {
  if (FInFileHandle != InvalidHandle) FileClose(FInFileHandle);
  FInFileHandle = InvalidHandle;
}

void TZipBridge::SetZipError(int Number, const std::string& Extra) {
  ErrCode = Number;
  Message = ZipMsgText(Number) + Extra;
}

std::string TZipBridge::LoadZipStr(int Number, const std::string& Default) {
  std::string Text;
  return FindZipMsg(Number, Text) ? Text : Default;
}

void TZipBridge::ShowExceptionError(const EZipBridge& E) {
  ErrCode = E.ResId;
  Message = E.Message();
  if (OnMessage) OnMessage(this, 0, Message);
}

void TZipBridge::ApplyCodePageHost(uint16_t MadeBy) {
  // The high byte is the host and the low byte its version: 0x0B32 gives 11 and 50. This runs for
  // each entry, so the last entry read also decides the rule for the archive comment.
  FHostNum = MadeBy >> 8;
  FHostVer = MadeBy & 0xFF;
}

bool TZipBridge::CommentInOem() const {
  // Host 6, and host 11 with version 50, count as OEM under any CodePage setting, cpNone included;
  // host 0 counts only under cpAuto, and cpOEM always does.
  return (CodePage == cpAuto && FHostNum == 0) || FHostNum == 6 || (FHostNum == 11 && FHostVer == 50) ||
         CodePage == cpOEM;
}

std::string TZipBridge::ConvertNameCodePage(const std::string& Text, bool ToOEM) const {
  // Outside the OEM rule the text is returned as it is; otherwise only bytes of 128 and above are
  // mapped through the table.
  if (!CommentInOem()) return Text;
  const std::string& Table = CodePageTable(ToOEM);
  std::string R = Text;
  for (char& C : R)
    if (uint8_t(C) >= 128) C = Table[uint8_t(C) - 128];
  return R;
}

// Resets the end-record state and reopens the work file (FZipFileName when none is set); on
// success the handle stays open for ReadCentralDir. With RaiseErrors off, failures return false
// instead of throwing.
bool TZipBridge::FindEndOfCentralDir(ZipEndOfCentral& EOC, bool RaiseErrors) {
  FZipComment.clear();
  FEndOfCentralOffset = 0;
  FZip64EndOffset = -1;
  CloseZipFile();
  if (FWorkFile.empty()) FWorkFile = FZipFileName;
  FInFileHandle = FileOpen(ExpandFileName(FWorkFile), fmOpenRead | fmShareDenyWrite);
  if (FInFileHandle == InvalidHandle) {
    if (RaiseErrors) throw EZipBridge(zmInputMissing);
    SetZipError(zmCannotOpen);
    return false;
  }
  THandle H = FInFileHandle;

  FDiskNr = 0;
  // A label such as PKBACK# 003 gives disk 3; other labels leave 0.
  if (FVolumeLabel.compare(0, 8, "PKBACK# ") == 0) FDiskNr = StrToIntDef(FVolumeLabel.substr(8, 3), 0);

  uint8_t Head[8];
  FMarkedFirst = false;
  // A file starting with ZipDescriptorSig and then ZipLocalSig is taken as the marked first volume
  // of a spanned set.
  if (FileRead(H, Head, 8) == 8 && GetLE32(Head) == ZipDescriptorSig && GetLE32(Head + 4) == ZipLocalSig) {
    FSpanned = true;
    FMarkedFirst = true;
  }

  int64_t Size = FileSeek(H, 0, soFromEnd);
  if (Size < 0) {
    if (RaiseErrors) throw EZipBridge(zmSeekInput);
    return false;
  }
  FRealFileSize = FFileSize = Size;

  // The library's choice among end records, so that the list shows the
  // entries that the libraries act on.
  THandleStream In(H);
  FLocation = FindZipEndRecord(In, 0xFFFF);
  if (!FLocation.EndFound()) {
    if (!RaiseErrors) return false;
    // Without an end record, the message depends on the volume: a numbered disk that is not the
    // marked first is not the last one, and a marked first volume gives the first-disk or
    // first-file message.
    if (FDiskNr != 0 && !FMarkedFirst) throw EZipBridge::CreateResFmtInt(zmNotLastDisk, FDiskNr);
    if (!FMarkedFirst) throw EZipBridge(zmNotValidZip);
    throw EZipBridge(FDiskNr == 1 ? zmFirstDisk : zmFirstFile);
  }
  FEndOfCentralOffset = FLocation.EndOffset;
  EOC = FLocation.End;
  FZip64EndOffset = EOC.Zip64Pos;
  const int64_t CommentPos = FEndOfCentralOffset + EndRecordSize;
  // A comment the file cuts short is kept as far as it goes; the cut is
  // said with the directory.
  const int64_t CommentLen = std::min<int64_t>(EOC.CommentLength, Size - CommentPos);
  // A stated length of 100 with only 40 bytes after the record reads 40.
  FZipComment.assign(size_t(CommentLen), '\0');
  if (CommentLen > 0 && !ReadAt(H, CommentPos, FZipComment.data(), int32_t(CommentLen))) {
    FZipComment.clear();
    if (RaiseErrors) throw EZipBridge(zmReadEnd);
    return false;
  }
  // A cut comment returns here, before the trailing-bytes check below.
  if (FLocation.CommentCut > 0) {
    FStructureWarning = true;
    SetZipError(zmStructureWarning, "\n" + ZipEndRecordFault(FLocation));
    return true;
  }
  const int64_t CommentEnd = CommentPos + CommentLen;
  if (CommentEnd != Size) {
    FFileSize = CommentEnd;
    // Bytes after the comment shrink FFileSize to the archive's logical end. They pass as padding
    // only when the real size is a multiple of 512, fewer than 512 of them follow and all are
    // zero; 24 zero bytes ending a 1024-byte file pass, and otherwise a garbage warning is set.
    bool Padding = FRealFileSize % 512 == 0 && FRealFileSize - FFileSize < 512;
    std::vector<uint8_t> Tail(Padding ? size_t(Size - CommentEnd) : 0);
    Padding = Padding && ReadAt(H, CommentEnd, Tail.data(), int32_t(Tail.size())) &&
              std::all_of(Tail.begin(), Tail.end(), [](uint8_t B) { return B == 0; });
    if (!Padding) SetZipError(zmGarbageWarning);
  }
  return true;
}

void TZipBridge::ReadCentralDir(const ZipEndOfCentral& EOC) {
  // Zip64 values may state anything up to 64 bits.
  const int64_t Stated = int64_t(std::min<uint64_t>(EOC.CentralDirOffset, INT64_MAX));
  const int64_t Size = int64_t(std::min<uint64_t>(EOC.CentralDirSize, INT64_MAX));
  int64_t Computed, Shift;
  std::string Fault = EOC.Zip64Fault;
  // A directory on another disk is taken at its stated offset once that volume is requested;
  // FFileSize becomes that volume's size.
  if (EOC.CentralDirDisk != EOC.DiskNumber) {
    WaitForVolume(int(EOC.CentralDirDisk));
    FFileSize = FileSeek(FInFileHandle, 0, soFromEnd);
    Computed = Stated;
    Shift = 0;
  } else if (FLocation.DirStart >= 0) {
    // Where the library reads it, with what its end records state that
    // is not so, in the library's words.
    Computed = FLocation.DirStart;
    Shift = FLocation.DirShift;
    Fault = ZipEndRecordFault(FLocation);
  } else {
    // Nothing verifies: where it would end at the end records.
    Computed = CentralDirEnd() - Size;
    // A stated offset of 100, size 50 and a directory ending at 1150 give Computed 1100 and Shift
    // 1000, the bytes standing in front of the archive.
    Shift = Computed - Stated;
    Fault = ZipEndRecordFault(FLocation);
  }
  if (Computed != Stated || !Fault.empty()) {
    FStructureWarning = true;
    SetZipError(zmStructureWarning, Fault.empty() ? std::string() : "\n" + Fault);
  }
  // A negative computed start falls back to the stated offset when that lies before the end
  // record; otherwise the directory cannot be read.
  if (Computed < 0 && Stated < FEndOfCentralOffset) Computed = Stated;
  if (Computed < 0) throw EZipBridge(zmSeekError);
  FCentralDirOffset = Computed;

  // Starting from the directory offset also gives an archive without entries
  // the size of whatever stands in front of it.
  int64_t MinLocal = Stated;
  TBufferedIn In;
  In.Reset(FInFileHandle, Computed);
  if (!In.SeekOk()) throw EZipBridge(zmSeekError);

  // A spanned set's directory reads on across its disks.
  auto ReadOn = [&](uint8_t* Buf, size_t Count) {
    size_t Got = In.Read(Buf, Count);
    // When a disk runs out, the next volume is requested and reading resumes at its start, up to
    // FLastDisk.
    while (Got < Count && FSpanned && FDiskNr < FLastDisk) {
      WaitForVolume(FDiskNr + 1);
      In.Reset(FInFileHandle, 0);
      Got += In.Read(Buf + Got, Count - Got);
    }
    return Got == Count;
  };
  // A directory on the end record's own disk is read to its end, whatever
  // count the end record states; a spanned one by that count, across disks.
  const bool ToEnd = EOC.CentralDirDisk == EOC.DiskNumber;
  const int64_t DirEnd = CentralDirEnd();
  uint64_t Found = 0;
  for (;; Found++) {
    if (ToEnd ? In.Position() >= DirEnd : Found >= EOC.EntriesTotal) break;
    uint8_t Hdr[TZipCentralHeader::Size];
    if (!ReadOn(Hdr, sizeof Hdr)) throw EZipBridge(zmReadCentral);
    ByteReader R(Hdr, sizeof Hdr);
    TZipCentralHeader CH;
    CH.Read(R);
    // Past the stated count, what is no central header (a signature
    // record) ends the directory.
    if (!CH.Valid() && Found >= EOC.EntriesTotal) break;
    if (!CH.Valid()) throw EZipBridge(zmCentralSignature);
    std::string Name(CH.NameLength, '\0');
    if (!ReadOn(reinterpret_cast<uint8_t*>(Name.data()), Name.size())) throw EZipBridge(zmReadCentralName);
    ApplyCodePageHost(CH.VersionMadeBy);

    auto Entry = std::make_unique<ZipDirEntry>();
    ZipDirEntry& E = *Entry;
    E.MadeBy = CH.VersionMadeBy;
    E.NeedVersion = CH.VersionNeeded;
    E.Flag = CH.Flags;
    E.ComprMethod = CH.Method;
    E.ModifTime = CH.Time;
    E.ModifDate = CH.Date;
    E.CRC32 = CH.Crc32;
    E.ComprSize = CH.PackedSize;
    E.UncomprSize = CH.UnpackedSize;
    E.FileNameLength = CH.NameLength;
    E.ExtraFieldLength = CH.ExtraLength;
    E.FileCommentLen = CH.CommentLength;
    E.StartOnDisk = CH.DiskNumberStart;
    E.IntFileAttrib = CH.InternalAttr;
    E.ExtFileAttrib = CH.ExternalAttr;
    E.RelOffLocalHdr = CH.LocalHeaderOffset;
    std::string Extra(CH.ExtraLength, '\0');
    if (!ReadOn(reinterpret_cast<uint8_t*>(Extra.data()), Extra.size())) throw EZipBridge(zmSeekError);
    // Named as the Zip libraries name it (UTF-8 flag, Unicode path field,
    // code page), so that a row picked by its name is the entry they act on.
    // Escaped sizes and offset take their Zip64 values where they fit; a
    // larger entry keeps its escapes, and the unzip library refuses it.
    ApplyZip64Extra(Extra, E.UncomprSize, E.ComprSize, &E.RelOffLocalHdr);
    const TZipEntryName Names = ZipEntryName(Name, CH.Flags, Extra);
    E.FileName = Names.Ansi;
    E.FileNameUtf8 = Names.BeyondAnsi();
    E.Encrypted = (CH.Flags & zgEncrypted) != 0;
    // Moving the unique_ptr into the list leaves the entry where it is, so E stays valid for the
    // comment and the event.
    FZipContents.push_back(std::move(Entry));

    if (CH.CommentLength > 0) {
      std::string Comment(CH.CommentLength, '\0');
      if (!ReadOn(reinterpret_cast<uint8_t*>(Comment.data()), Comment.size())) throw EZipBridge(zmReadFileComment);
      E.FileComment = (CH.Flags & zgUtf8) ? Utf8ToAnsi(Comment) : ConvertNameCodePage(Comment, false);
    }
    if (OnNewName) OnNewName(this, int(Found + 1), E);
    MinLocal = std::min<int64_t>(MinLocal, E.RelOffLocalHdr);
  }
  const std::string Mismatch = ZipEntryCountMismatch(EOC, Found);
  if (!Mismatch.empty()) {
    FStructureWarning = true;
    SetZipError(zmStructureWarning, "\n" + Mismatch);
  }
  // The lowest local-header offset moved by Shift is the size in front of the archive; with Shift
  // 1000 and a first header stated at 0 it is 1000. It is clamped to 0 from below.
  FSFXOffset = std::max<int64_t>(0, MinLocal + Shift);
}

void TZipBridge::List() {
  if (ComponentState() & csDesigning) return;
  // Every per-archive field is reset first, so a missing file leaves an empty list and OnDirUpdate
  // still fires.
  ClearContents();
  FSFXOffset = 0;
  FZipComment.clear();
  FSpanned = false;
  FStructureWarning = false;
  FEndOfCentralOffset = 0;
  FCentralDirOffset = 0;
  // The working file is the named one even before it exists: every later
  // operation must act on it, never on the archive named before.
  FWorkFile = FZipFileName;
  FSetName = FZipFileName;
  if (FZipFileName.empty() || !FileExists(FZipFileName)) {
    if (OnDirUpdate) OnDirUpdate(this);
    return;
  }

  bool Ok = false;
  // Held in an optional so the wait cursor can end before OnDirUpdate runs.
  std::optional<THourglass> Wait(std::in_place);
  try {
    FWorkFile = FZipFileName;
    FSetName = FZipFileName;
    std::string Full = ExpandFileName(FZipFileName);
    FDrive = IncludeTrailingBackslash(ExtractFileDrive(Full));
    if (!CheckDrive()) throw EZipBridge::CreateResFmtStr(zmDriveUndefined, FDrive);
    ZipEndOfCentral EOC;
    FindEndOfCentralDir(EOC, true);
    // A nonzero disk number in the end record marks the archive as spanned; FLastDisk also bounds
    // the disk-to-disk reads.
    FLastDisk = EOC.DiskNumber;
    if (FLastDisk != 0) FSpanned = true;
    ReadCentralDir(EOC);
    Ok = true;
  } catch (const EZipBridge& E) {
    ShowExceptionError(E);
  } catch (const std::bad_alloc&) {
    SetZipError(zmNoMemory);
  } catch (const EOutOfMemory&) {
    SetZipError(zmNoMemory);
  } catch (const std::exception& E) {
    SetZipError(zmListError, E.what());
  }
  // Reached on every path, so the handle opened by FindEndOfCentralDir never outlives List. On
  // failure the name is cleared, which makes Count() report 0 even if some entries were read.
  CloseZipFile();
  Wait.reset();
  if (!Ok) {
    FZipFileName.clear();
    FSFXOffset = 0;
  }
  if (OnDirUpdate) OnDirUpdate(this);
}

// FZipComment holds the OEM form; reading converts it to ANSI under the current rule.
std::string TZipBridge::ZipComment() const { return ConvertNameCodePage(FZipComment, false); }

void TZipBridge::SetZipComment(const std::string& Value) {
  std::string Oem = ConvertNameCodePage(Value, true);
  // The record's length field has 16 bits; a longer comment would corrupt it.
  if (Oem.size() > 0xFFFF) {
    SetZipError(zmCommentTooLong);
    return;
  }
  FZipComment = Oem;
  WriteComment(Oem);
}

// Patches the end record at FEndOfCentralOffset, as the last List found it, after checking its
// signature. It then writes the comment right after the record and truncates the file there, so a
// longer old comment leaves no tail.
void TZipBridge::WriteComment(const std::string& Oem) {
  bool RecordWritten = false, TextWritten = false;
  THandle H = InvalidHandle;
  try {
    if (FZipFileName.empty()) throw EZipBridge(zmInputMissing);
    H = FileOpen(FZipFileName, fmOpenReadWrite | fmShareDenyWrite);
    if (H == InvalidHandle) throw EZipBridge(zmCannotOpen);
    if (FileSeek(H, FEndOfCentralOffset, soFromBeginning) != FEndOfCentralOffset) throw EZipBridge(zmSeekInput);
    uint8_t Rec[EndRecordSize];
    if (FileRead(H, Rec, EndRecordSize) != EndRecordSize || GetLE32(Rec) != ZipEndSig) throw EZipBridge(zmReadEnd);
    PutLE16(Rec + 20, uint16_t(Oem.size()));
    // Seeks back over the 22 bytes just read and checks that it lands on the record's start again.
    if (FileSeek(H, -EndRecordSize, soFromCurrent) != FEndOfCentralOffset) throw EZipBridge(zmSeekInput);
    if (FileWrite(H, Rec, EndRecordSize) != EndRecordSize) throw EZipBridge(zmWriteEnd);
    RecordWritten = true;
    if (!Oem.empty() && FileWrite(H, Oem.data(), int32_t(Oem.size())) != int32_t(Oem.size()))
      throw EZipBridge(zmWriteOutput);
    TextWritten = true;
    FileTruncate(H, FEndOfCentralOffset + EndRecordSize + int64_t(Oem.size()));
    FileClose(H);
    H = InvalidHandle;
    FFileSize = FRealFileSize = FEndOfCentralOffset + EndRecordSize + int64_t(Oem.size());
  } catch (const EZipBridge& E) {
    ShowExceptionError(E);
    FZipComment.clear();
  } catch (const std::bad_alloc&) {
    SetZipError(zmNoMemory);
    FZipComment.clear();
  }
  if (H != InvalidHandle) FileClose(H);
  // When the new length is written but the text is not, the record states a length the file may
  // not hold, so List reads the archive again.
  if (RecordWritten && !TextWritten) List();
}
