// The extract dialog driven as a user drives it, its results compared with
// what the peers put in.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "app/addactions.h"
#include "app/mainform.h"
#include "app/operation.h"
#include "app/settings.h"
#include "app/zipaccess.h"
#include "archive/core/arcutil.h"
#include "controls/views/placement.h"
#include "dialogs/extractform.h"
#include "dialogs/msgform.h"
#include "dialogs/passwordform.h"
#include "framework/core/sysutils.h"
#include "framework/ui/registry.h"
#include "framework/ui/testdriver.h"
#include "framework/ui/winapi.h"
#include "tests/app/filesums.h"
#include "tests/app/mainform_fixture.h"
#include "tests/app/modalboxes.h"
#include "tests/support/testsupport.h"

using namespace morvtest;

namespace {

std::vector<std::string> SplitWords(const std::string& Text) {
  std::vector<std::string> words;
  size_t start = 0;
  while (start < Text.size()) {
    size_t end = Text.find(' ', start);
    if (end == std::string::npos) end = Text.size();
    if (end > start) words.push_back(Text.substr(start, end - start));
    start = end + 1;
  }
  return words;
}

class ExtractTest : public TMainFormFixture {
 protected:
  void BeforeShow() override { ResetExtractSettings(); }
  void SetUp() override {
    TMainFormFixture::SetUp();
    if (IsSkipped()) return;
    ASSERT_EQ(RunPeer("cd '" + FHost + "' && mkdir -p src/a/b && cd src && head -c 70000 /dev/urandom > a/b/c.bin"
                      " && seq 1 3000 > d.txt && echo small > e.txt"),
              0);
  }
  // Shows the dialog, lets Setup fill it in, clicks Extract.
  void Extract(const std::function<void(TExtractForm*)>& Setup) {
    Form->ExtractButtonClick(nullptr);
    Application->ProcessMessages();
    TExtractForm* d = Form->ExtractForm;
    ASSERT_NE(d, nullptr);
    ASSERT_TRUE(d->Visible());
    Setup(d);
    UiDriver::Click(d->ExtractButt);
    Application->ProcessMessages();
    EXPECT_FALSE(d->Visible());
    EXPECT_TRUE(Form->Enabled());
  }
  // The operation log, line by line.
  static std::vector<std::string> LogLines() {
    std::vector<std::string> lines;
    std::string text = OperationLog()->Text();
    size_t start = 0;
    while (start < text.size()) {
      size_t end = text.find('\n', start);
      if (end == std::string::npos) end = text.size();
      std::string line = text.substr(start, end - start);
      if (!line.empty() && line.back() == '\r') line.pop_back();
      lines.push_back(line);
      start = end + 1;
    }
    return lines;
  }
};

struct PeerArchive {
  const char* Peers;   // the tools that write and read it, space-separated
  const char* Name;    // the archive in the test folder
  const char* Make;    // run in src/; or a shared fixture's path below fixtures/
  const char* Unpack;  // the peer's own extraction into peer/, run in the test folder
  const char* Differ;  // diff options for what is known to come out otherwise
};

// Every format comes out as the peer's own extraction of the same archive
// does, empty folders too, below a folder chain that did not exist.
TEST_F(ExtractTest, PeerArchivesComeOutAsTheyWentIn) {
  const PeerArchive cases[] = {
      {"zip unzip", "t.zip", "zip -q -r ../t.zip a d.txt e.txt", "unzip -q t.zip -d peer", ""},
      {"tar", "t.tar", "mkdir -p none/deeper && tar cf ../t.tar a d.txt e.txt none", "tar xf t.tar -C peer", ""},
      {"tar gzip", "t.tgz", "mkdir -p none/deeper && tar czf ../t.tgz a d.txt none", "tar xzf t.tgz -C peer", ""},
      {"gzip", "d.txt.gz", "gzip -c d.txt > ../d.txt.gz", "gzip -dc d.txt.gz > peer/d.txt", ""},
      {"lha", "t.lzh", "lha aq ../t.lzh a/b/c.bin d.txt e.txt", "cd peer && lha xq ../t.lzh", ""},
      {"arj", "t.arj", "arj a -r ../t.arj a/b/c.bin d.txt e.txt >/dev/null", "cd peer && arj x -y ../t.arj >/dev/null", ""},
      {"gcab cabextract", "t.cab", "gcab -c -n ../t.cab d.txt e.txt", "cabextract -q -d peer t.cab", ""},
      {"arc", "t.arc", "arc a ../t.arc d.txt e.txt >/dev/null", "cd peer && arc x ../t.arc >/dev/null", ""},
      // The empty folder entries come out as folders; the Cyrillic name is
      // written under its own characters.
      {"unar", "t.rar", "fixtures/rar/sharpcompress/Rar.none.rar", "unar -q -D -o peer t.rar", ""},
  };
  TMissingPeers missing;
  for (const PeerArchive& c : cases) {
    SCOPED_TRACE(c.Name);
    bool have = true;
    for (const std::string& p : SplitWords(c.Peers)) have = missing.Have(p) && have;
    if (!have) continue;
    const std::string make = c.Make;
    if (make.rfind("fixtures/", 0) == 0) {
      ASSERT_EQ(RunPeer("cp '" + std::string(MORV_SHARED_DIR) + "/" + make + "' '" + FHost + "/" + c.Name + "'"), 0);
    } else {
      ASSERT_EQ(RunPeer("cd '" + FHost + "/src' && " + make), 0);
    }
    ASSERT_EQ(RunPeer("cd '" + FHost + "' && rm -rf peer && mkdir peer && " + c.Unpack), 0);
    Open(FDir + "\\" + c.Name);
    const std::string out = FDir + "\\out\\" + c.Name + "\\x\\y";
    Extract([&](TExtractForm* d) { UiDriver::SetValue(d->Destination, out); });
    std::string diff;
    EXPECT_EQ(RunPeer("cd '" + FHost + "' && diff -r " + c.Differ + " peer '" + HostPath(out) + "'", &diff), 0) << diff;
    EXPECT_EQ(Extract1, AnsiLowerCase(out));
  }
  // The dialog, filled in, for people to look at.
  Form->ExtractButtonClick(nullptr);
  Application->ProcessMessages();
  UiDriver::SetValue(Form->ExtractForm->Destination, "C:\\a\\b\\c");
  SaveWindowShot(Form->ExtractForm->Handle(), LocalPath(std::string(MORV_BINARY_DIR) + "/extract-dialog.bmp"));
  Form->ExtractForm->Close();
  if (missing.Any()) GTEST_SKIP() << missing.Text();
}

std::string SharedFixture(const std::string& Name) {
  return LocalPath(std::string(MORV_SHARED_DIR) + "/fixtures/" + Name);
}

// An entry the reader cannot write is logged with the reason it gave, not
// as a CRC error; the run ends with a warning line and a box that says so,
// and leaves no file behind.
TEST_F(ExtractTest, FailedEntriesAreLoggedWithTheirReason) {
  TBoxes boxes(mrOk);
  Open(SharedFixture("ace/sharpcompress/Ace.method1.ace"));
  const std::string out = FDir + "\\m1";
  Extract([&](TExtractForm* d) { UiDriver::SetValue(d->Destination, out); });
  EXPECT_EQ(FilesBelow(HostPath(out)), "");
  const std::vector<std::string> lines = LogLines();
  ASSERT_FALSE(lines.empty());
  int failed = 0;
  for (const std::string& l : lines)
    if (l.rfind(std::string(16, ' ') + "--> ", 0) == 0) {
      ++failed;
      EXPECT_NE(l, std::string(16, ' ') + "--> CRC ERROR");
      EXPECT_NE(l, std::string(16, ' ') + "--> OK");
      EXPECT_GT(l.size(), 16u + 6u) << l;
    }
  EXPECT_EQ(failed, 3);
  EXPECT_EQ(lines.back(), " Warning: 3 error(s) in the extraction from Ace.method1.ace");
  ASSERT_EQ(boxes.Texts.size(), 1u);
  EXPECT_NE(boxes.Texts[0].find("could not be extracted (3 error(s))"), std::string::npos) << boxes.Texts[0];
}

// A garbled ARJ entry asks for its password through the password window: the
// right one extracts it; a wrong one is told, fails the operation and
// writes nothing.
TEST_F(ExtractTest, GarbledArjAsksForThePassword) {
  if (!HavePeer("arj")) GTEST_SKIP() << "no arj";
  ASSERT_EQ(RunPeer("cd '" + FHost + "/src' && arj a -gsecret ../g.arj d.txt >/dev/null"), 0);
  for (const std::string answer : {"secret", "wrong"}) {
    SCOPED_TRACE(answer);
    int asked = 0;
    PasswordPrompt = [&](const std::string&) {
      ++asked;
      return answer;
    };
    OperationFailed = 0;
    TBoxes boxes(mrOk);
    Open(FDir + "\\g.arj");
    const std::string out = FDir + "\\g-" + answer;
    Extract([&](TExtractForm* d) { UiDriver::SetValue(d->Destination, out); });
    PasswordPrompt = nullptr;
    EXPECT_GE(asked, 1);
    if (answer == "secret") {
      EXPECT_EQ(RunPeer("cmp '" + FHost + "/src/d.txt' '" + HostPath(out) + "/d.txt'"), 0);
      EXPECT_TRUE(boxes.Texts.empty());
      EXPECT_EQ(OperationFailed, 0);
    } else {
      EXPECT_EQ(FilesBelow(HostPath(out)), "");
      ASSERT_FALSE(boxes.Texts.empty());
      EXPECT_EQ(boxes.Texts[0], "Error: The password is incorrect.");
      EXPECT_EQ(OperationFailed, 1);
    }
  }
}

// Each line goes in at the end of the log, so that a job of many entries
// costs no more per line at its end than at its start, and no line is lost
// beyond the memo's usual 32,000 characters.
TEST_F(ExtractTest, LogKeepsEveryLineOfALongJob) {
  ClearOperationLog();
  const int count = 20000;
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < count; ++i) LogLine("Extracting: C:\\some\\folder\\file" + std::to_string(i) + ".txt");
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  const std::vector<std::string> lines = LogLines();
  ASSERT_EQ(lines.size(), size_t(count));
  EXPECT_EQ(lines.front(), "Extracting: C:\\some\\folder\\file0.txt");
  EXPECT_EQ(lines.back(), "Extracting: C:\\some\\folder\\file" + std::to_string(count - 1) + ".txt");
  // Quadratic cost would take minutes; the bound follows the machine's pace.
  EXPECT_LT(seconds, double(Patient(20000)) / 1000);
  ClearOperationLog();
}

TEST_F(ExtractTest, DialogStartsFromTheArchiveAndTheSelection) {
  ASSERT_EQ(RunPeer("cd '" + FHost + "/src' && zip -q -r ../pack.old.zip a d.txt e.txt"), 0);
  Open(FDir + "\\pack.old.zip");
  Form->ExtractButtonClick(nullptr);
  Application->ProcessMessages();
  TExtractForm* d = Form->ExtractForm;
  EXPECT_EQ(d->Destination->Text(), FDir + "\\pack");
  EXPECT_FALSE(d->SelectedFiles->Enabled());
  EXPECT_TRUE(d->AllFilesButt->Checked());
  EXPECT_FALSE(Form->Enabled());
  EXPECT_TRUE(d->SkipOlder->Enabled());
  EXPECT_TRUE(d->UseFolderNames->Checked());
  EXPECT_GT(d->TreeList->Items()->Count(), 2);
  d->Close();
  Application->ProcessMessages();
  EXPECT_TRUE(Form->Enabled());

  Form->SetRowSelected(0, true);
  Application->ProcessMessages();
  Form->ExtractButtonClick(nullptr);
  Application->ProcessMessages();
  EXPECT_TRUE(d->SelectedFiles->Enabled());
  EXPECT_TRUE(d->SelectedFiles->Checked());
  // An empty destination keeps the dialog open.
  UiDriver::SetValue(d->Destination, "");
  UiDriver::Click(d->ExtractButt);
  Application->ProcessMessages();
  EXPECT_TRUE(d->Visible());
  d->Close();
  Application->ProcessMessages();
}

// Entries named "..\x" or "C:\x" stay inside the chosen folder.
TEST_F(ExtractTest, HostileNamesStayInsideTheFolder) {
  ASSERT_EQ(RunPeer("python3 -c \"import zipfile\nz=zipfile.ZipFile('" + FHost +
                    "/evil.zip','w')\nz.writestr('../up.txt','u')\nz.writestr('C:/abs.txt','a')\n"
                    "z.writestr('ok.txt','o')\nz.close()\""),
            0);
  Open(FDir + "\\evil.zip");
  TBoxes boxes(mrOk);
  Extract([&](TExtractForm* d) { UiDriver::SetValue(d->Destination, FDir + "\\in"); });
  EXPECT_TRUE(FileExists(FDir + "\\in\\ok.txt"));
  EXPECT_FALSE(FileExists(FDir + "\\up.txt"));
  EXPECT_FALSE(FileExists("C:\\abs.txt"));
  std::string found;
  RunPeer("cd '" + FHost + "' && find . -name up.txt -o -name abs.txt | grep -v '^./in/'", &found);
  EXPECT_EQ(Trim(found), "");
}

TEST_F(ExtractTest, OverwriteQuestionAndAllAnswer) {
  ASSERT_EQ(RunPeer("cd '" + FHost + "/src' && zip -q ../t.zip d.txt e.txt && lha aq ../t.lzh d.txt e.txt"), 0);
  TMissingPeers missing;
  for (const char* name : {"t.zip", "t.lzh"}) {
    SCOPED_TRACE(name);
    if (std::string(name) == "t.lzh" && !missing.Have("lha")) continue;
    Open(FDir + "\\" + name);
    const std::string out = FDir + "\\ow-" + name;
    Extract([&](TExtractForm* d) { UiDriver::SetValue(d->Destination, out); });
    WriteFile(out + "\\d.txt", std::string("changed"));
    WriteFile(out + "\\e.txt", std::string("changed"));
    {
      TBoxes boxes(mrAll);
      Extract([&](TExtractForm* d) { UiDriver::SetValue(d->Destination, out); });
      ASSERT_EQ(boxes.Texts.size(), 1u);
      const std::string head = std::string(name) == "t.zip" ? "Confirm File Overwrite?" : "Confirm file Overwrite?";
      EXPECT_EQ(boxes.Texts[0].substr(0, head.size()), head);
      EXPECT_NE(boxes.Texts[0].find("7 bytes"), std::string::npos) << boxes.Texts[0];
    }
    std::string diff;
    EXPECT_EQ(RunPeer("cmp '" + FHost + "/src/d.txt' '" + HostPath(out) + "/d.txt' && cmp '" + FHost +
                          "/src/e.txt' '" + HostPath(out) + "/e.txt'",
                      &diff),
              0);
    // No: the file stays as it is.
    WriteFile(out + "\\d.txt", std::string("changed"));
    {
      TBoxes boxes(mrNo);
      Extract([&](TExtractForm* d) {
        UiDriver::SetValue(d->Destination, out);
        UiDriver::SetValue(d->FileSpec, "d.txt");
        UiDriver::Click(d->CFiles);
      });
      EXPECT_EQ(boxes.Texts.size(), 1u);
    }
    EXPECT_EQ(ReadFile(out + "\\d.txt").size(), 7u);
  }
  if (missing.Any()) GTEST_SKIP() << missing.Text();
}

TEST_F(ExtractTest, RecentDestinationsKeepOneLowerCaseCopyFirst) {
  ASSERT_EQ(RunPeer("cd '" + FHost + "/src' && zip -q ../t.zip e.txt"), 0);
  Open(FDir + "\\t.zip");
  Extract1 = "z1";
  Extract2 = "";
  Extract3 = "z3";
  TExtractForm::RememberDestination(FDir + "\\One");
  EXPECT_EQ(Extract1, AnsiLowerCase(FDir + "\\one"));
  EXPECT_EQ(Extract2, "z1");
  EXPECT_EQ(Extract3, "z3");
  TExtractForm::RememberDestination("z3");
  EXPECT_EQ(Extract1, "z3");
  EXPECT_EQ(Extract2, AnsiLowerCase(FDir + "\\one"));
  EXPECT_EQ(Extract3, "z1");
  EXPECT_EQ(Extract4, "");
  for (const char* d : {"p", "q", "r", "s"}) TExtractForm::RememberDestination(d);
  EXPECT_EQ(Extract1, "s");
  EXPECT_EQ(Extract5, "z3");
  // A mask matching nothing says so and extracts nothing.
  TBoxes boxes(mrOk);
  Extract([&](TExtractForm* d) {
    UiDriver::SetValue(d->Destination, FDir + "\\none");
    UiDriver::SetValue(d->FileSpec, "*.none");
    UiDriver::Click(d->CFiles);
  });
  ASSERT_EQ(boxes.Texts.size(), 1u);
  EXPECT_EQ(boxes.Texts[0], "No files in the open archive match the specified files.");
  EXPECT_EQ(Extract1, AnsiLowerCase(FDir + "\\none"));
}

// A folder row chosen in the Explorer style takes everything below it.
TEST_F(ExtractTest, SelectedFolderTakesEverythingBelowIt) {
  ASSERT_EQ(RunPeer("cd '" + FHost + "/src' && zip -q -r ../t.zip a d.txt"), 0);
  Form->SetExplorerStyle(true);
  Open(FDir + "\\t.zip");
  ASSERT_EQ(FileTable[0].Name, "a\\");
  Form->SetRowSelected(0, true);
  Application->ProcessMessages();
  int64_t total = 0;
  Form->ExtractButtonClick(nullptr);
  Application->ProcessMessages();
  const std::vector<std::string> specs = Form->ExtractForm->FileSpecs(&total);
  EXPECT_EQ(specs, std::vector<std::string>{RealNameSpec("a\\")});
  EXPECT_EQ(total, 70000);
  Form->ExtractForm->Close();
  Application->ProcessMessages();
  Extract([&](TExtractForm* d) { UiDriver::SetValue(d->Destination, FDir + "\\sel"); });
  std::string written;
  RunPeer("cd '" + FHost + "/sel' && find . -type f", &written);
  EXPECT_EQ(written, "./a/b/c.bin\n");
  EXPECT_EQ(RunPeer("cmp '" + FHost + "/src/a/b/c.bin' '" + FHost + "/sel/a/b/c.bin'"), 0);

  // Inside a folder the parent row is never an extract pattern, chosen or
  // matched.
  Form->ChangeFolder("a\\");
  ASSERT_EQ(FileTable[0].Name, "..\\");
  Form->SetRowSelected(-1, true);
  Form->ShowSelectionStatus();
  Application->ProcessMessages();
  Form->ExtractButtonClick(nullptr);
  Application->ProcessMessages();
  EXPECT_EQ(Form->ExtractForm->FileSpecs(nullptr), std::vector<std::string>{RealNameSpec("a\\b\\")});
  UiDriver::Click(Form->ExtractForm->CFiles);
  // "*" matches every name, the parent row's too; "*.*" matches no name
  // without a dot.
  UiDriver::SetValue(Form->ExtractForm->FileSpec, "*");
  EXPECT_EQ(Form->ExtractForm->FileSpecs(nullptr), std::vector<std::string>{RealNameSpec("a\\b\\")});
  UiDriver::SetValue(Form->ExtractForm->FileSpec, "*.*");
  EXPECT_EQ(Form->ExtractForm->FileSpecs(nullptr), std::vector<std::string>{});
  Form->ExtractForm->Close();
  Application->ProcessMessages();
  Form->SetExplorerStyle(false);
}

// The log names each entry and its result; a damaged entry is a CRC error.
TEST_F(ExtractTest, OperationLogShowsEachEntrysResult) {
  if (!HavePeer("lha")) GTEST_SKIP() << "no lha";
  ASSERT_EQ(RunPeer("cd '" + FHost + "/src' && lha aq ../bad.lzh d.txt e.txt && cd .. && python3 -c \"\n"
                    "b=bytearray(open('bad.lzh','rb').read())\nb[60]^=0x55\nopen('bad.lzh','wb').write(b)\""),
            0);
  Open(FDir + "\\bad.lzh");
  TBoxes boxes(mrOk);
  Extract([&](TExtractForm* d) { UiDriver::SetValue(d->Destination, FDir + "\\log"); });
  // Each result line keeps its 16 leading blanks.
  const std::string result(16, ' ');
  // The reader names each file by where it goes; the damage is told by the
  // entry's own result line, with the reason the reader gave.
  EXPECT_EQ(LogLines(), (std::vector<std::string>{"Extracting: " + FDir + "\\log\\d.txt", result + "--> Bad Huffman code",
                                                  "Extracting: " + FDir + "\\log\\e.txt", result + "--> OK",
                                                  " Warning: 1 error(s) in the extraction from bad.lzh"}));
  EXPECT_TRUE(Form->ViewLastOutput->Enabled());
  // The test's log: its head and tail around the same results (the damage
  // told once, by its reason, as Extract's log tells it), the empty lines
  // kept; the times are the run's own.
  Form->TestClick(nullptr);
  Application->ProcessMessages();
  std::vector<std::string> lines = LogLines();
  for (std::string& l : lines)
    if (l.find(" -- ") != std::string::npos) l = l.substr(0, l.find(" -- ") + 4) + "<time>";
  const std::string bar(37, '#');
  EXPECT_EQ(lines, (std::vector<std::string>{bar, " Testing archive: bad.lzh -- <time>", bar, "", "Testing file: d.txt",
                                             result + "--> Bad Huffman code",
                                             "Testing file: e.txt", result + "--> OK", "", bar,
                                             " Done -- <time>", " Warning: 1 error(s) found in the archive: bad.lzh"}));
  MsgForm()->Close();
  Application->ProcessMessages();
  // The log window, for people to look at.
  MsgForm()->Show();
  Application->ProcessMessages();
  SaveWindowShot(MsgForm()->Handle(), LocalPath(std::string(MORV_BINARY_DIR) + "/log-window.bmp"));
  MsgForm()->Close();
  Application->ProcessMessages();
}

// Presses the left button on the entry list once an operation runs.
UiDriver::TModalAnswerer::TStep ClickListWhileRunning(TMainForm* Form) {
  return [Form](HWND, TCustomForm*) {
    if (!Form->FZipRunning && !ExtractorRunning) return false;
    const HWND list = Form->FileList->Handle();
    PostMessageW(list, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(30, 40));
    PostMessageW(list, WM_LBUTTONUP, 0, MAKELPARAM(30, 40));
    return true;
  };
}

// A click on the list while an extraction runs asks whether to go on: No
// stops the run, Yes lets it finish. Zip and a reader's format alike.
TEST_F(ExtractTest, ClickOnTheListDuringAnExtractionOffersToInterrupt) {
  struct {
    const char *Peer, *Name, *Command;
  } cases[] = {
      {"zip", "big.zip", "zip -q -0 ../big.zip r.bin t.txt"},
      {"tar", "big.tar", "tar cf ../big.tar r.bin t.txt"},
  };
  ASSERT_EQ(RunPeer("cd '" + FHost + "' && mkdir -p big && cd big && head -c 40000000 /dev/urandom > r.bin"
                    " && yes 'a line of text, again and again' | head -c 40000000 > t.txt && md5sum r.bin t.txt > ../sums"),
            0);
  TMissingPeers missing;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    if (!missing.Have(c.Peer)) continue;
    ASSERT_EQ(RunPeer("cd '" + FHost + "/big' && " + c.Command), 0);
    Open(FDir + "\\" + c.Name);
    for (const int answer : {mrNo, mrYes}) {
      const std::string out = std::string(c.Name) + (answer == mrNo ? "-no" : "-yes");
      // The click selects a row: no row is chosen for the next run.
      Form->SetRowSelected(-1, false);
      Application->ProcessMessages();
      TBoxes boxes(answer);
      UiDriver::TModalAnswerer click;
      click.Then(ClickListWhileRunning(Form.get()), false);
      Extract([&](TExtractForm* d) { UiDriver::SetValue(d->Destination, FDir + "\\" + out); });
      ASSERT_TRUE(click.Done());
      EXPECT_EQ(boxes.Texts, std::vector<std::string>{"Archive Operation Interrupted. Continue?"});
      std::string check;
      const int same = RunPeer("cd '" + FHost + "/" + out + "' && md5sum -c --quiet ../sums", &check);
      if (answer == mrYes) {
        EXPECT_EQ(same, 0) << check;
      } else {
        // Stopped in the first entry: nothing whole came out, the second
        // entry was never begun.
        EXPECT_NE(same, 0) << "a stopped run left every file whole";
        EXPECT_FALSE(FileExists(FDir + "\\" + out + "\\t.txt"));
      }
      EXPECT_FALSE(Form->FZipRunning);
      EXPECT_EQ(ExtractorRunning, 0);
      RunPeer("rm -rf '" + FHost + "/" + out + "'");
    }
  }
  // Without a running operation a click asks nothing.
  {
    TBoxes boxes(mrNo);
    UiDriver::Click(Form->FileList);
    Application->ProcessMessages();
    EXPECT_TRUE(boxes.Texts.empty());
  }
  RunPeer("cd '" + FHost + "' && rm -rf big big.zip big.tar sums");
  if (missing.Any()) GTEST_SKIP() << missing.Text();
}

// A .gz holds one large entry: its extraction shows its progress, and a
// click in the list or Escape, once the bar has moved, offers to stop it;
// No stops it, and no file is left under the entry's name (nor a temporary
// one beside it).
TEST_F(ExtractTest, ALargeGzipsExtractionShowsProgressAndStopsLeavingNoFile) {
  // 512 MB of zeros: quick to make and small to keep, long enough to take
  // out that the run is still going when the bar first moves.
  ASSERT_EQ(RunPeer("cd '" + FHost + "' && python3 -c \"import zlib\n"
                    "c = zlib.compressobj(1, zlib.DEFLATED, 31)\nz = bytes(1 << 20)\nf = open('big.gz', 'wb')\n"
                    "for i in range(512): f.write(c.compress(z))\nf.write(c.flush())\""),
            0);
  Open(FDir + "\\big.gz");
  ASSERT_EQ(FileCount, 1);
  const HWND list = Form->FileList->Handle();
  struct TWay {
    const char* Name;
    std::function<void()> Post;
  } ways[] = {
      {"click in the list",
       [list] {
         PostMessageW(list, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(30, 40));
         PostMessageW(list, WM_LBUTTONUP, 0, MAKELPARAM(30, 40));
       }},
      {"Escape",
       [list] {
         // The key's character comes of the key as the window takes it.
         PostMessageW(list, WM_KEYDOWN, VK_ESCAPE, 0);
         PostMessageW(list, WM_KEYUP, VK_ESCAPE, 0);
       }},
  };
  for (const TWay& w : ways) {
    SCOPED_TRACE(w.Name);
    const std::string out = FDir + "\\out";
    int seenAt = -1;
    TBoxes boxes(mrNo);
    UiDriver::TModalAnswerer interrupt;
    interrupt.Then(
        [&](HWND, TCustomForm*) {
          if (!ExtractorRunning || Form->ProgressBar1->Position() <= 0) return false;
          seenAt = Form->ProgressBar1->Position();
          w.Post();
          return true;
        },
        false);
    Extract([&](TExtractForm* d) { UiDriver::SetValue(d->Destination, out); });
    ASSERT_TRUE(interrupt.Done()) << "the bar never moved while the entry came out";
    EXPECT_GT(seenAt, 0);
    EXPECT_LT(seenAt, 100);
    EXPECT_EQ(boxes.Texts, std::vector<std::string>{"Archive Operation Interrupted. Continue?"});
    EXPECT_EQ(ExtractorRunning, 0);
    EXPECT_FALSE(FileExists(out + "\\big"));
    std::string left;
    EXPECT_EQ(RunPeer("cd '" + FHost + "/out' && ls -A", &left), 0);
    EXPECT_EQ(left, "");
    RunPeer("rm -rf '" + FHost + "/out'");
  }
  RunPeer("rm -f '" + FHost + "/big.gz'");
}

// While 200 MB come out of a Zip the window answers, repaints and its
// progress bar moves.
TEST_F(ExtractTest, WindowKeepsAnsweringDuringALargeExtraction) {
  if (!HavePeer("zip")) GTEST_SKIP() << "no zip";
  ASSERT_EQ(RunPeer("cd '" + FHost + "' && mkdir -p big && cd big && head -c 100000000 /dev/urandom > r.bin"
                    " && yes 'a line of text, again and again' | head -c 100000000 > t.txt"
                    " && md5sum r.bin t.txt > ../sums && zip -q -1 ../big.zip r.bin t.txt && rm -f r.bin t.txt"),
            0);
  Open(FDir + "\\big.zip");
  const HWND window = Form->Handle(), list = Form->FileList->Handle(), bar = Form->ProgressBar1->Handle();
  // One look as a user's desktop takes it: the window's answer to a message
  // and a repaint of its list, each waited for up to Ms; whether each came.
  auto look = [&](long long Ms, bool& answered, bool& painted) {
    DWORD_PTR result = 0;
    answered = SendMessageTimeoutW(window, WM_NULL, 0, 0, SMTO_NORMAL, UINT(Ms), &result) != 0;
    InvalidateRect(list, nullptr, FALSE);
    const auto start = std::chrono::steady_clock::now();
    while (GetUpdateRect(list, nullptr, FALSE) && std::chrono::steady_clock::now() - start < std::chrono::milliseconds(Ms))
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    painted = !GetUpdateRect(list, nullptr, FALSE);
  };
  // This machine's pace now: the slowest of a few looks at the idle window,
  // its thread doing nothing but waiting for messages. A window that keeps
  // answering while it extracts answers within a small multiple of that; one
  // that stops for the extraction takes as long as the extraction. A quiet
  // machine keeps the second it always had.
  long long idleMs = 0;
  std::atomic<bool> idleSilent{false};
  {
    std::atomic<bool> paced{false};
    std::thread pacer([&] {
      for (int i = 0; i < 20; ++i) {
        const auto start = std::chrono::steady_clock::now();
        bool answered = false, painted = false;
        look(Patient(30000), answered, painted);
        const long long took =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
        if (!answered || !painted) idleSilent = true;
        idleMs = std::max(idleMs, took);
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
      }
      paced = true;
    });
    while (!paced) {
      MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
      Application->ProcessMessages();
    }
    pacer.join();
  }
  EXPECT_FALSE(idleSilent) << "the idle window did not answer";
  const long long boundMs = std::max<long long>(1000, 20 * idleMs);
  std::atomic<bool> stop{false};
  std::atomic<int> samples{0}, late{0}, unpainted{0};
  std::atomic<int> lowest{INT_MAX}, highest{-1};
  // Another thread asks what a user's desktop would ask of a busy window.
  std::thread watcher([&] {
    while (!stop) {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      if (!IsWindowVisible(bar)) continue;
      ++samples;
      bool answered = false, painted = false;
      look(boundMs, answered, painted);
      if (!answered) ++late;
      if (!painted) ++unpainted;
      const int pos = int(SendMessageW(bar, PBM_GETPOS, 0, 0));
      if (pos < lowest) lowest = pos;
      if (pos > highest) highest = pos;
    }
  });
  const auto start = std::chrono::steady_clock::now();
  Extract([&](TExtractForm* d) { UiDriver::SetValue(d->Destination, FDir + "\\bigout"); });
  const auto took = std::chrono::steady_clock::now() - start;
  stop = true;
  watcher.join();
  std::string check;
  EXPECT_EQ(RunPeer("cd '" + FHost + "/bigout' && md5sum -c --quiet ../sums", &check), 0) << check;
  EXPECT_GE(samples, 3) << "the extraction took "
                        << std::chrono::duration_cast<std::chrono::milliseconds>(took).count() << " ms";
  EXPECT_EQ(late, 0) << "within " << boundMs << " ms (the idle window's slowest look took " << idleMs << " ms)";
  EXPECT_EQ(unpainted, 0) << "within " << boundMs << " ms (the idle window's slowest look took " << idleMs << " ms)";
  EXPECT_GT(highest, lowest);
  RunPeer("cd '" + FHost + "' && rm -rf big bigout big.zip sums");
}

// Lets a refresh period pass on the clock the window's gates read, so the
// next report is due whatever the machine's pace.
void LetARefreshPeriodPass() {
  const uint32_t from = GetTickCount();
  ASSERT_TRUE(WaitFor([&] { return GetTickCount() - from > TOperationScope::RefreshMs; }, 1000, 5));
}

// Runs Before, then Burst, until one run of Burst fits within a refresh
// period (a busy machine may stretch one beyond it, and then it tells
// nothing about the period): Burst returns what it found, read before it
// returned; the first fitting run's result.
template <class P, class F>
bool WithinOnePeriod(P Before, F Burst) {
  bool result = false;
  EXPECT_TRUE(WaitFor(
      [&] {
        Before();
        const uint32_t start = GetTickCount();
        const bool found = Burst();
        if (GetTickCount() - start >= TOperationScope::RefreshMs) return false;
        result = found;
        return true;
      },
      10000, 1))
      << "no run fitted within a refresh period";
  return result;
}

// Thousands of small files: a new file's text shows at once, later ones at
// most once per refresh period, the bar counts every event, and the end of
// the batch always empties the panel.
TEST_F(ExtractTest, ZipProgressBringsTheWindowUpToDateAtMostOncePerPeriod) {
  std::optional<TOperationScope> trial;
  EXPECT_TRUE(WithinOnePeriod(
      [&] {
        trial.reset();
        trial.emplace(Form.get(), 100);
      },
      [&] {
        trial->ZipProgress(0, "Extracting \"a\"", 32768);
        const bool atOnce = Form->SPanel1->Caption() == "Extracting \"a\"";
        for (int i = 0; i < 9; ++i) trial->ZipProgress(0, "Extracting \"b\"", 32768);
        return atOnce && Form->SPanel1->Caption() == "Extracting \"a\"";
      }))
      << "the first text at once, the later ones not within the period";
  trial.reset();
  TOperationScope op(Form.get(), 100);
  op.ZipProgress(0, "Extracting \"a\"", 32768);
  EXPECT_EQ(Form->SPanel1->Caption(), "Extracting \"a\"");
  for (int i = 0; i < 9; ++i) op.ZipProgress(0, "Extracting \"b\"", 32768);
  EXPECT_EQ(Form->ProgressBar1->Position(), 10);
  LetARefreshPeriodPass();
  op.ZipProgress(1, "", 100);
  EXPECT_EQ(Form->SPanel1->Caption(), "Extracting \"b\"");
  op.ZipProgress(0, "Extracting \"c\"", 100);
  op.ZipProgress(2, "", 0);
  EXPECT_EQ(Form->SPanel1->Caption(), "");
}

// An engine's percent moves the bar at once after a quiet spell, then at
// most once per refresh period, and always to the end.
TEST_F(ExtractTest, EnginePercentMovesTheBarAtMostOncePerPeriod) {
  TOperationScope op(Form.get(), 100);
  EXPECT_TRUE(WithinOnePeriod(LetARefreshPeriodPass, [&] {
    ShowEnginePercent(10);
    const bool atOnce = Form->ProgressBar1->Position() == 10;
    ShowEnginePercent(20);
    ShowEnginePercent(30);
    return atOnce && Form->ProgressBar1->Position() == 10;
  })) << "at once after a quiet spell, then not within the period";
  ShowEnginePercent(100);
  EXPECT_EQ(Form->ProgressBar1->Position(), 100);
  LetARefreshPeriodPass();
  ShowEnginePercent(40);
  EXPECT_EQ(Form->ProgressBar1->Position(), 40);
}

TEST(ByteProgress, StepsOf32768) {
  EXPECT_EQ(TByteProgress::MaxFor(0), 1);
  EXPECT_EQ(TByteProgress::MaxFor(32767), 1);
  EXPECT_EQ(TByteProgress::MaxFor(32768), 2);
  EXPECT_EQ(TByteProgress::MaxFor(int64_t(5) << 40), int((int64_t(5) << 40) / 32768 + 1));
  EXPECT_EQ(TByteProgress::MaxFor(INT64_MAX), INT_MAX);
  TByteProgress p;
  EXPECT_EQ(p.Add(20000), 0);
  EXPECT_EQ(p.Add(20000), 1);
  EXPECT_EQ(p.Pending(), 40000 - 32768);
  // One report counts at most one step's worth.
  EXPECT_EQ(p.Add(int64_t(1) << 33), 1);
  EXPECT_EQ(p.Add(-5), 0);
}

}  // namespace
