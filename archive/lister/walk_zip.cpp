// Walks of the Zip family and tar.
#include "archive/core/arcerrors.h"
#include "archive/core/arcutil.h"
#include "archive/core/arctables.h"
#include "archive/core/bytes.h"
#include "archive/core/detect.h"
#include "archive/core/ziprecords.h"
#include "archive/lister/arclister.h"
#include "archive/formats/tar/tar_format.h"
#include "archive/formats/zip/zipparts.h"
#include "archive/lister/walk_util.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

using namespace lister;

namespace {

// The joined parts of a split Zip, owned by the walk.
class TPartsSource : public TArcSource {
 public:
  explicit TPartsSource(std::unique_ptr<TZipPartsStream> S) : FParts(std::move(S)), FSource(*FParts) {}
  uint64_t Size() override { return FSource.Size(); }
  size_t ReadAt(uint64_t Pos, uint8_t* Buf, size_t N) override { return FSource.ReadAt(Pos, Buf, N); }

 private:
  std::unique_ptr<TZipPartsStream> FParts;
  TStreamSource FSource;
};

}  // namespace

bool TArcLister::OpenZipParts() {
  const std::vector<std::string> Names = ZipPartNames(ArchiveFile());
  if (Names.size() < 2) return false;
  auto Parts = std::make_unique<TZipPartsStream>();
  std::vector<TZipPartEntry> Entries;
  int64_t Central = 0;
  if (!Parts->Open(Names) || !ReadZipPartsDirectory(*Parts, Entries, Central)) return false;
  FFile = std::make_unique<TPartsSource>(std::move(Parts));
  ArchiveSize = int64_t(FFile->Size());
  FWalkEnd = ArchiveSize;
  FHeaderOffset = Central + 1;
  DetectFlags |= zfEndFound | zfCentralFound | zfLocalFound;
  return true;
}

void TArcLister::PrepareZip() {
  FHeaderOffset = int64_t(StartOffset) + 1;
  if (ArcType() == atZipMV) {
    if (!RequestLastDisk()) {
      FHeaderSize = 0;
      return;
    }
    // Info-ZIP starts the directory on an earlier disk when it does not fit
    // on the last one; the walk then reads on across the disks.
    const int DirDisk = ZipRecords.End.CentralDirDisk + 1;
    while (DiskManager()->IsRemovable() && VolumeNumber() != DirDisk) {
      bool cancel = true;
      if (OnGetZipNextDisk) OnGetZipNextDisk(this, IntToStr(DirDisk), cancel);
      if (cancel) {
        SetComponentCancel(this, true);
        FHeaderSize = 0;
        return;
      }
      DiskManager()->RefreshDriveInfo();
      GetSpanDiskNumber();
      // The end record says where the directory starts on this disk.
      DetectFlags |= zfCentralFound;
    }
    if (!OpenFile(ArchiveFile())) RaiseCode(errReadFile);
    FHeaderOffset = int64_t(StartOffset) + 1;
    FWalkEnd = ArchiveSize;
  } else if (!(DetectFlags & zfCentralFound) && IsFirstZipPart(ArchiveFile()) && OpenZipParts()) {
    // The parts joined are a sound archive: nothing to ask about.
  } else if (OnCorruptZipHeader && (DetectFlags & (1 | 8 | 16)) != (1 | 8 | 16)) {
    bool cancel = true;
    OnCorruptZipHeader(this, DetectFlags, cancel);
    if (cancel) {
      FHeaderSize = 0;
      return;
    }
  }
  FZipCentral = (DetectFlags & 8) != 0;
  FHeaderSize = FZipCentral ? 46 : 30;
  FZipCentralDisk = VolumeNumber();
}

void TArcLister::StepZipCentral() {
  const uint8_t* h = FHdr.data();
  if (FHdrLen < 46 || GetLE32(h) != 0x02014B50) {
    uint32_t sig = FHdrLen >= 4 ? GetLE32(h) : 0;
    // The end record and the digital signature close a directory normally.
    if (FHeadersMet == 0 && sig != 0x06054B50 && sig != 0x05054B50) ReportCode(errBadHeader);
    EndWalk();
    return;
  }
  uint16_t n = GetLE16(h + 28), e = GetLE16(h + 30), c = GetLE16(h + 32);
  TFound E;
  // Name and extra field in one read: the extra field may hold Zip64 sizes
  // and the name in Unicode.
  const std::vector<uint8_t> NameExtra = ReadUpTo(FWalkPos, size_t(n) + e);
  if (NameExtra.size() < n) RaiseCode(errReadFile);
  E.Name.assign(NameExtra.begin(), NameExtra.begin() + n);
  const std::string_view Extra(reinterpret_cast<const char*>(NameExtra.data()) + n, NameExtra.size() - n);
  if (c) {
    std::vector<uint8_t> cm = ReadUpTo(FWalkPos + n + e, c);
    E.HasComment = true;
    E.Comment.assign(cm.begin(), cm.end());
  }
  uint16_t flags = GetLE16(h + 8);
  E.Date = DosDateTime(GetLE32(h + 12));
  E.VersionMadeBy = GetLE16(h + 4);
  E.VersionNeeded = GetLE16(h + 6);
  uint64_t Packed = GetLE32(h + 20), Unpacked = GetLE32(h + 24), Offset = GetLE32(h + 42);
  ReadZip64Extra(Extra, Unpacked, Packed, &Offset);
  E.Packed = int64_t(std::min<uint64_t>(Packed, INT64_MAX));
  E.Unpacked = int64_t(std::min<uint64_t>(Unpacked, INT64_MAX));
  E.Crc = GetLE32(h + 16);
  E.Encrypted = flags & 1;
  E.Method = GetLE16(h + 10);
  E.MethodFlags = flags;
  const TZipName Name = ZipHeaderName(E.Name, flags, Extra);
  E.Name = Name.Text;
  E.Utf8 = Name.Unicode;
  E.InternalAttr = GetLE16(h + 36);
  E.ExternalAttr = int32_t(GetLE32(h + 38));
  E.Folder = (E.ExternalAttr & 0x10) != 0 || (!E.Name.empty() && E.Name.back() == '/');
  if (E.Folder) E.ExternalAttr |= 0x10;
  FWalkPos += int64_t(n) + e + c;
  Report(E, int64_t(std::min<uint64_t>(Offset, INT64_MAX)), frShowOnly, false);
  if (ArcType() == atZipMV && FWalkPos >= FWalkEnd) NextZipDisk();
}

void TArcLister::EndZipCentralWalk() {
  const bool Single = IsZipArcType(ArcType()) && ArcType() != atZipMV;
  // Nothing when the walk was declined (no header size) or cancelled.
  if (!Single || Cancel || FHeaderSize == 0) return;
  const std::string Lost = FZipCentral ? ZipEntryCountMismatch(ZipRecords, uint64_t(FHeadersMet)) : std::string();
  if (!Lost.empty()) ReportCode(errHeaderNotFound, Lost);
  // Entries found without the directory that the end record places beyond
  // the file: the listing may lack what only the directory named.
  const std::string Misplaced = ZipEndRecordFault(ZipRecords);
  if (!Misplaced.empty()) ReportCode(errHeaderNotFound, Misplaced);
}

bool TArcLister::NextZipDisk() {
  if (!OnGetZipNextDisk) return false;
  int disk = VolumeNumber();
  for (;;) {
    bool cancel = true;
    OnGetZipNextDisk(this, IntToStr(disk + 1), cancel);
    if (cancel) {
      SetComponentCancel(this, true);
      EndWalk();
      return false;
    }
    if (!OpenFile(ArchiveFile())) RaiseCode(errReadFile);
    break;
  }
  SetVolumeNumber(disk + 1);
  FWalkPos -= FWalkEnd;
  ++FVolumeChanges;
  FWalkEnd = ArchiveSize;
  return true;
}

void TArcLister::StepZipLocal() {
  const uint8_t* h = FHdr.data();
  if (FHdrLen < 30 || GetLE32(h) != 0x04034B50) {
    EndWalk();
    return;
  }
  uint16_t n = GetLE16(h + 26), e = GetLE16(h + 28);
  TFound E;
  E.Name.resize(n);
  if (n && !ReadExactAt(FWalkPos, reinterpret_cast<uint8_t*>(E.Name.data()), n)) RaiseCode(errReadFile);
  FWalkPos += n;
  int64_t offset = FWalkPos - 30 - n;
  uint16_t flags = GetLE16(h + 6);
  E.Date = DosDateTime(GetLE32(h + 10));
  E.VersionMadeBy = E.VersionNeeded = GetLE16(h + 4);
  uint64_t Packed = GetLE32(h + 18), Unpacked = GetLE32(h + 22);
  if (Packed == 0xFFFFFFFFu || Unpacked == 0xFFFFFFFFu) {
    const std::vector<uint8_t> Extra = ReadUpTo(FWalkPos, e);
    ReadZip64Extra(std::string_view(reinterpret_cast<const char*>(Extra.data()), Extra.size()), Unpacked, Packed,
                    nullptr);
  }
  E.Packed = int64_t(std::min<uint64_t>(Packed, INT64_MAX));
  E.Unpacked = int64_t(std::min<uint64_t>(Unpacked, INT64_MAX));
  E.Crc = GetLE32(h + 14);
  E.Encrypted = flags & 1;
  E.Method = GetLE16(h + 8);
  E.MethodFlags = flags;
  E.Utf8 = (flags & zgUtf8) != 0;
  E.InternalAttr = 0;
  E.ExternalAttr = 0;
  // Data that runs past the end of the file leaves no next header to read.
  const int64_t left = FWalkEnd - FWalkPos - int64_t(e);
  const bool beyond = E.Packed > left;
  FWalkPos = beyond ? FWalkEnd + 1 : FWalkPos + int64_t(e) + E.Packed;
  Report(E, offset, frFilter);
  // The first part of a split archive whose other parts are not all there:
  // the rest of it, and so what else it holds, lies in them.
  if (beyond && IsFirstZipPart(ArchiveFile()))
    ReportError(Entry.FileName, ExtractFileName(ZipPartName(ArchiveFile(), 2)), errNextVolume, CurrentVolumeId());
}

void TArcLister::StepTar() {
  int64_t start = FWalkPos - int64_t(FHdrLen);
  TarHeader t;
  int err = 0;
  if (!ReadTarHeader(*FFile, uint64_t(start), t, err)) {
    EndWalk();
    FTarEndMet = true;
    if (err == rdReadError) ReportCode(errUnexpectedEnd, "the archive ends inside the header of an entry");
    else if (err) RaiseCode(err);
    return;
  }
  FWalkPos = int64_t(t.NextPos);
  TFound E;
  E.Name = t.FileName;
  E.Utf8 = TarNameIsUtf8(t.FileName);
  E.Folder = t.IsDirectory;
  E.Date = UnixToLocalDateTime(t.MTime);
  E.Packed = E.Unpacked = int64_t(t.Size);
  E.Crc = t.Checksum;
  E.InternalAttr = 0;
  E.ExternalAttr = t.IsDirectory ? 0x10 : 0;
  char f = t.TypeFlag;
  if (t.IsDirectory) {
    Report(E, start, frShowOnly);
  } else if (f == 0 || f == '0' || f == '1' || f == '7') {
    Report(E, start, frFilter);
  } else {
    ++FHeadersMet;
    if (OnReadFile) OnReadFile(this, TarNameToAnsi(E.Name));
  }
  // The entry is listed with what it claims; its data is not all there.
  if (t.DataPos + t.Size > FFile->Size()) {
    EndWalk();
    FTarEndMet = true;
    ReportCode(errUnexpectedEnd,
               "the archive ends inside the data of " + Utf8ToAnsiSpelled(TarNameReal(t.FileName)));
  }
}

void TArcLister::EndTarWalk() {
  if (ArcType() != atTar || Cancel || FTarEndMet || !FFile) return;
  // Less than a header is left after the last entry: a tar ends at a
  // header's boundary, with or without its end blocks.
  const uint64_t size = FFile->Size();
  if (FWalkPos >= 0 && uint64_t(FWalkPos) < size && size - uint64_t(FWalkPos) < TarBlockSize)
    ReportCode(errUnexpectedEnd, "the archive ends inside the header of an entry");
}
