// Walks of LHA, ARC and PAK, BH, ZOO, HA and MsGZ.
#include "archive/core/arcerrors.h"
#include "archive/core/arcutil.h"
#include "archive/core/bytes.h"
#include "archive/formats/arc/arc_format.h"
#include "archive/lister/arclister.h"
#include "archive/formats/bh/bh_format.h"
#include "archive/formats/ha/ha_format.h"
#include "archive/formats/lha/lha_format.h"
#include "archive/formats/msgz/msgz_format.h"
#include "archive/formats/zoo/zoo_format.h"
#include "archive/lister/walk_util.h"

using namespace lister;

// LhaFirstHeaderPos works on 0-based positions; the -1 and +1 convert from and back to the 1-based
// FHeaderOffset.
void TArcLister::PrepareLha() { FHeaderOffset = int64_t(LhaFirstHeaderPos(*FFile, uint64_t(FHeaderOffset - 1))) + 1; }

void TArcLister::StepLha() {
  // The loop has already advanced FWalkPos by FHdrLen, so the header starts where this step's read
  // began.
  int64_t start = FWalkPos - int64_t(FHdrLen);
  LhaHeader h;
  int err = 0;
  // A false return with err 0 ends the walk quietly; any other err is raised.
  if (!ReadLhaHeader(*FFile, uint64_t(start), h, err)) {
    EndWalk();
    if (err) RaiseCode(err);
    return;
  }
  FWalkPos = int64_t(h.NextPos);
  TFound E;
  E.Name = h.FileName;
  FLastName = Utf8ToAnsiSpelled(E.Real());
  // Level 2 headers and above carry a Unix time, lower levels a DOS date and time.
  E.Date = h.Level >= 2 ? UnixToLocalDateTime(h.Time) : DosDateTime(h.Time);
  // Packed never shows above unpacked: a DataSize of 120 with an UnpackedSize of 100 lists 100.
  E.Packed = std::min(h.DataSize, h.UnpackedSize);
  E.Unpacked = h.UnpackedSize;
  E.Crc = h.Crc;
  E.Method = uint8_t(h.MethodChar);
  E.InternalAttr = 32;
  E.ExternalAttr = h.Attribute;
  E.Folder = h.IsDirectory;
  if (E.Folder) E.ExternalAttr |= 0x10;
  Report(E, start, frFilter);
}

void TArcLister::EndLhaWalk() {
  const TArcType t = ArcType();
  if ((t != atLha && t != atLhaExe && t != atLzh && t != atLzhExe) || Cancel || !FFile) return;
  // The last entry's data runs past the file's end: the entries read stay
  // listed, and the cut is told once, as the extraction tells it.
  if (FWalkPos > int64_t(FFile->Size()) && !FLastName.empty())
    ReportCode(errUnexpectedEnd, "the archive ends inside the data of " + FLastName);
}

void TArcLister::StepArc(bool Pak) {
  int64_t start = FWalkPos - int64_t(FHdrLen);
  ArcHeader h;
  int err = 0;
  if (!ReadArcHeader(*FFile, uint64_t(start), h, err)) {
    EndWalk();
    if (err) RaiseCode(err);
    return;
  }
  FWalkPos = int64_t(h.NextPos);
  // A folder-end entry in ARC only updates FArcFolder and is not listed.
  if (!Pak && h.IsFolderEnd()) {
    ApplyArcFolder(h, FArcFolder);
    return;
  }
  TFound E;
  E.Date = DosDateTime(h.DosDateTime());
  E.Crc = h.Crc;
  E.Method = h.Method;
  E.Packed = h.PackedSize;
  E.Unpacked = h.UnpackedSize;
  E.InternalAttr = E.ExternalAttr = 32;
  if (!Pak && h.IsFolder()) {
    // The folder is named with the prefix in force before ApplyArcFolder adds it.
    E.Name = FArcFolder + h.Name;
    ApplyArcFolder(h, FArcFolder);
    E.Folder = true;
    E.Packed = E.Unpacked = 0;
    E.InternalAttr = E.ExternalAttr = 16;
    Report(E, start, frShowOnly);
    return;
  }
  // PAK entries take no folder prefix.
  E.Name = Pak ? h.Name : FArcFolder + h.Name;
  Report(E, start, frFilter);
}

void TArcLister::StepBh() {
  int64_t start = FWalkPos - int64_t(FHdrLen);
  BhHeader h;
  int err = 0;
  if (!ReadBhHeader(*FFile, uint64_t(start), h, err)) {
    EndWalk();
    // rdHeaderId ends the walk as quietly as err 0 does.
    if (err && err != rdHeaderId) RaiseCode(err);
    return;
  }
  FWalkPos = int64_t(h.NextPos);
  TFound E;
  E.Name = h.FileName;
  E.Date = DosDateTime(h.DosTime);
  E.VersionMadeBy = h.VersionMadeBy;
  E.VersionNeeded = h.VersionNeeded;
  E.Packed = h.PackedSize;
  E.Unpacked = h.UnpackedSize;
  E.Crc = h.Crc;
  E.Encrypted = h.Encrypted();
  E.Method = h.Method;
  E.MethodFlags = h.Flags;
  E.InternalAttr = E.ExternalAttr = h.Attributes;
  Report(E, start, frFilter);
}

void TArcLister::StepZoo() {
  int64_t start = FWalkPos - int64_t(FHdrLen);
  int err = 0;
  if (!FZooStarted) {
    FZooStarted = true;
    ZooArchiveHeader a;
    if (!ReadZooArchiveHeader(*FFile, a, err)) {
      EndWalk();
      RaiseCode(err ? err : errBadHeader);
    }
    FArchiveComment = a.Comment;
    // Sets the next header position to Start, so the following step reads the first directory
    // entry there.
    FWalkPos = int64_t(a.Start);
    return;
  }
  ZooEntry z;
  // The closing entry returns false with err 0, which ends the walk without an error.
  if (!ReadZooEntry(*FFile, uint64_t(start), z, err)) {
    EndWalk();
    if (err) RaiseCode(err);
    return;
  }
  FWalkPos = int64_t(z.Next);
  // A deleted entry still moves the walk on to its Next but is not listed.
  if (z.Deleted) return;
  TFound E;
  E.Name = z.FileName;
  if (z.CommentLength) {
    E.HasComment = true;
    E.Comment = z.Comment;
  }
  E.Date = DosDateTime(z.DosDateTime());
  E.VersionMadeBy = z.MajorVersion;
  E.VersionNeeded = z.MinorVersion;
  E.Packed = z.PackedSize;
  E.Unpacked = z.UnpackedSize;
  E.Crc = z.FileCrc;
  E.Method = z.Method;
  // ZOO entries set no attributes, so Entry keeps the ones it already holds.
  E.SetInternalAttr = E.SetExternalAttr = false;
  Report(E, start, frFilter);
}

void TArcLister::StepHa() {
  int64_t start = FWalkPos - int64_t(FHdrLen);
  HaEntry h;
  int err = 0;
  if (!ReadHaEntry(*FFile, uint64_t(start), h, err)) {
    EndWalk();
    // Every HA read failure ends the walk; err is not reported.
    return;
  }
  FWalkPos = int64_t(h.NextPos);
  TFound E;
  E.Name = h.FileName;
  E.Folder = h.IsDirectory();
  E.Date = UnixToLocalDateTime(h.Time);
  E.VersionMadeBy = E.VersionNeeded = h.Version;
  E.Packed = h.PackedSize;
  E.Unpacked = h.UnpackedSize;
  E.Crc = h.Crc;
  E.Method = h.Method;
  E.NameMethod = HaMethodNameNumber(h.Method);
  E.InternalAttr = E.ExternalAttr = E.Folder ? 0x10 : 32;
  Report(E, start, frShowOnly);
}

void TArcLister::PrepareMsGZ() {
  FMsGZ = std::make_unique<MsgzArchiveHeader>();
  int err = 0;
  if (!ReadMsgzArchiveHeader(*FFile, uint64_t(FHeaderOffset - 1), *FMsGZ, err) || !FMsGZ->HasEntries) {
    // With no readable header or no entries, a FHeaderSize of 0 keeps the walk loop from stepping
    // at all.
    FHeaderSize = 0;
    return;
  }
  FHeaderOffset = int64_t(FMsGZ->FirstEntryPos) + 1;
}

void TArcLister::StepMsGZ() {
  int64_t start = FWalkPos - int64_t(FHdrLen);
  MsgzEntry h;
  int err = 0;
  if (!ReadMsgzEntry(*FFile, uint64_t(start), h, err)) {
    EndWalk();
    return;
  }
  FWalkPos = int64_t(h.NextPos);
  TFound E;
  E.Name = MsgzEntryPath(*FMsGZ, h);
  E.Date = DosDateTime(h.DosDateTime());
  E.Packed = h.PackedSize;
  E.Unpacked = h.UnpackedSize;
  E.NoMethodName = true;
  E.InternalAttr = uint16_t(h.Attributes);
  E.ExternalAttr = int32_t(h.Attributes);
  // The offset reported is the entry's Offset field, not the header's start.
  Report(E, h.Offset, frFilter);
}
