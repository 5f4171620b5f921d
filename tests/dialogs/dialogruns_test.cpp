// The drop dialog's New and Open through to the add, a failed spanned drop,
// UUencode's failures and the rename windows' refusals, driven as a user
// drives them over an archive open in the main window.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "app/appstate.h"
#include "app/entrytable.h"
#include "app/mainform.h"
#include "app/operation.h"
#include "archive/formats/uue/uuencode.h"
#include "dialogs/dragform.h"
#include "dialogs/renamearcform.h"
#include "dialogs/renameform.h"
#include "dialogs/uuencodeform.h"
#include "framework/core/sysutils.h"
#include "framework/ui/testdriver.h"
#include "tests/app/mainform_fixture.h"
#include "tests/app/modalboxes.h"
#include "tests/support/testsupport.h"

using namespace morvtest;

namespace {

// Answers the next system file dialog with Name, as typed into its name box.
struct TFileDialogAnswer {
  explicit TFileDialogAnswer(const std::string& Name) {
    Answer.Then([this, Name](HWND Dialog, TCustomForm* Form) {
      if (Form) return false;
      HWND name = GetDlgItem(Dialog, 0x47c);
      if (!name) name = GetDlgItem(Dialog, 0x480);
      if (!name) return false;
      Shown = true;
      SetWindowTextA(name, Name.c_str());
      PostMessageW(Dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
      return true;
    });
  }
  UiDriver::TModalAnswerer Answer;
  bool Shown = false;
};

class DialogRunsTest : public TMainFormFixture {
 protected:
  void SetUp() override {
    TMainFormFixture::SetUp();
    if (IsSkipped()) return;
    ASSERT_EQ(RunPeer("cd '" + FHost + "' && mkdir -p src drop && cd src && head -c 70000 /dev/urandom > c.bin"
                      " && seq 1 3000 > d.txt && echo small > e.txt && zip -q ../t.zip c.bin d.txt e.txt"
                      " && zip -q ../other.zip e.txt && cd ../drop && seq 1 5000 > one.txt && head -c 30000 "
                      "/dev/urandom > two.bin"),
              0);
  }
  void OpenT() {
    Open(FDir + "\\t.zip");
    Application->ProcessMessages();
  }
  // Drops drop\one.txt and drop\two.bin on the window.
  TDragForm* Drop() {
    Form->FileDrag1Drop({FDir + "\\drop\\one.txt", FDir + "\\drop\\two.bin"});
    Application->ProcessMessages();
    TDragForm* d = Form->DragForm;
    EXPECT_TRUE(d && d->Visible());
    return d;
  }
  std::string ZipNames(const std::string& Name) {
    std::string out;
    RunPeer("cd '" + FHost + "' && unzip -tq '" + Name + "' >/dev/null && unzip -Z1 '" + Name + "' | sort | tr '\\n' ' '",
            &out);
    return Trim(out);
  }
  int Row(const std::string& Name) {
    for (size_t r = 0; r < FileTable.size(); ++r)
      if (FileTable[r].Name == Name) return int(r);
    return -1;
  }
};

// --- drag and drop ---------------------------------------------------------

// New names a new archive (the filter's extension added), Open an existing
// one; OK adds the dropped files there, and the window shows it.
TEST_F(DialogRunsTest, DropNewAndOpenChooseTheTargetOfTheAdd) {
  struct Case {
    bool New;
    std::string Typed, Target, Names;
  } cases[] = {
      {true, FDir + "\\fresh", FDir + "\\fresh.zip", "one.txt two.bin"},
      {false, FDir + "\\other.zip", FDir + "\\other.zip", "e.txt one.txt two.bin"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Target);
    OpenT();
    TDragForm* d = Drop();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->Edit1->Text(), FDir + "\\t.zip");
    {
      TFileDialogAnswer answer(c.Typed);
      UiDriver::Click(c.New ? d->Button3 : d->Button4);
      Application->ProcessMessages();
      ASSERT_TRUE(answer.Shown);
    }
    EXPECT_TRUE(d->Visible());
    EXPECT_EQ(d->Edit1->Text(), c.Target);
    EXPECT_TRUE(d->Button1->Enabled());
    EXPECT_EQ(d->Label1->Caption(), "Files dragged: 2");
    TBoxes boxes;
    UiDriver::Click(d->Button1);
    Application->ProcessMessages();
    EXPECT_TRUE(boxes.Texts.empty()) << boxes.All();
    EXPECT_FALSE(d->Visible());
    EXPECT_TRUE(Form->Enabled());
    EXPECT_EQ(ZipNames(ExtractFileName(c.Target)), c.Names) << LastLogLines(20);
    EXPECT_EQ(ArchiveName, c.Target);
    EXPECT_GE(Row("one.txt"), 0);
    // The archive open before is untouched.
    EXPECT_EQ(ZipNames("t.zip"), "c.bin d.txt e.txt");
  }
}

// New on a name that exists asks whether to open it; Yes takes it as the
// target.
TEST_F(DialogRunsTest, DropNewOnAnExistingNameAsksToOpenIt) {
  OpenT();
  TDragForm* d = Drop();
  ASSERT_NE(d, nullptr);
  std::string question;
  {
    TFileDialogAnswer answer(FDir + "\\other.zip");
    UiDriver::TModalAnswerer yes;
    yes.Then([&](HWND Dialog, TCustomForm* F) {
      if (F || GetDlgItem(Dialog, IDYES) == nullptr) return false;
      question = UiDriver::DialogMessage(Dialog);
      PostMessageW(Dialog, WM_COMMAND, MAKEWPARAM(IDYES, BN_CLICKED), 0);
      return true;
    });
    UiDriver::Click(d->Button3);
    Application->ProcessMessages();
  }
  EXPECT_NE(question.find("Cannot create \"" + FDir + "\\other.zip\". file already exists. Open existing file?"),
            std::string::npos)
      << question;
  EXPECT_EQ(d->Edit1->Text(), FDir + "\\other.zip");
  d->Close();
}

// A spanned drop whose volumes cannot be written tells so in a box; no
// volume and no success question stay behind.
TEST_F(DialogRunsTest, FailedSpannedDropShowsItsError) {
  OpenT();
  TDragForm* d = Drop();
  ASSERT_NE(d, nullptr);
  UiDriver::SetValue(d->ComboBox3, "Custom");
  // No volume of 30 bytes holds a header.
  UiDriver::SetValue(d->EditX1, "30");
  UiDriver::SetValue(d->EditX2, "0");
  TBoxes boxes;
  UiDriver::Click(d->Button1);
  Application->ProcessMessages();
  ASSERT_EQ(boxes.Texts.size(), 1u) << boxes.All() << LastLogLines(20);
  EXPECT_EQ(boxes.Texts[0], "Error Msg: This disk has not enough free space available");
  // The component's message is logged as well as boxed.
  EXPECT_NE(LastLogLines(20).find("This disk has not enough free space available"), std::string::npos)
      << LastLogLines(20);
  // The set that could not be completed leaves no volume behind.
  EXPECT_FALSE(FileExists(FDir + "\\t001.zip"));
  EXPECT_FALSE(FileExists(FDir + "\\t002.zip"));
  EXPECT_EQ(ZipNames("t.zip"), "c.bin d.txt e.txt");
}

// --- uuencode --------------------------------------------------------------

// The window works with the main window's encoder; a source that cannot be
// read and a disk that fills up are told in an error box instead of the
// success box, and leave no output behind.
TEST_F(DialogRunsTest, UUEncodeTellsAFailedEncode) {
  OpenT();
  TUUEncodeForm d(nullptr);
  ASSERT_NE(TUUEncodeForm::Encoder(), nullptr);
  EXPECT_EQ(static_cast<TCompBase*>(TUUEncodeForm::Encoder()), CompressorFor(".uue"));
  EXPECT_EQ(TUUEncodeForm::Encoder()->Name(), "UUEncode1");
  {
    d.Show();
    Application->ProcessMessages();
    UiDriver::SetValue(d.SourceFile, FDir + "\\gone.zip");
    TBoxes boxes;
    UiDriver::Click(d.OKButton);
    Application->ProcessMessages();
    ASSERT_EQ(boxes.Texts.size(), 1u) << boxes.All();
    EXPECT_EQ(boxes.Texts[0].rfind("Archive not encoded: ", 0), 0u) << boxes.Texts[0];
    EXPECT_EQ(OperationFailed, 1);
    EXPECT_FALSE(FileExists(FDir + "\\t.uue"));
  }
  CreateDir(FDir + "\\small");
  const std::string small = HostPath(FDir + "\\small");
  if (RunPeer("mount -t tmpfs -o size=8k tmpfs '" + small + "' 2>/dev/null") != 0) return;
  struct TUnmount {
    std::string Path;
    ~TUnmount() { RunPeer("umount '" + Path + "'"); }
  } unmount{small};
  d.Show();
  Application->ProcessMessages();
  EXPECT_EQ(d.SourceFile->Text(), FDir + "\\t.zip");
  UiDriver::SetValue(d.DestFile, FDir + "\\small\\t.uue");
  TBoxes boxes;
  UiDriver::Click(d.OKButton);
  Application->ProcessMessages();
  ASSERT_EQ(boxes.Texts.size(), 1u) << boxes.All();
  EXPECT_EQ(boxes.Texts[0].rfind("Archive not encoded: ", 0), 0u) << boxes.Texts[0];
  std::string left;
  RunPeer("ls -A '" + small + "'", &left);
  EXPECT_EQ(Trim(left), "");
}

// --- rename ----------------------------------------------------------------

// A new name with a folder part is refused in a box, the window stays open
// and nothing moves.
TEST_F(DialogRunsTest, RenamesRefuseAFolderPart) {
  OpenT();
  const std::vector<uint8_t> before = ReadFile(FDir + "\\t.zip");
  for (const char* bad : {"..\\x", "a\\b", "c:x", "a/b"}) {
    SCOPED_TRACE(bad);
    Form->RenameArchiveClick(nullptr);
    Application->ProcessMessages();
    TRenameForm* r = Form->RenameForm;
    ASSERT_TRUE(r && r->Visible());
    UiDriver::SetValue(r->Edit1, bad);
    TBoxes boxes;
    UiDriver::Click(r->Button1);
    Application->ProcessMessages();
    ASSERT_EQ(boxes.Texts.size(), 1u) << boxes.All();
    EXPECT_EQ(boxes.Texts[0], std::string("The name ") + bad + " holds a folder part; type a file name only.");
    EXPECT_TRUE(r->Visible());
    r->Close();
    EXPECT_EQ(ArchiveName, FDir + "\\t.zip");
    EXPECT_EQ(ReadFile(FDir + "\\t.zip"), before);
  }
  EXPECT_FALSE(FileExists(FDir + "\\x.zip"));

  TRenameFForm f(nullptr);
  Form->SetRowSelected(Row("e.txt"), true);
  for (const char* bad : {"..\\x.txt", "a\\b.txt", "sub/e.txt", ".."}) {
    SCOPED_TRACE(bad);
    f.Show();
    Application->ProcessMessages();
    UiDriver::SetValue(f.FileName, bad);
    TBoxes boxes;
    UiDriver::Click(f.OKButton);
    Application->ProcessMessages();
    ASSERT_EQ(boxes.Texts.size(), 1u) << boxes.All();
    EXPECT_EQ(boxes.Texts[0], std::string("The name ") + bad + " holds a folder part; type a file name only.");
    EXPECT_TRUE(f.Visible());
    f.Close();
  }
  EXPECT_EQ(ReadFile(FDir + "\\t.zip"), before);
  EXPECT_GE(Row("e.txt"), 0);
  EXPECT_TRUE(NameHoldsPath("a\\b"));
  EXPECT_FALSE(NameHoldsPath("a.b.txt"));
}

}  // namespace
