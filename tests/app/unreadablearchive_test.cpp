// A file that no reader can open is refused by the window with the type its
// extension promises, not as a Zip file that it never claimed to be, in a
// box that names the file.
#include <gtest/gtest.h>

#include <string>

#include "app/mainform.h"
#include "framework/core/sysutils.h"
#include "tests/app/mainform_fixture.h"
#include "tests/app/modalboxes.h"
#include "tests/support/testsupport.h"

using namespace morvtest;

namespace {

class UnreadableArchiveTest : public TMainFormFixture {};

TEST_F(UnreadableArchiveTest, RefusalNamesTheTypeOfTheExtension) {
  const struct {
    const char* Name;
    const char* Kind;
  } cases[] = {
      {"bad.arj", "ARJ"}, {"bad.lzh", "LHA"}, {"bad.cab", "CAB"}, {"bad.rar", "RAR"},
      {"bad.gz", "GZIP"}, {"bad.Z", "GZIP (.Z)"}, {"bad.tgz", "TGZ (gzipped TAR)"}, {"bad.unknown", nullptr},
  };
  std::string junk;
  for (int i = 0; i < 40; ++i) junk += "this is no archive of any kind, only text\r\n";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::string name = FDir + "\\" + c.Name;
    WriteFile(name, junk);
    TBoxes boxes(mrOk);
    EXPECT_FALSE(Form->OpenArchiveFile(name));
    Application->ProcessMessages();
    ASSERT_EQ(boxes.Texts.size(), 1u);
    const std::string& text = boxes.Texts[0];
    EXPECT_EQ(text.rfind(name + "\r\r", 0), 0u) << text;
    if (c.Kind) {
      EXPECT_NE(text.find("not appear to be a readable " + std::string(c.Kind) + " archive"), std::string::npos)
          << text;
      EXPECT_EQ(text.find("Zip"), std::string::npos) << text;
    } else {
      EXPECT_NE(text.find("It does not appear to be a Zip file"), std::string::npos) << text;
    }
  }
}

}  // namespace
