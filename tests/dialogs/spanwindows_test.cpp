// The Read and Write disk span windows driven through OK from the Tools menu
// and the "-tospan" job: the set they write is joined back by Info-ZIP, and
// every refusal and result is told in its box.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "app/appstate.h"
#include "app/cmdline.h"
#include "app/mainform.h"
#include "dialogs/spanform.h"
#include "framework/core/sysutils.h"
#include "framework/ui/testdriver.h"
#include "tests/app/mainform_fixture.h"
#include "tests/app/modalboxes.h"
#include "tests/support/testsupport.h"

using namespace morvtest;

namespace {

class SpanWindowsTest : public TMainFormFixture {
 protected:
  void SetUp() override {
    TMainFormFixture::SetUp();
    if (IsSkipped()) return;
    ASSERT_EQ(RunPeer("cd '" + FHost + "' && mkdir -p src && cd src && head -c 150000 /dev/urandom > a.bin"
                      " && head -c 120000 /dev/urandom > b.bin && seq 1 20000 > c.txt"
                      " && zip -q ../t.zip a.bin b.bin c.txt && echo plain > ../not.txt"),
              0);
  }
  // Shows the window of Kind through Command (a menu item or a job), fills it
  // in with Fill and presses OK; the boxes that follow are answered.
  std::vector<std::string> RunWindow(const std::function<void()>& Command,
                                     const std::function<void(TReadSpanForm*)>& Fill, bool* Seen = nullptr) {
    TBoxes boxes;
    UiDriver::TModalAnswerer window;
    window.Then([&](HWND, TCustomForm* F) {
      auto* span = dynamic_cast<TReadSpanForm*>(F);
      if (!span) return false;
      if (Seen) *Seen = true;
      Fill(span);
      // Posted: the job and its boxes run in the window's own loop.
      PostMessageA(span->OKButt->Handle(), BM_CLICK, 0, 0);
      return true;
    });
    Command();
    Application->ProcessMessages();
    return boxes.Texts;
  }
  std::vector<std::string> Volumes(const std::string& Base) {
    std::vector<std::string> v;
    for (int i = 1; i < 100; ++i) {
      char n[8];
      snprintf(n, sizeof n, "%03d", i);
      if (!FileExists(FDir + "\\" + Base + n + ".zip")) break;
      v.push_back(FDir + "\\" + Base + n + ".zip");
    }
    return v;
  }
  TMenuItem* Tool(const char* Name) {
    TMenuItem* tools = TMainForm::UiFind(Form->MainMenu1->Items(), "Tools1");
    return tools ? TMainForm::UiFind(tools, Name) : nullptr;
  }
};

TEST_F(SpanWindowsTest, WriteThenReadASetThroughTheToolsMenu) {
  if (!HavePeer("zip")) GTEST_SKIP() << "no zip";
  TMenuItem* write = Tool("WriteDiskSpan");
  TMenuItem* read = Tool("ReadDiskSpan");
  ASSERT_TRUE(write && read);
  bool seen = false;
  std::vector<std::string> texts = RunWindow([&] { write->Click(); }, [&](TReadSpanForm* F) {
    EXPECT_EQ(F->Caption(), "Write disk span...");
    auto* w = dynamic_cast<TWriteSpanForm*>(F);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->SpanningMode->ItemIndex(), 0);
    UiDriver::SetValue(F->FromArc, FDir + "\\t.zip");
    UiDriver::SetValue(F->ToArc, FDir + "\\set.zip");
    UiDriver::SetValue(w->SpanningMode, "100 kb");
  }, &seen);
  ASSERT_TRUE(seen);
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(texts[0], "File " + FDir + "\\t.zip successfully spanned.");
  const std::vector<std::string> volumes = Volumes("set");
  ASSERT_GE(volumes.size(), 3u);
  for (const std::string& v : volumes) EXPECT_LE(ReadFile(v).size(), 102400u) << v;
  EXPECT_GT(ReadFile(volumes.front()).size(), 100000u) << "the first volume is filled";
  // Info-ZIP joins the volumes under its own names and finds every file whole.
  std::string cmd = "cd '" + FHost + "' && mkdir -p iz && ";
  for (size_t i = 0; i + 1 < volumes.size(); ++i)
    cmd += "cp '" + HostPath(volumes[i]) + "' iz/set.z0" + std::to_string(i + 1) + " && ";
  cmd += "cp '" + HostPath(volumes.back()) + "' iz/set.zip && cd iz && zip -q -s 0 set.zip --out whole.zip"
         " && unzip -tq whole.zip && unzip -q whole.zip -d x && cmp x/a.bin ../src/a.bin && cmp x/b.bin ../src/b.bin"
         " && cmp x/c.txt ../src/c.txt";
  std::string log;
  ASSERT_EQ(RunPeer(cmd, &log), 0) << log;

  // Read back from the set's last volume into one archive.
  seen = false;
  texts = RunWindow([&] { read->Click(); }, [&](TReadSpanForm* F) {
    EXPECT_EQ(F->Caption(), "Read disk span...");
    EXPECT_EQ(F->ToArc->Text(), "c:\\Converted.zip");
    UiDriver::SetValue(F->FromArc, volumes.back());
    UiDriver::SetValue(F->ToArc, FDir + "\\joined.zip");
  }, &seen);
  ASSERT_TRUE(seen);
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(texts[0], "File " + FDir + "\\joined.zip successfully created.");
  ASSERT_EQ(RunPeer("cd '" + FHost + "' && unzip -tq joined.zip && unzip -q joined.zip -d y && cmp y/a.bin src/a.bin"
                    " && cmp y/c.txt src/c.txt",
                    &log),
            0)
      << log;
}

struct RefusalCase {
  bool Write;
  std::string From, To, Text;
};

// Each refusal is told in its box and leaves the window open; each failure
// is "Creation failed.".
TEST_F(SpanWindowsTest, RefusalsAndFailuresAreTold) {
  ASSERT_EQ(RunPeer("cd '" + FHost + "' && zip -q -s 100k t.zip --out pre.zip"), 0);
  ASSERT_TRUE(FileExists(FDir + "\\pre.zip"));
  const RefusalCase cases[] = {
      {false, FDir + "\\not.txt", FDir + "\\o.zip",
       "The is not ZIP archive (this operation can only be done on ZIP files)."},
      {true, FDir + "\\not.txt", FDir + "\\o.zip",
       "The is not ZIP archive (this operation can only be done on ZIP files)."},
      {false, FDir + "\\t.zip", FDir + "\\o.zip", "The file to convert is not a spanned archive."},
      {true, FDir + "\\pre.zip", FDir + "\\o.zip", "The file to convert is already spanned archive."},
      {true, FDir + "\\t.zip", FDir + "\\no\\such\\folder\\s.zip", "Creation failed."},
      {false, FDir + "\\pre.zip", FDir + "\\no\\such\\folder\\o.zip", "Creation failed."},
  };
  for (const RefusalCase& c : cases) {
    SCOPED_TRACE(c.Text + (c.Write ? " (write)" : " (read)"));
    std::unique_ptr<TReadSpanForm> d(c.Write ? new TWriteSpanForm(nullptr) : new TReadSpanForm(nullptr));
    d->Show();
    Application->ProcessMessages();
    UiDriver::SetValue(d->FromArc, c.From);
    UiDriver::SetValue(d->ToArc, c.To);
    ASSERT_TRUE(d->OKButt->Enabled());
    TBoxes boxes;
    UiDriver::Click(d->OKButt);
    Application->ProcessMessages();
    ASSERT_EQ(boxes.Texts.size(), 1u) << boxes.All();
    EXPECT_EQ(boxes.Texts[0], c.Text);
    // A refusal leaves the window for another choice; a job that ran closed it.
    EXPECT_EQ(d->Visible(), c.Text != "Creation failed.");
    EXPECT_FALSE(FileExists(c.To));
  }
  EXPECT_TRUE(Volumes("s").empty());
  EXPECT_FALSE(DirectoryExists(FDir + "\\no"));
}

// OK waits for an existing source and a target that is not the source in
// other letter case.
TEST_F(SpanWindowsTest, OKOnlyForTwoDifferentNames) {
  for (bool write : {false, true}) {
    SCOPED_TRACE(write);
    std::unique_ptr<TReadSpanForm> d(write ? new TWriteSpanForm(nullptr) : new TReadSpanForm(nullptr));
    d->Show();
    Application->ProcessMessages();
    UiDriver::SetValue(d->FromArc, FDir + "\\t.zip");
    UiDriver::SetValue(d->ToArc, FDir + "\\T.ZIP");
    EXPECT_FALSE(d->OKButt->Enabled());
    UiDriver::SetValue(d->ToArc, "");
    EXPECT_FALSE(d->OKButt->Enabled());
    UiDriver::SetValue(d->ToArc, FDir + "\\other.zip");
    EXPECT_TRUE(d->OKButt->Enabled());
    UiDriver::SetValue(d->FromArc, FDir + "\\missing.zip");
    EXPECT_FALSE(d->OKButt->Enabled());
    d->Close();
  }
}

// The job's window spans the archive it was given, into volumes of the size
// chosen, and the job's result follows the window's.
TEST_F(SpanWindowsTest, ToSpanJobWritesTheSetItsWindowIsGiven) {
  bool seen = false;
  int result = -1;
  std::vector<std::string> texts = RunWindow(
      [&] { result = RunCommandLineJob(Form.get(), {"-tospan", FDir + "\\t.zip"}); },
      [&](TReadSpanForm* F) {
        EXPECT_EQ(F->FromArc->Text(), FDir + "\\t.zip");
        EXPECT_EQ(F->ToArc->Text(), "c:\\Spanned.zip");
        UiDriver::SetValue(F->ToArc, FDir + "\\job.zip");
        UiDriver::SetValue(dynamic_cast<TWriteSpanForm*>(F)->SpanningMode, "100 kb");
      },
      &seen);
  ASSERT_TRUE(seen);
  EXPECT_EQ(result, 0);
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(texts[0], "File " + FDir + "\\t.zip successfully spanned.");
  const std::vector<std::string> volumes = Volumes("job");
  ASSERT_GE(volumes.size(), 3u);
  for (const std::string& v : volumes) EXPECT_LE(ReadFile(v).size(), 102400u) << v;
}

}  // namespace
