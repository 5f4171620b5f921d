/*
 * Builds a self-extracting archive from the Zip archive a TZipBridge has open. BuildSfxArchive
 * refuses an empty target or one that is the source archive, asks before replacing an existing
 * file, and checks that the stub program exists. It then has WriteSfxImage write into a work file
 * in the target's folder and moves that file over the target only after a full write. Each failure
 * deletes the work file and shows a message chosen by the result code. RunSfxJob points the bridge
 * at an archive, builds "<name>.exe" beside it and clears the bridge again.
 */
#include "app/sfxbuilder.h"

#include "app/utils.h"
#include "app/zipaccess.h"
#include "framework/core/os.h"
#include "framework/core/sysutils.h"
#include "framework/ui/winapi.h"

namespace {

// The same file under two names (case, short names, a second path).
bool SameFile(const std::string& A, const std::string& B) {
  // Equal full names, ignoring case, settle it without touching the disk; otherwise both files are
  // opened and their volume serial and file index are compared, so a short alias or a second path
  // to the same file still matches.
  if (SameText(ExpandFileName(A), ExpandFileName(B))) return true;
  auto Identity = [](const std::string& Name, BY_HANDLE_FILE_INFORMATION& Info) {
    // Access 0 with every share mode reads only the file's identity, so a file held open elsewhere
    // still opens; FILE_FLAG_BACKUP_SEMANTICS lets a folder be opened too.
    HANDLE H = CreateFileA(Name.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (H == INVALID_HANDLE_VALUE) return false;
    bool Ok = GetFileInformationByHandle(H, &Info) != 0;
    CloseHandle(H);
    return Ok;
  };
  BY_HANDLE_FILE_INFORMATION IA, IB;
  // If either name cannot be opened, the two are taken to be different files.
  return Identity(A, IA) && Identity(B, IB) && IA.dwVolumeSerialNumber == IB.dwVolumeSerialNumber &&
         IA.nFileIndexHigh == IB.nFileIndexHigh && IA.nFileIndexLow == IB.nFileIndexLow;
}

// Shows Text as an error box and passes Result through, so a failure path can show its message and
// return its code in one statement.
int Fail(int Result, const std::string& Text) {
  ShowAppMessage(Text, mtError, mbOK);
  return Result;
}

// The wait cursor while the file is written.
class TWaitCursor {
 public:
  // Keeps the cursor that was showing, so the destructor puts it back on every return path,
  // failures included.
  TWaitCursor() : FOld(SetCursor(LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_WAIT)))) {}
  ~TWaitCursor() { SetCursor(FOld); }

 private:
  HCURSOR FOld;
};

}  // namespace

std::string SfxStubFile() { return ProgramFolder() + "MORVSE.DAT"; }

int BuildSfxArchive(TZipBridge& Zip, const std::string& OutName, const std::string& StubFile) {
  const std::string Source = ZipArchiveName(&Zip);
  const std::string CantCreate = "Can't create file: " + OutName;
  // A new self-extractor holding no files yet is made under its own name.
  if (OutName.empty() || (!ZipEmptyArchive(&Zip) && !Source.empty() && SameFile(OutName, Source)))
    return Fail(sfxCreateFailed, CantCreate + "\rIt is the Zip archive the self-extractor is made from.");
  // Answering No returns sfxCreateFailed without a second message, since the user chose it.
  if (FileExists(OutName) &&
      ShowAppMessage("The file " + OutName + " exists already.\rReplace it?", mtConfirmation, mbYes | mbNo) !=
          mrYes)
    return sfxCreateFailed;
  if (!FileExists(StubFile))
    return Fail(sfxSourceFailed, CantCreate + "\rThe self-extractor program " + StubFile + " cannot be read.");

  TWaitCursor Busy;
  // The work file lives in the target's own folder, and the target is only replaced once the whole
  // image has been written; an empty name means no work file could be made.
  const std::string Work = MakeTempFileName(ExtractFilePath(ExpandFileName(OutName)), "mse");
  // Opened for exclusive use, so nothing else can write to the image while it is being built.
  const THandle Out = Work.empty() ? InvalidHandle : FileOpen(Work, fmOpenReadWrite | fmShareExclusive);
  if (Out == InvalidHandle) {
    if (!Work.empty()) DeleteFile(Work);
    return Fail(sfxCreateFailed, CantCreate);
  }
  std::string Reason;
  int Result = WriteSfxImage(&Zip, StubFile, Out, Reason);
  // The handle is closed before the move, because the exclusive share mode would keep the work
  // file from being moved while it is open.
  FileClose(Out);
  if (Result == sfxDone && !MoveFileReplace(Work, OutName)) Result = sfxCreateFailed;
  if (Result == sfxDone) return sfxDone;

  // Reached on any failure, including a failed move, so no half-written work file is left next to
  // the target.
  DeleteFile(Work);
  switch (Result) {
    case sfxShortWrite: return Fail(Result, CantCreate + "\rWriting failed; the disk may be full.");
    case sfxSourceFailed:
      return Fail(Result, CantCreate + "\rThe Zip archive " + Source + " or the self-extractor program " + StubFile +
                              " cannot be read." + (Reason.empty() ? "" : "\r" + Reason));
    case sfxSizeMismatch: return Fail(Result, CantCreate + "\rThe written file is incomplete.");
    default: return Fail(Result, CantCreate);
  }
}

std::string SfxTargetFor(const std::string& ZipName) {
  const std::string Name = ExtractFileName(ZipName);
  // Everything from the first dot of the file name on is replaced: "C:\a\b.tar.zip" gives
  // "C:\a\b.exe", and a name with no dot, "readme", gives "readme.exe".
  return ExtractFilePath(ZipName) + Name.substr(0, Name.find('.')) + ".exe";
}

int RunSfxJob(TZipBridge& Zip, const std::string& ZipName) {
  SetZipArchive(&Zip, ZipName);
  int Result = BuildSfxArchive(Zip, SfxTargetFor(ZipName));
  // The bridge is pointed at no archive again whatever the result, so it does not keep ZipName
  // open after the job.
  SetZipArchive(&Zip, "");
  return Result;
}
