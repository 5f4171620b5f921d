// State that must not outlive its moment (a cancelled drop's target, the
// old path of a moved archive) and commands that must never pass over a
// user's click in silence.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/mainform.h"
#include "app/settings.h"
#include "dialogs/dragform.h"
#include "dialogs/extractform.h"
#include "dialogs/renamearcform.h"
#include "dialogs/seldirform.h"
#include "framework/core/sysutils.h"
#include "framework/ui/testdriver.h"
#include "framework/ui/winapi.h"
#include "tests/app/mainform_fixture.h"
#include "tests/app/modalboxes.h"
#include "tests/support/testsupport.h"

using namespace morvtest;

namespace {

class StaleStateTest : public TMainFormFixture {
 protected:
  void BeforeShow() override { ResetExtractSettings(); }
  void SetUp() override {
    TMainFormFixture::SetUp();
    if (IsSkipped()) return;
    ASSERT_EQ(RunPeer("cd '" + FHost + "' && mkdir -p src/sub && cd src && seq 1 3000 > d.txt && echo new > n.txt"
                      " && echo deep > sub/deep.txt"),
              0);
  }
  std::string Listing(const std::string& Command) {
    std::string out;
    RunPeer("cd '" + FHost + "' && " + Command, &out);
    return out;
  }
};

// Cancel forgets the target chosen in the dialog: the next drop goes into
// the open archive, and the archive named before is never made.
TEST_F(StaleStateTest, CancelledDropLeavesNoTargetBehind) {
  if (!HavePeer("unzip")) GTEST_SKIP() << "no unzip";
  ASSERT_EQ(RunPeer("cd '" + FHost + "/src' && zip -q ../t.zip d.txt"), 0);
  Open(FDir + "\\t.zip");
  Form->FileDrag1Drop({FDir + "\\src\\n.txt"});
  Application->ProcessMessages();
  TDragForm* d = Form->DragForm;
  ASSERT_TRUE(d && d->Visible());
  EXPECT_EQ(d->Edit1->Text(), FDir + "\\t.zip");
  d->OpenTarget(FDir + "\\other.zip");
  EXPECT_EQ(d->Edit1->Text(), FDir + "\\other.zip");
  UiDriver::Click(d->Button2);
  Application->ProcessMessages();
  EXPECT_FALSE(d->Visible());

  Form->FileDrag1Drop({FDir + "\\src\\n.txt"});
  Application->ProcessMessages();
  ASSERT_TRUE(d->Visible());
  EXPECT_EQ(d->Edit1->Text(), FDir + "\\t.zip");
  UiDriver::Click(d->Button1);
  Application->ProcessMessages();
  EXPECT_FALSE(FileExists(FDir + "\\other.zip"));
  const std::string names = Listing("unzip -Z1 t.zip | sort");
  EXPECT_EQ(names, "d.txt\nn.txt\n");
}

// After the archive file was moved or renamed, every command reads it
// under its new name (the old one is gone), without a refresh.
TEST_F(StaleStateTest, MovedAndRenamedArchivesAreReadUnderTheirNewName) {
  if (!HavePeer("lha")) GTEST_SKIP() << "no lha";
  ASSERT_EQ(RunPeer("cd '" + FHost + "/src' && lha aq ../t.lzh d.txt sub/deep.txt"), 0);
  Open(FDir + "\\t.lzh");
  {
    UiDriver::TModalAnswerer answer;
    answer.Then([this](HWND, TCustomForm* F) {
      auto* f = dynamic_cast<TSelDirForm*>(F);
      if (!f) return false;
      UiDriver::SetValue(f->Destination, FDir + "\\moved");
      UiDriver::Click(f->OKButt);
      return true;
    });
    Form->MoveCopyArchive(true);
  }
  ASSERT_EQ(ArchiveName, FDir + "\\moved\\t.lzh");
  ASSERT_FALSE(FileExists(FDir + "\\t.lzh"));
  ExtractAllTo(Form.get(), FDir + "\\out1");
  std::string diff;
  EXPECT_EQ(RunPeer("diff -r '" + FHost + "/src/sub' '" + FHost + "/out1/sub' && cmp '" + FHost + "/src/d.txt' '" +
                        FHost + "/out1/d.txt'",
                    &diff),
            0)
      << diff;

  Form->RenameArchiveClick(nullptr);
  Application->ProcessMessages();
  TRenameForm* r = Form->RenameForm;
  ASSERT_TRUE(r && r->Visible());
  UiDriver::SetValue(r->Edit1, "renamed");
  UiDriver::Click(r->Button1);
  Application->ProcessMessages();
  ASSERT_EQ(ArchiveName, FDir + "\\moved\\renamed.lzh");
  ExtractAllTo(Form.get(), FDir + "\\out2");
  EXPECT_EQ(RunPeer("cmp '" + FHost + "/src/d.txt' '" + FHost + "/out2/d.txt'"), 0);
  EXPECT_EQ(ActiveFile1, ArchiveName);
}

// A destination with a drive anywhere but at its start is refused before
// any folder is made; the dialog stays open to correct it.
TEST_F(StaleStateTest, DestinationWithADriveInTheMiddleIsRefused) {
  ASSERT_EQ(RunPeer("cd '" + FHost + "/src' && zip -q ../t.zip d.txt"), 0);
  Open(FDir + "\\t.zip");
  for (const std::string& bad : {FDir + "\\out\\jarZ:\\x", FDir + "\\out\\a?b", std::string("1:\\x")}) {
    SCOPED_TRACE(bad);
    Form->ExtractButtonClick(nullptr);
    Application->ProcessMessages();
    TExtractForm* d = Form->ExtractForm;
    UiDriver::SetValue(d->Destination, bad);
    {
      TBoxes boxes(mrOk);
      UiDriver::Click(d->ExtractButt);
      Application->ProcessMessages();
      ASSERT_EQ(boxes.Texts.size(), 1u);
      EXPECT_NE(boxes.Texts[0].find("is not a valid folder name"), std::string::npos) << boxes.Texts[0];
    }
    EXPECT_TRUE(d->Visible());
    EXPECT_FALSE(DirectoryExists(FDir + "\\out"));
    d->Close();
    Application->ProcessMessages();
  }
  EXPECT_EQ(Extract1, "");
}

// Extract on an archive without files, or with only the way up selected,
// says why nothing happens.
TEST_F(StaleStateTest, ExtractWithNothingToExtractSaysSo) {
  // An archive that is only its end record: no entries at all.
  ASSERT_EQ(RunPeer("cd '" + FHost + "' && python3 -c \"open('empty.zip','wb').write(b'PK\\x05\\x06' + bytes(18))\""
                    " && cd src && zip -q -r ../t.zip sub"),
            0);
  Open(FDir + "\\empty.zip");
  ASSERT_EQ(FileCount, 0);
  {
    TBoxes boxes(mrOk);
    Form->ExtractButtonClick(nullptr);
    Application->ProcessMessages();
    ASSERT_EQ(boxes.Texts.size(), 1u);
    EXPECT_EQ(boxes.Texts[0], "There are no files here to extract.");
  }
  EXPECT_TRUE(Form->ExtractForm == nullptr || !Form->ExtractForm->Visible());

  Form->SetExplorerStyle(true);
  Open(FDir + "\\t.zip");
  Form->ChangeFolder("sub\\");
  int up = -1;
  for (int i = 0; i < FileCount; ++i)
    if (IsParentRecord(FileTable[size_t(i)])) up = i;
  ASSERT_GE(up, 0);
  Form->SetRowSelected(-1, false);
  Form->SetRowSelected(up, true);
  {
    TBoxes boxes(mrOk);
    Form->ExtractButtonClick(nullptr);
    Application->ProcessMessages();
    ASSERT_EQ(boxes.Texts.size(), 1u);
    EXPECT_EQ(boxes.Texts[0], "No file selected for extracting.");
  }
  EXPECT_TRUE(Form->ExtractForm == nullptr || !Form->ExtractForm->Visible());
  Form->SetExplorerStyle(false);
}

}  // namespace
