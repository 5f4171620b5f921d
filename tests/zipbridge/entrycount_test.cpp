// Archives that count their entries, and place their directory, in Zip64
// end records: the component lists every entry, UNZENG.DLL tests and
// extracts every one, and the self-extractor keeps them all.
#include <gtest/gtest.h>

#include <windows.h>

#include <set>
#include <string>
#include <vector>

#include "archive/core/bytes.h"
#include "archive/core/ziprecords.h"
#include "framework/core/sysutils.h"
#include "tests/support/testsupport.h"
#include "tests/zipbridge/zbtest.h"
#include "zipbridge/zipbridge.h"

using namespace zbtest;
using morvtest::ReadFile;
using morvtest::TempDir;

namespace {

class EntryCountTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Dir = TempDir();
    Out = Dir + "\\out";
    CreateDir(Out);
    Z.SetDLLDirectory(DllFolder("unzeng"));
    Z.OnMessage = [this](TObject*, int Code, const std::string& Text) {
      if (Code != 0) Messages.push_back(Text);
    };
    Z.OnExtractSkipped = [this](TObject*, const std::string& F, UnZipSkipTypes, int) { Skipped.push_back(F); };
  }
  int Run(ExtrOpts Options, const std::vector<std::string>& Specs = {"*.*"}) {
    Z.ExtrBaseDir = Out;
    Z.ExtrOptions = Options;
    for (const std::string& S : Specs) Z.FSpecArgs()->Add(S);
    Z.Extract();
    return Z.SuccessCnt;
  }

  std::string Dir, Out;
  TZipBridge Z{nullptr};
  std::vector<std::string> Messages, Skipped;
};

// 70,001 entries, which Info-ZIP counts in its Zip64 end record (the end
// record holds 65,535): every one is listed and tested, and those beyond the
// 65,535th extract (all of them would take Wine many minutes to write).
TEST_F(EntryCountTest, ArchiveOfMoreThan65535EntriesIsReadWhole) {
  const std::string Many = morvtest::ManyEntriesZip();
  ASSERT_FALSE(Many.empty());
  Z.SetZipFileName(Many);
  ASSERT_EQ(Z.Count(), morvtest::ManyEntries) << Z.Message;
  EXPECT_EQ(Z.ErrCode, 0) << Z.Message;
  std::set<std::string> Names;
  for (const auto& E : Z.ZipContents()) Names.insert(E->FileName);
  EXPECT_EQ(Names.size(), size_t(morvtest::ManyEntries));
  EXPECT_TRUE(Names.count("f65536") && Names.count("f70001"));

  EXPECT_EQ(Run(SetOf(ExtrTest)), morvtest::ManyEntries) << Z.Message;
  std::vector<std::string> Beyond;
  for (size_t i = 0xFFFF; i < Z.ZipContents().size(); i += 50) Beyond.push_back(Z.ZipContents()[i]->FileName);
  Beyond.push_back(Z.ZipContents().back()->FileName);
  EXPECT_EQ(Run(SetOf(ExtrDirNames), Beyond), int(Beyond.size())) << Z.Message;
  EXPECT_TRUE(Messages.empty()) << Messages[0];
  EXPECT_TRUE(Skipped.empty()) << Skipped[0];
  for (const std::string& Name : Beyond) EXPECT_TRUE(FileExists(Out + "\\" + Name)) << Name;
  EXPECT_EQ(Shell(Out, "ls | wc -l"), std::to_string(Beyond.size()) + "\n");
}

// An archive whose end record escapes its counts, size and offset to a
// Zip64 end record (Info-ZIP's -fz): made a self-extractor and back, its
// Zip64 records move with the directory, and every reader takes it.
TEST_F(EntryCountTest, Zip64EndRecordsMoveWithTheSelfExtractor) {
  Shell(Dir, "mkdir -p src && cd src && printf 'one\\n' > a.txt && printf 'two\\n' > b.txt && zip -q -fz ../t.zip a.txt b.txt");
  // Every field escaped, as an archive beyond 32 bits has it.
  std::vector<uint8_t> D = ReadFile(Dir + "\\t.zip");
  PutLE16(D.data() + D.size() - 14, 0xFFFF);
  PutLE16(D.data() + D.size() - 12, 0xFFFF);
  PutLE32(D.data() + D.size() - 10, 0xFFFFFFFFu);
  PutLE32(D.data() + D.size() - 6, 0xFFFFFFFFu);
  morvtest::WriteFile(Dir + "\\t.zip", D);
  Z.SFXPath = morvtest::LocalPath(std::string(MORV_BINARY_DIR) + "/app/SFXSTUB.BIN");
  Z.HowToDelete = htdFinal;
  Z.SetZipFileName(Dir + "\\t.zip");
  ASSERT_EQ(Z.Count(), 2) << Z.Message;
  EXPECT_EQ(Z.ErrCode, 0) << Z.Message;

  ASSERT_EQ(Z.ConvertZipToSfx(), 0) << Z.Message;
  EXPECT_EQ(Z.Count(), 2) << Z.Message;
  EXPECT_EQ(Z.ErrCode, 0) << Z.Message;
  // Info-ZIP finds every offset where it stands: no "extra bytes" notice.
  std::string Said;
  EXPECT_EQ(morvtest::RunPeer("unzip -t '" + morvtest::HostPath(Dir + "\\t.exe") + "'", &Said), 0) << Said;
  EXPECT_EQ(Said.find("extra bytes"), std::string::npos) << Said;
  EXPECT_EQ(Run(SetOf(ExtrDirNames)), 2) << Z.Message;
  EXPECT_EQ(morvtest::ReadText(Out + "\\b.txt"), "two\n");

  ASSERT_EQ(Z.ConvertSfxToZip(), 0) << Z.Message;
  EXPECT_EQ(ReadFile(Dir + "\\t.zip"), D);
}

// A spanned set's end record counts in 16 and 32 bits: an archive that
// needs a Zip64 end record makes no set, says why, and leaves no volume.
TEST_F(EntryCountTest, ArchiveWithAZip64EndRecordMakesNoSpannedSet) {
  Shell(Dir, "mkdir -p src && cd src && printf 'one\\n' > a.txt && zip -q -fz ../t.zip a.txt");
  const std::vector<uint8_t> Before = ReadFile(Dir + "\\t.zip");
  EXPECT_NE(Z.WriteSpannedSet(Dir + "\\t.zip", Dir + "\\set.zip"), 0);
  EXPECT_EQ(Z.ErrCode, zmNotValidZip);
  EXPECT_NE(Z.Message.find("Zip64 end record"), std::string::npos) << Z.Message;
  EXPECT_FALSE(FileExists(Dir + "\\set001.zip"));
  EXPECT_EQ(ReadFile(Dir + "\\t.zip"), Before);
}

}  // namespace
