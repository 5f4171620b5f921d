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
// nothing of it, in either display style. The folder view shows one folder
// at a time, a single row for a folder of them all, yet takes no more of an
// archive than the whole list does.
TEST_F(ManyEntriesWindowTest, ArchiveBeyondTheListIsRefusedSayingHowManyItHoldsInEitherStyle) {
  const std::string expected = "This archive holds " + InsertThousandSeparators(std::to_string(ManyEntries)) +
                               " entries; Quillon 2000 lists at most " +
                               InsertThousandSeparators(std::to_string(MaxFileCount)) + ".";
  for (const char* folder : {"", "many"}) {
    SCOPED_TRACE(*folder ? "entries in a folder" : "entries at the root");
    const std::string Many = ManyEntriesZip(folder);
    ASSERT_FALSE(Many.empty());
    for (const bool explorer : {false, true}) {
      SCOPED_TRACE(explorer ? "Explorer style" : "Classic style");
      Form->SetExplorerStyle(explorer);
      TBoxes boxes(mrOk);
      if (Form->OpenArchiveFile(Many)) Form->FillFileList();
      Application->ProcessMessages();
      ASSERT_EQ(boxes.Texts.size(), 1u) << boxes.All();
      EXPECT_EQ(boxes.Texts[0], expected);
      EXPECT_EQ(FileCount, 0);
      EXPECT_EQ(SendMessageW(Form->FileList->Handle(), LVM_GETITEMCOUNT, 0, 0), 0);
      EXPECT_EQ(ArchiveName, "");
    }
  }
}

}  // namespace
