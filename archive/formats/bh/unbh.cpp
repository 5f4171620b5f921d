/*
 * Extracts BH archives in two steps: SelectEntries walks the header chain and keeps the header
 * position of each entry the file specs include, adding up the run totals, and ExtractEntry then
 * reads each kept header again and writes its file. Stored and deflated entries go to the ZIP
 * decoder, LZH entries to the LZH decoder. An encrypted entry's password is checked against the
 * high byte of its CRC before anything is written. The run ends early on cancel, a failed header
 * read or the user's stop.
 */
#include "archive/formats/bh/unbh.h"

#include <algorithm>

#include "archive/core/arcutil.h"
#include "archive/core/zipcrypt.h"
#include "archive/formats/bh/bh_format.h"
#include "archive/formats/zip/unzip.h"

namespace {

// Only the header position is kept; ExtractEntry reads the header again.
struct TBhFileRec {
  uint64_t HeaderPos = 0;
};

bool IsDecodableMethod(uint8_t Method) { return Method == 0 || Method == 1 || Method == 2 || Method == 8; }

}  // namespace

TUnBH::TUnBH(TComponent* AOwner) : TUnBase(AOwner) {}

TUnBH::~TUnBH() = default;

void TUnBH::SelectEntries(TUntypedFileSource& Src, uint64_t Start) {
  RunTotal = RunRemaining = 0;
  MaxFileDate = 0;
  FoundList().Init(sizeof(TBhFileRec));
  const bool Pending = SpecsPending(*FileSpec(), 0);
  BhHeader H;
  int Err = 0;
  Timer().Pause();
  for (uint64_t Pos = Start; !Cancel && ReadBhHeader(Src, Pos, H, Err); Pos = H.NextPos) {
    if (!IsOemNameIncluded(H.FileName)) continue;
    FoundList().AddRec(TBhFileRec{H.Pos});
    RunTotal += H.UnpackedSize;
    if (H.DosTime > uint32_t(MaxFileDate)) MaxFileDate = int(H.DosTime);
    // With SpecsPending false, the walk ends after the first included entry.
    if (!Pending) break;
  }
  Timer().Resume();
  RunRemaining = RunTotal;
  // Another signature where a header should be is the archive's end.
  if (Err && Err != rdHeaderId) ReportError(ArchiveFile(), "", Err);
}

int64_t TUnBH::Decode(TUntypedFile& F, TUntypedFile& Out, const BhHeader& H, uint64_t DataPos) {
  if (!F.Seek(int64_t(DataPos))) RaiseError(ArchiveFile(), errSeek);
  const bool Encrypted = H.Encrypted();
  // Methods 0, 2 and 8 take the ZIP path, 2 as deflate, and the low three flag bits carry over.
  if (H.Method == 0 || H.Method == 2 || H.Method == 8) {
    TZipFileRec Rec;
    Rec.Flags = uint16_t(H.Flags & 7);
    Rec.Method = H.Method == 0 ? 0 : 8;
    Rec.PackedSize = H.PackedSize;
    Rec.UnpackedSize = H.UnpackedSize;
    Rec.Crc = H.Crc;
    return UnzipByMethod(*this, &F, &Out, Rec, FZip);
  }
  // DataPos is already past the encryption header, so its bytes are taken off the packed size,
  // never going below zero.
  const int64_t Packed = std::max<int64_t>(0, int64_t(H.PackedSize) - (Encrypted ? int64_t(ZipEncryptHeaderSize) : 0));
  return DecodeEntry(F, Out, Packed, H.UnpackedSize, Encrypted, 32, [&](TArcCodecIO& Io) {
    if (!FLzh) FLzh = std::make_unique<TLzhDecoder>();
    FLzh->Decode(Io, uint64_t(Packed), H.UnpackedSize, LzhLh5);
  });
}

bool TUnBH::ExtractEntry(TUntypedFile& F, TUntypedFileSource& Src, uint64_t HeaderPos) {
  if (Cancel) return false;
  StartEntry();
  BhHeader H;
  int Err = 0;
  if (!ReadBhHeader(Src, HeaderPos, H, Err)) {
    if (Err) ReportError(ArchiveFile(), "", Err);
    return false;
  }
  Entry.FileName = OemToAnsiStr(H.FileName);
  Entry.Encrypted = H.Encrypted();
  Entry.PackedSize = uint32_t(H.PackedSize);
  Entry.UnpackedSize = uint32_t(H.UnpackedSize);
  Entry.Ratio = uint8_t(CalcRatio(H.PackedSize, H.UnpackedSize));
  Entry.Crc = H.Crc;
  Entry.Method = H.Method;
  Entry.MethodName = CompressMethodToStr(H.Method, H.Flags);
  Entry.ExternalAttr = H.Attributes;
  Entry.Date = DosDateToDateTime(int(H.DosTime));
  // A name that may not be written skips this entry but not the run.
  if (!SetEntryFileName(H.FileName)) return true;

  bool Exists = false, Extract = false;
  if (!BeginEntry(Entry.Date, Exists, Extract)) return false;
  if (!Extract) {
    RunRemaining -= H.UnpackedSize;
    DoProgress(0, 0, RunRemaining, RunTotal);
    return true;
  }
  // Refused before any output exists, so that nothing is created or
  // emptied for it.
  if (!IsDecodableMethod(H.Method)) {
    ReportError(ReportName(), "", errBadMethod);
    RunRemaining -= H.UnpackedSize;
    EndEntry(false, false);
    return true;
  }
  uint64_t DataPos = H.DataPos;
  bool Passed = true;
  if (H.Encrypted() && H.PackedSize > 0) {
    uint8_t Crypt[ZipEncryptHeaderSize];
    // A packed size smaller than the encryption header, or a short read, means the header cannot
    // be there.
    if (H.PackedSize < ZipEncryptHeaderSize || Src.ReadAt(DataPos, Crypt, sizeof Crypt) != sizeof Crypt) {
      ReportError(ReportName(), "", errReadFile);
      EndEntry(false, false);
      return true;
    }
    // The check byte is the high byte of the stored CRC.
    const TPasswordResult Result = CheckPassword(Crypt, uint8_t(H.Crc >> 24));
    if (Result == TPasswordResult::prEndRun) return false;
    // A wrong password writes nothing: Decoded stays false and the entry ends as failed.
    Passed = Result == TPasswordResult::prPassed;
    DataPos += ZipEncryptHeaderSize;
  }
  bool Decoded = false;
  int64_t Produced = 0;
  if (Passed && !WriteEntry(H.Attributes, int(H.DosTime),
                            [&](TUntypedFile& Out) { Produced = Decode(F, Out, H, DataPos); }, Decoded))
    return false;
  // Data that ends short is a cut entry, not a CRC error: nothing of it is
  // kept.
  const bool Whole = Decoded && uint64_t(Produced) == H.UnpackedSize;
  if (Decoded && !Whole) ReportError(ReportName(), "", errReadFile);
  EndEntry(Whole && ~Crc32 == H.Crc, Whole);
  return true;
}

void TUnBH::ExtractArchive(TUntypedFile& ArcFile) {
  TUntypedFileSource Src(ArcFile, ArchiveSize);
  // StartOffset 0 and 1 both give position 0.
  SelectEntries(Src, uint64_t(std::max<int64_t>(StartOffset - 1, 0)));
  for (int i = 0; i < FoundList().Count(); ++i)
    if (!ExtractEntry(ArcFile, Src, FoundList().Rec<TBhFileRec>(i).HeaderPos)) return;
}
