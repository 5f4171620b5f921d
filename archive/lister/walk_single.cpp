// Walks of the one-entry types: the gzip family and uuencoded files.
#include <algorithm>

#include "archive/codecs/codec_error.h"
#include "archive/codecs/lzw.h"
#include "archive/core/arc_source.h"
#include "archive/core/arcerrors.h"
#include "archive/core/arcutil.h"
#include "archive/core/bytes.h"
#include "archive/formats/gzip/gzip_format.h"
#include "archive/formats/uue/uue_format.h"
#include "archive/lister/arclister.h"
#include "archive/lister/walk_util.h"
#include "framework/core/prompts.h"

using namespace lister;

namespace {

TDateTime FileDate(const std::string& Name) {
  int age = FileAge(Name);
  return DosDateTime(age < 0 ? 0 : uint32_t(age));
}

// The bytes a compress (.Z) file unpacks to, which it does not store: the
// file decoded once with the output only counted; -1 when it does not
// decode.
int64_t CompressUnpackedSize(TArcSource& Src) {
  class TCountIO : public TCodecIO {
   public:
    explicit TCountIO(TArcSource& S) : FSrc(S) {}
    size_t ReadPacked(uint8_t* Buf, size_t Count) override {
      const size_t N = FSrc.ReadAt(FPos, Buf, Count);
      FPos += N;
      return N;
    }
    void WriteUnpacked(const uint8_t*, size_t Count) override { Written += int64_t(Count); }
    int64_t Written = 0;

   private:
    TArcSource& FSrc;
    uint64_t FPos = 0;
  } Io(Src);
  try {
    TLzwDecoder Decoder;
    Decoder.Decompress(Io, Src.Size());
  } catch (const ECodecError&) {
    return -1;
  }
  return Io.Written;
}

}  // namespace

void TArcLister::PrepareUue() {
  FHeaderSize = 0;
  UueBegin u;
  int err = 0;
  if (!FindUueBegin(*FFile, uint64_t(FHeaderOffset - 1), UueListerScan, u, err)) return;
  TFound E;
  E.Name = u.FileName;
  E.Date = FileDate(ArchiveFile());
  E.Packed = ArchiveSize;
  E.Unpacked = int64_t(UueDecodedSize(*FFile, u));
  E.NoMethodName = true;
  E.InternalAttr = 32;
  E.ExternalAttr = 32;
  Report(E, 0, frAlways);
}

void TArcLister::StepGzip() {
  EndWalk();
  GzipHeader g;
  int err = 0;
  if (!ReadGzipHeader(*FFile, g, err)) {
    if (err == rdHeaderId) return;
    if (err == rdReadError)
      RaiseCode(errUnexpectedEnd, g.DataPos ? GzipDataCutText(GzipEntryName(g, ArchiveFile())) : GzipHeaderCutText());
    if (err == rdUnsupportedVersion) RaiseCode(err, GzipReservedFlagsText(g.Flags));
    RaiseCode(err ? err : errBadHeader);
  }
  const std::vector<uint8_t> fixed = ReadUpTo(0, 10);
  TFound E;
  const uint16_t sig = g.Signature;
  if (g.HasName) {
    E.Name = g.FileName;
  } else {
    std::string base = ExtractFileName(ArchiveFile());
    size_t dot = base.rfind('.');
    E.Name = dot == std::string::npos ? base : base.substr(0, dot);
  }
  GzipScan scan;
  bool scanned = false, quiet = false;
  if (g.IsGzip) {
    E.Date = g.MTime ? UnixToLocalDateTime(g.MTime) : FileDate(ArchiveFile());
    E.Encrypted = g.Encrypted;
    // Only the whole data tells a cut, damage, several members or a size
    // beyond 4 GiB: read when asked, with progress and the cancel flag.
    // Otherwise its start is read quietly, which costs little: a short file
    // is read whole so, and a long one's start tells how its data packs.
    const bool decodable = !g.Encrypted && !g.MultiPart && g.Method == 8;
    if (ReadWholeGzip && decodable) {
      const auto progress = [this](uint64_t done, uint64_t total) {
        ProcessMessages();
        if (Cancel) return false;
        const uint8_t percent = uint8_t(total ? done * 100 / total : 100);
        if (OnProgress) OnProgress(this, percent, percent);
        return !Cancel;
      };
      scanned = ScanGzip(*FFile, g, scan, progress);
    } else if (decodable && GzipOpenRead > 0) {
      const uint64_t from = g.DataPos, limit = GzipOpenRead;
      quiet = ScanGzip(*FFile, g, scan, [this, from, limit](uint64_t at, uint64_t) {
        return !Cancel && at - from < limit;
      }, uint64_t(64) << 20);
    }
    if (scanned || quiet) {
      // The data's CRC holding, a wrong size in the trailer is the one fault.
      const bool whole = !scan.Cut && (!scan.Damage || scan.LengthOnly);
      E.Packed = int64_t(g.PackedSize);
      E.Crc = whole ? g.Crc : 0;
      E.Unpacked = int64_t(scan.Unpacked);
      E.UnpackedUnknown = !whole;
      if (scan.Cut) E.Packed = ArchiveSize - int64_t(g.DataPos);
      if (!whole && quiet) E.Unpacked = 0;
    } else {
      // The last eight bytes give the size modulo 4 GiB where they can be a
      // trailer; bytes they cannot be (a file cut short, padding, other
      // bytes) give no size at all, never another one.
      uint32_t crc = 0, stated = 0;
      uint64_t packed = g.PackedSize;
      const double head = scan.Read > 0 && scan.Unpacked > 0 ? double(scan.Unpacked) / double(scan.Read) : 0;
      E.UnpackedUnknown = !GzipTrailerSize(*FFile, g, head, crc, stated, packed);
      E.Packed = int64_t(packed);
      E.Crc = E.UnpackedUnknown ? 0 : crc;
      E.Unpacked = E.UnpackedUnknown ? 0 : stated;
    }
  } else {
    // No stored size and no checksum: the whole file stands for both sizes,
    // as when it is extracted, except that a compress file's size is
    // learnt by decoding it (0 when it does not decode).
    E.Packed = E.Unpacked = ArchiveSize;
    if (sig == CompressSignature) E.Unpacked = std::max<int64_t>(CompressUnpackedSize(*FFile), 0);
    E.Date = sig == CompressSignature ? FileDate(ArchiveFile())
                                      : UnixToLocalDateTime(fixed.size() >= 8 ? GetLE32(fixed.data() + 4) : 0);
  }
  int attr = FileGetAttr(ArchiveFile());
  E.ExternalAttr = attr == 0x80 || attr < 0 ? 0 : attr;
  E.SetInternalAttr = false;
  E.Method = fixed.size() >= 3 ? fixed[2] : 0;
  E.Signature = sig;
  if (sig == CompressSignature) E.NameMethod = 144;
  Report(E, FHeaderOffset - 1, frAlways);
  if (!scanned) return;
  if (scan.Cut)
    ReportCode(errUnexpectedEnd,
               scan.HeaderCut ? GzipLaterHeaderCutText(Entry.FileName) : GzipDataCutText(Entry.FileName));
  if (scan.Damage == rdUnsupportedVersion || scan.Damage == rdHeaderCrc || scan.Damage == errBadMethod)
    ReportCode(scan.Damage, GzipRefusedMemberText(scan.Damage, scan.RefusedFlags, Entry.FileName));
  else if (scan.LengthOnly)
    ReportCode(errSizeDiffers, GzipLengthText(Entry.FileName));
  else if (scan.Damage)
    ReportCode(scan.Damage, "the data of " + Entry.FileName + " is damaged");
  if (scan.Garbage) ReportCode(rdHeaderId, GzipGarbageText(Entry.FileName));
}
