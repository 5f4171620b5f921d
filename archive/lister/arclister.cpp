/*
 * Drives the listing of one archive. Activate checks the file and its detected type and opens it.
 * PrepareWalk then sets the first header position and the header size for that type. The loop
 * reads FHeaderSize bytes at FWalkPos and hands them to the type's step through WalkStep. Each
 * step moves FWalkPos to the next header, or to FWalkEnd through EndWalk, and passes entries to
 * Report, which filters them, adds them to the totals and fires the read events. AfterWalk and the
 * final reset, OnDeactivate and close follow the loop.
 */
#include "archive/lister/arclister.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "archive/core/arcerrors.h"
#include "archive/core/arcutil.h"
#include "archive/core/ziprecords.h"
#include "archive/core/arctables.h"
#include "archive/core/bytes.h"
#include "archive/core/arc_source.h"
#include "archive/formats/gzip/gzip_format.h"
#include "archive/formats/msgz/msgz_format.h"
#include "archive/lister/walk_util.h"
#include "framework/core/os.h"
#include "framework/core/prompts.h"

using namespace lister;




TArcLister::TArcLister(TComponent* AOwner) : TZipCommon(AOwner) {
  SetZipCmntBufSize(32000);
  ShowBlankDirs = false;
}

TArcLister::~TArcLister() = default;

size_t TArcLister::ReadAt(int64_t Pos, uint8_t* Buf, size_t N) {
  // With no open file or a negative position, nothing is read and callers see a count of 0.
  if (!FFile || Pos < 0) return 0;
  return FFile->ReadAt(uint64_t(Pos), Buf, N);
}

bool TArcLister::ReadExactAt(int64_t Pos, uint8_t* Buf, size_t N) {
  return FFile && Pos >= 0 && ::ReadExact(*FFile, uint64_t(Pos), Buf, N);
}

std::vector<uint8_t> TArcLister::ReadUpTo(int64_t Pos, size_t N) {
  if (!FFile || Pos < 0) return {};
  return ::ReadUpTo(*FFile, uint64_t(Pos), N);
}

bool TArcLister::OpenFile(const std::string& Name) {
  CloseFile();
  THandle h = FileOpen(Name, fmOpenRead | fmShareDenyNone);
  if (h == InvalidHandle) return false;
  FFile = std::make_unique<TListerFile>(h);
  FOpenName = Name;
  // PrepareWalk copies this size into FWalkEnd, the position where the walk stops.
  ArchiveSize = int64_t(FFile->Size());
  return true;
}

void TArcLister::CloseFile() { FFile.reset(); }

std::string TArcLister::CurrentVolumeId() const { return IntToStr(FVolumeNumber); }

void TArcLister::RaiseCode(int Code, const std::string& MsgEx) {
  // The error names the current volume when one is set, else the archive file, and carries
  // FVolumeNumber as its volume.
  RaiseError(Entry.VolumeName.empty() ? ArchiveFile() : Entry.VolumeName, Code, MsgEx, CurrentVolumeId());
}

void TArcLister::ReportCode(int Code, const std::string& MsgEx) {
  ReportError(Entry.VolumeName.empty() ? ArchiveFile() : Entry.VolumeName, MsgEx, Code, CurrentVolumeId());
}

bool TArcLister::Included(const std::string& Name) { return IsFileIncluded(Name); }

// A name not flagged UTF-8 is converted from OEM first; separators then become backslashes.
std::string TArcLister::TFound::Real() const { return SlashToBackslash(Utf8 ? Name : OemToUtf8(Name)); }

bool TArcLister::Report(TFound& E, int64_t Offset, TFolderRule Rule, bool CountFolders) {
  ++FHeadersMet;
  Entry.FileName = ZipNameToAnsi(E.Name, E.Utf8 ? zgUtf8 : 0);
  // An OEM name whose characters ANSI lacks is written under its real ones
  // too, so it is kept beside its ANSI form as a UTF-8 name is.
  const std::string Real = E.Real();
  Entry.FileNameUtf8 = AnsiToUtf8(Entry.FileName) != Real ? Real : std::string();
  if (OnReadFile) OnReadFile(this, Entry.FileName);
  // frAlways reports everything. For a folder, frShowOnly reports it only when ShowBlankDirs is
  // set, and frShowOrFilter also reports it when the include filter takes it. Files, and frFilter,
  // go by the filter alone.
  bool report;
  if (Rule == frAlways)
    report = true;
  else if (E.Folder && Rule == frShowOnly)
    report = ShowBlankDirs;
  else if (E.Folder && Rule == frShowOrFilter)
    report = ShowBlankDirs || Included(Entry.FileName);
  else
    report = Included(Entry.FileName);
  if (!report) return false;
  // A folder left uncounted is still reported, but it adds nothing to EntryCount or the totals.
  bool count = !E.Folder || CountFolders;
  if (count) {
    ++EntryCount;
    // Sizes come from the archive: a Zip64 one may be anything.
    auto add = [](int64_t& Sum, int64_t V) { Sum += std::min(std::max<int64_t>(V, 0), INT64_MAX - Sum); };
    add(FTotalPackedSize, E.Packed);
    add(FTotalUnpackedSize, E.Unpacked);
  }
  Entry.Encrypted = E.Encrypted;
  // The entry's sizes are clamped by ClampU32, while the totals above keep the 64-bit values.
  Entry.PackedSize = ClampU32(E.Packed);
  Entry.UnpackedSize = ClampU32(E.Unpacked);
  FUnpackedUnknown = E.UnpackedUnknown;
  Entry.Crc = E.Crc;
  Entry.Method = E.Method;
  Entry.Date = E.Date;
  Entry.VersionMadeBy = E.VersionMadeBy;
  Entry.VersionNeeded = E.VersionNeeded;
  if (E.SetInternalAttr) Entry.InternalAttr = E.InternalAttr;
  if (E.SetExternalAttr) Entry.ExternalAttr = E.ExternalAttr;
  Entry.Ratio = uint8_t(CalcRatio(Entry.PackedSize, Entry.UnpackedSize));
  Entry.MethodName = E.NoMethodName ? std::string()
                                     : CompressMethodToStr(E.NameMethod >= 0 ? E.NameMethod : E.Method,
                                                          uint16_t(E.MethodFlags), E.Signature);
  Entry.EntryComment = E.HasComment ? E.Comment : std::string();
  Entry.HasEntryComment = E.HasComment;
  if (OnReadBegin) OnReadBegin(this);
  // OnRead needs no test, since Activate raises before the walk when it is missing; the offset is
  // clamped to 32 bits.
  OnRead(this, Clamp32(Offset), EntryCount);
  if (OnReadEnd) OnReadEnd(this);
  // Cleared after the events so that the next entry, which may have no comment, does not show this
  // one.
  Entry.EntryComment.clear();
  Entry.HasEntryComment = false;
  return true;
}

namespace {
// Thrown only when the request for a missing first volume is refused; Activate catches it on its
// own, so the result stays true.
struct TListingSkipped {};
}  // namespace

bool TArcLister::RequestFirstVolume() {
  std::string name = Entry.VolumeName;
  const int volume = VolumeNumber();
  const int next = NextVolumeNumber;
  const bool ok = RequestNextVolume(nullptr, name, IntToStr(volume));
  // That request is for the first volume, so the numbering of the later
  // ones must not move on.
  NextVolumeNumber = next;
  SetVolumeNumber(volume);
  if (!ok) return false;
  if (name != ArchiveFile()) SetArchiveFile(name);
  Entry.VolumeName = ArchiveFile();
  return true;
}

bool TArcLister::Activate() {
  SetCurrentArcComponent(this);
  ProgressCallback = nullptr;
  SetComponentCancel(this, false);
  bool result = false;
  Entry.VolumeName = ArchiveFile();
  if (ArchiveFile().empty()) return false;
  bool walkStarted = false;
  const bool askFirst = ArcType() == atArj || ArcType() == atCab;
  // A listing before this one moved on through the volumes: start at the first.
  if (ArcType() != atJar && ArcType() != atZip && ArcType() != atZipExe && ArcType() != atZipMV) {
    InitVolumeNaming();
    SetVolumeNumber(0);
  }
  try {
    // A vanished first volume of an ARJ or cabinet set is asked for below;
    // without anyone to ask, it is simply not found.
    if (!FileExists(ArchiveFile()) && !(askFirst && OnNextVolume))
      RaiseError(ArchiveFile(), errFileNotFound, "", "0");
    if (!OnRead) RaiseError(ArchiveFile(), errEventMissing, "OnRead", "0");
    switch (ArcType()) {
      case atNA:
      case atUnknown:
        RaiseError(ArchiveFile(), errUnknownType, "", "0");
        break;
      case atFileOpenErr: {
        // The file is there (tested above): it is unreadable, or too short
        // for any archive type, which makes it no archive at all.
        const THandle h = FileOpen(ArchiveFile(), fmOpenRead | fmShareDenyNone);
        if (h == InvalidHandle) RaiseError(ArchiveFile(), errOpenFile, "", "0");
        FileClose(h);
        // A file under 20 bytes gives errUnknownType, e.g. a 12-byte file; a longer one gives
        // errReadFile.
        RaiseError(ArchiveFile(), ArchiveSize < 20 ? errUnknownType : errReadFile, "", "0");
        break;
      }
      default:
        break;
    }
    // From here the cleanup below runs even when opening fails; any exception except
    // TListingSkipped sets result back to false.
    result = true;
    walkStarted = true;
    if (askFirst && !FileExists(ArchiveFile()) && !RequestFirstVolume()) {
      SetComponentCancel(this, true);
      throw TListingSkipped();
    }
    FVolumeNumber = VolumeNumber();
    try {
      if (!OpenFile(ArchiveFile())) RaiseError(ArchiveFile(), errReadFile, "", "0");
      if (OnActivate) OnActivate(this);
      PrepareWalk();
      if (OnElapsedTime) Timer().Start();
      // FHeaderOffset is 1-based, so the walk's 0-based file position starts one below it.
      FWalkPos = FHeaderOffset - 1;
      // FWalkPos + FHeaderSize must stay below FWalkEnd. A FHeaderSize of 0, as left by a failed
      // PrepareMsGZ, means no step runs.
      while (FHeaderSize > 0 && FWalkPos + FHeaderSize < FWalkEnd) {
        if (Cancel) break;
        ProcessMessages();
        FHeaderOffset = FWalkPos + 1;
        FHdr.assign(size_t(FHeaderSize), 0);
        // Near the end, fewer than FHeaderSize bytes may come back. FHdrLen keeps the count, and
        // the steps find the header's start as FWalkPos - FHdrLen after the advance below.
        FHdrLen = ReadAt(FWalkPos, FHdr.data(), FHdr.size());
        if (FHdrLen == 0) break;
        FWalkPos += int64_t(FHdrLen);
        int64_t start = FHeaderOffset - 1;
        // A step that changed volume may restart at a lower position, so the loop check below
        // applies only when no change happened.
        int changes = FVolumeChanges;
        WalkStep();
        // A header that points back at itself or before would loop forever.
        if (changes == FVolumeChanges && FWalkPos <= start) EndWalk();
      }
      // These run only when the loop ends without an exception.
      EndZipCentralWalk();
      EndArjWalk();
      EndLhaWalk();
      EndTarWalk();
    } catch (...) {
      // AfterWalk runs on an error too, so OnTotals still gets the counts so far before the
      // exception reaches the outer catch.
      AfterWalk();
      throw;
    }
    AfterWalk();
  } catch (const TListingSkipped&) {
  } catch (...) {
    result = false;
  }
  // Failures before the walk started (missing file, no OnRead, unknown type) return false without
  // OnDeactivate or a close.
  if (walkStarted) {
    FHeaderSize = 0;
    FHeaderOffset = 0;
    FWalkPos = FWalkEnd = 0;
    FHdr.clear();
    FCab.reset();
    FMsGZ.reset();
    try {
      if (OnDeactivate) OnDeactivate(this);
    } catch (...) {
      // An exception from OnDeactivate makes the result false, but the file is still closed and
      // the time reported.
      result = false;
    }
    CloseFile();
    if (OnElapsedTime) OnElapsedTime(this, Timer().Elapsed());
  }
  return result;
}

void TArcLister::AfterWalk() {
  if (OnElapsedTime) Timer().Stop();
  if (OnTotals) {
    FTotalRatio = uint8_t(CalcRatio(FTotalPackedSize, FTotalUnpackedSize));
    OnTotals(this, EntryCount);
  }
  // The ZOO comment can be read only while the events of this listing run.
  FArchiveComment.clear();
}

void TArcLister::PrepareWalk() {
  EntryCount = 0;
  FTotalPackedSize = FTotalUnpackedSize = 0;
  FTotalRatio = 0;
  Entry.Crc = 0;
  Entry.Ratio = 0;
  Entry.Date = 0;
  Entry.PackedSize = Entry.UnpackedSize = 0;
  Entry.MethodName.clear();
  FSplitPackedSize = FSplitUnpackedSize = 0;
  FArchiveComment.clear();
  FHeadersMet = 0;
  // The walked set restarts with the first volume, so a set that loops back to it is noticed.
  FWalked = TVolumesOpened();
  FWalked.Add(Entry.VolumeName.empty() ? ArchiveFile() : Entry.VolumeName);
  FArcFolder.clear();
  FMultiVolume = false;
  FRarNewNaming = false;
  FZooStarted = false;
  FArjEndMet = false;
  FTarEndMet = false;
  FLastName.clear();
  FHeaderOffset = StartOffset;
  FWalkEnd = ArchiveSize;
  FHeaderSize = 0;
  switch (ArcType()) {
    case atACE:
      FHeaderSize = 7;
      PrepareAce();
      break;
    case atArc:
    case atArcExe:
    case atPak:
    case atPakExe:
      FHeaderSize = 29;
      break;
    case atArj:
    case atArjExe:
      FHeaderSize = 4;
      PrepareArj();
      break;
    case atBh:
    case atBhExe:
      FHeaderSize = 37;
      break;
    case atCab:
      FHeaderSize = 16;
      PrepareCab();
      break;
    case atGZip:
      // The step reads the header itself; a compress file may be no longer
      // than its 3-byte header. A shorter one, which no step reads, is cut.
      FHeaderSize = 2;
      if (ArchiveSize < 3) RaiseCode(errUnexpectedEnd, GzipHeaderCutText());
      break;
    case atHa:
      FHeaderSize = 18;
      // HA headers start 4 bytes past the start offset.
      FHeaderOffset += 4;
      break;
    case atLha:
    case atLhaExe:
    case atLzh:
    case atLzhExe:
      FHeaderSize = 22;
      PrepareLha();
      break;
    case atMsGZ:
      FHeaderSize = 29;
      PrepareMsGZ();
      break;
    case atRar:
    case atRarExe:
      FHeaderSize = 32;
      PrepareRar();
      break;
    case atTar:
      FHeaderSize = 512;
      break;
    case atUue:
      PrepareUue();
      break;
    case atZoo:
      // The first ZOO step reads the archive header at offset 0 instead of an entry; FZooStarted
      // tells the two apart.
      FHeaderSize = 58;
      break;
    case atJar:
    case atZip:
    case atZipExe:
    case atZipMV:
      PrepareZip();
      break;
    default:
      break;
  }
}

void TArcLister::WalkStep() {
  switch (ArcType()) {
    case atACE: StepAce(); break;
    case atArc:
    case atArcExe: StepArc(false); break;
    case atPak:
    case atPakExe: StepArc(true); break;
    case atArj:
    case atArjExe: StepArj(); break;
    case atBh:
    case atBhExe: StepBh(); break;
    case atCab: StepCab(); break;
    case atGZip: StepGzip(); break;
    case atHa: StepHa(); break;
    case atLha:
    case atLhaExe:
    case atLzh:
    case atLzhExe: StepLha(); break;
    case atMsGZ: StepMsGZ(); break;
    case atRar:
    case atRarExe: StepRar(); break;
    case atTar: StepTar(); break;
    case atZoo: StepZoo(); break;
    case atJar:
    case atZip:
    case atZipExe:
    case atZipMV:
      if (FZipCentral)
        StepZipCentral();
      else
        StepZipLocal();
      break;
    // A type with no step ends the walk at its first step.
    default: EndWalk(); break;
  }
}
