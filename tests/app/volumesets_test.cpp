// Volume sets of every type that has them, through the Extract dialog and
// through "morv -e": every volume's files come out; with AutoVolume off the
// program asks for each further volume, and a Cancel there stops the run
// without leaving a short file behind.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/mainform.h"
#include "app/settings.h"
#include "dialogs/extractform.h"
#include "framework/core/sysutils.h"
#include "framework/ui/testdriver.h"
#include "tests/app/e2e_util.h"
#include "tests/app/filesums.h"
#include "tests/app/mainform_fixture.h"
#include "tests/support/testsupport.h"

using namespace morvtest;

namespace {

// The three files of the SharpCompress sets, by size and CRC-32.
const char* const SharpCompressFiles = "15498 9bd160fa 40372 088814e3 45056 cfb109c8";

struct TVolumeSet {
  const char* Label;
  const char* Peers;  // the tools the row needs, blank-separated
  // Run in the row's own folder: makes the set there (a made set leaves
  // its sources in expect/), or copies a shared one under the names its
  // volumes call each other by.
  const char* Make;
  const char* First;   // the first volume: in the row's folder, or "fixtures/..." read in place
  int Volumes;         // 0: every file Make left in the row's folder is a volume
  const char* Expect;  // the peer's extraction of First ($F, host path) into expect/, or the sums themselves
  bool Listed = true;  // the listing reads every volume (a UUE set names its one file in the first)
};

const TVolumeSet Sets[] = {
    {"arj", "arj", "", "fixtures/arj/sharpcompress/Arj.store.split.arj", 6, SharpCompressFiles},
    {"arj by arj", "arj",
     "mkdir expect && head -c 90000 /dev/urandom > expect/r.bin && seq 1 30000 > expect/t.txt && "
     "cd expect && arj a -v40k -y ../set.arj r.bin t.txt > /dev/null",
     "set.arj", 0, ""},
    {"rar", "unar", "", "fixtures/rar/libarchive/test_rar_multivolume_multiple_files.part1.rar", 6,
     "unar -q -D -o expect \"$F\""},
    {"ace", "", "", "fixtures/ace/sharpcompress/Ace.store.split.ace", 2, SharpCompressFiles},
    {"cab", "cabextract", "", "fixtures/cab/libarchive/test_read_format_cab_multi.p1.cab", 2,
     "cabextract -q -d expect \"$F\""},
    // The cabinets name each other "cabd_multi_basic_ptN.cab".
    {"cab of five", "cabextract",
     "for n in 1 2 3 4 5; do cp \"$S/cab/libmspack/multi_basic_pt$n.cab\" cabd_multi_basic_pt$n.cab; done",
     "cabd_multi_basic_pt1.cab", 5, "cabextract -q -d expect \"$F\""},
    {"uue split by lines", "uuencode",
     "mkdir expect && head -c 100000 /dev/urandom > expect/r.bin && uuencode expect/r.bin r.bin > all && "
     "sed -n 1,800p all > t.uue && sed -n 801,1600p all > t.uu1 && sed -n '1601,$p' all > t.uu2 && rm all",
     "t.uue", 0, "", false},
};

// A set made ready in a folder of the test: where its first volume is, how
// many volumes it has, the files it holds, and a fresh folder stem for
// what comes out of it.
struct TReadySet {
  std::string Label;
  bool Listed = true;
  std::string First;  // Windows path
  int Volumes = 0;
  std::string Sums;
  std::string Out;
};

// Every set of the table whose peers are here, made ready below the host
// folder Host (the Windows folder Dir); the peers that are not, in missing.
std::vector<TReadySet> ReadySets(const std::string& Dir, const std::string& Host, TMissingPeers& missing) {
  std::vector<TReadySet> ready;
  int row = 0;
  for (const TVolumeSet& s : Sets) {
    SCOPED_TRACE(s.Label);
    ++row;
    if (!missing.Have(s.Peers)) continue;
    TReadySet r;
    r.Label = s.Label;
    r.Listed = s.Listed;
    const std::string folder = "set" + std::to_string(row);
    const std::string hostFolder = Host + "/" + folder;
    const std::string shared = std::string(MORV_SHARED_DIR) + "/fixtures";
    EXPECT_EQ(RunPeer("mkdir -p '" + hostFolder + "' && cd '" + hostFolder + "' && export S='" + shared + "' && " +
                      (*s.Make ? s.Make : "true")),
              0);
    const std::string first = s.First;
    const bool inPlace = first.rfind("fixtures/", 0) == 0;
    const std::string hostFirst = inPlace ? std::string(MORV_SHARED_DIR) + "/" + first : hostFolder + "/" + first;
    r.First = inPlace ? SharedPath(first) : Dir + "\\" + folder + "\\" + first;
    r.Volumes = s.Volumes;
    if (r.Volumes == 0) {
      std::string count;
      RunPeer("cd '" + hostFolder + "' && find . -maxdepth 1 -type f | wc -l", &count);
      r.Volumes = std::atoi(count.c_str());
    }
    const std::string expect = s.Expect;
    if (expect.empty()) {
      r.Sums = FilesBelow(hostFolder + "/expect");
    } else if (std::isdigit(static_cast<unsigned char>(expect[0]))) {
      r.Sums = expect;
    } else {
      EXPECT_EQ(RunPeer("cd '" + hostFolder + "' && F='" + hostFirst + "' && mkdir -p expect && " + expect), 0);
      r.Sums = FilesBelow(hostFolder + "/expect");
    }
    r.Out = Dir + "\\out" + std::to_string(row);
    EXPECT_GE(r.Volumes, 2) << "not a set";
    EXPECT_FALSE(r.Sums.empty());
    if (r.Volumes >= 2 && !r.Sums.empty()) ready.push_back(r);
  }
  return ready;
}

const std::string InsertVolume = "Insert volume(";

// Through the window: the set is listed and extracted through the Extract
// dialog.
class VolumeSetTest : public TMainFormFixture {
 protected:
  void BeforeShow() override { ResetExtractSettings(); }
  void TearDown() override {
    AutoVolume = 1;
    TMainFormFixture::TearDown();
  }
  // Answers the window's boxes: each "Insert volume(" question with OK, or
  // with Cancel when it is the CancelAt-th (from 1); any other box with OK
  // (an encoded file's decoding offer with No: it is listed as it is).
  struct TAnswers {
    explicit TAnswers(int CancelAt = 0) {
      for (int i = 0; i < 40; ++i)
        Answer.Then([this, CancelAt](HWND D, TCustomForm* F) {
          if (!F) {
            // The system's own box: what an escaped exception shows.
            Others.push_back("system box: " + UiDriver::DialogMessage(D));
            PostMessageW(D, WM_COMMAND, IDOK, 0);
            return true;
          }
          const std::string text = UiDriver::Find<TLabel>(F, "Message")->Caption();
          if (text.rfind(InsertVolume, 0) == 0) {
            Questions.push_back(text);
            F->SetModalResult(int(Questions.size()) == CancelAt ? mrCancel : mrOk);
          } else {
            Others.push_back(text);
            F->SetModalResult(UiDriver::FindComponent(F, "No") ? mrNo : mrOk);
          }
          return true;
        });
    }
    UiDriver::TModalAnswerer Answer;
    std::vector<std::string> Questions, Others;
  };
  // The volumes the questions named, checked to be further volumes of the
  // set that exist, each asked for once.
  static void ExpectEachVolumeOnce(const std::vector<std::string>& Questions, const TReadySet& Set) {
    EXPECT_EQ(int(Questions.size()), Set.Volumes - 1);
    std::vector<std::string> named;
    for (const std::string& q : Questions) {
      const size_t colon = q.find("): ");
      ASSERT_NE(colon, std::string::npos) << q;
      const std::string volume = q.substr(colon + 3);
      EXPECT_TRUE(FileExists(volume)) << q;
      EXPECT_NE(AnsiLowerCase(volume), AnsiLowerCase(Set.First)) << q;
      EXPECT_EQ(std::find(named.begin(), named.end(), AnsiLowerCase(volume)), named.end()) << q << " asked twice";
      named.push_back(AnsiLowerCase(volume));
    }
  }
  void ExpectIdle() {
    EXPECT_TRUE(Form->Enabled());
    EXPECT_FALSE(Form->OperationRunning());
    EXPECT_EQ(ExtractorRunning, 0);
    EXPECT_TRUE(Form->FileList->Enabled());
  }
};

TEST_F(VolumeSetTest, EverySetComesOutWholeOrStopsCleanly) {
  TMissingPeers missing;
  for (const TReadySet& set : ReadySets(FDir, FHost, missing)) {
    SCOPED_TRACE(set.Label);
    const std::string& out = set.Out;

    // AutoVolume on: the volumes beside the first are read without a question.
    AutoVolume = 1;
    {
      TAnswers answers;
      Open(set.First);
      ExtractAllTo(Form.get(), out + "-auto");
      EXPECT_TRUE(answers.Questions.empty());
      EXPECT_TRUE(answers.Others.empty()) << answers.Others[0];
    }
    EXPECT_EQ(FilesBelow(HostPath(out + "-auto")), set.Sums);
    ExpectIdle();

    // AutoVolume off: each further volume is asked for, by listing and by
    // extraction alike; Cancel at the first question of the extraction stops
    // it with no short file and says so.
    AutoVolume = 0;
    {
      TAnswers answers;
      Open(set.First);
      if (set.Listed) ExpectEachVolumeOnce(answers.Questions, set);
      else EXPECT_TRUE(answers.Questions.empty());
    }
    {
      TAnswers answers(1);
      ExtractAllTo(Form.get(), out + "-cancel");
      EXPECT_EQ(answers.Questions.size(), 1u);
      ASSERT_FALSE(answers.Others.empty()) << "a cancelled run is told";
      for (const std::string& o : answers.Others) EXPECT_EQ(o.rfind("system box", 0), std::string::npos) << o;
      const std::string part = FilesBelow(HostPath(out + "-cancel"));
      EXPECT_TRUE(WholeFilesOf(part, set.Sums)) << part;
      EXPECT_LT(FileSums(part).size(), FileSums(set.Sums).size()) << part;
    }
    ExpectIdle();
    {
      TAnswers answers;
      ExtractAllTo(Form.get(), out + "-asked");
      ExpectEachVolumeOnce(answers.Questions, set);
      EXPECT_TRUE(answers.Others.empty()) << answers.Others[0];
    }
    EXPECT_EQ(FilesBelow(HostPath(out + "-asked")), set.Sums);
    ExpectIdle();
    Form->CloseArchiveClick(nullptr);
  }
  if (missing.Any()) GTEST_SKIP() << missing.Text();
}

// Through "morv -e", whose questions the driver answers by their buttons.
class VolumeSetJobs : public e2e::TMorvExeTest {
 protected:
  void SetUp() override {
    e2e::TMorvExeTest::SetUp();
    if (IsSkipped()) return;
    Host = HostPath(Dir);
  }
  // The stored settings of a job: defaults with AutoVolume as given.
  static void StoreAutoVolume(uint8_t Value) {
    SetDefaultSettings();
    ReuseWindows = 0;
    TipOfTheDay = 2;
    CheckForZipAssociation = 1;
    AutoVolume = Value;
    SaveSettings();
    SetDefaultSettings();
  }
  // Runs "-e First Out"; Questions counts the OK/Cancel questions, the
  // CancelAt-th (from 1) answered Cancel, the others OK; Others counts the
  // other boxes, which are closed.
  int Extract(const TReadySet& Set, const std::string& Out, int CancelAt, int& Questions, int& Others) {
    Questions = Others = 0;
    return e2e::RunJob("-e " + e2e::Quoted(Set.First) + " " + e2e::Quoted(Out), [&](HWND w) {
      const std::string buttons = e2e::BoxText(w);
      if (buttons.find("OK\n") == std::string::npos || buttons.find("Cancel\n") == std::string::npos) {
        ++Others;
        return false;
      }
      ++Questions;
      return e2e::PressButton(w, Questions == CancelAt ? "Cancel" : "OK");
    });
  }
  std::string Host;
};

TEST_F(VolumeSetJobs, EverySetComesOutWholeOrStopsCleanly) {
  TMissingPeers missing;
  for (const TReadySet& set : ReadySets(Dir, Host, missing)) {
    SCOPED_TRACE(set.Label);
    const std::string& out = set.Out;
    int questions = 0, others = 0;

    StoreAutoVolume(1);
    EXPECT_EQ(Extract(set, out + "-auto", 0, questions, others), 0);
    EXPECT_EQ(questions, 0);
    EXPECT_EQ(others, 0);
    EXPECT_EQ(FilesBelow(HostPath(out + "-auto")), set.Sums);

    StoreAutoVolume(0);
    EXPECT_EQ(Extract(set, out + "-asked", 0, questions, others), 0);
    EXPECT_EQ(questions, set.Volumes - 1);
    EXPECT_EQ(others, 0);
    EXPECT_EQ(FilesBelow(HostPath(out + "-asked")), set.Sums);

    EXPECT_NE(Extract(set, out + "-cancel", 1, questions, others), 0);
    EXPECT_EQ(questions, 1);
    EXPECT_GE(others, 1) << "a cancelled job is told";
    const std::string part = FilesBelow(HostPath(out + "-cancel"));
    EXPECT_TRUE(WholeFilesOf(part, set.Sums)) << part;
    EXPECT_LT(FileSums(part).size(), FileSums(set.Sums).size()) << part;
  }
  if (missing.Any()) GTEST_SKIP() << missing.Text();
}

}  // namespace
