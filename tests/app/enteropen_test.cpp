// Enter on an entry as the keyboard delivers it: the key goes through the
// message loop, which turns it into a character as well. Opening the entry
// must take the key as the command it is, never as a key that interrupts the
// extraction it starts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/mainform.h"
#include "app/settings.h"
#include "app/shellrun.h"
#include "framework/core/sysutils.h"
#include "tests/app/mainform_fixture.h"
#include "tests/app/modalboxes.h"

using namespace morvtest;

namespace {

class EnterOpensEntryTest : public TMainFormFixture {
 protected:
  void SetUp() override {
    TMainFormFixture::SetUp();
    if (IsSkipped()) return;
    FSavedWeb = AsWebPage;
    AsWebPage = 0;
    Temp = FDir + "\\tmp\\";
    ForceDirectories(FDir + "\\tmp");
    ShellOpenHandler = [this](const std::string& File, const std::string&, const std::string&, int) {
      Opened.push_back(File);
      return true;
    };
    ASSERT_EQ(RunPeer("cd '" + FHost + "' && mkdir -p src && cd src && seq 1 200000 > notes.txt && echo x > a.txt"), 0);
  }
  void TearDown() override {
    ShellOpenHandler = nullptr;
    AsWebPage = FSavedWeb;
    TMainFormFixture::TearDown();
  }
  int RowOf(const std::string& Name) {
    for (int r = 0; r < FileCount; ++r)
      if (AnsiLowerCase(FileTable[size_t(r)].Name) == Name) return r;
    return -1;
  }
  // Enter pressed and let go on the row, through the message loop.
  void TypeEnterOn(int Row) {
    SelectOnlyRow(Form.get(), Row);
    ::SetFocus(Form->FileList->Handle());
    PostMessageW(Form->FileList->Handle(), WM_KEYDOWN, VK_RETURN, 0x001C0001);
    PostMessageW(Form->FileList->Handle(), WM_KEYUP, VK_RETURN, 0xC01C0001);
    Application->ProcessMessages();
  }
  std::vector<std::string> Opened;
  uint8_t FSavedWeb = 0;
};

TEST_F(EnterOpensEntryTest, EnterOpensTheEntryWithoutAskingToInterrupt) {
  struct TCase {
    const char* Archive;
    const char* Make;  // run in src/
  };
  const TCase cases[] = {
      {"t.tar", "tar cf ../t.tar notes.txt a.txt"},
      {"t.zip", "zip -q ../t.zip notes.txt a.txt"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Archive);
    ASSERT_EQ(RunPeer("cd '" + FHost + "/src' && " + c.Make), 0);
    Open(FDir + "\\" + c.Archive);
    const int row = RowOf("notes.txt");
    ASSERT_GE(row, 0);
    Opened.clear();
    TBoxes boxes(mrNo);
    TypeEnterOn(row);
    EXPECT_TRUE(boxes.Texts.empty()) << boxes.Texts.front();
    ASSERT_EQ(Opened.size(), 1u);
    EXPECT_EQ(Opened[0], FDir + "\\tmp\\notes.txt");
    EXPECT_TRUE(FileExists(FDir + "\\tmp\\notes.txt"));
    EXPECT_EQ(GetFileSize64(FDir + "\\tmp\\notes.txt"), GetFileSize64(FDir + "\\src\\notes.txt"));
    Form->CloseArchiveClick(nullptr);
  }
}

}  // namespace
