#include "libs/unzeng/unzengine.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "archive/codecs/codec_error.h"
#include "archive/codecs/codec_io.h"
#include "archive/codecs/inflate.h"
#include "archive/codecs/zip_decoders.h"
#include "archive/core/arcerrors.h"
#include "archive/core/arcutil.h"
#include "archive/core/bytes.h"
#include "archive/core/crc.h"
#include "archive/core/zipcrypt.h"
#include "archive/core/ziprecords.h"
#include "archive/formats/zip/zipdir.h"
#include "framework/core/os.h"
#include "framework/core/streams.h"
#include "framework/core/sysutils.h"
#include "libs/zipengrecs.h"

namespace {

const char* const WriteErrorText = "Error writing to a file";

// The command as read from either record layout.
struct TCommand {
  void* Handle = nullptr;
  void* Caller = nullptr;
  ZipCallbackFunc Callback = nullptr;
  std::string Password;
  bool Test = false;
  bool Verbose = false;
  bool Update = false;
  bool Freshen = false;
  bool DirNames = false;
  bool Overwrite = false;
  std::string Archive;
  std::vector<std::string> Specs;
  bool ToMemory = false;
  uint8_t* Memory = nullptr;
  uint32_t MemorySize = 0;
  int PasswordReqCount = 1;
};

bool ReadCommand(void* Record, int32_t LibVersion, TCommand& C) {
  if (!Record) return false;
  const UnzipCmdHead& H = *static_cast<const UnzipCmdHead*>(Record);
  C.Handle = H.Handle;
  C.Caller = H.Caller;
  C.Callback = H.Callback;
  C.Password = ZipRecText(H.Password, ZipTextSize - 1);
  C.Test = H.Test != 0;
  C.Verbose = H.Verbose != 0;
  C.Update = H.Update != 0;
  C.Freshen = H.Freshen != 0 && !C.Update;
  C.DirNames = H.DirNames != 0;
  C.Overwrite = H.Overwrite != 0;
  C.Archive = ZipRecText(H.ZipFileName, 4096);
  int Count = std::max(0, H.ArgCount);
  if (LibVersion >= UnzEngShortRecordVersion) {
    const UnzipCmdRec& R = *static_cast<const UnzipCmdRec*>(Record);
    if (R.Specs)
      for (int i = 0; i < Count; i++) C.Specs.push_back(ZipRecText(R.Specs[i].FileSpec, 4096));
    if (LibVersion >= ZipEngStreamVersion) {
      C.PasswordReqCount = std::clamp(R.PasswordReqCount, 0, 15);
      if (R.UseMemory != 0) {
        C.ToMemory = true;
        C.Memory = R.Memory;
        C.MemorySize = uint32_t(R.MemorySize);
      }
    }
  } else {
    const UnzipCmdRecLong& R = *static_cast<const UnzipCmdRecLong*>(Record);
    Count = std::min(Count, int(ZipLongSpecCount));
    for (int i = 0; i < Count; i++) C.Specs.push_back(ZipRecText(R.Specs[i], 4096));
  }
  return true;
}

struct TEntry {
  std::string Name;  // ANSI, "\" separators
  // The real name in UTF-8 ("\" separators) when the ANSI code page cannot
  // hold it: the file is written under this one.
  std::string Utf8Name;
  uint16_t MadeBy = 0;
  uint16_t Flags = 0;
  uint16_t Method = 0;
  uint16_t Time = 0;
  uint16_t Date = 0;
  uint32_t Crc = 0;
  uint32_t Packed = 0;
  uint32_t Unpacked = 0;
  uint32_t ExtAttr = 0;
  int64_t LocalOffset = 0;
  TZipName Stored;        // the name as the central header gives it
  bool Overlaps = false;  // its data lies in another entry's
  bool Wide = false;      // its Zip64 sizes or offset need more than 32 bits
  bool IsDir() const { return (ExtAttr & faDirectory) != 0 || (!Name.empty() && Name.back() == '\\'); }
};

// Whether Test holds for some part of N ("\" separators).
template <class F>
bool AnyPart(const std::string& N, F Test) {
  for (size_t Start = 0; Start <= N.size();) {
    size_t End = N.find('\\', Start);
    if (End == std::string::npos) End = N.size();
    if (Test(N.substr(Start, End - Start))) return true;
    Start = End + 1;
  }
  return false;
}

// Names that would leave the extraction folder, name a stream or a device
// (also under Real, the UTF-8 name N stands for), or be longer than the
// system can create where they would be written.
bool UnsafeName(const std::string& N, const std::string& Target, const std::string& Real = std::string()) {
  if (N.empty() || N[0] == '\\' || N.find(':') != std::string::npos || N.find('\0') != std::string::npos ||
      Real.find('\0') != std::string::npos)
    return true;
  if (ExpandFileName(Target).size() > MaxPathLength) return true;
  // "." alone is harmless; other parts of dots and blanks, which the
  // library's readers drop, the system may take for "..".
  return AnyPart(N, [](const std::string& P) { return (P != "." && !P.empty() && IsDotNamePart(P)) || IsReservedDeviceName(P); }) ||
         AnyPart(Real, [](const std::string& P) { return IsReservedDeviceName(P, true); });
}

// A name that leaves nothing to write: empty, separators only, or parts of
// dots and blanks only (what Windows trims to "." and "..").
bool NamesNothing(const std::string& N) {
  std::string S = N;
  if (S.size() >= 2 && S[1] == ':') S.erase(0, 2);
  return S.find_first_not_of("\\/. ") == std::string::npos;
}

bool SpecMatches(const std::string& Name, const std::string& Utf8Name, const std::vector<std::string>& Specs) {
  if (Specs.empty()) return true;
  for (const std::string& S : Specs) {
    std::string Mask = SlashToBackslash(S);
    if (!Mask.empty() && SpecLineMatches(Mask, Name, Utf8Name)) return true;
  }
  return false;
}

struct TAborted {};
struct TWriteFailed {};
struct TTooLong {};

class TEngine;

// Moves one entry's bytes: packed input from the archive (deciphered when the
// entry is encrypted), unpacked output to a file, the caller's memory or
// nowhere (test), with the running CRC and progress reports.
class TEntryIO : public TCodecIO, public TInflateTarget {
 public:
  TEntryIO(TEngine& E, TStream& In, uint64_t Packed, bool Decrypt, uint64_t Limit)
      : FEngine(E), FIn(In), FLeft(Packed), FDecrypt(Decrypt), FLimit(Limit) {}
  THandle Out = InvalidHandle;
  uint8_t* Memory = nullptr;
  uint32_t Crc = 0xFFFFFFFF;
  uint64_t Written = 0;

  size_t ReadPacked(uint8_t* Buf, size_t Count) override {
    size_t Want = size_t(std::min<uint64_t>(Count, FLeft));
    if (Want == 0) return 0;
    int32_t Got = FIn.Read(Buf, int32_t(std::min<size_t>(Want, 1 << 30)));
    if (Got <= 0) {
      FLeft = 0;
      return 0;
    }
    FLeft -= uint64_t(Got);
    if (FDecrypt) ZipDecryptBuffer(Buf, size_t(Got));
    return size_t(Got);
  }
  void WriteUnpacked(const uint8_t* Buf, size_t Count) override;
  bool PackedAllRead() const { return FLeft == 0; }
  // Output to the caller's memory is inflated there directly, without the
  // copy out of the decoder's window.
  uint8_t* OutputBlock(size_t& Size) override {
    Size = size_t(std::min<uint64_t>(FLimit, SIZE_MAX));
    return Memory;
  }

 private:
  TEngine& FEngine;
  TStream& FIn;
  uint64_t FLeft;
  bool FDecrypt;
  uint64_t FLimit;
};

class TEngine {
 public:
  explicit TEngine(const TCommand& C) : FCmd(C) {}

  int32_t Run();
  // Calls back; a -1 answer stops the run.
  int Call(int32_t Action, int32_t Error, int32_t Size, const std::string& Text) {
    if (!FCmd.Callback) return 0;
    FillCallbackRec(FRec, FCmd.Handle, FCmd.Caller, Action, Error, Size, Text);
    int R = FCmd.Callback(&FRec);
    if (R == -1) FAborted = true;
    return R;
  }
  void Progress(size_t Bytes) {
    Call(cbProgress, 0, int32_t(Bytes), "");
    if (FAborted) throw TAborted();
  }
  ZipCallbackRec FRec{};

 private:
  bool ReadDirectory();
  // Refused: the entry is reported already and never passes; its data is
  // still tested, so that a failure in it is told as well.
  void ProcessEntry(const TEntry& E, bool Refused = false);
  bool FindPassword(const TEntry& E, const uint8_t (&Header)[ZipEncryptHeaderSize]);
  bool Decode(const TEntry& E, TEntryIO& IO, uint64_t Packed);
  // Opens Out for the entry: the target itself when it does not exist yet
  // (the create-new call tells), else a temporary file that replaces it once
  // the entry is complete.
  bool CreateTarget(TSafeOutput& Out, THandle& H, const std::string& Target, const std::string& RealTarget);
  void Skip(const TEntry& E, uint8_t Type, int32_t Error) { CallAbout(E, cbSkipped, Error, Type); }
  void Error(int32_t Code, const std::string& Text) { Call(cbMessage, Code, 0, Text); }
  // A report that names E: its ANSI text, and after a NUL the same text
  // naming E by its real characters, where the ANSI form lost some and both
  // fit (entries of one ANSI form are other entries).
  int CallAbout(const TEntry& E, int32_t Action, int32_t Code, int32_t Size, const std::string& Lead = "",
                const std::string& Tail = "") {
    const std::string Ansi = Lead + E.Name + Tail;
    const std::string Both = Ansi + '\0' + AnsiToUtf8(Lead) + E.Utf8Name + AnsiToUtf8(Tail);
    return Call(Action, Code, Size, !E.Utf8Name.empty() && Both.size() < size_t(ZipTextSize - 1) ? Both : Ansi);
  }
  void ErrorAbout(const TEntry& E, int32_t Code, const std::string& Lead, const std::string& Tail = "") {
    CallAbout(E, cbMessage, Code, 0, Lead, Tail);
  }

  const TCommand& FCmd;
  std::unique_ptr<TFileStream> FIn;
  std::vector<TEntry> FEntries;
  std::string FGoodPassword;
  TZipDecoders FDecoders;
  bool FAborted = false;
  int32_t FCount = 0;
  // The files this run has put in place (FileNameKey): a later entry of the
  // same name would replace one of them without a word.
  std::unordered_set<std::string> FWritten;
};

void TEntryIO::WriteUnpacked(const uint8_t* Buf, size_t Count) {
  if (Count == 0) return;
  if (Written + Count > FLimit) throw TTooLong();
  Crc32Block(Buf, Count, Crc);
  if (Memory) {
    // An inflated piece already lies where it belongs.
    if (Buf != Memory + Written) std::memcpy(Memory + Written, Buf, Count);
  } else if (Out != InvalidHandle) {
    size_t Done = 0;
    while (Done < Count) {
      int32_t Part = int32_t(std::min<size_t>(Count - Done, 1 << 20));
      if (FileWrite(Out, Buf + Done, Part) != Part) throw TWriteFailed();
      Done += size_t(Part);
    }
  }
  Written += Count;
  FEngine.Progress(Count);
}

bool TEngine::ReadDirectory() {
  try {
    FIn = std::make_unique<TFileStream>(FCmd.Archive, fmOpenRead | fmShareDenyWrite);
  } catch (const std::exception&) {
    Error(ueNoZip, "Cannot open zipfile: " + FCmd.Archive);
    return false;
  }
  TZipLocation Loc = FindZipEndRecord(*FIn, 0xFFFF);
  if (!Loc.EndFound()) {
    Error(ueNoZip, "Not a zipfile: " + FCmd.Archive);
    return false;
  }
  const TZipEnd& End = Loc.End;
  if (End.DiskNumber != 0 || End.CentralDirDisk != 0) {
    Error(ueNoZip, "Cannot read a multi-disk archive: " + FCmd.Archive);
    return false;
  }
  // Its entries are still read from where the directory really stands.
  const std::string Misplaced = ZipEndRecordFault(Loc);
  if (!Misplaced.empty()) Error(ueWarning, "Warning: " + Misplaced + ": " + FCmd.Archive);
  // Read where the library reads it: from its place to the end records,
  // with offsets moved by a stub in front that they do not count.
  const int64_t DirEnd = Loc.DirEnd();
  if (Loc.DirStart < 0 && (End.EntriesTotal != 0 || End.CentralDirSize != 0)) {
    Error(ueBadArchive, "Bad central directory: " + FCmd.Archive);
    return false;
  }
  const int64_t CdStart = Loc.DirStart >= 0 ? Loc.DirStart : DirEnd;
  const int64_t Size = DirEnd - CdStart;
  const int64_t Shift = Loc.DirShift;
  std::vector<uint8_t> Dir(size_t(Size) + 1);
  FIn->SetPosition(CdStart);
  if (Size > 0 && FIn->Read(Dir.data(), int32_t(Size)) != int32_t(Size)) {
    Error(ueBadArchive, "Bad central directory: " + FCmd.Archive);
    return false;
  }
  ByteReader R(Dir.data(), size_t(Size));
  // Every header of the directory, whatever count the end record states:
  // the count disagreeing is said once the entries have been read.
  while (R.Left() > 0) {
    // Past the stated count, what is no central header (a signature
    // record) ends the directory.
    if (FEntries.size() >= End.EntriesTotal && (R.Left() < 4 || GetLE32(Dir.data() + R.Pos()) != ZipCentralSig)) break;
    TZipCentralHeader H;
    if (!H.Read(R) || !H.Valid()) {
      Error(ueBadArchive, "Bad central directory: " + FCmd.Archive);
      return false;
    }
    std::string Raw = R.Str(H.NameLength);
    const uint8_t* ExtraBytes = R.Bytes(H.ExtraLength);
    const std::string_view Extra =
        ExtraBytes ? std::string_view(reinterpret_cast<const char*>(ExtraBytes), H.ExtraLength) : std::string_view();
    R.Skip(H.CommentLength);
    if (!R.Ok()) {
      Error(ueBadArchive, "Bad central directory: " + FCmd.Archive);
      return false;
    }
    TEntry E;
    // A name whose characters ANSI lacks goes out under its real ones.
    const TZipEntryName Name = ZipEntryName(Raw, H.Flags, Extra);
    E.Name = Name.Ansi;
    E.Utf8Name = Name.BeyondAnsi();
    E.Stored = ZipHeaderName(Raw, H.Flags, Extra);
    E.MadeBy = H.VersionMadeBy;
    E.Flags = H.Flags;
    E.Method = H.Method;
    E.Time = H.Time;
    E.Date = H.Date;
    E.Crc = H.Crc32;
    E.Packed = H.PackedSize;
    E.Unpacked = H.UnpackedSize;
    uint32_t Offset = H.LocalHeaderOffset;
    E.Wide = !ApplyZip64Extra(Extra, E.Unpacked, E.Packed, &Offset);
    E.ExtAttr = H.ExternalAttr;
    E.LocalOffset = int64_t(Offset) + Shift;
    FEntries.push_back(std::move(E));
  }
  const std::string Mismatch = ZipEntryCountMismatch(End, FEntries.size());
  if (!Mismatch.empty()) Error(ueWarning, "Warning: " + Mismatch + ": " + FCmd.Archive);
  // A stated offset that is merely wrong moves no entry: the shift holds
  // only where it finds the first local header and the offset as stored
  // does not.
  if (Shift != 0 && !FEntries.empty()) {
    const auto First = std::min_element(FEntries.begin(), FEntries.end(),
                                        [](const TEntry& A, const TEntry& B) { return A.LocalOffset < B.LocalOffset; });
    const auto LocalAt = [this](int64_t Pos) {
      uint8_t Sig[4];
      return Pos >= 0 && Pos <= FIn->Size() - 4 && FIn->Seek(Pos, soFromBeginning) == Pos && FIn->Read(Sig, 4) == 4 &&
             GetLE32(Sig) == ZipLocalSig;
    };
    if (!LocalAt(First->LocalOffset) && LocalAt(First->LocalOffset - Shift))
      for (TEntry& E : FEntries) E.LocalOffset -= Shift;
  }
  std::vector<TZipSpan> Spans;
  for (const TEntry& E : FEntries) Spans.push_back({E.LocalOffset, int64_t(E.Packed)});
  const std::vector<bool> Overlaps = ZipOverlappingEntries(Spans);
  for (size_t i = 0; i < FEntries.size(); ++i) FEntries[i].Overlaps = Overlaps[i];
  return true;
}

bool TEngine::FindPassword(const TEntry& E, const uint8_t (&Header)[ZipEncryptHeaderSize]) {
  uint8_t Check = (E.Flags & zgDataDescriptor) ? uint8_t(E.Time >> 8) : uint8_t(E.Crc >> 24);
  const std::string Known[2] = {FCmd.Password, FGoodPassword};
  for (const std::string& P : Known)
    if (!P.empty() && ZipCheckDecryptHeader(P, Header, Check)) {
      FGoodPassword = P;
      return true;
    }
  // Request 2 asks for a first password, 1 says the last one was wrong.
  int32_t Request = FCmd.Password.empty() && FGoodPassword.empty() ? 2 : 1;
  for (int i = 0; i < FCmd.PasswordReqCount && !FAborted; i++) {
    CallAbout(E, cbPassword, 0, Request);
    if (FAborted || FRec.ErrorCode != 1) break;
    std::string Answer = ZipRecText(FRec.Text, ZipTextSize - 1);
    if (!Answer.empty() && ZipCheckDecryptHeader(Answer, Header, Check)) {
      FGoodPassword = Answer;
      return true;
    }
    Request = 1;
  }
  return false;
}

bool TEngine::Decode(const TEntry& E, TEntryIO& IO, uint64_t Packed) {
  switch (E.Method) {
    case 0: {
      uint8_t Buf[32768];
      size_t N;
      while ((N = IO.ReadPacked(Buf, sizeof Buf)) > 0) IO.WriteUnpacked(Buf, N);
      return true;
    }
    default:
      return FDecoders.Decode(IO, E.Method, E.Flags, Packed, E.Unpacked);
  }
}

bool TEngine::CreateTarget(TSafeOutput& Out, THandle& H, const std::string& Target, const std::string& RealTarget) {
  H = InvalidHandle;
  auto Create = [&](const std::string& Path, bool New) {
    H = New ? FileCreateNew(Path) : FileCreate(Path);
    return H != InvalidHandle;
  };
  if (RealTarget.empty()) return Out.Open(Target, FCmd.DirNames, Create);
  // The temporary file of a real name goes in the nearest folder whose name
  // ANSI holds, so that putting it in place stays a rename.
  std::string Home = ExtractFilePath(RealTarget);
  while (!Home.empty() && AnsiToUtf8(Utf8ToAnsi(Home)) != Home) Home = ExtractFilePath(RemoveBackslash(Home));
  return Out.Open(Target, FCmd.DirNames, Create, RealTarget, Home.empty() ? std::string(".") : Utf8ToAnsi(Home));
}

void TEngine::ProcessEntry(const TEntry& E, bool Refused) {
  bool ToFile = !FCmd.Test && !FCmd.ToMemory;
  std::string Target = FCmd.DirNames ? E.Name : ExtractFileName(E.Name);
  const std::string RealTarget =
      E.Utf8Name.empty() ? std::string() : FCmd.DirNames ? E.Utf8Name : ExtractFileName(E.Utf8Name);
  if (ToFile && UnsafeName(E.Name, Target, E.Utf8Name)) {
    Skip(E, stUnsafeName, ueParam);
    return;
  }
  bool Asked = false;
  TSafeOutput Output;
  Output.RefuseReadOnly = true;
  // The file made for the entry while looking for an old one; whatever ends
  // the entry before it is written closes it, and Output then removes it.
  THandle Made = InvalidHandle;
  struct TCloseMade {
    THandle& H;
    ~TCloseMade() {
      if (H != InvalidHandle) FileClose(H);
    }
  } CloseMade{Made};
  // Overwriting without a question or a date rule needs no look at the
  // target first: each look is a search of the folder on some systems, and
  // costs as much as writing a small file. Nor does a new file where only a
  // question would come: made at once, create-new, it tells that nothing was
  // there. Its folders wait for the entry's output to be made, so that an
  // entry refused later leaves no folder behind either. An entry that may
  // not be written at all (a password to ask, a method not decoded) is
  // looked for first.
  if (ToFile && (FCmd.Freshen || FCmd.Update || !FCmd.Overwrite)) {
    const bool MakeNow = !FCmd.Freshen && !FCmd.Update && RealTarget.empty() && !(E.Flags & zgEncrypted) &&
                         ZipMethodDecodable(E.Method);
    const auto Create = [&Made](const std::string& Path, bool New) {
      Made = New ? FileCreateNew(Path) : FileCreate(Path);
      return Made != InvalidHandle;
    };
    const bool Old = MakeNow && !Output.OpenNew(Target, false, Create) && Output.Existed();
    int Age = RealTarget.empty() && (!MakeNow || Old) ? FileAge(Target) : -1;
    bool Exists = MakeNow ? Old
                          : Age != -1 || (RealTarget.empty() ? FileExists(Target) : FileExistsUtf8(RealTarget));
    int EntryAge = int(uint32_t(E.Date) << 16 | E.Time);
    bool Older = Exists && uint32_t(Age) < uint32_t(EntryAge);
    if ((FCmd.Freshen && !Exists) || ((FCmd.Freshen || FCmd.Update) && Exists && !Older)) {
      Skip(E, stNotNewer, 0);
      return;
    }
    if (Exists && !FCmd.Freshen && !FCmd.Update && !FCmd.Overwrite) {
      Asked = true;
      // The real name (UTF-8) follows the ANSI one after its NUL, where both
      // fit whole: entries of one ANSI form are other files.
      const std::string Real = RealTarget.empty() ? AnsiToUtf8(Target) : RealTarget;
      const std::string Both = Target + '\0' + Real;
      Call(cbOverwrite, Older ? 1 : 0, 0, Both.size() < size_t(ZipTextSize - 1) ? Both : Target);
      if (FAborted) return;
      if ((FRec.FileSize & 0xFF) == 0) {
        Skip(E, stFileExists, 0);
        return;
      }
    }
  }

  // Two entries of one name (or of names the system takes as one): the
  // second would replace the first without a question.
  const auto Key = [&] { return FileNameKey(RealTarget.empty() ? Target : RealTarget, !RealTarget.empty()); };
  if (ToFile && !Asked && !FWritten.empty() && FWritten.count(Key())) {
    Error(ueError, "Another entry of this run wrote this file already: " + Target);
    Skip(E, stFileExists, ueError);
    return;
  }

  CallAbout(E, cbNewFile, 0, int32_t(E.Unpacked));
  if (FAborted) return;
  if (FCmd.Verbose) ErrorAbout(E, 0, FCmd.Test ? "testing: " : "extracting: ");

  uint8_t LocalBuf[TZipLocalHeader::Size];
  TZipLocalHeader Local;
  FIn->SetPosition(E.LocalOffset);
  ByteReader LR(LocalBuf, sizeof LocalBuf);
  if (E.Wide) {
    ErrorAbout(E, ueError, "Entry too large: ");
    Skip(E, stBadEntry, ueError);
    return;
  }
  if (E.Overlaps || E.LocalOffset < 0 || FIn->Read(LocalBuf, sizeof LocalBuf) != int32_t(sizeof LocalBuf) ||
      !Local.Read(LR) || !Local.Valid()) {
    ErrorAbout(E, ueBadArchive, "Bad local header: ");
    Skip(E, stBadEntry, ueBadArchive);
    return;
  }
  // The local header must tell what the central one tells, as the
  // library's own Zip reader asks.
  std::string LocalRaw(size_t(Local.NameLength) + Local.ExtraLength, '\0');
  const bool RawRead =
      LocalRaw.empty() || FIn->Read(LocalRaw.data(), int32_t(LocalRaw.size())) == int32_t(LocalRaw.size());
  const TZipLocalConflict Conflict =
      RawRead ? ZipLocalConflict({E.Stored, E.Flags, E.Packed, E.Unpacked}, Local, LocalRaw.substr(0, Local.NameLength),
                                 std::string_view(LocalRaw).substr(Local.NameLength))
              : TZipLocalConflict::lcNone;
  if (!RawRead || Conflict != TZipLocalConflict::lcNone) {
    ErrorAbout(E, ueBadArchive,
               RawRead ? "Bad local header (" + ZipLocalConflictText(Conflict) + "): " : "Bad local header: ");
    Skip(E, stBadEntry, ueBadArchive);
    return;
  }
  // Known before any password question or output file: nothing is made for
  // an entry that cannot be decoded.
  if (!ZipMethodDecodable(E.Method)) {
    ErrorAbout(E, ueError, "Unsupported compression method " + ZipMethodLabel(E.Method) + ": ");
    Skip(E, stBadEntry, ueError);
    return;
  }

  uint64_t Packed = E.Packed;
  bool Encrypted = (E.Flags & zgEncrypted) != 0;
  if (Encrypted) {
    uint8_t Header[ZipEncryptHeaderSize];
    if (Packed < ZipEncryptHeaderSize || FIn->Read(Header, ZipEncryptHeaderSize) != int32_t(ZipEncryptHeaderSize)) {
      ErrorAbout(E, ueBadArchive, "Bad encryption header: ");
      Skip(E, stBadEntry, ueBadArchive);
      return;
    }
    Packed -= ZipEncryptHeaderSize;
    if (!FindPassword(E, Header)) {
      if (!FAborted) Skip(E, stBadPassword, ueBadPassword);
      return;
    }
  }

  uint64_t Limit = E.Unpacked;
  if (FCmd.ToMemory && uint64_t(E.Unpacked) > FCmd.MemorySize) {
    ErrorAbout(E, ueMemory, "Memory buffer too small for ");
    return;
  }
  TEntryIO IO(*this, *FIn, Packed, Encrypted, Limit);
  IO.Memory = FCmd.ToMemory ? FCmd.Memory : nullptr;
  if (IO.Memory == nullptr && FCmd.ToMemory && Limit > 0) return;
  if (ToFile && Made != InvalidHandle) {
    IO.Out = Made;
    Made = InvalidHandle;
  } else if (ToFile) {
    if (!CreateTarget(Output, IO.Out, Target, RealTarget)) IO.Out = InvalidHandle;
    if (IO.Out == InvalidHandle) {
      Error(ueDisk, "Error creating a file: " + Target + (Output.Reason().empty() ? "" : " (" + Output.Reason() + ")"));
      Skip(E, stBadEntry, ueDisk);
      return;
    }
  }

  bool Ok = false, Known = true;
  // What failed the entry, for the skip report that closes it.
  int32_t Why = ueBadArchive;
  try {
    Known = Decode(E, IO, Packed);
    Ok = Known;
    if (!Known) ErrorAbout(E, ueError, "Unsupported compression method " + IntToStr(E.Method) + ": ");
  } catch (const TAborted&) {
  } catch (const TWriteFailed&) {
    Why = ueDisk;
    Error(ueDisk, WriteErrorText);
  } catch (const TTooLong&) {
    ErrorAbout(E, ueBadArchive, "Entry data longer than its stated size: ");
  } catch (const ECodecError& X) {
    // In the library's words, so the component's log tells it as the
    // library's readers do.
    const int Code = ZipDecodeFault(X.Code, Packed, IO.PackedAllRead(), FIn->Position() < FIn->Size());
    const std::string Said = ArcMessage(Code);
    ErrorAbout(E, ueBadArchive, "Bad compressed data (" + (Said.empty() ? IntToStr(Code) : Said) + "): ");
  }

  // Data that ends before its stated size is cut short: no whole entry to
  // offer the caller.
  if (Ok && IO.Written < E.Unpacked) {
    Ok = false;
    ErrorAbout(E, ueBadArchive, "Entry data shorter than its stated size: ");
  }
  bool Keep = Ok;
  if (Ok) {
    uint32_t Found = IO.Crc ^ 0xFFFFFFFF;
    if (Found != E.Crc) {
      Ok = false;
      CallAbout(E, cbCRCError, int32_t(Found), int32_t(E.Crc));
      Keep = !FAborted && FRec.ErrorCode != 0;
    }
  }
  if (IO.Out != InvalidHandle) {
    const int Age = int(uint32_t(E.Date) << 16 | E.Time);
    const int Attr = int(E.ExtAttr & (faReadOnly | faHidden | faSysFile | faArchive));
    // Date and attributes through the open handle: naming the file again
    // costs another search of its folder.
    bool AttrSet = !Keep || Attr == 0;
    if (Keep) {
      if (!AttrSet && FileSetDateAttr(IO.Out, Age, Attr) == 0)
        AttrSet = true;
      else
        FileSetDate(IO.Out, Age);
    }
    FileClose(IO.Out);
    if (!AttrSet) FileSetAttr(Output.Path(), Attr);
    // An existing file is replaced only by a sound entry; a damaged one that
    // the caller wants kept stays only where no file was before.
    bool Placed = false;
    if (Ok) {
      Placed = Output.Commit();
      if (!Placed) {
        Ok = false;
        Why = ueDisk;
        Error(ueDisk, "Error creating a file: " + Target);
      }
    } else {
      Placed = Keep && !Output.Existed();
      Output.Discard(Keep);
    }
    // Keyed once in place, as the file it really is: a folder's short alias
    // on the way is resolved only where the folder exists.
    if (Placed) FWritten.insert(Key());
  }
  // Every entry that did not come out whole is reported once by its name,
  // so that the caller can count it and say why.
  if (!Known) Skip(E, stBadEntry, ueError);
  else if (!Ok && !FAborted) Skip(E, stBadEntry, Why);
  else if (Ok && Refused) Skip(E, stBadEntry, ueBadArchive);
  if (Ok && !Refused) FCount++;
}

int32_t TEngine::Run() {
  if (!ReadDirectory()) return 0;
  std::vector<const TEntry*> Selected;
  if (FCmd.ToMemory) {
    std::string Wanted = FCmd.Specs.empty() ? std::string() : SlashToBackslash(FCmd.Specs[0]);
    for (const TEntry& E : FEntries)
      if (E.Name == Wanted && !E.IsDir()) {
        Selected.push_back(&E);
        break;
      }
    if (Selected.empty()) {
      Error(ueNotFound, "Not found in the archive: " + Wanted);
      return 0;
    }
  } else {
    for (const TEntry& E : FEntries)
      if (SpecMatches(E.Name, E.Utf8Name, FCmd.Specs)) Selected.push_back(&E);
  }

  uint32_t Files = 0;
  uint64_t Bytes = 0;
  for (const TEntry* E : Selected)
    if (!E->IsDir()) {
      Files++;
      Bytes += E->Unpacked;
    }
  Call(cbTotalFiles, 0, int32_t(Files), "");
  if (!FAborted) Call(cbTotalSize, 0, int32_t(uint32_t(std::min<uint64_t>(Bytes, 0xFFFFFFFFu))), "");

  for (const TEntry* E : Selected) {
    if (FAborted) break;
    // A folder, or the root, that holds data is no folder to pass over.
    const bool Root = NamesArchiveRoot(E->Name);
    if ((Root || (E->IsDir() && !NamesNothing(E->Name))) && ZipEntryHoldsData(E->Method, E->Flags, E->Packed, E->Unpacked, E->Crc)) {
      ErrorAbout(*E, ueBadArchive, "Bad entry (" + std::string(ZipFolderDataText) + "): ");
      // A test reads its data too: a bad CRC there is an error of its own.
      if (FCmd.Test) ProcessEntry(*E, true);
      else Skip(*E, stBadEntry, ueBadArchive);
      continue;
    }
    if (Root) continue;
    if (NamesNothing(E->Name)) {
      ErrorAbout(*E, ueParam, "Invalid file name: \"", "\"");
      Skip(*E, stUnsafeName, ueParam);
      continue;
    }
    if (E->IsDir()) {
      if (!FCmd.Test && !FCmd.ToMemory && FCmd.DirNames) {
        if (UnsafeName(E->Name, E->Name, E->Utf8Name))
          Skip(*E, stUnsafeName, ueParam);
        else if (E->Utf8Name.empty())
          ForceDirectories(RemoveBackslash(E->Name));
        else
          ForceDirectoriesUtf8(RemoveBackslash(E->Utf8Name));
      }
      continue;
    }
    ProcessEntry(*E);
  }
  if (!FAborted) Call(cbEndBatch, 0, 0, "");
  return FCount;
}

}  // namespace

int32_t RunUnzipCommand(void* Record, int32_t LibVersion) {
  return RunLibraryCommand<TCommand, TEngine>(Record, LibVersion, ReadCommand);
}
