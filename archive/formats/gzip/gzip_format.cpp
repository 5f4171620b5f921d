#include "archive/formats/gzip/gzip_format.h"

#include <algorithm>
#include <vector>

#include "archive/codecs/codec_error.h"
#include "archive/codecs/inflate.h"
#include "archive/core/bytes.h"
#include "archive/core/crc.h"

bool ReadGzipHeader(TArcSource& src, GzipHeader& out, int& err, uint64_t start) {
  out = GzipHeader();
  err = rdOk;
  uint64_t size = src.Size();
  uint8_t fixed[10];
  size_t got = start < size ? src.ReadAt(start, fixed, sizeof fixed) : 0;
  if (got < 2) {
    err = rdReadError;
    return false;
  }
  out.Signature = GetLE16(fixed);
  switch (out.Signature) {
    case GzipSignature:
    case GzipOldSignature:
      break;
    case CompressSignature:
      if (got < 3) {
        err = rdReadError;
        return false;
      }
      out.CompressFlags = fixed[2];
      out.DataPos = start + 3;
      out.PackedSize = size;
      return true;
    case LzhCompressSignature:
    case PackSignature:
      out.DataPos = start + 2;
      out.PackedSize = size;
      return true;
    default:
      err = rdHeaderId;
      return false;
  }

  out.IsGzip = true;
  // Fixed header and trailer at least; the variable parts must end before the
  // trailer.
  if (got < sizeof fixed || size - start < sizeof fixed + 8) {
    err = rdReadError;
    return false;
  }
  uint64_t limit = size - 8;
  out.Method = fixed[2];
  out.Flags = fixed[3];
  out.MTime = GetLE32(fixed + 4);
  out.ExtraFlags = fixed[8];
  out.Os = fixed[9];
  out.Encrypted = (out.Flags & GzipFlagEncrypted) != 0;
  bool old = out.Signature == GzipOldSignature;
  out.MultiPart = old && (out.Flags & GzipFlagMultiPart);
  out.HasHeaderCrc = !old && (out.Flags & GzipFlagHeaderCrc);

  uint64_t pos = start + sizeof fixed;
  uint8_t word[2];
  if (out.MultiPart) {
    if (pos + 2 > limit || !ReadExact(src, pos, word, 2)) {
      err = rdReadError;
      return false;
    }
    out.PartNumber = GetLE16(word);
    pos += 2;
  }
  if (out.Flags & GzipFlagExtra) {
    if (pos + 2 > limit || !ReadExact(src, pos, word, 2)) {
      err = rdReadError;
      return false;
    }
    uint64_t xlen = GetLE16(word);
    pos += 2;
    if (xlen > limit - pos) {
      err = rdReadError;
      return false;
    }
    pos += xlen;
  }
  if (out.Flags & GzipFlagName) {
    out.HasName = true;
    const uint64_t nameStart = pos;
    if (!ReadZString(src, pos, limit, GzipMaxName, out.FileName, pos)) {
      err = rdReadError;
      return false;
    }
    out.NameCut = pos - nameStart - 1 > GzipMaxName;
  }
  if (out.Flags & GzipFlagComment) {
    std::string comment;
    if (!ReadZString(src, pos, limit, 0, comment, pos)) {
      err = rdReadError;
      return false;
    }
  }
  if (out.HasHeaderCrc) {
    if (pos + 2 > limit || !ReadExact(src, pos, word, 2)) {
      err = rdReadError;
      return false;
    }
    out.HeaderCrc = GetLE16(word);
    // The header before it is bounded by the file; checked in pieces.
    uint32_t crc = 0xFFFFFFFF;
    std::vector<uint8_t> buf;
    for (uint64_t at = start; at < pos;) {
      buf = ReadUpTo(src, at, size_t(std::min<uint64_t>(65536, pos - at)));
      if (buf.empty()) {
        err = rdReadError;
        return false;
      }
      Crc32Block(buf.data(), buf.size(), crc);
      at += buf.size();
    }
    if (uint16_t(~crc) != out.HeaderCrc) {
      err = rdHeaderCrc;
      return false;
    }
    pos += 2;
  }
  out.DataPos = pos;
  out.PackedSize = limit - pos;
  uint8_t trailer[8];
  if (!ReadExact(src, limit, trailer, 8)) {
    err = rdReadError;
    return false;
  }
  out.Crc = GetLE32(trailer);
  out.UnpackedSize = GetLE32(trailer + 4);
  return true;
}

namespace {

// The inflater reads ahead of its stream's end by at most its input buffer;
// a member's trailer is looked for that far back from where it stopped.
constexpr uint64_t kTrailerSearch = uint64_t(1) << 17;

class TScanIO : public TCodecIO {
 public:
  TScanIO(TArcSource& Src, uint64_t Pos) : FSrc(Src), Pos(Pos) {}
  size_t ReadPacked(uint8_t* Buf, size_t Count) override {
    const size_t N = FSrc.ReadAt(Pos, Buf, Count);
    Pos += N;
    return N;
  }
  void WriteUnpacked(const uint8_t* Buf, size_t Count) override {
    Crc32Block(Buf, Count, Crc);
    Out += Count;
  }
  TArcSource& FSrc;
  uint64_t Pos;
  uint64_t Out = 0;
  uint32_t Crc = 0xFFFFFFFFu;
};

}  // namespace

bool ScanGzip(TArcSource& src, const GzipHeader& first, GzipScan& out) {
  out = GzipScan();
  const uint64_t size = src.Size();
  GzipHeader h = first;
  // Every member's data lies before the last trailer: a stream that wants
  // more was cut short.
  const uint64_t limit = size >= 8 ? size - 8 : 0;
  for (;;) {
    if (!h.IsGzip || h.Method != 8 || h.DataPos > limit) return false;
    TScanIO io(src, h.DataPos);
    try {
      Inflate(io, limit - h.DataPos);
    } catch (const ECodecError&) {
      out.Unpacked += io.Out;
      out.Cut = io.Pos >= limit;
      return out.Cut;
    }
    out.Unpacked += io.Out;
    uint8_t want[8];
    PutLE32(want, ~io.Crc);
    PutLE32(want + 4, uint32_t(io.Out));
    const uint64_t lo = std::max(h.DataPos, io.Pos > kTrailerSearch ? io.Pos - kTrailerSearch : 0);
    std::vector<uint8_t> buf(size_t(std::min(size, io.Pos + 8) - lo));
    buf.resize(src.ReadAt(lo, buf.data(), buf.size()));
    uint64_t next = 0;
    for (size_t i = 0; i + 8 <= buf.size() && !next; ++i)
      if (std::equal(want, want + 8, buf.data() + i)) next = lo + i + 8;
    if (!next) return false;
    // Bytes after the last member that start no member are ignored, as
    // gzip ignores them.
    int err = 0;
    if (next >= size || !ReadGzipHeader(src, h, err, next) || !h.IsGzip) return true;
  }
}
