#include "archive/formats/gzip/gzip_format.h"

#include <algorithm>
#include <vector>

#include "archive/codecs/codec_error.h"
#include "archive/codecs/inflate.h"
#include "archive/codecs/lzw.h"
#include "archive/core/arcutil.h"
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
  if (got < sizeof fixed) {
    err = rdReadError;
    return false;
  }
  const uint64_t limit = size;
  out.Method = fixed[2];
  out.Flags = fixed[3];
  out.MTime = GetLE32(fixed + 4);
  out.ExtraFlags = fixed[8];
  out.Os = fixed[9];
  if (out.Flags & GzipFlagsReserved) {
    err = rdUnsupportedVersion;
    return false;
  }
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
    // A file that ends before a trailer is cut, whatever these two bytes are.
    if (size - (pos + 2) < 8) {
      out.DataPos = pos + 2;
      err = rdReadError;
      return false;
    }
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
  // No room for a trailer after it: the file ends inside the data.
  if (size - pos < 8) {
    err = rdReadError;
    return false;
  }
  out.PackedSize = size - 8 - pos;
  uint8_t trailer[8];
  if (!ReadExact(src, size - 8, trailer, 8)) {
    err = rdReadError;
    return false;
  }
  out.Crc = GetLE32(trailer);
  out.UnpackedSize = GetLE32(trailer + 4);
  return true;
}

namespace {

bool ZerosToEnd(TArcSource& src, uint64_t at) {
  uint8_t buf[4096];
  for (const uint64_t size = src.Size(); at < size;) {
    const size_t got = src.ReadAt(at, buf, size_t(std::min<uint64_t>(sizeof buf, size - at)));
    if (got == 0) return false;
    if (std::any_of(buf, buf + got, [](uint8_t b) { return b != 0; })) return false;
    at += got;
  }
  return true;
}

}  // namespace

TGzipAfter GzipAfterMember(TArcSource& src, uint64_t at, GzipHeader& next, int& err) {
  err = rdOk;
  if (at >= src.Size()) return TGzipAfter::End;
  if (ZerosToEnd(src, at)) return TGzipAfter::Padding;
  if (ReadGzipHeader(src, next, err, at)) {
    if (next.IsGzip) return TGzipAfter::Member;
    if (next.Signature == CompressSignature) return TGzipAfter::Compress;
    // gzip reads these as members too: never taken for ignored bytes.
    err = 25326;
    return TGzipAfter::Refused;
  }
  if (err == rdReadError) {
    uint8_t sig[2];
    const size_t got = src.ReadAt(at, sig, sizeof sig);
    const bool started = got == 1 ? sig[0] == 0x1F
                                  : got == 2 && (GetLE16(sig) == GzipSignature || GetLE16(sig) == GzipOldSignature);
    if (started) return TGzipAfter::Cut;
  }
  if (err == rdHeaderCrc || err == rdUnsupportedVersion) return TGzipAfter::Refused;
  err = rdOk;
  return TGzipAfter::Garbage;
}

std::string GzipEntryName(const GzipHeader& H, const std::string& Archive) {
  if (H.HasName && !H.FileName.empty()) return H.FileName;
  const std::string Name = ExtractFileName(Archive);
  return Name.substr(0, ExtDotOffset(Name));
}

std::string GzipHeaderCutText() { return "the archive ends inside the gzip header"; }

std::string GzipLaterHeaderCutText(const std::string& Name) {
  return "the archive ends inside the header of a further gzip member, after the whole data of " + Name;
}

std::string GzipDataCutText(const std::string& Name) { return "the archive ends inside the data of " + Name; }

std::string GzipReservedFlagsText(uint8_t Flags) {
  static const char Hex[] = "0123456789ABCDEF";
  const unsigned Bits = Flags & GzipFlagsReserved;
  return std::string("gzip flags 0x") + Hex[Bits >> 4] + Hex[Bits & 15] + " are reserved";
}

std::string GzipGarbageText(const std::string& Name) {
  return "the bytes after the data of " + Name + " start no gzip member and were ignored";
}

std::string GzipRefusedMemberText(int Err, uint8_t Flags, const std::string& Name) {
  const std::string Where = "a further gzip member, after the whole data of " + Name;
  if (Err == rdUnsupportedVersion) return GzipReservedFlagsText(Flags) + " in " + Where;
  if (Err == rdHeaderCrc) return "the header of " + Where + ", fails its check";
  return Where + ", is packed in a way this reader does not read";
}

std::string GzipLengthText(const std::string& Name) {
  return "the data of " + Name + " matches its CRC, but not the size its trailer states";
}

namespace {

// How well a Deflate stream of Packed bytes fits Size bytes (modulo 4 GiB)
// with the CRC Crc: 0 when it cannot give them (more than 1,032 bytes for
// each packed one; fewer than an eighth of the packed bytes, less the
// little block headers take, as even flushes and fixed codes do not grow
// data more; no data has no CRC but 0); 1 when few streams pack so; 2 when
// it packs as compressors do (at most 200 to 1, and grown by no more than
// stored blocks grow it).
int TrailerFit(uint32_t Crc, uint32_t Size, uint64_t Packed, uint8_t Method) {
  if (Size == 0 && Crc != 0) return 0;
  if (Method != 8) return 2;
  if (Packed < 2) return 0;
  if (Size == 0) return Packed <= 16 ? 2 : 0;
  if (Packed <= (uint64_t(1) << 32) / 1032 && Size > 1032 * Packed) return 0;
  // At least 4 GiB: what the trailer holds is not the size.
  if (Packed > 128 && (Packed - 128) / 8 >= (uint64_t(1) << 32)) return 0;
  if (Packed > 8 * uint64_t(Size) + 128) return 0;
  const bool Typical = Packed <= uint64_t(Size) + Size / 1000 + 64 &&
                       (Packed > (uint64_t(1) << 32) / 200 || Size <= 200 * Packed);
  return Typical ? 2 : 1;
}

// Where the run of zero bytes that ends the file starts; fails when the run
// is longer than any padding (the file's data is zeros, or it is no gzip).
bool ZeroRunStart(TArcSource& src, uint64_t From, uint64_t& At) {
  constexpr uint64_t MaxPadding = 1 << 20;
  uint8_t buf[4096];
  At = src.Size();
  while (At > From) {
    const size_t n = size_t(std::min<uint64_t>(sizeof buf, At - From));
    if (!ReadExact(src, At - n, buf, n)) return false;
    size_t k = n;
    while (k > 0 && buf[k - 1] == 0) --k;
    At -= n - k;
    if (k > 0) return true;
    if (src.Size() - At > MaxPadding) return false;
  }
  return true;
}

}  // namespace

bool GzipTrailerSize(TArcSource& src, const GzipHeader& h, double HeadRatio, uint32_t& Crc, uint32_t& Size,
                     uint64_t& Packed) {
  const uint64_t size = src.Size();
  const auto Fit = [&](uint64_t End, uint32_t& C, uint32_t& S) {
    uint8_t t[8];
    if (End < h.DataPos + 8 || !ReadExact(src, End - 8, t, 8)) return 0;
    C = GetLE32(t);
    S = GetLE32(t + 4);
    const uint64_t P = End - 8 - h.DataPos;
    const int F = TrailerFit(C, S, P, h.Method);
    if (F == 0 || HeadRatio <= 0 || P == 0) return F;
    const double Ratio = double(S) / double(P);
    return Ratio <= HeadRatio * 8 && Ratio * 8 >= HeadRatio ? 2 : 0;
  };
  const auto Take = [&](uint64_t End, uint32_t C, uint32_t S) {
    Crc = C;
    Size = S;
    Packed = End - 8 - h.DataPos;
    return true;
  };
  uint32_t C = 0, S = 0;
  const int AtEnd = Fit(size, C, S);
  if (AtEnd == 2) return Take(size, C, S);
  // Zero bytes after the trailer pad the file; the trailer's own last bytes
  // may be zeros too, so each place up to eight bytes into the run is one
  // it may end at. The place whose size fits best is taken, when no other
  // fits as well.
  uint64_t Zero = size;
  if (!ZeroRunStart(src, h.DataPos, Zero)) return false;
  int Best = AtEnd, Count = AtEnd ? 1 : 0;
  uint64_t BestEnd = size;
  uint32_t BestC = C, BestS = S;
  for (uint64_t End = Zero; End < size && End <= Zero + 8; ++End) {
    const int F = Fit(End, C, S);
    if (F == 0 || F < Best) continue;
    if (F > Best) {
      Best = F;
      Count = 0;
    }
    ++Count;
    BestEnd = End;
    BestC = C;
    BestS = S;
  }
  return Count == 1 && Take(BestEnd, BestC, BestS);
}

namespace {

struct TScanStopped {};

class TScanIO : public TCodecIO {
 public:
  TScanIO(TArcSource& Src, uint64_t Pos, const std::function<bool(uint64_t, uint64_t)>& Progress, uint64_t Left)
      : FSrc(Src), FProgress(Progress), Pos(Pos), Left(Left) {}
  size_t ReadPacked(uint8_t* Buf, size_t Count) override {
    if (FProgress && !FProgress(Pos, FSrc.Size())) throw TScanStopped();
    const size_t N = FSrc.ReadAt(Pos, Buf, Count);
    Pos += N;
    return N;
  }
  void WriteUnpacked(const uint8_t* Buf, size_t Count) override {
    if (Count > Left) throw TScanStopped();
    Left -= Count;
    Crc32Block(Buf, Count, Crc);
    Out += Count;
  }
  TArcSource& FSrc;
  const std::function<bool(uint64_t, uint64_t)>& FProgress;
  uint64_t Pos;
  uint64_t Left;  // output allowed before the scan stops
  uint64_t Out = 0;
  uint32_t Crc = 0xFFFFFFFFu;
};

}  // namespace

bool ScanGzip(TArcSource& src, const GzipHeader& first, GzipScan& out,
              const std::function<bool(uint64_t Done, uint64_t Total)>& Progress, uint64_t OutputLimit) {
  out = GzipScan();
  const uint64_t size = src.Size();
  GzipHeader h = first;
  TInflateDecoder decoder;
  for (;;) {
    if (!h.IsGzip || h.Method != 8 || h.DataPos > size) return false;
    // The stream may run on to the file's end, as the extractor reads it.
    TScanIO io(src, h.DataPos, Progress, OutputLimit - out.Unpacked);
    uint64_t used = 0;
    try {
      used = decoder.Decode(io, size - h.DataPos);
    } catch (const ECodecError& e) {
      out.Unpacked += io.Out;
      if (e.Code == kErrUnexpectedEnd)
        out.Cut = true;
      else
        out.Damage = e.Code;
      return true;
    } catch (const TScanStopped&) {
      out.Unpacked += io.Out;
      out.Read = io.Pos - first.DataPos;
      return false;
    }
    out.Unpacked += io.Out;
    const uint64_t trailer = h.DataPos + used;
    uint8_t got[8];
    if (size - trailer < 8 || !ReadExact(src, trailer, got, 8)) {
      out.Cut = true;
      return true;
    }
    if (GetLE32(got) != ~io.Crc || GetLE32(got + 4) != uint32_t(io.Out)) {
      out.Damage = 25151;
      out.LengthOnly = GetLE32(got) == ~io.Crc;
      return true;
    }
    ++out.Members;
    int err = 0;
    const uint64_t next = trailer + 8;
    switch (GzipAfterMember(src, next, h, err)) {
      case TGzipAfter::Member: break;
      case TGzipAfter::Cut:
        out.Cut = true;
        out.HeaderCut = h.DataPos == 0;
        return true;
      case TGzipAfter::Garbage: out.Garbage = true; return true;
      case TGzipAfter::Refused:
        out.Damage = err;
        out.RefusedFlags = h.Flags;
        return true;
      case TGzipAfter::Compress: {
        TScanIO lzw(src, next, Progress, OutputLimit - out.Unpacked);
        try {
          TLzwDecoder().Decompress(lzw, size - next);
        } catch (const ECodecError& e) {
          out.Damage = e.Code;
        } catch (const TScanStopped&) {
          return false;
        }
        out.Unpacked += lzw.Out;
        if (!out.Damage) ++out.Members;
        return true;
      }
      default: return true;
    }
  }
}
