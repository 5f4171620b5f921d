// A spanned add from the Add dialog whose volumes cannot be written is told
// as a failure, not left to the log.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/mainform.h"
#include "app/settings.h"
#include "dialogs/addform.h"
#include "framework/core/sysutils.h"
#include "framework/ui/testdriver.h"
#include "tests/app/add_fixture.h"
#include "tests/app/mainform_fixture.h"
#include "tests/app/modalboxes.h"
#include "tests/support/testsupport.h"

using namespace morvtest;

namespace {

class AddSpanFailureTest : public TAddFixture {
 protected:
  void BeforeShow() override {
    TAddFixture::BeforeShow();
    SpanningMode = 1;
    // No volume of 30 bytes holds a header.
    SpanningMAXVolumeSize = 30;
    SpanningFreeSize = 0;
    AutoAdd = 0;
  }
  std::string SourceTree() const override { return "mkdir -p src && seq 1 3000 > src/d.txt && echo small > src/e.txt"; }
};

TEST_F(AddSpanFailureTest, VolumesThatCannotBeWrittenAreAnError) {
  Form->CreateNewArchive(FDir + "\\set.zip", 1);
  Form->AddButtonClick(nullptr);
  Application->ProcessMessages();
  TAddForm* d = Form->AddForm;
  ASSERT_TRUE(d && d->Visible());
  ASSERT_EQ(d->SpanningBox->ItemIndex(), 1);
  // Every row is selected, so the whole source tree goes into the one spanned add.
  for (int i = 0; i < d->FileList->Items()->Count(); ++i) d->FileList->Items()->Item(i)->SetSelected(true);
  Application->ProcessMessages();
  // Each message box raised from here on is answered OK and its text kept, so the failure must
  // come to the user as a box.
  TBoxes boxes(mrOk);
  UiDriver::Click(d->AddButt);
  Application->ProcessMessages();
  ASSERT_EQ(boxes.Texts.size(), 1u);
  EXPECT_NE(boxes.Texts[0].find("Some files could not be added (1 error(s))."), std::string::npos) << boxes.Texts[0];
  // Neither the first nor the second volume may be left on disk by the failed add.
  EXPECT_FALSE(FileExists(FDir + "\\set001.zip"));
  EXPECT_FALSE(FileExists(FDir + "\\set002.zip"));
}

}  // namespace
