// What a choice of rows extracts from each reader format: a folder row takes
// every file below it (its sub-folders too) and nothing beside it, a file
// row its own file, a typed mask what it matches, "*.*" everything; each
// file written holds exactly the bytes that went into the archive. The
// archives are made by the peers where one writes the format here (tar,
// jlha, arj, arc, gcab, gzip, Python's zipfile), by our BH writer, and by
// the test's ZOO builder.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "archive/core/arcutil.h"
#include "archive/formats/arc/unarc.h"
#include "archive/formats/arj/unarj.h"
#include "archive/formats/bh/unbh.h"
#include "archive/formats/gzip/ungzip.h"
#include "archive/formats/lha/unlha.h"
#include "archive/formats/tar/untar.h"
#include "archive/formats/zip/unzip.h"
#include "archive/formats/zoo/unzoo.h"
#ifdef _WIN32
#include "archive/formats/cab/uncab.h"
#endif
#include "framework/core/classes.h"
#include "framework/core/sysutils.h"
#include "tests/archive/formats/choicetable.h"
#include "tests/archive/formats/unzip_util.h"
#include "tests/archive/formats/zoo_util.h"
#include "tests/support/testsupport.h"

using morvtest::Join;

namespace {

using namespace choicetable;

// ARC keeps no folders.
TNameSet Flat() {
  return {"ASCII, no folders",
          {"top.txt", "x.txt", "y.bin", "z.txt"},
          false,
          {{"a file row", {Row("x.txt")}, {"x.txt"}},
           {"two file rows", {Row("y.bin"), Row("top.txt")}, {"top.txt", "y.bin"}},
           {"a typed mask", {"*.bin"}, {"y.bin"}},
           {"all", {"*.*"}, {"top.txt", "x.txt", "y.bin", "z.txt"}}}};
}

// A gzip file holds one file: its row and "*.*" take it.
TNameSet Single() {
  return {"one file", {"top.txt"}, false, {{"its row", {Row("top.txt")}, {"top.txt"}}, {"all", {"*.*"}, {"top.txt"}}}};
}

struct TFormat {
  const char* Ext;
  std::function<TUnBase*(TComponent*)> Make;
  std::vector<TNameSet> Sets;
  // Made here rather than by a peer.
  std::function<void(const std::string& Work, const TNameSet&, const std::string& Archive)> Build = nullptr;
  // A file the run writes beside the chosen ones (the tar a .tgz holds).
  std::string Beside = {};
};

template <class T>
std::function<TUnBase*(TComponent*)> Reader() {
  return [](TComponent* Owner) -> TUnBase* { return new T(Owner); };
}

std::vector<TFormat> Formats() {
  std::vector<TFormat> F;
  F.push_back({"tar", Reader<TUnTAR>(), {Ascii(), CaseTwins(), Oem(), Utf8()}});
  F.push_back({"tgz",
               [](TComponent* Owner) -> TUnBase* {
                 auto* G = new TUnGZIP(Owner);
                 G->SetUnTar(new TUnTAR(G));
                 return G;
               },
               {Ascii(), Utf8()},
               nullptr,
               "t"});
  F.push_back({"lzh", Reader<TUnLHA>(), {Ascii(), CaseTwins()}});
  F.push_back({"arj", Reader<TUnARJ>(), {Ascii(), CaseTwins(), Oem()}});
  F.push_back({"arc", Reader<TUnARC>(), {Flat()}});
  F.push_back({"zip", Reader<TUnZIP>(), {Ascii(), CaseTwins(), Oem(), Utf8()}});
  F.push_back({"gz", Reader<TUnGZIP>(), {Single()}});
  F.push_back({"zoo", Reader<TUnZOO>(), {Ascii(), CaseTwins(), Oem()},
               [](const std::string&, const TNameSet& S, const std::string& Archive) {
                 std::vector<zootest::TZooMember> M;
                 for (size_t i = 0; i < S.Names.size(); ++i) {
                   M.push_back({S.Oem ? OemBytes(S.Names[i]) : S.Names[i], DataOf(i)});
                 }
                 morvtest::WriteFile(Archive, zootest::BuildZooArchive(M));
               }});
  F.push_back({"bh", Reader<TUnBH>(), {Ascii()},
               [](const std::string& Work, const TNameSet&, const std::string& Archive) { MakeBh(Work, Archive); }});
#ifdef _WIN32
  F.push_back({"cab", Reader<TUnCAB>(), {Ascii(), CaseTwins()}});
#endif
  return F;
}

TEST(FolderRows, EveryReaderWritesExactlyTheChosenFiles) {
#ifdef _WIN32
  if (!morvtest::HavePeer("gcab")) GTEST_SKIP() << "gcab missing";
#endif
  for (const char* Peer : {"tar", "gzip", "lha", "arj", "arc", "python3"})
    if (!morvtest::HavePeer(Peer)) GTEST_SKIP() << Peer << " missing";
  const std::string Root = morvtest::TempDir();
  int Run = 0;
  for (const TFormat& F : Formats()) {
    for (const TNameSet& S : F.Sets) {
      SCOPED_TRACE(std::string(F.Ext) + ", " + S.What);
      const std::string Work = Join(Root, std::to_string(++Run));
      std::string Said;
      ASSERT_TRUE(MakeArchives(Work, S, F.Build ? TNames{} : TNames{F.Ext}, &Said)) << Said;
      const std::string Archive = Join(Work, std::string("t.") + F.Ext);
      if (F.Build) F.Build(Work, S, Archive);
      int Out = 0;
      for (const TChoice& C : S.Choices) {
        SCOPED_TRACE(C.What);
        const std::string Dir = Join(Work, "out" + std::to_string(++Out));
        TComponent Owner(nullptr);
        TUnBase* U = F.Make(&Owner);
        unziptest::TRunLog Log;
        Log.Attach(*U);
        U->SetArchiveFile(Archive);
        U->SetExtractDir(Dir);
        TStringList Lines;
        for (const std::string& L : C.Lines) Lines.Add(L);
        U->SetFileSpec(&Lines);
        const int Written = U->Extract();
        EXPECT_TRUE(Log.Errors.empty()) << Log.Errors.front().Code << " " << Log.Errors.front().FN;
        std::set<std::string> Want(C.Takes.begin(), C.Takes.end());
        // The gzip reader counts the one file it unpacks.
        EXPECT_EQ(Written, F.Beside.empty() ? int(Want.size()) : 1);
        if (!F.Beside.empty()) Want.insert(F.Beside);
        EXPECT_EQ(unziptest::FilesBelow(Dir), Want);
        EXPECT_TRUE(SameAsSources(Work, Dir, C.Takes, &Said)) << Said;
      }
    }
  }
}

}  // namespace
