/*
 * Holds the state every archive component shares: an attribute filter whose flags and mask are
 * kept in step, a pausable millisecond clock, a list of fixed-size entry records, and the archive
 * name with its detected type and volume naming. Setting the archive name drives the rest. The
 * name's separators are converted, the type is detected through the virtual DetectArcType, and the
 * volume letter and number are then derived from that type.
 */
#include "archive/core/arcmain.h"

#include "archive/core/arcutil.h"
#include "archive/core/readwrite.h"
#include "archive/core/untypedfile.h"

void TArcFileAttr::Assign(TPersistent* Source) {
  if (auto* src = dynamic_cast<TArcFileAttr*>(Source)) {
    FFlags = src->FFlags;
    FAnyFile = (FFlags & AllAttrs) == AllAttrs;
    Rebuild();
    return;
  }
  TPersistent::Assign(Source);
}

void TArcFileAttr::SetftFileAttr(int Value) {
  // Zero, all six low bits (0x3F) or bit 0x80 mean any file; otherwise only the eight known flags
  // are kept. Example: 0x21 keeps read-only and archive, giving mask 0x21.
  FAnyFile = Value == 0 || (Value & 0x3F) == 0x3F || (Value & 0x80) != 0;
  if (!FAnyFile) FFlags = Value & AllAttrs;
  Rebuild();
}

void TArcFileAttr::SetFlag(int Bit, bool Value) {
  FFlags = Value ? FFlags | Bit : FFlags & ~Bit;
  FAnyFile = (FFlags & AllAttrs) == AllAttrs;
  Rebuild();
}

void TArcFileAttr::SetftAnyFile(bool Value) {
  FAnyFile = Value || (FFlags & AllAttrs) == AllAttrs;
  Rebuild();
}

// Restores the invariant that FFlags equals FMask and FAnyFile holds exactly when the mask is
// 0x93F, so turning any-file on sets every flag.
void TArcFileAttr::Rebuild() {
  FMask = FAnyFile ? AllAttrs : FFlags & AllAttrs;
  FFlags = FMask;
  FAnyFile = FMask == AllAttrs;
}

uint32_t TArcTimer::SystemTicks() { return uint32_t(GetTickCount()); }

void TArcTimer::Start() {
  FStartTick = Ticks();
  FPaused = false;
  FElapsed = 0;
}

float TArcTimer::Stop() {
  uint32_t now = FPaused ? FPauseTick : Ticks();
  FPaused = false;
  FElapsed = float(now - FStartTick) / 1000.0f;
  return FElapsed;
}

void TArcTimer::Pause() {
  if (FPaused) return;
  FPauseTick = Ticks();
  FPaused = true;
}

void TArcTimer::Resume() {
  if (!FPaused) return;
  FStartTick += Ticks() - FPauseTick;
  FPaused = false;
}

void TArcFileList::Init(size_t RecordSize) {
  Clear();
  FRecordSize = RecordSize;
}

void TArcFileList::Add(const void* Record) {
  // At least one byte is allocated, so with a record size of zero each Add still counts.
  auto item = std::make_unique<uint8_t[]>(FRecordSize ? FRecordSize : 1);
  if (FRecordSize) std::memcpy(item.get(), Record, FRecordSize);
  FItems.push_back(std::move(item));
}

void TArcFileList::Clear() { FItems.clear(); }

void TArcFileList::Done() {
  Clear();
  FRecordSize = 0;
}

void* TArcFileList::Items(int Index) const {
  if (Index < 0 || Index >= Count()) throw EListError("List index out of bounds (" + IntToStr(Index) + ")");
  return FItems[size_t(Index)].get();
}

TArcMain::TArcMain(TComponent* AOwner)
    : TComponent(AOwner),
      FFileAttribute(std::make_unique<TArcFileAttr>()),
      FPasswords(std::make_unique<TStringList>()),
      FDiskManager(new TDiskManager(this)) {}

TArcMain::~TArcMain() = default;

void TArcMain::Loaded() { TComponent::Loaded(); }

// Example: 100 becomes 2000 and 40000 becomes 32767.
void TArcMain::SetZipCmntBufSize(int Value) { FZipCmntBufSize = Value < 2000 ? 2000 : Value > 32767 ? 32767 : Value; }

void TArcMain::SetArcType(TArcType Value) {
  if (IsLoading()) {
    FArcType = Value;
    return;
  }
  DetectArcType();
}

void TArcMain::DetectArcType() { FArcType = FArchiveFile.empty() ? atNA : atUnknown; }

namespace {

// "/" becomes the system's separator ("\" on Windows); POSIX paths stay.
std::string SystemDelims(const std::string& Name) {
  std::string s = Name;
  for (char& c : s)
    if (c == '/') c = PathDelim;
  return s;
}

}  // namespace

void TArcMain::SetArchiveFile(const std::string& Value) {
  if (IsLoading()) {
    FArchiveFile = SystemDelims(Value);
    return;
  }
  if (Value.empty()) {
    FArchiveFile.clear();
    if (CurrentArcComponent() == this) SetCurrentArcComponent(nullptr);
    FArcType = atNA;
    return;
  }
  EntryCount = 0;
  FArchiveFile = SystemDelims(Value);
  // Detection must run before InitVolumeNaming, which reads the type it sets.
  SetArcType(atUnknown);
  InitVolumeNaming();
}

void TArcMain::SetPasswords(TStrings* Value) { FPasswords->Assign(Value); }

bool TArcMain::OpenFileRead(TUntypedFile& F, const std::string& FileName) { return F.OpenRead(FileName); }

bool TArcMain::CloseFileVar(TUntypedFile& F) { return F.Close(); }

bool TArcMain::SpecsPending(const TStrings& Specs, int FoundSoFar) const {
  for (int i = 0; i < Specs.Count(); i++)
    if (!SpecLineNamesOneEntry(Specs[i])) return true;
  // Example: specs "a.txt" and "b.txt" give true with 1 found and false with 2; a single plain
  // name gives false.
  return Specs.Count() > 1 && Specs.Count() > FoundSoFar;
}

void TArcMain::SyncDiskDrive() {
  const std::string& name = FArchiveFile;
  std::string drive;
  // A UNC prefix, or a colon after the first character, marks a name that carries its own drive;
  // otherwise the current folder's drive is used.
  if (name.find("\\\\") != std::string::npos || name.find(':', 1) != std::string::npos)
    drive = ExtractFileDrive(name);
  if (drive.empty()) drive = ExtractFileDrive(GetCurrentDir());
  // Without drive letters (POSIX) the whole tree is one drive.
  if (drive.empty()) drive.push_back('/');
  FDiskManager->SetDrive(drive);
}

void TArcMain::InitVolumeNaming() {
  NextVolumeNumber = 0;
  switch (FArcType) {
    case atACE: VolumeLetter = 'C'; break;
    case atArj: VolumeLetter = 'a'; break;
    case atRar:
    case atRarExe: VolumeLetter = 'r'; break;
    default: return;
  }
  std::string ext = ExtractFileExt(FArchiveFile);
  if (!ext.empty()) ext.erase(0, 1);
  if (ext.empty()) ext = FArcType == atACE ? "Ace" : FArcType == atArj ? "Arj" : "Rar";
  size_t start = ext.size();
  while (start > 0 && ext[start - 1] >= '0' && ext[start - 1] <= '9') start--;
  if (start < ext.size()) {
    // Longer runs than any volume number are cut to their last digits.
    std::string digits = ext.substr(std::max(start, ext.size() > 9 ? ext.size() - 9 : 0));
    NextVolumeNumber = std::stoi(digits) + 1;
    // When the whole extension is digits, its first character becomes the letter. Example: RAR
    // "backup.r05" keeps 'r' and gets next number 6.
    if (start == 0) VolumeLetter = ext[0];
  } else {
    // With no trailing digits, ARJ numbering starts at 1 and the others at 0.
    NextVolumeNumber = FArcType == atArj || FArcType == atArjExe ? 1 : 0;
  }
}
