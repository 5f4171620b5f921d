// A damaged gzip file is never taken for a cut one, and a cut one never for
// damaged: extracted alone, and with the cut data kept as the unpacking of a
// .tgz keeps it, with its tar extracted after it.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "archive/formats/gzip/ungzip.h"
#include "archive/formats/tar/untar.h"
#include "framework/core/sysutils.h"
#include "tests/archive/formats/gzip_cases.h"
#include "tests/archive/formats/unzip_util.h"

using morvtest::Join;

namespace {

class GzipCutDamage : public ::testing::Test {
 protected:
  void SetUp() override {
    Dir = morvtest::TempDir();
    gzipcases::MakeFiles(Dir);
  }
  // Extracts File (as NAME.gz) into a fresh folder; returns what Extract
  // returned. With Tar, the tar inside is extracted after it.
  int Extract(const std::vector<uint8_t>& File, bool Keeps, bool Tar = false) {
    Out = Join(Dir, "out" + std::to_string(++Runs));
    const std::string Path = Join(Dir, "case.gz");
    morvtest::WriteFile(Path, File);
    TUnGZIP U(nullptr);
    TUnTAR T(nullptr);
    Log = TarLog = unziptest::TRunLog();
    Log.Attach(U, false);
    TarLog.Attach(T, false);
    U.SetArchiveFile(Path);
    U.SetExtractDir(Out);
    U.FileSpec()->Add("*.*");
    U.KeepsCutData = Keeps;
    if (Tar) U.SetUnTar(&T);
    // A header that cannot be taken is raised, after its report.
    int N = 0;
    try {
      N = U.Extract();
    } catch (const std::exception&) {
    }
    EndedEarly = U.EndedEarly();
    return N;
  }
  std::string Dir, Out;
  int Runs = 0;
  bool EndedEarly = false;
  unziptest::TRunLog Log, TarLog;
};

// The files in Dir (no folders are made here); none when it was never made.
std::set<std::string> FilesIn(const std::string& Dir) {
  std::set<std::string> Files;
  TSearchRec F;
  if (FindFirst(Join(Dir, "*"), faAnyFile, F) != 0) return Files;
  do {
    if (F.Name != "." && F.Name != "..") Files.insert(F.Name);
  } while (FindNext(F) == 0);
  FindClose(F);
  return Files;
}

bool StartsWith(const std::vector<uint8_t>& A, const std::vector<uint8_t>& Prefix) {
  return A.size() >= Prefix.size() && std::equal(Prefix.begin(), Prefix.end(), A.begin());
}

}  // namespace

// Every damage fails the file with a damage code (never "Unexpected end of
// file"); where a cut file's data would be kept, nothing of it is left.
TEST_F(GzipCutDamage, DamageIsToldAsDamage) {
  const std::vector<gzipcases::TCase> Cases = gzipcases::Damages(Dir);
  ASSERT_GT(Cases.size(), 60u);
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Label);
    for (const bool Keeps : {false, true}) {
      SCOPED_TRACE(Keeps ? "keeping cut data" : "alone");
      EXPECT_EQ(Extract(C.File, Keeps), 0);
      EXPECT_FALSE(EndedEarly);
      const std::vector<int> Codes = Log.Codes();
      EXPECT_FALSE(Codes.empty());
      EXPECT_EQ(std::count(Codes.begin(), Codes.end(), 25166), 0);
      for (const auto& E : Log.Errors) EXPECT_EQ(E.MsgEx.find("ends inside"), std::string::npos) << E.MsgEx;
      // Alone, a file decoded whole whose trailer does not match stays
      // under a new name, as every extractor keeps such a file, told as
      // failing its CRC, or its length where only the stated size is wrong
      // (once, never as a CRC error too); keeping cut data, nothing stays.
      const bool SizeOnly = C.Label == "size" || C.Label == "dynamic size";
      if (SizeOnly) {
        EXPECT_EQ(Codes, std::vector<int>{25173});
        if (!Log.Errors.empty()) {
          EXPECT_NE(Log.Errors[0].MsgEx.find("matches its CRC, but not the size"), std::string::npos);
        }
      }
      if (Keeps || std::count(Codes.begin(), Codes.end(), 25151) + std::count(Codes.begin(), Codes.end(), 25173) == 0) {
        EXPECT_EQ(FilesIn(Out), std::set<std::string>{});
      } else {
        ASSERT_EQ(FilesIn(Out).size(), 1u);
        // The data holds its CRC: the file is the data.
        if (SizeOnly) {
          EXPECT_TRUE(morvtest::ReadFile(Join(Out, *FilesIn(Out).begin())) == C.Whole);
        }
      }
    }
  }
}

// Every cut says once that the file ends early. Alone, nothing is left;
// keeping the cut data, the output holds the members the cut left whole,
// byte-exact, and is the start of the whole data.
TEST_F(GzipCutDamage, CutsAreToldAsCuts) {
  const std::vector<gzipcases::TCase> Cases = gzipcases::Cuts(Dir);
  ASSERT_GT(Cases.size(), 100u);
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Label);
    for (const bool Keeps : {false, true}) {
      SCOPED_TRACE(Keeps ? "keeping cut data" : "alone");
      EXPECT_EQ(Extract(C.File, Keeps), Keeps ? 1 : 0);
      EXPECT_TRUE(EndedEarly);
      EXPECT_EQ(Log.Codes(), std::vector<int>{25166});
      const std::set<std::string> Files = FilesIn(Out);
      if (!Keeps) {
        EXPECT_TRUE(Files.empty());
        continue;
      }
      ASSERT_EQ(Files.size(), 1u);
      const std::vector<uint8_t> Kept = morvtest::ReadFile(Join(Out, *Files.begin()));
      EXPECT_TRUE(StartsWith(Kept, C.Kept)) << Kept.size() << " bytes kept, " << C.Kept.size() << " whole";
      EXPECT_TRUE(StartsWith(C.Whole, Kept));
    }
  }
}

// A .tgz cut at, just before or just after a tar header's boundary: the
// tar's entries before the cut come out byte-exact, the cut one not at all.
TEST_F(GzipCutDamage, ACutTgzGivesItsWholeEntries) {
  int Tgz = 0;
  for (const auto& C : gzipcases::Cuts(Dir)) {
    if (C.Label.rfind("tgz", 0) != 0) continue;
    ++Tgz;
    SCOPED_TRACE(C.Label);
    EXPECT_EQ(Extract(C.File, true, true), 1);
    EXPECT_TRUE(EndedEarly);
    std::set<std::string> Want = {"t.tar"};
    // Tar headers from 0: 512 bytes, then the data in whole blocks.
    for (size_t At = 0; At + 512 <= C.Whole.size() && C.Whole[At];) {
      const std::string Name(reinterpret_cast<const char*>(&C.Whole[At]));
      const size_t Size = std::stoul(std::string(reinterpret_cast<const char*>(&C.Whole[At + 124]), 11), nullptr, 8);
      if (At + 512 + Size <= C.Kept.size()) {
        Want.insert(Name);
        EXPECT_EQ(morvtest::ReadFile(Join(Out, Name)), morvtest::ReadFile(Join(Dir, Name))) << Name;
      }
      At += 512 + (Size + 511) / 512 * 512;
    }
    EXPECT_EQ(FilesIn(Out), Want);
  }
  EXPECT_GE(Tgz, 12);
}

// What may follow a sound file's data, and faults of its header: padding is
// taken without a word; other bytes are warned of once and the data kept; a
// cut anywhere in the header or the first data bytes is told as a cut (its
// header's cut in its own words), reserved flag bits as unsupported, the
// encryption bit as protected, and nothing is left of a refused file. A
// .tgz's tar comes out too.
TEST_F(GzipCutDamage, WhatFollowsTheDataAndHeaderFaults) {
  for (const auto& E : gzipcases::Edges(Dir)) {
    SCOPED_TRACE(E.Label);
    const int N = Extract(E.File, false, E.Tgz);
    const std::set<std::string> Files = FilesIn(Out);
    if (E.Take == gzipcases::tkRefused) {
      EXPECT_EQ(N, 0);
      EXPECT_EQ(Log.Codes(), std::vector<int>{E.Code});
      // A further member refused is a fault of the one entry, said once
      // about it and where it lies.
      if (E.Later && !Log.Errors.empty()) {
        EXPECT_EQ(ExtractFileName(Log.Errors[0].FN), "a.txt");
        EXPECT_NE(Log.Errors[0].MsgEx.find("a further gzip member, after the whole data of a.txt"), std::string::npos)
            << Log.Errors[0].MsgEx;
      }
      EXPECT_EQ(EndedEarly, E.Code == 25166);
      if (E.Code == 25166 && !Log.Errors.empty()) {
        const std::string& Said = Log.Errors[0].MsgEx;
        EXPECT_EQ(Said.find("ends inside the header") != std::string::npos ||
                      Said.find("ends inside the gzip header") != std::string::npos,
                  E.HeaderCut)
            << Said;
        EXPECT_EQ(Said.find("ends inside the data") != std::string::npos, !E.HeaderCut) << Said;
      }
      EXPECT_EQ(Files, std::set<std::string>{});
      continue;
    }
    EXPECT_EQ(N, 1);
    EXPECT_FALSE(EndedEarly);
    if (E.Take == gzipcases::tkWarned) {
      EXPECT_EQ(Log.Codes(), std::vector<int>{25238});
      if (!Log.Errors.empty()) {
        EXPECT_NE(Log.Errors[0].MsgEx.find("start no gzip member and were ignored"), std::string::npos)
            << Log.Errors[0].MsgEx;
      }
    } else {
      EXPECT_EQ(Log.Codes(), std::vector<int>{});
    }
    EXPECT_TRUE(TarLog.Errors.empty());
    // The .gz files store their name; the .tgz files, piped, none.
    const std::string Data = E.Tgz ? "case" : E.Label.find("member") != std::string::npos ? "a.txt" : "log.txt";
    ASSERT_EQ(Files.count(Data), 1u) << Data;
    EXPECT_TRUE(morvtest::ReadFile(Join(Out, Data)) == E.Whole);
    if (E.Tgz) {
      EXPECT_EQ(Files, (std::set<std::string>{Data, "log.txt", "r.bin"}));
      EXPECT_EQ(morvtest::ReadFile(Join(Out, "r.bin")), morvtest::ReadFile(Join(Dir, "edges/src/r.bin")));
    }
  }
}

// Tested, each file tells each fault once, about the one entry where the
// fault is the entry's, and only the bytes after whole data as a warning:
// the sound files pass without a word, padding included; a further member
// that is refused fails the entry with that reason alone; a trailer whose
// size alone is wrong fails it as a length, never as a CRC.
TEST_F(GzipCutDamage, TestingTellsEachFaultOnceWithItsOwnWords) {
  std::vector<gzipcases::TEdge> Edges = gzipcases::Edges(Dir);
  for (const auto& C : gzipcases::Damages(Dir))
    if (C.Label == "size" || C.Label == "crc") {
      gzipcases::TEdge E;
      E.Label = "trailer " + C.Label;
      E.File = C.File;
      E.Take = gzipcases::tkRefused;
      E.Code = C.Label == "size" ? 25173 : 0;
      Edges.push_back(E);
    }
  for (const auto& E : Edges) {
    SCOPED_TRACE(E.Label);
    const std::string Path = Join(Dir, "tested.gz");
    morvtest::WriteFile(Path, E.File);
    TUnGZIP U(nullptr);
    unziptest::TRunLog L;
    L.Attach(U);
    U.SetArchiveFile(Path);
    U.FileSpec()->Add("*.*");
    int Passed = 0;
    try {
      Passed = U.TestArchive();
    } catch (const std::exception&) {
    }
    const std::vector<int> Codes = L.Codes();
    int Warnings = 0;
    for (const int Code : Codes) Warnings += IsGzipWarning(&U, Code) ? 1 : 0;
    if (E.Take != gzipcases::tkRefused) {
      EXPECT_EQ(Passed, 1);
      EXPECT_EQ(L.Ends.size(), 1u);
      EXPECT_EQ(Codes.size(), E.Take == gzipcases::tkWarned ? 1u : 0u);
      EXPECT_EQ(Warnings, int(Codes.size()));
      continue;
    }
    EXPECT_EQ(Passed, 0);
    EXPECT_EQ(Warnings, 0);
    if (E.Code == 0) {
      // A CRC that fails is told by the entry's end alone.
      EXPECT_TRUE(Codes.empty());
      ASSERT_EQ(L.Ends.size(), 1u);
      EXPECT_FALSE(L.Ends[0].second);
      continue;
    }
    ASSERT_EQ(Codes, std::vector<int>{E.Code});
    if (E.Later || E.Code == 25173) {
      // The entry's own fault: its end fails, and its one report names it.
      ASSERT_EQ(L.Ends.size(), 1u);
      EXPECT_FALSE(L.Ends[0].second);
      EXPECT_EQ(L.Errors[0].FN, L.Ends[0].first);
    }
  }
}
