// Extractions through the Extract dialog where some entries cannot come out:
// damaged or cut-short Zip entries and protected ARJ and BH entries whose password is refused. Each such entry is
// logged with its reason, the others come out, and the run ends with a box
// that counts exactly the entries not extracted.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/mainform.h"
#include "app/operation.h"
#include "app/settings.h"
#include "archive/core/arcerrors.h"
#include "archive/formats/bh/bhwriter.h"
#include "archive/formats/bh/unbh.h"
#include "dialogs/extractform.h"
#include "dialogs/msgform.h"
#include "dialogs/passwordform.h"
#include "framework/core/classes.h"
#include "framework/core/sysutils.h"
#include "framework/ui/testdriver.h"
#include "tests/app/bhpassword.h"
#include "tests/app/mainform_fixture.h"
#include "tests/app/modalboxes.h"
#include "tests/support/testsupport.h"

using namespace morvtest;

namespace {

// Answers the password window: Answers in turn ("" with OK for an empty
// field, Cancel for "<cancel>"); the last answer holds for the rest.
struct TPasswordAnswers {
  TPasswordAnswers(TMainForm* Form, std::vector<std::string> Answers) : FAnswers(std::move(Answers)) {
    for (int i = 0; i < 12; ++i)
      Answer.Then([this, Form](HWND, TCustomForm* F) {
        if (!F || F != Form->PasswordForm1) return false;
        const std::string& a = FAnswers[std::min(size_t(Asked), FAnswers.size() - 1)];
        ++Asked;
        if (a == "<cancel>") {
          UiDriver::Click(Form->PasswordForm1->CancelButt);
        } else {
          UiDriver::SetValue(Form->PasswordForm1->Password, a);
          UiDriver::Click(Form->PasswordForm1->OKButt);
        }
        return true;
      });
  }
  UiDriver::TModalAnswerer Answer;
  int Asked = 0;

 private:
  std::vector<std::string> FAnswers;
};

class ExtractFailuresTest : public TMainFormFixture {
 protected:
  void BeforeShow() override { ResetExtractSettings(1); }
  void SetUp() override {
    TMainFormFixture::SetUp();
    if (IsSkipped()) return;
    ASSERT_EQ(RunPeer("cd '" + FHost + "' && mkdir -p src && cd src && seq 1 4000 > good.txt && seq 7 9000 > bad.txt"
                      " && seq 3 500 > short.txt && echo new > ro.txt && echo plain > plain.txt"
                      " && seq 1 2000 > secret.txt && seq 9 700 > hidden.txt"),
              0);
  }
  void TearDown() override {
    RunPeer("chmod -R u+w '" + FHost + "' 2>/dev/null");
    TMainFormFixture::TearDown();
  }
  std::string Log() { return OperationLog()->Text(); }
  bool Same(const std::string& A, const std::string& B) {
    return RunPeer("cd '" + FHost + "' && cmp -s '" + A + "' '" + B + "'") == 0;
  }
};

// A damaged entry and one shorter than its stated size (whose older file
// stays) each fail alone, with their reasons; the sound entries come out
// and the box counts the two.
TEST_F(ExtractFailuresTest, ZipEntriesThatFailAreLoggedAndCounted) {
  if (!HavePeer("unzip")) GTEST_SKIP() << "no unzip";
  // bad.txt's deflated data is overwritten in its middle; short.txt is
  // stored and says it holds 1000 bytes more than it does.
  ASSERT_EQ(RunPeer("cd '" + FHost + "/src' && zip -q ../t.zip good.txt bad.txt ro.txt && zip -q -0 ../t.zip short.txt"
                    " && cd .. && python3 - <<'EOF'\n"
                    "import struct\n"
                    "d = bytearray(open('t.zip', 'rb').read())\n"
                    "def local(name):\n"
                    "    i = d.find(b'PK\\x03\\x04' )\n"
                    "    while i >= 0:\n"
                    "        n, e = struct.unpack_from('<HH', d, i + 26)\n"
                    "        if d[i + 30:i + 30 + n] == name: return i, n, e\n"
                    "        i = d.find(b'PK\\x03\\x04', i + 4)\n"
                    "i, n, e = local(b'bad.txt')\n"
                    "size = struct.unpack_from('<I', d, i + 18)[0]\n"
                    "start = i + 30 + n + e + size // 3\n"
                    "d[start:start + 40] = bytes((b ^ 0x5A) for b in d[start:start + 40])\n"
                    "i, n, e = local(b'short.txt')\n"
                    "real = struct.unpack_from('<I', d, i + 22)[0]\n"
                    "struct.pack_into('<I', d, i + 22, real + 1000)\n"
                    "c = d.find(b'PK\\x01\\x02')\n"
                    "while c >= 0:\n"
                    "    n = struct.unpack_from('<H', d, c + 28)[0]\n"
                    "    if d[c + 46:c + 46 + n] == b'short.txt': struct.pack_into('<I', d, c + 24, real + 1000)\n"
                    "    c = d.find(b'PK\\x01\\x02', c + 4)\n"
                    "open('t.zip', 'wb').write(d)\n"
                    "EOF"),
            0);
  std::string peer;
  EXPECT_NE(RunPeer("cd '" + FHost + "' && unzip -tq t.zip", &peer), 0) << "the peer finds the damage: " << peer;
  // An older short.txt is there already.
  ASSERT_EQ(RunPeer("cd '" + FHost + "' && mkdir -p out && echo old > out/short.txt"), 0);

  Open(FDir + "\\t.zip");
  TBoxes boxes(mrYes);
  ExtractAllTo(Form.get(), FDir + "\\out");
  const std::string log = Log();
  SCOPED_TRACE(log);
  ASSERT_EQ(boxes.Count("could not be extracted"), 1) << ::testing::PrintToString(boxes.Texts);
  EXPECT_NE(boxes.Texts.back().find("2 file(s) could not be extracted"), std::string::npos) << boxes.Texts.back();
  EXPECT_TRUE(Same("out/good.txt", "src/good.txt"));
  EXPECT_TRUE(Same("out/ro.txt", "src/ro.txt"));
  EXPECT_FALSE(FileExists(FDir + "\\out\\bad.txt"));
  EXPECT_EQ(RunPeer("cd '" + FHost + "' && grep -qx old out/short.txt"), 0);
  EXPECT_NE(log.find("bad.txt: not extracted -- "), std::string::npos);
  // The older file of the name is said to be the older one.
  EXPECT_NE(log.find("short.txt: not extracted -- Entry data shorter than its stated size; the file already there "
                     "was kept as it was"),
            std::string::npos);
  EXPECT_EQ(log.find("good.txt: not extracted"), std::string::npos);
  EXPECT_TRUE(Form->Enabled());
}

// A cabinet (gcab, no compression) with one damaged byte in the data of
// t2.txt: t1.txt comes out whole; t2.txt and the two files behind it, which
// the cabinet library never reaches, are each named in the log with the
// reason and counted, as cabextract counts them, and none is left behind.
TEST_F(ExtractFailuresTest, ADamagedCabinetNamesEveryFileNotWritten) {
  if (!HavePeer("gcab") || !HavePeer("cabextract")) GTEST_SKIP() << "no gcab or cabextract";
  ASSERT_EQ(RunPeer("cd '" + FHost + "' && mkdir cab && cd cab && seq 1 300 > t1.txt && seq 1 30000 > t2.txt && "
                    "seq 5 900 > t3.txt && head -c 3000 /dev/urandom > r4.bin && "
                    "gcab -c -n ../bad.cab t1.txt t2.txt t3.txt r4.bin && cd .. && python3 -c \""
                    "d = bytearray(open('bad.cab', 'rb').read())\n"
                    "d[d.index(b'\\n25000\\n') + 2] ^= 0x01\n"
                    "open('bad.cab', 'wb').write(d)\""),
            0);
  std::string peer;
  EXPECT_NE(RunPeer("cd '" + FHost + "' && cabextract -t bad.cab", &peer), 0) << peer;
  EXPECT_NE(peer.find("errors in processing 3 file(s)"), std::string::npos) << peer;

  Open(FDir + "\\bad.cab");
  TBoxes boxes(mrOk);
  ExtractAllTo(Form.get(), FDir + "\\out");
  const std::string log = Log();
  SCOPED_TRACE(log);
  EXPECT_EQ(boxes.All(), "Some files could not be extracted (3 error(s)).\rSee View Last Output for the reasons.|");
  std::string written;
  RunPeer("cd '" + FHost + "/out' && find . -type f", &written);
  EXPECT_EQ(written, "./t1.txt\n");
  EXPECT_TRUE(Same("out/t1.txt", "cab/t1.txt"));
  // The damaged file fails its check (cabextract: checksum error); those the
  // library never reached are told by what stopped it there.
  EXPECT_NE(log.find("--> " + ArcMessage(errCrcCheck)), std::string::npos);
  EXPECT_EQ(log.find(ArcMessage(errSizeDiffers)), std::string::npos);
  for (const char* name : {"t3.txt", "r4.bin"})
    EXPECT_NE(log.find(std::string(name) + ": " + ArcMessage(errBadBlock) +
                       ": the cabinet library stopped before this file, at t2.txt"),
              std::string::npos)
        << name;
  EXPECT_NE(log.find(" Warning: 3 error(s) in the extraction from bad.cab"), std::string::npos);
}

// Refusing the password of a garbled ARJ entry (Cancel, or OK on an empty
// field) gives up that entry only: the plain one still comes out and the
// count is one. The right password brings out both.
TEST_F(ExtractFailuresTest, RefusedArjPasswordFailsOnlyTheGarbledEntry) {
  if (!HavePeer("arj")) GTEST_SKIP() << "no arj";
  ASSERT_EQ(RunPeer("cd '" + FHost + "/src' && arj a -gsecret ../g.arj secret.txt > /dev/null"
                    " && arj a ../g.arj plain.txt > /dev/null"),
            0);
  struct Case {
    const char* What;
    std::vector<std::string> Answers;
    int Failed;  // 0: no box
  } cases[] = {
      {"cancel", {"<cancel>"}, 1},
      {"empty", {""}, 1},
      {"right", {"secret"}, 0},
  };
  int run = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    const std::string out = "arj" + std::to_string(++run);
    Open(FDir + "\\g.arj");
    TBoxes boxes;
    TPasswordAnswers passwords(Form.get(), c.Answers);
    ExtractAllTo(Form.get(), FDir + "\\" + out);
    EXPECT_EQ(passwords.Asked, 1);
    EXPECT_TRUE(Same(out + "/plain.txt", "src/plain.txt"));
    EXPECT_EQ(FileExists(FDir + "\\" + out + "\\secret.txt"), c.Failed == 0);
    if (c.Failed == 0) {
      EXPECT_TRUE(Same(out + "/secret.txt", "src/secret.txt"));
      EXPECT_TRUE(boxes.Texts.empty()) << boxes.Texts[0];
    } else {
      ASSERT_EQ(boxes.Texts.size(), 1u) << ::testing::PrintToString(boxes.Texts);
      EXPECT_NE(boxes.Texts[0].find("(1 error(s))"), std::string::npos) << boxes.Texts[0];
      EXPECT_NE(Log().find("Password protected"), std::string::npos) << Log();
    }
  }
}

// p.bh in Dir: secret.txt and hidden.txt enciphered with "secret" around
// plain.txt, made again until the check bytes refuse "wrong" (one archive in
// 256 would let it through to a CRC error instead).
bool MakeBh(const std::string& Dir) {
  const std::string archive = Dir + "\\p.bh";
  for (int attempt = 0; attempt < 20; ++attempt) {
    DeleteFile(archive);
    for (const char* name : {"secret.txt", "plain.txt", "hidden.txt"}) {
      TBh writer(nullptr);
      if (std::string(name) != "plain.txt") writer.Password = "secret";
      writer.SetArchiveFile(archive);
      writer.SetDefaultDir(Dir + "\\src");
      writer.StoredDirNames = TStoredDirNames::sdNone;
      writer.Switch = TSwitch::swAdd;
      writer.FileSpec()->Add(Dir + "\\src\\" + name);
      if (writer.Compress() != 1) return false;
    }
    if (BhRefusesWrong(archive, Dir + "\\scratch" + std::to_string(attempt))) return true;
  }
  return false;
}

// Wrong BH passwords, or a declined question, fail the enciphered entries
// one by one: the plain one comes out and the count is the number left
// behind.
TEST_F(ExtractFailuresTest, RefusedBhPasswordsFailOnlyTheEncipheredEntries) {
  ASSERT_TRUE(MakeBh(FDir));
  struct Case {
    const char* What;
    std::vector<std::string> Answers;
    int Asked;
  } cases[] = {
      // Three tries for each enciphered entry.
      {"wrong", {"wrong"}, 6},
      // Declined once: the next entry is not asked about.
      {"cancel", {"<cancel>"}, 1},
  };
  int run = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    const std::string out = "bh" + std::to_string(++run);
    Open(FDir + "\\p.bh");
    TBoxes boxes;
    TPasswordAnswers passwords(Form.get(), c.Answers);
    ExtractAllTo(Form.get(), FDir + "\\" + out);
    EXPECT_EQ(passwords.Asked, c.Asked);
    EXPECT_TRUE(Same(out + "/plain.txt", "src/plain.txt"));
    EXPECT_FALSE(FileExists(FDir + "\\" + out + "\\secret.txt"));
    EXPECT_FALSE(FileExists(FDir + "\\" + out + "\\hidden.txt"));
    ASSERT_GE(boxes.Texts.size(), 1u);
    EXPECT_EQ(boxes.Count("could not be extracted"), 1) << ::testing::PrintToString(boxes.Texts);
    EXPECT_NE(boxes.Texts.back().find("(2 error(s))"), std::string::npos) << boxes.Texts.back();
  }
}

// Test on the same BH archive: the log window is up while the test runs, a
// wrong password is boxed and its reason logged, and the run counts it.
TEST_F(ExtractFailuresTest, TestBoxesAWrongPasswordAndLogsItsReason) {
  ASSERT_TRUE(MakeBh(FDir));
  Open(FDir + "\\p.bh");
  MsgForm()->Close();
  Application->ProcessMessages();
  bool logShown = false;
  UiDriver::TModalAnswerer watch(10);
  watch.Then(
      [&](HWND, TCustomForm*) {
        if (!Form->FTestRunning) return false;
        logShown = MsgForm()->Visible();
        return true;
      },
      false);
  TBoxes boxes;
  TPasswordAnswers passwords(Form.get(), {"wrong"});
  Form->TestClick(nullptr);
  Application->ProcessMessages();
  EXPECT_TRUE(logShown) << "the log came up only after the test";
  EXPECT_GE(boxes.Count("Error: The password is incorrect."), 1) << ::testing::PrintToString(boxes.Texts);
  // The protected entry fails with its reason under its result line; the
  // unprotected one is still tested.
  const std::string log = Log();
  const size_t secret = log.find("Testing file: secret.txt");
  ASSERT_NE(secret, std::string::npos) << log;
  // Its result is its reason, not a CRC error as well.
  const size_t reason = log.find("--> Invalid password", secret);
  ASSERT_NE(reason, std::string::npos) << log;
  EXPECT_EQ(log.find("CRC ERROR"), std::string::npos) << log;
  EXPECT_EQ(log.find("Testing file:", secret + 1) > reason, true) << log;
  EXPECT_NE(log.find("Testing file: plain.txt"), std::string::npos) << log;
  EXPECT_NE(Log().find("error(s) found"), std::string::npos) << Log();
  MsgForm()->Close();
}

}  // namespace

// A folder that cannot be made (here below a file) is said in a box and in
// View Last Output, for a Zip and for a reader format alike; nothing is
// written and the dialog stays for another folder.
TEST_F(ExtractFailuresTest, FolderThatCannotBeMadeIsTold) {
  if (!HavePeer("zip")) GTEST_SKIP() << "no zip";
  ASSERT_EQ(RunPeer("cd '" + FHost + "/src' && zip -q ../t.zip good.txt plain.txt && tar cf ../t.tar good.txt plain.txt"),
            0);
  for (const char* archive : {"t.zip", "t.tar"}) {
    SCOPED_TRACE(archive);
    Open(FDir + "\\" + archive);
    const std::string target = FDir + "\\src\\plain.txt\\out";
    TBoxes boxes;
    ExtractAllTo(Form.get(), target);
    ASSERT_EQ(boxes.Texts.size(), 1u) << boxes.All();
    EXPECT_EQ(boxes.Texts[0], "Cannot extract to " + target + "\\: the folder does not exist and cannot be made.");
    EXPECT_NE(Log().find("Cannot extract to " + target), std::string::npos) << Log();
    EXPECT_TRUE(Form->ExtractForm->Visible());
    EXPECT_FALSE(DirectoryExists(target));
    EXPECT_EQ(RunPeer("cd '" + FHost + "' && test -z \"$(find . -newer t.tar ! -name t.tar)\""), 0);
    Form->ExtractForm->Close();
    Application->ProcessMessages();
  }
}
