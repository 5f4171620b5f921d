#include "archive/convert/arc2arc.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "archive/convert/handlers.h"
#include "archive/core/arcutil.h"
#include "framework/core/prompts.h"
#include "archive/convert/zipcheck.h"
#include "archive/formats/gzip/ungzip.h"
#include "archive/formats/tar/tarwriter.h"
#include "archive/formats/tar/untar.h"
#include "framework/core/os.h"

namespace {

std::string JoinNames(const std::vector<std::string>& Names) {
  std::string S;
  for (const std::string& N : Names) S += (S.empty() ? "" : ", ") + N;
  return S;
}

}  // namespace

TArc2Arc::TArc2Arc(TComponent* AOwner) : TZipCommon(AOwner) { DateAttribute = TDateAttribute::daFileDate; }

void TArc2Arc::SetCancel(bool Value) {
  Cancel = Value;
  if (CurrentArcComponent() && CurrentArcComponent() != this) {
    SetComponentCancel(CurrentArcComponent(), Value);
  } else {
    ProcessMessages();
  }
}

bool TArc2Arc::Extract(const std::string& Folder, const std::function<std::string()>& Apart, TRenamed& Renamed) {
  TComponent Holder(nullptr);
  TUnBase* X = CreateExtractor(ArcType(), &Holder);
  if (!X || !IsExtractableType()) {
    ReportError(AnsiToSpelled(ArchiveFile()), "", errBadArcType);
    Cancel = true;
    return false;
  }
  X->UseStoredDirs = true;
  X->SetArchiveFile(ArchiveFile());
  X->SetExtractDir(Folder);
  if (FileSpec()->Count() > 0) {
    X->SetFileSpec(FileSpec());
  } else {
    X->FileSpec()->Add("*.*");
  }
  X->SetPasswords(Passwords());
  X->PasswordAttempts = PasswordAttempts;
  // The writer finds its files by ANSI names and stores them in the OEM
  // code page: an entry whose name the OEM code page cannot hold keeps its
  // real name beside its file, for the writer to store as it is or to
  // refuse. Where ANSI cannot hold it either, the file gets a name of its
  // own, apart; entries of one real name share that file, so that the
  // second is refused as one file written twice.
  const std::string RealFolder = AnsiToUtf8(Folder);
  std::unordered_map<std::string, std::string> ByKey;
  X->OnRenameCompressedFile = [&](TObject* Sender, std::string& FN) {
    const auto* From = dynamic_cast<const TZipCommon*>(Sender);
    if (!From) return;
    if (From->OutFileNameUtf8.empty()) {
      if (FN.compare(0, Folder.size(), Folder) != 0) return;
      const std::string Real = AnsiToUtf8(FN.substr(Folder.size()));
      if (std::string Oem; !Utf8ToOem(Real, Oem)) Renamed[FN] = Real;
      return;
    }
    const std::string& Real = From->OutFileNameUtf8;
    if (Real.compare(0, RealFolder.size(), RealFolder) != 0) return;
    auto [At, New] = ByKey.try_emplace(FileNameKey(Real, true));
    if (New) {
      At->second = Apart() + IntToStr(int(ByKey.size())) + ExtractFileExt(FN);
      Renamed[At->second] = Real.substr(RealFolder.size());
    }
    FN = At->second;
  };
  // Entries that did not come out whole (refused, undecodable, failing
  // their CRC), each with the first code met, in the order met: the new
  // archive would lack them or hold them damaged under a fresh CRC. Each is
  // the entry under way when it failed: one that comes out sound after all
  // (a second password) is dropped, a later entry of its name changes
  // nothing.
  struct TFailure {
    std::string Name;
    int Code;
    int Entry;
  };
  std::vector<TFailure> Failed;
  int Current = 0;
  const auto Fail = [&Failed, &Current](const std::string& Name, int Code) {
    for (const TFailure& F : Failed)
      if (F.Name == Name && F.Entry == Current) return;
    Failed.push_back({Name, Code, Current});
  };
  // What the extractor reports an entry by (its output's ANSI form, or the
  // file it was given apart), as the entry is named to the user.
  const auto Shown = [&Renamed, &RealFolder](TObject* Sender, const std::string& FN) {
    if (const auto Real = Renamed.find(FN); Real != Renamed.end())
      return Utf8ToAnsiSpelled(RealFolder + Real->second);
    const auto* From = dynamic_cast<const TZipCommon*>(Sender);
    return From && !From->OutFileNameUtf8.empty() && FN == From->OutFileName
               ? Utf8ToAnsiSpelled(From->OutFileNameUtf8)
               : AnsiToSpelled(FN);
  };
  // A gzip file's one entry is its data: what fails there (a cut, damage)
  // is the archive's, not the file's of that name in the temporary folder,
  // and for a .tgz its TAR is no entry at all.
  auto* Gz = dynamic_cast<TUnGZIP*>(X);
  const auto Failing = [this, Gz](TObject* Sender, const std::string& FN) {
    return Gz && Sender == Gz ? ArchiveFile() : FN;
  };
  X->OnError = [this, &Fail, &Shown, &Failing](TObject* Sender, const std::string& FN, const std::string& MsgEx,
                                               const std::string& VolumeID, int Code) {
    const std::string Name = Failing(Sender, FN);
    Fail(Name, Code);
    if (OnError) OnError(Sender, Name == FN ? Shown(Sender, FN) : AnsiToSpelled(Name), MsgEx, VolumeID, Code);
  };
  X->OnGetPassword = OnGetPassword;
  X->OnNextVolume = OnNextVolume;
  X->OnProgress = OnProgress;
  X->OnActivate = OnExtractActivate;
  X->OnBegin = [this, &Current, &Shown](TObject* Sender, const std::string& FN, int Number, bool& Extract) {
    ++Current;
    if (OnExtractBegin) OnExtractBegin(Sender, Shown(Sender, FN), Number, Extract);
  };
  // The new archive dates its entries by the files' dates: each file gets
  // its entry's date once the extraction is over, whatever became of the
  // date the extractor gave it on the way.
  std::vector<std::pair<std::string, int>> Dates;
  X->OnEnd = [&](TObject* Sender, const std::string& FN, bool Pass) {
    if (const auto* From = dynamic_cast<const TZipCommon*>(Sender); From && Pass)
      Dates.emplace_back(FN, DateTimeToFileDate(From->Entry.Date));
    const std::string Name = Failing(Sender, FN);
    if (Pass)
      std::erase_if(Failed, [&Name, &Current](const TFailure& F) { return F.Name == Name && F.Entry == Current; });
    else
      Fail(Name, errCrcCheck);
    if (OnExtractEnd) OnExtractEnd(Sender, Shown(Sender, FN), Pass);
  };
  X->OnDeactivate = OnExtractDeactivate;
  X->DateAttribute = TDateAttribute::daFileDate;
  // The folder is new: nothing in it to ask about.
  X->ConfirmOverwrites = false;
  X->OverwriteMode = TOverwriteMode::omOverwrite;
  // A .tgz converts as the tar inside it; the tar file itself is no entry.
  if (Gz) {
    // Its entries count as the archive's own: their failures, names and
    // dates too.
    auto* Tar = new TUnTAR(Gz);
    Tar->OnError = X->OnError;
    Tar->OnBegin = X->OnBegin;
    Tar->OnEnd = X->OnEnd;
    Tar->OnRenameCompressedFile = X->OnRenameCompressedFile;
    Gz->SetUnTar(Tar);
  }
  X->Extract();
  if (Gz && !Gz->FileName().empty() && Gz->UnTar()->ArcType() == atTar) DeleteFile(Gz->FileName());
  for (const auto& [Name, Age] : Dates)
    if (FileExists(Name)) FileSetDate(Name, Age);
  SetCurrentArcComponent(this);
  if (X->Cancel) Cancel = true;
  if (Cancel) return false;
  if (!Failed.empty()) {
    // Named as stored, not by their place in the temporary folder; a name
    // that failed twice once.
    std::vector<std::string> Names;
    for (const TFailure& F : Failed) {
      const auto Real = Renamed.find(F.Name);
      const std::string Name =
          Real != Renamed.end()
              ? Utf8ToAnsiSpelled(Real->second)
              : AnsiToSpelled(F.Name.compare(0, Folder.size(), Folder) == 0 ? F.Name.substr(Folder.size()) : F.Name);
      if (std::find(Names.begin(), Names.end(), Name) == Names.end()) Names.push_back(Name);
    }
    RaiseError(JoinNames(Names), Failed.front().Code);
  }
  return true;
}

bool TArc2Arc::Build(const std::string& Folder, const std::string& Apart, const TRenamed& Renamed,
                     const std::string& Archive, std::string& Written) {
  TComponent Holder(nullptr);
  TCompBase* W = CreateWriter(OutArcType, &Holder);
  if (!W) return false;
  // Each entry keeps its name: in UTF-8 where the format marks it, else in
  // the OEM code page where that holds it; an entry the format cannot name
  // fails the conversion before anything is written.
  std::vector<std::string> Unnamed;
  std::unordered_set<std::string> Utf8Names;
  for (const auto& [File, Real] : Renamed) {
    if (!FileExists(File)) continue;
    TCompBase::TGivenName Given;
    Given.Utf8 = W->StoresUtf8Names();
    if (Given.Utf8)
      Utf8Names.insert(Given.Name = SlashToBackslash(Real));
    else if (Utf8ToOem(Real, Given.Name))
      Given.Name = SlashToBackslash(Given.Name);
    else
      Unnamed.push_back(Utf8ToAnsiSpelled(SlashToBackslash(Real)));
    W->GivenNames[ExpandFileName(File)] = Given;
  }
  if (!Unnamed.empty()) {
    std::sort(Unnamed.begin(), Unnamed.end());
    RaiseError(JoinNames(Unnamed), errNameNotHeld);
  }
  W->SetArchiveFile(Archive);
  W->Switch = TSwitch::swAdd;
  W->StoredDirNames = TStoredDirNames::sdRelative;
  W->RecurseDirs = true;
  W->FileSpec()->Add(Folder + "*.*");
  if (!Apart.empty()) W->FileSpec()->Add(Apart + "*.*");
  if (Passwords()->Count() > 0) W->Password = (*Passwords())[0];
  W->DateAttribute = DateAttribute;
  W->SetTempDir(TempDir());
  // Its reports name files by their ANSI paths: spelt as every report is.
  if (OnError)
    W->OnError = [this](TObject* Sender, const std::string& FN, const std::string& MsgEx, const std::string& VolumeID,
                        int Code) { OnError(Sender, AnsiToSpelled(FN), MsgEx, VolumeID, Code); };
  W->OnProgress = OnProgress;
  W->OnActivate = OnCompressActivate;
  // The writer names its entries as it stores them: in the OEM code page,
  // or in UTF-8 where it was given that.
  if (OnCompressBegin)
    W->OnBegin = [this, &Utf8Names](TObject* Sender, const std::string& FN, int Number, bool& Extract) {
      OnCompressBegin(Sender, Utf8ToAnsiSpelled(Utf8Names.count(FN) ? FN : OemToUtf8(FN)), Number, Extract);
    };
  W->OnEnd = OnCompressEnd;
  W->OnDeactivate = OnCompressDeactivate;
  W->Compress();
  SetCurrentArcComponent(this);
  if (W->Cancel) Cancel = true;
  Written = W->ArchiveFile();
  if (auto* Tar = dynamic_cast<TTar*>(W); Tar && OutArcType == TOutArcType::tyGzipTar)
    Written = Tar->GzipArchiveName().empty() ? ChangeFileExt(Written, ".gz") : Tar->GzipArchiveName();
  return !Cancel && W->FilesAdded() > 0 && FileExists(Written);
}

bool TArc2Arc::Check(const std::string& Written) {
  TComponent Holder(nullptr);
  TZipCheck* T = new TZipCheck(&Holder);
  T->UseStoredDirs = true;
  T->SetArchiveFile(Written);
  if (!T->IsTestableType()) {
    ReportError(AnsiToSpelled(Written), "", errBadArcType);
    SetCurrentArcComponent(this);
    return true;
  }
  bool Failed = false;
  T->FileSpec()->Add("*.*");
  T->SetPasswords(Passwords());
  // The tester names each entry as the other lines name it.
  T->OnError = [this, &Failed](TObject* Sender, const std::string& FN, const std::string& MsgEx,
                               const std::string& VolumeID, int Code) {
    Failed = true;
    if (OnError) OnError(Sender, FN, MsgEx, VolumeID, Code);
  };
  T->OnGetPassword = OnGetPassword;
  T->OnProgress = OnProgress;
  T->OnNextVolume = OnNextVolume;
  T->OnStatus = [this, &Failed](TObject* Sender, const std::string& FN, bool Pass) {
    if (!Pass) Failed = true;
    OnIntegrityStatus(Sender, FN, Pass);
  };
  if (OnIntegrityEnd) T->OnEnd = OnIntegrityEnd;
  T->OnActivate = OnIntegrityActivate;
  T->OnDeactivate = OnIntegrityDeactivate;
  if (OnIntegrityBegin)
    T->OnBegin = [this](TObject* Sender, const std::string& FN, int, bool&) { OnIntegrityBegin(Sender, FN); };
  const int Passed = T->Activate();
  SetCurrentArcComponent(this);
  if (T->Cancel) Cancel = true;
  return !Failed && !Cancel && Passed > 0 && Passed == T->EntryCount;
}

bool TArc2Arc::Activate() {
  if (ArchiveFile().empty()) return false;
  SetCurrentArcComponent(this);
  Cancel = false;
  ProgressCallback = [this] {
    ProcessMessages();
    if (OnProgress) OnProgress(this, ProgressByFile, ProgressByArchive);
  };
  {
    TComponent Holder(nullptr);
    if (!CreateWriter(OutArcType, &Holder)) return false;
  }
  // Reading an archive while writing it would destroy it.
  if (SameText(ExpandFileName(ArchiveFile()), ExpandFileName(OutArchiveFile)))
    RaiseError(AnsiToSpelled(OutArchiveFile), errSameInOut);
  if (OutArcMethod == TOutArcMethod::amCreateNew && FileExists(OutArchiveFile) && ConfirmOverwrites) {
    if (!OnFileExists) return false;
    TOverwriteMode Mode = OverwriteMode;
    Timer().Pause();
    OnFileExists(this, OutArchiveFile, FileDateToDateTimeDef(FileAge(OutArchiveFile)), Mode);
    Timer().Resume();
    OverwriteMode = Mode;
    if (Cancel || Mode == TOverwriteMode::omSkip) return false;
  }
  const std::string OutDir = ExtractFilePath(ExpandFileName(OutArchiveFile));
  if (!OutDir.empty() && !DirectoryExists(OutDir) && !ForceDirectories(OutDir)) RaiseError(AnsiToSpelled(OutDir), errCreateDir);
  if (OnElapsedTime) Timer().Start();

  // The temporary folders go whatever happens; each file is reported.
  struct TRemove {
    TArc2Arc& C;
    std::string Folder;  // none made yet when empty
    ~TRemove() {
      if (Folder.empty()) return;
      // A handler that raises must not stop the cleaning, nor escape here.
      auto Report = [this](const std::string& Name) {
        try {
          // Named as the other lines name files, spelt for the window.
          if (C.OnRemoveTempfile) C.OnRemoveTempfile(&C, AnsiToSpelled(Name));
        } catch (...) {
        }
      };
      if (RemoveTempFolder(Folder, Report)) Report(ExcludeTrailingBackslash(Folder));
    }
  };
  const TRemove Extracted{*this, CreateTempFolder()};
  // Made when the first entry needs it.
  TRemove Apart{*this, ""};
  const auto ApartFolder = [this, &Apart] {
    if (Apart.Folder.empty()) Apart.Folder = CreateTempFolder();
    return Apart.Folder;
  };
  TRenamed Renamed;
  if (!Extract(Extracted.Folder, ApartFolder, Renamed)) return false;

  // The new archive is made and tested apart from the target, which it
  // replaces only when complete: a full disk, a cancel or a failed test
  // leaves an existing target as it was.
  const TRemove Staged{*this, CreateTempFolder()};
  // A gzipped tar named as given is built as a tar that the gzip step then
  // packs beside it: under the target's own name (".gz", ".tgz") the two
  // would meet.
  const bool TarFirst = NameAsGiven && OutArcType == TOutArcType::tyGzipTar;
  const std::string Building = Staged.Folder + (TarFirst ? ChangeFileExt(ExtractFileName(OutArchiveFile), ".tar")
                                                         : ExtractFileName(OutArchiveFile));
  if (OutArcMethod == TOutArcMethod::amAddToArc && FileExists(OutArchiveFile)) CopyTarget(Building);
  std::string Written;
  if (!Build(Extracted.Folder, Apart.Folder, Renamed, Building, Written)) return false;
  if (IntegrityCheck && OnIntegrityStatus && !Check(Written)) return false;
  const std::string Target = OutDir + ExtractFileName(NameAsGiven ? OutArchiveFile : Written);
  // Put in place as every replacing write is: a new name takes it at once,
  // an existing file only once it stands complete beside it.
  TSafeOutput Placed;
  const auto Move = [&Written](const std::string& Path, bool New) {
    return (!New || !FileExists(Path)) && MoveFileReplace(Written, Path);
  };
  if (!Placed.Open(Target, false, Move) || !Placed.Commit()) RaiseError(AnsiToSpelled(Target), errWriteFile);
  if (OnElapsedTime) OnElapsedTime(this, Timer().Stop());
  return !Cancel;
}

void TArc2Arc::CopyTarget(const std::string& Copy) {
  try {
    TFileStream In(OutArchiveFile, fmOpenRead | fmShareDenyWrite);
    TFileStream(Copy, fmCreate).CopyFrom(In, 0);
  } catch (const EFCreateError&) {
    RaiseError(AnsiToSpelled(Copy), errOpenFile);
  } catch (const EWriteError&) {
    RaiseError(AnsiToSpelled(Copy), errWriteFile);
  } catch (const EStreamError&) {
    RaiseError(AnsiToSpelled(OutArchiveFile), errReadFile);
  }
}
