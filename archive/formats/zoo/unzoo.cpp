#include "archive/formats/zoo/unzoo.h"

#include <algorithm>
#include <vector>

#include "archive/core/arcutil.h"
#include "archive/formats/zoo/zoo_format.h"

namespace {

struct TZooFoundRec {
  uint64_t Pos = 0;       // directory entry
  bool Overlaps = false;  // its data shares bytes with another entry's
};

enum : uint8_t { kStored = 0, kLzw = 1, kLh5 = 2 };

struct TZooSpan {
  uint64_t Start = 0, Size = 0;
  int Found = -1;  // index in the found list, -1 when not selected
};

// Sound archives give every entry packed data of its own. Entries that share
// bytes are damage, or a bomb expanding one small stream again and again.
void MarkOverlaps(std::vector<TZooSpan>& Spans, std::vector<TZooFoundRec>& Found) {
  std::sort(Spans.begin(), Spans.end(), [](const TZooSpan& A, const TZooSpan& B) { return A.Start < B.Start; });
  auto Mark = [&Found](const TZooSpan& S) {
    if (S.Found >= 0) Found[size_t(S.Found)].Overlaps = true;
  };
  size_t Reach = 0;  // the span that reaches farthest so far
  for (size_t i = 1; i < Spans.size(); ++i) {
    const TZooSpan& R = Spans[Reach];
    if (Spans[i].Start < R.Start + R.Size) {
      Mark(R);
      Mark(Spans[i]);
    }
    if (Spans[i].Start + Spans[i].Size > R.Start + R.Size) Reach = i;
  }
}

}  // namespace

TUnZOO::TUnZOO(TComponent* AOwner) : TUnBase(AOwner) {}

TUnZOO::~TUnZOO() = default;

void TUnZOO::SelectEntries(TArcSource& Src, uint64_t Start) {
  RunTotal = RunRemaining = 0;
  MaxFileDate = 0;
  FoundList().Init(sizeof(TZooFoundRec));
  const bool Pending = SpecsPending(*FileSpec(), 0);
  bool Selecting = true;
  std::vector<TZooSpan> Spans;
  std::vector<TZooFoundRec> Found;
  Timer().Pause();
  for (uint64_t Pos = Start; !Cancel;) {
    ZooEntry Z;
    int Err = 0;
    if (!ReadZooEntry(Src, Pos, Z, Err)) {
      if (Err == 0) break;
      // Names, comment or data past the end of the file: the chain itself
      // is sound, so only this entry is lost.
      if (Err == rdReadError && Z.Tag == ZooTag && Z.Next > Pos && Z.Next < Src.Size()) {
        if (!Z.Deleted && Selecting) ReportError(ArchiveFile(), "", Err);
        Pos = Z.Next;
        continue;
      }
      // A broken chain leads nowhere further; what came before it is still
      // extracted.
      if (Selecting) ReportError(ArchiveFile(), "", Err);
      break;
    }
    Pos = Z.Next;
    if (Z.Deleted) continue;
    // The whole chain is walked, also after the last selected entry, so
    // that data shared with any entry is found.
    const bool Take = Selecting && IsOemNameIncluded(Z.FileName);
    if (Z.PackedSize) Spans.push_back({Z.Offset, Z.PackedSize, Take ? int(Found.size()) : -1});
    if (!Take) continue;
    TZooFoundRec Rec;
    Rec.Pos = Z.Pos;
    Found.push_back(Rec);
    RunTotal += Z.UnpackedSize;
    MaxFileDate = std::max(MaxFileDate, int(Z.DosDateTime()));
    if (!Pending) Selecting = false;
  }
  MarkOverlaps(Spans, Found);
  for (const TZooFoundRec& Rec : Found) FoundList().AddRec(Rec);
  Timer().Resume();
  RunRemaining = RunTotal;
}

bool TUnZOO::ExtractEntry(TUntypedFile& F, TArcSource& Src, int Index) {
  if (Cancel) return false;
  const TZooFoundRec Rec = FoundList().Rec<TZooFoundRec>(Index);
  StartEntry();
  ZooEntry Z;
  int Err = 0;
  if (!ReadZooEntry(Src, Rec.Pos, Z, Err)) {
    ReportError(ArchiveFile(), "", errSeek);
    return true;
  }
  Entry.FileName = OemToAnsiStr(Z.FileName);
  Entry.Encrypted = false;
  Entry.PackedSize = Z.PackedSize;
  Entry.UnpackedSize = Z.UnpackedSize;
  Entry.Crc = Z.FileCrc;
  Entry.Method = Z.Method;
  Entry.MethodName = CompressMethodToStr(Z.Method);
  Entry.ExternalAttr = faArchive;
  const int DosDate = int(Z.DosDateTime());
  Entry.Date = FileDateToDateTimeDef(DosDate);
  if (!SetEntryFileName(Z.FileName)) return true;

  bool Exists = false, Extract = false;
  if (!BeginEntry(Entry.Date, Exists, Extract)) return false;
  if (!Extract) {
    RunRemaining -= Z.UnpackedSize;
    DoProgress(0, 0, RunRemaining, RunTotal);
    return true;
  }
  // An entry that cannot be decoded gets no file: an empty one would pass
  // for it, and an existing one would be lost.
  const int Refused = Rec.Overlaps ? errBadHeader : Z.Method > kLh5 ? errBadMethod : 0;
  if (Refused) {
    ReportError(ReportName(), "", Refused);
    RunRemaining -= Z.UnpackedSize;
    EndEntry(false, false);
    return true;
  }

  int64_t Produced = 0;
  bool Done = false;
  if (!WriteEntry(faArchive, DosDate, [&](TUntypedFile& Out) {
        if (!F.Seek(int64_t(Z.Offset))) RaiseError(ArchiveFile(), errSeek);
        Produced = DecodeEntry(F, Out, Z.PackedSize, Z.UnpackedSize, false, 16, [&](TArcCodecIO& Io) {
          switch (Z.Method) {
            case kStored:
              // Never more than the declared size.
              StoreCopy(Io, std::min(Z.PackedSize, Z.UnpackedSize));
              if (Z.PackedSize > Z.UnpackedSize) RaiseError(ReportName(), errSizeDiffers);
              break;
            case kLzw:
              if (!FLzw) FLzw = std::make_unique<TZooLzwDecoder>();
              FLzw->Decode(Io, Z.PackedSize, Z.UnpackedSize);
              break;
            case kLh5:
              if (!FLzh) FLzh = std::make_unique<TLzhDecoder>();
              FLzh->Decode(Io, Z.PackedSize, Z.UnpackedSize, LzhLh5);
              break;
          }
        });
      }, Done))
    return false;
  // Data that ends short of its size leaves no file; a CRC error alone
  // leaves the file as decoded.
  const bool Whole = Done && uint64_t(Produced) == Z.UnpackedSize;
  if (Done && !Whole) ReportError(ReportName(), "", errSizeDiffers);
  EndEntry(Whole && Crc16 == Z.FileCrc, Whole);
  return true;
}

void TUnZOO::ExtractArchive(TUntypedFile& ArcFile) {
  TUntypedFileSource Src(ArcFile, ArchiveSize);
  ZooArchiveHeader A;
  int Err = 0;
  if (!ReadZooArchiveHeader(Src, A, Err)) RaiseError(ArchiveFile(), Err ? Err : errBadHeader);
  SelectEntries(Src, A.Start);
  for (int i = 0; i < FoundList().Count(); ++i)
    if (!ExtractEntry(ArcFile, Src, i)) return;
}
