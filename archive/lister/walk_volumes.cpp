// Walks of the types whose sets span volumes: ARJ, ACE, RAR and cabinets.
#include "archive/core/arcerrors.h"
#include "archive/core/arcutil.h"
#include "archive/core/bytes.h"
#include "archive/formats/ace/ace_format.h"
#include "archive/lister/arclister.h"
#include "archive/formats/arj/arj_format.h"
#include "archive/formats/cab/cab_format.h"
#include "archive/formats/rar/rar_format.h"
#include "archive/lister/walk_util.h"

using namespace lister;

// Works out the next volume's name, asks for it through RequestNextVolume and opens it. RAR sets
// with the new naming derive the name from the current volume, or from the archive file before any
// change; other types build it from NextVolumeNumber. A refusal cancels the component and ends the
// walk. True is returned only when a new, unwalked volume is open.
bool TArcLister::NextVolume() {
  int number = NextVolumeNumber;
  std::string name = FRarNewNaming ? RarNextVolumeName(Entry.VolumeName.empty() ? ArchiveFile() : Entry.VolumeName, true)
                                   : GetVolumeName(ArchiveFile(), number);
  if (RequestNextVolume(nullptr, name, IntToStr(number))) {
    // A set that names a volume read already would be read round and round.
    if (WalkedBefore(name)) {
      EndWalk();
      return false;
    }
    FWalked.Add(name);
    // A volume that was granted but cannot be opened raises rather than returning false.
    if (!OpenFile(name)) RaiseCode(errReadFile);
    Entry.VolumeName = name;
    FVolumeNumber = number;
    // The walk's end moves to the new file's size; left at the old one, the walk would stop at the
    // previous volume's length.
    FWalkEnd = ArchiveSize;
    ++FVolumeChanges;
    return true;
  }
  SetComponentCancel(this, true);
  EndWalk();
  return false;
}

// Besides answering, reports errBrokenChain for the name, so each call that finds a repeat adds a
// report.
bool TArcLister::WalkedBefore(const std::string& Name) {
  if (!FWalked.Has(Name)) return false;
  ReportCode(errBrokenChain, Name);
  return true;
}

// Counts the header and raises OnReadFile so progress goes on, but never calls Report, so the
// entry is not listed here.
void TArcLister::SkipContinuedEntry(const TFound& E, bool StartUnread) {
  ++FHeadersMet;
  const std::string name = OemToAnsiStr(E.Name);
  if (OnReadFile) OnReadFile(this, name);
  // Its start lies in a volume before the one the listing began with.
  if (StartUnread && !E.Folder && Included(name)) ReportError(name, "", errPrevVolume, CurrentVolumeId());
}

// Never returns false: a failed read raises. The main header's volume flag decides whether
// continued entries are skipped later.
bool TArcLister::ReadArjMainHeader(int64_t Pos, int64_t& Next) {
  ArjHeader m;
  int err = 0;
  if (!::ReadArjMainHeader(*FFile, uint64_t(Pos), m, err)) RaiseCode(err ? err : errBadHeader);
  FMultiVolume = (m.Flags & ArjFlagVolume) != 0;
  Next = int64_t(m.NextPos);
  return true;
}

// FHeaderOffset holds a position plus one, as the -1 on reading and the +1 on storing show.
void TArcLister::PrepareArj() {
  int64_t next = 0;
  ReadArjMainHeader(FHeaderOffset - 1, next);
  FHeaderOffset = next + 1;
}

// The header starts FHdrLen bytes before FWalkPos.
void TArcLister::StepArj() {
  int64_t start = FWalkPos - int64_t(FHdrLen);
  ArjHeader h;
  int err = 0;
  // A failed read without an error code is taken as the end header: FArjEndMet then keeps
  // EndArjWalk silent.
  if (!ReadArjHeader(*FFile, uint64_t(start), h, err)) {
    EndWalk();
    if (err) RaiseCode(err);
    FArjEndMet = true;
    return;
  }
  TFound E;
  E.Name = h.FileName;
  FLastName = Utf8ToAnsiSpelled(E.Real());
  uint8_t flags = h.Flags;
  FSplitPackedSize = h.PackedSize;
  FSplitUnpackedSize = h.UnpackedSize;
  FWalkPos = int64_t(h.NextPos);
  // In a volume set, an entry with flag bit 8 goes to SkipContinuedEntry with its start unread
  // instead of being listed.
  bool skipped = FMultiVolume && (flags & 8);
  // Follows the entry into each next volume while the volume flag stays set, adding that volume's
  // sizes and going on from its header. For example, parts packed as 100, 100 and 40 give 240. If
  // a volume is refused, the entry is never reported.
  while (flags & ArjFlagVolume) {
    flags &= uint8_t(~ArjFlagVolume);
    if (!NextVolume()) return;
    int64_t entryPos = 0;
    ReadArjMainHeader(0, entryPos);
    ArjHeader c;
    if (!ReadArjHeader(*FFile, uint64_t(entryPos), c, err)) RaiseCode(err ? err : errBadHeader);
    FSplitPackedSize += c.PackedSize;
    FSplitUnpackedSize += c.UnpackedSize;
    flags |= c.Flags & ArjFlagVolume;
    FWalkPos = int64_t(c.NextPos);
  }
  // Date, CRC and attributes come from the first part's header; only the sizes sum all parts.
  E.Date = h.HasUnixTime() ? UnixToLocalDateTime(h.DosTime) : DosDateTime(h.DosTime);
  E.VersionMadeBy = h.ArchiverVersion;
  E.VersionNeeded = h.MinVersion;
  E.Packed = FSplitPackedSize;
  E.Unpacked = FSplitUnpackedSize;
  E.Crc = h.FileCrc;
  E.Encrypted = h.Flags & 1;
  E.Method = h.Method;
  E.InternalAttr = h.FileMode;
  E.ExternalAttr = h.FileMode;
  E.Folder = h.IsDirectory();
  if (E.Folder) E.ExternalAttr |= 0x10;
  if (skipped) {
    SkipContinuedEntry(E, true);
    return;
  }
  Report(E, start, frShowOnly);
}

// Stays silent for other types, after a cancel, after the end header, or without a file. Otherwise
// the end is reported as missing: inside the last entry's data when the walk passed the file's
// size, else before the end header.
void TArcLister::EndArjWalk() {
  if ((ArcType() != atArj && ArcType() != atArjExe) || Cancel || FArjEndMet || !FFile) return;
  // The walk stops short of a header too small to read; an end header
  // there is a whole archive.
  const int64_t size = int64_t(FFile->Size());
  if (FWalkPos <= size) {
    ArjHeader h;
    int err = 0;
    // Any header read here, or any read error, falls through to the report.
    if (!ReadArjHeader(*FFile, uint64_t(FWalkPos), h, err) && err == 0) return;
  }
  ReportCode(errUnexpectedEnd, FWalkPos > size && !FLastName.empty()
                                   ? "the archive ends inside the data of " + FLastName
                                   : "the archive ends before its end header");
}

// FAceVersion is stored as both version fields of every entry that follows.
bool TArcLister::ReadAceArchiveHeader(int64_t Pos, int64_t& Next) {
  AceMainHeader m;
  int err = 0;
  if (!ReadAceMainHeader(*FFile, uint64_t(Pos), m, err)) RaiseCode(err ? err : errBadHeader);
  FAceVersion = m.VersionCreated;
  Next = int64_t(m.NextPos);
  return true;
}

// Cleared so that a continued block met first counts as an entry whose start was not read.
void TArcLister::PrepareAce() {
  FAceContinues = false;
  int64_t next = 0;
  ReadAceArchiveHeader(FHeaderOffset - 1, next);
  FHeaderOffset = next + 1;
}

void TArcLister::StepAce() {
  int64_t start = FWalkPos - int64_t(FHdrLen);
  AceFileHeader h;
  int err = 0;
  if (!ReadAceFileHeader(*FFile, uint64_t(start), h, err)) {
    EndWalk();
    if (err) RaiseCode(err);
    return;
  }
  TFound E;
  E.Name = h.FileName;
  // Packed sizes add up over continuation blocks, while the unpacked size is taken from each block
  // alone.
  if (h.ContinuedFromPrev())
    FSplitPackedSize += int64_t(h.PackedSize);
  else
    FSplitPackedSize = int64_t(h.PackedSize);
  FSplitUnpackedSize = int64_t(h.UnpackedSize);
  FWalkPos = int64_t(h.NextPos);
  E.Date = DosDateTime(h.DosTime);
  E.VersionMadeBy = E.VersionNeeded = FAceVersion;
  E.Packed = FSplitPackedSize;
  E.Unpacked = FSplitUnpackedSize;
  E.Crc = h.Crc;
  E.Encrypted = h.Encrypted();
  E.Method = h.TechQuality;
  E.InternalAttr = uint16_t(h.Attributes);
  E.ExternalAttr = int32_t(h.Attributes);
  E.Folder = h.IsDirectory();
  // A split entry is reported once, from the volume where it starts; the
  // block that goes on with it in the next volume is passed over there.
  if (h.ContinuedFromPrev())
    SkipContinuedEntry(E, !FAceContinues);
  else
    Report(E, start, frFilter);
  // When the block goes on in the next volume, the walk resumes after that volume's archive
  // header, which is read at position 0.
  FAceContinues = h.ContinuedInNext();
  if (FAceContinues) {
    if (!NextVolume()) return;
    int64_t next = 0;
    ReadAceArchiveHeader(0, next);
    FWalkPos = next;
  }
}

// FRarNewNaming chosen here decides how NextVolume names later volumes. An unsupported version
// raises with "RAR 5" as its text.
void TArcLister::PrepareRar() {
  RarArchive a;
  int err = 0;
  if (!ReadRarArchiveHeader(*FFile, uint64_t(FHeaderOffset - 1), a, err)) {
    RaiseCode(err ? err : errBadHeader, err == rdUnsupportedVersion ? "RAR 5" : "");
  }
  if (a.HeadersEncrypted) RaiseCode(25290);
  FRarNewNaming = (a.Main.Flags & RarMainNewNumbering) != 0;
  FRarContinues = FRarStartUnread = false;
  FHeaderOffset = int64_t(a.FirstBlockPos) + 1;
}

void TArcLister::StepRar() {
  int64_t start = FWalkPos - int64_t(FHdrLen);
  RarBlock b;
  int err = 0;
  if (!ReadRarBlock(*FFile, uint64_t(start), b, err)) {
    EndWalk();
    if (err) RaiseCode(err);
    return;
  }
  FWalkPos = int64_t(b.NextPos);
  // Non-file blocks and blocks marked to be skipped when unknown only move the walk on.
  if (!b.IsFile() || (b.Flags & RarSkipIfUnknown)) return;
  TFound E;
  E.Name = b.Utf8Name.empty() ? b.FileName : b.Utf8Name;
  E.Utf8 = !b.Utf8Name.empty();
  FSplitUnpackedSize = int64_t(b.UnpackedSize);
  if (b.SplitBefore())
    FSplitPackedSize += int64_t(b.PackedSize);
  else
    FSplitPackedSize = int64_t(b.PackedSize);
  // A part continued from a volume before the first one walked: the entry
  // is not whole here, which is said where its last part is read.
  FRarStartUnread = b.SplitBefore() && (FRarStartUnread || !FRarContinues);
  FRarContinues = b.SplitAfter();
  // A part that goes on is counted and named but not listed; the entry is reported at its last
  // part, with the summed packed size.
  if (b.SplitAfter()) {
    ++FHeadersMet;
    if (OnReadFile) OnReadFile(this, b.AnsiName());
    if (!NextVolume()) return;
    RarArchive a;
    if (!ReadRarArchiveHeader(*FFile, 0, a, err)) RaiseCode(err ? err : errReadFile);
    FWalkPos = int64_t(a.FirstBlockPos);
    return;
  }
  E.Date = DosDateTime(b.FileTime);
  E.VersionMadeBy = b.UnpackVersion;
  E.VersionNeeded = 0;
  E.Packed = FSplitPackedSize;
  E.Unpacked = FSplitUnpackedSize;
  E.Crc = b.FileCrc;
  E.Encrypted = b.Encrypted();
  E.Method = b.Method;
  // Methods from 0x30 up are shown from zero: for example, 0x33 gives 3.
  E.NameMethod = b.Method >= 0x30 ? b.Method - 0x30 : b.Method;
  E.SetInternalAttr = false;
  E.ExternalAttr = int32_t(RarDosAttributes(b.HostOs, b.Attributes, b.Flags));
  E.Folder = b.IsDirectory();
  if (FRarStartUnread) {
    FRarStartUnread = false;
    SkipContinuedEntry(E, true);
    return;
  }
  Report(E, start, frShowOrFilter);
}

// Returns false on a bad header without a report, or on a bad folder after reporting errReadFile.
// On success, FHeaderOffset points past the header to the file entries.
bool TArcLister::ReadCabHeader() {
  CabHeader h;
  int err = 0;
  if (!::ReadCabHeader(*FFile, uint64_t(FHeaderOffset - 1), h, err)) return false;
  FCab->MinorVersion = h.VersionMinor;
  FCab->MajorVersion = h.VersionMajor;
  FCab->Flags = h.Flags;
  FCab->FolderCount = h.FolderCount;
  FCab->NextName = h.HasNext() ? h.NextCabinet : std::string();
  FCab->FolderTypes.clear();
  for (unsigned i = 0; i < h.FolderCount; ++i) {
    CabFolder f;
    if (!ReadCabFolder(*FFile, h, i, f, err)) {
      ReportCode(errReadFile);
      return false;
    }
    FCab->FolderTypes.push_back(f.CompressionType);
  }
  FCab->Header = std::make_shared<CabHeader>(h);
  FCab->FilesLeft = h.FileCount;
  FHeaderOffset = int64_t(h.Pos) + h.FilesOffset + 1;
  return true;
}

// A header size of 0 declines the walk.
void TArcLister::PrepareCab() {
  FCab = std::make_unique<TCabState>();
  if (!ReadCabHeader()) {
    if (!Cancel) ReportCode(errBadHeader);
    FHeaderSize = 0;
  }
}

bool TArcLister::NextCabinet() {
  EndWalk();
  // Flag bit 2 and a stored next name are both needed to go on.
  if (!(FCab->Flags & 2) || FCab->NextName.empty()) return false;
  std::string name;
  // A set lies in one folder: a next cabinet named elsewhere is not read.
  if (!CabNextBeside(Entry.VolumeName, FCab->NextName, name)) {
    ReportError(FCab->NextName, "", errBadFileName, CurrentVolumeId());
    return false;
  }
  // A cabinet that names itself or an earlier one of the set would be
  // walked again and again.
  if (WalkedBefore(name)) return false;
  // Asked for also when it lies beside the first: the handler decides
  // whether a volume that is there is taken without a question.
  const int number = FVolumeNumber + 1;
  if (OnNextVolume) {
    if (!RequestNextVolume(nullptr, name, IntToStr(number))) {
      SetComponentCancel(this, true);
      return false;
    }
    if (WalkedBefore(name)) return false;
  } else if (!FileExists(name)) {
    ReportCode(errFileNotFound, name);
    return false;
  }
  FWalked.Add(name);
  if (!OpenFile(name)) {
    ReportCode(errReadFile, name);
    return false;
  }
  Entry.VolumeName = name;
  FVolumeNumber = number;
  ++FVolumeChanges;
  FWalkEnd = ArchiveSize;
  // With 1 stored, ReadCabHeader reads from position 0 of the new cabinet, and the walk then
  // starts at its file entries.
  FHeaderOffset = 1;
  if (!ReadCabHeader()) {
    ReportCode(errBadHeader, name);
    EndWalk();
    return false;
  }
  FWalkPos = FHeaderOffset - 1;
  return true;
}

void TArcLister::StepCab() {
  int64_t start = FWalkPos - int64_t(FHdrLen);
  // No file entries remain in this cabinet, so the walk moves straight to the next one.
  if (FCab->FilesLeft == 0) {
    NextCabinet();
    return;
  }
  CabFile f;
  int err = 0;
  if (!ReadCabFile(*FFile, *FCab->Header, uint64_t(start), f, err)) {
    EndWalk();
    RaiseCode(err ? err : errBadHeader);
  }
  FWalkPos = int64_t(f.NextPos);
  --FCab->FilesLeft;
  TFound E;
  E.Name = f.FileName;
  E.Utf8 = (f.Attributes & 0x80) != 0;  // the name is UTF-8
  // Entries continued from the previous cabinet were listed there.
  if (f.ContinuedFromPrev()) {
    ++FHeadersMet;
    if (OnReadFile) OnReadFile(this, ZipNameToAnsi(E.Name, E.Utf8 ? zgUtf8 : 0));
  } else {
    uint16_t folder = f.Folder(*FCab->Header);
    E.Date = DosDateTime(f.DosDateTime());
    E.VersionMadeBy = FCab->MinorVersion;
    E.VersionNeeded = FCab->MajorVersion;
    // Both sizes are the file's unpacked size; a folder index beyond the folders read gives method
    // 0.
    E.Packed = E.Unpacked = f.UnpackedSize;
    E.Method = folder < FCab->FolderTypes.size() ? FCab->FolderTypes[folder] : 0;
    E.InternalAttr = f.Attributes & ~0x80;
    E.ExternalAttr = f.Attributes & ~0x80;
    Report(E, start, frFilter);
  }
  // Moves on as soon as the last entry is read, rather than waiting for another step.
  if (FCab->FilesLeft == 0 && !Cancel) NextCabinet();
}
