/*
 * Reads the numbered parts of a split Zip archive as one read-only stream and reads the joined
 * set's central directory. Open records where each part starts in the whole. Read and PartAt use
 * those starts to find the part that holds a position. ReadZipPartsDirectory walks the central
 * headers through the joined stream.
 */
#include "archive/formats/zip/zipparts.h"

#include <algorithm>
#include <cstdio>

#include "archive/core/bytes.h"
#include "framework/core/sysutils.h"

namespace {

constexpr int MaxParts = 999;

}  // namespace

bool IsFirstZipPart(const std::string& Name) { return ExtractFileExt(Name) == ".001"; }

std::string ZipPartName(const std::string& First, int Number) {
  char Ext[8];
  std::snprintf(Ext, sizeof Ext, ".%03d", Number);
  // The last extension of First is replaced: "x.zip.001" with Number 2 gives "x.zip.002".
  return First.substr(0, First.size() - ExtractFileExt(First).size()) + Ext;
}

std::vector<std::string> ZipPartNames(const std::string& First) {
  std::vector<std::string> Names{First};
  for (int N = 2; N <= MaxParts; ++N) {
    std::string Name = ZipPartName(First, N);
    // The first gap ends the set, so parts after a missing one are never found.
    if (!FileExists(Name)) break;
    Names.push_back(std::move(Name));
  }
  return Names;
}

bool TZipPartsStream::Open(const std::vector<std::string>& Names) {
  FParts.clear();
  FNames.clear();
  FStarts.clear();
  FSize = FPos = 0;
  try {
    for (const std::string& Name : Names) {
      auto Part = std::make_unique<TFileStream>(Name, fmOpenRead | fmShareDenyNone);
      const int64_t Size = Part->Size();
      if (Size < 0) return false;
      // Each start is the sum of the sizes before it: parts of 100 and 50 bytes give starts 0 and
      // 100 and FSize 150.
      FStarts.push_back(FSize);
      FSize += Size;
      FParts.push_back(std::move(Part));
      FNames.push_back(Name);
    }
  } catch (const std::exception&) {
    return false;
  }
  return !FParts.empty();
}

const std::string& TZipPartsStream::PartAt(int64_t Pos) const {
  // Scans the starts from the last part back, so a Pos at or beyond FSize names the last part.
  size_t I = FNames.size() - 1;
  while (I > 0 && FStarts[I] > Pos) --I;
  return FNames[I];
}

int64_t TZipPartsStream::Seek(int64_t Offset, TSeekOrigin Origin) {
  const int64_t Base = Origin == soFromBeginning ? 0 : Origin == soFromCurrent ? FPos : FSize;
  const int64_t To = Base + Offset;
  if (To >= 0) FPos = To;
  return FPos;
}

int32_t TZipPartsStream::Read(void* Buffer, int32_t Count) {
  auto* Out = static_cast<uint8_t*>(Buffer);
  int32_t Done = 0;
  while (Done < Count && FPos < FSize) {
    size_t I = FParts.size() - 1;
    while (I > 0 && FStarts[I] > FPos) --I;
    // One pass never reads across a part's end. With starts 0 and 100, FPos 95 and Count 10, five
    // bytes come from part one, then the next pass reads five from offset 0 of part two.
    const int64_t End = I + 1 < FStarts.size() ? FStarts[I + 1] : FSize;
    const int32_t Want = int32_t(std::min<int64_t>(Count - Done, End - FPos));
    if (FParts[I]->Seek(FPos - FStarts[I], soFromBeginning) != FPos - FStarts[I]) break;
    const int32_t Got = FParts[I]->Read(Out + Done, Want);
    if (Got <= 0) break;
    Done += Got;
    FPos += Got;
  }
  return Done;
}

bool ReadZipPartsDirectory(TZipPartsStream& Parts, std::vector<TZipPartEntry>& Entries, int64_t& CentralPos) {
  Entries.clear();
  const TZipLocation Loc = FindZipEndRecord(Parts, 0xFFFF);
  // A Zip64 end record (zip writing from a pipe) has filled what fits; a
  // directory beyond 32 bits does not verify.
  if (!(Loc.Flags & zfCentralFound)) return false;
  // The stored offset is used as it is, because the set's offsets count from the start of the
  // first part.
  CentralPos = int64_t(Loc.End.CentralDirOffset);
  const int64_t End = Loc.EndOffset;
  int64_t Pos = CentralPos;
  // Ends at the declared count, at the end record, or at a header that cannot be read, keeping the
  // entries found so far.
  for (uint64_t I = 0; I < Loc.End.EntriesTotal && Pos < End; ++I) {
    TZipCentralHeader H;
    if (!ReadZipRecordAt(Parts, Pos, H) || !H.Valid()) break;
    Pos += int64_t(TZipCentralHeader::Size);
    std::string NameExtra(size_t(H.NameLength) + H.ExtraLength, '\0');
    Parts.Seek(Pos, soFromBeginning);
    if (Parts.Read(NameExtra.data(), int32_t(NameExtra.size())) != int32_t(NameExtra.size())) break;
    TZipPartEntry E;
    E.Name = ZipHeaderName(NameExtra.substr(0, H.NameLength), H.Flags,
                           std::string_view(NameExtra).substr(H.NameLength));
    // Bit 0x10 of the external attributes or a trailing "/" in the name marks a folder.
    E.Folder = (H.ExternalAttr & 0x10) != 0 || (!E.Name.Text.empty() && E.Name.Text.back() == '/');
    E.LocalOffset = H.LocalHeaderOffset;
    Entries.push_back(std::move(E));
    Pos += int64_t(H.NameLength) + H.ExtraLength + H.CommentLength;
  }
  return !Entries.empty();
}
