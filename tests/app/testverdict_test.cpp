// The verdict of Actions > Test counts every error the run told, and an
// entry the list cannot show is named when the archive opens.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/mainform.h"
#include "app/operation.h"
#include "dialogs/msgform.h"
#include "framework/core/sysutils.h"
#include "tests/app/mainform_fixture.h"
#include "tests/app/modalboxes.h"
#include "tests/support/testsupport.h"

using namespace morvtest;

namespace {

// "a.txt" and a file entry "./" holding 84 bytes, stored, written by
// Python's zipfile; Damage names the byte changed after it ("root": one of
// the "./" entry's data, "file": one of "a.txt"'s; its CRC then fails).
std::string CraftRootDataZip(const std::string& Folder, const std::string& Name, const std::string& Damage) {
  return "cd '" + Folder + "' && python3 - '" + Name + "' '" + Damage + "' <<'EOF'\n" + R"PY(import sys, zipfile
name, damage = sys.argv[1], sys.argv[2]
z = zipfile.ZipFile(name, 'w')
z.writestr('a.txt', 'hello\n')
z.writestr(zipfile.ZipInfo('._'), b'x' * 84)
z.close()
d = bytearray(open(name, 'rb').read()).replace(b'._', b'./')
if damage == 'root':
    d[d.find(b'./') + 12] ^= 0xFF
if damage == 'file':
    d[d.find(b'a.txt') + 5] ^= 0xFF
open(name, 'wb').write(d)
)PY" + "EOF";
}

class TestVerdict : public TMainFormFixture {
 protected:
  // Runs Test on the open archive; the log's lines, each followed by "|".
  std::string RunTest() {
    Form->TestClick(nullptr);
    Application->ProcessMessages();
    TStrings* log = OperationLog();
    std::string all;
    for (int i = 0; i < log->Count(); ++i) all += log->Strings(i) + "|";
    MsgForm()->Close();
    Application->ProcessMessages();
    return all;
  }
};

// Every error Test tells is counted in its verdict: the entry "./" that
// holds data (boxed), a bad CRC in it (logged), a bad CRC in a file; the
// open names the entry the list cannot show. "unzip -t" agrees on which of
// them are damaged.
TEST_F(TestVerdict, ZipErrorsToldAreCountedAndTheUnlistedEntryIsNamed) {
  struct TCase {
    const char* Name;
    const char* Damage;
    std::vector<std::string> Logged;
    int Errors;
  };
  const std::string bad = "Bad entry (a folder entry that holds data): .\\";
  const TCase cases[] = {
      {"root.zip", "none", {bad}, 1},
      {"rootcrc.zip", "root", {bad, "File fails CRC check: .\\"}, 1},
      {"filecrc.zip", "file", {bad, "File fails CRC check: a.txt"}, 2},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    ASSERT_EQ(RunPeer(CraftRootDataZip(FHost, c.Name, c.Damage)), 0);
    std::string peer;
    EXPECT_EQ(RunPeer("cd '" + FHost + "' && unzip -t " + c.Name, &peer) != 0, std::string(c.Damage) != "none")
        << peer;
    {
      TBoxes opened(mrOk);
      Open(FDir + "\\" + c.Name);
      Application->ProcessMessages();
      // The list shows "a.txt" alone; the open names what it left out.
      ASSERT_EQ(FileCount, 1);
      EXPECT_EQ(FileTable[0].Name, "a.txt");
      ASSERT_EQ(opened.Texts.size(), 1u) << opened.All();
      EXPECT_NE(opened.Texts[0].find("Bad entry (a folder entry that holds data), not listed: \".\\\""),
                std::string::npos)
          << opened.Texts[0];
    }

    TBoxes boxes(mrOk);
    const std::string log = RunTest();
    EXPECT_EQ(boxes.All(), "Error Msg: " + bad + "|") << log;
    for (const std::string& line : c.Logged) EXPECT_NE(log.find("|" + line + "|"), std::string::npos) << line << "\n" << log;
    EXPECT_NE(log.find("| Warning: " + std::to_string(c.Errors) + " error(s) found in the archive: " + c.Name + "|"),
              std::string::npos)
        << log;
    EXPECT_EQ(log.find("There were no errors"), std::string::npos) << log;
    Form->CloseArchiveClick(nullptr);
    Application->ProcessMessages();
  }
}

// An ARJ or LHA file cut inside its last entry's data: Test and Extract
// count the cut once, as the entry it cut, in the words the open box used,
// never as a CRC error as well; whole, it has no error. The peer fails the
// cut file too.
TEST_F(TestVerdict, ACutArjOrLhaIsOneError) {
  struct TCase {
    const char* Ext;
    const char* Make;  // run in src, writing ../whole.<ext>
    const char* PeerTest;
  } cases[] = {
      {"arj", "arj a -y ../whole.arj a.bin b.txt >/dev/null", "arj t"},
      {"lzh", "lha aq ../whole.lzh a.bin b.txt", "lhasa t"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Ext);
    if (!HavePeer(c.Ext == std::string("arj") ? "arj" : "lha")) GTEST_SKIP() << "peer not installed";
    const std::string whole = std::string("whole.") + c.Ext, cut = std::string("cut.") + c.Ext;
    // The last entry compresses, so the cut falls inside its packed data.
    ASSERT_EQ(RunPeer("cd '" + FHost + "' && rm -rf src && mkdir src && head -c 20000 /dev/urandom > src/a.bin && "
                      "seq 1 40000 > src/b.txt && cd src && " + c.Make + " && cd .. && s=$(stat -c %s " + whole +
                      ") && head -c $((s - 300)) " + whole + " > " + cut),
              0);
    std::string peer;
    EXPECT_NE(RunPeer("cd '" + FHost + "' && " + c.PeerTest + " " + cut, &peer), 0) << peer;
    const std::string told = "Unexpected end of file: the archive ends inside the data of b.txt";
    for (const std::string& file : {whole, cut}) {
      SCOPED_TRACE(file);
      TBoxes boxes(mrOk);
      Open(FDir + "\\" + file);
      const std::string log = RunTest();
      if (file == whole) {
        EXPECT_EQ(boxes.All(), "");
        EXPECT_NE(log.find("| There were no errors in the archive: " + file + "|"), std::string::npos) << log;
      } else {
        ASSERT_EQ(boxes.Texts.size(), 1u) << boxes.All();
        EXPECT_NE(boxes.Texts[0].find(told), std::string::npos) << boxes.Texts[0];
        // The cut entry's result is the cut, told once, not a CRC error too.
        EXPECT_NE(log.find("|Testing file: b.txt|" + std::string(16, ' ') + "--> " + told + "|"), std::string::npos)
            << log;
        EXPECT_EQ(log.find(told), log.rfind(told)) << log;
        EXPECT_EQ(log.find("CRC ERROR"), std::string::npos) << log;
        EXPECT_NE(log.find("| Warning: 1 error(s) found in the archive: " + file + "|"), std::string::npos) << log;
      }
      // Extract's log and closing box tell it alike: once, as the cut.
      ClearOperationLog();
      const std::string out = FDir + "\\out-" + file;
      boxes.Texts.clear();
      ExtractAllTo(Form.get(), out);
      FlushOperationLog();
      std::string extracted;
      for (int i = 0; i < OperationLog()->Count(); ++i) extracted += OperationLog()->Strings(i) + "|";
      EXPECT_EQ(extracted.find("CRC ERROR"), std::string::npos) << extracted;
      if (file == whole) {
        EXPECT_EQ(boxes.All(), "");
        EXPECT_EQ(extracted.find("error(s)"), std::string::npos) << extracted;
      } else {
        EXPECT_NE(extracted.find("|" + std::string(16, ' ') + "--> " + told + "|"), std::string::npos) << extracted;
        EXPECT_EQ(extracted.find(told), extracted.rfind(told)) << extracted;
        EXPECT_NE(extracted.find("| Warning: 1 error(s) in the extraction from " + file), std::string::npos)
            << extracted;
        EXPECT_NE(boxes.All().find("(1 error(s))"), std::string::npos) << boxes.All();
      }
      Form->CloseArchiveClick(nullptr);
      Application->ProcessMessages();
    }
  }
}

}  // namespace
