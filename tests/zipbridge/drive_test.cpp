// Drive checks and volume prompts, with a removable drive defined in Wine.
#include <gtest/gtest.h>

#include <windows.h>
#include <winioctl.h>

#include <cstring>

#include "framework/core/os.h"
#include "framework/core/prompts.h"
#include "tests/support/testsupport.h"
#include "zipbridge/zipbridge.h"

namespace {

// Answers the volume prompts from a script and keeps their texts.
class TPrompts {
 public:
  // Each prompt the component raises goes through PromptHook: the lambda checks that only an
  // OK/Cancel pair is offered (only the low four bits of Buttons are compared), records the text,
  // and returns the next scripted answer.
  explicit TPrompts(std::function<int()> Answer) : FAnswer(std::move(Answer)) {
    PromptHook() = [this](const std::string& Text, const std::string&, int Buttons) {
      EXPECT_EQ(Buttons & 0x0F, pbOKCancel);
      Texts.push_back(Text);
      return FAnswer();
    };
  }
  // Clearing the hook on destruction keeps a later prompt from reaching a lambda whose captured
  // this is gone, so only one TPrompts should be alive at a time.
  ~TPrompts() { PromptHook() = nullptr; }
  std::vector<std::string> Texts;

 private:
  std::function<int()> FAnswer;
};

// Returns the ResId of an EZipBridge thrown by F, or 0 when F returns normally; Display is written
// only when one is thrown, and other exception types pass through.
int RaisedId(const std::function<void()>& F, bool* Display = nullptr) {
  try {
    F();
  } catch (const EZipBridge& E) {
    if (Display) *Display = E.DisplayMsg;
    return E.ResId;
  }
  return 0;
}

TEST(DriveCheck, LettersMustNameADefinedDrive) {
  TZipBridge Z(nullptr);
  Z.SetWorkDrive("1:\\");
  EXPECT_EQ(RaisedId([&] { Z.CheckDrive(); }), zmInvalidDrive);
  // Called a second time because RaisedId keeps only the id; the message text is read from the
  // exception itself.
  try {
    Z.CheckDrive();
  } catch (const EZipBridge& E) {
    EXPECT_STREQ(E.what(), "Not a valid drive: 1:\\");
  }
  // Bit L - 'A' of the mask marks drive L as defined (D is bit 3); the search runs from Y down to
  // D and stops at the first unused letter.
  DWORD Drives = GetLogicalDrives();
  char Free = 0;
  for (char L = 'Y'; L > 'C'; L--)
    if (!(Drives & (1u << (L - 'A')))) {
      Free = L;
      break;
    }
  ASSERT_NE(Free, 0);
  Z.SetWorkDrive(std::string(1, Free) + ":\\");
  EXPECT_EQ(RaisedId([&] { Z.CheckDrive(); }), zmDriveUndefined);
}

TEST(DriveCheck, FixedDriveNeedsNoPrompt) {
  TPrompts Prompts([] { return mrCancel; });
  TZipBridge Z(nullptr);
  std::string Dir = morvtest::TempDir();
  Z.SetWorkDrive(IncludeTrailingBackslash(ExtractFileDrive(Dir)));
  EXPECT_TRUE(Z.CheckDrive());
  int64_t Free, Total;
  Z.DiskFreeSpace(Free, Total);
  EXPECT_GT(Total, 0);
  EXPECT_EQ(Z.AskForVolume(), dtFixed);
  EXPECT_TRUE(Z.CheckVolume());
  EXPECT_TRUE(Prompts.Texts.empty());
}

class RemovableDrive : public ::testing::Test {
 protected:
  void SetUp() override {
    Folder = morvtest::TempDir();
    // The label's trailing number names the disk of a set: "PKBACK# 001" is read as disk 1, as the
    // last test shows.
    Insert("PKBACK# 001");
    Z.SetWorkDrive("B:\\");
  }
  // Drive b is mapped to nothing and its registry value removed, so no mapping outlives the test.
  void TearDown() override {
    morvtest::DefineWineDrive('b', "");
    HKEY Key;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software\\Wine\\Drives", 0, KEY_SET_VALUE, &Key) == ERROR_SUCCESS) {
      RegDeleteValueA(Key, "b:");
      RegCloseKey(Key);
    }
  }
  // The label and serial files are rewritten before the drive is redefined, so a new label is seen
  // as another disk in the same drive.
  void Insert(const std::string& Label) {
    morvtest::WriteFile(Folder + "\\.windows-label", Label + "\n");
    morvtest::WriteFile(Folder + "\\.windows-serial", "12345678\n");
    ASSERT_TRUE(morvtest::DefineWineDrive('b', morvtest::HostPath(Folder)));
  }
  std::string Folder;
  TZipBridge Z{nullptr};
};

TEST_F(RemovableDrive, ReadyDriveWithTheWantedVolume) {
  TPrompts Prompts([] { return mrCancel; });
  morvtest::WriteFile(Folder + "\\set.zip", std::string("volume"));
  Z.SetZipFileName("B:\\set.zip");
  EXPECT_TRUE(Z.CheckDrive());
  EXPECT_EQ(Z.VolumeLabel(), "PKBACK# 001");
  EXPECT_EQ(Z.AskForVolume(), dtRemovable);
  EXPECT_TRUE(Prompts.Texts.empty()) << "a ready drive needs no prompt";
  Z.WaitForVolume(0);
  EXPECT_TRUE(Prompts.Texts.empty());
}

TEST_F(RemovableDrive, WrongVolumePromptsUntilTheRightOneArrives) {
  int Shown = 0;
  // The second answer puts disk 2 in the drive, so exactly two prompts are shown before
  // WaitForVolume(1), which wants disk 2, returns.
  TPrompts Prompts([&] {
    if (++Shown == 2) Insert("PKBACK# 002");
    return mrOk;
  });
  morvtest::WriteFile(Folder + "\\set.zip", std::string("volume"));
  Z.SetZipFileName("B:\\set.zip");
  Z.WaitForVolume(1);
  ASSERT_EQ(Prompts.Texts.size(), 2u);
  // Each question says what the drive holds instead.
  for (const std::string& Text : Prompts.Texts)
    EXPECT_EQ(Text, "The disk in drive B:\\ is disk 1 of a set, not disk 2.\n\nPlease insert disk volume 2 of 1\nin drive: B:\\");
  EXPECT_EQ(Z.VolumeLabel(), "PKBACK# 002");
}

TEST_F(RemovableDrive, PromptsCancelledOrUnattended) {
  morvtest::WriteFile(Folder + "\\set.zip", std::string("volume"));
  Z.SetZipFileName("B:\\set.zip");
  {
    TPrompts Prompts([] { return mrCancel; });
    // Starts true so the check shows the exception cleared it.
    bool Display = true;
    EXPECT_EQ(RaisedId([&] { Z.WaitForVolume(2); }, &Display), zmUserCancel);
    EXPECT_FALSE(Display) << "a cancelled prompt is not shown";
    EXPECT_EQ(Prompts.Texts.size(), 1u);
  }
  TPrompts Prompts([] { return mrOk; });
  // Unattended fails at once with zmUnattendedSpan, even though the scripted answer would be OK.
  Z.Unattended = true;
  EXPECT_EQ(RaisedId([&] { Z.WaitForVolume(2); }), zmUnattendedSpan);
  EXPECT_TRUE(Prompts.Texts.empty());
}

TEST_F(RemovableDrive, LabelNumbersNameTheDiskOfASet) {
  morvtest::WriteFile(Folder + "\\notzip.zip", std::string(3000, 'n'));
  Insert("PKBACK# 002");
  Z.SetZipFileName("B:\\notzip.zip");
  EXPECT_EQ(Z.ErrCode, zmNotLastDisk);
  EXPECT_EQ(Z.Message, "This is disk 2 of a backup set,\nplease insert the last disk of this set");

  // The spanning marker PK\7\8 directly followed by a local header signature PK\3\4 marks the
  // first disk of a set; the zero padding brings the file to 3000 bytes.
  std::vector<uint8_t> First = {'P', 'K', 7, 8, 'P', 'K', 3, 4};
  First.resize(3000, 0);
  morvtest::WriteFile(Folder + "\\first.zip", First);
  Insert("PKBACK# 001");
  Z.SetZipFileName("B:\\first.zip");
  EXPECT_EQ(Z.ErrCode, zmFirstDisk);
  EXPECT_EQ(Z.Message, "This is the first disk in a backup set,\nplease insert the last disk of this set");
}

}  // namespace
