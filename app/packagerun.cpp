/*
 * Runs outside programs through the shell, and builds the virus scan and the package install on
 * that. ExecuteAndWait starts a file with ShellExecuteEx and, when asked, keeps the application's
 * messages running until the process ends; ExecuteInOwnFolder runs the file from its own folder.
 * Both TPackageRunner commands start with PrepareFolder, which makes a new QV folder in the usable
 * temporary folder and fills it through the ExtractAll callback. Both end with Forget, which can
 * delete that folder, then clears PackageTempFolder and calls ShowStatus.
 */
#include "app/packagerun.h"

#include <cstdlib>
#include <ctime>

#include "app/entrytable.h"
#include "app/mainform.h"
#include "app/settings.h"
#include "app/utils.h"
#include "framework/core/sysutils.h"
#include "framework/ui/forms.h"
#include "framework/ui/winapi.h"

namespace {

// Returns the main form's handle only when that handle already exists, so asking for an owner
// never forces the window to be created; otherwise the shell gets no owner.
HWND OwnerWindow() {
  if (Application && Application->MainForm() && Application->MainForm()->HandleAllocated())
    return Application->MainForm()->Handle();
  return nullptr;
}

}  // namespace

int ExecuteAndWait(const std::string& FileName, const std::string& Parameters, const std::string& Directory,
                   bool Wait) {
  SHELLEXECUTEINFOA Info = {};
  Info.cbSize = sizeof Info;
  // The shell's own error box would stand beside ours: failures are the
  // caller's to tell.
  Info.fMask = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_FLAG_NO_UI;
  Info.hwnd = OwnerWindow();
  Info.lpFile = FileName.c_str();
  Info.lpParameters = Parameters.empty() ? nullptr : Parameters.c_str();
  Info.lpDirectory = Directory.empty() ? nullptr : Directory.c_str();
  Info.nShow = SW_SHOW;
  if (!ShellExecuteExA(&Info)) return -1;
  // A document handed to a running program has no process of its own.
  if (!Info.hProcess) return 0;
  DWORD Code = 0;
  // Each pass waits up to 200 ms or until input arrives, then processes messages so the window
  // keeps painting while the program runs. The loop also stops when the application is
  // terminating, and the exit code read last is what gets returned.
  while (Wait && GetExitCodeProcess(Info.hProcess, &Code) && Code == STILL_ACTIVE &&
         !(Application && Application->Terminated())) {
    MsgWaitForMultipleObjects(1, &Info.hProcess, FALSE, 200, QS_ALLINPUT);
    if (Application) Application->ProcessMessages();
  }
  CloseHandle(Info.hProcess);
  // Without Wait the handle is closed at once, and 0 means only that the start succeeded.
  return Wait ? int(Code) : 0;
}

int ExecuteInOwnFolder(const std::string& FileName, const std::string& Parameters, bool Wait) {
  return ExecuteAndWait(FileName, Parameters, ExcludeTrailingBackslash(ExtractFilePath(FileName)), Wait);
}

// Changes the Temp setting itself, so later reads and the next save see the program's folder.
std::string UsableTempFolder() {
  if (Temp.empty() || Temp == "\\") Temp = ProgramFolder();
  return EnsureTempFolder();
}

std::string CreatePackageFolder(const std::string& Parent) {
  static bool Seeded = false;
  if (!Seeded) {
    std::srand(unsigned(std::time(nullptr)));
    Seeded = true;
  }
  // Random names first, then every name in turn: a folder that exists
  // already is never taken, since it is deleted afterwards.
  const int First = std::rand() % 101;
  // There are 20 random tries, then 101 numbers in a row from First. With First 40, i from 20 to
  // 120 gives 60..100 and then 0..59, so every number from 0 to 100 is tried once before giving
  // up.
  for (int i = 0; i < 101 + 20; i++) {
    const int N = i < 20 ? std::rand() % 101 : (First + i) % 101;
    const std::string Folder = IncludeTrailingBackslash(Parent) + "QV" + std::to_string(N);
    if (CreateDirectoryA(Folder.c_str(), nullptr)) return Folder;
    // Only a folder that already exists moves the search on to the next number; any other failure,
    // such as a missing parent, ends it with an empty result.
    if (GetLastError() != ERROR_ALREADY_EXISTS) return "";
  }
  return "";
}

std::string ScannerParameters(const std::string& Folder, const std::string& Parameters) {
  if (Parameters.empty()) return Folder;
  // Folder "C:\T\QV7" with "*.* /s" gives "C:\T\QV7\*.* /s"; with "/s" it gives "C:\T\QV7 /s".
  return Folder + (Parameters[0] == '*' ? "\\" : " ") + Parameters;
}

std::string FindSetupProgram(const std::vector<TFile>& Entries) {
  for (const TFile& E : Entries) {
    const std::string Name = LowerCaseStr(E.Name);
    // The lower-cased name is used only for comparing, and Found keeps the entry's own case. A
    // Path of "\tools\" with Install.exe gives "tools\Install.exe".
    if ((Name == "setup.exe" && E.Path.empty()) || Name == "install.exe") {
      std::string Found = E.Path + E.Name;
      if (!Found.empty() && Found[0] == '\\') Found.erase(0, 1);
      return Found;
    }
  }
  return "";
}

// When a folder is already set, KeepExisting false reuses it as it is, and true reuses it only
// while it still exists on disk; otherwise a new folder is made and filled. UsableTempFolder runs
// first in every case.
bool TPackageRunner::PrepareFolder(bool KeepExisting) {
  const std::string Parent = UsableTempFolder();
  if (!PackageTempFolder.empty() && (!KeepExisting || DirectoryExists(PackageTempFolder))) return true;
  const std::string Folder = CreatePackageFolder(Parent);
  if (Folder.empty()) {
    ShowAppMessage("Can't create a temporary folder in " + Parent + ".", mtError, mbOK);
    return false;
  }
  PackageTempFolder = Folder;
  if (ExtractAll && !ExtractAll(Folder)) {
    // Scanning or installing part of an archive would tell a wrong story.
    ShowAppMessage("The archive could not be extracted completely; nothing was run.\r"
                   "See View Last Output for the reasons.",
                   mtError, mbOK);
    // Deletes the partly filled folder and clears its name, so the next command starts afresh.
    Forget(true);
    return false;
  }
  return true;
}

// With Delete false the folder stays on disk, but its name is dropped, so no later command reuses
// or deletes it.
void TPackageRunner::Forget(bool Delete) {
  if (Delete && !PackageTempFolder.empty()) DeleteFolderTree(PackageTempFolder);
  PackageTempFolder.clear();
  if (ShowStatus) ShowStatus();
}

int TPackageRunner::VirusScan() {
  // Telling "no virus" about a scan that never ran would be a lie.
  if (VirusScanProgram.empty() || !FileExists(VirusScanProgram)) {
    ShowAppMessage("The virus scanner \"" + VirusScanProgram + "\" cannot be found.\rThe archive was not scanned.",
                   mtError, mbOK);
    return -1;
  }
  if (!PrepareFolder(false)) return -1;
  const int Code =
      ExecuteInOwnFolder(VirusScanProgram, ScannerParameters(PackageTempFolder, VirusScanParameters), true);
  if (Code == -1)
    ShowAppMessage("The virus scanner \"" + VirusScanProgram + "\" could not be started.\rThe archive was not scanned.",
                   mtError, mbOK);
  else if (Code == 0)
    ShowAppMessage("Virus scanning operation complete. \rIf no error or warning dialog boxes were displayed by the "
                   "virus scanner no viruses were found. B.t.w. exitcode was 0, so in most cases this means that "
                   "there is no virus in the archive.",
                   mtInformation, mbOK);
  else
    ShowAppMessage("Virus scanning operation complete. \rBeacuse \"exitcode\" wasn't 0 there might be some some "
                   "warnings or some viruses found in this archive. Before any operations on this archive, be sure "
                   "that there is no viruses.",
                   mtWarning, mbOK);
  // Every scan that ran, whatever its exit code, deletes the extracted copy.
  Forget(true);
  return Code;
}

void TPackageRunner::Install() {
  if (!PrepareFolder(true)) return;
  const std::string Folder = PackageTempFolder;
  const std::string Name = FindSetupProgram(FileTable);
  // An empty Name leaves only the folder with a trailing backslash. Whatever the start returns,
  // the question below follows.
  ExecuteInOwnFolder(Folder + "\\" + Name, "", false);
  const int Answer = ShowAppMessage("Installation started...\r\rRunning directory: " + Folder +
                                        "\rInstllation filename: " + Name + "\r\r" +
                                        "When installation finishes...\rDo you want to delete temporary folder " +
                                        Folder + "?",
                                    mtConfirmation, mbYes | mbNo);
  Forget(Answer == mrYes);
}
