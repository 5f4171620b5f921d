// Zip archive <-> self-extracting program: the stub SFXSTUB.BIN, then the
// settings block it reads, then the archive with every offset shifted.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "archive/core/bytes.h"
#include "archive/core/peresources.h"
#include "archive/core/sfxsettings.h"
#include "archive/core/ziprecords.h"
#include "framework/core/os.h"
#include "framework/core/prompts.h"
#include "zipbridge/zipbridge.h"

namespace {

// The name looked for in each candidate folder; the first folder that holds it supplies the stub.
constexpr const char* StubName = "SFXSTUB.BIN";
constexpr uint32_t RtIcon = 3;
// A replacement icon must be exactly this long, and the stub must already hold an icon resource of
// this size for it to be patched in place.
constexpr uint32_t SfxIconSize = 744;  // 32 x 32 pixels, 16 colours

// Options that map one to one onto a flag bit of the settings block.
const std::pair<SFXOptsEnum, uint8_t> SfxOptionFlags[] = {
    {SFXAskCmdLine, sfAskCmdLine}, {SFXAskFiles, sfAskFiles},   {SFXHideOverWriteBox, sfHideOverwriteBox},
    {SFXAutoRun, sfAutoRun},       {SFXNoSuccessMsg, sfNoSuccessMsg},
};

// Empty when Folder is empty, so the search in ConvertZipToSfx skips that candidate instead of
// testing a bare file name.
std::string InFolder(const std::string& Folder) {
  return Folder.empty() ? std::string() : IncludeTrailingBackslash(Folder) + StubName;
}

std::string SystemFolder(bool Windows) {
  char Buf[MAX_PATH] = {};
  // These calls return 0 on failure and a value of MAX_PATH or more when the buffer is too small,
  // so both cases yield an empty folder.
  UINT N = Windows ? GetWindowsDirectoryA(Buf, MAX_PATH) : GetSystemDirectoryA(Buf, MAX_PATH);
  return N > 0 && N < MAX_PATH ? std::string(Buf, N) : std::string();
}

std::string ProgramFolder() {
  char Buf[MAX_PATH] = {};
  // A truncated module path comes back with N equal to MAX_PATH, so it is treated as no folder at
  // all.
  DWORD N = GetModuleFileNameA(nullptr, Buf, MAX_PATH);
  return N > 0 && N < MAX_PATH ? ExtractFilePath(std::string(Buf, N)) : std::string();
}

bool WriteAll(THandle H, const void* Buf, size_t Count) {
  // A zero-length write succeeds without calling FileWrite; any short write counts as a failure.
  return Count == 0 || FileWrite(H, Buf, int32_t(Count)) == int32_t(Count);
}

bool ReadAll(THandle H, void* Buf, size_t Count) {
  return Count == 0 || FileRead(H, Buf, int32_t(Count)) == int32_t(Count);
}

// Reads a whole small file; false when it cannot be opened or read.
bool ReadWholeFile(const std::string& Name, std::vector<uint8_t>& Data) {
  // Other writers are shut out, so the size measured below still holds when the bytes are read.
  THandle H = FileOpen(Name, fmOpenRead | fmShareDenyWrite);
  if (H == InvalidHandle) return false;
  int64_t Size = FileSeek(H, 0, soFromEnd);
  // The size comes from seeking to the end, so the handle must be rewound to 0 before reading.
  // Files of 2 GiB or more are refused.
  bool Ok = Size >= 0 && Size < 0x7FFFFFFF && FileSeek(H, 0, soFromBeginning) == 0;
  if (Ok) {
    Data.resize(size_t(Size));
    Ok = ReadAll(H, Data.data(), Data.size());
  }
  // The handle is closed whether or not the read succeeded.
  FileClose(H);
  return Ok;
}

// The file offset of the first icon image of Size bytes in a program image;
// false when the image has no resource section or no such icon.
bool FindIconImage(std::vector<uint8_t>& Image, uint64_t& Offset) {
  // The PE reader works on a stream, so the image bytes are copied into memory first.
  TMemoryStream S;
  S.Write(Image.data(), int32_t(Image.size()));
  TPeResourceReader R;
  if (!R.Open(S)) return false;
  // The offset found is relative to the start of Image, and callers copy or overwrite exactly
  // SfxIconSize bytes there.
  return R.FindResourceData(RtIcon, SfxIconSize, Offset);
}

}  // namespace

// The ten zeros are a counted UTF-16 string.
void StampSfxArchiveOffset(std::vector<uint8_t>& Stub, int64_t Offset) {
  // Only the first match in the stub is overwritten. A stub without the mark is left as it is, and
  // the archive offset is then not recorded anywhere in it.
  uint8_t Mark[22] = {10, 0};
  for (int i = 0; i < 10; i++) Mark[2 + 2 * i] = '0';
  auto At = std::search(Stub.begin(), Stub.end(), Mark, Mark + sizeof Mark);
  if (At == Stub.end()) return;
  char Digits[16];
  // The offset is printed as ten zero-padded decimal digits, and each digit replaces the low byte
  // of one UTF-16 character. For example, a prefix of 41260 becomes "0000041260". The count and
  // the high bytes keep their values.
  std::snprintf(Digits, sizeof Digits, "%010lld", static_cast<long long>(Offset));
  for (int i = 0; i < 10; i++) At[2 + 2 * i] = uint8_t(Digits[i]);
}

std::vector<uint8_t> TZipBridge::BuildSfxSettings() const { return SfxSettings().Build(); }

TSfxSettings TZipBridge::SfxSettings() const {
  TSfxSettings S;
  // Each listed option present in SFXOptions sets its matching bit, and absent options leave their
  // bits clear.
  for (auto [Option, Flag] : SfxOptionFlags)
    if (InSet(SFXOptions, Option)) S.Flags |= Flag;
  // Only Always and Never set a bit. Any other mode leaves both bits clear, which ConvertSfxToZip
  // reads back as OvrConfirm.
  if (SFXOverWriteMode == OvrAlways) S.Flags |= sfOverwriteAlways;
  if (SFXOverWriteMode == OvrNever) S.Flags |= sfOverwriteNever;
  // This bit is inverted: it is set when SFXCheckSize is absent.
  if (!InSet(SFXOptions, SFXCheckSize)) S.Flags |= sfNoCheckSize;
  S.Caption = SFXCaption;
  S.DefaultDir = SFXDefaultDir;
  S.CommandLine = SFXCommandLine;
  S.Message = SFXMessage;
  return S;
}

// A bare name is resolved against the current directory. The result is -1 when the file does not
// exist, 0 when the shell deleted it and 1 when the deletion failed.
int TZipBridge::EraseFile(const std::string& Name, DeleteOpts How) {
  std::string Full = ExtractFilePath(Name).empty() ? IncludeTrailingBackslash(GetCurrentDir()) + Name : Name;
  if (!FileExists(Full)) return -1;
  return ShellDeleteFile(ExpandFileName(Full), How == htdAllowUndo) ? 0 : 1;
}

// A negative Count copies until end of file, and a positive one copies exactly that many bytes.
// For example, 20000 is copied as 8192, 8192 and 3616. The result is 0 on success or -2 on a short
// count or a failed write.
int TZipBridge::CopyFileBytes(THandle InFile, THandle OutFile, int64_t Count) {
  std::vector<uint8_t> Buf(8192);
  while (Count != 0) {
    int32_t Want = Count < 0 ? int32_t(Buf.size()) : int32_t(std::min<int64_t>(Count, int64_t(Buf.size())));
    int32_t Got = FileRead(InFile, Buf.data(), Want);
    // End of file or a read error ends an open-ended copy normally but fails a counted one.
    if (Got <= 0) return Count < 0 ? 0 : -2;  // a counted copy must not end early
    if (!WriteAll(OutFile, Buf.data(), size_t(Got))) return -2;
    if (Count > 0) Count -= Got;
    // Messages are pumped between blocks so the interface keeps responding during long copies.
    ProcessMessages();
  }
  return 0;
}

// The input must already stand at the first central header, as CopyArchive leaves it. Shift is
// added to every offset that points into the archive: each local header offset, the Zip64 end
// record and locator, and the end record's directory offset. The comment is copied unchanged.
int TZipBridge::CopyShiftedCentralDir(THandle OutFile, const ZipEndOfCentral& EOC, int64_t Shift) {
  THandle In = FInFileHandle;
  std::vector<uint8_t> Var;
  // Every header up to the directory's end, whatever count the end record
  // states (with Zip64 it holds an escape).
  int64_t Pos = int64_t(EOC.CentralDirOffset);
  const int64_t DirEnd = CentralDirEnd();
  while (Pos < DirEnd) {
    uint8_t Hdr[TZipCentralHeader::Size];
    if (!ReadAll(In, Hdr, sizeof Hdr)) throw EZipBridge(zmReadCentral);
    if (GetLE32(Hdr) != ZipCentralSig) throw EZipBridge(zmCentralSignature);
    // Offsets 28, 30 and 32 hold the name, extra and comment lengths, and Var receives all three
    // parts in that order.
    const uint16_t NameLen = GetLE16(Hdr + 28), ExtraLen = GetLE16(Hdr + 30);
    Var.resize(size_t(NameLen) + ExtraLen + GetLE16(Hdr + 32));
    if (!ReadAll(In, Var.data(), Var.size())) throw EZipBridge(zmCopyCentralName);
    // All ones in the 32-bit offset field means the real offset is held in the Zip64 extra field.
    if (GetLE32(Hdr + 42) == 0xFFFFFFFFu) {
      // The offset stands in the Zip64 field, after the sizes it escapes.
      const std::string_view Extra(reinterpret_cast<const char*>(Var.data()) + NameLen, ExtraLen);
      std::string_view Data;
      // In the Zip64 field, the uncompressed size (escaped at 24) and the compressed size (escaped
      // at 20) come before the offset. With both sizes escaped, At is 16; with neither, it is 0.
      const size_t At = size_t(GetLE32(Hdr + 24) == 0xFFFFFFFFu ? 8 : 0) + (GetLE32(Hdr + 20) == 0xFFFFFFFFu ? 8 : 0);
      if (!FindZipExtra(Extra, ZipExtraZip64, Data) || Data.size() < At + 8) throw EZipBridge(zmCentralSignature);
      // The pointer is mapped from the extra-field view back into Var, so the patch lands in the
      // bytes that are written out.
      uint8_t* Wide = Var.data() + (Data.data() - reinterpret_cast<const char*>(Var.data())) + At;
      const int64_t Local = int64_t(GetLE64(Wide)) + Shift;
      if (Local < 0) throw EZipBridge(zmCentralSignature);
      PutLE64(Wide, uint64_t(Local));
    } else {
      const int64_t Local = int64_t(GetLE32(Hdr + 42)) + Shift;
      // The shifted offset must still fit the 32-bit field, or the header cannot be written.
      if (Local < 0 || Local > 0xFFFFFFFFll) throw EZipBridge(zmCentralSignature);
      PutLE32(Hdr + 42, uint32_t(Local));
    }
    if (!WriteAll(OutFile, Hdr, sizeof Hdr)) throw EZipBridge(zmWriteCentral);
    if (!WriteAll(OutFile, Var.data(), Var.size())) throw EZipBridge(zmCopyCentralName);
    Pos += int64_t(sizeof Hdr) + int64_t(Var.size());
  }
  // An overshoot means the last header ran past the directory's end.
  if (Pos != DirEnd) throw EZipBridge(zmReadCentral);
  if (FZip64EndOffset >= 0) {
    // The Zip64 end record and its locator move with the directory.
    Var.resize(size_t(FEndOfCentralOffset - FZip64EndOffset));
    constexpr size_t RecordSize = 56, LocatorSize = 20;
    if (Var.size() < RecordSize + LocatorSize || !ReadAll(In, Var.data(), Var.size())) throw EZipBridge(zmSkipEnd);
    // Offset 48 of the Zip64 end record holds the directory offset, and offset 8 of the locator
    // holds the Zip64 end record's own offset.
    const int64_t Dir = int64_t(GetLE64(Var.data() + 48)) + Shift;
    uint8_t* Locator = Var.data() + Var.size() - LocatorSize;
    const int64_t Record = int64_t(GetLE64(Locator + 8)) + Shift;
    if (Dir < 0 || Record < 0 || GetLE32(Locator) != Zip64LocatorSig) throw EZipBridge(zmSkipEnd);
    PutLE64(Var.data() + 48, uint64_t(Dir));
    PutLE64(Locator + 8, uint64_t(Record));
    if (!WriteAll(OutFile, Var.data(), Var.size())) throw EZipBridge(zmWriteEnd);
  }
  uint8_t End[22];
  if (!ReadAll(In, End, sizeof End) || GetLE32(End) != ZipEndSig) throw EZipBridge(zmSkipEnd);
  // An escaped directory offset is left as it is, since its real value was shifted in the Zip64
  // record.
  if (GetLE32(End + 16) != 0xFFFFFFFFu) {
    // The shifted value is taken from EOC rather than from the bytes just read.
    const int64_t Dir = int64_t(EOC.CentralDirOffset) + Shift;
    if (Dir < 0 || Dir > 0xFFFFFFFFll) throw EZipBridge(zmSkipEnd);
    PutLE32(End + 16, uint32_t(Dir));
  }
  if (!WriteAll(OutFile, End, sizeof End)) throw EZipBridge(zmWriteEnd);
  // The archive comment follows the end record and is copied unchanged.
  Var.resize(EOC.CommentLength);
  if (!ReadAll(In, Var.data(), Var.size()) || !WriteAll(OutFile, Var.data(), Var.size()))
    throw EZipBridge(zmCopyArchiveComment);
  return 0;
}

// From is where the archive begins in In. Expected receives FFileSize when the directory was
// rewritten and FRealFileSize after a raw copy, and callers compare the output's size against it.
void TZipBridge::CopyArchive(THandle In, THandle Out, const ZipEndOfCentral& EOC, int64_t From, int64_t Shift,
                             int64_t& Expected) {
  if (FileSeek(In, From, soFromBeginning) != From) throw EZipBridge(zmSeekInput);
  // Offsets that do not match the file are copied as they are.
  if (EOC.CentralDirOffset <= uint64_t(CentralDirEnd()) &&
      uint64_t(CentralDirEnd()) - EOC.CentralDirOffset == EOC.CentralDirSize) {
    // A directory starting before From would make the count below negative.
    if (int64_t(EOC.CentralDirOffset) < From) throw EZipBridge(zmSeekInput);
    if (CopyFileBytes(In, Out, int64_t(EOC.CentralDirOffset) - From) != 0) throw EZipBridge(zmWriteOutput);
    CopyShiftedCentralDir(Out, EOC, Shift);
    Expected = FFileSize;
  } else {
    // A raw copy of everything from From to end of file, with no offset changed.
    if (CopyFileBytes(In, Out, -1) != 0) throw EZipBridge(zmWriteOutput);
    Expected = FRealFileSize;
  }
}

int64_t TZipBridge::AppendShiftedArchive(THandle Out, int64_t Shift) {
  ZipEndOfCentral EOC;
  // The end record is located before the copy, which reads from FInFileHandle.
  FindEndOfCentralDir(EOC, true);
  int64_t Expected = 0;
  // Every offset of the archive moves by the stub plus settings block written in front of it.
  CopyArchive(FInFileHandle, Out, EOC, 0, Shift, Expected);
  return Expected;
}

int TZipBridge::ConvertZipToSfx(bool AutoCreate) {
  // With AutoCreate, a new empty self-extractor is written under FZipFileName, so no existing
  // archive is needed.
  if (!AutoCreate && (FZipFileName.empty() || !FileExists(FZipFileName))) {
    SetZipError(zmNoZipSpecified);
    return -9;
  }
  const std::string* Texts[] = {&SFXCaption, &SFXDefaultDir, &SFXCommandLine, &SFXMessage};
  size_t Total = 0;
  bool TooLong = false;
  for (const std::string* T : Texts) {
    Total += T->size();
    // Each text is limited to MaxText on its own; Total is only reported in the message.
    TooLong = TooLong || T->size() > TSfxSettings::MaxText;
  }
  if (TooLong) {
    SetZipError(zmSfxStringsTooLong,
                "\r\nSFXCaption + SFXDefaultDir + SFXCommandLine + SFXMessage = " + IntToStr(int(Total)));
    return -9;
  }

  std::string Stub;
  std::string DllStub = DLLDirectory().empty() ? std::string() : InFolder(DLLDirectory());
  // Candidates are tried in order: SFXPath, current folder, program folder, system folder, Windows
  // folder, then DLL folder. The first that exists wins.
  for (const std::string& C : {SFXPath, InFolder(GetCurrentDir()), InFolder(ProgramFolder()),
                               InFolder(SystemFolder(false)), InFolder(SystemFolder(true)), DllStub})
    if (!C.empty() && FileExists(C)) {
      Stub = C;
      break;
    }
  if (Stub.empty()) {
    SetZipError(zmSfxStubMissing);
    return -9;
  }

  // The settings block is built before any output exists, so nothing is left behind if this step
  // fails.
  std::vector<uint8_t> Block = BuildSfxSettings();
  std::string OutName = FZipFileName;
  if (!AutoCreate) {
    // The extension is compared in upper case, so ".zip" and ".Zip" are accepted too. Only then is
    // the .exe name derived.
    if (UpperCase(ExtractFileExt(FZipFileName)) != ".ZIP") {
      SetZipError(zmNotAZip);
      return -9;
    }
    OutName = ChangeFileExt(FZipFileName, ".exe");
  }

  // The stub goes through memory: the icon is patched there, and nothing is
  // created before the stub is known to be readable.
  std::vector<uint8_t> StubBytes;
  if (!ReadWholeFile(Stub, StubBytes)) {
    SetZipError(zmSfxStubMissing);
    return -3;
  }
  // The icon is overwritten in place, so the stub's length and therefore Prefix do not change.
  if (!SFXIcon.empty()) {
    uint64_t At;
    if (SFXIcon.size() != SfxIconSize || !FindIconImage(StubBytes, At)) {
      SetZipError(zmSfxIcon);
      return -10;
    }
    std::memcpy(StubBytes.data() + At, SFXIcon.data(), SfxIconSize);
  }

  // This is the amount every archive offset moves. For example, a stub of 40960 bytes and a block
  // of 300 give 41260.
  const int64_t Prefix = int64_t(StubBytes.size() + Block.size());
  // Stamping is done after the icon patch and changes no length, so Prefix stays correct.
  StampSfxArchiveOffset(StubBytes, Prefix);

  // Any older output is removed first; a failure here shows up as FileCreate failing.
  EraseFile(OutName, HowToDelete);
  THandle Out = FileCreate(OutName);
  if (Out == InvalidHandle) {
    SetZipError(zmCreateOutput);
    return -1;
  }
  int Result = 0;
  int64_t Expected = 0;
  try {
    if (!WriteAll(Out, StubBytes.data(), StubBytes.size()) || !WriteAll(Out, Block.data(), Block.size()))
      throw EZipBridge(zmWriteOutput);
    if (AutoCreate) {
      TZipEndRecord E;
      // The empty archive is only an end record, whose directory offset points at its own position
      // right after the block.
      E.CentralDirOffset = uint32_t(Prefix);
      uint8_t Rec[TZipEndRecord::Size];
      E.Write(Rec);
      if (!WriteAll(Out, Rec, sizeof Rec)) throw EZipBridge(zmWriteEnd);
      Expected = TZipEndRecord::Size;
    } else {
      Expected = AppendShiftedArchive(Out, Prefix);
    }
  } catch (const EZipBridge& E) {
    ShowExceptionError(E);
    // Write failures give -2 and every other failure gives -9.
    Result = E.ResId == zmWriteOutput || E.ResId == zmWriteEnd || E.ResId == zmWriteCentral ? -2 : -9;
  }
  // The input is closed before the source can be erased below.
  CloseZipFile();
  int64_t Size = FileSeek(Out, 0, soFromEnd);
  FileClose(Out);
  // A copy that wrote a different number of bytes than expected also fails.
  if (Result == 0 && Size != Prefix + Expected) Result = -9;
  if (Result != 0) {
    // Only the new file is removed on failure; the source archive stays.
    DeleteFile(OutName);
    return Result;
  }
  if (!AutoCreate) {
    // Only after a complete, size-checked output is the source erased and the bridge switched to
    // the new program.
    EraseFile(FZipFileName, HowToDelete);
    SetZipFileName(OutName);
  }
  return 0;
}

// Needs an existing .EXE whose archive start FSFXOffset is nonzero. The output takes the same name
// with .zip.
int TZipBridge::ConvertSfxToZip() {
  if (FZipFileName.empty() || !FileExists(FZipFileName)) {
    SetZipError(zmNoExeSpecified);
    return -3;
  }
  if (UpperCase(ExtractFileExt(FZipFileName)) != ".EXE") {
    SetZipError(zmNotAnExe);
    return -3;
  }
  if (FSFXOffset == 0) {
    SetZipError(zmSfxType);
    return -9;
  }
  std::string OutName = ChangeFileExt(FZipFileName, ".zip");
  EraseFile(OutName, HowToDelete);
  THandle Out = FileCreate(OutName);
  if (Out == InvalidHandle) {
    SetZipError(zmCreateOutput);
    return -1;
  }
  const int64_t Offset = FSFXOffset;
  int Result = 0;
  int64_t Expected = 0;
  try {
    ZipEndOfCentral EOC;
    FindEndOfCentralDir(EOC, true);
    THandle In = FInFileHandle;
    // A stub is small; of a huge foreign prefix only the tail is searched.
    const bool Whole = Offset <= (int64_t(16) << 20);
    const int64_t From = Whole ? 0 : Offset - int64_t(TSfxSettings::MaxBlock);
    std::vector<uint8_t> Front(size_t(Offset - From));
    if (FileSeek(In, From, soFromBeginning) != From || !ReadAll(In, Front.data(), Front.size()))
      throw EZipBridge(zmSeekInput);
    TSfxSettings S;
    // A zero BlockLen means no block was found: the SFX properties keep their values and the
    // archive is still extracted.
    if (size_t BlockLen = Whole ? S.FindInFront(Front.data(), Front.size()) : S.FindBefore(Front.data(), Front.size())) {
      // SFXCheckSize is set unless the block says sfNoCheckSize; the other options are then added
      // bit by bit.
      SFXOptions = (S.Flags & sfNoCheckSize) ? 0 : SetOf(SFXCheckSize);
      for (auto [Option, Flag] : SfxOptionFlags)
        if (S.Flags & Flag) SFXOptions |= SetOf(Option);
      SFXOverWriteMode = (S.Flags & sfOverwriteAlways)  ? OvrAlways
                         : (S.Flags & sfOverwriteNever) ? OvrNever
                                                        : OvrConfirm;
      SFXCaption = S.Caption;
      SFXDefaultDir = S.DefaultDir;
      SFXCommandLine = S.CommandLine;
      SFXMessage = S.Message;
      // The prefix without its trailing block is the program image. It is searched for the icon
      // only when read from offset 0, since a tail does not start at the image start.
      std::vector<uint8_t> Program(Front.begin(), Front.end() - ptrdiff_t(BlockLen));
      uint64_t At;
      if (Whole && FindIconImage(Program, At))
        SFXIcon.assign(Program.begin() + ptrdiff_t(At), Program.begin() + ptrdiff_t(At + SfxIconSize));
    }

    // The archive starts at Offset, and every offset moves back by the same amount.
    CopyArchive(In, Out, EOC, Offset, -Offset, Expected);
    // Expected counts from the start of the input, so the prefix is subtracted to get the output's
    // size.
    Expected -= Offset;
  } catch (const EZipBridge& E) {
    ShowExceptionError(E);
    Result = E.ResId == zmWriteOutput || E.ResId == zmWriteEnd || E.ResId == zmWriteCentral ? -2 : -9;
  }
  CloseZipFile();
  int64_t Size = FileSeek(Out, 0, soFromEnd);
  FileClose(Out);
  if (Result == 0 && Size != Expected) Result = -9;
  if (Result != 0) {
    DeleteFile(OutName);
    return Result;
  }
  EraseFile(FZipFileName, HowToDelete);
  SetZipFileName(OutName);
  return 0;
}
