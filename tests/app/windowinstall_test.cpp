// Actions > Install through the window, end to end: the archive taken out
// whole into a folder of its own, its setup program started there, and the
// folder kept or deleted as the user answers the question that follows.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "app/settings.h"
#include "app/utils.h"
#include "framework/core/sysutils.h"
#include "framework/ui/testdriver.h"
#include "tests/app/mainform_fixture.h"
#include "tests/support/testsupport.h"

namespace morvtest {
namespace {

// A program that writes down how it was started and ends: the setup program.
const std::string Recorder = std::string(MORV_BINARY_DIR) + "/shellext-standin/morv.exe";

class WindowInstallTest : public TMainFormFixture {
 protected:
  void BeforeShow() override {
    FOffer = AutomaticPackageInstallation;
    AutomaticPackageInstallation = 0;  // Actions > Install, not the offer on opening
  }
  void TearDown() override {
    SetEnvironmentVariableA("MORV_STANDIN_RECORD", nullptr);
    AutomaticPackageInstallation = FOffer;
    TMainFormFixture::TearDown();
  }
  int32_t FOffer = 1;
};

TEST_F(WindowInstallTest, SetupRunsInTheExtractedFolderWhichGoesOrStaysAsAnswered) {
  ASSERT_TRUE(FileExists(LocalPath(Recorder))) << "the recording stand-in is not built";
  ASSERT_EQ(RunPeer("mkdir -p '" + FHost + "/pkg/doc' && cp '" + Recorder + "' '" + FHost +
                    "/pkg/setup.exe' && printf 'read me\\n' > '" + FHost + "/pkg/doc/readme.txt' && cd '" + FHost +
                    "/pkg' && zip -q -r ../pkg.zip setup.exe doc"),
            0);
  Open(FDir + "\\pkg.zip");
  ASSERT_TRUE(Form->InstallItem->Enabled());

  for (const int answer : {int(mrNo), int(mrYes)}) {
    SCOPED_TRACE(answer == mrYes ? "Yes" : "No");
    const std::string record = FDir + "\\setup-started.txt";
    DeleteFileA(record.c_str());
    SetEnvironmentVariableA("MORV_STANDIN_RECORD", record.c_str());
    std::string question, folder, readme;
    std::optional<TStandInStart> started;
    UiDriver::TModalAnswerer boxes;
    boxes.Then([&](HWND, TCustomForm* F) {
      auto* message = F ? dynamic_cast<TLabel*>(UiDriver::FindComponent(F, "Message")) : nullptr;
      if (!message) return false;
      // As a user would: answered once the setup program has done its work.
      if (!started && !(started = TakeStandInStart(record))) return false;
      question = message->Caption();
      const std::string key = "Running directory: ";
      const size_t at = question.find(key);
      if (at != std::string::npos) folder = question.substr(at + key.size(), question.find('\r', at) - at - key.size());
      if (!folder.empty()) readme = ReadText(folder + "\\doc\\readme.txt");
      F->SetModalResult(answer);
      return true;
    });
    Form->InstallItem->Click();
    Application->ProcessMessages();
    ASSERT_TRUE(boxes.Done()) << "no question after the setup program was started";

    EXPECT_NE(question.find("Installation started..."), std::string::npos) << question;
    EXPECT_NE(question.find("Instllation filename: setup.exe"), std::string::npos) << question;
    ASSERT_FALSE(folder.empty()) << question;
    EXPECT_EQ(readme, "read me\n") << "the archive was taken out whole before the setup program ran";
    ASSERT_TRUE(started);
    EXPECT_NE(AnsiLowerCase(started->CommandLine).find("setup.exe"), std::string::npos) << started->CommandLine;
    EXPECT_TRUE(SameText(ExcludeTrailingBackslash(started->Folder), ExcludeTrailingBackslash(folder))) << started->Folder;

    if (answer == mrYes) {
      EXPECT_FALSE(DirectoryExists(folder)) << "Yes deletes the temporary folder";
    } else {
      EXPECT_TRUE(FileExists(folder + "\\setup.exe")) << "No keeps the temporary folder";
      DeleteFolderTree(folder);
    }
  }
}

}  // namespace
}  // namespace morvtest
