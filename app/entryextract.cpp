/*
 * Extracts chosen entries of the open archive into a folder and reports how many failed. It goes
 * through the main window's reader for reader formats, and through the Zip bridge otherwise. Files
 * extracted into Temp are kept on one global list, without case-only duplicates and up to a cap,
 * and DeleteExtractedTempFiles removes them all at once. The small helpers turn a file row into
 * its spec line, its shown or stored name, the file the extraction produced and the messages shown
 * when it did not come out. ReaderEntryPaths runs the lister over the whole archive to list its
 * file paths.
 */
#include "app/entryextract.h"

#include <algorithm>

#include "app/mainform.h"
#include "app/entrytable.h"
#include "app/operation.h"
#include "app/tgzunpack.h"
#include "app/utils.h"
#include "app/zipaccess.h"
#include "archive/core/readerformats.h"
#include "archive/core/arcutil.h"
#include "archive/core/unbase.h"
#include "archive/lister/arclister.h"
#include "framework/core/classes.h"
#include "framework/core/sysutils.h"
#include "framework/ui/forms.h"

std::vector<std::string> ExtractedTempFiles;

// Names are compared after AnsiLowerCase, so "C:\Temp\A.txt" and "c:\temp\a.txt" count as one
// file. Once MaxExtractedTempFiles are listed, a new file is not remembered, and so it is not
// deleted later.
void RememberTempFile(const std::string& File) {
  if (File.empty()) return;
  for (const std::string& f : ExtractedTempFiles)
    if (AnsiLowerCase(f) == AnsiLowerCase(File)) return;
  if (ExtractedTempFiles.size() < MaxExtractedTempFiles) ExtractedTempFiles.push_back(File);
}

// The match is case-insensitive, as in RememberTempFile, and only the first match is removed.
bool ForgetTempFile(const std::string& File) {
  const auto at = std::find_if(ExtractedTempFiles.begin(), ExtractedTempFiles.end(),
                               [&](const std::string& f) { return AnsiLowerCase(f) == AnsiLowerCase(File); });
  if (at == ExtractedTempFiles.end()) return false;
  ExtractedTempFiles.erase(at);
  return true;
}

// The attributes are reset first because Windows will not delete a read-only file. The list is
// cleared whether or not each deletion worked.
void DeleteExtractedTempFiles() {
  for (const std::string& f : ExtractedTempFiles)
    if (FileExists(f)) {
      SetFileAttributesA(f.c_str(), FILE_ATTRIBUTE_NORMAL);
      DeleteFile(f);
    }
  ExtractedTempFiles.clear();
}

// Returns -1 when there is no main window, no spec, no reader for the format or no Zip bridge.
// Otherwise it returns a failure count: from EndReaderRun on the reader path, or as counted by the
// callbacks below on the Zip path.
int ExtractEntries(TZipBridge* Zip, const TEntryExtract& Job) {
  if (!MainForm || Job.Specs.empty()) return -1;
  TBusyScope busy;
  if (IsReaderFormat(ArchiveExt)) {
    TUnBase* reader = MainForm->ExtractorFor(ArchiveExt);
    if (!reader) return -1;
    ActiveExtractor = reader;
    // TRelease hands the reader back to the main window on every exit after this point, including
    // a return or exception from Extract.
    struct TRelease {
      TUnBase* R;
      ~TRelease() { MainForm->ReleaseReader(R); }
    } release{reader};
    const std::string archive = MainForm->ArcLister1->ArchiveFile();
    // The reader starts at Volume only when it is given and exists, and otherwise at the file the
    // lister has open.
    reader->SetArchiveFile(!Job.Volume.empty() && FileExists(Job.Volume) ? Job.Volume : archive);
    reader->SetExtractDir(ExcludeTrailingBackslash(Job.Folder));
    reader->UseStoredDirs = Job.FolderNames;
    // ConfirmOverwrites is set to the inverse of Overwrite for this run and restored from confirm
    // afterwards, so the reader's own setting outlives the job.
    const bool confirm = reader->ConfirmOverwrites;
    reader->ConfirmOverwrites = !Job.Overwrite;
    TStringList list;
    for (const std::string& s : Job.Specs) list.Add(s);
    reader->SetFileSpec(&list);
    // The reader path reports progress on a fixed scale of 100.
    TOperationScope op(MainForm, 100);
    ExtractorRunning = 1;
    reader->Cancel = false;
    BeginReaderRun();
    try {
      reader->Extract();
    } catch (const std::exception& E) {
      // The reason was reported through the reader's error event; a failure
      // that was not is still a failure.
      if (ReaderFailures == 0) {
        LogLine(E.what());
        ++ReaderFailures;
      }
    }
    // A .tgz cut where its TAR has an entry's end reads whole: a run that
    // may have wanted entries the cut took says so.
    if (ReaderFailures == 0 && !reader->Cancel && UnpackedFromCutTgz(archive) &&
        !std::all_of(Job.Specs.begin(), Job.Specs.end(), SpecLineNamesOneEntry)) {
      CountCutTgz(ShownArchiveName());
    }
    // Cancel is cleared again so that a cancelled run does not leave the next run cancelled before
    // it starts.
    reader->Cancel = false;
    ExtractorRunning = 0;
    reader->ConfirmOverwrites = confirm;
    // Named as the user opened it: a .tgz, not the TAR it is read through.
    return EndReaderRun(ShownArchiveName() == "" ? ShownPath(archive) : TShownName::FromSpelt(ShownArchiveName()));
  }
  if (!Zip) return -1;
  RefreshZipArchive(Zip, ArchiveName);
  // Only a "*.*" spec adds to the total, as the byte count of everything in the archive. For specs
  // such as {"a\b.txt"} the total stays 0 and MaxFor(0) sets the scale.
  int64_t total = 0;
  for (const std::string& s : Job.Specs)
    total += s == "*.*" ? ZipBytesBelow(Zip, "") : 0;
  TOperationScope op(MainForm, TByteProgress::MaxFor(total));
  TZipExtractJob job;
  job.Archive = ArchiveName;
  job.BaseDir = ExcludeTrailingBackslash(Job.Folder);
  job.Specs = Job.Specs;
  job.DirNames = Job.FolderNames;
  job.Overwrite = Job.Overwrite;
  const std::string verb = Job.Verb;
  // Each progress call checks FZipCancel and forwards a cancel request to the bridge. The name is
  // shown after Verb, for example Extracting "a\b.txt".
  job.Progress = [&](int Type, const std::string& Name, int64_t Bytes) {
    if (MainForm->FZipCancel) CancelZip(Zip, true);
    op.ZipProgress(Type, verb + " \"" + Name + "\"", Bytes);
  };
  job.OverwriteFile = [&Job](const std::string&, const std::string&) { return Job.Overwrite; };
  int failures = 0;
  // A damaged entry is a failure, never a file handed on.
  job.ExtractBadCrc = [&failures](const TShownName& File) {
    ++failures;
    LogLine(File + ": CRC error");
    return false;
  };
  // The password is set for this run only and cleared again once ExtractZip returns.
  SetZipPassword(Zip, Job.Password);
  MainForm->FZipRunning = true;
  MainForm->FZipCancel = false;
  // Clears any cancel request left on the bridge from an earlier run.
  CancelZip(Zip, false);
  // Every message is logged, and only those with a code above 0 count as failures.
  job.Message = [&failures](int Code, const std::string& Text) {
    if (Code > 0) ++failures;
    LogLine(Text);
  };
  // Only Type 3 and the password skip types count as failures; Type 3 is reported on as 4.
  job.Skipped = [&failures](const TShownName& File, int Type) {
    if (Type != 3 && !ZipSkipForPassword(Type)) return;
    ++failures;
    ZipEntrySkipped(File, Type == 3 ? 4 : Type);
  };
  const bool ok = ExtractZip(Zip, job);
  MainForm->FZipRunning = false;
  MainForm->FZipCancel = false;
  SetZipPassword(Zip, "");
  // A failed ExtractZip that counted nothing still returns 1: ok false with failures 0 gives 1, so
  // a caller never reads 0 after a failed run.
  return ok ? failures : std::max(failures, 1);
}

// FullName is preferred. Otherwise the real path and name are used when the row has a real name,
// else the ANSI path and name converted to UTF-8.
std::string EntrySpec(const TFile& F) {
  if (!F.FullName.empty()) return RealNameSpec(F.FullName);
  return RealNameSpec(F.RealName.empty() ? AnsiToUtf8(F.Path + F.Name) : F.RealPath + F.RealName);
}

std::string ShownRowName(const TFile& F) { return F.RealName.empty() ? AnsiToUtf8(F.Name) : F.RealName; }

// A file row with FullName gives the part after its last backslash, e.g. "Docs\Read Me.TXT" gives
// "Read Me.TXT". Folder records and rows without FullName fall back to the shown name.
std::string StoredRowName(const TFile& F) {
  if (F.FullName.empty() || IsFolderRecord(F)) return ShownRowName(F);
  const size_t slash = F.FullName.find_last_of('\\');
  return slash == std::string::npos ? F.FullName : F.FullName.substr(slash + 1);
}

// A folder record "docs\" is tried both as "docs\" and as "docs", so a typed mask "docs" takes it
// through the trimmed form.
bool RowMatchesMask(const TFile& F, const std::string& Mask) {
  if (IsParentRecord(F) || Mask.empty()) return false;
  const std::string name = ShownRowName(F);
  return MatchWildcardUtf8(name, Mask) ||
         (IsFolderRecord(F) && MatchWildcardUtf8(name.substr(0, name.size() - 1), Mask));
}

std::string ExtractedFile(const std::string& Folder, const std::string& Name, const std::string& RealName) {
  // A row without a real name was written under its ANSI name, so the path is plain concatenation.
  if (RealName.empty()) return Folder + Name;
  // Folder + Name may be another file: "____.txt" is the ANSI form of
  // "тест.txt" and of "чест.txt" alike.
  std::string shortName;
  if (ShortAnsiName(WidenUtf8(AnsiToUtf8(Folder) + RealName), shortName)) return shortName;
  return {};
}

void RefuseUncarriedName(const std::string& Folder, const std::string& RealName) {
  // The file is deleted through its wide name, the only way the program can reach it.
  DeleteFileW(WidenUtf8(AnsiToUtf8(Folder) + RealName).c_str());
  AppMessageBox(Utf8ToAnsiSpelled(RealName) +
                    " cannot be opened: its name holds characters the program's code page lacks, and the volume "
                    "of " + Folder + " gives it no short name.",
                mtError, mbOK);
}

TShownName ShownEntryName(const std::string& Name, const std::string& RealName) {
  return RealName.empty() ? TShownName::FromAnsi(Name) : TShownName::FromUtf8(RealName);
}

std::string NotExtractedLine(const TShownName& Name, const std::string& Reason, bool KeptOld) {
  return Name + ": not extracted -- " + Reason + (KeptOld ? "; the file already there was kept as it was" : "");
}

void ShowNotExtracted(const TShownName& Name) {
  // The log entry is enabled before the box so that the box's pointer to it can be followed.
  if (MainForm) MainForm->ViewLastOutput->SetEnabled(true);
  AppMessageBox((Name.Empty() ? std::string("The files could not be extracted.") : Name + " could not be extracted.") +
                    "\rSee View Last Output for the reason.",
                mtError, mbOK);
}

// Returns an empty list without a main window or lister. The lister is pointed at ArchiveName with
// spec "*.*", and its read callback collects names. Separators become backslashes and leading
// backslashes are dropped, so "/src/a.c" gives "src\a.c".
std::vector<std::string> ReaderEntryPaths() {
  std::vector<std::string> paths;
  if (!MainForm || !MainForm->ArcLister1) return paths;
  TArcLister* L = MainForm->ArcLister1;
  L->SetArchiveFile(ArchiveName);
  TStringList spec;
  spec.Add("*.*");
  L->SetFileSpec(&spec);
  L->Cancel = false;
  L->OnRead = [L, &paths](TObject*, int, int) {
    std::string p = L->Entry.FileName;
    std::replace(p.begin(), p.end(), '/', '\\');
    // Folders, by name or by attribute, are no files.
    if (p.empty() || p.back() == '\\' || (L->Entry.ExternalAttr & 0x10)) return;
    while (!p.empty() && p.front() == '\\') p.erase(0, 1);
    paths.push_back(p);
  };
  L->Activate();
  // The callback captures the local list, so it is removed before returning, and Cancel is reset
  // for the lister's next use.
  L->OnRead = nullptr;
  L->Cancel = false;
  return paths;
}
