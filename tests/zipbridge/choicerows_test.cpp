// A user's choice of rows through the component over our UNZENG.DLL and
// ZIPENG.DLL, on the table the library's readers are tested with
// (choicetable): extract and delete take exactly the chosen entries, an
// added file replaces the entry of its own name alone.
#include <gtest/gtest.h>

#include <windows.h>

#include <set>
#include <string>
#include <vector>

#include "framework/core/sysutils.h"
#include "tests/archive/formats/choicetable.h"
#include "tests/archive/formats/unzip_util.h"
#include "tests/support/testsupport.h"
#include "tests/zipbridge/zbtest.h"
#include "zipbridge/zipbridge.h"

using namespace zbtest;
using morvtest::ReadFile;
using morvtest::TempDir;
using morvtest::WriteFile;

namespace {

class ChoiceRowsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Root = TempDir();
    Was = GetCurrentDir();
    Z.OnMessage = [this](TObject*, int, const std::string& Text) { Said += "message: " + Text + "\n"; };
    Z.OnExtractSkipped = [this](TObject*, const std::string& F, UnZipSkipTypes, int) { Said += "skipped: " + F + "\n"; };
    Z.OnCRC32Error = [this](TObject*, const std::string& F, uint32_t, uint32_t, bool&) {
      Said += "CRC error: " + F + "\n";
    };
  }
  void TearDown() override {
    SetCurrentDir(Was);
    if (Missing.Any()) GTEST_SKIP() << Missing.Text();
  }
  void Run(const std::string& Archive, const std::string& Library, const std::vector<std::string>& Lines) {
    Said.clear();
    Z.SetDLLDirectory(DllFolder(Library));
    Z.SetZipFileName(Archive);
    ASSERT_GT(Z.Count(), 0) << Z.Message;
    for (const std::string& L : Lines) Z.FSpecArgs()->Add(L);
  }

  std::string Root, Was, Said;
  morvtest::TMissingPeers Missing;
  TZipBridge Z{nullptr};
};

TEST_F(ChoiceRowsTest, ExtractWritesExactlyTheChosenFiles) {
  int Out = 0;
  choicetable::ForEachZip(Root, Missing, [&](const choicetable::TZipCase& C) {
    for (const choicetable::TChoice& Ch : C.Set->Choices) {
      SCOPED_TRACE(Ch.What);
      const std::string Dir = C.Work + "\\out" + std::to_string(++Out);
      CreateDir(Dir);
      Run(C.Archive, "unzeng", Ch.Lines);
      Z.ExtrBaseDir = Dir;
      Z.ExtrOptions = SetOf(ExtrDirNames);
      Z.Extract();
      EXPECT_EQ(Z.SuccessCnt, int(Ch.Takes.size()));
      EXPECT_EQ(Said, "");
      EXPECT_EQ(Z.ErrCode, 0) << Z.Message;
      EXPECT_EQ(unziptest::FilesBelow(Dir), std::set<std::string>(Ch.Takes.begin(), Ch.Takes.end()));
      std::string Cmp;
      EXPECT_TRUE(choicetable::SameAsSources(C.Work, Dir, Ch.Takes, &Cmp)) << Cmp;
    }
  });
}

// What is left is what the peer reads: the same stored names, flags, CRCs
// and data for every entry the choice did not take.
TEST_F(ChoiceRowsTest, DeleteRemovesExactlyTheChosenEntries) {
  int Copy = 0;
  choicetable::ForEachZip(Root, Missing, [&](const choicetable::TZipCase& C) {
    for (const choicetable::TChoice& Ch : C.Set->Choices) {
      SCOPED_TRACE(Ch.What);
      const std::string After = C.Work + "\\after" + std::to_string(++Copy) + ".zip";
      WriteFile(After, ReadFile(C.Archive));
      Run(After, "zipeng", Ch.Lines);
      Z.Delete();
      EXPECT_EQ(Z.SuccessCnt, int(choicetable::Taken(C, Ch).size()));
      EXPECT_EQ(Said, "");
      EXPECT_EQ(Z.ErrCode, 0) << Z.Message;
      EXPECT_EQ(choicetable::PeerView(C.Work, C.Archive, After), choicetable::KeptView(choicetable::Left(C, Ch)));
      Z.SetZipFileName("");
    }
  });
}

// Adding a file named as one entry (either of two case twins, one beside
// names beyond ANSI kept in code page 437 or in UTF-8) replaces that entry
// alone; every other entry stays as it was.
TEST_F(ChoiceRowsTest, AnAddedFileReplacesOnlyTheEntryOfItsRealName) {
  int Copy = 0;
  choicetable::ForEachZip(Root, Missing, [&](const choicetable::TZipCase& C) {
    for (const std::string& Name : choicetable::AddableNames(*C.Set)) {
      SCOPED_TRACE("adding " + Name);
      std::string Peer;
      ASSERT_TRUE(choicetable::MakeNewFile(C.Work, Name, &Peer)) << Peer;
      const std::string After = C.Work + "\\after" + std::to_string(++Copy) + ".zip";
      WriteFile(After, ReadFile(C.Archive));
      Run(After, "zipeng", {"*.*"});
      ASSERT_TRUE(SetCurrentDir(C.Work + "\\new"));
      Z.AddOptions = SetOf(AddDirNames, AddRecurseDirs);
      Z.Add();
      SetCurrentDir(Was);
      EXPECT_EQ(Z.SuccessCnt, 1);
      EXPECT_EQ(Said, "");
      EXPECT_EQ(Z.ErrCode, 0) << Z.Message;
      EXPECT_EQ(choicetable::PeerView(C.Work, C.Archive, After), choicetable::KeptView(C.Entries, {Name}));
      Z.SetZipFileName("");
    }
  });
}

// A DOS-made Zip holds "a╔.txt" (0xC9), "a+.txt" and "a╗.txt" (0xBB), all
// "a+.txt" in ANSI: adding "a+.txt" replaces that entry, and the two
// corners keep their names and data.
TEST_F(ChoiceRowsTest, AnAddedFileLeavesTheEntriesOfItsAnsiForm) {
  if (!Missing.Have("python3")) return;
  Shell(Root, "mkdir new && printf 'new plus' > new/a+.txt && " +
                  morvtest::DosZipCommand("t.zip", "[(b'a\\xc9.txt', b'double'), (b'a+.txt', b'plus'), "
                                                   "(b'a\\xbb.txt', b'single')]"));
  Run(Root + "\\t.zip", "zipeng", {"a+.txt"});
  ASSERT_TRUE(SetCurrentDir(Root + "\\new"));
  Z.Add();
  SetCurrentDir(Was);
  EXPECT_EQ(Z.SuccessCnt, 1);
  EXPECT_EQ(Said, "");
  EXPECT_EQ(Shell(Root, morvtest::ZipEntriesCommand("t.zip")),
            "a\xE2\x95\x94.txt=double;a+.txt=new plus;a\xE2\x95\x97.txt=single\n");
}

}  // namespace
