// The main window set up for adding through the Add dialog: no stored
// folders, no compression, a picked folder added whole, the dialog's browser
// in FDir\src, whose files the fixture makes.
#pragma once
#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "app/mainform.h"
#include "app/settings.h"
#include "dialogs/addform.h"
#include "framework/ui/testdriver.h"
#include "tests/app/mainform_fixture.h"
#include "tests/support/testsupport.h"

namespace morvtest {

class TAddFixture : public TMainFormFixture {
 protected:
  void BeforeShow() override {
    SaveDirNames = 0;
    SpanningMode = 2;
    DefaultCompression = 0;
    AddFolder = 1;
    LastAddDir = FDir + "\\src\\";
  }
  // The shell line that makes the sources, run in FHost.
  virtual std::string SourceTree() const {
    return "mkdir -p src/a/b seed && head -c 70000 /dev/urandom > src/a/b/c.bin"
           " && seq 1 3000 > src/a/x.txt && seq 5 900 > src/d.txt && echo small > src/e.txt"
           " && echo seed > seed/seed.txt";
  }
  void SetUp() override {
    TMainFormFixture::SetUp();
    if (IsSkipped()) return;
    ASSERT_EQ(RunPeer("cd '" + FHost + "' && " + SourceTree()), 0);
  }
  void TearDown() override {
    if (Form && Form->AddForm && Form->AddForm->Visible()) Form->AddForm->Close();
    TMainFormFixture::TearDown();
  }
  TAddForm* ShowAdd() {
    Form->AddButtonClick(nullptr);
    Application->ProcessMessages();
    TAddForm* d = Form->AddForm;
    EXPECT_NE(d, nullptr);
    EXPECT_TRUE(d && d->Visible());
    return d;
  }
  // Selects the browser rows named Names (none left selected besides).
  void Select(TAddForm* D, const std::vector<std::string>& Names) {
    for (int i = 0; i < D->FileList->Items()->Count(); ++i) {
      TListItem* it = D->FileList->Items()->Item(i);
      it->SetSelected(std::find(Names.begin(), Names.end(), it->Caption()) != Names.end());
    }
    Application->ProcessMessages();
  }
};

}  // namespace morvtest
