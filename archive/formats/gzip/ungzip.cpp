#include "archive/formats/gzip/ungzip.h"

#include <algorithm>
#include <new>
#include <vector>

#include "archive/codecs/codec_error.h"
#include "archive/codecs/inflate.h"
#include "archive/codecs/lzw.h"
#include "archive/core/arcerrors.h"
#include "archive/core/arcutil.h"
#include "archive/core/bytes.h"
#include "archive/formats/gzip/gzip_format.h"

namespace {

constexpr int errMultiPart = 25262;

// Reads a member's data straight from the file and drops the output.
class TProbeIO : public TCodecIO {
 public:
  explicit TProbeIO(TUntypedFile& F) : FFile(F) {}
  size_t ReadPacked(uint8_t* Buf, size_t Count) override {
    const size_t N = FFile.Read(Buf, Count);
    FFile.IOResult();
    return N;
  }
  void WriteUnpacked(const uint8_t*, size_t) override {}

 private:
  TUntypedFile& FFile;
};

// A compress header's checks are the decoder's own: run over the header
// alone, which yields no output, it raises what the whole file would.
int CompressHeaderError(TLzwDecoder& Decoder, TUntypedFile& F) {
  if (!F.Seek(0)) return errSeek;
  TProbeIO Io(F);
  try {
    Decoder.Decompress(Io, 3);
  } catch (const ECodecError& E) {
    return E.Code;
  }
  return 0;
}

}  // namespace

bool IsGzipWarning(const TObject* Reporter, int Code) {
  const auto* G = dynamic_cast<const TUnGZIP*>(Reporter);
  return G && Code == errHeaderId && G->IgnoredTrailingBytes();
}

TUnGZIP::TUnGZIP(TComponent* AOwner) : TUnBase(AOwner) {}

TUnGZIP::~TUnGZIP() { SetUnTar(nullptr); }

void TUnGZIP::SetUnTar(TUnTAR* Value) {
  if (FUnTar == Value) return;
  if (FUnTar) FUnTar->RemoveFreeNotification(this);
  FUnTar = Value;
  if (FUnTar) FUnTar->FreeNotification(this);
}

void TUnGZIP::Notification(TComponent* AComponent, TOperation Operation) {
  TUnBase::Notification(AComponent, Operation);
  if (Operation == opRemove && AComponent && AComponent == FUnTar) FUnTar = nullptr;
}

int64_t TUnGZIP::DecodeMember(TUntypedFile& F, TUntypedFile& Out, uint8_t Method, int64_t DataPos) {
  // A Deflate stream may run on to the file's end, as gzip reads it: only a
  // stream that wants more than the file holds was cut short, while damage
  // shows in its bits or in the trailer that follows its end. Stored data,
  // which has no end of its own, runs up to the file's trailer.
  const int64_t Limit = Method == 0 ? ArchiveSize - 8 : ArchiveSize;
  if (DataPos > Limit || !F.Seek(DataPos)) RaiseError(ArchiveFile(), errSeek);
  Crc32 = 0xFFFFFFFFu;
  TArcCodecIO Io(*this, &F, nullptr, &Out, nullptr);
  Io.PackedLeft = Limit - DataPos;
  Io.ReadCrcWidth = 0;
  Io.WriteCrcWidth = 32;
  Io.FileSize = RunTotal;
  Io.FileDone = RunTotal - RunRemaining;
  Io.ArchiveTotal = RunTotal;
  Io.ArchiveRemaining = RunRemaining;
  const int64_t Start = Io.PackedLeft, Done = Io.FileDone;
  int64_t Used = Start;
  RunDecoder(Io, [&] {
    try {
      if (Method == 8)
        Used = int64_t(FInflate.Decode(Io, uint64_t(Start)));
      else if (Method == 0)
        StoreCopy(Io, Start);
      else
        RaiseError(ReportName(), errBadMethod);
    } catch (const ECodecError& E) {
      if (E.Code != kErrUnexpectedEnd) throw;
      FEndedEarly = true;
    }
  });
  if (FEndedEarly) return -1;
  const uint32_t Crc = ~Crc32;
  const uint32_t Size = uint32_t(Io.FileDone - Done);
  RunDone = Io.FileDone;
  // The trailer follows the stream's last byte; anything between them is
  // damage, which the trailer's check then tells.
  const int64_t TrailerPos = DataPos + Used;
  if (ArchiveSize - TrailerPos < 8) {
    FEndedEarly = true;
    return -1;
  }
  uint8_t Trailer[8];
  if (!F.Seek(TrailerPos) || F.Read(Trailer, 8) != 8) {
    F.IOResult();
    return -1;
  }
  FLengthOnly = GetLE32(Trailer) == Crc && GetLE32(Trailer + 4) != Size;
  return GetLE32(Trailer) == Crc && GetLE32(Trailer + 4) == Size ? TrailerPos + 8 : -1;
}

void TUnGZIP::DecodeCompressMember(TUntypedFile& F, TUntypedFile& Out, int64_t Start) {
  if (!F.Seek(Start)) RaiseError(ArchiveFile(), errSeek);
  TArcCodecIO Io(*this, &F, nullptr, &Out, nullptr);
  Io.PackedLeft = ArchiveSize - Start;
  Io.ReadCrcWidth = 0;
  Io.WriteCrcWidth = 32;
  Io.FileSize = RunTotal;
  Io.FileDone = RunDone;
  Io.ArchiveTotal = RunTotal;
  Io.ArchiveRemaining = RunRemaining;
  RunDecoder(Io, [&] { FLzw.Decompress(Io, uint64_t(ArchiveSize - Start)); });
}

void TUnGZIP::DecodeGzip(TUntypedFile& F, TUntypedFile& Out, const GzipHeader& First, bool& Pass) {
  TUntypedFileSource Src(F, ArchiveSize);
  uint8_t Method = First.Method;
  int64_t DataPos = int64_t(First.DataPos);
  for (;;) {
    const int64_t Next = DecodeMember(F, Out, Method, DataPos);
    if (Next < 0) {
      Pass = false;
      return;
    }
    // Members written one after the other make one file (RFC 1952); what
    // may follow the last one is taken as gzip takes it.
    GzipHeader H;
    int Err = 0;
    switch (GzipAfterMember(Src, uint64_t(Next), H, Err)) {
      case TGzipAfter::Member: break;
      case TGzipAfter::Cut:
        // The members before it are whole.
        FEndedEarly = true;
        FHeaderCut = H.DataPos == 0;
        Pass = false;
        return;
      case TGzipAfter::Garbage: FGarbage = true; return;
      case TGzipAfter::Refused:
        // One fault of the one entry, whose output is not whole without it.
        RaiseError(ReportName(), Err, GzipRefusedMemberText(Err, H.Flags, ShownEntryName()));
        return;
      case TGzipAfter::Compress:
        // As gzip reads it: its codes run to the file's end, and its output
        // follows the members before it. It has no check of its own.
        DecodeCompressMember(F, Out, Next);
        return;
      default: return;
    }
    if (H.MultiPart) RaiseError(ReportName(), errMultiPart);
    if (H.Encrypted) RaiseError(ReportName(), errPasswordProtected);
    Method = H.Method;
    DataPos = int64_t(H.DataPos);
  }
}

void TUnGZIP::ExtractArchive(TUntypedFile& ArcFile) {
  FEndedEarly = FHeaderCut = FGarbage = FLengthOnly = false;
  RunDone = 0;
  TUntypedFileSource Src(ArcFile, ArchiveSize);
  GzipHeader H;
  int Err = 0;
  if (!ReadGzipHeader(Src, H, Err)) {
    if (Err == rdReadError) {
      FEndedEarly = true;
      RaiseError(ArchiveFile(), errUnexpectedEnd,
                 H.DataPos ? GzipDataCutText(OemToAnsiStr(GzipEntryName(H, ArchiveFile()))) : GzipHeaderCutText());
    }
    if (Err == rdUnsupportedVersion)
      RaiseError(ArchiveFile(), Err, GzipReservedFlagsText(H.Flags));
    RaiseError(ArchiveFile(), Err == rdHeaderCrc ? errHeaderCrc : Err == rdHeaderId ? errHeaderId : errReadFile);
  }
  const bool Compress = H.Signature == CompressSignature;
  if (!H.IsGzip && !Compress) {
    ReportError(ArchiveFile(), "", errBadMethod);
    return;
  }

  StartEntry();
  const std::string Stored = GzipEntryName(H, ArchiveFile());
  Entry.FileName = OemToAnsiStr(Stored);
  Entry.Encrypted = H.Encrypted;
  Entry.Method = H.IsGzip ? H.Method : 0;
  Entry.MethodName = H.IsGzip ? CompressMethodToStr(H.Method) : "LZW";
  Entry.ExternalAttr = faArchive;
  if (H.IsGzip) {
    Entry.Crc = H.Crc;
    Entry.PackedSize = uint32_t(std::min<uint64_t>(H.PackedSize, UINT32_MAX));
    Entry.UnpackedSize = H.UnpackedSize;
    Entry.Date = H.MTime ? UnixToLocalDateTime(H.MTime) : Now();
    RunTotal = H.UnpackedSize;
  } else {
    Entry.Crc = 0;
    Entry.PackedSize = Entry.UnpackedSize = uint32_t(std::min<int64_t>(ArchiveSize, UINT32_MAX));
    Entry.Date = Now();
    RunTotal = ArchiveSize;
  }
  RunRemaining = RunTotal;
  const int DosDate = DateTimeToFileDate(Entry.Date);
  MaxFileDate = DosDate;
  // Cut, the name would be another file's.
  if (H.NameCut) {
    ReportError(Entry.FileName, "", errBadFileName);
    return;
  }
  // A stored name that is empty names no file: the archive's own name
  // would be a guess, and the file is the archive's only content.
  if (H.HasName && H.FileName.empty()) {
    ReportError(ArchiveFile(), "", errBadFileName);
    return;
  }
  if (!SetEntryFileName(Stored)) return;

  bool Exists = false, Extract = false;
  if (!BeginEntry(Entry.Date, Exists, Extract) || !Extract) return;
  if (H.MultiPart) RaiseError(ReportName(), errMultiPart);
  if (H.Encrypted) RaiseError(ReportName(), errPasswordProtected);
  // Refused before any output exists, so that nothing is created or emptied
  // for it.
  const int Refusal = Compress ? CompressHeaderError(FLzw, ArcFile)
                               : H.Method != 0 && H.Method != 8 ? int(errBadMethod) : 0;
  if (Refusal) {
    ReportError(ReportName(), "", Refusal);
    EndEntry(false, false);
    return;
  }

  bool Decoded = false, Pass = true;
  const auto Write = [&](TUntypedFile& Out) {
    if (!Compress) {
      DecodeGzip(ArcFile, Out, H, Pass);
      return;
    }
    if (!ArcFile.Seek(0)) RaiseError(ArchiveFile(), errSeek);
    DecodeEntry(ArcFile, Out, ArchiveSize, RunTotal, false, 32,
                [&](TArcCodecIO& Io) { FLzw.Decompress(Io, uint64_t(ArchiveSize)); });
  };
  if (!WriteEntry(faArchive, DosDate, Write, Decoded)) return;
  Pass = Pass && Decoded;
  if (FEndedEarly) {
    ReportError(ReportName(), FHeaderCut ? GzipLaterHeaderCutText(Entry.FileName) : GzipDataCutText(Entry.FileName),
                errUnexpectedEnd);
    Decoded = Pass = Decoded && KeepsCutData;
  } else if (!Pass && Decoded && KeepsCutData) {
    // Only a cut file's data is worth keeping: a damaged one's goes, and is
    // told as damaged here, as it is not told below once dropped.
    if (FLengthOnly) ReportError(ReportName(), GzipLengthText(ShownEntryName()), errSizeDiffers);
    else if (!OnEnd) ReportError(ReportName(), "", errCrcCheck);
    Decoded = false;
  }
  // The data holds its CRC: only the stated length is wrong, told as that.
  const bool Told = !Pass && Decoded && FLengthOnly;
  if (Told) ReportError(ReportName(), GzipLengthText(ShownEntryName()), errSizeDiffers);
  // The data is whole and kept; what follows it is only told.
  if (FGarbage) ReportError(ReportName(), GzipGarbageText(Entry.FileName), errHeaderId);
  EndEntry(Pass, Decoded, Told);
  if (Pass && FUnTar && OutputMode == omFile) RunUnTar();
}

void TUnGZIP::RunUnTar() {
  TUnTAR& T = *FUnTar;
  T.SetArchiveFile(OutFileName);
  if (T.ArcType() != atTar) return;
  T.UseStoredDirs = true;
  T.SetExtractDir(ExtractDir());
  T.SetFileSpec(FileSpec());
  T.Extract();
  SetCurrentArcComponent(this);
}
