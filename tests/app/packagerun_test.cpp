// Run-and-wait, the scan folder and the virus scan, with batch files as the
// programs started.
#include <gtest/gtest.h>

#include <windows.h>

#include "app/entrytable.h"
#include "app/packagerun.h"
#include "app/settings.h"
#include "app/utils.h"
#include "framework/core/sysutils.h"
#include "tests/support/testsupport.h"

namespace {

// Reads the process's working folder with GetCurrentDirectoryA; if the call fails, the zeroed
// buffer gives an empty string. The test compares the result before and after starting programs.
std::string CurrentFolder() {
  char Buf[MAX_PATH] = {};
  GetCurrentDirectoryA(MAX_PATH, Buf);
  return Buf;
}

// These expectations cover the scanner parameters. Parameters that start with "*.*" are joined to
// the folder with a backslash, other parameters with a space, and empty parameters leave the
// folder alone. For the setup finder, SETUP.EXE at the root is found, a lone setup.exe under disk1
// is not, Install.exe beside it is. A leading backslash in a path is dropped, so "\sub\" gives
// "sub\install.exe", and an empty table gives an empty string.
TEST(PackageRun, ScannerParametersAndSetupProgram) {
  EXPECT_EQ(ScannerParameters("C:\\T\\QV7", "*.* /s"), "C:\\T\\QV7\\*.* /s");
  EXPECT_EQ(ScannerParameters("C:\\T\\QV7", "/all"), "C:\\T\\QV7 /all");
  EXPECT_EQ(ScannerParameters("C:\\T\\QV7", ""), "C:\\T\\QV7") << "the scanner is given the folder";

  // Sets only the name and the path of the entry; these are the only fields the cases fill in.
  auto Entry = [](const std::string& Name, const std::string& Path) {
    TFile F;
    F.Name = Name;
    F.Path = Path;
    return F;
  };
  struct {
    std::vector<TFile> Entries;
    std::string Found;
  } Cases[] = {
      {{Entry("readme.txt", ""), Entry("SETUP.EXE", "")}, "SETUP.EXE"},
      {{Entry("setup.exe", "disk1\\")}, ""},
      {{Entry("setup.exe", "disk1\\"), Entry("Install.exe", "disk1\\")}, "disk1\\Install.exe"},
      {{Entry("install.exe", "\\sub\\")}, "sub\\install.exe"},
      {{}, ""},
  };
  for (const auto& C : Cases) EXPECT_EQ(FindSetupProgram(C.Entries), C.Found);
}

// A made folder lies directly in Dir and its name starts with "QV". Dir then gets QV0 to QV100,
// all except QV57, so the next call has exactly one free name in that range.
TEST(PackageRun, ScanFolderIsAlwaysNew) {
  const std::string Dir = morvtest::TempDir();
  const std::string Made = CreatePackageFolder(Dir);
  ASSERT_FALSE(Made.empty());
  EXPECT_EQ(ExtractFilePath(Made), Dir + "\\");
  EXPECT_EQ(ExtractFileName(Made).substr(0, 2), "QV");
  RemoveDir(Made);

  // Every name but one taken: that one is made; with none left, nothing, and
  // the folders there stay untouched.
  for (int i = 0; i <= 100; i++)
    if (i != 57) CreateDir(Dir + "\\QV" + std::to_string(i));
  // The file in QV3 shows that a taken folder is neither reused nor emptied. Once QV57 is made,
  // QV0 to QV100 are all taken and the next call is expected to give an empty string. A parent
  // folder that does not exist also gives an empty string and is not created.
  morvtest::WriteFile(Dir + "\\QV3\\keep.txt", std::string("mine"));
  EXPECT_EQ(CreatePackageFolder(Dir), Dir + "\\QV57");
  EXPECT_EQ(CreatePackageFolder(Dir), "");
  EXPECT_EQ(morvtest::ReadText(Dir + "\\QV3\\keep.txt"), "mine");
  EXPECT_EQ(CreatePackageFolder(Dir + "\\missing\\deeper"), "");

  // The tree holds a subfolder with a file in it, so DeleteFolderTree must empty nested folders
  // before it can report true and leave no folder behind.
  CreateDir(Dir + "\\QV57\\a");
  morvtest::WriteFile(Dir + "\\QV57\\a\\b.txt", std::string("x"));
  ASSERT_TRUE(FileExists(Dir + "\\QV57\\a\\b.txt"));
  EXPECT_TRUE(DeleteFolderTree(Dir + "\\QV57"));
  EXPECT_FALSE(DirectoryExists(Dir + "\\QV57"));
}

// probe.bat writes its working folder, through cd, into cwd.txt and exits with 7. This lets one
// run check both the returned exit code and the folder the program ran in. The handle counts taken
// around the runs allow one extra handle at most.
TEST(PackageRun, ExecuteAndWaitSetsOnlyTheProgramsFolder) {
  const std::string Dir = morvtest::TempDir();
  CreateDir(Dir + "\\work");
  const std::string Bat = Dir + "\\probe.bat";
  morvtest::WriteFile(Bat, "@cd > \"" + Dir + "\\cwd.txt\"\r\n@exit /b 7\r\n");
  const std::string Before = CurrentFolder();
  DWORD HandlesBefore = 0, HandlesAfter = 0;
  const bool Counted = GetProcessHandleCount(GetCurrentProcess(), &HandlesBefore);

  EXPECT_EQ(ExecuteAndWait(Bat, "", Dir + "\\work", true), 7);
  // Dir.size() + 5 is the length of Dir plus "\work". The prefix is compared because cd ends its
  // line with a line break.
  EXPECT_EQ(morvtest::ReadText(Dir + "\\cwd.txt").substr(0, Dir.size() + 5), Dir + "\\work");
  EXPECT_EQ(ExecuteInOwnFolder(Bat, "", true), 7);
  // ExecuteInOwnFolder starts the batch file in the folder that holds it, so cd prints Dir
  // followed directly by the carriage return of its line break. Comparing Dir.size() + 1
  // characters with Dir + "\r" rules out a subfolder of Dir.
  EXPECT_EQ(morvtest::ReadText(Dir + "\\cwd.txt").substr(0, Dir.size() + 1), Dir + "\r") << "its own folder";
  EXPECT_EQ(CurrentFolder(), Before) << "this process stays where it was";
  // A program that does not exist gives -1 instead of an exit code.
  EXPECT_EQ(ExecuteAndWait(Dir + "\\none.exe", "", Dir, true), -1);
  if (Counted && GetProcessHandleCount(GetCurrentProcess(), &HandlesAfter)) {
    EXPECT_LE(HandlesAfter, HandlesBefore + 1) << "the process handles are closed";
  }
}

// The fixture makes the scan and install paths runnable without an archive. ExtractAll is replaced
// by a callback that records the folder it gets, writes sub\a.txt there and returns
// ExtractionSucceeds. Every message box is recorded and answered with Yes. Temp points at a
// scratch folder.
class VirusScanTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Dir = morvtest::TempDir();
    // Saved holds Temp, VirusScanProgram and VirusScanParameters in this order, and TearDown
    // writes them back by the same indexes.
    Saved = {Temp, VirusScanProgram, VirusScanParameters};
    Temp = Dir + "\\";
    AppMessageBoxHandler = [this](const std::string& Text, TMsgDlgType Type, TMsgDlgButtons) {
      Shown.push_back({Type, Text});
      return int(mrYes);
    };
    Runner.ExtractAll = [this](const std::string& Folder) {
      Extracted.push_back(Folder);
      CreateDir(Folder + "\\sub");
      morvtest::WriteFile(Folder + "\\sub\\a.txt", std::string("archive file"));
      return ExtractionSucceeds;
    };
  }
  void TearDown() override {
    AppMessageBoxHandler = nullptr;
    Temp = Saved[0];
    VirusScanProgram = Saved[1];
    VirusScanParameters = Saved[2];
  }
  // A scanner that notes its parameters and what it finds, then ends with Code.
  void Scanner(int Code) {
    // The batch file writes its first argument to scan.txt, adds "found a.txt" if that folder
    // holds sub\a.txt, and exits with Code. scan.txt therefore shows which folder the scanner got
    // and whether the extracted files were still there during the scan.
    VirusScanProgram = Dir + "\\scanner.bat";
    morvtest::WriteFile(VirusScanProgram, "@echo %1> \"" + Dir + "\\scan.txt\"\r\n@if exist \"%1\\sub\\a.txt\" echo found a.txt>> \"" +
                                              Dir + "\\scan.txt\"\r\n@exit /b " + std::to_string(Code) + "\r\n");
  }

  std::string Dir;
  std::vector<std::string> Saved;
  std::vector<std::pair<TMsgDlgType, std::string>> Shown;
  std::vector<std::string> Extracted;
  bool ExtractionSucceeds = true;
  TPackageRunner Runner;
};

// No scanner on disk gives -1 and one error box that says it cannot be found. The box says nothing
// about viruses, and nothing is extracted, so the scanner is checked before any extraction.
TEST_F(VirusScanTest, MissingScannerIsReportedAndNothingIsExtracted) {
  VirusScanProgram = Dir + "\\noscanner.exe";
  EXPECT_EQ(Runner.VirusScan(), -1);
  ASSERT_EQ(Shown.size(), 1u);
  EXPECT_EQ(Shown[0].first, mtError);
  EXPECT_NE(Shown[0].second.find("cannot be found"), std::string::npos);
  EXPECT_EQ(Shown[0].second.find("no virus"), std::string::npos);
  EXPECT_TRUE(Extracted.empty());
}

// Exit codes 0 and 3 both come back unchanged. 0 gives an information box and 3 a warning. The
// scanner got the folder extraction wrote into, and a.txt was still in it while it ran. Afterwards
// the folder is deleted and PackageTempFolder is left empty.
TEST_F(VirusScanTest, ScannerSeesTheExtractedFolderWhichGoesAfterwards) {
  for (int Code : {0, 3}) {
    Shown.clear();
    Extracted.clear();
    Scanner(Code);
    VirusScanParameters = "";
    EXPECT_EQ(Runner.VirusScan(), Code);
    ASSERT_EQ(Extracted.size(), 1u);
    const std::string Folder = Extracted[0];
    const std::string Seen = morvtest::ReadText(Dir + "\\scan.txt");
    EXPECT_EQ(Seen.substr(0, Folder.size()), Folder) << Seen;
    EXPECT_NE(Seen.find("a.txt"), std::string::npos) << Seen;
    ASSERT_EQ(Shown.size(), 1u);
    EXPECT_EQ(Shown[0].first, Code == 0 ? mtInformation : mtWarning);
    EXPECT_NE(Shown[0].second.find(Code == 0 ? "exitcode was 0" : "wasn't 0"), std::string::npos);
    EXPECT_FALSE(DirectoryExists(Folder));
    EXPECT_TRUE(Runner.PackageTempFolder.empty());
  }
}

// An archive that did not come out whole is never scanned, so never called
// clean; its partial folder goes.
TEST_F(VirusScanTest, FailedExtractionIsNoScan) {
  // When extraction reports failure, the result is -1. scan.txt is never written, so the scanner
  // did not run. The only box is an error that mentions no virus, and the partly written folder is
  // deleted.
  Scanner(0);
  ExtractionSucceeds = false;
  EXPECT_EQ(Runner.VirusScan(), -1);
  ASSERT_EQ(Extracted.size(), 1u);
  EXPECT_FALSE(FileExists(Dir + "\\scan.txt"));
  ASSERT_EQ(Shown.size(), 1u);
  EXPECT_EQ(Shown[0].first, mtError);
  EXPECT_NE(Shown[0].second.find("could not be extracted completely"), std::string::npos);
  EXPECT_EQ(Shown[0].second.find("virus"), std::string::npos);
  EXPECT_FALSE(DirectoryExists(Extracted[0]));
  EXPECT_TRUE(Runner.PackageTempFolder.empty());
}

// Install, answer No, then a scan: the scan makes a folder of its own, and
// the install's folder stays on disk.
TEST_F(VirusScanTest, InstallFolderKeptOnNoIsNotTheScansFolder) {
  Scanner(0);
  AppMessageBoxHandler = [this](const std::string& Text, TMsgDlgType Type, TMsgDlgButtons) {
    Shown.push_back({Type, Text});
    return int(mrNo);
  };
  // A setup program that cannot start (the question comes all the same);
  // no folder window is opened.
  TFile Setup;
  Setup.Name = "setup.exe";
  // A one-entry table with setup.exe at the root gives the finder its program. The fake extraction
  // writes a file of that name that is not a program, so starting it fails, yet one question about
  // the folder and the file name is still shown.
  FileTable = {Setup};
  FileCount = 1;
  Runner.ExtractAll = [this](const std::string& Folder) {
    Extracted.push_back(Folder);
    morvtest::WriteFile(Folder + "\\setup.exe", std::string("not a program"));
    return true;
  };
  Runner.Install();
  ASSERT_EQ(Extracted.size(), 1u);
  ASSERT_EQ(Shown.size(), 1u);
  EXPECT_NE(Shown[0].second.find("Running directory: " + Extracted[0] + "\rInstllation filename: setup.exe"),
            std::string::npos);
  // After No, the install's folder stays on disk while PackageTempFolder is empty, so the later
  // scan cannot take it over or delete it.
  EXPECT_TRUE(DirectoryExists(Extracted[0]));
  EXPECT_TRUE(Runner.PackageTempFolder.empty());

  // The scan extracts into a second folder of its own and removes only that one. The test then
  // deletes the first folder and empties the global entry table it set.
  EXPECT_EQ(Runner.VirusScan(), 0);
  ASSERT_EQ(Extracted.size(), 2u);
  EXPECT_NE(Extracted[1], Extracted[0]);
  EXPECT_TRUE(DirectoryExists(Extracted[0]));
  EXPECT_FALSE(DirectoryExists(Extracted[1]));
  DeleteFolderTree(Extracted[0]);
  FileTable.clear();
  FileCount = 0;
}

}  // namespace
