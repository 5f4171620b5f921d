// An archive opened from inside another is a copy in the temporary folder:
// the commands that change an archive say so before they change that copy.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "app/entrytable.h"
#include "app/mainform.h"
#include "app/settings.h"
#include "dialogs/addform.h"
#include "dialogs/deleteform.h"
#include "dialogs/dragform.h"
#include "framework/core/sysutils.h"
#include "framework/ui/testdriver.h"
#include "tests/app/mainform_fixture.h"
#include "tests/app/modalboxes.h"
#include "tests/support/testsupport.h"

using namespace morvtest;

namespace {

class NestedEditTest : public TMainFormFixture {
 protected:
  void SetUp() override {
    TMainFormFixture::SetUp();
    if (IsSkipped()) return;
    FSavedTemp = Temp;
    Temp = FDir + "\\tmp\\";
    ForceDirectories(FDir + "\\tmp");
    ASSERT_EQ(RunPeer("cd '" + FHost + "' && mkdir -p src && cd src && echo inner > e.txt && seq 1 500 > f.txt"
                      " && zip -q inner.zip e.txt f.txt && zip -q ../outer.zip f.txt inner.zip"
                      " && echo dropped > ../d.txt"),
              0);
  }
  void TearDown() override {
    for (TForm* f : std::vector<TForm*>{Form ? Form->DeleteForm : nullptr, Form ? Form->AddForm : nullptr,
                                         Form ? Form->DragForm : nullptr})
      if (f && f->Visible()) f->Close();
    if (!IsSkipped()) Temp = FSavedTemp;
    TMainFormFixture::TearDown();
  }
  int RowOf(const std::string& Name) {
    for (int r = 0; r < FileCount; ++r)
      if (AnsiLowerCase(FileTable[size_t(r)].Name) == Name) return r;
    return -1;
  }
  // outer.zip open, then inner.zip opened from it.
  void OpenNested() {
    Open(FDir + "\\outer.zip");
    const int r = RowOf("inner.zip");
    ASSERT_GE(r, 0);
    DoubleClickRow(Form.get(), r);
    ASSERT_EQ(ArchiveName, FDir + "\\tmp\\inner.zip");
    ASSERT_GE(RowOf("e.txt"), 0);
  }
  std::string Sum(const std::string& File) {
    std::string out;
    RunPeer("cksum '" + HostPath(File) + "'", &out);
    return out;
  }
  std::string FSavedTemp;
};

struct TEditCommand {
  const char* Name;
  // Runs the command; true when its window (or the change) went ahead.
  std::function<bool(TMainForm*)> Run;
};

const TEditCommand Commands[] = {
    {"Delete",
     [](TMainForm* F) {
       F->SetRowSelected(-1, false);
       F->SetRowSelected(0, true);
       F->DeleteClick(nullptr);
       Application->ProcessMessages();
       return F->DeleteForm && F->DeleteForm->Visible();
     }},
    {"Add",
     [](TMainForm* F) {
       F->AddButtonClick(nullptr);
       Application->ProcessMessages();
       return F->AddForm && F->AddForm->Visible();
     }},
    {"Drop",
     [](TMainForm* F) {
       F->FileDrag1Drop({ExtractFilePath(ExcludeTrailingBackslash(Temp)) + "d.txt"});
       Application->ProcessMessages();
       return F->DragForm && F->DragForm->Visible();
     }},
    {"Rename",
     [](TMainForm* F) {
       int row = -1;
       for (int r = 0; r < FileCount; ++r)
         if (AnsiLowerCase(FileTable[size_t(r)].Name) == "e.txt") row = r;
       return F->RenameEntryTo(row, "g.txt");
     }},
};

// No keeps the copy as it was and opens no window; Yes goes on as for any
// archive. The warning names the parent, and the parent is never touched.
TEST_F(NestedEditTest, ChangesToTheCopyAreAnnouncedFirst) {
  const std::string outerSum = Sum(FDir + "\\outer.zip");
  for (const TEditCommand& c : Commands) {
    SCOPED_TRACE(c.Name);
    for (int answer : {mrNo, mrYes}) {
      SCOPED_TRACE(answer == mrYes ? "Yes" : "No");
      OpenNested();
      const std::string copySum = Sum(FDir + "\\tmp\\inner.zip");
      bool went = false;
      std::vector<std::string> texts;
      {
        TBoxes boxes(answer, 1);
        went = c.Run(Form.get());
        texts = boxes.Texts;
      }
      ASSERT_EQ(texts.size(), 1u);
      EXPECT_NE(texts[0].find("inner.zip was opened from inside " + FDir + "\\outer.zip"), std::string::npos)
          << texts[0];
      EXPECT_NE(texts[0].find("copy in the temporary folder"), std::string::npos) << texts[0];
      EXPECT_EQ(went, answer == mrYes);
      if (answer == mrNo) {
        EXPECT_EQ(Sum(FDir + "\\tmp\\inner.zip"), copySum);
        EXPECT_GE(RowOf("e.txt"), 0);
      }
      for (TForm* f : std::vector<TForm*>{Form->DeleteForm, Form->AddForm, Form->DragForm})
        if (f && f->Visible()) f->Close();
      Application->ProcessMessages();
      Form->CloseArchiveClick(nullptr);
      EXPECT_EQ(Sum(FDir + "\\outer.zip"), outerSum);
    }
  }
}

// The archive a user opened from disk, the parent itself included once the
// nested one is closed, is changed without the question.
TEST_F(NestedEditTest, ArchivesOpenedFromDiskAreNotAsked) {
  OpenNested();
  Form->CloseArchiveClick(nullptr);
  Open(FDir + "\\outer.zip");
  for (const TEditCommand& c : Commands) {
    SCOPED_TRACE(c.Name);
    if (std::string(c.Name) == "Rename") continue;  // outer.zip has no e.txt
    TBoxes boxes(mrNo, 1);
    EXPECT_TRUE(c.Run(Form.get()));
    EXPECT_TRUE(boxes.Texts.empty()) << boxes.Texts[0];
    for (TForm* f : std::vector<TForm*>{Form->DeleteForm, Form->AddForm, Form->DragForm})
      if (f && f->Visible()) f->Close();
    Application->ProcessMessages();
  }
}

}  // namespace
