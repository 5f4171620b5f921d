#include "archive/core/unbase.h"

#include <algorithm>
#include <memory>
#include <new>
#include <vector>

#include "archive/codecs/codec_error.h"
#include "archive/core/arcerrors.h"
#include "archive/core/arcutil.h"
#include "archive/core/zipcrypt.h"
#include "framework/core/os.h"
#include "framework/core/prompts.h"
#include "framework/core/sysutils.h"

TUnBase::TUnBase(TComponent* AOwner) : TZipCommon(AOwner) {
  AsciiTranslation = false;
  DateAttribute = TDateAttribute::daFileDate;
  FOutput.RefuseReadOnly = true;
}

TUnBase::~TUnBase() = default;

bool TUnBase::IsLibraryType(TArcType T) { return T == atACE || T == atCab || T == atRar; }

int TUnBase::Extract() {
  InputMode = imFile;
  OutputMode = omFile;
  return ExecExtract();
}

int TUnBase::TestArchive() {
  InputMode = imFile;
  OutputMode = omTest;
  return ExecExtract();
}

void TUnBase::ExtractArchive(TUntypedFile&) {}

bool TUnBase::CreateOutputFile(TUntypedFile& F, const std::string& Name) {
  // The file BeginEntry made while looking for an old one.
  if (FMade.IsOpen() && FOutput.Pending() && Name == FOutput.Path()) {
    F = std::move(FMade);
    FFileName = Name;
    return true;
  }
  DropMade();
  const auto Create = [&F](const std::string& Path, bool New) { return F.Create(Path, New); };
  const bool Real = !OutFileNameUtf8.empty() && Name == OutFileName;
  if (!FOutput.Open(Name, true, Create, Real ? OutFileNameUtf8 : std::string(), ExtractDir())) return false;
  FFileName = Name;
  return true;
}

bool TUnBase::OutputExists() const {
  return OutFileNameUtf8.empty() ? FileExists(OutFileName) : FileExistsUtf8(OutFileNameUtf8);
}

bool TUnBase::OutputIsArchive() const {
  return !OutFileName.empty() && SameText(ExpandFileName(OutFileName), ExpandFileName(ArchiveFile()));
}

std::string TUnBase::ReportName() const { return OutputMode == omFile ? OutFileName : Entry.FileName; }

std::string TUnBase::ShownEntryName() const {
  return Entry.FileNameUtf8.empty() ? Entry.FileName : Utf8ToAnsiSpelled(Entry.FileNameUtf8);
}

std::string TUnBase::SpeltReportName(const std::string& FN) const {
  if (!OutFileNameUtf8.empty() && FN == OutFileName) return Utf8ToAnsiSpelled(OutFileNameUtf8);
  if (!Entry.FileNameUtf8.empty() && FN == Entry.FileName) return Utf8ToAnsiSpelled(Entry.FileNameUtf8);
  return AnsiToSpelled(FN);
}

int TUnBase::ExecExtract() {
  SetCurrentArcComponent(this);
  FEntriesBegun = 0;
  FFilesExtracted = 0;
  FPasswordDeclined = false;
  FFileName.clear();
  FWritten.clear();
  RunTotal = RunRemaining = 0;
  MaxFileDate = 0;
  ProgressByFile = ProgressByArchive = 0;
  Entry.Encrypted = false;
  Cancel = false;
  // Progress comes per entry and per block; letting the window's messages
  // through on each would cost more than the entries themselves when they
  // are small (a repaint per entry), so they run at most every 50 ms.
  ProgressCallback = [this, Pump = TIntervalGate(50)]() mutable {
    if (Pump.Due()) ProcessMessages();
    if (OnProgress) OnProgress(this, ProgressByFile, ProgressByArchive);
  };

  const std::string SavedArchive = ArchiveFile();
  Entry.VolumeName = SavedArchive;
  TUntypedFile ArcFile;
  // Volume changes inside the loop must not outlive the run, also when it
  // ends by an exception.
  struct TRestore {
    TUnBase& C;
    const std::string& Name;
    TUntypedFile& F;
    ~TRestore() {
      C.DropOutput();
      if (F.IsOpen()) C.CloseFileVar(F);
      if (C.ArchiveFile() != Name) C.SetArchiveFile(Name);
    }
  } Restore{*this, SavedArchive, ArcFile};

  const bool Library = IsLibraryType(ArcType());
  if (SavedArchive.empty() || (!Library && !FileExists(SavedArchive))) RaiseError(SavedArchive, errFileNotFound);
  if (!IsExtractableType()) RaiseError(SavedArchive, errBadArcType);
  if (!Library) {
    if (!OpenFileRead(ArcFile, SavedArchive)) RaiseError(SavedArchive, errOpenFile);
    const int64_t Size = ArcFile.Size();
    if (Size < 0 || ArcFile.IOResult() != 0) RaiseError(SavedArchive, errOpenFile);
    ArchiveSize = Size;
  }
  if (OnActivate) OnActivate(this);
  FFoundList.Clear();

  if (OnElapsedTime) Timer().Start();
  ExtractArchive(ArcFile);
  if (OnElapsedTime) OnElapsedTime(this, Timer().Stop());

  if (OnDeactivate) OnDeactivate(this);
  return FFilesExtracted;
}

void TUnBase::StartEntry() {
  ResetCrc();
  TestBytes = 0;
}

bool TUnBase::WantsFolderEntries() const { return UseStoredDirs && OutputMode == omFile; }

void TUnBase::MakeEntryFolder() {
  if (!WantsFolderEntries() || OutFileName.empty() || !IsPathDelimiter(OutFileName, int(OutFileName.size()) - 1))
    return;
  const bool Made = OutFileNameUtf8.empty() ? ForceDirectories(RemoveBackslash(OutFileName))
                                            : ForceDirectoriesUtf8(RemoveBackslash(OutFileNameUtf8));
  if (!Made) ReportError(ReportName(), "", errMakeDir);
}

bool TUnBase::RefuseArchiveAsOutput() {
  if (OutputMode != omFile || !OutputIsArchive()) return false;
  ReportError(OutFileName, "", errSameInOut);
  return true;
}

bool TUnBase::BeginEntry(TDateTime Date, bool& Exists, bool& Extract) {
  Exists = Extract = false;
  // Writing the archive being read would truncate it under the reader and
  // lose every later entry, whatever the user said about overwriting.
  if (RefuseArchiveAsOutput()) return !Cancel;
  Timer().Pause();
  DoProgress(0, 0, RunRemaining, RunTotal);
  const bool ToFiles = OutputMode == omFile || OutputMode == omPassedStream;
  // Overwriting without a question needs no look first: the create replaces
  // the file, and each look costs a directory scan on Wine.
  const bool MustLook = ConfirmOverwrites || OverwriteMode == TOverwriteMode::omSkip;
  // Nor does a new file: made at once, create-new, it tells that nothing was
  // there, and it is the entry's output. Its folders wait for the entry's
  // output to be made: a refused entry leaves no folder behind either. An
  // entry behind a password is looked for first: no file stands there while
  // the password is asked for.
  DropMade();
  if (ToFiles && MustLook && OutputMode == omFile && OutFileNameUtf8.empty() && !Entry.Encrypted) {
    const auto Create = [this](const std::string& Path, bool New) { return FMade.Create(Path, New); };
    Exists = !FOutput.OpenNew(OutFileName, false, Create) && FOutput.Existed();
  } else {
    Exists = ToFiles && MustLook && OutputExists();
  }
  bool Skip = false, Asked = false;
  // A file this run wrote is another entry's, not one to skip or replace
  // without a word; only a user asked may have it replaced.
  if (Exists && OutputMode == omFile && !(ConfirmOverwrites && OnFileExists) && !FWritten.empty() &&
      FWritten.count(OutputKey())) {
    ReportError(ReportName(), "", errDuplicateOutput);
    DropMade();
    Timer().Resume();
    return !Cancel;
  }
  if (Exists) {
    if (ConfirmOverwrites && OnFileExists) {
      Asked = true;
      OnFileExists(this, OutFileName, Date, OverwriteMode);
      Skip = OverwriteMode == TOverwriteMode::omSkip;
    } else if (ConfirmOverwrites) {
      Skip = true;
    } else {
      Skip = OverwriteMode == TOverwriteMode::omSkip;
    }
  }
  Extract = false;
  if (!Skip && !Cancel) {
    ++FEntriesBegun;
    Extract = true;
    if (OnBegin) OnBegin(this, OutputMode == omFile ? OutFileName : Entry.FileName, FEntriesBegun, Extract);
    if (Extract && ToFiles && OnRenameCompressedFile) {
      const std::string Offered = OutFileName;
      OnRenameCompressedFile(this, OutFileName);
      // A name given back is the file to write, not the entry's real name.
      if (OutFileName != Offered) OutFileNameUtf8.clear();
      if (RefuseArchiveAsOutput()) Extract = false;
    }
    // Two entries that land on one file: the later one would silently
    // replace what the run wrote, unless the user was asked about it.
    if (Extract && OutputMode == omFile && !Asked && !FWritten.empty() && FWritten.count(OutputKey())) {
      ReportError(ReportName(), "", errDuplicateOutput);
      Extract = false;
    }
  }
  if (Cancel) Extract = false;
  // A refused or renamed entry leaves nothing of the file made for it.
  if (!Extract || OutFileName != FOutput.Path() || !OutFileNameUtf8.empty()) DropMade();
  Timer().Resume();
  return !Cancel;
}

void TUnBase::DropMade() {
  if (!FMade.IsOpen()) return;
  FMade.Close();
  FOutput.Discard(false);
}

bool TUnBase::CloseOutputFile(TUntypedFile& F, uint32_t Attr, int DosDateTime) {
  if (OutputMode != omFile) return true;
  int Age = DosDateTime;
  switch (DateAttribute) {
    case TDateAttribute::daFileDate: break;
    case TDateAttribute::daSysDate: Age = DateTimeToFileDate(Now()); break;
    case TDateAttribute::daMaxFileDate: Age = MaxFileDate; break;
  }
  const std::string Name = F.FileName();
  // Only the DOS attribute bits a plain file may carry; archive alone is what
  // every new or replaced file has already. The handle is open for writing,
  // so a read-only bit set here does not stop what is still to be written.
  const int DosAttr = int(Attr & (faReadOnly | faHidden | faSysFile | faArchive));
  bool AttrSet = !RestoreFileAttr || DosAttr == faArchive;
  // Dated through the open handle: opening the file once more by name costs
  // as much as writing a small file, on Wine above all. Date and attributes
  // go in one call where the system has one.
  bool Dated = Age == 0;
  if (TFileStream* S = F.Stream()) {
    if (!Dated && !AttrSet) Dated = AttrSet = FileSetDateAttr(S->Handle(), Age, DosAttr) == 0;
    if (!Dated) Dated = FileSetDate(S->Handle(), Age) == 0;
    if (!AttrSet) AttrSet = FileSetAttr(S->Handle(), DosAttr) == 0;
  }
  std::unique_ptr<TStream> NoStream;
  const bool Closed = CloseOutput(F, NoStream);
  if (Name.empty()) return Closed;
  if (!Dated) FileSetDate(Name, Age);
  if (!AttrSet) FileSetAttr(Name, DosAttr);
  return Closed;
}

int64_t TUnBase::StoreCopy(TArcCodecIO& Io, int64_t Count) {
  constexpr size_t kChunk = 32768;
  std::vector<uint8_t> Buf(kChunk);
  int64_t Done = 0;
  while (Done < Count) {
    const size_t Want = size_t(std::min<int64_t>(Count - Done, int64_t(kChunk)));
    const size_t Got = Io.ReadPacked(Buf.data(), Want);
    if (Got == 0) break;
    Io.WriteUnpacked(Buf.data(), Got);
    Done += int64_t(Got);
    if (Got < Want) break;
  }
  return Done;
}

void TUnBase::RunDecoder(TArcCodecIO& Io, const std::function<void()>& Decode) {
  struct TFollow {
    TUnBase& C;
    TArcCodecIO& Io;
    ~TFollow() { C.RunRemaining = Io.ArchiveRemaining; }
  } Follow{*this, Io};
  try {
    Decode();
  } catch (const ECodecError& E) {
    RaiseError(ReportName(), E.Code);
  } catch (const std::bad_alloc&) {
    RaiseError(ReportName(), kErrOutOfMemory);
  }
}

std::string TUnBase::OutputKey() const {
  return OutFileNameUtf8.empty() ? FileNameKey(OutFileName, false) : FileNameKey(OutFileNameUtf8, true);
}

void TUnBase::EndEntry(bool Pass, bool Decoded, bool Told) {
  // Made for the entry but never written: nothing to keep.
  DropMade();
  if (FOutput.Pending()) {
    bool Placed = Pass;
    if (Pass) {
      // The old file stays when the new one cannot take its place.
      Placed = Pass = FOutput.Commit();
      if (!Pass) ReportError(ReportName(), "", errWriteFile);
    } else {
      Placed = Decoded && !FOutput.Existed();
      FOutput.Discard(Decoded);
    }
    // Keyed once in place: the file it really is, its folders' short
    // aliases resolved.
    if (Placed) FWritten.insert(OutputKey());
  } else if (Pass && OutputMode == omFile) {
    // Written by an outside library, which puts its file in place itself.
    FWritten.insert(OutputKey());
  }
  if (Pass) ++FFilesExtracted;
  if (OnEnd) {
    Timer().Pause();
    OnEnd(this, ReportName(), Pass);
    Timer().Resume();
  } else if (!Pass && Decoded && !Told) {
    ReportError(ReportName(), "", errCrcCheck);
  }
}

TUnBase::TPasswordResult TUnBase::CheckPassword(const uint8_t (&Header)[12], uint8_t Check) {
  const auto Opens = [&Header, Check](const std::string& P) { return ZipCheckDecryptHeader(P, Header, Check); };
  switch (SearchPassword(Opens)) {
    case TPasswordSearch::psFound: return TPasswordResult::prPassed;
    case TPasswordSearch::psNoEvent:
      ReportError(ReportName(), "OnGetPassword", errEventMissing);
      return TPasswordResult::prSkip;
    case TPasswordSearch::psDeclined:
      if (!PasswordFailsEntryOnly) break;
      ReportError(ReportName(), "(no password given)", errPasswordProtected);
      return TPasswordResult::prSkip;
    case TPasswordSearch::psAllWrong:
      if (!PasswordFailsEntryOnly) break;
      ReportError(ReportName(), "", errPasswordFailed);
      return TPasswordResult::prSkip;
  }
  ReportError(ReportName(), "", errPasswordFailed);
  return TPasswordResult::prEndRun;
}

TUnBase::TPasswordSearch TUnBase::SearchPassword(const std::function<bool(const std::string&)>& Opens) {
  const std::string Given = Password;
  // An empty password is no password: a header check passes by chance for
  // one archive in 256.
  if (!Given.empty() && Opens(Given)) return TPasswordSearch::psFound;
  TStringList& List = *Passwords();
  for (int i = 0; i < List.Count(); ++i) {
    Password = List[i];
    if (Opens(Password)) return TPasswordSearch::psFound;
  }
  Password = Given;
  if (!OnGetPassword) return TPasswordSearch::psNoEvent;
  if (FPasswordDeclined) return TPasswordSearch::psDeclined;
  const std::string Name = ReportName();
  for (int Attempt = 0; Attempt < PasswordAttempts; ++Attempt) {
    std::string P;
    bool TryAgain = true;
    Timer().Pause();
    OnGetPassword(this, Name, P, TryAgain);
    Timer().Resume();
    if (!TryAgain) {
      FPasswordDeclined = PasswordFailsEntryOnly;
      return TPasswordSearch::psDeclined;
    }
    Password = P;
    if (Opens(P)) {
      List.Insert(0, P);
      return TPasswordSearch::psFound;
    }
    Password.clear();
    ReportError(Name, "", errBadPassword);
  }
  return TPasswordSearch::psAllWrong;
}

int64_t TUnBase::DecodeEntry(TUntypedFile& In, TUntypedFile& Out, int64_t Packed, int64_t Unpacked, bool Decrypt,
                             uint8_t CrcWidth, const std::function<void(TArcCodecIO&)>& Decode) {
  TArcCodecIO Io(*this, &In, nullptr, &Out, nullptr);
  Io.PackedLeft = Packed;
  Io.Decrypt = Decrypt;
  Io.ReadCrcWidth = 0;
  Io.WriteCrcWidth = CrcWidth;
  Io.FileSize = Unpacked;
  Io.ArchiveTotal = RunTotal;
  Io.ArchiveRemaining = RunRemaining;
  RunDecoder(Io, [&] { Decode(Io); });
  return Io.FileDone;
}

bool TUnBase::WriteEntry(uint32_t Attr, int DosDateTime, const std::function<void(TUntypedFile&)>& Write,
                         bool& Done) {
  Done = false;
  TUntypedFile Out;
  try {
    if (OutputMode == omFile && !CreateOutputFile(Out, OutFileName))
      RaiseError(OutFileName, errOpenFile, OutputFailure());
    try {
      Write(Out);
      Done = true;
    } catch (...) {
      CloseOutputFile(Out, Attr, DosDateTime);
      throw;
    }
    if (!CloseOutputFile(Out, Attr, DosDateTime)) RaiseError(OutFileName, errCloseFile);
  } catch (const EArcCancelled&) {
    return false;
  } catch (const E_RAISE&) {
    if (Cancel) return false;
    Done = false;
  }
  return true;
}
