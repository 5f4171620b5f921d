// Entry names stored in UTF-8: tars of today (GNU and pax headers) write
// their names so. The window lists them under their characters and the
// Extract dialog writes each file under its real name, also one whose
// characters the ANSI code page lacks.
#include <gtest/gtest.h>

#include <string>

#include "app/mainform.h"
#include "app/settings.h"
#include "framework/core/sysutils.h"
#include "tests/app/mainform_fixture.h"
#include "tests/app/modalboxes.h"

using namespace morvtest;

namespace {

class EntryNamesTest : public TMainFormFixture {
 protected:
  void BeforeShow() override { ResetExtractSettings(); }
  bool Listed(const std::string& AnsiName) {
    for (int r = 0; r < FileCount; ++r)
      if (FileTable[size_t(r)].Name == AnsiName) return true;
    return false;
  }
};

}  // namespace

TEST_F(EntryNamesTest, Utf8TarNamesAreListedAndWrittenUnderTheirCharacters) {
  struct TCase {
    const char* Format;  // Python's tarfile format
  };
  const TCase cases[] = {{"GNU_FORMAT"}, {"PAX_FORMAT"}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Format);
    const std::string host = FHost + "/" + c.Format;
    // "café.txt" (é is in the ANSI code page) and "Привет.txt" (none is).
    ASSERT_EQ(RunPeer("mkdir -p '" + host + "' && cd '" + host + "' && python3 -c \"\nimport tarfile,io\n"
                      "t=tarfile.open('t.tar','w',format=tarfile." + c.Format + ",encoding='utf-8')\n"
                      "for n,d in [('caf\\u00e9.txt',b'latin'),('\\u041f\\u0440\\u0438\\u0432\\u0435\\u0442.txt',b'cyrillic')]:\n"
                      "  i=tarfile.TarInfo(n); i.size=len(d); t.addfile(i,io.BytesIO(d))\n"
                      "t.close()\n\""),
              0);
    Open(FDir + "\\" + c.Format + "\\t.tar");
    EXPECT_EQ(FileCount, 2);
    EXPECT_TRUE(Listed("caf\xE9.txt"));
    TBoxes boxes(mrOk);
    ExtractAllTo(Form.get(), FDir + "\\" + c.Format + "\\out");
    EXPECT_TRUE(boxes.Texts.empty()) << boxes.Texts.front();
    std::string out;
    ASSERT_EQ(RunPeer("cd '" + host + "/out' && for f in *; do printf '%s=' \"$f\"; cat \"$f\"; echo; done", &out), 0);
    EXPECT_EQ(out, "caf\xC3\xA9.txt=latin\n\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82.txt=cyrillic\n");
    Form->CloseArchiveClick(nullptr);
  }
}
