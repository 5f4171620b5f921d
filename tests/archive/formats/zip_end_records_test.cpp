// The Zip extractor and the lister on end records that state what cannot
// be, and on comments that hold a second end-record set: the entries as the
// peers read them, and what is wrong said once.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "archive/lister/arclister.h"
#include "framework/core/sysutils.h"
#include "tests/archive/formats/unzip_util.h"
#include "tests/archive/formats/zip_end_cases.h"

using namespace unziptest;
using morvtest::Join;

namespace {

struct TRead {
  std::vector<std::string> Listed, ListerSaid, ExtractorSaid;
  std::vector<int> ExtractorCodes;
};

// Lists Arc and extracts it into Out, recording what each says.
TRead ReadBoth(const std::string& Arc, const std::string& Out) {
  TRead R;
  TArcLister L(nullptr);
  L.FileSpec()->Add("*.*");
  L.SetArchiveFile(Arc);
  L.OnRead = [&](TObject* S, int, int) { R.Listed.push_back(static_cast<TArcLister*>(S)->Entry.FileName); };
  L.OnError = [&](TObject*, const std::string&, const std::string& M, const std::string&, int) {
    R.ListerSaid.push_back(M);
  };
  EXPECT_TRUE(L.Activate());

  TUnZIP U(nullptr);
  TRunLog Log;
  Log.Attach(U);
  U.SetArchiveFile(Arc);
  U.FileSpec()->Add("*.*");
  U.SetExtractDir(Out);
  EXPECT_EQ(U.Extract(), 2);
  for (const TRunLog::TError& E : Log.Errors) R.ExtractorSaid.push_back(E.MsgEx);
  R.ExtractorCodes = Log.Codes();
  EXPECT_EQ(FilesBelow(Out), (std::set<std::string>{"a.txt", "b.txt"}));
  EXPECT_EQ(morvtest::ReadFile(Join(Out, "b.txt")), Bytes("two\n"));
  return R;
}

// Zip64 end records that place the directory among the entries, name other
// disks than the end record, count otherwise or give no size; a false Zip64
// pair in front of the true one, two locators, a comment the file lacks, a
// directory of 0 bytes at the end record, a plain count beside another
// Zip64 count: 7zz lists both entries and reports each. The lister lists
// them and the extractor writes them, each saying the fault once, and of
// the sound record nothing.
TEST(ZipEndRecords, EndRecordsThatLieAreSaidOnce) {
  morvtest::TMissingPeers Missing;
  if (!Missing.Have("zip")) GTEST_SKIP() << Missing.Text();
  const std::string Dir = morvtest::TempDir();
  int n = 0;
  for (const zipendcases::TFault& C : zipendcases::EndRecordFaults()) {
    SCOPED_TRACE(C.What);
    const std::vector<uint8_t> Z = zipendcases::Patched(Dir, C);
    ASSERT_FALSE(Z.empty());
    const std::string Arc = Join(Dir, std::to_string(++n) + ".zip");
    morvtest::WriteFile(Arc, Z);
    if (Missing.Have("7zz")) {
      EXPECT_EQ(zipendcases::PeerNames("7zz l -ba -slt", Arc), zipendcases::Names);
    }

    const TRead R = ReadBoth(Arc, Join(Dir, "out" + std::to_string(n)));
    EXPECT_EQ(R.Listed, zipendcases::Names);
    const std::vector<std::string> Said = *C.Said ? std::vector<std::string>{C.Said} : std::vector<std::string>{};
    EXPECT_EQ(R.ListerSaid, Said);
    EXPECT_EQ(R.ExtractorSaid, Said);
    EXPECT_EQ(R.ExtractorCodes, *C.Said ? std::vector<int>{errHeaderNotFound} : std::vector<int>{});
  }
  if (Missing.Any()) GTEST_SKIP() << Missing.Text();
}

// A comment that holds a copy of the archive's own end-record set: unzip
// and 7zz read the archive's records, and so do the lister and the
// extractor, without a word.
TEST(ZipEndRecords, CommentHoldingAnEndRecordSetIsOnlyAComment) {
  morvtest::TMissingPeers Missing;
  if (!Missing.Have("zip")) GTEST_SKIP() << Missing.Text();
  const std::string Dir = morvtest::TempDir();
  int n = 0;
  for (const zipendcases::TCommented& C : zipendcases::CommentedSets()) {
    SCOPED_TRACE(C.What);
    const std::vector<uint8_t> Base = zipendcases::InfoZip(Dir, C.Zip64);
    ASSERT_FALSE(Base.empty());
    const std::string Arc = Join(Dir, std::to_string(++n) + ".zip");
    morvtest::WriteFile(Arc, zipendcases::WithComment(Base, zipendcases::CommentOf(Base, C)));
    for (const std::string Peer : {"7zz l -ba -slt", "unzip -Z1"}) {
      if (Missing.Have(Peer.substr(0, Peer.find(' ')))) {
        EXPECT_EQ(zipendcases::PeerNames(Peer, Arc), zipendcases::Names) << Peer;
      }
    }

    const TRead R = ReadBoth(Arc, Join(Dir, "out" + std::to_string(n)));
    EXPECT_EQ(R.Listed, zipendcases::Names);
    EXPECT_TRUE(R.ListerSaid.empty()) << R.ListerSaid[0];
    EXPECT_TRUE(R.ExtractorSaid.empty()) << R.ExtractorSaid[0];
  }
  if (Missing.Any()) GTEST_SKIP() << Missing.Text();
}

}  // namespace
