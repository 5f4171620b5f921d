#include "archive/formats/gzip/gzip_format.h"

#include <algorithm>
#include <vector>

#include "archive/codecs/codec_error.h"
#include "archive/codecs/inflate.h"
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
  if (ReadGzipHeader(src, next, err, at)) return next.IsGzip ? TGzipAfter::Member : TGzipAfter::Garbage;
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

namespace {

struct TScanStopped {};

class TScanIO : public TCodecIO {
 public:
  TScanIO(TArcSource& Src, uint64_t Pos, const std::function<bool(uint64_t, uint64_t)>& Progress)
      : FSrc(Src), FProgress(Progress), Pos(Pos) {}
  size_t ReadPacked(uint8_t* Buf, size_t Count) override {
    if (FProgress && !FProgress(Pos, FSrc.Size())) throw TScanStopped();
    const size_t N = FSrc.ReadAt(Pos, Buf, Count);
    Pos += N;
    return N;
  }
  void WriteUnpacked(const uint8_t* Buf, size_t Count) override {
    Crc32Block(Buf, Count, Crc);
    Out += Count;
  }
  TArcSource& FSrc;
  const std::function<bool(uint64_t, uint64_t)>& FProgress;
  uint64_t Pos;
  uint64_t Out = 0;
  uint32_t Crc = 0xFFFFFFFFu;
};

}  // namespace

bool ScanGzip(TArcSource& src, const GzipHeader& first, GzipScan& out,
              const std::function<bool(uint64_t Done, uint64_t Total)>& Progress) {
  out = GzipScan();
  const uint64_t size = src.Size();
  GzipHeader h = first;
  TInflateDecoder decoder;
  for (;;) {
    if (!h.IsGzip || h.Method != 8 || h.DataPos > size) return false;
    // The stream may run on to the file's end, as the extractor reads it.
    TScanIO io(src, h.DataPos, Progress);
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
      return true;
    }
    ++out.Members;
    int err = 0;
    switch (GzipAfterMember(src, trailer + 8, h, err)) {
      case TGzipAfter::Member: break;
      case TGzipAfter::Cut:
        out.Cut = true;
        out.HeaderCut = h.DataPos == 0;
        return true;
      case TGzipAfter::Garbage: out.Garbage = true; return true;
      case TGzipAfter::Refused: out.Damage = err; return true;
      default: return true;
    }
  }
}
