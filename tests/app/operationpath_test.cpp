// Long jobs started from the window (a drop, a delete, a test) run the
// window's own engine through the one operation path: they log, move the bar
// and stop at the interrupt question, whether a click or a key asks it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/addactions.h"
#include "app/cmdline.h"
#include "app/mainform.h"
#include "app/operation.h"
#include "app/settings.h"
#include "app/startup.h"
#include "archive/core/compbase.h"
#include "controls/views/placement.h"
#include "dialogs/deleteform.h"
#include "dialogs/dragform.h"
#include "dialogs/lneform.h"
#include "dialogs/msgform.h"
#include "framework/core/sysutils.h"
#include "framework/ui/testdriver.h"
#include "tests/app/appcore_fixture.h"
#include "tests/app/mainform_fixture.h"
#include "tests/app/modalboxes.h"
#include "tests/support/testsupport.h"

using namespace morvtest;

namespace {

class OperationPathTest : public TMainFormFixture {
 protected:
  void SetUp() override {
    TMainFormFixture::SetUp();
    if (IsSkipped()) return;
    FAutoAdd = AutoAdd;
    AutoAdd = 0;
    ASSERT_EQ(RunPeer("cd '" + FHost + "' && mkdir -p src/fold/sub && seq 1 3000 > src/fold/a.txt && "
                      "seq 5 900 > src/fold/sub/b.txt && echo x > src/x.txt"),
              0);
  }
  void TearDown() override {
    AutoAdd = FAutoAdd;
    TMainFormFixture::TearDown();
  }
  static std::string Log() { return OperationLog()->Text(); }
  // Drops Names on the window and confirms the drag-and-drop dialog.
  void Drop(const std::vector<std::string>& Names) {
    Form->FileDrag1Drop(Names);
    Application->ProcessMessages();
    ASSERT_TRUE(Form->DragForm && Form->DragForm->Visible());
    UiDriver::Click(Form->DragForm->Button1);
    Application->ProcessMessages();
  }
  void DeleteSelected(const std::string& Name) {
    for (int i = 0; i < FileCount; ++i) Form->SetRowSelected(i, FileTable[size_t(i)].Name == Name);
    Application->ProcessMessages();
    Form->DeleteClick(nullptr);
    Application->ProcessMessages();
    ASSERT_TRUE(Form->DeleteForm && Form->DeleteForm->Visible());
    EXPECT_TRUE(Form->DeleteForm->SelectedFiles->Checked());
    UiDriver::Click(Form->DeleteForm->DeleteButt);
    Application->ProcessMessages();
  }
  int FAutoAdd = 0;
};

// Presses the left button on the entry list (or a key in it) once a writer
// or a reader of the window runs.
UiDriver::TModalAnswerer::TStep InterruptWhileRunning(TMainForm* Form, bool Key) {
  return [Form, Key](HWND, TCustomForm*) {
    if (!CompressorRunning && !ExtractorRunning) return false;
    const HWND list = Form->FileList->Handle();
    if (Key) {
      PostMessageW(list, WM_CHAR, 'q', 0);
    } else {
      PostMessageW(list, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(30, 40));
      PostMessageW(list, WM_LBUTTONUP, 0, MAKELPARAM(30, 40));
    }
    return true;
  };
}

struct TWriterCase {
  const char* Ext;
  int FilterIndex;        // of the new-archive dialog
  const char* PeerCheck;  // a peer's test of t<ext>, or nullptr
};
const TWriterCase WriterCases[] = {
    {".lzh", 2, "lha tq t.lzh"},
    {".cab", 3, "cabextract -tq t.cab"},
    {".bh", 4, nullptr},
};

TEST_F(OperationPathTest, DropsAndDeletesOnWriterFormatsLogThroughTheWindowsWriter) {
  TMissingPeers missing;
  for (const TWriterCase& c : WriterCases) {
    SCOPED_TRACE(c.Ext);
    const std::string archive = FDir + "\\t" + c.Ext;
    Form->CreateNewArchive(archive, c.FilterIndex);
    TCompBase* own = Form->CompressorFor(c.Ext);
    Drop({FDir + "\\src\\fold", FDir + "\\src\\x.txt"});
    EXPECT_EQ(CompressorRunning, 0);
    EXPECT_EQ(ActiveCompressor, nullptr);
    // The window's one writer of the format did the work and said so.
    EXPECT_EQ(Form->CompressorFor(c.Ext), own);
    const std::string log = Log();
    EXPECT_NE(log.find("Compressing "), std::string::npos) << log;
    for (const char* name : {"a.txt", "b.txt", "x.txt"}) EXPECT_NE(log.find(name), std::string::npos) << log << name;
    EXPECT_NE(log.find("--> OK"), std::string::npos) << log;
    EXPECT_EQ(FileCount, 3);
    if (c.PeerCheck && missing.Have(std::string(c.PeerCheck).substr(0, std::string(c.PeerCheck).find(' ')))) {
      std::string out;
      EXPECT_EQ(RunPeer("cd '" + FHost + "' && " + c.PeerCheck, &out), 0) << out;
    }
    if (std::string(c.Ext) != ".cab") {
      DeleteSelected("x.txt");
      EXPECT_NE(Log().find("Deleting: x.txt"), std::string::npos) << Log();
      EXPECT_EQ(FileCount, 2);
      EXPECT_EQ(CompressorRunning, 0);
    }
    Form->CloseArchiveClick(nullptr);
    Application->ProcessMessages();
  }
  if (missing.Any()) GTEST_SKIP() << missing.Text();
}

// A click in the list while a dropped file is packed, and a key while
// entries are deleted, ask whether to go on; No ends the run there, keeps
// what the archive held and says the run was not completed.
TEST_F(OperationPathTest, DropAndDeleteStopAtTheInterruptQuestion) {
  ASSERT_EQ(RunPeer("cd '" + FHost + "' && head -c 30000000 /dev/urandom > big.bin"), 0);
  TMissingPeers missing;
  for (const TWriterCase& c : WriterCases) {
    SCOPED_TRACE(c.Ext);
    const std::string archive = FDir + "\\i" + c.Ext;
    Form->CreateNewArchive(archive, c.FilterIndex);
    Drop({FDir + "\\src\\x.txt"});
    ASSERT_EQ(FileCount, 1);
    {
      TBoxes boxes(mrNo);
      UiDriver::TModalAnswerer click;
      click.Then(InterruptWhileRunning(Form.get(), false), false);
      Drop({FDir + "\\big.bin"});
      EXPECT_TRUE(click.Done());
      ASSERT_EQ(boxes.Texts.size(), 2u);
      EXPECT_EQ(boxes.Texts[0], "Archive Operation Interrupted. Continue?");
      EXPECT_EQ(boxes.Texts[1].rfind("Not every dropped file was added", 0), 0u) << boxes.Texts[1];
      EXPECT_NE(Log().find(" Interrupted: i" + std::string(c.Ext)), std::string::npos) << Log();
      EXPECT_EQ(CompressorRunning, 0);
      EXPECT_EQ(ActiveCompressor, nullptr);
    }
    if (std::string(c.Ext) == ".cab") {
      Form->CloseArchiveClick(nullptr);
      continue;
    }
    // The old entry is kept.
    bool kept = false;
    for (const TFile& f : FileTable) kept = kept || f.Name == "x.txt";
    EXPECT_TRUE(kept);
    if (c.PeerCheck && missing.Have("lha")) {
      std::string out;
      EXPECT_EQ(RunPeer("cd '" + FHost + "' && lha tq i.lzh", &out), 0) << out;
    }
    // With the big file in, deleting the small one copies the big one.
    if (FileCount == 1) Drop({FDir + "\\big.bin"});
    ASSERT_EQ(FileCount, 2);
    {
      TBoxes boxes(mrNo);
      // Copying the big entry can end before a timer comes round: the key
      // goes in at the writer's first progress report, and its next one
      // lets messages run.
      TCompBase* writer = Form->CompressorFor(c.Ext);
      ASSERT_NE(writer, nullptr);
      const TOnProgress bound = writer->OnProgress;
      bool pressed = false;
      writer->OnProgress = [&](TObject* Sender, uint8_t ByFile, uint8_t ByArchive) {
        if (!pressed && CompressorRunning) {
          PostMessageW(Form->FileList->Handle(), WM_CHAR, 'q', 0);
          pressed = true;
        }
        if (bound) bound(Sender, ByFile, ByArchive);
      };
      DeleteSelected("x.txt");
      writer->OnProgress = bound;
      EXPECT_TRUE(pressed);
      ASSERT_FALSE(boxes.Texts.empty());
      EXPECT_EQ(boxes.Texts[0], "Archive Operation Interrupted. Continue?");
      EXPECT_NE(Log().find(" Interrupted: i" + std::string(c.Ext)), std::string::npos) << Log();
      EXPECT_EQ(CompressorRunning, 0);
    }
    Form->CloseArchiveClick(nullptr);
    Application->ProcessMessages();
  }
  if (missing.Any()) GTEST_SKIP() << missing.Text();
}

// A drop on a Zip stops at a click in the list and at a key, as an add from
// the Add dialog does: No ends the add, the archive keeps what it held and
// the run says it was not completed.
TEST_F(OperationPathTest, ZipDropStopsAtTheInterruptQuestion) {
  // The component stops between files: many of them.
  ASSERT_EQ(RunPeer("cd '" + FHost + "' && mkdir many && for i in $(seq 1 60); do head -c 500000 /dev/urandom > "
                    "many/f$i.bin; done"),
            0);
  for (bool key : {false, true}) {
    SCOPED_TRACE(key ? "key" : "click");
    const std::string name = key ? "k.zip" : "c.zip";
    Form->CreateNewArchive(FDir + "\\" + name, 1);
    Drop({FDir + "\\src\\x.txt"});
    ASSERT_EQ(FileCount, 1);
    const std::vector<uint8_t> before = ReadFile(FDir + "\\" + name);
    {
      TBoxes boxes(mrNo);
      UiDriver::TModalAnswerer stop;
      stop.Then(
          [this, key](HWND, TCustomForm*) {
            if (!Form->FZipRunning) return false;
            const HWND list = Form->FileList->Handle();
            if (key) {
              PostMessageW(list, WM_CHAR, 'q', 0);
            } else {
              PostMessageW(list, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(30, 40));
              PostMessageW(list, WM_LBUTTONUP, 0, MAKELPARAM(30, 40));
            }
            return true;
          },
          false);
      Drop({FDir + "\\many"});
      EXPECT_TRUE(stop.Done());
      ASSERT_EQ(boxes.Texts.size(), 2u);
      EXPECT_EQ(boxes.Texts[0], "Archive Operation Interrupted. Continue?");
      EXPECT_EQ(boxes.Texts[1].rfind("Not every dropped file was added", 0), 0u) << boxes.Texts[1];
      EXPECT_NE(Log().find(" Interrupted: " + name), std::string::npos) << Log();
      EXPECT_FALSE(Form->FZipRunning);
    }
    EXPECT_EQ(ReadFile(FDir + "\\" + name), before);
    std::string out;
    EXPECT_EQ(RunPeer("cd '" + FHost + "' && unzip -tq " + name, &out), 0) << out;
    EXPECT_EQ(FileCount, 1);
    Form->CloseArchiveClick(nullptr);
    Application->ProcessMessages();
  }
}

// The tester of a 10,000-entry tar stops at a click and at a key.
TEST_F(OperationPathTest, TestOfALongTarStopsAtAClickOrAKey) {
  ASSERT_EQ(RunPeer("cd '" + FHost + "' && python3 -c \"\nimport tarfile,io\nt=tarfile.open('many.tar','w')\n"
                    "for i in range(10000):\n"
                    "  d=(b'entry %d ' % i)*40\n"
                    "  n=tarfile.TarInfo('f/%05d.txt' % i); n.size=len(d); t.addfile(n, io.BytesIO(d))\n"
                    "t.close()\""),
            0);
  Open(FDir + "\\many.tar");
  for (const bool key : {false, true}) {
    SCOPED_TRACE(key ? "key" : "click");
    TBoxes boxes(mrNo);
    UiDriver::TModalAnswerer interrupt;
    interrupt.Then(InterruptWhileRunning(Form.get(), key), false);
    Form->TestClick(nullptr);
    Application->ProcessMessages();
    EXPECT_TRUE(interrupt.Done());
    ASSERT_FALSE(boxes.Texts.empty());
    EXPECT_EQ(boxes.Texts[0], "Archive Operation Interrupted. Continue?");
    const std::string log = Log();
    size_t tested = 0;
    for (size_t at = log.find("Testing file: "); at != std::string::npos; at = log.find("Testing file: ", at + 1))
      ++tested;
    EXPECT_LT(tested, 10000u);
    EXPECT_NE(log.find("Interrupted"), std::string::npos);
    EXPECT_NE(log.find("error(s) found"), std::string::npos) << "a stopped test reported a sound archive";
    EXPECT_EQ(ExtractorRunning, 0);
    EXPECT_FALSE(Form->FTestRunning);
    MsgForm()->Close();
    Application->ProcessMessages();
  }
  // Closing the window while the test runs stops it without a question and
  // closes the window once the tester has given up.
  TBoxes boxes(mrYes);
  UiDriver::TModalAnswerer close;
  close.Then(
      [this](HWND, TCustomForm*) {
        if (!ExtractorRunning) return false;
        PostMessageW(Form->Handle(), WM_CLOSE, 0, 0);
        return true;
      },
      false);
  Form->TestClick(nullptr);
  EXPECT_TRUE(close.Done());
  EXPECT_TRUE(boxes.Texts.empty()) << boxes.Texts[0];
  const std::string log = Log();
  EXPECT_NE(log.find("Interrupted"), std::string::npos);
  EXPECT_TRUE(UiDriver::WaitFor([this] { return !Form->Visible(); }, 10000))
      << "the window stays after its job stopped";
  EXPECT_EQ(ExtractorRunning, 0);
}

// A start hands its line only to a window that is shown and free: to one
// at work or behind a dialog once that is over, never into its middle.
TEST_F(OperationPathTest, OnlyAFreeShownWindowTakesALaterStart) {
  const uint8_t reuse = ReuseWindows;
  ReuseWindows = 1;
  const HWND main = Form->Handle();
  auto probe = [&] { return SendMessageW(main, WM_INSTANCEPROBE, 0, 0); };
  auto handOver = [&] {
    const ATOM line = GlobalAddAtomA("C:\\later.zip");
    const LRESULT reply = SendMessageW(main, WM_INSTANCECOMMANDLINE, line, 0);
    GlobalDeleteAtom(line);
    return reply;
  };
  EXPECT_EQ(probe(), InstanceProbeReply);
  CompressorRunning = 1;
  EXPECT_EQ(probe(), InstanceProbeBusyReply) << "at work";
  EXPECT_EQ(handOver(), InstanceLineDeferred) << "at work";
  CompressorRunning = 0;
  // A dialog's command, from the dialog's close to the command's end.
  SetBusyState(true);
  EXPECT_EQ(probe(), InstanceProbeBusyReply) << "running a dialog's command";
  EXPECT_EQ(handOver(), InstanceLineDeferred) << "running a dialog's command";
  SetBusyState(false);
  EnableWindow(main, FALSE);
  // Behind a modal window it takes the start once that is closed; a line
  // handed over meanwhile is handed over again then.
  EXPECT_EQ(probe(), InstanceProbeBusyReply) << "behind a modal window";
  EXPECT_EQ(handOver(), InstanceLineDeferred) << "behind a modal window";
  EnableWindow(main, TRUE);
  Form->Hide();
  Application->ProcessMessages();
  EXPECT_EQ(probe(), 0) << "hidden";
  Form->Show();
  Application->ProcessMessages();
  EXPECT_EQ(probe(), InstanceProbeReply);
  ReuseWindows = reuse;
}

}  // namespace

namespace {

// The command-line jobs run in this process as morv.exe runs them: the
// progress window's bar moves for every format, adding and extracting.
TEST_F(OperationPathTest, JobProgressWindowMovesForEveryFormat) {
  ASSERT_EQ(RunPeer("cd '" + FHost + "' && head -c 300000 /dev/urandom > src/fold/r.bin"), 0);
  for (const char* ext : {".zip", ".lzh", ".cab", ".bh", ".tar"}) {
    SCOPED_TRACE(ext);
    const std::string archive = FDir + "\\job" + ext;
    if (std::string(ext) == ".tar") {
      ASSERT_EQ(RunPeer("cd '" + FHost + "/src' && tar cf ../job.tar fold x.txt"), 0);
    } else {
      ArchiveName.clear();
      EXPECT_EQ(RunCommandLineJob(Form.get(), {"-a", "-s", archive, FDir + "\\src\\*.*"}), 0);
      ASSERT_NE(LnEForm, nullptr);
      EXPECT_GT(LnEForm->ProgressBar->Position(), 0) << "adding";
      EXPECT_EQ(CompressorRunning, 0);
    }
    LnEForm->ProgressBar->SetPosition(0);
    ArchiveName.clear();
    const std::string out = FDir + "\\out" + std::string(ext).substr(1);
    EXPECT_EQ(RunCommandLineJob(Form.get(), {"-e", archive, out}), 0);
    EXPECT_GT(LnEForm->ProgressBar->Position(), 0) << "extracting";
    EXPECT_EQ(ExtractorRunning, 0);
    LnEForm->Hide();
    std::string diff;
    const std::string folder = "out" + std::string(ext).substr(1);
    EXPECT_EQ(RunPeer("cd '" + FHost + "' && f=$(find " + folder + " -name r.bin | head -n 1) && test -n \"$f\" && "
                      "cmp \"$f\" src/fold/r.bin",
                      &diff),
              0)
        << diff;
  }
  ArchiveName.clear();
  Form->SetEnabled(true);
}

}  // namespace
