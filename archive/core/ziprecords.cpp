#include "archive/core/ziprecords.h"

#include <algorithm>
#include <vector>

#include "archive/codecs/codec_error.h"
#include "archive/core/crc.h"
#include "framework/core/streams.h"
#include "framework/core/sysutils.h"

TZipCentralHeader CentralFromLocal(const TZipLocalHeader& L, uint32_t Offset) {
  TZipCentralHeader C;
  C.VersionNeeded = L.VersionNeeded;
  C.Flags = L.Flags;
  C.Method = L.Method;
  C.Time = L.Time;
  C.Date = L.Date;
  C.Crc32 = L.Crc32;
  C.PackedSize = L.PackedSize;
  C.UnpackedSize = L.UnpackedSize;
  C.NameLength = L.NameLength;
  C.LocalHeaderOffset = Offset;
  return C;
}

bool TZipDataDescriptor::Read(ByteReader& R) {
  uint32_t first = R.U32();
  if (first == ZipDescriptorSig) first = R.U32();
  Crc32 = first;
  PackedSize = R.U32();
  UnpackedSize = R.U32();
  return R.Ok();
}

void TZipDataDescriptor::Write(uint8_t* P) const {
  PutLE32(P, ZipDescriptorSig);
  PutLE32(P + 4, Crc32);
  PutLE32(P + 8, PackedSize);
  PutLE32(P + 12, UnpackedSize);
}

namespace {

// Reads up to Count bytes at Pos; returns the number read.
size_t ReadAt(TStream& Source, int64_t Pos, uint8_t* Buffer, size_t Count) {
  if (Pos < 0 || Source.Seek(Pos, soFromBeginning) != Pos) return 0;
  size_t got = 0;
  while (got < Count) {
    int32_t n = Source.Read(Buffer + got, int32_t(Count - got));
    if (n <= 0) break;
    got += size_t(n);
  }
  return got;
}

// A central header signature at Offset, wholly below Limit.
bool CentralVerifies(TStream& Source, int64_t Limit, int64_t Offset) {
  uint8_t sig[4];
  return Offset + int64_t(TZipCentralHeader::Size) <= Limit &&
         ReadAt(Source, Offset, sig, 4) == 4 && GetLE32(sig) == ZipCentralSig;
}

bool Escaped(uint16_t V) { return V == 0xFFFF; }
bool Escaped(uint32_t V) { return V == 0xFFFFFFFFu; }

// Where a locator's stated offset leads when no record stands there.
std::string Where(uint64_t Pos, int64_t Size) { return Pos >= uint64_t(Size) ? "past the file" : "at no Zip64 end record"; }

}  // namespace

TZipEnd::TZipEnd(const TZipEndRecord& R)
    : DiskNumber(R.DiskNumber),
      CentralDirDisk(R.CentralDirDisk),
      EntriesOnDisk(R.EntriesOnDisk),
      EntriesTotal(R.EntriesTotal),
      CentralDirSize(R.CentralDirSize),
      CentralDirOffset(R.CentralDirOffset),
      CommentLength(R.CommentLength),
      Escaped(::Escaped(R.DiskNumber) || ::Escaped(R.CentralDirDisk) || ::Escaped(R.EntriesOnDisk) ||
              ::Escaped(R.EntriesTotal) || ::Escaped(R.CentralDirSize) || ::Escaped(R.CentralDirOffset)),
      Stored(R) {}

namespace {

// What a Zip64 end record Rec (with its locator Loc, Room bytes in front of
// it) states that cannot be so, beside the end record R: a size it does not
// have, other disks than the end record names, or values that the end
// record, where it holds them itself, states otherwise (the end record's
// narrower fields may hold them cut to their width).
std::string Zip64Contradiction(const TZipEndRecord& R, const uint8_t* Rec, const uint8_t* Loc, int64_t Room) {
  constexpr uint64_t Fixed = 44;  // what the size counts, without the extensible data
  const uint64_t Declared = GetLE64(Rec + 4);
  if (Declared < Fixed || Declared > uint64_t(Room) - 12)
    return "the Zip64 end record gives its size as " + std::to_string(Declared) + " bytes";
  // A second locator, or a record left from an earlier write, in between.
  if (Declared < uint64_t(Room) - 12)
    return "the Zip64 end record ends " + std::to_string(uint64_t(Room) - 12 - Declared) +
           " bytes before its locator";
  const auto Disk = [&](uint16_t Plain, uint32_t Wide) { return !Escaped(Plain) && Wide != Plain; };
  const uint32_t disk = GetLE32(Rec + 16), cdDisk = GetLE32(Rec + 20);
  if (Disk(R.DiskNumber, disk) || Disk(R.CentralDirDisk, cdDisk))
    return "the Zip64 end record names disk " + std::to_string(Disk(R.DiskNumber, disk) ? disk : cdDisk) +
           ", the end record disk " + std::to_string(Disk(R.DiskNumber, disk) ? R.DiskNumber : R.CentralDirDisk);
  const uint32_t locDisk = GetLE32(Loc + 4), disks = GetLE32(Loc + 16);
  const uint32_t last = Escaped(R.DiskNumber) ? disk : R.DiskNumber;
  if (locDisk != last || disks > uint64_t(last) + 1)
    return "the Zip64 locator names disk " + std::to_string(locDisk) + " of " + std::to_string(disks) +
           ", the end record disk " + std::to_string(last) + " as the last";
  const auto Differs = [](auto Plain, uint64_t Wide) {
    return !Escaped(Plain) && static_cast<decltype(Plain)>(Wide) != Plain;
  };
  const uint64_t onDisk = GetLE64(Rec + 24), total = GetLE64(Rec + 32);
  if (Differs(R.EntriesOnDisk, onDisk) || Differs(R.EntriesTotal, total)) {
    const bool OnDisk = Differs(R.EntriesOnDisk, onDisk);
    return "the end record counts " + std::to_string(OnDisk ? R.EntriesOnDisk : R.EntriesTotal) +
           " entries, the Zip64 end record " + std::to_string(OnDisk ? onDisk : total);
  }
  if (Differs(R.CentralDirSize, GetLE64(Rec + 40)) || Differs(R.CentralDirOffset, GetLE64(Rec + 48)))
    return "the end record and the Zip64 end record place the central directory differently";
  return std::string();
}

}  // namespace

// A stub in front of the archive shifts the stated offset, so the record is
// also looked for right in front of the locator, where writers put it.
TZipEnd ReadZipEnd(TStream& Source, int64_t EndPos, const TZipEndRecord& Record) {
  TZipEnd End(Record);
  constexpr int64_t LocatorSize = 20, RecordSize = 56;
  const int64_t LocatorPos = EndPos - LocatorSize;
  uint8_t loc[LocatorSize];
  if (LocatorPos < 0 || ReadAt(Source, LocatorPos, loc, sizeof loc) != sizeof loc || GetLE32(loc) != Zip64LocatorSig) {
    if (End.Escaped) End.Zip64Fault = "the end record escapes its fields, but no Zip64 locator stands in front of it";
    return End;
  }
  const uint64_t Stated = GetLE64(loc + 8);
  uint8_t rec[RecordSize];
  int64_t found = -1;
  for (uint64_t at : {Stated, uint64_t(LocatorPos - RecordSize)}) {
    if (LocatorPos < RecordSize || at > uint64_t(LocatorPos - RecordSize)) continue;
    if (ReadAt(Source, int64_t(at), rec, sizeof rec) == sizeof rec && GetLE32(rec) == Zip64EndSig) {
      found = int64_t(at);
      break;
    }
  }
  // Read all the same where it stands, but what points elsewhere is said.
  if (End.Escaped && uint64_t(found) != Stated)
    End.Zip64Fault = "the Zip64 locator points " + Where(Stated, Source.Size());
  if (found < 0) return End;
  End.Zip64Pos = found;
  ByteReader r(rec + 16, sizeof rec - 16);
  const uint32_t disk = r.U32(), cdDisk = r.U32();
  const uint64_t onDisk = r.U64(), total = r.U64(), cdSize = r.U64(), cdOffset = r.U64();
  if (End.Zip64Fault.empty()) End.Zip64Fault = Zip64Contradiction(Record, rec, loc, LocatorPos - found);
  if (Escaped(Record.DiskNumber)) End.DiskNumber = disk;
  if (Escaped(Record.CentralDirDisk)) End.CentralDirDisk = cdDisk;
  if (Escaped(Record.EntriesOnDisk)) End.EntriesOnDisk = onDisk;
  End.Zip64Total = int64_t(std::min<uint64_t>(total, INT64_MAX));
  if (Escaped(Record.EntriesTotal)) {
    End.EntriesTotal = total;
    End.Zip64Count = true;
  }
  if (Escaped(Record.CentralDirSize)) End.CentralDirSize = cdSize;
  if (Escaped(Record.CentralDirOffset)) End.CentralDirOffset = cdOffset;
  // A stated offset that holds no central header is what a stub in front
  // shifts, unless the first entry's local header stands where its own
  // offset says and not where the shift would put it: the offset then lies
  // among the entries.
  const auto SigAt = [&Source](uint64_t Pos, uint32_t Sig) {
    uint8_t b[4];
    return ReadAt(Source, int64_t(std::min<uint64_t>(Pos, INT64_MAX)), b, 4) == 4 && GetLE32(b) == Sig;
  };
  TZipCentralHeader first;
  if (End.Zip64Fault.empty() && Escaped(Record.CentralDirOffset) && End.CentralDirOffset < uint64_t(found) &&
      End.CentralDirSize <= uint64_t(found) && !SigAt(End.CentralDirOffset, ZipCentralSig) &&
      ReadZipRecordAt(Source, found - int64_t(End.CentralDirSize), first) && first.Valid()) {
    const uint64_t Shift = uint64_t(found) - End.CentralDirSize - End.CentralDirOffset;
    if (SigAt(first.LocalHeaderOffset, ZipLocalSig) && !SigAt(first.LocalHeaderOffset + Shift, ZipLocalSig))
      End.Zip64Fault = "the Zip64 end record places the central directory among the entries";
  }
  return End;
}

bool ZipEntryHoldsData(uint16_t Method, uint16_t Flags, uint64_t Packed, uint64_t Unpacked, uint32_t Crc) {
  // Deflate writes 2 bytes for nothing; a cipher adds its 12-byte header.
  const uint64_t Empty = (Method == 0 ? 0 : 2) + ((Flags & zgEncrypted) ? 12 : 0);
  return Unpacked != 0 || Crc != 0 || Packed > Empty;
}

bool FindZipExtra(std::string_view Extra, uint16_t Id, std::string_view& Data) {
  const auto* p = reinterpret_cast<const uint8_t*>(Extra.data());
  size_t i = 0;
  while (Extra.size() - i >= 4) {
    const uint16_t id = GetLE16(p + i), len = GetLE16(p + i + 2);
    if (len > Extra.size() - i - 4) return false;
    if (id == Id) {
      Data = Extra.substr(i + 4, len);
      return true;
    }
    i += 4 + size_t(len);
  }
  return false;
}

bool ReadZip64Extra(std::string_view Extra, uint64_t& Unpacked, uint64_t& Packed, uint64_t* LocalOffset) {
  std::string_view data;
  const bool present = FindZipExtra(Extra, ZipExtraZip64, data);
  ByteReader r(reinterpret_cast<const uint8_t*>(data.data()), data.size());
  for (uint64_t* f : {&Unpacked, &Packed, LocalOffset}) {
    if (!f || *f != 0xFFFFFFFFu) continue;
    if (!present) return false;
    const uint64_t wide = r.U64();
    if (!r.Ok()) return false;
    *f = wide;
  }
  return true;
}

bool ApplyZip64Extra(std::string_view Extra, uint32_t& Unpacked, uint32_t& Packed, uint32_t* LocalOffset) {
  uint64_t u = Unpacked, p = Packed, o = LocalOffset ? *LocalOffset : 0;
  if (!ReadZip64Extra(Extra, u, p, LocalOffset ? &o : nullptr)) return false;
  // Only a value that fits 32 bits (the escape itself does not) is taken.
  if (u >= 0xFFFFFFFFu || p >= 0xFFFFFFFFu || o >= 0xFFFFFFFFu) return false;
  Unpacked = uint32_t(u);
  Packed = uint32_t(p);
  if (LocalOffset) *LocalOffset = uint32_t(o);
  return true;
}

std::string TZipName::Ansi() const {
  std::string n = Unicode ? Utf8ToAnsi(Text) : OemToAnsi(Text);
  std::replace(n.begin(), n.end(), '/', '\\');
  return n;
}

std::string TZipName::Real() const { return Unicode ? Text : OemToUtf8(Text); }

bool TZipName::NeedsUnicode() const {
  if (!Unicode) return false;
  // The conversion writes "_" for each character that the code page lacks.
  const std::string a = Ansi();
  return std::count(a.begin(), a.end(), '_') != std::count(Text.begin(), Text.end(), '_');
}

TZipName ZipHeaderName(const std::string& Raw, uint16_t Flags, std::string_view Extra) {
  if (Flags & zgUtf8) return {Raw, true, {}};
  std::string_view data;
  // Version 1, the CRC-32 of the stored name, then the name in UTF-8.
  if (FindZipExtra(Extra, ZipExtraUnicodePath, data) && data.size() > 5 && uint8_t(data[0]) == 1) {
    uint32_t crc = 0xFFFFFFFFu;
    Crc32Block(Raw.data(), Raw.size(), crc);
    const std::string name(data.substr(5));
    if (~crc == GetLE32(reinterpret_cast<const uint8_t*>(data.data()) + 1)) return {name, true, {}};
    return {Raw, false, name};
  }
  return {Raw, false, {}};
}

namespace {

bool SameText(const TZipName& A, const TZipName& B) {
  auto Slashed = [](std::string s) {
    std::replace(s.begin(), s.end(), '\\', '/');
    return s;
  };
  if (A.Unicode == B.Unicode) return Slashed(A.Text) == Slashed(B.Text);
  const TZipName& U = A.Unicode ? A : B;
  return !U.NeedsUnicode() && A.Ansi() == B.Ansi();
}

}  // namespace

bool SameZipName(const TZipName& Local, const TZipName& Central) {
  const TZipName LocalStale{Local.Stale, true, {}};
  return SameText(Local, Central) || (!Local.Stale.empty() && SameText(LocalStale, Central));
}

TZipLocalConflict ZipLocalConflict(const TZipCentralFacts& Central, const TZipLocalHeader& Local,
                                   const std::string& LocalName, std::string_view LocalExtra) {
  if (!SameZipName(ZipHeaderName(LocalName, Local.Flags, LocalExtra), Central.Name)) return TZipLocalConflict::lcName;
  if ((Local.Flags ^ Central.Flags) & zgEncrypted) return TZipLocalConflict::lcCipher;
  // A streamed entry's sizes follow its data; its local header may hold
  // anything, mostly zeros. Only where both headers say so: a descriptor
  // that one of them denies is no reason to trust the other's sizes.
  if (Local.Flags & Central.Flags & zgDataDescriptor) return TZipLocalConflict::lcNone;
  // An escape without its Zip64 value states no size at all.
  uint64_t Unpacked = Local.UnpackedSize, Packed = Local.PackedSize;
  if (!ReadZip64Extra(LocalExtra, Unpacked, Packed, nullptr) || Unpacked != Central.UnpackedSize ||
      Packed != Central.PackedSize)
    return TZipLocalConflict::lcSizes;
  return TZipLocalConflict::lcNone;
}

std::string ZipLocalConflictText(TZipLocalConflict Conflict) {
  switch (Conflict) {
    case TZipLocalConflict::lcName: return "the local header names another file";
    case TZipLocalConflict::lcCipher: return "enciphered in one header only";
    case TZipLocalConflict::lcSizes: return "the local header states other sizes";
    default: return std::string();
  }
}

std::string ZipEndRecordFault(const TZipLocation& Loc) {
  if (!Loc.EndFound()) return std::string();
  const TZipEnd& E = Loc.End;
  if (!E.Zip64Fault.empty()) return E.Zip64Fault;
  const char* Records = E.Zip64Pos >= 0 ? "the Zip64 end record" : "the end record";
  // Offsets count from the archive's start, which a stub only moves on.
  const uint64_t DirEnd = uint64_t(Loc.DirEnd());
  if (E.CentralDirOffset > DirEnd || E.CentralDirSize > DirEnd - E.CentralDirOffset)
    return std::string(Records) + " places the central directory beyond its own place in the file";
  // The entries are then found another way, or not at all.
  if ((Loc.DirStart < 0 || Loc.DirStart != int64_t(E.CentralDirOffset) + Loc.DirShift) &&
      (E.EntriesTotal != 0 || E.CentralDirSize != 0))
    return "no central directory stands where " + std::string(Records) + " places it";
  const uint64_t Gap = DirEnd - E.CentralDirOffset - E.CentralDirSize;
  if (Loc.DirStart >= 0 && Loc.DirShift == 0 && Gap != 0)
    return "the central directory ends " + std::to_string(Gap) + " bytes before " + Records;
  if (Loc.CommentCut > 0)
    return "the archive comment runs " + std::to_string(Loc.CommentCut) + " bytes past the end of the file";
  return std::string();
}

std::string ZipEntryCountMismatch(const TZipEnd& End, uint64_t Found) {
  const uint64_t Stated = End.EntriesTotal;
  // An escape no Zip64 end record resolved counts nothing; its fault is said.
  if (Found == Stated || (Escaped(End.Stored.EntriesTotal) && !End.Zip64Count)) return std::string();
  // The end record and the Zip64 one disagree, which is said of them; the
  // directory agreeing with either tells nothing more.
  if (End.Zip64Total >= 0 && Found == uint64_t(End.Zip64Total)) return std::string();
  if (Found < Stated)
    return "the central directory holds " + std::to_string(Found) + " of the " + std::to_string(Stated) +
           " entries its end record states";
  if (!End.Zip64Count) return std::string();
  return "the central directory holds " + std::to_string(Found) + " entries, more than the " + std::to_string(Stated) +
         " its end record states";
}

std::string ZipEntryCountMismatch(const TZipLocation& Loc, uint64_t Found) {
  return Loc.EndFound() ? ZipEntryCountMismatch(Loc.End, Found) : std::string();
}

template <class Rec>
bool ReadZipRecordAt(TStream& Source, int64_t Pos, Rec& Record) {
  uint8_t buf[Rec::Size];
  if (ReadAt(Source, Pos, buf, Rec::Size) != Rec::Size) return false;
  ByteReader r(buf, Rec::Size);
  return Record.Read(r);
}

template bool ReadZipRecordAt<TZipLocalHeader>(TStream&, int64_t, TZipLocalHeader&);
template bool ReadZipRecordAt<TZipCentralHeader>(TStream&, int64_t, TZipCentralHeader&);
template bool ReadZipRecordAt<TZipEndRecord>(TStream&, int64_t, TZipEndRecord&);
template bool ReadZipRecordAt<TZipDataDescriptor>(TStream&, int64_t, TZipDataDescriptor&);

namespace {

// Where the local headers from the start of the file (behind a spanned
// set's mark) end, stepping over each entry's data; -1 when one cannot be
// stepped over (its sizes follow its data) or they run past Limit.
int64_t LocalHeadersEnd(TStream& Source, int64_t Limit) {
  uint8_t sig[4];
  int64_t pos = ReadAt(Source, 0, sig, 4) == 4 && GetLE32(sig) == ZipDescriptorSig ? 4 : 0;
  TZipLocalHeader h;
  while (pos < Limit && ReadZipRecordAt(Source, pos, h) && h.Valid()) {
    if (h.Flags & zgDataDescriptor) return -1;
    std::string extra(h.ExtraLength, '\0');
    const int64_t at = pos + int64_t(TZipLocalHeader::Size) + h.NameLength;
    if (ReadAt(Source, at, reinterpret_cast<uint8_t*>(extra.data()), extra.size()) != extra.size()) return -1;
    uint64_t unpacked = h.UnpackedSize, packed = h.PackedSize;
    if (!ReadZip64Extra(extra, unpacked, packed, nullptr) || packed > uint64_t(Limit)) return -1;
    pos = at + h.ExtraLength + int64_t(packed);
  }
  return pos <= Limit ? pos : -1;
}

void PlaceDirectory(TStream& Source, TZipLocation& Loc) {
  const int64_t DirEnd = Loc.DirEnd();
  const uint64_t Offset = Loc.End.CentralDirOffset, Size = Loc.End.CentralDirSize;
  if (Offset < uint64_t(DirEnd) && CentralVerifies(Source, DirEnd, int64_t(Offset))) {
    Loc.DirStart = int64_t(Offset);
  } else if (Size <= uint64_t(DirEnd) && CentralVerifies(Source, DirEnd, DirEnd - int64_t(Size))) {
    Loc.DirStart = DirEnd - int64_t(Size);
    // An offset past the file tells nothing of a stub.
    if (Offset <= uint64_t(DirEnd)) Loc.DirShift = Loc.DirStart - int64_t(Offset);
  } else if (Loc.End.EntriesTotal != 0 || Size != 0) {
    const int64_t After = LocalHeadersEnd(Source, DirEnd);
    if (After >= 0 && CentralVerifies(Source, DirEnd, After)) Loc.DirStart = After;
  }
}

}  // namespace

TZipLocation FindZipEndRecord(TStream& Source, int CmntBufSize) {
  TZipLocation loc;
  const int64_t size = Source.Size();
  const int64_t recSize = int64_t(TZipEndRecord::Size);
  if (size < recSize) return loc;
  int64_t cmnt = CmntBufSize < 0 ? 0 : CmntBufSize > 0xFFFF ? 0xFFFF : CmntBufSize;
  int64_t tail = std::min(size, cmnt + recSize);
  int64_t base = size - tail;
  std::vector<uint8_t> buf(static_cast<size_t>(tail));
  if (ReadAt(Source, base, buf.data(), buf.size()) != buf.size()) return loc;

  // Every signature in the tail, highest first. Comment bytes may hold the
  // signature too; a record whose comment runs exactly to the end of the file
  // encloses such look-alikes, so the lowest of those wins.
  int64_t exactVerified = -1, exact = -1, verified = -1, highest = -1;
  for (int64_t i = tail - recSize; i >= 0; i--) {
    const uint8_t* p = buf.data() + i;
    if (GetLE32(p) != ZipEndSig) continue;
    int64_t pos = base + i;
    bool ends = pos + recSize + GetLE16(p + 20) == size;
    bool cd = CentralVerifies(Source, pos, GetLE32(p + 16));
    if (highest < 0) highest = pos;
    if (ends) {
      exact = pos;
      if (cd) exactVerified = pos;
    } else if (cd && verified < 0 && pos + recSize + GetLE16(p + 20) <= size) {
      verified = pos;
    }
  }
  int64_t pos = exactVerified >= 0 ? exactVerified : exact >= 0 ? exact : verified >= 0 ? verified : highest;
  if (pos < 0) return loc;

  ByteReader r(buf.data() + (pos - base), size_t(recSize));
  TZipEndRecord record;
  record.Read(r);
  loc.EndOffset = pos;
  loc.Flags |= zfEndFound;
  loc.CommentCut = std::max<int64_t>(0, pos + recSize + record.CommentLength - size);
  // Also where no field is escaped: zip writing from a pipe puts a Zip64
  // end record between the directory and an end record of plain values.
  loc.End = ReadZipEnd(Source, pos, record);
  loc.Zip64 = loc.End.Zip64Pos >= 0;
  PlaceDirectory(Source, loc);
  const uint64_t cdOffset = loc.End.CentralDirOffset;
  if (cdOffset >= uint64_t(size) || !ReadZipRecordAt(Source, int64_t(cdOffset), loc.Central) || !loc.Central.Valid())
    return loc;
  loc.Flags |= zfCentralFound;
  TZipCentralHeader& c = loc.Central;
  if (Escaped(c.UnpackedSize) || Escaped(c.PackedSize) || Escaped(c.LocalHeaderOffset)) {
    std::string extra(c.ExtraLength, '\0');
    const int64_t at = int64_t(cdOffset) + int64_t(TZipCentralHeader::Size) + c.NameLength;
    extra.resize(ReadAt(Source, at, reinterpret_cast<uint8_t*>(extra.data()), extra.size()));
    if (ApplyZip64Extra(extra, c.UnpackedSize, c.PackedSize, &c.LocalHeaderOffset)) loc.Zip64 = true;
  }
  if (!ReadZipRecordAt(Source, loc.Central.LocalHeaderOffset, loc.Local) || !loc.Local.Valid()) return loc;
  loc.Flags |= zfLocalFound;
  loc.Offset = cdOffset;
  return loc;
}

TZipLocation FindZipCentralDir(TStream& Source, int CmntBufSize) {
  TZipLocation loc = FindZipEndRecord(Source, CmntBufSize);
  loc.Offset = 0;
  const int64_t size = Source.Size();
  if (!loc.EndFound() || loc.End.CentralDirOffset >= uint64_t(size)) return loc;
  const int64_t cd = int64_t(loc.End.CentralDirOffset);
  if (cd > 0 && CentralVerifies(Source, size, cd)) {
    loc.Offset = cd;
    return loc;
  }
  constexpr int64_t kStubScan = 25000;
  if (size <= kStubScan) return loc;
  std::vector<uint8_t> buf(32768);
  size_t n = ReadAt(Source, kStubScan, buf.data(), buf.size());
  for (size_t i = 0; i + 4 <= n; i++) {
    if (GetLE32(buf.data() + i) == ZipLocalSig) {
      loc.Offset = kStubScan + int64_t(i);
      loc.Flags |= zfLocalFound;
      break;
    }
  }
  return loc;
}

int ZipDecodeFault(int Code, uint64_t Packed, bool PackedAllRead, bool ArchiveGoesOn) {
  return Code == kErrUnexpectedEnd && Packed > 0 && PackedAllRead && ArchiveGoesOn ? kErrBadBlock : Code;
}

std::string ZipMethodLabel(uint16_t Method) {
  static const struct {
    uint16_t Method;
    const char* Name;
  } Names[] = {{7, "Tokenized"}, {9, "Deflate64"},  {10, "PKWARE DCL Imploded"}, {12, "BZip2"},
               {14, "LZMA"},     {18, "IBM TERSE"}, {19, "IBM LZ77"},            {93, "Zstandard"},
               {95, "XZ"},       {96, "JPEG"},      {97, "WavPack"},             {98, "PPMd"},
               {99, "AES"}};
  for (const auto& N : Names)
    if (N.Method == Method) return N.Name;
  return "method " + std::to_string(Method);
}

std::vector<bool> ZipOverlappingEntries(const std::vector<TZipSpan>& Spans) {
  std::vector<size_t> Order(Spans.size());
  for (size_t i = 0; i < Order.size(); ++i) Order[i] = i;
  std::sort(Order.begin(), Order.end(),
            [&](size_t A, size_t B) { return Spans[A].LocalOffset < Spans[B].LocalOffset; });
  std::vector<bool> Bad(Spans.size(), false);
  for (size_t k = 0; k + 1 < Order.size(); ++k) {
    const TZipSpan& A = Spans[Order[k]];
    const TZipSpan& B = Spans[Order[k + 1]];
    const int64_t End = A.LocalOffset + int64_t(TZipLocalHeader::Size) + std::max<int64_t>(A.PackedSize, 0);
    if (B.LocalOffset < End) Bad[Order[k]] = true;
    // Two entries on one local header: each lies in the other.
    if (B.LocalOffset == A.LocalOffset) Bad[Order[k + 1]] = true;
  }
  return Bad;
}
