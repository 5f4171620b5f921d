/*
 * Writes Zip and Jar archives. CompressFile appends one new entry at the output's end, writing a
 * placeholder local header and patching it once the data is written. ReadFirstHeader, ReadHeader
 * and ReadNextHeader walk an existing archive's central directory one header at a time.
 * GotoNextHeader turns each old entry into a work item that records the exact extent of its local
 * record, or drops it when it is being deleted. FinishArchive then writes a central header for
 * every written item, taken from the THeadObject attached to it, and the end record. Any value
 * beyond a 32-bit field stops with an error.
 */
#include "archive/formats/zip/zipwriter.h"

#include <algorithm>
#include <limits>
#include <memory>

#include "archive/core/arctables.h"
#include "archive/core/arcutil.h"
#include "archive/core/crc.h"
#include "archive/core/zipcrypt.h"
#include "archive/codecs/deflatestream.h"

namespace {

// Largest value a 32-bit size or offset field can hold.
constexpr int64_t kMax32 = 0xFFFFFFFFLL;
constexpr uint32_t kZip64LocatorSig = 0x07064B50;
constexpr int errUnsupportedVersion = 25328;
// Larger files are read and compressed by the writer itself, a block at a time.
constexpr int64_t kPreparedMost = 2 << 20;

}  // namespace

TZip::TZip(TComponent* AOwner) : TCompBase(AOwner) {
  SetWriterDefaultExt(".ZIP");
  SetCompressMethod(TCompressMethod::cmDeflate);
  SetWriterArcType(atZip);
}

TJar::TJar(TComponent* AOwner) : TZip(AOwner) {
  SetWriterDefaultExt(".JAR");
  SetWriterArcType(atJar);
}

int64_t TZip::GetHeaderSize() { return int64_t(TZipLocalHeader::Size); }

void TZip::RaiseBadArchive(const std::string& Why) {
  RaiseError(ArchiveFile(), errBadHeader, Why);
  // The throw makes sure the call never returns, as the declaration promises.
  throw E_RAISE(errBadHeader);
}

// Preparing ahead is limited to deflated input with no password, within kPreparedMost, of a type
// not kept stored.
bool TZip::CanPrepare(const TWorkItem& Item) const {
  return Password.empty() && CompressMethod() == TCompressMethod::cmDeflate && Item.Size <= kPreparedMost &&
         !StoresUnpacked(Item.SourceName);
}

TPrepareFile TZip::MakePreparer() { return MakeDeflatePreparer(DeflateLevel(), kPreparedMost); }

bool TZip::CompressFile(const std::string& FileName) {
  TWorkItem* Item = CurrentItem();
  TStream* Out = OutStream();
  if (!Item || !Out) return false;
  TPreparedEntry* Ready = Prepared();
  std::unique_ptr<TStream> In;
  if (!Ready) {
    In = OpenInputFile(FileName);
    if (!In) return false;
  }
  const int64_t Size = Ready ? Ready->Size : In->Size();
  // Without Zip64 the sizes and offsets are 32-bit fields.
  if (Size > kMax32) {
    ReportError(FileName, "4 GiB or more cannot be stored without Zip64", errWriteFile);
    return false;
  }
  std::string Name = StoredNameOf(FileName);
  if (!BeginEntry(Name)) return false;
  const std::string ZipName = BackslashToSlash(Name);
  Out->Seek(0, soFromEnd);
  // The local header goes at the current end of the output; Offset is kept so the header can be
  // rewritten later.
  const int64_t Offset = Out->Position();
  if (ZipName.empty() || ZipName.size() > 0xFFFF || Offset > kMax32) {
    ReportError(FileName, Offset > kMax32 ? "archive above 4 GiB" : "invalid name", errWriteFile);
    return false;
  }

  const int DosDate = GetStoredFileDate(FileName);
  const bool Encrypt = !Password.empty();
  // An event may have set a password after the file was prepared without one.
  if (Encrypt && Ready) {
    Ready = nullptr;
    In = OpenInputFile(FileName);
    if (!In) return false;
  }
  TZipLocalHeader L;
  L.VersionNeeded = 20;
  const uint16_t NameFlag = Item->Utf8 ? zgUtf8 : 0;
  L.Flags = uint16_t((Encrypt ? zgEncrypted : 0) | NameFlag);
  L.Method = 8;
  // DosDate holds the date in its high 16 bits and the time in its low 16 bits.
  L.Time = uint16_t(uint32_t(DosDate) & 0xFFFF);
  L.Date = uint16_t(uint32_t(DosDate) >> 16);
  L.UnpackedSize = uint32_t(Size);
  L.NameLength = uint16_t(ZipName.size());
  uint8_t Rec[TZipLocalHeader::Size];
  // The CRC and packed size are not known yet, so this header is provisional and gets rewritten at
  // Offset after the data.
  L.Write(Rec);
  WriteRaw(Rec, sizeof Rec);
  WriteRaw(ZipName.data(), ZipName.size());

  StartEntry(Size);
  uint32_t HeaderCrc = 0;
  int64_t Packed = 0;
  // An empty file is stored with no data and only the name flag, so no cipher header is written
  // even with a password.
  if (Size < 1) {
    L.Method = 0;
    L.Flags = NameFlag;
  } else {
    if (Encrypt) {
      // The header's check byte is the high byte of the final CRC.
      HeaderCrc = ~StreamCrc32(*In);
      uint8_t Head[ZipEncryptHeaderSize];
      ZipMakeEncryptHeader(Password, HeaderCrc, Head);
      WriteRaw(Head, sizeof Head);
    }
    // Prepared data is already deflated, so storing applies only to input read here.
    const bool Store = !Ready && (CompressMethod() == TCompressMethod::cmStore || StoresUnpacked(FileName));
    if (In) In->SetPosition(0);
    if (Store) {
      L.Method = 0;
      StoreData(In.get(), Out, Size, Encrypt, 32);
    } else {
      bool Plain = false;
      if (Ready) {
        WritePrepared(*Ready, Out);
        Plain = Ready->Plain;
      } else {
        Plain = DeflateStream(*this, FDeflate, In.get(), Out, Size, Encrypt, true).Plain;
      }
      L.Flags |= DeflateFlags();
      // When deflate kept the data uncompressed, the entry is marked stored and the level bits are
      // cleared.
      if (Plain) {
        L.Method = 0;
        L.Flags &= uint16_t(~zgDeflateLevel);
      }
    }
    // The packed size counts the cipher header in front of the data.
    Packed = PackedBytes + (Encrypt ? int64_t(ZipEncryptHeaderSize) : 0);
  }
  // The complement of the running value is the CRC; a running value still at 0xFFFFFFFF means no
  // bytes went in, giving 0.
  const uint32_t Crc = Crc32 == 0xFFFFFFFFu ? 0 : ~Crc32;
  const int64_t End = Out->Position();
  if (Packed > kMax32 || BytesRead > kMax32) {
    // Cutting the output back to Offset removes the partial entry.
    Out->SetSize(Offset);
    Out->SetPosition(Offset);
    ReportError(FileName, "4 GiB or more cannot be stored without Zip64", errWriteFile);
    return false;
  }
  L.Crc32 = Crc;
  L.PackedSize = uint32_t(Packed);
  L.UnpackedSize = uint32_t(BytesRead);
  L.Write(Rec);
  // Seeks back to overwrite the placeholder header, then returns to the end for the next entry.
  Out->SetPosition(Offset);
  WriteRaw(Rec, sizeof Rec);
  Out->SetPosition(End);

  auto Head = std::make_unique<THeadObject>();
  TZipCentralHeader& C = Head->Central;
  C = CentralFromLocal(L, uint32_t(Offset));
  C.VersionMadeBy = 20;
  C.VersionNeeded = 9;
  C.InternalAttr = 1;
  C.ExternalAttr = uint32_t(Item->FileAttr);
  Head->Name = ZipName;
  Item->Name = Name;
  // FinishArchive counts only items with an OutputOffset and writes this offset into their central
  // headers.
  Item->OutputOffset = Offset;
  Item->Data = std::move(Head);

  // A file that changed between the CRC pass and the data pass would carry
  // a wrong password check byte.
  const bool CrcPass = !Encrypt || Size < 1 || Crc == HeaderCrc;
  if (OnEnd) {
    // The event handler's time is kept out of the timer.
    Timer().Pause();
    OnEnd(this, FileName, CrcPass);
    Timer().Resume();
  }
  return true;
}

bool TZip::ReadFirstHeader() {
  TStream* In = InStream();
  FEntriesTotal = 0;
  FEntryIndex = 0;
  FDirectoryBroken = false;
  FArchiveComment.clear();
  FBias = 0;
  // An empty or absent input has no old entries.
  if (!In || In->Size() == 0) return false;
  const TZipLocation Loc = FindZipEndRecord(*In, 0xFFFF);
  if (!Loc.EndFound()) RaiseBadArchive("no end of central directory");
  const TZipEnd& E = Loc.End;
  // Spanned archives are refused: every entry must be on disk 0.
  if (E.DiskNumber != 0 || E.CentralDirDisk != 0 || E.EntriesOnDisk != E.EntriesTotal)
    RaiseError(ArchiveFile(), errBadArcType);
  bool Zip64 = E.Escaped;
  // A Zip64 locator is 20 bytes and lies right before the end record; its signature is read from
  // there.
  if (!Zip64 && Loc.EndOffset >= 20) {
    const std::string Locator = ReadStringAt(*In, Loc.EndOffset - 20, 4);
    Zip64 = Locator.size() == 4 && GetLE32(reinterpret_cast<const uint8_t*>(Locator.data())) == kZip64LocatorSig;
  }
  if (Zip64) RaiseError(ArchiveFile(), errUnsupportedVersion, "Zip64");
  // FBias is how far the stored offsets fall short of the real positions. For example, with the
  // end record at 1300 and a stored directory offset of 1000 and size of 200, FBias is 100 and the
  // directory starts at 1100. A negative bias would mean the directory runs past the end record.
  FBias = Loc.EndOffset - (int64_t(E.CentralDirOffset) + int64_t(E.CentralDirSize));
  if (FBias < 0) RaiseBadArchive("central directory beyond its end record");
  FCentralPos = FBias + int64_t(E.CentralDirOffset);
  FCentralEnd = Loc.EndOffset;
  FEntriesTotal = int(E.EntriesTotal);
  const int64_t CommentPos = Loc.EndOffset + int64_t(TZipEndRecord::Size);
  // The comment is cut to the bytes the file actually has after the end record.
  FArchiveComment = ReadStringAt(*In, CommentPos, std::min<int64_t>(E.CommentLength, In->Size() - CommentPos));
  HeaderPos = FCentralPos;
  EntryCount = 1;
  // No entries returns false with FDirectoryBroken unset, so the archive counts as empty, not
  // damaged.
  if (FEntriesTotal == 0) return false;
  if (!ReadHeader()) {
    FDirectoryBroken = true;
    return false;
  }
  return true;
}

bool TZip::ReadHeader() {
  TStream* In = InStream();
  // A header, its name, extra field and comment must all end before the end record.
  if (!In || HeaderPos < 0 || HeaderPos + int64_t(TZipCentralHeader::Size) > FCentralEnd) return false;
  if (!ReadZipRecordAt(*In, HeaderPos, FCentral) || !FCentral.Valid()) return false;
  const int64_t VarPos = HeaderPos + int64_t(TZipCentralHeader::Size);
  const int64_t VarLen = int64_t(FCentral.NameLength) + FCentral.ExtraLength + FCentral.CommentLength;
  if (VarPos + VarLen > FCentralEnd) return false;
  const std::string Var = ReadStringAt(*In, VarPos, size_t(VarLen));
  if (int64_t(Var.size()) != VarLen) return false;
  FName = Var.substr(0, FCentral.NameLength);
  FExtra = Var.substr(FCentral.NameLength, FCentral.ExtraLength);
  FComment = Var.substr(size_t(FCentral.NameLength) + FCentral.ExtraLength);
  return true;
}

bool TZip::ReadNextHeader() {
  if (FEntryIndex + 1 >= FEntriesTotal) return false;
  // The step uses the previous header's three lengths, so FCentral must still hold that header
  // here.
  HeaderPos += int64_t(TZipCentralHeader::Size) + FCentral.NameLength + FCentral.ExtraLength + FCentral.CommentLength;
  ++FEntryIndex;
  ++EntryCount;
  if (!ReadHeader()) {
    FDirectoryBroken = true;
    return false;
  }
  return true;
}

void TZip::GotoNextHeader() {
  TStream* In = InStream();
  if (!In) return;
  const bool Any = ReadFirstHeader();
  if (FDirectoryBroken) RaiseBadArchive("central directory");
  // StubSize starts at the directory and falls to the lowest local header position; with no
  // entries it covers everything before the directory.
  StubSize = FCentralPos;
  if (!Any) return;
  do {
    // 0xFFFFFFFF in these fields means the real value is in a Zip64 extra field.
    if (FCentral.PackedSize == 0xFFFFFFFFu || FCentral.UnpackedSize == 0xFFFFFFFFu ||
        FCentral.LocalHeaderOffset == 0xFFFFFFFFu)
      RaiseError(ArchiveFile(), errUnsupportedVersion, "Zip64");
    const int64_t LocalPos = FBias + int64_t(FCentral.LocalHeaderOffset);
    StubSize = std::min(StubSize, LocalPos);
    const std::string Stored = SlashToBackslash(FName);
    // By the name the reader and the list give the entry: its real
    // characters (UTF-8, or OEM decoded) tell names of one ANSI form apart.
    if (Switch == TSwitch::swDelete) {
      const TZipName Name = ZipHeaderName(FName, FCentral.Flags, FExtra);
      if (IsFileIncluded(Name.Ansi(), Name.Real())) {
        NoteDeletedEntry();
        // In a do-while, continue still runs ReadNextHeader, so the walk moves past a deleted
        // entry.
        continue;
      }
    }
    TZipLocalHeader L;
    if (LocalPos + int64_t(TZipLocalHeader::Size) > FCentralPos || !ReadZipRecordAt(*In, LocalPos, L) || !L.Valid())
      RaiseBadArchive("local header of " + Stored);
    // The local name and extra lengths can differ from the central ones, so they are taken from
    // the local header.
    const int64_t HeaderLength = int64_t(L.NameLength) + L.ExtraLength;
    const int64_t DataEnd = LocalPos + int64_t(TZipLocalHeader::Size) + HeaderLength + FCentral.PackedSize;
    if (DataEnd > FCentralPos) RaiseBadArchive("data of " + Stored);
    int64_t Trailer = 0;
    if (FCentral.Flags & zgDataDescriptor) {
      // A Zip64 field in the local header (zip streaming from a pipe) means
      // 8-byte sizes in the descriptor even when the central sizes are small.
      const std::string LocalExtra =
          ReadStringAt(*In, LocalPos + int64_t(TZipLocalHeader::Size) + L.NameLength, L.ExtraLength);
      bool Wide = false;
      // Each extra field is a 2-byte id and a 2-byte length followed by that many bytes; id 0x0001
      // is the Zip64 field.
      for (size_t P = 0; P + 4 <= LocalExtra.size();) {
        const uint8_t* F = reinterpret_cast<const uint8_t*>(LocalExtra.data()) + P;
        if (GetLE16(F) == 0x0001) Wide = true;
        P += 4 + GetLE16(F + 2);
      }
      // An unsigned descriptor holds the CRC and two sizes: 4+4+4 = 12 bytes, or 4+8+8 = 20 bytes
      // with 8-byte sizes.
      const int64_t Fields = Wide ? 20 : 12;
      // The descriptor may or may not start with its signature; the CRC
      // tells which, should the CRC itself look like the signature.
      const std::string D = ReadStringAt(*In, DataEnd, size_t(std::min<int64_t>(Fields + 4, FCentralPos - DataEnd)));
      const auto U32 = [&D](size_t At) { return GetLE32(reinterpret_cast<const uint8_t*>(D.data()) + At); };
      const bool Signed = int64_t(D.size()) >= Fields + 4 && U32(0) == ZipDescriptorSig;
      // The tests run in order, so a signature followed by the matching CRC wins over a CRC that
      // happens to equal the signature. A bare signature is trusted only when no CRC matches.
      if (Signed && U32(4) == FCentral.Crc32)
        Trailer = Fields + 4;
      else if (int64_t(D.size()) >= Fields && U32(0) == FCentral.Crc32)
        Trailer = Fields;
      else if (Signed)
        Trailer = Fields + 4;
      else
        RaiseBadArchive("data descriptor of " + Stored);
    }
    TWorkItem& It = AddOldEntry(Stored);
    // Position, HeaderLength, PackedSize and TrailerLength together give every byte of the local
    // record to copy.
    It.Position = LocalPos;
    It.HeaderLength = HeaderLength;
    It.PackedSize = FCentral.PackedSize;
    It.TrailerLength = Trailer;
    It.OldSize = FCentral.UnpackedSize;
    It.OldDate = int((uint32_t(FCentral.Date) << 16) | FCentral.Time);
    // Only the low byte, the DOS attributes, is kept.
    It.OldAttr = int(FCentral.ExternalAttr & 0xFF);
    auto Head = std::make_unique<THeadObject>();
    Head->Central = FCentral;
    Head->Name = FName;
    Head->Extra = FExtra;
    Head->Comment = FComment;
    It.Data = std::move(Head);
  } while (ReadNextHeader());
  if (FDirectoryBroken) RaiseBadArchive("central directory");
}

void TZip::FinishArchive() {
  TStream* Out = OutStream();
  if (!Out) return;
  int64_t Count = 0;
  for (const TWorkItem& It : WorkList())
    if (It.Action != waSkip && It.Data && It.OutputOffset >= 0) ++Count;
  if (Count == 0) {
    // Nothing remains: no archive is made and an old one stays as it was.
    CloseStreams();
    return;
  }
  // The end record counts entries in a 16-bit field.
  if (Count > 0xFFFF) RaiseError(ArchiveFile(), errWriteFile, "more than 65535 entries need Zip64");
  Out->Seek(0, soFromEnd);
  const int64_t CentralStart = Out->Position();
  for (const TWorkItem& It : WorkList()) {
    if (It.Action == waSkip || !It.Data || It.OutputOffset < 0) continue;
    const auto* Head = static_cast<const THeadObject*>(It.Data.get());
    if (It.OutputOffset > kMax32) RaiseError(ArchiveFile(), errWriteFile, "archive above 4 GiB needs Zip64");
    TZipCentralHeader C = Head->Central;
    // Copied entries move in the new archive, so each offset comes from where the entry was
    // written.
    C.LocalHeaderOffset = uint32_t(It.OutputOffset);
    // Lengths are taken from the strings so that they match the bytes written after the header.
    C.NameLength = uint16_t(Head->Name.size());
    C.ExtraLength = uint16_t(Head->Extra.size());
    C.CommentLength = uint16_t(Head->Comment.size());
    C.DiskNumberStart = 0;
    uint8_t Rec[TZipCentralHeader::Size];
    C.Write(Rec);
    WriteRaw(Rec, sizeof Rec);
    WriteRaw(Head->Name.data(), Head->Name.size());
    WriteRaw(Head->Extra.data(), Head->Extra.size());
    WriteRaw(Head->Comment.data(), Head->Comment.size());
  }
  const int64_t CentralSize = Out->Position() - CentralStart;
  if (CentralStart > kMax32 || CentralSize > kMax32)
    RaiseError(ArchiveFile(), errWriteFile, "archive above 4 GiB needs Zip64");
  TZipEndRecord E;
  E.EntriesOnDisk = E.EntriesTotal = uint16_t(Count);
  E.CentralDirSize = uint32_t(CentralSize);
  E.CentralDirOffset = uint32_t(CentralStart);
  // The comment is cut to the 65,535 bytes its 16-bit length can declare.
  E.CommentLength = uint16_t(std::min<size_t>(FArchiveComment.size(), 0xFFFF));
  uint8_t Rec[TZipEndRecord::Size];
  E.Write(Rec);
  WriteRaw(Rec, sizeof Rec);
  WriteRaw(FArchiveComment.data(), E.CommentLength);
  PutArchiveInPlace(true);
}

void TZip::SetListedEntryInfo() {
  // The stored name is converted as OEM text for the listing.
  Entry.FileName = OemToAnsiStr(FName);
  Entry.Encrypted = (FCentral.Flags & zgEncrypted) != 0;
  Entry.PackedSize = uint32_t(FCentral.PackedSize);
  Entry.UnpackedSize = uint32_t(FCentral.UnpackedSize);
  Entry.Ratio = uint8_t(CalcRatio(FCentral.PackedSize, FCentral.UnpackedSize));
  Entry.Crc = FCentral.Crc32;
  Entry.Method = FCentral.Method;
  Entry.MethodName = CompressMethodToStr(FCentral.Method, FCentral.Flags);
  Entry.Date = DosDateToDateTime(int((uint32_t(FCentral.Date) << 16) | FCentral.Time));
  Entry.VersionMadeBy = FCentral.VersionMadeBy;
  Entry.VersionNeeded = FCentral.VersionNeeded;
  Entry.InternalAttr = FCentral.InternalAttr;
  Entry.ExternalAttr = int32_t(FCentral.ExternalAttr);
  Entry.EntryComment = FComment;
  Entry.HasEntryComment = FCentral.CommentLength > 0;
}
