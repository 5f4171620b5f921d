#include "archive/formats/lha/unlha.h"

#include <algorithm>

#include "archive/core/arcutil.h"
#include "archive/formats/lha/lha_format.h"

namespace {

// The found-files record: where the entry's header is.
struct TLhaFileRec {
  uint64_t HeaderPos = 0;
};

TDateTime LhaEntryDate(const LhaHeader& H, TZipCommon& C) {
  return H.Level >= 2 ? UnixToLocalDateTime(H.Time) : C.DosDateToDateTime(int(H.Time));
}

// The method character of a method decoded here, else '\0'. LArc's
// -lzs-/-lz5- and PMarc's -pm?- share the method characters of -lh?- but not
// their coding; LArc's -lz4- is a stored copy, as -lh0- is.
char DecodableMethod(const LhaHeader& H) {
  if (H.MethodId == "-lz4-") return '0';
  const char M = H.MethodId.compare(0, 3, "-lh") == 0 ? H.MethodChar : '\0';
  return M == '0' || M == '1' || M == '4' || M == '5' || M == '6' ? M : '\0';
}

}  // namespace

TUnLHA::TUnLHA(TComponent* AOwner) : TUnBase(AOwner) {}

TUnLHA::~TUnLHA() = default;

void TUnLHA::SelectEntries(TUntypedFileSource& Src, uint64_t Start) {
  RunTotal = RunRemaining = 0;
  MaxFileDate = 0;
  FoundList().Init(sizeof(TLhaFileRec));
  const bool Pending = SpecsPending(*FileSpec(), 0);
  LhaHeader H;
  int Err = 0;
  // An entry taken whose data runs past the file's end tells the cut
  // itself, once, when it is extracted.
  bool LastCut = false;
  Timer().Pause();
  for (uint64_t Pos = Start; !Cancel && ReadLhaHeader(Src, Pos, H, Err); Pos = H.NextPos) {
    LastCut = false;
    // Names that only look like folders are selected too: the second pass
    // tells a folder from a name that leaves nothing to write.
    if (H.IsDirectory || !IsOemNameIncluded(H.FileName)) continue;
    FoundList().AddRec(TLhaFileRec{H.Pos});
    LastCut = H.DataPos + H.DataSize > uint64_t(ArchiveSize);
    RunTotal += H.UnpackedSize;
    const int Dos = H.Level >= 2 ? DateTimeToFileDate(UnixToLocalDateTime(H.Time)) : int(H.Time);
    if (uint32_t(Dos) > uint32_t(MaxFileDate)) MaxFileDate = Dos;
    if (!Pending) break;
  }
  Timer().Resume();
  RunRemaining = RunTotal;
  if (Err && !LastCut) ReportError(ArchiveFile(), "", Err);
}

int64_t TUnLHA::Decode(TUntypedFile& F, TUntypedFile& Out, const LhaHeader& H, char M) {
  if (!F.Seek(int64_t(H.DataPos))) RaiseError(ArchiveFile(), errSeek);
  const TLzhParams* Params = M == '4' ? &LzhLh4 : M == '5' ? &LzhLh5 : &LzhLh6;
  return DecodeEntry(F, Out, H.DataSize, H.UnpackedSize, false, 16, [&](TArcCodecIO& Io) {
    if (M == '0') {
      StoreCopy(Io, H.DataSize);
    } else if (M == '1') {
      if (!FLzhuf) FLzhuf = std::make_unique<TLzhufCodec>();
      FLzhuf->Decode(Io, H.DataSize, H.UnpackedSize);
    } else {
      if (!FLzh) FLzh = std::make_unique<TLzhDecoder>();
      FLzh->Decode(Io, H.DataSize, H.UnpackedSize, *Params);
    }
  });
}

bool TUnLHA::ExtractEntry(TUntypedFile& F, TUntypedFileSource& Src, uint64_t HeaderPos) {
  if (Cancel) return false;
  StartEntry();
  LhaHeader H;
  int Err = 0;
  if (!ReadLhaHeader(Src, HeaderPos, H, Err)) {
    if (Err) ReportError(ArchiveFile(), "", Err);
    return false;
  }
  Entry.FileName = OemToAnsiStr(H.FileName);
  Entry.Encrypted = false;
  Entry.PackedSize = uint32_t(H.DataSize);
  Entry.UnpackedSize = uint32_t(H.UnpackedSize);
  Entry.Ratio = uint8_t(CalcRatio(H.DataSize, H.UnpackedSize));
  Entry.Crc = H.Crc;
  Entry.Method = uint8_t(H.MethodChar);
  Entry.MethodName = H.MethodId;
  Entry.ExternalAttr = H.Attribute;
  Entry.Date = LhaEntryDate(H, *this);
  if (!SetEntryFileName(H.FileName)) return true;
  // Amiga LHA stores folders as "-lh0-" entries whose name ends in a
  // separator.
  if (!OutFileName.empty() && IsPathDelimiter(OutFileName, int(OutFileName.size()) - 1)) {
    RunRemaining -= H.UnpackedSize;
    return true;
  }
  const int DosDate = H.Level >= 2 ? DateTimeToFileDate(Entry.Date) : int(H.Time);

  bool Exists = false, Extract = false;
  if (!BeginEntry(Entry.Date, Exists, Extract)) return false;
  if (!Extract) {
    RunRemaining -= H.UnpackedSize;
    DoProgress(0, 0, RunRemaining, RunTotal);
    return true;
  }
  // Refused before any output exists, so that nothing is created or
  // emptied for it.
  const char M = DecodableMethod(H);
  if (!M) {
    ReportError(ReportName(), H.MethodId, errBadMethod);
    RunRemaining -= H.UnpackedSize;
    EndEntry(false, false);
    return true;
  }
  bool Decoded = false;
  int64_t Produced = 0;
  if (!WriteEntry(H.Attribute, DosDate, [&](TUntypedFile& Out) { Produced = Decode(F, Out, H, M); }, Decoded))
    return false;
  // Data that ends short, or runs past the file's end, is a cut entry, not a
  // CRC error: nothing of it is kept. The archive cut is said as the list
  // says it, whatever the decoder made of the missing bytes.
  const bool Cut = H.DataPos + H.DataSize > uint64_t(ArchiveSize);
  const bool Whole = Decoded && !Cut && uint64_t(Produced) == H.UnpackedSize;
  if (Decoded && !Whole) {
    if (Cut)
      ReportError(ReportName(), "the archive ends inside the data of " + ShownEntryName(), errUnexpectedEnd);
    else
      ReportError(ReportName(), "", errReadFile);
  }
  EndEntry(Whole && Crc16 == H.Crc, Whole);
  return true;
}

void TUnLHA::ExtractArchive(TUntypedFile& ArcFile) {
  TUntypedFileSource Src(ArcFile, ArchiveSize);
  const uint64_t Start = LhaFirstHeaderPos(Src, uint64_t(std::max<int64_t>(StartOffset - 1, 0)));
  SelectEntries(Src, Start);
  for (int i = 0; i < FoundList().Count(); ++i)
    if (!ExtractEntry(ArcFile, Src, FoundList().Rec<TLhaFileRec>(i).HeaderPos)) return;
}
