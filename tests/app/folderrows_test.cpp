// A folder row chosen in the folder view and extracted through the Extract
// dialog writes every file below it, its sub-folders' too, and nothing
// beside it: from a Zip, and from the reader formats whose readers stop once
// what was asked for is found (.tgz, .lzh).
#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>

#include "app/entrytable.h"
#include "app/mainform.h"
#include "dialogs/extractform.h"
#include "framework/core/sysutils.h"
#include "framework/ui/testdriver.h"
#include "tests/app/mainform_fixture.h"
#include "tests/app/modalboxes.h"
#include "tests/support/testsupport.h"

using namespace morvtest;

namespace {

// Resets the extract settings before the window is shown, so the Extract dialog starts each run
// from what ResetExtractSettings sets rather than from what another test left.
class FolderRowsTest : public TMainFormFixture {
 protected:
  void BeforeShow() override { ResetExtractSettings(); }
};

TEST_F(FolderRowsTest, AFolderRowExtractsEverythingBelowIt) {
  if (!HavePeer("lha")) GTEST_SKIP() << "lha missing";
  // Packs the same three roots into a Zip, a .tgz and a .lzh, so each archive holds an "a" folder
  // with a sub-folder inside it and siblings beside it (top.txt, e/z.txt) that must not be
  // written.
  ASSERT_EQ(RunPeer("cd '" + FHost + "' && mkdir -p src/a/b src/e && cd src && seq 1 3000 > a/one.txt && "
                    "head -c 70000 /dev/urandom > a/b/c.bin && seq 5 900 > a/b/d.txt && echo top > top.txt && "
                    "echo z > e/z.txt && zip -q -r ../t.zip top.txt a e && tar czf ../t.tgz top.txt a e && "
                    "lha a ../t.lzh top.txt a e > /dev/null"),
            0);
  // Paths relative to the destination with '/', as find prints them below.
  const std::set<std::string> below = {"a/one.txt", "a/b/c.bin", "a/b/d.txt"};
  // Explorer style makes the table hold folder rows such as "a\\".
  Form->SetExplorerStyle(true);
  for (const char* archive : {"t.zip", "t.tgz", "t.lzh"}) {
    SCOPED_TRACE(archive);
    Open(FDir + "\\" + archive);
    // Stays -1 when no row is named "a\\"; with several matches, the last one wins.
    int row = -1;
    for (size_t i = 0; i < FileTable.size(); ++i)
      if (FileTable[i].Name == "a\\") row = int(i);
    ASSERT_GE(row, 0);
    SelectOnlyRow(Form.get(), row);
    // Skips the "t." of the archive name, e.g. "t.tgz" gives "out_tgz", so each archive writes to
    // its own folder.
    const std::string out = std::string("out_") + (archive + 2);
    TBoxes boxes(mrOk);
    Form->ExtractButtonClick(nullptr);
    Application->ProcessMessages();
    TExtractForm* d = Form->ExtractForm;
    ASSERT_TRUE(d && d->Visible());
    UiDriver::SetValue(d->Destination, FDir + "\\" + out);
    UiDriver::Click(d->ExtractButt);
    Application->ProcessMessages();
    EXPECT_TRUE(boxes.Texts.empty()) << boxes.All();
    std::string found;
    // Lists every regular file under the destination with the leading "./" stripped, one per line.
    RunPeer("cd '" + FHost + "/" + out + "' && find . -type f | sed 's|^\\./||'", &found);
    std::set<std::string> written;
    std::istringstream in(found);
    for (std::string l; std::getline(in, l);)
      if (!l.empty()) written.insert(l);
    // Equal sets mean no file below "a" was missed and nothing beside it was written.
    EXPECT_EQ(written, below);
    for (const std::string& n : below)
      EXPECT_EQ(RunPeer("cd '" + FHost + "' && cmp src/" + n + " " + out + "/" + n), 0) << n;
    // Closed so that the next Open starts with no archive held.
    Form->CloseArchiveClick(nullptr);
    Application->ProcessMessages();
  }
  Form->SetExplorerStyle(false);
}

}  // namespace
