#include "archive/formats/arj/unarj.h"

#include <algorithm>

#include "archive/codecs/codec_error.h"
#include "archive/core/arcutil.h"
#include "archive/formats/arj/arj_format.h"

namespace {

constexpr int errVersion = 25402;
constexpr uint8_t kMaxMinVersion = 3;
constexpr uint8_t kMaxMethod = 4;
// The main header must start this close to where the search begins.
constexpr uint64_t kMainHeaderScan = 25000;

struct TArjFoundRec {
  uint64_t Pos = 0;
  uint8_t Flags = 0;
  uint32_t PackedSize = 0;
  uint32_t UnpackedSize = 0;
};

// Only plain files are written: folders, and the volume and chapter labels
// of later ARJ versions, are not. On UNIX the mode word is no DOS attribute.
bool IsFileEntry(const ArjHeader& H) {
  if (H.FileType != ArjTypeBinary && H.FileType != ArjType7Bit) return false;
  return H.HasUnixTime() || !(H.FileMode & faDirectory);
}

TDateTime EntryDate(const ArjHeader& H) {
  return H.HasUnixTime() ? UnixToLocalDateTime(H.DosTime) : FileDateToDateTimeDef(int(H.DosTime));
}

// DOS attributes for the output file; a UNIX mode only gives read-only.
uint32_t EntryAttr(const ArjHeader& H) {
  if (!H.HasUnixTime()) return H.FileMode;
  return (H.FileMode & 0200) ? faArchive : faArchive | faReadOnly;
}

}  // namespace

TUnARJ::TUnARJ(TComponent* AOwner) : TUnBase(AOwner) {}

TUnARJ::~TUnARJ() = default;

void TUnARJ::FirstPass(TUntypedFile& F, int64_t Start) {
  RunTotal = RunRemaining = 0;
  MaxFileDate = 0;
  FoundList().Init(sizeof(TArjFoundRec));
  TUntypedFileSource Src(F, ArchiveSize);
  uint64_t MainPos = 0;
  int Err = 0;
  if (!FindArjMainHeader(Src, uint64_t(std::max<int64_t>(Start, 0)), kMainHeaderScan, MainPos, Err))
    RaiseError(ArchiveFile(), errBadArcType);
  ArjHeader H;
  if (!ReadArjMainHeader(Src, MainPos, H, Err)) RaiseError(ArchiveFile(), Err ? Err : errBadHeader);
  FMultiVolume = (H.Flags & ArjFlagVolume) != 0;
  FFirstEntryPos = H.NextPos;

  const bool Pending = SpecsPending(*FileSpec(), 0);
  // Whether the last entry read was taken: cut inside its data, it tells
  // the cut itself, once.
  bool LastTaken = false;
  Timer().Pause();
  for (uint64_t Pos = H.NextPos; !Cancel; Pos = H.NextPos) {
    if (!ReadArjHeader(Src, Pos, H, Err)) {
      // A damaged header gives no trustworthy way on: what came before it is
      // still extracted.
      if (Err && !(LastTaken && Pos > uint64_t(ArchiveSize)))
        ReportError(ArchiveFile(), "", Err, IntToStr(VolumeNumber()));
      break;
    }
    LastTaken = false;
    if (!IsFileEntry(H)) continue;
    const std::string Name = OemToAnsiStr(H.FileName);
    if (H.MinVersion > kMaxMinVersion) {
      ReportError(Name, "", errVersion, IntToStr(VolumeNumber()));
      continue;
    }
    if (H.Method > kMaxMethod || (H.Method == 4 && H.ArchiverVersion == 1)) {
      ReportError(Name, "", errBadMethod, IntToStr(VolumeNumber()));
      continue;
    }
    if (!IsOemNameIncluded(H.FileName)) continue;
    TArjFoundRec Rec;
    Rec.Pos = H.Pos;
    Rec.Flags = H.Flags;
    Rec.PackedSize = H.PackedSize;
    Rec.UnpackedSize = H.UnpackedSize;
    FoundList().AddRec(Rec);
    LastTaken = true;
    RunTotal += H.UnpackedSize;
    MaxFileDate = std::max(MaxFileDate, DateTimeToFileDate(EntryDate(H)));
    if (!Pending) break;
  }
  Timer().Resume();
  RunRemaining = RunTotal;
}

bool TUnARJ::NextVolume(TUntypedFile& F) {
  if (!OpenNextVolume(&F)) return false;
  FirstPass(F, 0);
  return true;
}

bool TUnARJ::PasswordOpens(TUntypedFile& F, const ArjHeader& H) {
  // Garbled data carries no check of its password: only the CRC of the
  // decoded data tells, so the piece is decoded once without being written.
  const uint8_t SavedMode = OutputMode;
  const int64_t SavedRemaining = RunRemaining;
  struct TRestore {
    TUnARJ& C;
    uint8_t Mode;
    int64_t Remaining;
    ~TRestore() {
      C.OutputMode = Mode;
      C.RunRemaining = Remaining;
      C.StartEntry();
    }
  } Restore{*this, SavedMode, SavedRemaining};
  OutputMode = omTest;
  TUntypedFile None;
  return DecodeSegment(F, None, H, true, true) && ~Crc32 == H.FileCrc;
}

TUnARJ::TKey TUnARJ::FindPassword(TUntypedFile& F, const ArjHeader& H) {
  const bool Tried = !Password.empty() || Passwords()->Count() > 0;
  switch (SearchPassword([&](const std::string&) { return PasswordOpens(F, H); })) {
    case TPasswordSearch::psFound: return TKey::Found;
    case TPasswordSearch::psNoEvent:
      // Nothing to try at all ends the run; a password that was given but
      // does not open this entry fails the entry only.
      ReportError(ReportName(), Tried ? "" : "OnGetPassword", Tried ? errBadPassword : errEventMissing);
      if (Tried) return TKey::EntryFails;
      SetComponentCancel(this, true);
      return TKey::EndRun;
    case TPasswordSearch::psDeclined:
      if (PasswordFailsEntryOnly) {
        ReportError(ReportName(), "(no password given)", errPasswordProtected);
        return TKey::EntryFails;
      }
      SetComponentCancel(this, true);
      return TKey::EndRun;
    default:
      ReportError(ReportName(), "", errPasswordFailed);
      return TKey::EntryFails;
  }
}

bool TUnARJ::DecodeSegment(TUntypedFile& F, TUntypedFile& Out, const ArjHeader& H, bool Garbled, bool Trial) {
  if (!F.Seek(int64_t(H.DataPos))) RaiseError(ArchiveFile(), errSeek);
  Crc32 = 0xFFFFFFFFu;
  ArjKeyModifier = H.PasswordModifier;
  ArjKeyPos = 0;
  bool Sound = true;
  const int64_t Produced = DecodeEntry(F, Out, H.PackedSize, H.UnpackedSize, Garbled, 32, [&](TArcCodecIO& Io) {
    try {
      switch (H.Method) {
        case 0:
          // Never more than the declared size.
          StoreCopy(Io, std::min(H.PackedSize, H.UnpackedSize));
          Sound = H.PackedSize == H.UnpackedSize;
          break;
        case 1:
        case 2:
        case 3:
          if (!FLzh) FLzh = std::make_unique<TLzhDecoder>();
          FLzh->Decode(Io, H.PackedSize, H.UnpackedSize, LzhArj);
          break;
        case 4:
          if (!FFast) FFast = std::make_unique<TArjFastDecoder>();
          FFast->Decode(Io, H.PackedSize, H.UnpackedSize);
          break;
        default: RaiseError(ReportName(), errBadMethod);
      }
    } catch (const ECodecError&) {
      // Data deciphered with a wrong password rarely even decodes.
      if (!Trial) throw;
      Sound = false;
    }
  });
  return Sound && uint64_t(Produced) == H.UnpackedSize;
}

TUnARJ::TStep TUnARJ::ExtractEntry(TUntypedFile& F, uint64_t Pos) {
  if (Cancel) return TStep::Stop;
  StartEntry();
  ArjHeader H;
  int Err = 0;
  {
    TUntypedFileSource Src(F, ArchiveSize);
    if (!ReadArjHeader(Src, Pos, H, Err)) {
      if (Err) ReportError(ArchiveFile(), "", Err, IntToStr(VolumeNumber()));
      return Err ? TStep::Next : TStep::Stop;
    }
  }
  const bool Garbled = (H.Flags & ArjFlagGarbled) != 0;
  Entry.FileName = OemToAnsiStr(H.FileName);
  Entry.Encrypted = Garbled;
  Entry.PackedSize = H.PackedSize;
  Entry.UnpackedSize = H.UnpackedSize;
  Entry.Crc = H.FileCrc;
  Entry.Method = H.Method;
  Entry.MethodName = CompressMethodToStr(H.Method);
  Entry.Date = EntryDate(H);
  const uint32_t Attr = EntryAttr(H);
  Entry.ExternalAttr = int32_t(Attr);
  const int DosDate = DateTimeToFileDate(Entry.Date);
  if (!SetEntryFileName(H.FileName)) return TStep::Next;

  bool Exists = false, Extract = false;
  if (!BeginEntry(Entry.Date, Exists, Extract)) return TStep::Stop;
  if (!Extract) {
    RunRemaining -= H.UnpackedSize;
    DoProgress(0, 0, RunRemaining, RunTotal);
    return TStep::Next;
  }
  if (Garbled) {
    // Found before the output is made: a wrong password must leave no file.
    TKey Key = TKey::EndRun;
    try {
      Key = FindPassword(F, H);
    } catch (const E_RAISE&) {
      if (Cancel) return TStep::Stop;
      Key = TKey::EntryFails;
    }
    if (Key == TKey::EndRun) return TStep::Stop;
    if (Key == TKey::EntryFails) {
      RunRemaining -= H.UnpackedSize;
      EndEntry(false, false);
      return TStep::Next;
    }
  }

  TUntypedFile Out;
  if (OutputMode == omFile && !CreateOutputFile(Out, OutFileName)) {
    ReportError(OutFileName, OutputFailure(), errOpenFile);
    return TStep::Next;
  }
  TStep Step = TStep::Next;
  bool Decoded = false, Pass = true, Whole = true;
  try {
    try {
      for (;;) {
        // Each volume's piece carries the CRC of its own data. A piece cut
        // short, or longer than declared, leaves no file; a CRC error alone
        // leaves the file as decoded.
        const bool Decodes = DecodeSegment(F, Out, H, Garbled, false);
        // Data running past the file's end is the archive cut, said as the
        // list says it, whatever the decoder made of the missing bytes;
        // within the file, the entry's sizes disagree.
        if (H.DataPos + H.PackedSize > uint64_t(ArchiveSize)) {
          if (Whole) ReportError(ReportName(), "the archive ends inside the data of " + ShownEntryName(), errUnexpectedEnd);
          Pass = Whole = false;
        } else if (!Decodes) {
          if (Whole) ReportError(ReportName(), "", errSizeDiffers);
          Pass = Whole = false;
        }
        if (~Crc32 != H.FileCrc) Pass = false;
        if (!(H.Flags & ArjFlagVolume)) break;
        // Until the next volume is open and read, the list of found entries
        // belongs to none.
        Step = TStep::Stop;
        if (!NextVolume(F)) {
          Pass = Whole = false;
          break;
        }
        Step = TStep::Joined;
        TUntypedFileSource Src(F, ArchiveSize);
        if (!ReadArjHeader(Src, FFirstEntryPos, H, Err) || !(H.Flags & ArjFlagExtFile))
          RaiseError(ArchiveFile(), errBadHeader, "", IntToStr(VolumeNumber()));
        StartEntry();
      }
      Decoded = Whole;
    } catch (...) {
      CloseOutputFile(Out, Attr, DosDate);
      throw;
    }
    if (!CloseOutputFile(Out, Attr, DosDate)) RaiseError(OutFileName, errCloseFile);
  } catch (const EArcCancelled&) {
    return TStep::Stop;
  } catch (const E_RAISE&) {
    if (Cancel) return TStep::Stop;
    Decoded = Pass = false;
  }
  EndEntry(Pass, Decoded);
  return Step;
}

void TUnARJ::ReportTailWithoutStart(TUntypedFile& F, uint64_t Pos, uint32_t Unpacked) {
  TUntypedFileSource Src(F, ArchiveSize);
  ArjHeader H;
  int Err = 0;
  const std::string Name = ReadArjHeader(Src, Pos, H, Err) ? OemToAnsiStr(H.FileName) : ArchiveFile();
  ReportError(Name, "", errPrevVolume, IntToStr(VolumeNumber()));
  RunRemaining -= Unpacked;
  DoProgress(0, 0, RunRemaining, RunTotal);
}

void TUnARJ::ExtractArchive(TUntypedFile& ArcFile) {
  FirstPass(ArcFile, StartOffset - 1);
  while (FoundList().Count() == 0 && FMultiVolume)
    if (!NextVolume(ArcFile)) return;
  // Whether the first entry of the volume now read is the tail just joined.
  bool Joined = false;
  for (;;) {
    for (int i = 0; i < FoundList().Count();) {
      const TArjFoundRec Rec = FoundList().Rec<TArjFoundRec>(i++);
      const bool Tail = Joined && i == 1;
      Joined = false;
      // The tail of an entry begun in the previous volume is written only by
      // joining it to its start; one whose start was not read (the set was
      // opened at a later volume) is named, not passed over in silence.
      if (Rec.Flags & ArjFlagExtFile) {
        if (!Tail) ReportTailWithoutStart(ArcFile, Rec.Pos, Rec.UnpackedSize);
        continue;
      }
      switch (ExtractEntry(ArcFile, Rec.Pos)) {
        case TStep::Stop: return;
        case TStep::Joined:
          i = 0;
          Joined = true;
          break;
        case TStep::Next: break;
      }
    }
    if (!FMultiVolume || Cancel || !NextVolume(ArcFile)) return;
  }
}
