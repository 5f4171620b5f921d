// The component and UNZENG.DLL on end records that state what cannot be, and
// on comments that hold a second end-record set: the entries as the peers
// read them, what is wrong said by both, and a sound archive said nothing of.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <utility>
#include <vector>

#include "framework/core/sysutils.h"
#include "tests/archive/formats/zip_end_cases.h"
#include "tests/support/testsupport.h"
#include "tests/zipbridge/zbtest.h"
#include "zipbridge/zipbridge.h"

using namespace zbtest;
using morvtest::TempDir;

namespace {

class EndRecordsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Dir = TempDir();
    Z.SetDLLDirectory(DllFolder("unzeng"));
    Z.OnMessage = [this](TObject*, int, const std::string& Text) { Messages.push_back(Text); };
    Z.OnExtractSkipped = [this](TObject*, const std::string& F, UnZipSkipTypes, int) { Skipped.push_back(F); };
  }
  std::vector<std::string> Names() const {
    std::vector<std::string> N;
    for (const auto& E : Z.ZipContents()) N.push_back(E->FileName);
    return N;
  }
  // Extracts everything into a folder of its own; returns that folder.
  std::string ExtractAll(const std::string& Name) {
    const std::string Out = Dir + "\\" + Name;
    CreateDir(Out);
    Messages.clear();
    Z.ExtrBaseDir = Out;
    Z.ExtrOptions = SetOf(ExtrDirNames);
    Z.FSpecArgs()->Add("*.*");
    Z.Extract();
    return Out;
  }

  std::string Dir;
  TZipBridge Z{nullptr};
  std::vector<std::string> Messages, Skipped;
};

// Zip64 end records that place the directory among the entries, name other
// disks than the end record, count otherwise or give no size; a false Zip64
// pair in front of the true one, two locators, a comment the file lacks, a
// directory of 0 bytes at the end record, a plain count beside another
// Zip64 count: 7zz lists both entries and reports each. The component lists
// them as the library does, with its structure warning in the library's
// words; UNZENG.DLL extracts both, saying the same once. Of the sound
// record neither says a word.
TEST_F(EndRecordsTest, EndRecordsThatLieAreWarnedOfOnce) {
  morvtest::TMissingPeers Missing;
  if (!Missing.Have("zip")) GTEST_SKIP() << Missing.Text();
  int n = 0;
  for (const zipendcases::TFault& C : zipendcases::EndRecordFaults()) {
    SCOPED_TRACE(C.What);
    const std::vector<uint8_t> Bytes = zipendcases::Patched(Dir, C);
    ASSERT_FALSE(Bytes.empty());
    const std::string Arc = Dir + "\\" + std::to_string(++n) + ".zip";
    morvtest::WriteFile(Arc, Bytes);
    if (Missing.Have("7zz")) {
      EXPECT_EQ(zipendcases::PeerNames("7zz l -ba -slt", Arc), zipendcases::Names);
    }

    Messages.clear();
    Z.SetZipFileName(Arc);
    EXPECT_EQ(Names(), zipendcases::Names) << Z.Message;
    if (*C.Said) {
      EXPECT_EQ(Z.ErrCode, zmStructureWarning);
      EXPECT_EQ(Z.Message, ZipMsgText(zmStructureWarning) + "\n" + C.Said);
    } else {
      EXPECT_EQ(Z.ErrCode, 0) << Z.Message;
    }

    const std::string Out = ExtractAll("out" + std::to_string(n));
    EXPECT_EQ(Z.SuccessCnt, 2) << Z.Message;
    EXPECT_TRUE(Skipped.empty()) << Skipped[0];
    EXPECT_EQ(morvtest::ReadText(Out + "\\a.txt"), "one\n");
    EXPECT_EQ(morvtest::ReadText(Out + "\\b.txt"), "two\n");
    if (*C.Said) {
      ASSERT_EQ(Messages.size(), 1u);
      EXPECT_EQ(Messages[0].rfind(std::string("Warning: ") + C.Said + ": ", 0), 0u) << Messages[0];
    } else {
      EXPECT_TRUE(Messages.empty()) << Messages[0];
    }
  }
  if (Missing.Any()) GTEST_SKIP() << Missing.Text();
}

// A comment that holds a copy of the archive's own end records, with or
// without its Zip64 ones: unzip and 7zz read the archive's records, and so
// do the component (the copy stays the comment) and UNZENG.DLL, without a
// word.
TEST_F(EndRecordsTest, CommentHoldingAnEndRecordSetIsOnlyAComment) {
  morvtest::TMissingPeers Missing;
  if (!Missing.Have("zip")) GTEST_SKIP() << Missing.Text();
  int n = 0;
  for (const zipendcases::TCommented& C : zipendcases::CommentedSets()) {
    SCOPED_TRACE(C.What);
    const std::vector<uint8_t> Base = zipendcases::InfoZip(Dir, C.Zip64);
    ASSERT_FALSE(Base.empty());
    const std::vector<uint8_t> Comment = zipendcases::CommentOf(Base, C);
    const std::string Arc = Dir + "\\" + std::to_string(++n) + ".zip";
    morvtest::WriteFile(Arc, zipendcases::WithComment(Base, Comment));
    for (const std::string Peer : {"7zz l -ba -slt", "unzip -Z1"}) {
      if (Missing.Have(Peer.substr(0, Peer.find(' ')))) {
        EXPECT_EQ(zipendcases::PeerNames(Peer, Arc), zipendcases::Names) << Peer;
      }
    }

    Z.SetZipFileName(Arc);
    EXPECT_EQ(Names(), zipendcases::Names) << Z.Message;
    EXPECT_EQ(Z.ErrCode, 0) << Z.Message;
    EXPECT_EQ(Z.ZipComment(), std::string(Comment.begin(), Comment.end()));
    EXPECT_EQ(Z.SFXOffset(), 0);

    const std::string Out = ExtractAll("out" + std::to_string(n));
    EXPECT_EQ(Z.SuccessCnt, 2) << Z.Message;
    EXPECT_TRUE(Messages.empty()) << Messages[0];
    EXPECT_EQ(morvtest::ReadText(Out + "\\b.txt"), "two\n");
  }
  if (Missing.Any()) GTEST_SKIP() << Missing.Text();
}

}  // namespace
