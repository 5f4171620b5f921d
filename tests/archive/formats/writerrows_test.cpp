// The library's LHA, BH, tar and CAB writers on the table of chosen rows
// (choicetable), as the Zip writer is in zipwriter_test.cpp: a delete by
// rows takes exactly the entries they choose, an added file replaces the
// entry of its own name alone, and what is left a peer extracts byte for
// byte (our own BH reader, as no peer reads BH).
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "archive/core/compbase.h"
#include "archive/formats/bh/bhwriter.h"
#include "archive/formats/bh/unbh.h"
#include "archive/formats/lha/lhawriter.h"
#include "archive/formats/tar/tarwriter.h"
#ifdef _WIN32
#include "archive/formats/cab/makecab.h"
#endif
#include "framework/core/classes.h"
#include "framework/core/sysutils.h"
#include "tests/archive/formats/choicetable.h"
#include "tests/archive/formats/unzip_util.h"
#include "tests/support/testsupport.h"

using morvtest::Join;

namespace {

using namespace choicetable;

struct TWriter {
  const char* Ext;  // of the archive the table's peer makes, t.<Ext>
  std::function<TCompBase*(TComponent*)> Make;
  std::vector<TNameSet> Sets;
  // .tgz: the writer works on the tar inside and gzips it again.
  bool Gzip = false;
};

template <class T>
std::function<TCompBase*(TComponent*)> Writer() {
  return [](TComponent* Owner) -> TCompBase* { return new T(Owner); };
}

std::vector<TWriter> Writers(bool Deleting) {
  std::vector<TWriter> W;
  W.push_back({"tar", Writer<TTar>(), {Ascii(), CaseTwins(), Oem(), Utf8()}});
  W.push_back({"tgz", Writer<TTar>(), {Ascii(), CaseTwins(), Oem(), Utf8()}, true});
  W.push_back({"lzh", Writer<TLha>(), {Ascii(), CaseTwins()}});
  W.push_back({"bh", Writer<TBh>(), {Ascii()}});
#ifdef _WIN32
  // The cabinet library writes no cabinet from an old one: the CAB writer
  // refuses a delete, and the window offers none.
  // Case twins are one file on Windows, so the CAB writer cannot take
  // them out to keep them (CabTwins below).
  if (!Deleting) W.push_back({"cab", Writer<TMakeCAB>(), {Ascii()}});
#else
  (void)Deleting;
#endif
  return W;
}

// Runs the writer by Switch and Lines on a copy of Work's archive; returns
// the archive it left for the peer (the gzip file of a .tgz). The errors it
// told go to Told where given, and are expected to be none otherwise.
std::string RunWriter(const TWriter& F, const std::string& Work, int Run, TSwitch Switch,
                      const std::vector<std::string>& Lines, int* Added, std::vector<std::string>* Told = nullptr) {
  const std::string Archive = Join(Work, std::string("t.") + F.Ext);
  const std::string Copy = Join(Work, "after" + std::to_string(Run) + "." + (F.Gzip ? "tar" : F.Ext));
  if (F.Gzip) {
    std::string Said;
    EXPECT_EQ(morvtest::RunPeer("gzip -dc " + morvtest::HostPath(Archive) + " > " + morvtest::HostPath(Copy), &Said), 0)
        << Said;
  } else {
    morvtest::WriteFile(Copy, morvtest::ReadFile(Archive));
  }
  TComponent Owner(nullptr);
  TCompBase* W = F.Make(&Owner);
  W->SetTempDir(Work);
  W->SetArchiveFile(Copy);
  W->Switch = Switch;
  W->RecurseDirs = true;
  if (F.Gzip) W->SetCompressMethod(TCompressMethod::cmGzipTar);
  W->OnReplaceFile = [](TObject*, const std::string&, const std::string&, TDateTime, TDateTime, int, int, int, int,
                        bool& Replace) { Replace = true; };
  std::vector<std::string> Errors;
  W->OnError = [&](TObject*, const std::string& FN, const std::string&, const std::string&, int Code) {
    Errors.push_back(std::to_string(Code) + " " + FN);
  };
  TStringList L;
  for (const std::string& Line : Lines) L.Add(Line);
  W->SetFileSpec(&L);
  *Added = W->Compress();
  if (Told) *Told = Errors;
  else EXPECT_TRUE(Errors.empty()) << ::testing::PrintToString(Errors);
  return F.Gzip ? static_cast<TTar*>(W)->GzipArchiveName() : Copy;
}

// The files a peer (for BH our reader) extracts from the archive a run left.
std::vector<std::string> WhatIsLeft(const TWriter& F, const std::string& Work, const std::string& After, int Run,
                                    bool Oem) {
  const std::string Dir = Join(Work, "out" + std::to_string(Run));
  if (std::string(F.Ext) == "bh") {
    TComponent Owner(nullptr);
    TUnBH* U = new TUnBH(&Owner);
    unziptest::TRunLog Log;
    Log.Attach(*U);
    U->SetArchiveFile(After);
    U->SetExtractDir(Dir);
    TStringList L;
    L.Add("*.*");
    U->SetFileSpec(&L);
    try {
      U->Extract();
    } catch (const std::exception& E) {
      return {std::string("the reader failed: ") + E.what()};
    }
    if (!Log.Errors.empty()) return {"the reader failed: " + std::to_string(Log.Errors.front().Code)};
  } else {
    std::string Said;
    if (!PeerExtract(F.Ext, After, Dir, &Said)) return {"the peer failed: " + Said};
  }
  return FilesView(Work, Dir, Oem);
}

template <class Body>
void ForEachArchive(const std::vector<TWriter>& Ws, const Body& Run) {
  const std::string Root = morvtest::TempDir();
  int Made = 0;
  for (const TWriter& F : Ws) {
    for (const TNameSet& S : F.Sets) {
      SCOPED_TRACE(std::string(F.Ext) + ", " + S.What);
      const std::string Work = Join(Root, std::to_string(++Made));
      std::string Said;
      const bool Bh = std::string(F.Ext) == "bh";
      ASSERT_TRUE(MakeArchives(Work, S, Bh ? TNames{} : TNames{F.Ext}, &Said)) << Said;
      if (Bh) MakeBh(Work, Join(Work, "t.bh"));
      Run(F, S, Work);
    }
  }
}

bool HavePeers(std::string* Missing) {
  std::vector<const char*> Peers = {"python3", "tar", "gzip", "lha"};
#ifdef _WIN32
  Peers.insert(Peers.end(), {"gcab", "cabextract"});
#endif
  for (const char* P : Peers)
    if (!morvtest::HavePeer(P)) {
      *Missing = std::string(P) + " missing";
      return false;
    }
  return true;
}

}  // namespace

// For each choice, on a copy of the archive: the peer reads exactly the
// entries the choice leaves, each byte for byte as its source.
TEST(WriterRows, ChosenRowsDeleteExactlyTheirEntries) {
  std::string Missing;
  if (!HavePeers(&Missing)) GTEST_SKIP() << Missing;
  int Run = 0;
  ForEachArchive(Writers(true), [&](const TWriter& F, const TNameSet& S, const std::string& Work) {
    for (const TChoice& C : S.Choices) {
      // Every entry gone leaves an empty BH file, which no reader takes for
      // a BH archive (the window offers no delete of a whole .bh).
      if (std::string(F.Ext) == "bh" && C.Lines == std::vector<std::string>{"*.*"}) continue;
      SCOPED_TRACE(C.What);
      int Added = -1;
      const std::string After = RunWriter(F, Work, ++Run, TSwitch::swDelete, C.Lines, &Added);
      EXPECT_EQ(Added, 0);
      EXPECT_EQ(WhatIsLeft(F, Work, After, Run, S.Oem), KeptView(Except(S.Names, C.Takes)));
    }
  });
}

// A file added under one entry's name (either of two case twins too)
// replaces that entry alone.
TEST(WriterRows, AnAddedFileReplacesOnlyTheEntryOfItsRealName) {
  std::string Missing;
  if (!HavePeers(&Missing)) GTEST_SKIP() << Missing;
  int Run = 0;
  ForEachArchive(Writers(false), [&](const TWriter& F, const TNameSet& S, const std::string& Work) {
    for (const std::string& Name : AddableNames(S)) {
      SCOPED_TRACE("adding " + Name);
      std::string Said;
      ASSERT_TRUE(MakeNewFile(Work, Name, &Said)) << Said;
      int Added = -1;
      const std::string After =
          RunWriter(F, Work, ++Run, TSwitch::swAdd, {Join(Join(Work, "new"), "*.*")}, &Added);
      EXPECT_EQ(Added, 1);
      EXPECT_EQ(WhatIsLeft(F, Work, After, Run, S.Oem), KeptView(S.Names, {Name}));
    }
  });
}

#ifdef _WIN32
// A cabinet keeps its old entries by taking them out to files, and case
// twins are one file here: an add to a cabinet holding twins is told as an
// error and leaves the cabinet byte for byte, never one without a twin.
TEST(WriterRows, CabinetHoldingCaseTwinsIsKeptWhenAddedTo) {
  std::string Missing;
  if (!HavePeers(&Missing)) GTEST_SKIP() << Missing;
  const TWriter Cab{"cab", Writer<TMakeCAB>(), {CaseTwins()}};
  int Run = 0;
  ForEachArchive({Cab}, [&](const TWriter& F, const TNameSet&, const std::string& Work) {
    std::string Said;
    ASSERT_TRUE(MakeNewFile(Work, "top.txt", &Said)) << Said;
    int Added = -1;
    std::vector<std::string> Told;
    const std::string After =
        RunWriter(F, Work, ++Run, TSwitch::swAdd, {Join(Join(Work, "new"), "*.*")}, &Added, &Told);
    EXPECT_FALSE(Told.empty());
    EXPECT_EQ(morvtest::ReadFile(After), morvtest::ReadFile(Join(Work, "t.cab")));
  });
}
#endif
