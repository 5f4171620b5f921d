/*
 * Runs the jobs the program is started for from its command line: adding files to a Zip, CAB, LHA
 * or BH archive, adding the names from a list file in the temp folder, extracting an archive to a
 * folder, converting to and from self-extracting archives, spanning, and showing usage.
 * IsCommandLineJob decides whether the parameters form a job. RunCommandLineJob hides the main
 * window, makes sure the progress window LnEForm exists, and dispatches on the first parameter,
 * returning 0 for success and 1 for failure. Zip work goes through the zip bridges on LnEForm,
 * other formats through the main window's writers and extractors, and progress and cancel are
 * shared through LnEForm.
 */
#include "app/cmdline.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <memory>

#include "app/addactions.h"
#include "app/entryextract.h"
#include "app/mainform.h"
#include "app/operation.h"
#include "app/settings.h"
#include "app/sfxbuilder.h"
#include "app/tgzunpack.h"
#include "app/utils.h"
#include "app/zipaccess.h"
#include "archive/core/readerformats.h"
#include "archive/core/unbase.h"
#include "archive/formats/bh/bhwriter.h"
#include "archive/formats/cab/makecab.h"
#include "archive/formats/lha/lhawriter.h"
#include "dialogs/contaddform.h"
#include "dialogs/lneform.h"
#include "dialogs/seldirform.h"
#include "dialogs/spanform.h"
#include "framework/core/os.h"
#include "framework/core/sysutils.h"
#include "framework/ui/forms.h"
#include "framework/ui/winapi.h"

namespace {

// Compared after lowering, so "-AZIP" counts as a job too.
const char* const JobSwitches[] = {"-t",    "-?",    "-d",     "-es",  "-e",  "-et",  "-tosfx", "-tozip", "-azip", "-abh",
                                   "-alha", "-acab", "-tospan", "-ac", "-az", "-al",  "-ab",    "-a",     "-h"};

const std::string ThreeParameters =
    "Error: There must be at least three parameters\rMORV -a <full_path_of_archive> <full_path_of_files_to_add>";
const std::string BadLevel = "Invalid compression level.";

std::string Lower(const std::string& S) { return AnsiLowerCase(S); }

bool IsDirectory(const WIN32_FIND_DATAA& F) { return (F.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0; }
int64_t SizeOf(const WIN32_FIND_DATAA& F) { return (int64_t(F.nFileSizeHigh) << 32) | F.nFileSizeLow; }

struct TAddTarget {
  std::string Archive, Ext;
  TZipAddJob Zip;
  TCompBase* Writer = nullptr;
};

// One "-a" option; false (after the message) for a level the format does not take.
bool ApplyOption(const std::string& Option, TAddTarget& T) {
  // The option's second character is lowered, so "-C2" and "-c2" both choose level 2.
  const char kind = Option.size() > 1 ? char(std::tolower(static_cast<unsigned char>(Option[1]))) : 0;
  const char digit = Option.size() > 2 ? Option[2] : 0;
  const bool zip = T.Writer == nullptr;
  switch (kind) {
    case 'c': {
      // Maps -c0 to -c4 onto Zip levels; for example "-c3" sets level 7.
      static const int ZipLevels[5] = {0, 2, 4, 7, 9};
      // Only Zip and BH take a level: a CAB or LHA target, or a digit outside 0 to 4, is refused.
      if (digit < '0' || digit > '4' || (!zip && T.Ext != ".bh")) {
        ShowAppMessage(BadLevel, mtError, mbOK);
        return false;
      }
      const int d = digit - '0';
      if (zip) {
        T.Zip.Level = ZipLevels[d];
      } else if (d == 0) {
        T.Writer->SetCompressMethod(TCompressMethod::cmStore);
      } else {
        static const TDeflateType Types[4] = {TDeflateType::dtDeflateS, TDeflateType::dtDeflateF,
                                              TDeflateType::dtDeflateN, TDeflateType::dtDeflateX};
        T.Writer->SetCompressMethod(TCompressMethod::cmDeflate);
        T.Writer->SetDeflateType(Types[d - 1]);
      }
      break;
    }
    case 's':
      if (zip) T.Zip.Options |= zaDirNames;
      else T.Writer->StoredDirNames = TStoredDirNames::sdAbsoluteNoDrv;
      break;
    case 'u':
      if (zip) T.Zip.Options |= zaUpdate;
      break;
    case 'f':
      if (zip) T.Zip.Options |= zaFreshen;
      break;
    case 'm':
      if (zip) T.Zip.Options |= zaMove;
      else T.Writer->Switch = TSwitch::swMove;
      break;
    case 'v':
      if (zip) {
        T.Zip.Options |= zaDiskSpan;
        const int kb = Option.size() > 2 ? StrToIntDef(Option.substr(2), 0) : 0;
        // The size is in kilobytes and is kept only when it is positive and small enough that
        // times 1024 still fits in an int; "-v1440" gives 1474560. Anything else gives 0, and the
        // usage text calls plain -v size autodetection.
        T.Zip.MaxVolumeSize = kb > 0 && kb <= 0x7FFFFFFF / 1024 ? kb * 1024 : 0;
        T.Zip.KeepFreeOnDisk1 = 0;
      }
      break;
    default: break;
  }
  return true;
}

std::string CompressingCaption(const std::string& Ext) {
  if (Ext == ".bh") return "Quillon - Compressing [Bh]...";
  if (Ext == ".lzh") return "Quillon - Compressing [LHA]...";
  if (Ext == ".cab") return "Quillon - Compressing [Cabinet]...";
  return "Quillon - Compressing [ZIP]...";
}

int AddFromCommandLine(TMainForm* Form, const std::vector<std::string>& P) {
  if (P.size() < 3) {
    ShowAppMessage(ThreeParameters, mtError, mbOK);
    return 1;
  }
  size_t i = 1;
  std::vector<std::string> options;
  while (i < P.size() && !P[i].empty() && P[i][0] == '-') options.push_back(P[i++]);
  // An archive name and at least one file must follow the options; "-a -c4 x.zip" has none to add
  // and is refused.
  if (i + 1 >= P.size()) {
    ShowAppMessage(ThreeParameters, mtError, mbOK);
    return 1;
  }
  TAddTarget t;
  t.Archive = P[i++];
  // A bare archive name is placed in the current folder, and one with no extension gets ".zip".
  if (ExtractFilePath(t.Archive).empty()) t.Archive = IncludeTrailingBackslash(GetCurrentDir()) + t.Archive;
  if (ExtractFileExt(t.Archive).empty()) t.Archive += ".zip";

  std::vector<std::string> names;
  int64_t total = 0;
  for (; i < P.size(); ++i) {
    std::string folder = ExtractFilePath(P[i]);
    folder = IncludeTrailingBackslash(folder.empty() ? GetCurrentDir() : folder);
    // The current folder changes for each pattern, so a later pattern with no folder resolves
    // against the previous pattern's folder.
    SetCurrentDir(folder);
    WIN32_FIND_DATAA f;
    HANDLE h = FindFirstFileA(P[i].c_str(), &f);
    if (h == INVALID_HANDLE_VALUE) continue;
    do {
      // In a do-while loop, continue still runs FindNextFileA. Names starting with '.' are
      // skipped, and after MaxJobNames names the rest are only passed over.
      if (f.cFileName[0] == '.' || names.size() >= MaxJobNames) continue;
      names.push_back(folder + f.cFileName);
      total += SizeOf(f);
      // A folder's contents add to the byte total that sizes the Zip progress bar.
      if (IsDirectory(f)) total += FolderBytes(names.back());
    } while (FindNextFileA(h, &f));
    FindClose(h);
  }

  t.Ext = Lower(ExtractFileExt(t.Archive));
  if (t.Ext == ".lha") t.Ext = ".lzh";
  t.Writer = WriterFor(Form, t.Ext);
  if (t.Writer) {
    ArchiveExt = t.Ext;
    ArchiveName = t.Archive;
    // Other writers report progress in percent, so their bar runs to 100 while the Zip bar counts
    // bytes.
    LnEForm->Begin(CompressingCaption(t.Ext), 100);
  } else {
    ArchiveName = t.Archive;
    LnEForm->Begin(CompressingCaption(".zip"), TByteProgress::MaxFor(total));
    t.Zip.Archive = t.Archive;
    t.Zip.TempDir = Temp;
    t.Zip.Options = zaRecurseDirs | zaHiddenFiles;
    t.Zip.Level = 7;
  }
  for (const std::string& o : options)
    if (!ApplyOption(o, t)) return 1;
  if (names.empty()) {
    ShowAppMessage("No file matches what was given to add to " + t.Archive + ".", mtError, mbOK);
    return 1;
  }
  // The clash check runs only when entries are stored without folders, because only then can two
  // files end up under one name.
  const bool bareNames = t.Writer ? t.Writer->StoredDirNames == TStoredDirNames::sdNone : !(t.Zip.Options & zaDirNames);
  const std::string clash = bareNames ? SameStoredName(names, false) : std::string();
  if (!clash.empty()) {
    ShowAppMessage("Nothing was added: these files would be stored under one name:\r" + clash +
                       "\rAdd them with -s to keep their folders.",
                   mtError, mbOK);
    return 1;
  }
  if (t.Writer) return CompressNames(t.Writer, t.Archive, names) < 0 ? 1 : 0;
  for (const std::string& n : names) t.Zip.Specs.push_back(SpecOf(n));
  if (t.Zip.Specs.empty()) return 0;
  // RunZipAdd gives 0 after a cancel, which counts as failure here.
  return RunZipAdd(t.Zip) > 0 ? 0 : 1;
}

int AddFromListFile(TMainForm* Form, const std::string& Switch) {
  const std::string list = ListFileName();
  std::vector<std::string> names = ReadListFile(list);
  if (names.empty()) return 0;
  // The switch is compared case-sensitively: "-aZ" gives Zip, "-aC" CAB, "-aB" BH, and anything
  // else LHA.
  const std::string ext = Switch == "-aZ" ? ".zip" : Switch == "-aC" ? ".cab" : Switch == "-aB" ? ".bh" : ".lzh";
  const std::string target = ListTargetName(names[0], ext);
  ArchiveName = target;
  if (ext != ".zip") {
    TCompBase* writer = WriterFor(Form, ext);
    writer->StoredDirNames = TStoredDirNames::sdAbsoluteNoDrv;
    LnEForm->Begin(CompressingCaption(ext), 100);
    // The list file is kept when adding fails and deleted only after success.
    if (CompressNames(writer, target, names) < 0) return 1;
    DeleteFile(list);
    return 0;
  }
  int64_t total = 0;
  for (std::string& n : names) {
    WIN32_FIND_DATAA f;
    HANDLE h = FindFirstFileA(n.c_str(), &f);
    if (h == INVALID_HANDLE_VALUE) continue;
    FindClose(h);
    // The found name replaces the listed one, so the entry takes its spelling from the file
    // system.
    n = ExtractFilePath(n) + f.cFileName;
    total += SizeOf(f);
    if (IsDirectory(f)) total += FolderBytes(n);
  }
  LnEForm->Begin("Quillon - Compressing...", TByteProgress::MaxFor(total));
  TZipAddJob job;
  job.Archive = target;
  job.TempDir = Temp;
  job.Level = 7;
  job.Options = zaDirNames | zaRecurseDirs | zaUpdate | zaHiddenFiles;
  std::vector<std::string> files;
  for (const std::string& n : names) {
    if (!IsFolder(n)) {
      // The drop handler lists the target first; it is not added into itself.
      if (!SameText(ExpandFileName(n), ExpandFileName(target))) files.push_back(n);
      continue;
    }
    // Each folder is added from inside itself, so its entries are stored relative to that folder
    // with its subfolders.
    SetCurrentDir(n);
    job.Specs = {"*.*"};
    if (!LnEForm->Cancelled) RunZipAdd(job);
  }
  // Plain files go in one last run, updated and without folder names or recursion.
  job.Options = zaUpdate | zaHiddenFiles;
  job.Specs = files;
  if (LnEForm->Cancelled) return 1;
  if (!files.empty()) RunZipAdd(job);
  if (LnEForm->Cancelled) return 1;
  DeleteFile(list);
  return 0;
}

// The destination folder of an extract job by its real characters where the
// ANSI one is not its own: a folder the ANSI parameter could not carry (each
// letter the code page lacks made "|"), or the folder named after an
// archive held by its short name. Empty when the ANSI name is the folder's.
std::wstring RealJobFolder(const std::string& Switch, const std::vector<std::string>& P, const std::string& Archive,
                           const std::string& Dest) {
  std::wstring real;
  if (Switch == "-es") {
    real = WidenUtf8(ChangeFileExt(LongPathNameUtf8(Archive), ""));
  } else if (Switch == "-e" && P.size() == 3 && JobRealParams.size() == 3 && AnsiArgument(JobRealParams[2]) == P[2]) {
    real = JobRealParams[2];
  }
  while (!real.empty() && (real.back() == L'\\' || real.back() == L'/')) real.pop_back();
  return real.empty() || real == Widen(ExcludeTrailingBackslash(Dest)) ? std::wstring() : real;
}

int ExtractJob(TMainForm* Form, const std::vector<std::string>& P, const std::string& Switch) {
  if (P.size() < 2) return 1;
  std::string archive;
  // Only "-e" with exactly three parameters takes a destination; the other extract switches work
  // it out from the archive.
  std::string dest = ExtractJobFolder(Switch, P[1], Switch == "-e" && P.size() == 3 ? P[2] : "", archive);
  if (!FileExists(archive)) {
    ShowAppMessage("Cannot find the archive " + ShownPath(archive) + ".", mtError, mbOK);
    return 1;
  }
  if (Switch == "-et") {
    // The chooser proposes a folder named after the archive beside it.
    ArchiveName = archive;
    const std::string chosen = SelectFolder(Form, "Extract to...", "Extract " + archive + " &to:");
    // The chooser gives its owner back enabled; the job's window stays out of reach.
    Form->SetEnabled(false);
    ArchiveName.clear();
    // The chooser gives "-1" or an empty string when no folder was chosen.
    if (chosen == "-1" || chosen.empty()) return 1;
    // The recent list is a convenience: a registry that refuses it does not
    // stop the extraction the user asked for.
    try {
      SaveRecentFolders();
    } catch (const std::exception&) {
    }
    dest = IncludeTrailingBackslash(chosen);
  }
  // Made only now that the archive is known to be there, and only one
  // level: a mistyped path must not grow a tree. A folder named by letters
  // the code page lacks is made under its real name and reached by its
  // short one.
  const std::wstring real = Switch == "-et" ? std::wstring() : RealJobFolder(Switch, P, archive, dest);
  if (!real.empty()) {
    std::string shortName;
    const DWORD attr = GetFileAttributesW(real.c_str());
    const bool there = attr != INVALID_FILE_ATTRIBUTES && (attr & FILE_ATTRIBUTE_DIRECTORY);
    // The folder is made by its wide name if missing, and the job continues only when a short ANSI
    // name for it can be obtained.
    if (!((there || CreateDirectoryW(real.c_str(), nullptr)) && ShortAnsiName(real, shortName))) {
      TellFolderNotMade(TShownName::FromUtf8(NarrowUtf8(real.c_str()) + "\\"));
      return 1;
    }
    dest = IncludeTrailingBackslash(shortName);
  } else if (!DirectoryExists(ExcludeTrailingBackslash(dest)) && !CreateDir(ExcludeTrailingBackslash(dest))) {
    TellFolderNotMade(ShownPath(dest));
    return 1;
  }
  ExtractDestination = dest;
  ArchiveExt = Lower(ExtractFileExt(archive));
  std::string tempTar;
  // A .tgz is read through its TAR in Temp; the user knows it by its own
  // (long, real) name.
  const TShownName shown = ShownPath(archive);
  bool cut = false;
  if (ArchiveExt == ".tgz") {
    std::string damage;
    tempTar = UnpackTgz(Form->UnGZIP1, archive, GetTempDir(), &damage);
    if (tempTar.empty()) {
      ShowAppMessage(shown + "\r\r" + (damage.empty() ? UnreadableArchiveText(archive) : damage), mtError, mbOK);
      return 1;
    }
    // Its whole entries come out; the job still did not get everything.
    cut = UnpackedFromCutTgz(tempTar);
    archive = tempTar;
    ArchiveExt = ".tar";
  } else {
    // As opening does: the content decides (".Z" is read as gzip, ".uue"
    // and ".xxe" by the decoder).
    const std::string detected = Form->DetectedArchiveExt(archive);
    if (!detected.empty()) {
      ArchiveExt = detected;
    } else if (!ArchiveKindOf(archive).empty()) {
      // No reader knows it: it is named as what its extension says, not
      // handed to the Zip component to be called no Zip file.
      ShowAppMessage(shown + "\r\r" + UnreadableArchiveText(archive), mtError, mbOK);
      return 1;
    }
  }
  // Existing files go through the overwrite question unless "Extract
  // overwrite" is set; its answer All holds for the rest of the job.
  OverwriteAll = 0;
  int result = 0;
  // Formats with their own reader go through the main window's extractor; everything else goes to
  // the Zip component.
  if (IsReaderFormat(ArchiveExt)) {
    TUnBase* r = Form->ExtractorFor(ArchiveExt);
    if (!r) {
      ShowAppMessage("Cannot read " + shown + ".", mtError, mbOK);
      result = 1;
    } else {
      ActiveExtractor = r;
      LnEForm->Begin("Quillon - Extracting", 100);
      r->SetArchiveFile(archive);
      r->SetExtractDir(dest);
      r->UseStoredDirs = true;
      TStringList spec;
      spec.Add("*.*");
      r->SetFileSpec(&spec);
      r->Cancel = false;
      // Existing files go through the overwrite question.
      r->ConfirmOverwrites = true;
      ExtractorRunning = 1;
      BeginReaderRun();
      {
        TOperationScope op(Form, 100);
        try {
          if (r->Extract() < 1) result = 1;
        } catch (const std::exception& E) {
          // Reported through the reader's error event, it is counted there.
          result = 1;
          if (ReaderFailures == 0) {
            LogLine(E.what());
            ++ReaderFailures;
          }
        }
      }
      if (r->Cancel || LnEForm->Cancelled) result = 1;
      // EndReaderRun reports the failures counted during the run, and any of them fails the job.
      if (EndReaderRun(shown) > 0) result = 1;
      if (cut) {
        LogLine(shown.FilePart() + ": " + CutTgzText());
        result = 1;
      }
      ExtractorRunning = 0;
      Form->ReleaseReader(r);
      // After a cancel the summary box is not shown.
      if (result != 0 && !LnEForm->Cancelled)
        ShowAppMessage("Not everything was extracted from " + shown + ".\r" + LastLogLines(), mtError, mbOK);
    }
  } else {
    TZipBridge* zip = LnEForm->ZipBridge1;
    SetZipArchive(zip, archive);
    // The bar's maximum is the total size of the archive's entries, fed by the Progress callback
    // below.
    LnEForm->Begin("Quillon - Extracting", TByteProgress::MaxFor(ZipBytesBelow(zip, "")));
    TZipExtractJob job;
    job.Archive = archive;
    job.BaseDir = dest;
    job.Specs = {"*.*"};
    job.DirNames = true;
    job.Overwrite = false;
    job.Progress = [](int Type, const std::string&, int64_t Bytes) {
      if (Type == 1) LnEForm->AddBytes(false, Bytes);
    };
    job.Message = [&result, zip](int Code, const std::string& Text) {
      if (Code > 0) result = 1;
      ZipBridgeMessage(zip, Code, Text);
    };
    job.Skipped = [&result](const TShownName& File, int Type) {
      // Only type 3 or a password skip fails the job; other skip types leave the result alone.
      if (Type != 3 && !ZipSkipForPassword(Type)) return;
      result = 1;
      ZipEntrySkipped(File, Type == 3 ? 4 : Type);
    };
    job.OverwriteFile = [&dest, &result, zip](const std::string& File, const std::string& Real) {
      std::string name = File;
      // Entry names use '/', and the overwrite question needs a Windows path.
      std::replace(name.begin(), name.end(), '/', '\\');
      const std::string real = AnsiToUtf8(dest) + Real;
      return AskOverwrite(dest + name, std::string(), [&result, zip] {
        result = 1;
        CancelZip(zip, true);
      }, real);
    };
    // Each entry that did not come out is logged and fails the job; the
    // closing box names the archive and shows the last reasons.
    int failed = 0;
    job.Failed = [&failed](const std::string&, const TShownName& Shown, const std::string& Reason, bool KeptOld) {
      ++failed;
      LogLine(NotExtractedLine(Shown, Reason, KeptOld));
    };
    SetZipPassword(zip, "");
    // The component forgets a cancel once its run ends (and one given
    // before it starts): the progress window's own mark decides.
    if (LnEForm->Cancelled || !ExtractZip(zip, job)) result = 1;
    if (ZipCancelled(zip) || LnEForm->Cancelled) result = 1;
    LnEForm->ProgressBar->SetPosition(LnEForm->ProgressBar->Max());
    if (failed > 0) {
      result = 1;
      if (!LnEForm->Cancelled)
        ShowAppMessage("Not everything was extracted from " + shown + ".\r" + LastLogLines(), mtError, mbOK);
    }
  }
  // The temporary TAR from a .tgz is removed once the job ends, whatever its result.
  if (!tempTar.empty()) DeleteFile(tempTar);
  return result;
}

}  // namespace


bool IsFolder(const std::string& Name) { return DirectoryExists(Name); }

// "x\*.*" for a folder, the name itself for a file.
std::string SpecOf(const std::string& Name) { return IsFolder(Name) ? IncludeTrailingBackslash(Name) + "*.*" : Name; }

// The main window's writer of a CAB, LHA or BH target with the job's
// defaults; nullptr for Zip.
TCompBase* WriterFor(TMainForm* Form, const std::string& Ext) {
  // The writers belong to the main window, so each job's defaults are set again here instead of
  // keeping the previous job's settings.
  TCompBase* w = Form->CompressorFor(Ext);
  if (!w) return nullptr;
  if (Ext == ".lzh") {
    w->SetCompressMethod(TCompressMethod::cmFrozen5);
  } else if (Ext == ".cab") {
    w->SetCompressMethod(TCompressMethod::cmMsZip);
  } else {
    w->SetCompressMethod(TCompressMethod::cmDeflate);
    w->SetDeflateType(TDeflateType::dtDeflateN);
  }
  w->Switch = TSwitch::swAdd;
  w->RecurseDirs = true;
  w->StoredDirNames = TStoredDirNames::sdNone;
  w->SetDefaultDir("");
  w->Password.clear();
  return w;
}

int CompressNames(TCompBase* Writer, const std::string& Archive, const std::vector<std::string>& Names) {
  Writer->SetArchiveFile(Archive);
  Writer->FileSpec()->Clear();
  for (const std::string& n : Names) Writer->FileSpec()->Add(SpecOf(n));
  // A negative count means failure; the message then shows the last log lines.
  const int added = RunCompressor(Writer);
  if (added < 0)
    ShowAppMessage("Not every file was added to " + ShownPath(Archive) + ".\r" + LastLogLines(), mtError, mbOK);
  return added;
}

int RunZipAdd(TZipAddJob& Job) {
  // The component clears its stop flag when a run starts: a cancel given
  // while the files were still being gathered would be forgotten.
  if (LnEForm->Cancelled) return 0;
  Job.Progress = [](int Type, const std::string&, int64_t Bytes) {
    if (Type == 1) LnEForm->AddBytes(true, Bytes);
  };
  const int added = AddToZip(LnEForm->ZipBridge2, Job);
  // A cancel given during the run also makes the result 0, whatever the component counted.
  return LnEForm->Cancelled ? 0 : added;
}

std::vector<std::string> UsagePages() {
  // Lines are joined with '\r', and each of the three pages is shown as one message box.
  auto Join = [](std::initializer_list<const char*> Lines) {
    std::string s;
    bool first = true;
    for (const char* l : Lines) {
      if (!first) s += '\r';
      s += l;
      first = false;
    }
    return s;
  };
  return {
      Join({"Quillon 2000 - archive manager for Windows", "New releases are published on the Quillon home page.", "",
            "Usage: MORV -<command> -<options> <full_path_of_archive> <full_path_of_files_to_add | path_to_extract>",
            "", "<Commands>", "-a           Add files to archive", "-e[t|s]      Extract files from archive",
            "-tosfx      Convert archive to SFX archive", "-tozip      Convert SFX archive to Zip archive",
            "-tospan   Span already existing ZIP archive to smaller archives ...", "",
            "                             Press ENTER to continue ..."}),
      Join({"<Options>", "", "-c<0..4>          Set compression level - only ZIP and BH files",
            "-s                    Save full path names",
            "-u                    When adding files (use update method) - only ZIP files",
            "-f                     When adding files (use freshen method) - only ZIP files",
            "-m                   Move files", "-v                    Create volumes with size autodetection - only ZIP files",
            "-v<size>          Create volumes with size=<size>*1024 bytes - only ZIP files", "",
            "                             Press ENTER to continue ..."}),
      Join({"<Examples>", "", "MORV -a -c4 -u c:\\PICS.ZIP c:\\*.gif",
            "  add *.GIF files from c:\\ directory to archive c:\\PICS.ZIP  !!! you must specify full path of files to "
            "add !!!",
            "", "MORV -es c:\\DOC.ZOO", "  extract all files from c:\\DOC.ZOO to DOC\\ subfolder"}),
  };
}

std::string ListFileName() { return IncludeTrailingBackslash(GetTempDir()) + "morvce.dat"; }

// The first line holds the count of names that follow. A count that is negative, unreadable or
// larger than the remaining lines raises; "2", "A", "B" gives {A, B}. At most Max names are
// returned.
std::vector<std::string> ReadListFile(const std::string& FileName, size_t Max) {
  TStringList lines;
  lines.LoadFromFile(FileName);
  if (lines.Count() < 1) throw Exception("Read beyond end of file: " + FileName);
  const int count = StrToIntDef(Trim(lines.Strings(0)), -1);
  if (count < 0 || count > lines.Count() - 1) throw Exception("Read beyond end of file: " + FileName);
  std::vector<std::string> names;
  for (int i = 1; i <= count && names.size() < Max; ++i) names.push_back(lines.Strings(i));
  return names;
}

// Example: "C:\a\doc.txt" with ".zip" gives "C:\a\doc.zip"; a name without a dot just gets Ext
// appended.
std::string ListTargetName(const std::string& FirstName, const std::string& Ext) {
  const std::string name = ExtractFileName(FirstName);
  const size_t dot = name.rfind('.');
  return ExtractFilePath(FirstName) + (dot == std::string::npos ? name : name.substr(0, dot)) + Ext;
}

std::vector<std::wstring> JobRealParams;

// The destination is the given one, else the archive's folder. With neither, the current folder is
// used and the archive name is prefixed with it. "-es c:\DOC.ZOO" gives "c:\DOC\".
std::string ExtractJobFolder(const std::string& Switch, const std::string& Archive, const std::string& Destination,
                             std::string& ArchivePath) {
  std::string dest = ExtractFilePath(Archive);
  if (!Destination.empty()) dest = Destination;
  if (dest.empty()) {
    dest = IncludeTrailingBackslash(GetCurrentDir());
    ArchivePath = dest + Archive;
  } else {
    dest = IncludeTrailingBackslash(dest);
    ArchivePath = Archive;
  }
  if (Switch == "-es") {
    dest += ChangeFileExt(ExtractFileName(ArchivePath), "") + "\\";
  }
  return dest;
}

bool IsCommandLineJob(const std::vector<std::string>& Params) {
  // While an archive is already named, the parameters are no job.
  if (Params.empty() || !ArchiveName.empty()) return false;
  if (Params.size() == 1) {
    // A single parameter with a readable archive extension is an archive to open, not a job.
    if (FindReaderFormat(Lower(ExtractFileExt(Params[0])))) return false;
  }
  const std::string first = Lower(Params[0]);
  for (const char* s : JobSwitches)
    if (first == s) return true;
  return false;
}

int RunCommandLineJob(TMainForm* Form, const std::vector<std::string>& P) {
  // The main window is hidden and disabled for the whole job, so the progress window and dialogs
  // are what the user sees.
  CommandLineJobPending = 0;
  Form->SetEnabled(false);
  Form->Hide();
  if (!LnEForm) Application->CreateForm<TLnEForm>();
  const std::string first = P[0];
  const std::string sw = Lower(first);
  try {
    if (sw == "-?" || sw == "-h") {
      for (const std::string& page : UsagePages()) ShowAppMessage(page, mtInformation, mbOK);
      return 0;
    }
    // A bare "-a" or a format-named add switch opens the add dialog instead of reading names from
    // the command line.
    if (sw == "-azip" || sw == "-acab" || sw == "-abh" || sw == "-alha" || (sw == "-a" && P.size() == 1)) {
      auto* dialog = Application->CreateForm<TContAddForm>();
      dialog->ShowModal();
      return dialog->Added ? dialog->AddResult : 0;
    }
    if (sw == "-a") return AddFromCommandLine(Form, P);
    // Compared case-sensitively, unlike the switches above.
    if (first == "-aZ" || first == "-aC" || first == "-aB" || first == "-aL") return AddFromListFile(Form, first);
    if (sw == "-tospan") {
      if (P.size() < 2 || Lower(ExtractFileExt(P[1])) != ".zip") {
        ShowAppMessage("Error: This operation can only be performed on ZIP archives.", mtError, mbOK);
        return 1;
      }
      ArchiveName = P[1];
      auto* span = Application->CreateForm<TWriteSpanForm>();
      span->ShowModal();
      return span->LastResult == 0 ? 0 : 1;
    }
    if (sw == "-tosfx") {
      if (P.size() < 2) return 1;
      TZipBridge* zip = CreateZipBridge(LnEForm, nullptr, "SfxZip");
      return RunSfxJob(*zip, P[1]) == sfxDone ? 0 : 1;
    }
    if (sw == "-tozip") {
      if (P.size() < 2) return 1;
      return ConvertSfxFile(LnEForm->ZipBridge1, P[1]) == 0 ? 0 : 1;
    }
    if (sw == "-e" || sw == "-es" || sw == "-et") return ExtractJob(Form, P, sw);
  } catch (const std::exception& E) {
    ShowAppMessage(E.what(), mtError, mbOK);
    return 1;
  }
  // A switch accepted by IsCommandLineJob but not handled above ends here with 0.
  return 0;
}
