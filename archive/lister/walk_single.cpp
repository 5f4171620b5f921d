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
  bool scanned = false;
  if (g.IsGzip) {
    E.Date = g.MTime ? UnixToLocalDateTime(g.MTime) : FileDate(ArchiveFile());
    E.Packed = int64_t(g.PackedSize);
    E.Crc = g.Crc;
    E.Encrypted = g.Encrypted;
    // The last four bytes give the size modulo 4 GiB when they are a
    // trailer. A Deflate stream gives at most 1,032 bytes for each of its
    // own, so a larger "size" is data of a file cut short, and no size.
    E.Unpacked = g.Method == 8 && uint64_t(g.UnpackedSize) > 1032 * g.PackedSize ? 0 : g.UnpackedSize;
    // Only the whole data tells a cut, damage, several members or a size
    // beyond 4 GiB: read when asked, with progress and the cancel flag.
    if (ReadWholeGzip && !g.Encrypted && !g.MultiPart) {
      const auto progress = [this](uint64_t done, uint64_t total) {
        ProcessMessages();
        if (Cancel) return false;
        const uint8_t percent = uint8_t(total ? done * 100 / total : 100);
        if (OnProgress) OnProgress(this, percent, percent);
        return !Cancel;
      };
      scanned = ScanGzip(*FFile, g, scan, progress);
    }
    if (scanned) E.Unpacked = int64_t(scan.Unpacked);
    if (scanned && (scan.Cut || scan.Damage)) E.Crc = 0;
    if (scanned && scan.Cut) E.Packed = ArchiveSize - int64_t(g.DataPos);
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
  if (scan.Damage == rdUnsupportedVersion)
    ReportCode(scan.Damage, "a further gzip member of " + Entry.FileName + " has reserved flags");
  else if (scan.Damage)
    ReportCode(scan.Damage, "the data of " + Entry.FileName + " is damaged");
  if (scan.Garbage) ReportCode(rdHeaderId, GzipGarbageText(Entry.FileName));
}
