// An archive of more entries than the window's list holds.
#include <gtest/gtest.h>

#include <string>

#include "app/entrytable.h"
#include "app/mainform.h"
#include "app/utils.h"
#include "framework/ui/testdriver.h"
#include "tests/app/mainform_fixture.h"
#include "tests/app/modalboxes.h"
#include "tests/support/testsupport.h"

using namespace morvtest;

namespace {

using ManyEntriesWindowTest = TMainFormFixture;

// 70,001 entries, counted by Info-ZIP in its Zip64 end record: the window
// refuses the archive in one box that says how many it holds, and lists
// nothing of it.
TEST_F(ManyEntriesWindowTest, ArchiveBeyondTheListIsRefusedSayingHowManyItHolds) {
  const std::string Many = ManyEntriesZip();
  ASSERT_FALSE(Many.empty());
  TBoxes boxes(mrOk);
  if (Form->OpenArchiveFile(Many)) Form->FillFileList();
  Application->ProcessMessages();
  ASSERT_EQ(boxes.Texts.size(), 1u) << boxes.All();
  EXPECT_EQ(boxes.Texts[0], "This archive holds " + InsertThousandSeparators(std::to_string(ManyEntries)) +
                                " entries; Quillon 2000 lists at most " +
                                InsertThousandSeparators(std::to_string(MaxFileCount)) + ".");
  EXPECT_EQ(FileCount, 0);
  EXPECT_EQ(ArchiveName, "");
}

}  // namespace
