/*
 * Works out which archive format a file or stream holds and where its data starts, returning a
 * TDetectResult with the type, start offset, Zip location and flags. TDetector::Run tries the
 * checks in a fixed order: files under 20 bytes, a Zip at the start or behind a fixed-size stub,
 * then a program probe for files starting with 'MZ', or otherwise a signature at the first
 * non-zero byte. If none of these finds a type, it falls back to a spanned-set Zip, ACE, uuencode,
 * tar and finally a Zip found from its end record. All probes write into the one shared result R,
 * and SettleZipStart runs last to make the Zip flags agree with the bytes at the chosen start. The
 * two TModuleStrings adapters provide a program's string resources, read either from the open
 * stream or from the file by name.
 */
#include "archive/core/detect.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "archive/core/arctables.h"
#include "archive/core/arcutil.h"
#include "archive/core/bytes.h"
#include "archive/core/peresources.h"
#include "framework/core/streams.h"
#include "framework/core/sysutils.h"

namespace {

constexpr int64_t MinArchiveSize = 20;
constexpr int64_t FirstLook = 32767;
constexpr int64_t UueLook = 2500;
constexpr int64_t SfxScanStart = 17000;
constexpr int64_t SfxScanLength = 6 * 32768;
constexpr int64_t StubOffsets[] = {7612, 15770, 25661};
constexpr unsigned ResStringIdCount = 4;

// Reads string resources from the already open stream, so detection also works when there is no
// file name to load from.
class TStreamStrings : public TModuleStrings {
 public:
  explicit TStreamStrings(TStream& S) : FStream(S) {}
  bool Load() override { return FReader.Open(FStream); }
  std::string ReadString(unsigned Id) override { return FReader.ReadString(Id); }

 private:
  TStream& FStream;
  TPeResourceReader FReader;
};

// Reads string resources of the program named by file name.
class TFileStrings : public TModuleStrings {
 public:
  explicit TFileStrings(std::string FileName) : FFileName(std::move(FileName)) {}
  bool Load() override { return FStrings.Load(FFileName); }
  std::string ReadString(unsigned Id) override { return FStrings.ReadString(Id); }

 private:
  std::string FFileName;
  TProgramStrings FStrings;
};

// Each detector is used for one Run: FSize is set there, and every probe reads and overwrites the
// shared result R.
class TDetector {
 public:
  TDetector(TStream& S, const TDetectDrive& Drive, int CmntBufSize, TModuleStrings& Strings)
      : FStream(S), FSpanned(IsSpannedDisk(Drive)), FCmntBufSize(CmntBufSize), FStrings(Strings) {}

  TDetectResult Run();

 private:
  // Bytes read at Pos, as many as the file holds up to N.
  std::vector<uint8_t> ReadUpTo(int64_t Pos, int64_t N);
  // Fails when fewer than four bytes lie at Pos, leaving V untouched.
  bool ReadU32(int64_t Pos, uint32_t& V);
  // Zip types keep a zero-based offset and every other type a one-based one: a RAR found at byte 0
  // gets StartOffset 1, a Zip at byte 0 gets 0.
  void SetStart(TArcType T, int64_t Pos) {
    R.ArcType = T;
    R.StartOffset = IsZipArcType(T) ? Pos : Pos + 1;
  }
  void TakeZip(const TZipLocation& Loc) {
    R.Zip = Loc;
    R.Flags = Loc.Flags;
  }
  bool CheckZipStart();
  bool ProbeProgram(const std::vector<uint8_t>& Block);
  bool ProbeResourceStrings();
  bool ProbeDosImage(const std::vector<uint8_t>& Block);
  void ScanSfxSignature(int64_t Start);
  void ProbePlain(const std::vector<uint8_t>& Block);
  bool ProbeUue();
  bool ProbeTar();
  void ProbeSmall();
  bool ProbeShiftedZip(const TZipLocation& Loc);
  static bool AceMark(const std::vector<uint8_t>& Block) {
    return Block.size() >= 14 && std::memcmp(Block.data() + 7, "**ACE**", 7) == 0;
  }
  void SettleZipStart();

  TStream& FStream;
  int64_t FSize = 0;
  bool FSpanned;
  int FCmntBufSize;
  TModuleStrings& FStrings;
  TDetectResult R;
};

// Reads in pieces of at most 1 MiB until N bytes are read or Read returns nothing. The result is
// shortened to the bytes actually read, and is empty for a bad position, an N of zero or less, or
// a failed seek.
std::vector<uint8_t> TDetector::ReadUpTo(int64_t Pos, int64_t N) {
  std::vector<uint8_t> Buf;
  if (Pos < 0 || Pos >= FSize || N <= 0) return Buf;
  N = std::min(N, FSize - Pos);
  Buf.resize(size_t(N));
  if (FStream.Seek(Pos, soFromBeginning) != Pos) return {};
  int64_t Done = 0;
  while (Done < N) {
    const int32_t Got = FStream.Read(Buf.data() + Done, int32_t(std::min<int64_t>(N - Done, 1 << 20)));
    if (Got <= 0) break;
    Done += Got;
  }
  Buf.resize(size_t(Done));
  return Buf;
}

bool TDetector::ReadU32(int64_t Pos, uint32_t& V) {
  const std::vector<uint8_t> B = ReadUpTo(Pos, 4);
  if (B.size() != 4) return false;
  V = GetLE32(B.data());
  return true;
}

// A Zip at the start, or behind one of the fixed-size program stubs.
bool TDetector::CheckZipStart() {
  uint32_t Sig;
  // With a local header at byte 0, only a Zip whose central directory is found counts. Without
  // one, the stubs are never tried.
  if (ReadU32(0, Sig) && Sig == ZipLocalSig) {
    const TZipLocation Loc = FindZipCentralDir(FStream, FCmntBufSize);
    if (Loc.Offset > 0) {
      TakeZip(Loc);
      SetStart(atZip, Loc.Offset);
      return true;
    }
    return false;
  }
  for (int64_t Stub : StubOffsets) {
    if (FSize > Stub + 4 && ReadU32(Stub, Sig) && Sig == ZipLocalSig) {
      SetStart(atZipExe, Stub);
      // Only the two smaller stubs mark the local header as found; the largest leaves the flags as
      // they were.
      if (Stub != 25661) R.Flags = zfLocalFound;
      return true;
    }
  }
  return false;
}

// A program whose string resources 1 to 4 may name the archive's offset.
bool TDetector::ProbeResourceStrings() {
  // Stops at the first string that is empty, not all digits, longer than 18 characters, or outside
  // the file. A string whose offset cannot be read is skipped, and the next Id is tried.
  for (unsigned Id = 1; Id <= ResStringIdCount; ++Id) {
    const std::string S = FStrings.ReadString(Id);
    if (S.empty() || S.size() > 18 || !IsAllDigits(S)) break;
    const int64_t Pos = StrToInt64Def(S, -1);
    if (Pos < 0 || Pos >= FSize) break;
    uint32_t Sig;
    if (!ReadU32(Pos, Sig)) continue;
    int64_t Offset = 0;
    uint8_t Flags = 0;
    // Mode 0 asks for the in-program variant of each type. Offset and Flags are read back but not
    // used here.
    const TArcType T = ArcTypeFromSignature(0, Sig, FSpanned, Offset, Flags);
    if (T != atUnknown) {
      SetStart(T, Pos);
      R.Flags = zfLocalFound;
      return true;
    }
  }
  return false;
}

// A DOS program: the archive may follow the program image directly.
bool TDetector::ProbeDosImage(const std::vector<uint8_t>& Block) {
  if (Block.size() < 6) return false;
  // These are the last-page byte count and the page count from the program header. For example,
  // LastPage 100 and Pages 3 give an image end of 2 * 512 + 100 = 1124.
  const int64_t LastPage = GetLE16(Block.data() + 2), Pages = GetLE16(Block.data() + 4);
  // A last-page count of 0 means the last page is full.
  const int64_t End = LastPage == 0 ? Pages * 512 : (Pages - 1) * 512 + LastPage;
  if (End <= 0 || End + 4 >= FSize) return false;
  uint32_t Sig;
  // A failed read at a position already checked to lie inside the file is reported as an open
  // error, and returning true stops further probing.
  if (!ReadU32(End, Sig)) {
    R.ArcType = atFileOpenErr;
    return true;
  }
  int64_t Pos = End;
  // When the upper half of the word matches this value, the signature is taken two bytes further
  // on.
  if ((Sig >> 16) == 0xEA60) Pos += 2;
  // A local Zip header right after the image is left to the Zip end-record search in ProbeProgram.
  if (Pos + 1 + 4 >= FSize || !ReadU32(Pos, Sig) || Sig == ZipLocalSig) return false;
  int64_t Offset = 0;
  uint8_t Flags = 0;
  const TArcType T = ArcTypeFromSignature(0, Sig, FSpanned, Offset, Flags);
  if (!IsKnownArcType(T) || Offset > FSize) return false;
  SetStart(T, Pos);
  // A type with a fixed archive offset uses that offset instead of the position it was found at.
  if (Offset != 0) R.StartOffset = Offset;
  R.Flags |= Flags;
  return true;
}

void TDetector::ScanSfxSignature(int64_t Start) {
  // Stays atUnknown when no mark is found in the scanned range.
  R.ArcType = atUnknown;
  if (FSize <= Start) return;
  // Four bytes past the scanned range, so a mark is seen whole at its end.
  const std::vector<uint8_t> B = ReadUpTo(Start, SfxScanLength + 4);
  const size_t Scan = std::min<size_t>(B.size(), size_t(SfxScanLength));
  // All three marks are tested at each byte, so the lowest position where any of them appears
  // wins.
  for (size_t i = 0; i < Scan; ++i) {
    const int64_t Pos = Start + int64_t(i);
    const uint8_t* P = B.data() + i;
    const size_t Left = B.size() - i;
    // The match is at the 'l' of the mark, which lies two bytes into the archive, so the archive
    // starts two bytes earlier.
    if (Left >= 5 && P[0] == '-' && P[1] == 'l' && P[2] == 'h' && P[4] == '-' && Pos + 5 < FSize && Pos >= 2) {
      SetStart(atLhaExe, Pos - 2);
      return;
    }
    if (Left >= 4 && GetLE32(P) == ZipLocalSig) {
      SetStart(atZipExe, Pos);
      R.Flags = zfLocalFound;
      return;
    }
    if (Left >= 4 && std::memcmp(P, "Rar!", 4) == 0) {
      SetStart(atRarExe, Pos);
      return;
    }
  }
}

// Always returns true, and R may still be atUnknown. When the program's string resources load,
// they are the only probe used. Otherwise the order is the DOS image end, a Zip end record, a
// central directory found from it, and then a byte scan from SfxScanStart.
bool TDetector::ProbeProgram(const std::vector<uint8_t>& Block) {
  R.ArcType = atUnknown;
  if (FStrings.Load()) {
    ProbeResourceStrings();
    return true;
  }
  if (ProbeDosImage(Block)) return true;
  // Clears what ProbeDosImage may have set before the Zip searches start from a clean result.
  R.StartOffset = 1;
  R.Flags = 0;
  R.Zip = TZipLocation();
  TZipLocation Loc = FindZipEndRecord(FStream, FCmntBufSize);
  if (Loc.Offset > 0) {
    TakeZip(Loc);
    SetStart(atZipExe, Loc.Offset);
    return true;
  }
  // An end record whose directory offset gave nothing usable leads to a search for the central
  // directory itself.
  if (Loc.EndFound()) {
    Loc = FindZipCentralDir(FStream, FCmntBufSize);
    if (Loc.Offset > 0) {
      TakeZip(Loc);
      SetStart(atZipExe, Loc.Offset);
      return true;
    }
  }
  ScanSfxSignature(SfxScanStart);
  return true;
}

void TDetector::ProbePlain(const std::vector<uint8_t>& Block) {
  // Leading zero bytes are skipped; a block of nothing but zeros leaves Pos at its end, and the
  // signature reads as zero.
  size_t Pos = 0;
  while (Pos < Block.size() && Block[Pos] == 0) ++Pos;
  uint8_t Sig[4] = {0, 0, 0, 0};
  std::memcpy(Sig, Block.data() + Pos, std::min<size_t>(4, Block.size() - Pos));
  const uint32_t S = GetLE32(Sig);
  int64_t Offset = 0;
  uint8_t Flags = 0;
  // Mode 1 asks for the plain-file variant of each type.
  TArcType T = ArcTypeFromSignature(1, S, FSpanned, Offset, Flags);
  // A self-extractor mark whose fixed archive offset lies past the file end.
  if (Offset > FSize) T = atUnknown;
  SetStart(T, int64_t(Pos));
  if (Offset != 0 && T != atUnknown) R.StartOffset = Offset;
  R.Flags |= Flags;
  // A central-header signature at the start of a spanned disk takes its Zip location from the end
  // record.
  if (T == atZipMV && (S >> 16) == 0x0201) TakeZip(FindZipEndRecord(FStream, FCmntBufSize));

  if (T == atJar || T == atZip || T == atZipExe) {
    // On a spanned disk, every Zip type becomes the multi-volume type.
    if (FSpanned) R.ArcType = atZipMV;
    const TZipLocation Loc = FindZipEndRecord(FStream, FCmntBufSize);
    R.Zip = Loc;
    if (Loc.Offset > 0) {
      R.Flags = Loc.Flags;
      R.StartOffset = Loc.Offset;
    } else {
      // The local headers start right here (behind the spanned-set mark).
      int64_t Local = int64_t(Pos);
      uint32_t Next;
      // When the descriptor signature is directly followed by a local header, the start moves four
      // bytes on to that header.
      if (S == ZipDescriptorSig && ReadU32(Local + 4, Next) && Next == ZipLocalSig) Local += 4;
      R.StartOffset = Local;
      // No usable central directory was found, so the central flag is cleared and listing goes by
      // local headers.
      R.Flags = uint8_t((Loc.Flags & ~zfCentralFound) | zfLocalFound);
    }
  } else if (R.ArcType != atZipMV && AceMark(Block)) {
    R.ArcType = atACE;
    R.StartOffset = 1;
  }
}

bool TDetector::ProbeUue() {
  const std::vector<uint8_t> B = ReadUpTo(0, UueLook);
  static const char Begin[] = "begin ";
  // A line counts only when "begin " opens it, either at byte 0 or right after a newline.
  for (size_t i = 0; i + 6 <= B.size(); ++i) {
    if ((i == 0 || B[i - 1] == '\n') && std::memcmp(B.data() + i, Begin, 6) == 0) {
      R.ArcType = atUue;
      R.StartOffset = 1;
      return true;
    }
  }
  return false;
}

// The types whose smallest sound file is shorter than the general minimum: a
// compress (.Z) file is a 3-byte header and its codes, a uuencoded file of a
// few bytes is shorter than 20 as well.
void TDetector::ProbeSmall() {
  // FSize is below 20 here, so the whole file is read.
  const std::vector<uint8_t> B = ReadUpTo(0, FSize);
  // A gzip or compress file cut inside its first bytes is still one, to be
  // told as cut.
  if (!B.empty() && B[0] == 0x1F && (B.size() == 1 || B[1] == 0x9D || B[1] == 0x8B || B[1] == 0x9E)) {
    R.ArcType = atGZip;
    R.StartOffset = 1;
    return;
  }
  // Anything else this short is reported as an open error rather than as unknown.
  if (!ProbeUue()) R.ArcType = atFileOpenErr;
}

bool TDetector::ProbeTar() {
  // A file of one block or less is never taken as tar.
  if (FSize <= 512) return false;
  std::vector<uint8_t> B = ReadUpTo(0, 512);
  if (B.size() != 512) return false;
  // A volume-header block stands before the first entry.
  if (B[156] == 'V' && FSize >= 1024) B = ReadUpTo(512, 512);
  if (B.size() != 512) return false;
  // The stored checksum is eight octal characters at bytes 148 to 155.
  const int64_t Stored = OctalToInt(std::string(reinterpret_cast<const char*>(B.data() + 148), 8));
  int64_t Sum = 0;
  // As the checksum requires, the checksum field counts as eight spaces and every other byte
  // counts at its value.
  for (size_t i = 0; i < 512; ++i) Sum += (i >= 148 && i < 156) ? ' ' : B[i];
  if (Stored != Sum) return false;
  R.ArcType = atTar;
  R.StartOffset = 1;
  return true;
}

// A Zip behind bytes that its offsets do not count (a stub put in front
// without adjusting them): the directory ends where the end record starts,
// which tells by how much every offset is short.
bool TDetector::ProbeShiftedZip(const TZipLocation& Loc) {
  // A Zip64 end record states both at 64 bits: compare before subtracting.
  const uint64_t Size = Loc.End.CentralDirSize, Offset = Loc.End.CentralDirOffset;
  // Gives up when the directory would start before byte 0 or no end-record position is known.
  if (Loc.EndOffset < 0 || Size > uint64_t(Loc.EndOffset)) return false;
  const int64_t Central = Loc.EndOffset - int64_t(Size);
  // A directory that lies where its offset says, or earlier, needs no shift.
  if (Offset >= uint64_t(Central)) return false;
  // For example, an end record at 10000 with a 500-byte directory puts the directory at 9500; a
  // stored offset of 9300 means a shift of 200.
  const int64_t Shift = Central - int64_t(Offset);
  TZipCentralHeader First;
  if (!ReadZipRecordAt(FStream, Central, First) || !First.Valid()) return false;
  // The first entry's local header, moved by the shift, must also be a valid record before the
  // shift is accepted.
  const int64_t Local = Shift + int64_t(First.LocalHeaderOffset);
  TZipLocalHeader Head;
  if (!ReadZipRecordAt(FStream, Local, Head) || !Head.Valid()) return false;
  R.Zip = Loc;
  R.Zip.Central = First;
  R.Zip.Local = Head;
  R.Flags = zfEndFound | zfLocalFound;
  SetStart(atZip, Local);
  return true;
}

// For the Zip types the lister reads central headers from StartOffset when
// zfCentralFound is set and local headers otherwise; keep the two in step.
void TDetector::SettleZipStart() {
  // Only atZip and atZipExe are adjusted here; Jar and multi-volume results keep their flags.
  if (R.ArcType != atZip && R.ArcType != atZipExe) return;
  uint32_t Sig = 0;
  // If the read fails, Sig stays 0 and the central flag is cleared.
  ReadU32(R.StartOffset, Sig);
  if (Sig == ZipCentralSig)
    R.Flags |= zfCentralFound;
  else
    R.Flags &= uint8_t(~zfCentralFound);
}

TDetectResult TDetector::Run() {
  // This stays as the result if any probe throws partway; DetectArcTypeStream catches the
  // exception.
  R.ArcType = atFileOpenErr;
  FSize = FStream.Size();
  R.ArchiveSize = FSize < 0 ? 0 : FSize;
  if (FSize < MinArchiveSize) {
    ProbeSmall();
    return R;
  }

  if (!CheckZipStart()) {
    // Drops whatever a failed Zip check left behind, keeping only the size.
    R = TDetectResult();
    R.ArchiveSize = FSize;
    const std::vector<uint8_t> Block = ReadUpTo(0, FirstLook);
    if (Block.size() < size_t(MinArchiveSize)) {
      R.ArcType = atFileOpenErr;
      return R;
    }
    // Block holds at least 20 bytes here, so both bytes can be read.
    if (Block[0] == 'M' && Block[1] == 'Z') {
      ProbeProgram(Block);
    } else {
      ProbePlain(Block);
      if (!IsKnownArcType(R.ArcType)) {
        // Unknown results get the one-based start at byte 0 before the fallbacks run.
        R.StartOffset = 1;
        if (FSpanned) {
          const TZipLocation Loc = FindZipEndRecord(FStream, FCmntBufSize);
          R.Zip = Loc;
          R.Flags = Loc.Flags;
          // On a spanned disk, an end record without the local-header flag or higher is still
          // taken as a multi-volume set.
          if (R.Flags < zfLocalFound) R.ArcType = atZipMV;
        }
        if (!IsKnownArcType(R.ArcType)) {
          if (AceMark(Block)) {
            R.ArcType = atACE;
          } else if (!ProbeUue() && !ProbeTar()) {
            const TZipLocation Loc = FindZipEndRecord(FStream, FCmntBufSize);
            if (Loc.Offset > 0) {
              TakeZip(Loc);
              SetStart(atZip, Loc.Offset);
            } else if (Loc.EndFound()) {
              // An end record whose offsets point nowhere usable may still describe a Zip behind
              // an uncounted stub.
              ProbeShiftedZip(Loc);
            }
          }
        }
      }
    }
  }
  SettleZipStart();
  return R;
}

}  // namespace

// A spanned-set disk is a removable drive whose volume label contains the marker "PKBACK# ".
bool IsSpannedDisk(const TDetectDrive& Drive) {
  return Drive.Removable && Drive.VolumeLabel.find("PKBACK# ") != std::string::npos;
}

// The four listed values are the failure or no-result states; every other type counts as known.
bool IsKnownArcType(TArcType T) { return T != atNA && T != atUnsupported && T != atFileOpenErr && T != atUnknown; }

bool IsZipArcType(TArcType T) { return T == atJar || T == atZip || T == atZipExe || T == atZipMV; }

// Compares the first four bytes, read little-endian, with known marks. Mode 1 gives the plain-file
// type and Mode 0 the in-program type; any other mode gives atNA. Flags is set only for the first
// mark and StartOffset only for the last, so callers must set both to 0 beforehand.
TArcType ArcTypeFromSignature(int Mode, uint32_t Signature, bool SpannedDisk, int64_t& StartOffset,
                              uint8_t& Flags) {
  const uint16_t L = uint16_t(Signature), H = uint16_t(Signature >> 16);
  auto ByMode = [Mode](TArcType Plain, TArcType InProgram) {
    return Mode == 1 ? Plain : Mode == 0 ? InProgram : atNA;
  };
  // This mark is taken as a Zip whose local header is present.
  if (L == 0x4B50 && H == 0x0807) {
    Flags = zfLocalFound;
    return SpannedDisk ? atZipMV : atZip;
  }
  // A central-header mark at the start counts only on a spanned disk.
  if (L == 0x4B50 && H == 0x0201) return SpannedDisk ? atZipMV : atNA;
  if (L == 0x4B50 && H == 0x3447) return atNA;
  if (L == 0x4B50) return ByMode(atZip, atZipExe);
  if (Signature == 0x4643534D) return ByMode(atCab, atUnsupported);
  if (Signature == 0x07054842) return ByMode(atBh, atBhExe);
  if (Signature == 0x8C655D13) return ByMode(atMsGZ, atUnsupported);
  if (L == 0x4148) return ByMode(atHa, atUnsupported);
  // "%!" (PostScript) is no gzip: the gzip walk does not take it either.
  if (L == 0x8B1F || L == 0x9D1F || L == 0x9E1F || L == 0xA01F || L == 0x1E1F) return ByMode(atGZip, atUnsupported);
  if (L == 0xEA60) return ByMode(atArj, atArjExe);
  if (L == 0x4F5A) return ByMode(atZoo, atUnsupported);
  if (H == 0x6C2D) return ByMode(atLha, atLhaExe);
  if (Signature == 0x21726152) return ByMode(atRar, atRarExe);
  if (L == 0x0A1A || L == 0x0B1A) return ByMode(atPak, atPakExe);
  // Types 1 and 2 are stored entries, 1 with the oldest, shorter header.
  if (L == 0x1E1A || L == 0x1F1A || L == 0x011A || L == 0x021A) return ByMode(atArc, atUnsupported);
  // ARC archives start with whatever method their first entry got: packed,
  // squeezed and the crunched variants as well as squashed.
  if ((L & 0xFF) == 0x1A && (L >> 8) >= 3 && (L >> 8) <= 9) return ByMode(atArc, atArcExe);
  if (L == 0x92B7 || L == 0xDFB7) {
    StartOffset = 7717;
    return atArcExe;
  }
  return atUnknown;
}

TDetectResult DetectArcTypeStream(TStream& Stream, const std::string& FileName, const TDetectDrive& Drive,
                                  int ZipCmntBufSize, TModuleStrings* Strings) {
  // Used only when the caller passes no Strings of its own.
  TStreamStrings Own(Stream);
  TDetectResult R;
  try {
    R = TDetector(Stream, Drive, ZipCmntBufSize, Strings ? *Strings : Own).Run();
  } catch (const std::exception&) {
    R = TDetectResult();
    R.ArcType = atFileOpenErr;
  }
  // A Zip whose file name has the Jar extension, compared without regard to case, is reported as a
  // Jar.
  if (R.ArcType == atZip && SameText(ExtractFileExt(FileName), ArcExtensions[ArcExtJarIndex])) R.ArcType = atJar;
  return R;
}

TDetectResult DetectArcType(const std::string& FileName, const TDetectDrive& Drive, int ZipCmntBufSize) {
  TDetectResult R;
  // An empty name returns the default result without trying to open anything.
  if (FileName.empty()) return R;
  R.ArcType = atFileOpenErr;
  std::unique_ptr<TFileStream> File;
  try {
    File = std::make_unique<TFileStream>(FileName, fmOpenRead | fmShareDenyNone);
  } catch (const std::exception&) {
    return R;
  }
  TFileStrings Strings(FileName);
  R = DetectArcTypeStream(*File, FileName, Drive, ZipCmntBufSize, &Strings);
  if (IsKnownArcType(R.ArcType)) {
    const int Age = FileAge(FileName);
    // When the file's age cannot be read, a fixed fallback date value is used; the date is set
    // only for a known type.
    R.ArchiveDate = Age == -1 ? 29221 : Age;
  }
  return R;
}
