// Adds from the window one after another, as a user makes them in one run:
// each archive gets exactly what was chosen for it (cabextract and unzip
// read them back), and a choice that would store two files under one name
// is refused before anything is written.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "app/mainform.h"
#include "app/settings.h"
#include "app/utils.h"
#include "dialogs/addform.h"
#include "dialogs/dragform.h"
#include "framework/core/sysutils.h"
#include "framework/ui/testdriver.h"
#include "tests/app/add_fixture.h"
#include "tests/app/mainform_fixture.h"
#include "tests/app/modalboxes.h"
#include "tests/support/testsupport.h"

using namespace morvtest;

namespace {

class AddRunTest : public TAddFixture {
 protected:
  void BeforeShow() override {
    TAddFixture::BeforeShow();
    AutoAdd = 0;
  }
  std::string SourceTree() const override { return TAddFixture::SourceTree() + " && mkdir -p src/c && echo other > src/c/x.txt"; }
  // The Add dialog in src\ with Names picked, Setup's choices made, Add
  // clicked.
  void Add(const std::vector<std::string>& Names, const std::function<void(TAddForm*)>& Setup = nullptr) {
    TAddForm* d = ShowAdd();
    ASSERT_TRUE(d && d->Visible());
    ASSERT_EQ(BrowserFolder, FDir + "\\src\\");
    if (Setup) Setup(d);
    Select(d, Names);
    UiDriver::Click(d->AddButt);
    Application->ProcessMessages();
  }
  // The names a peer lists, sorted, one per line of Command's output.
  std::vector<std::string> Listed(const std::string& Command) {
    std::string out;
    EXPECT_EQ(RunPeer("cd '" + FHost + "' && " + Command, &out), 0) << out;
    std::vector<std::string> names;
    size_t start = 0;
    while (start < out.size()) {
      const size_t end = std::min(out.find('\n', start), out.size());
      const std::string line = Trim(out.substr(start, end - start));
      if (!line.empty()) names.push_back(line);
      start = end + 1;
    }
    std::sort(names.begin(), names.end());
    return names;
  }
  std::vector<std::string> CabNames(const std::string& Cab) {
    return Listed("cabextract -q -t '" + Cab + "' >/dev/null && cabextract -l '" + Cab +
                  "' | awk -F'|' 'NR>2 && NF==3 {gsub(/^ +| +$/, \"\", $3); print $3}'");
  }
};

// One cabinet after another in the same run: each holds its old entries
// (or, after Yes to the warning, none of them) and what was chosen for it,
// never the files of the add before.
TEST_F(AddRunTest, EachCabinetGetsOnlyWhatWasChosenForIt) {
  if (!HavePeer("gcab") || !HavePeer("cabextract")) GTEST_SKIP() << "no gcab or cabextract";
  ASSERT_EQ(RunPeer("cd '" + FHost + "/seed' && gcab -c -n ../two.cab seed.txt && gcab -c -n ../three.cab seed.txt"),
            0);

  // A new cabinet, made by the first add.
  Form->CreateNewArchive(FDir + "\\one.cab", 3);
  {
    TBoxes boxes(mrYes);
    Add({"e.txt", "a"});
    EXPECT_TRUE(boxes.Texts.empty()) << boxes.Texts[0];
  }
  EXPECT_EQ(CabNames("one.cab"), (std::vector<std::string>{"c.bin", "e.txt", "x.txt"}));

  // A cabinet with files: Yes to the warning trades them for the new ones.
  Open(FDir + "\\two.cab");
  {
    TBoxes boxes(mrYes);
    Add({"d.txt"});
    ASSERT_EQ(boxes.Texts.size(), 1u);
    EXPECT_NE(boxes.Texts[0].find("all old files will be deleted"), std::string::npos) << boxes.Texts[0];
  }
  EXPECT_EQ(CabNames("two.cab"), std::vector<std::string>{"d.txt"});

  // Files dropped on an open cabinet join its own.
  Open(FDir + "\\three.cab");
  Form->FileDrag1Drop({FDir + "\\src\\d.txt"});
  Application->ProcessMessages();
  TDragForm* drag = Form->DragForm;
  ASSERT_TRUE(drag && drag->Visible());
  {
    TBoxes boxes(mrOk);
    UiDriver::Click(drag->Button1);
    Application->ProcessMessages();
    EXPECT_TRUE(boxes.Texts.empty()) << boxes.Texts[0];
  }
  EXPECT_EQ(CabNames("three.cab"), (std::vector<std::string>{"d.txt", "seed.txt"}));
  std::string same;
  EXPECT_EQ(RunPeer("cd '" + FHost + "' && mkdir -p back && cabextract -q -d back three.cab && cmp back/d.txt src/d.txt"
                    " && cmp back/seed.txt seed/seed.txt",
                    &same),
            0)
      << same;
  // The first cabinet is as its add left it.
  EXPECT_EQ(CabNames("one.cab"), (std::vector<std::string>{"c.bin", "e.txt", "x.txt"}));
}

// Without folder information two picked files of one name would become one
// entry: the add is refused with both names, nothing is written and the
// dialog stays for another choice; with folder information the same pick
// goes in whole.
TEST_F(AddRunTest, TwoFilesOfOneNameAreRefusedWithoutFolderInfo) {
  struct Case {
    const char* Archive;
    const char* Peer;
    const char* Test;
    std::vector<std::string> Pick;
    std::vector<std::string> Clash;  // the two files named in the box
  } cases[] = {
      // a\x.txt is stored as x.txt (its folder's own name is not) beside c\x.txt.
      {"z.zip", "unzip", "unzip -tq z.zip", {"a", "c"}, {"a\\x.txt", "c\\x.txt"}},
      // The LHA writer stores every file under its bare name.
      {"l.lzh", "lha", "lha t l.lzh", {"a", "c"}, {"a\\x.txt", "c\\x.txt"}},
  };
  TMissingPeers missing;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Archive);
    if (!missing.Have(c.Peer)) continue;
    // The last add kept its folder choice; this one starts without.
    SaveDirNames = 0;
    Form->CreateNewArchive(FDir + "\\" + c.Archive, 1);
    {
      TBoxes boxes(mrOk);
      Add(c.Pick);
      ASSERT_EQ(boxes.Texts.size(), 1u);
      const std::string& text = boxes.Texts[0];
      EXPECT_NE(text.find("stored under one name"), std::string::npos) << text;
      for (const std::string& f : c.Clash) EXPECT_NE(text.find(FDir + "\\src\\" + f), std::string::npos) << text;
    }
    EXPECT_FALSE(FileExists(FDir + "\\" + c.Archive));
    ASSERT_TRUE(Form->AddForm->Visible());
    {
      // With the folders kept, both go in under their own paths.
      TBoxes boxes(mrOk);
      UiDriver::Click(Form->AddForm->SaveExtraDirInfo);
      ASSERT_TRUE(Form->AddForm->SaveExtraDirInfo->Checked());
      UiDriver::Click(Form->AddForm->AddButt);
      Application->ProcessMessages();
      EXPECT_TRUE(boxes.Texts.empty()) << boxes.Texts[0];
    }
    EXPECT_FALSE(Form->AddForm->Visible());
    std::string out;
    EXPECT_EQ(RunPeer("cd '" + FHost + "' && " + c.Test, &out), 0) << out;
    std::vector<std::string> stored;
    for (const TFile& f : FileTable) stored.push_back(AnsiLowerCase(f.Path + f.Name));
    std::sort(stored.begin(), stored.end());
    EXPECT_EQ(stored, (std::vector<std::string>{"a\\b\\c.bin", "a\\x.txt", "c\\x.txt"}));
  }
  if (missing.Any()) GTEST_SKIP() << missing.Text();
}

}  // namespace
