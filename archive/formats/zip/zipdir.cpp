/*
 * Reads the end record, comment and central directory of a Zip from a stream. It checks that every
 * entry's local header and data lie before the directory, and records each entry's position and
 * extent. Positions are corrected by the shift of the archive within the file, and the size of any
 * leading stub is recorded. Spanned sets and Zip64 are refused, with a reason in Error. Two
 * helpers give an entry's ANSI and real names.
 */
#include "archive/formats/zip/zipdir.h"

#include <algorithm>
#include <limits>

#include "archive/core/arcutil.h"
#include "framework/core/streams.h"
#include "framework/core/sysutils.h"

namespace {

// Seeks and reads; false on a short read.
bool ReadAt(TStream& In, int64_t Pos, void* Buf, int32_t Count) {
  In.SetPosition(Pos);
  return In.Read(Buf, Count) == Count;
}

}  // namespace

// A descriptor is 16 bytes when it opens with its optional signature (signature, CRC-32 and two
// sizes), else 12.
int64_t ZipDescriptorLength(TStream& In, int64_t Pos) {
  uint8_t Sig[4];
  if (ReadAt(In, Pos, Sig, 4) && GetLE32(Sig) == ZipDescriptorSig) return 16;
  return 12;
}

bool ReadZipDirectory(TStream& In, TZipDirectory& Dir, std::string& Error) {
  // On failure Dir keeps whatever items were read before the error.
  Dir = TZipDirectory();
  const int64_t FileSize = In.Size();
  const TZipLocation Loc = FindZipEndRecord(In, 0xFFFF);
  if (!Loc.EndFound()) {
    Error = "no end of central directory";
    return false;
  }
  const TZipEnd& E = Loc.End;
  Dir.End = E.Stored;
  Dir.EndPos = Loc.EndOffset;
  if (E.DiskNumber != 0 || E.CentralDirDisk != 0 || E.EntriesOnDisk != E.EntriesTotal) {
    Error = "a spanned or multi-volume archive";
    return false;
  }
  if (Loc.Zip64 || E.Escaped) {
    Error = "Zip64 is not supported";
    return false;
  }
  const int64_t CommentPos = Loc.EndOffset + int64_t(TZipEndRecord::Size);
  // A stored comment length past the end of the file gives a shorter comment, not an error.
  const int64_t CommentLen = std::min<int64_t>(E.CommentLength, FileSize - CommentPos);
  Dir.Comment = ReadStringAt(In, CommentPos, size_t(std::max<int64_t>(CommentLen, 0)));
  if (int64_t(E.CentralDirSize) > Loc.EndOffset) {
    Error = "central directory larger than the file";
    return false;
  }
  Dir.CentralPos = Loc.EndOffset - int64_t(E.CentralDirSize);
  // Shift is the number of bytes placed before the archive: an end record at 1000 with a 200-byte
  // directory puts the directory at 800, and a stored offset of 700 makes Shift 100, added to
  // every local offset below.
  Dir.Shift = Dir.CentralPos - int64_t(E.CentralDirOffset);
  if (Dir.Shift < 0) {
    Error = "central directory beyond its end record";
    return false;
  }

  std::vector<uint8_t> Central(size_t(E.CentralDirSize));
  if (!Central.empty() && !ReadAt(In, Dir.CentralPos, Central.data(), int32_t(Central.size()))) {
    Error = "short central directory";
    return false;
  }
  ByteReader R(Central.data(), Central.size());
  // StubSize starts at the directory and falls to the lowest local header, so with no entries
  // everything before the directory counts as stub.
  Dir.StubSize = Dir.CentralPos;
  Dir.Items.reserve(size_t(E.EntriesTotal));
  for (uint64_t i = 0; i < E.EntriesTotal; i++) {
    TZipDirItem It;
    if (!It.Central.Read(R) || !It.Central.Valid()) {
      Error = "bad central header";
      return false;
    }
    It.Name = R.Str(It.Central.NameLength);
    It.Extra = R.Str(It.Central.ExtraLength);
    It.Comment = R.Str(It.Central.CommentLength);
    if (!R.Ok()) {
      Error = "central header beyond the directory";
      return false;
    }
    // A field at its 32-bit maximum means the real value lies in a Zip64 extra field.
    if (It.Central.PackedSize == 0xFFFFFFFFu || It.Central.UnpackedSize == 0xFFFFFFFFu ||
        It.Central.LocalHeaderOffset == 0xFFFFFFFFu) {
      Error = "Zip64 is not supported";
      return false;
    }
    It.LocalPos = int64_t(It.Central.LocalHeaderOffset) + Dir.Shift;
    uint8_t Buf[TZipLocalHeader::Size];
    TZipLocalHeader L;
    ByteReader LR(Buf, sizeof Buf);
    if (It.LocalPos + int64_t(sizeof Buf) > Dir.CentralPos || !ReadAt(In, It.LocalPos, Buf, sizeof Buf) ||
        !L.Read(LR) || !L.Valid()) {
      Error = "bad local header";
      return false;
    }
    It.LocalNameLength = L.NameLength;
    int64_t Size = int64_t(sizeof Buf) + L.NameLength + L.ExtraLength + int64_t(It.Central.PackedSize);
    if (It.Central.Flags & zgDataDescriptor) {
      // The data itself must end before the directory before the descriptor behind it is probed;
      // the total is checked again below.
      if (It.LocalPos + Size > Dir.CentralPos) {
        Error = "entry data beyond the directory";
        return false;
      }
      Size += ZipDescriptorLength(In, It.LocalPos + Size);
    }
    if (It.LocalPos + Size > Dir.CentralPos) {
      Error = "entry data beyond the directory";
      return false;
    }
    It.LocalSize = Size;
    Dir.StubSize = std::min(Dir.StubSize, It.LocalPos);
    Dir.Items.push_back(std::move(It));
  }
  return true;
}

// Empty when the ANSI form converts back to the real name unchanged.
std::string TZipEntryName::BeyondAnsi() const { return AnsiToUtf8(Ansi) == Real ? std::string() : Real; }

TZipEntryName ZipEntryName(const std::string& Raw, uint16_t Flags, std::string_view Extra) {
  const TZipName Header = ZipHeaderName(Raw, Flags, Extra);
  TZipEntryName N;
  N.Ansi = Header.Ansi();
  N.Real = SlashToBackslash(Header.Real());
  return N;
}
