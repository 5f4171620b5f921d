// Entry names stored in UTF-8: tars of today (GNU and pax headers) write
// their names so. The window lists them under their characters and the
// Extract dialog writes each file under its real name, also one whose
// characters the ANSI code page lacks.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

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
  // The names the entry list shows, as its rows give them.
  std::vector<std::string> Shown() {
    std::vector<std::string> Names;
    const HWND List = HWND(Form->FileList->Handle());
    const int Rows = int(SendMessageA(List, LVM_GETITEMCOUNT, 0, 0));
    for (int r = 0; r < Rows; ++r) {
      char Text[260] = {};
      LVITEMA It = {};
      It.iSubItem = 0;
      It.pszText = Text;
      It.cchTextMax = sizeof Text;
      SendMessageA(List, LVM_GETITEMTEXTA, WPARAM(r), LPARAM(&It));
      Names.push_back(Text);
    }
    std::sort(Names.begin(), Names.end());
    return Names;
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

// Names of a Zip stored in UTF-8 and the Unicode names of a RAR: the list
// shows every character the ANSI code page has (a "_" only for one it
// lacks), and the Extract dialog writes each file under its real name.
TEST_F(EntryNamesTest, UnicodeZipAndRarNamesAreListedAndWrittenUnderTheirCharacters) {
  // "café.txt", "Привет.txt" and "déjà/ü€.txt" (€ and ü are in the ANSI
  // code page too).
  ASSERT_EQ(RunPeer("cd '" + FHost + "' && python3 -c \"\nimport zipfile\n"
                    "z=zipfile.ZipFile('u.zip','w')\n"
                    "for n,d in [('caf\\u00e9.txt',b'latin'),('\\u041f\\u0440\\u0438\\u0432\\u0435\\u0442.txt',b'cyrillic'),"
                    "('d\\u00e9j\\u00e0/\\u00fc\\u20ac.txt',b'deep')]:\n"
                    "  z.writestr(n,d)\n"
                    "z.close()\n\""),
            0);
  Open(FDir + "\\u.zip");
  EXPECT_EQ(Shown(), (std::vector<std::string>{"______.txt", "caf\xE9.txt", "\xFC\x80.txt"}));
  {
    TBoxes boxes(mrOk);
    ExtractAllTo(Form.get(), FDir + "\\zip");
    EXPECT_TRUE(boxes.Texts.empty()) << boxes.Texts.front();
  }
  std::string out;
  ASSERT_EQ(RunPeer("cd '" + FHost + "/zip' && find . -type f | LC_ALL=C sort | while read f; do printf '%s=' \"$f\"; cat \"$f\"; echo; done", &out), 0);
  EXPECT_EQ(out, "./caf\xC3\xA9.txt=latin\n./d\xC3\xA9j\xC3\xA0/\xC3\xBC\xE2\x82\xAC.txt=deep\n"
                 "./\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82.txt=cyrillic\n");
  Form->CloseArchiveClick(nullptr);

  // The third entry of this RAR has the Unicode name "тест.txt".
  ASSERT_EQ(RunPeer("cp '" + HostPath(SharedPath("fixtures/rar/sharpcompress/Rar.none.rar")) + "' '" + FHost + "/u.rar'"), 0);
  Open(FDir + "\\u.rar");
  EXPECT_EQ(Shown(), (std::vector<std::string>{"____.txt", "test.exe", "test.jpg"}));
  {
    TBoxes boxes(mrOk);
    ExtractAllTo(Form.get(), FDir + "\\rar");
    EXPECT_TRUE(boxes.Texts.empty()) << boxes.Texts.front();
  }
  ASSERT_EQ(RunPeer("cd '" + FHost + "/rar' && find . -type f -printf '%p %s\\n' | LC_ALL=C sort", &out), 0);
  EXPECT_EQ(out, "./exe/test.exe 45056\n./jpg/test.jpg 40372\n./\xD1\x82\xD0\xB5\xD1\x81\xD1\x82.txt 15498\n");
  Form->CloseArchiveClick(nullptr);
}
