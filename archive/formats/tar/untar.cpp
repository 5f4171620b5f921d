#include "archive/formats/tar/untar.h"

#include <algorithm>

#include "archive/core/arcutil.h"
#include "archive/formats/tar/tar_format.h"

namespace {

struct TTarFoundRec {
  uint64_t Pos = 0;  // first block of the entry, long-name records included
};

// Types whose data is the file itself: regular and contiguous files. Links,
// devices, fifos, sparse files, folders and the records that only describe
// the next entry are never written as files. Old tars mark a folder by its
// name alone; such names are told apart when the output name is made.
bool IsRegularFile(const TarHeader& H) {
  return H.TypeFlag == '\0' || H.TypeFlag == '0' || H.TypeFlag == '7';
}

bool IsFolder(const TarHeader& H) { return H.TypeFlag == '5'; }

}  // namespace

TUnTAR::TUnTAR(TComponent* AOwner) : TUnBase(AOwner) {}

void TUnTAR::SelectEntries(TArcSource& Src) {
  RunTotal = RunRemaining = 0;
  MaxFileDate = 0;
  FoundList().Init(sizeof(TTarFoundRec));
  const bool Pending = SpecsPending(*FileSpec(), 0);
  uint64_t Pos = 0;
  bool InBadRun = false;
  Timer().Pause();
  while (Pos < uint64_t(ArchiveSize) && !Cancel) {
    TarHeader H;
    int Err = 0;
    if (!ReadTarHeader(Src, Pos, H, Err)) {
      // A header cut short is damage; zero blocks and the end of the file
      // at a block boundary are a clean end.
      if (Err == rdReadError) ReportError(ArchiveFile(), "", Err);
      if (Err != rdHeaderCrc && Err != rdBadFileHeader) break;
      // A damaged header gives no size to trust: the walk goes on block by
      // block to the next sound header, as GNU tar does, and the damage is
      // reported once per run of bad blocks.
      if (!InBadRun) ReportError(ArchiveFile(), "", Err);
      InBadRun = true;
      Pos += TarBlockSize;
      continue;
    }
    InBadRun = false;
    const std::string Name = TarNameToAnsi(H.FileName);
    // A name that leaves nothing to write ("", "/", "../..") is selected so
    // that its extraction reports it; the walk goes on past its data.
    // Folders are made, empty ones too, where a run takes every entry that
    // matches a mask.
    if (IsFolder(H) && Pending && WantsFolderEntries() && IsFileIncluded(Name)) {
      TTarFoundRec Rec;
      Rec.Pos = H.Pos;
      FoundList().AddRec(Rec);
    } else if (IsRegularFile(H) && IsFileIncluded(Name, TarNameReal(H.FileName))) {
      TTarFoundRec Rec;
      Rec.Pos = H.Pos;
      FoundList().AddRec(Rec);
      RunTotal += int64_t(std::min<uint64_t>(H.Size, uint64_t(ArchiveSize)));
      const int Dos = DateTimeToFileDate(UnixToLocalDateTime(H.MTime));
      if (Dos > MaxFileDate) MaxFileDate = Dos;
      if (!Pending) break;
    }
    Pos = H.NextPos;
  }
  Timer().Resume();
  RunRemaining = RunTotal;
}

bool TUnTAR::ExtractEntry(TUntypedFile& F, TArcSource& Src, uint64_t Pos) {
  if (Cancel) return false;
  StartEntry();
  TarHeader H;
  int Err = 0;
  if (!ReadTarHeader(Src, Pos, H, Err)) {
    ReportError(ArchiveFile(), "", errSeek);
    return true;
  }
  // What the archive holds of the data; a cut archive gives less than the
  // header promises.
  const uint64_t Held = H.DataPos < uint64_t(ArchiveSize) ? uint64_t(ArchiveSize) - H.DataPos : 0;
  const int64_t Count = IsFolder(H) ? 0 : int64_t(std::min(H.Size, Held));
  // A folder that names no folder ("./") passes silently; a folder's name
  // ends with a separator, as the output name tells folders.
  if (IsFolder(H) && H.FileName.find_first_not_of("./") == std::string::npos) return true;
  if (IsFolder(H) && H.FileName.back() != '/') H.FileName += '/';
  Entry.FileName = TarNameToAnsi(H.FileName);
  Entry.Encrypted = false;
  Entry.PackedSize = Entry.UnpackedSize = uint32_t(std::min<uint64_t>(H.Size, UINT32_MAX));
  Entry.Crc = 0;
  Entry.Method = 0;
  Entry.MethodName = "Tarred";
  Entry.ExternalAttr = faArchive;
  Entry.Date = UnixToLocalDateTime(H.MTime);
  const int DosDate = DateTimeToFileDate(Entry.Date);
  // A UTF-8 name goes to disk under its real characters, also those the
  // ANSI code page lacks.
  if (!(TarNameIsUtf8(H.FileName) ? SetEntryFileNameUtf8(H.FileName, H.FileName) : SetEntryFileName(H.FileName)))
    return true;
  if (!OutFileName.empty() && IsPathDelimiter(OutFileName, int(OutFileName.size()) - 1)) {
    RunRemaining -= Count;
    MakeEntryFolder();
    return true;
  }

  bool Exists = false, Extract = false;
  if (!BeginEntry(Entry.Date, Exists, Extract)) return false;
  if (!Extract) {
    RunRemaining -= Count;
    DoProgress(0, 0, RunRemaining, RunTotal);
    return true;
  }

  int64_t Copied = 0;
  const auto Write = [&](TUntypedFile& Out) {
    if (!F.Seek(int64_t(H.DataPos))) RaiseError(ArchiveFile(), errSeek);
    Copied = DecodeEntry(F, Out, Count, Count, false, 32, [&](TArcCodecIO& Io) { StoreCopy(Io, Count); });
  };
  bool Done = false;
  if (!WriteEntry(faArchive, DosDate, Write, Done)) return false;
  // Tar keeps no CRC: an entry passes when all its data was there.
  const bool Complete = Done && uint64_t(Copied) == H.Size;
  if (Done && !Complete) ReportError(ReportName(), "", errReadFile);
  EndEntry(Complete, false);
  return true;
}

void TUnTAR::ExtractArchive(TUntypedFile& ArcFile) {
  TUntypedFileSource Src(ArcFile, ArchiveSize);
  SelectEntries(Src);
  for (int i = 0; i < FoundList().Count(); ++i)
    if (!ExtractEntry(ArcFile, Src, FoundList().Rec<TTarFoundRec>(i).Pos)) return;
}
