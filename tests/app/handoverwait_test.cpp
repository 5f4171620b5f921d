// A later start of the program that waits behind the Extract or the Add
// dialog of the running window: the dialog's command runs on the archive the
// dialog was opened on, and the handed-over archive opens only once that
// command has ended.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <string>
#include <thread>

#include "app/mainform.h"
#include "app/settings.h"
#include "app/startup.h"
#include "dialogs/addform.h"
#include "dialogs/extractform.h"
#include "framework/core/sysutils.h"
#include "framework/ui/testdriver.h"
#include "tests/app/add_fixture.h"
#include "tests/app/mainform_fixture.h"
#include "tests/app/modalboxes.h"
#include "tests/support/testsupport.h"

using namespace morvtest;

namespace {

// A second start of the program handing Archive over to this process's
// window, as its own process would, on a thread of its own.
class TWaitingStart {
 public:
  explicit TWaitingStart(const std::string& Archive) : FState(std::make_shared<TState>()) {
    ForwardedCommandLine = "\"" + Archive + "\"";
    FThread = std::thread([State = FState] {
      State->Taken = HandOverForwardedLine();
      State->Done = true;
    });
  }
  ~TWaitingStart() {
    // A start still waiting is served by the window's next messages; one
    // that a failed test left waiting ends once the window is gone.
    UiDriver::WaitFor([this] { return FState->Done.load(); }, 60000);
    if (FState->Done) FThread.join();
    else FThread.detach();
  }
  TWaitingStart(const TWaitingStart&) = delete;
  TWaitingStart& operator=(const TWaitingStart&) = delete;
  // True once the start has found the window held by a dialog and waits.
  bool Waiting(HWND Main) const { return !FState->Done && BusyInstanceWindow == Main; }
  bool Done() const { return FState->Done; }
  bool Taken() const { return FState->Taken; }

 private:
  struct TState {
    std::atomic<bool> Done{false}, Taken{false};
  };
  std::shared_ptr<TState> FState;
  std::thread FThread;
};

class HandOverWaitTest : public TAddFixture {
 protected:
  void BeforeShow() override {
    TAddFixture::BeforeShow();
    FReuse = ReuseWindows;
    ReuseWindows = 1;
  }
  void TearDown() override {
    ReuseWindows = FReuse;
    TAddFixture::TearDown();
  }
  // Many files, so that the command runs through many of the window's
  // message turns, where a waiting start asks again.
  std::string SourceTree() const override {
    return "mkdir -p src/many tgz && for i in $(seq 1 1500); do echo \"line $i\" > src/many/f$i.txt; done"
           " && for n in a b c d e; do echo \"tgz $n\" > tgz/$n.txt; done && tar czf src.tgz -C tgz ."
           " && (cd src && zip -qr ../many.zip many) && echo one > one.txt && zip -q twins.zip one.txt"
           " && cp twins.zip other.zip && cp twins.zip other.orig";
  }
  uint8_t FReuse = 0;
};

TEST_F(HandOverWaitTest, TheExtractDialogsCommandRunsOnItsArchiveBeforeTheHandedOverOneOpens) {
  ResetExtractSettings(1);
  Open(FDir + "\\many.zip");
  ASSERT_EQ(FileCount, 1500);
  Form->ExtractButtonClick(nullptr);
  Application->ProcessMessages();
  TExtractForm* d = Form->ExtractForm;
  ASSERT_TRUE(d && d->Visible());
  UiDriver::Click(d->AllFilesButt);
  UiDriver::SetValue(d->Destination, FDir + "\\out");

  TBoxes boxes(mrOk);
  TWaitingStart start(FDir + "\\src.tgz");
  ASSERT_TRUE(UiDriver::WaitFor([&] { return start.Waiting(Form->Handle()); }, 20000));
  UiDriver::Click(d->ExtractButt);
  // The command has ended: the window still holds its archive, and the start
  // still waits (or was let in only now).
  EXPECT_EQ(ArchiveName, FDir + "\\many.zip");
  EXPECT_FALSE(start.Done() && !start.Taken()) << "the start was sent away to open a window of its own";
  EXPECT_EQ(RunPeer("cd '" + FHost + "' && diff -r src/many out/many && test ! -e out/a.txt"), 0);

  ASSERT_TRUE(UiDriver::WaitFor([&] { return start.Done(); }, 60000));
  EXPECT_TRUE(start.Taken());
  EXPECT_EQ(Form->Caption(), "Quillon 2000 - src.tgz");
  EXPECT_TRUE(boxes.Texts.empty()) << boxes.All();
}

TEST_F(HandOverWaitTest, TheAddDialogsCommandRunsOnItsArchiveBeforeTheHandedOverOneOpens) {
  Open(FDir + "\\twins.zip");
  TAddForm* d = ShowAdd();
  ASSERT_NE(d, nullptr);
  Select(d, {"many"});
  ASSERT_TRUE(d->AddButt->Enabled());

  TBoxes boxes(mrOk);
  TWaitingStart start(FDir + "\\other.zip");
  ASSERT_TRUE(UiDriver::WaitFor([&] { return start.Waiting(Form->Handle()); }, 20000));
  UiDriver::Click(d->AddButt);
  EXPECT_EQ(ArchiveName, FDir + "\\twins.zip");
  EXPECT_FALSE(start.Done() && !start.Taken()) << "the start was sent away to open a window of its own";

  ASSERT_TRUE(UiDriver::WaitFor([&] { return start.Done(); }, 60000));
  EXPECT_TRUE(start.Taken());
  EXPECT_EQ(Form->Caption(), "Quillon 2000 - other.zip");
  EXPECT_TRUE(boxes.Texts.empty()) << boxes.All();
  // The files went into the archive the dialog was opened on, the other
  // stays as it was.
  std::string listing;
  EXPECT_EQ(RunPeer("cd '" + FHost + "' && unzip -Z1 twins.zip | sort", &listing), 0);
  EXPECT_EQ(std::count(listing.begin(), listing.end(), '\n'), 1501) << listing.substr(0, 200);
  EXPECT_NE(listing.find("f1500.txt"), std::string::npos);
  EXPECT_EQ(RunPeer("cd '" + FHost + "' && cmp other.zip other.orig"), 0);
}

}  // namespace

namespace {

// What a waiting start judges the window by: held by a dialog of its own on
// screen (waited for as long as the user takes), or by nothing shown (given
// up after a while).
TEST_F(HandOverWaitTest, AWindowIsHeldBySomethingShownOnlyWhileADialogOfItsOwnIsUp) {
  const HWND main = Form->Handle();
  Open(FDir + "\\twins.zip");
  EXPECT_TRUE(ShowsWhatHoldsIt(main)) << "free";
  Form->ExtractButtonClick(nullptr);
  Application->ProcessMessages();
  ASSERT_TRUE(Form->ExtractForm && Form->ExtractForm->Visible());
  EXPECT_FALSE(IsWindowEnabled(main));
  EXPECT_TRUE(ShowsWhatHoldsIt(main)) << "the Extract dialog";
  Form->ExtractForm->Close();
  Application->ProcessMessages();
  ASSERT_TRUE(IsWindowEnabled(main));
  EnableWindow(main, FALSE);
  EXPECT_FALSE(ShowsWhatHoldsIt(main)) << "nothing shown";
  EnableWindow(main, TRUE);
}

}  // namespace

namespace {

// A later start while an entry's new name is being typed in the list: the
// edit ends on the archive it was begun on (the name kept with Enter,
// dropped with Escape), and only then does the handed-over archive open.
TEST_F(HandOverWaitTest, AnEntryNameBeingTypedInTheListEndsOnItsArchiveBeforeTheHandedOverOneOpens) {
  const struct {
    const char* Name;
    WPARAM Key;
    const char* Left;  // the entry the archive holds afterwards
  } ends[] = {{"Enter", VK_RETURN, "renamed.txt"}, {"Escape", VK_ESCAPE, "one.txt"}};
  for (const auto& e : ends) {
    SCOPED_TRACE(e.Name);
    ASSERT_EQ(RunPeer("cd '" + FHost + "' && cp other.orig twins.zip"), 0);
    Open(FDir + "\\twins.zip");
    ASSERT_EQ(FileCount, 1);
    SelectOnlyRow(Form.get(), 0);
    const HWND edit = HWND(SendMessageW(Form->FileList->Handle(), LVM_EDITLABELW, 0, 0));
    ASSERT_NE(edit, nullptr);
    SetWindowTextA(edit, "renamed.txt");

    TBoxes boxes(mrOk);
    TWaitingStart start(FDir + "\\other.zip");
    ASSERT_TRUE(UiDriver::WaitFor([&] { return start.Waiting(Form->Handle()); }, 20000));
    // Still typing, on the archive the edit began on.
    EXPECT_TRUE(IsWindow(edit));
    EXPECT_EQ(ArchiveName, FDir + "\\twins.zip");
    SendMessageW(edit, WM_KEYDOWN, e.Key, 0);
    Application->ProcessMessages();

    ASSERT_TRUE(UiDriver::WaitFor([&] { return start.Done(); }, 60000));
    EXPECT_TRUE(start.Taken());
    EXPECT_EQ(Form->Caption(), "Quillon 2000 - other.zip");
    EXPECT_TRUE(boxes.Texts.empty()) << boxes.All();
    std::string listing;
    EXPECT_EQ(RunPeer("cd '" + FHost + "' && unzip -Z1 twins.zip", &listing), 0);
    EXPECT_EQ(listing, std::string(e.Left) + "\n");
    EXPECT_EQ(RunPeer("cd '" + FHost + "' && cmp other.zip other.orig"), 0);
  }
}

}  // namespace
