// Archives that bsdtar and GNU tar make of a folder's contents ("."): they
// store the folder itself as "./", which names the archive's own root and
// makes nothing. Every entry comes out and nothing is reported.
#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>

#include "archive/formats/tar/untar.h"
#include "archive/lister/arclister.h"
#include "framework/core/sysutils.h"
#include "tests/archive/formats/unzip_util.h"

using namespace unziptest;

namespace {

using morvtest::Join;

// Builds a source folder holding a.txt and sub/b.txt, has an outside archiver pack its contents
// from inside it, then runs our extractor on that archive. SetUp runs before each test, so Src
// exists before Make is called. Make returns an empty path when the peer is absent, and the tests
// skip on that. Run resets Log and attaches it before each run, so reports from an earlier pass do
// not carry over. ExpectAllOut then checks that exactly the two files came out, byte for byte.
class RootEntries : public ::testing::Test {
 protected:
  void SetUp() override {
    Root = morvtest::TempDir();
    Src = Join(Root, "src");
    ForceDirectories(Join(Src, "sub"));
    morvtest::WriteFile(Join(Src, "a.txt"), Bytes("first"));
    morvtest::WriteFile(Join(Src, "sub/b.txt"), Bytes("second"));
  }
  // Runs a peer in the source folder; Archive is named from Root.
  std::string Make(const std::string& Peer, const std::string& Command, const std::string& Archive) {
    if (!morvtest::HavePeer(Peer)) return std::string();
    std::string Log;
    // The command runs inside Src, so "../x.zip" writes to Root, which is the same path Join(Root,
    // Archive) returns.
    EXPECT_EQ(morvtest::RunPeer("cd '" + morvtest::HostPath(Src) + "' && " + Command, &Log), 0) << Log;
    return Join(Root, Archive);
  }
  // Extracts (or tests) every entry; the run's reports are in Log.
  int Run(TUnBase& U, const std::string& Archive, const std::string& Out, bool Test) {
    Log = TRunLog();
    Log.Attach(U);
    U.SetArchiveFile(Archive);
    // "*.*" selects every entry, so the "./" entry is offered to the extractor as well.
    U.FileSpec()->Add("*.*");
    U.SetExtractDir(Out);
    return Test ? U.TestArchive() : U.Extract();
  }
  void ExpectAllOut(const std::string& Out) {
    EXPECT_EQ(FilesBelow(Out), (std::set<std::string>{"a.txt", "sub/b.txt"}));
    EXPECT_EQ(morvtest::ReadFile(Join(Out, "a.txt")), Bytes("first"));
    EXPECT_EQ(morvtest::ReadFile(Join(Out, "sub/b.txt")), Bytes("second"));
  }

  std::string Root, Src;
  TRunLog Log;
};

TEST_F(RootEntries, BsdtarZipOfAFolderExtractsWithoutAWord) {
  const std::string Arc = Make("bsdtar", "bsdtar -a -cf ../x.zip .", "x.zip");
  if (Arc.empty()) GTEST_SKIP() << "bsdtar not installed";
  // Extract, then test, each into its own folder with a new TUnZIP.
  for (bool Test : {false, true}) {
    SCOPED_TRACE(Test ? "test" : "extract");
    const std::string Out = Join(Root, Test ? "tested" : "out");
    TUnZIP U(nullptr);
    // 2 counts only the two files; the "./" root entry adds nothing to the count.
    EXPECT_EQ(Run(U, Arc, Out, Test), 2);
    // gtest evaluates the streamed message only when the check fails, so Errors[0] is read only
    // when Errors is not empty.
    EXPECT_TRUE(Log.Errors.empty()) << Log.Errors[0].FN << ": " << Log.Errors[0].MsgEx;
    if (!Test) ExpectAllOut(Out);
  }
  // The lister must also see just the two files and raise no error for "./".
  TArcLister L(nullptr);
  int Errors = 0, Listed = 0;
  L.FileSpec()->Add("*.*");
  L.SetArchiveFile(Arc);
  L.OnRead = [&](TObject*, int, int) { ++Listed; };
  L.OnError = [&](TObject*, const std::string&, const std::string&, const std::string&, int) { ++Errors; };
  EXPECT_TRUE(L.Activate());
  EXPECT_EQ(Listed, 2);
  EXPECT_EQ(Errors, 0);
}

struct TTarPeer {
  const char* Peer;
  const char* Command;
};

class TarOfAFolder : public RootEntries, public ::testing::WithParamInterface<TTarPeer> {};

TEST_P(TarOfAFolder, ExtractsWithoutAWord) {
  const TTarPeer& C = GetParam();
  const std::string Arc = Make(C.Peer, C.Command, "x.tar");
  if (Arc.empty()) GTEST_SKIP() << C.Peer << " not installed";
  const std::string Out = Join(Root, "out");
  TUnTAR U(nullptr);
  EXPECT_EQ(Run(U, Arc, Out, false), 2);
  EXPECT_TRUE(Log.Errors.empty()) << Log.Errors[0].FN << ": " << Log.Errors[0].MsgEx;
  ExpectAllOut(Out);
}

// Each instance is named after its peer, so the two suffixes differ.
INSTANTIATE_TEST_SUITE_P(RootEntries, TarOfAFolder,
                         ::testing::Values(TTarPeer{"bsdtar", "bsdtar -cf ../x.tar ."},
                                           TTarPeer{"tar", "tar -cf ../x.tar ."}),
                         [](const ::testing::TestParamInfo<TTarPeer>& I) { return std::string(I.param.Peer); });

}  // namespace
