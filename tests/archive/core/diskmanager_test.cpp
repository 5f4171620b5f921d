/*
 * Tests TDiskManager on three kinds of drive: the fixed drive that holds the temp folder, a drive
 * that cannot be read, and, under Wine, drive A: mapped to a temp folder. Volume changes on A: are
 * made by rewriting that folder's label and serial files and mapping it again. TPromptScript takes
 * over the global PromptHook for its lifetime, so the Retry/Cancel prompts are answered from a
 * script. Event counts check that OnDriveChange fires on SetDrive, and that OnDiskChange fires on
 * PollTick or on the polling timer only when the disk changes.
 */
#include "archive/core/diskmanager.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "framework/core/os.h"
#include "framework/core/prompts.h"
#include "tests/support/testsupport.h"

#ifdef _WIN32
#include <windows.h>
#include <winioctl.h>

#include "tests/support/win32/observe.h"
#endif

namespace {

// Answers the Retry/Cancel question from a script and counts the asks.
class TPromptScript {
 public:
  explicit TPromptScript(std::vector<int> answers) : FAnswers(std::move(answers)) {
    // The hook captures this, so the script must outlive every prompt; the destructor clears the
    // hook. Ask n gets FAnswers[n-1], and any ask past the script gets mrCancel. Only the low four
    // bits of Buttons are compared, so higher bits do not fail the check.
    PromptHook() = [this](const std::string& Text, const std::string&, int Buttons) {
      Texts.push_back(Text);
      EXPECT_EQ(Buttons & 0x0F, pbRetryCancel);
      return Texts.size() <= FAnswers.size() ? FAnswers[Texts.size() - 1] : mrCancel;
    };
  }
  ~TPromptScript() { PromptHook() = nullptr; }
  std::vector<std::string> Texts;

 private:
  std::vector<int> FAnswers;
};

TEST(DiskManager, FixedDriveOfTheTests) {
  std::string dir = morvtest::TempDir();
  std::string drive = ExtractFileDrive(dir);
  // Paths without a drive letter give an empty drive, so the filesystem root is used instead.
  if (drive.empty()) drive = "/";
  TDiskManager dm(nullptr);
  int changes = 0;
  dm.OnDriveChange = [&](TObject*) { changes++; };
  dm.SetDrive(drive);
  EXPECT_EQ(changes, 1);
  dm.SetDrive(drive);
  EXPECT_EQ(changes, 1) << "same drive, no refresh and no event";
  EXPECT_TRUE(dm.LastRefreshOk());
  EXPECT_EQ(dm.DriveType(), dtFixed);
  EXPECT_EQ(dm.DriveKindName(), "Fixed");
  EXPECT_EQ(dm.SerialNumber().size(), 8u);
  EXPECT_GT(dm.TotalBytes(), 0);
  EXPECT_FALSE(dm.IsRemovable());
  dm.SetPolling(true);
  EXPECT_FALSE(dm.PollingActive()) << "fixed drives are not polled";
}

TEST(DiskManager, UnreadableDriveAsksRetryThenCancels) {
#ifdef _WIN32
  // A letter Wine has no mapping for, and below the letters the spanning
  // tests of other programs map while this runs.
  const std::string drive = "G:";
#else
  const std::string drive = morvtest::TempDir() + "/no/such/volume";
#endif
  // Retry makes the manager try again, and the second failure asks again; Cancel ends with two
  // recorded prompts.
  TPromptScript prompts({mrRetry, mrCancel});
  TDiskManager dm(nullptr);
  dm.SetDrive(drive);
  EXPECT_FALSE(dm.LastRefreshOk());
  ASSERT_EQ(prompts.Texts.size(), 2u);
  EXPECT_EQ(prompts.Texts[0], drive + " is not accessible.");
  // The script is used up here, so any further prompt this refresh raises is answered with
  // mrCancel.
  EXPECT_FALSE(dm.RefreshDriveInfo());
}

#ifdef _WIN32

class FloppyUnderWine : public ::testing::Test {
 protected:
  void SetUp() override {
    folder = morvtest::TempDir();
    Insert("QUILLON1", "1A2B3C4D");
  }
  void TearDown() override {
    // Unmaps a: and deletes its registry value under Wine's drive key, so later tests do not find
    // the mapping.
    morvtest::DefineWineDrive('a', "");
    HKEY key;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software\\Wine\\Drives", 0, KEY_SET_VALUE, &key) == ERROR_SUCCESS) {
      RegDeleteValueA(key, "a:");
      RegCloseKey(key);
    }
  }
  // Wine reads the volume label and serial from these files. Mapping the drive again makes the new
  // values visible as a different disk.
  void Insert(const std::string& label, const std::string& serial) {
    morvtest::WriteFile(folder + "\\.windows-label", label + "\n");
    morvtest::WriteFile(folder + "\\.windows-serial", serial + "\n");
    ASSERT_TRUE(morvtest::DefineWineDrive('a', morvtest::HostPath(folder)));
  }
  std::string folder;
};

TEST_F(FloppyUnderWine, ReportsKindLabelAndSerial) {
  TDiskManager dm(nullptr);
  dm.SetDrive("A:");
  ASSERT_TRUE(dm.LastRefreshOk());
  EXPECT_EQ(dm.DriveType(), dtRemovable);
  EXPECT_TRUE(dm.IsRemovable());
  EXPECT_EQ(dm.DriveKindName(), "Floppy");
  EXPECT_EQ(dm.VolumeLabel(), "QUILLON1");
  EXPECT_EQ(dm.SerialNumber(), "1A2B3C4D");
}

TEST_F(FloppyUnderWine, DiskChangeIsReportedOnce) {
  TDiskManager dm(nullptr);
  int changes = 0;
  dm.OnDiskChange = [&](TObject*) { changes++; };
  dm.SetDrive("A:");
  dm.SetPolling(true);
  ASSERT_TRUE(dm.PollingActive());
  dm.PollTick();
  EXPECT_EQ(changes, 0) << "the same disk";

  Insert("PKBACK# 002", "5E6F7A8B");
  dm.PollTick();
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(dm.VolumeLabel(), "PKBACK# 002");
  dm.PollTick();
  EXPECT_EQ(changes, 1);

  // Relabelled disk, same serial number.
  Insert("PKBACK# 003", "5E6F7A8B");
  // The serial is unchanged, so only the new label marks the change. The second tick must not
  // report it again.
  dm.PollTick();
  dm.PollTick();
  EXPECT_EQ(changes, 2);
  EXPECT_EQ(dm.VolumeLabel(), "PKBACK# 003");

  dm.SetPolling(false);
  // With polling off, ticks read nothing: the count and the label keep their old values.
  Insert("OTHER", "00000001");
  dm.PollTick();
  EXPECT_EQ(changes, 2) << "polling is off";
}

// Runs this thread's messages until Done or the time is up.
bool PumpUntil(const std::function<bool()>& Done, DWORD TimeoutMs) {
  // WaitFor re-checks the lambda every 10 ms until TimeoutMs. Each check dispatches pending
  // messages so the manager's timer messages are handled on this thread.
  return morvtest::WaitFor(
      [&] {
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
        return Done();
      },
      TimeoutMs, 10);
}

// Nobody calls PollTick here: switching polling on starts the timer that does.
TEST_F(FloppyUnderWine, PollingTimerSeesADiskChange) {
  TDiskManager dm(nullptr);
  int changes = 0;
  dm.OnDiskChange = [&](TObject*) { changes++; };
  dm.SetDrive("A:");
  // A 30 ms interval keeps the waits short, and the test's own tick timer below uses the same
  // interval.
  dm.SetPollInterval(30);
  dm.SetPolling(true);
  ASSERT_TRUE(dm.PollingActive());
  EXPECT_TRUE(dm.PollTimerRunning());
  Insert("PKBACK# 002", "5E6F7A8B");
  ASSERT_TRUE(PumpUntil([&] { return changes > 0; }, 10000)) << "no tick saw the new disk";
  EXPECT_EQ(dm.VolumeLabel(), "PKBACK# 002");
  EXPECT_EQ(dm.SerialNumber(), "5E6F7A8B");

  // Ticks between the changes see the same disk and fire nothing: every
  // change below is counted once. Two ticks of a timer of the poll's
  // interval: the poll has ticked meanwhile.
  const auto pollsPass = [] {
    morvtest::TTicks seen(30);
    return PumpUntil([&] { return seen.Count() >= 2; }, 10000);
  };
  ASSERT_TRUE(pollsPass());
  EXPECT_EQ(changes, 1);
  Insert("PKBACK# 003", "5E6F7A8B");
  ASSERT_TRUE(PumpUntil([&] { return changes > 1; }, 10000));
  ASSERT_TRUE(pollsPass());
  EXPECT_EQ(changes, 2);
  Insert("PKBACK# 003", "01020304");
  ASSERT_TRUE(PumpUntil([&] { return changes > 2; }, 10000));
  ASSERT_TRUE(pollsPass());
  EXPECT_EQ(changes, 3);
  EXPECT_EQ(dm.SerialNumber(), "01020304");

  dm.SetPolling(false);
  EXPECT_FALSE(dm.PollTimerRunning()) << "switching off frees the timer";
  Insert("OTHER", "00000001");
  ASSERT_TRUE(pollsPass());
  EXPECT_EQ(changes, 3);
  EXPECT_EQ(dm.VolumeLabel(), "PKBACK# 003") << "nothing refreshes once polling is off";
}

#endif

}  // namespace
