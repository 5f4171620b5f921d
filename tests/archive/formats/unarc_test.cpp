// TUnARC against archives that arc writes during the test (checked against
// nomarch), the shared fixtures, and archives built here for the types no
// tool here writes (1, 5, 6, 7, PAK 10/11, folders), cross-checked with lsar.
#include "archive/formats/arc/unarc.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "archive/core/crc.h"
#include "archive/formats/arc/arc_format.h"
#include "framework/core/sysutils.h"
#include "tests/archive/formats/readers_util.h"
#include "tests/archive/formats/unzip_util.h"
#include "tests/support/testsupport.h"

using morvtest::Join;
using namespace rdtest;

namespace {

using Bytes = std::vector<uint8_t>;

Bytes B(const std::string& S) { return Bytes(S.begin(), S.end()); }

uint16_t Crc16(const Bytes& D) {
  uint16_t C = 0;
  Crc16Block(D.data(), D.size(), C);
  return C;
}

// ARC's run-length coding: a byte, then 0x90 and the run's length; a 0x90
// byte itself as 0x90 0.
Bytes RunEncode(const Bytes& In) {
  Bytes Out;
  for (size_t i = 0; i < In.size();) {
    const uint8_t C = In[i];
    size_t Run = 1;
    while (i + Run < In.size() && In[i + Run] == C && Run < 255) ++Run;
    i += Run;
    if (C == 0x90) {
      for (size_t k = 0; k < Run; ++k) Out.insert(Out.end(), {0x90, 0x00});
      continue;
    }
    Out.push_back(C);
    if (Run == 2) Out.push_back(C);
    if (Run > 2) Out.insert(Out.end(), {0x90, uint8_t(Run)});
  }
  return Out;
}

// The fixed 12-bit crunch as ARC wrote it (types 5, 6, 7): strings found and
// placed in a hashed table of 4096 entries, codes packed two to three bytes.
Bytes FixedCrunch(const Bytes& In, bool NewHash) {
  struct E {
    bool Used = false;
    uint16_t Next = 0, Pred = 0;
    uint8_t Foll = 0;
  };
  std::vector<E> T(4096);
  auto Hash = [&](unsigned Pred, unsigned Foll) -> unsigned {
    if (NewHash) return ((Pred + Foll) & 0xFFFF) * 15073u & 0xFFF;
    const uint32_t K = ((Pred + Foll) | 0x800) & 0xFFFF;
    return (K * K >> 6) & 0xFFF;
  };
  auto Place = [&](unsigned Pred, unsigned Foll) {
    unsigned At = Hash(Pred, Foll);
    if (T[At].Used) {
      while (T[At].Next) At = T[At].Next;
      unsigned P = (At + 101) & 0xFFF;
      while (T[P].Used) P = (P + 1) & 0xFFF;
      T[At].Next = uint16_t(P);
      At = P;
    }
    T[At].Used = true;
    T[At].Next = 0;
    T[At].Pred = uint16_t(Pred);
    T[At].Foll = uint8_t(Foll);
  };
  auto Find = [&](unsigned Pred, unsigned Foll) -> int {
    unsigned At = Hash(Pred, Foll);
    for (;;) {
      if (!T[At].Used) return -1;
      if (T[At].Pred == Pred && T[At].Foll == Foll) return int(At);
      if (!T[At].Next) return -1;
      At = T[At].Next;
    }
  };
  for (unsigned C = 0; C < 256; ++C) Place(0xFFFF, C);
  unsigned Free = 4096 - 256;
  Bytes Out;
  bool Half = false;
  auto Put = [&](unsigned Code) {
    if (!Half) {
      Out.push_back(uint8_t(Code >> 4));
      Out.push_back(uint8_t((Code & 0xF) << 4));
    } else {
      Out.back() |= uint8_t(Code >> 8);
      Out.push_back(uint8_t(Code));
    }
    Half = !Half;
  };
  if (In.empty()) return Out;
  int Code = Find(0xFFFF, In[0]);
  for (size_t i = 1; i < In.size(); ++i) {
    const int Longer = Find(unsigned(Code), In[i]);
    if (Longer >= 0) {
      Code = Longer;
      continue;
    }
    Put(unsigned(Code));
    if (Free) {
      Place(unsigned(Code), In[i]);
      --Free;
    }
    Code = Find(0xFFFF, In[i]);
  }
  Put(unsigned(Code));
  return Out;
}

struct TBuilt {
  uint8_t Type;
  std::string Name;
  Bytes Data;    // what the entry holds
  Bytes Packed;  // what the archive stores
  uint16_t Crc;
};

// An entry of the given type whose packed data is made from Data.
TBuilt Built(uint8_t Type, const std::string& Name, const Bytes& Data) {
  Bytes P;
  switch (Type) {
    case 1:
    case 2: P = Data; break;
    case 3: P = RunEncode(Data); break;
    case 5: P = FixedCrunch(Data, false); break;
    case 6: P = FixedCrunch(RunEncode(Data), false); break;
    case 7: P = FixedCrunch(RunEncode(Data), true); break;
    default: P = Data; break;
  }
  return {Type, Name, Data, P, Crc16(Data)};
}

void PutHeader(Bytes& D, uint8_t Type, const std::string& Name, uint32_t Packed, uint16_t Crc, uint32_t Unpacked) {
  Put8(D, ArcMark);
  Put8(D, Type);
  std::string N = Name;
  N.resize(13, '\0');
  PutStr(D, N);
  Put32(D, Packed);
  Put16(D, 0x5A21);  // 1 January 2025
  Put16(D, 0x6000);  // 12:00
  Put16(D, Crc);
  if (Type != 1) Put32(D, Unpacked);
}

void PutEntry(Bytes& D, const TBuilt& E) {
  PutHeader(D, E.Type, E.Name, uint32_t(E.Packed.size()), E.Crc, uint32_t(E.Data.size()));
  D.insert(D.end(), E.Packed.begin(), E.Packed.end());
}

void PutEnd(Bytes& D) { D.insert(D.end(), {ArcMark, 0}); }

Bytes Archive(const std::vector<TBuilt>& Entries) {
  Bytes D;
  for (const TBuilt& E : Entries) PutEntry(D, E);
  PutEnd(D);
  return D;
}

struct TRun {
  struct TError {
    std::string FN;
    int Code;
  };
  std::vector<TError> Errors;
  std::vector<std::pair<std::string, bool>> Ends;
  int Result = -1;
  bool Raised = false;
  std::vector<int> Codes() const {
    std::vector<int> C;
    for (const TError& E : Errors) C.push_back(E.Code);
    return C;
  }
};

class UnArcTest : public ::testing::Test {
 protected:
  void SetUp() override { Root = morvtest::TempDir(); }

  // Extracts (or tests) Archive into Dir and records the reports. Without
  // WithOnEnd the run has no OnEnd handler.
  TRun Run(const std::string& Archive, const std::string& Dir, const std::function<void(TUnARC&)>& Setup = {},
           bool Test = false, bool WithOnEnd = true) {
    TRun R;
    TUnARC U(nullptr);
    U.OnError = [&R](TObject*, const std::string& FN, const std::string&, const std::string&, int Code) {
      R.Errors.push_back({FN, Code});
    };
    if (WithOnEnd) U.OnEnd = [&R](TObject*, const std::string& FN, bool Pass) { R.Ends.push_back({FN, Pass}); };
    U.SetArchiveFile(Archive);
    U.SetExtractDir(Dir);
    U.ConfirmOverwrites = false;
    U.OverwriteMode = TOverwriteMode::omOverwrite;
    U.FileSpec()->Add("*.*");
    if (Setup) Setup(U);
    try {
      R.Result = Test ? U.TestArchive() : U.Extract();
    } catch (const E_RAISE&) {
      R.Raised = true;
    }
    return R;
  }

  std::string Write(const std::string& Name, const Bytes& D) {
    const std::string P = Join(Root, Name);
    morvtest::WriteFile(P, D);
    return P;
  }

  std::string Root;
};

#define NEED(peer) \
  if (!morvtest::HavePeer(peer)) GTEST_SKIP() << peer " missing"

std::string Q(const std::string& S) { return "'" + morvtest::HostPath(S) + "'"; }

// arc picks stored, packed, squeezed or crunched by what packs best, and
// squashes on request; every entry comes back as it went in and as nomarch
// gives it, and the test pass finds every entry sound.
TEST_F(UnArcTest, PeerArchivesByteExact) {
  NEED("arc");
  NEED("nomarch");
  const std::string Src = Join(Root, "src");
  ForceDirectories(Src);
  std::map<std::string, Bytes> Files;
  {
    Bytes Runs;
    const Bytes R = morvtest::RandomData(3000, 2);
    for (size_t i = 0; i < 10; ++i) {
      Runs.insert(Runs.end(), R.begin() + i * 300, R.begin() + i * 300 + 300);
      Runs.insert(Runs.end(), 100, R[i]);
    }
    Files["packed.bin"] = Runs;
  }
  {
    Bytes Skew;
    const Bytes R = morvtest::RandomData(400, 3);
    const char Alphabet[] = "aaaaaaaabbbbccd\x90";
    for (uint8_t C : R) Skew.push_back(uint8_t(Alphabet[C % 16]));
    Files["skew.txt"] = Skew;
  }
  Files["random.bin"] = morvtest::RandomData(3000, 4);
  Files["text.txt"] = morvtest::TextData(200000, 5);
  Files["empty.bin"] = {};
  Files["big.txt"] = morvtest::TextData(1 << 21, 6);
  for (auto& [Name, Data] : Files) morvtest::WriteFile(Join(Src, Name), Data);

  struct Row {
    const char* Command;
    std::set<int> Types;
  } Rows[] = {{"a", {2, 3, 4, 8}}, {"aq", {9}}};
  for (const Row& Rw : Rows) {
    SCOPED_TRACE(Rw.Command);
    const std::string Arc = Join(Root, std::string(Rw.Command) + ".arc");
    std::string Log;
    std::string Names;
    for (auto& [Name, Data] : Files) Names += " " + Name;
    ASSERT_EQ(morvtest::RunPeer("cd " + Q(Src) + " && arc " + Rw.Command + " " + Q(Arc) + Names, &Log), 0) << Log;
    const Bytes D = morvtest::ReadFile(Arc);
    TMemorySource Mem(D.data(), D.size());
    std::set<int> Types;
    ArcHeader H;
    int Err = 0;
    for (uint64_t Pos = 0; ReadArcHeader(Mem, Pos, H, Err); Pos = H.NextPos)
      if (H.UnpackedSize) Types.insert(H.Method);
    for (int T : Rw.Types) EXPECT_TRUE(Types.count(T)) << "type " << T;

    const std::string Dir = Join(Root, std::string("x") + Rw.Command);
    const TRun R = Run(Arc, Dir);
    EXPECT_FALSE(R.Raised);
    EXPECT_TRUE(R.Errors.empty());
    EXPECT_EQ(R.Result, int(Files.size()));
    for (const auto& E : R.Ends) EXPECT_TRUE(E.second) << E.first;
    const std::string PeerDir = Join(Root, std::string("p") + Rw.Command);
    ForceDirectories(PeerDir);
    for (auto& [Name, Data] : Files) {
      SCOPED_TRACE(Name);
      const Bytes Got = morvtest::ReadFile(Join(Dir, Name));
      EXPECT_TRUE(Got == Data);
      std::string Peer;
      EXPECT_EQ(morvtest::RunPeer("nomarch -p " + Q(Arc) + " " + Name + " > " + Q(Join(PeerDir, Name)), &Peer), 0);
      EXPECT_TRUE(morvtest::ReadFile(Join(PeerDir, Name)) == Got);
    }

    const TRun T = Run(Arc, Join(Root, "unused"), {}, true);
    EXPECT_EQ(T.Result, int(Files.size()));
    EXPECT_TRUE(T.Errors.empty());
    EXPECT_FALSE(DirectoryExists(Join(Root, "unused")));
  }
}

// The ARC archives of other programs give the sizes and CRCs their listing
// in SOURCES.md names.
TEST_F(UnArcTest, SharedFixtures) {
  int Checked = 0;
  for (const ListedArchive& A : SourcesListings("arc/")) {
    if (!FixtureExists(A.Path) || A.Unlistable) continue;
    SCOPED_TRACE(A.Path);
    const std::string Dir = Join(Root, "f" + std::to_string(Checked));
    const TRun R = Run(morvtest::SharedPath("fixtures/" + A.Path), Dir);
    EXPECT_FALSE(R.Raised);
    EXPECT_TRUE(R.Errors.empty());
    EXPECT_EQ(R.Result, int(A.Entries.size()));
    for (const Listed& L : A.Entries) {
      const Bytes Got = morvtest::ReadFile(Join(Dir, L.Name));
      EXPECT_EQ(std::to_string(Got.size()), L.Fields.at("size")) << L.Name;
      char Hex[8];
      std::snprintf(Hex, sizeof Hex, "%04x", Crc16(Got));
      EXPECT_EQ(Hex, L.Fields.at("crc16")) << L.Name;
    }
    ++Checked;
  }
  EXPECT_GE(Checked, 8);
}

// Types no tool here writes, built here: the old short header of type 1 and
// the fixed 12-bit crunch with either hash, over data long enough to fill
// the string table; lsar reads the same archive to the same bytes.
TEST_F(UnArcTest, BuiltTypesByteExact) {
  const Bytes Text = morvtest::TextData(150000, 7);
  Bytes Mixed = morvtest::RandomData(20000, 8);
  Mixed.insert(Mixed.end(), 5000, 0x90);
  Mixed.insert(Mixed.end(), Text.begin(), Text.begin() + 30000);
  const std::vector<TBuilt> Entries = {
      Built(5, "OLDHASH.TXT", Text),
      Built(1, "OLD.TXT", B("stored the old way")),
      Built(6, "OLDRLE.BIN", Mixed),
      Built(7, "NEWHASH.TXT", Text),
      Built(7, "NEWRLE.BIN", Mixed),
      Built(5, "ONE.TXT", B("x")),
      Built(3, "RUNS.BIN", Mixed),
  };
  const std::string Arc = Write("built.arc", Archive(Entries));
  const std::string Dir = Join(Root, "built");
  const TRun R = Run(Arc, Dir);
  EXPECT_TRUE(R.Errors.empty());
  EXPECT_EQ(R.Result, int(Entries.size()));
  for (const TBuilt& E : Entries) EXPECT_TRUE(morvtest::ReadFile(Join(Dir, E.Name)) == E.Data) << E.Name;

  if (!morvtest::HavePeer("lsar")) GTEST_SKIP() << "lsar missing";
  std::string Log;
  EXPECT_EQ(morvtest::RunPeer("lsar -t " + Q(Arc), &Log), 0) << Log;
  EXPECT_NE(Log.find(std::to_string(Entries.size()) + " passed"), std::string::npos) << Log;
}

// Folder records: the entries between type 30 and type 31 land in the
// folder; a selection of one nested entry keeps its folders; the end record
// ends the archive whatever follows.
TEST_F(UnArcTest, FoldersAndSelection) {
  Bytes D;
  PutEntry(D, Built(2, "TOP.TXT", B("top")));
  PutHeader(D, ArcMethodFolder, "OUTER", 0, 0, 0);
  PutEntry(D, Built(2, "A.TXT", B("aaaa")));
  PutHeader(D, ArcMethodFolder, "INNER", 0, 0, 0);
  PutEntry(D, Built(3, "B.TXT", B("bbbbbbbbbb")));
  D.insert(D.end(), {ArcMark, ArcMethodFolderEnd});
  PutEntry(D, Built(2, "C.TXT", B("c")));
  D.insert(D.end(), {ArcMark, ArcMethodFolderEnd});
  PutEntry(D, Built(2, "D.TXT", B("dd")));
  PutEnd(D);
  PutEntry(D, Built(2, "AFTER.TXT", B("ignored")));
  const std::string Arc = Write("folders.arc", D);

  const std::string All = Join(Root, "all");
  TRun R = Run(Arc, All);
  EXPECT_TRUE(R.Errors.empty());
  EXPECT_EQ(R.Result, 5);
  EXPECT_EQ(morvtest::ReadFile(Join(All, "TOP.TXT")), B("top"));
  EXPECT_EQ(morvtest::ReadFile(Join(All, "OUTER/A.TXT")), B("aaaa"));
  EXPECT_EQ(morvtest::ReadFile(Join(All, "OUTER/INNER/B.TXT")), B("bbbbbbbbbb"));
  EXPECT_EQ(morvtest::ReadFile(Join(All, "OUTER/C.TXT")), B("c"));
  EXPECT_EQ(morvtest::ReadFile(Join(All, "D.TXT")), B("dd"));
  EXPECT_FALSE(FileExists(Join(All, "AFTER.TXT")));

  const std::string One = Join(Root, "one");
  R = Run(Arc, One, [](TUnARC& U) { U.FileSpec()->SetText("*B.TXT"); });
  EXPECT_EQ(R.Result, 1);
  EXPECT_EQ(morvtest::ReadFile(Join(One, "OUTER/INNER/B.TXT")), B("bbbbbbbbbb"));

  const std::string Flat = Join(Root, "flat");
  R = Run(Arc, Flat, [](TUnARC& U) { U.UseStoredDirs = false; });
  EXPECT_EQ(R.Result, 5);
  EXPECT_EQ(morvtest::ReadFile(Join(Flat, "B.TXT")), B("bbbbbbbbbb"));
}

// Damaged and unsupported entries each give their error, and the entries
// after them still extract.
TEST_F(UnArcTest, DamagedEntriesReportedAndSkipped) {
  const TBuilt First = Built(2, "FIRST.TXT", B("first")), Good = Built(2, "GOOD.TXT", B("good data"));
  auto Raw = [](uint8_t Type, const std::string& Name, const Bytes& Packed, const Bytes& Data) {
    return TBuilt{Type, Name, Data, Packed, Crc16(Data)};
  };
  struct Row {
    const char* What;
    TBuilt Bad;
    std::vector<int> Codes;
    bool Written;  // the output is kept: it was decoded whole, only its CRC failed
  } Rows[] = {
      {"squeeze node count above 256", Raw(4, "BAD.TXT", {0x2D, 0x01, 0, 0}, B("x")), {25152}, false},
      {"squeeze node count negative", Raw(4, "BAD.TXT", {0xFF, 0xFF}, B("x")), {25152}, false},
      {"squeeze child past the nodes", Raw(4, "BAD.TXT", {1, 0, 5, 0, 0xFE, 0xFF, 0x55}, B("x")), {25152}, false},
      {"squeeze leaf past the end mark", Raw(4, "BAD.TXT", {1, 0, 0x00, 0xF0, 0xFE, 0xFF, 0x55}, B("x")), {25152},
       false},
      {"crunch bits byte 13", Raw(8, "BAD.TXT", {13, 0x41, 0x00}, B("A")), {25134}, false},
      // 9-bit codes: "A", then 511, far above the next free code.
      {"crunch code above the table", Raw(8, "BAD.TXT", {12, 0x41, 0xFE, 0x03}, B("A")), {25139}, false},
      {"PAK crushed", Raw(10, "BAD.TXT", {1, 2, 3, 4}, B("xyz")), {25326}, false},
      {"PAK distilled", Raw(11, "BAD.TXT", {1, 2, 3, 4}, B("xyz")), {25326}, false},
      {"unknown type 20", Raw(20, "BAD.TXT", {1, 2, 3, 4}, B("xyz")), {25326}, false},
      {"CRC mismatch", TBuilt{2, "BAD.TXT", B("abc"), B("abd"), Crc16(B("abc"))}, {}, true},
      {"fewer bytes than the header says", Raw(2, "BAD.TXT", B("ab"), B("abc")), {25173}, false},
  };
  for (const Row& Rw : Rows) {
    SCOPED_TRACE(Rw.What);
    Bytes D;
    PutEntry(D, First);
    PutEntry(D, Rw.Bad);
    PutEntry(D, Good);
    PutEnd(D);
    const std::string Arc = Write("bad.arc", D);
    const std::string Dir = Join(Root, std::string("d") + std::to_string(&Rw - Rows));
    const TRun R = Run(Arc, Dir);
    EXPECT_FALSE(R.Raised);
    EXPECT_EQ(R.Codes(), Rw.Codes);
    ASSERT_EQ(R.Ends.size(), 3u);
    EXPECT_TRUE(R.Ends[0].second);
    EXPECT_FALSE(R.Ends[1].second);
    EXPECT_TRUE(R.Ends[2].second);
    EXPECT_EQ(R.Result, 2);
    EXPECT_EQ(FileExists(Join(Dir, "BAD.TXT")), Rw.Written);
    EXPECT_EQ(morvtest::ReadFile(Join(Dir, "GOOD.TXT")), Good.Data);
    // Without OnEnd a mismatch is reported as 25151, once.
    const TRun N = Run(Arc, Dir + "n", {}, false, false);
    std::vector<int> Want = Rw.Codes;
    if (Want.empty()) Want.push_back(25151);
    EXPECT_EQ(N.Codes(), Want);
  }
}

// A PAK archive is taken by its first entry's type; its crushed and
// distilled entries are reported one by one and the others extracted.
TEST_F(UnArcTest, PakWithCrushedFirstEntry) {
  const Bytes Text = morvtest::TextData(20000, 3);
  const std::vector<TBuilt> Entries = {
      {10, "CRUSHED.TXT", B("xyz"), {1, 2, 3, 4}, Crc16(B("xyz"))},
      Built(2, "PLAIN.TXT", B("plain")),
      Built(7, "CRUNCH.TXT", Text),
      {11, "DISTILL.TXT", B("xyz"), {1, 2, 3, 4}, Crc16(B("xyz"))},
      Built(3, "RUNS.TXT", Text),
  };
  const std::string Pak = Write("p.pak", Archive(Entries));
  const std::string Dir = Join(Root, "pak");
  TArcType Type = atNA;
  const TRun R = Run(Pak, Dir, [&Type](TUnARC& U) { Type = U.ArcType(); });
  EXPECT_EQ(Type, atPak);
  EXPECT_FALSE(R.Raised);
  EXPECT_EQ(R.Result, 3);
  EXPECT_EQ(R.Codes(), (std::vector<int>{25326, 25326}));
  EXPECT_EQ(unziptest::FilesBelow(Dir), (std::set<std::string>{"CRUNCH.TXT", "PLAIN.TXT", "RUNS.TXT"}));
  EXPECT_EQ(morvtest::ReadFile(Join(Dir, "CRUNCH.TXT")), Text);
  EXPECT_EQ(morvtest::ReadFile(Join(Dir, "PLAIN.TXT")), B("plain"));
  // The test pass gives the same results.
  const TRun T = Run(Pak, Join(Root, "unused"), {}, true);
  EXPECT_EQ(T.Result, 3);
  EXPECT_EQ(T.Codes(), (std::vector<int>{25326, 25326}));
}

// An archive whose first entry has the oldest stored type is an ARC archive;
// nomarch reads it to the same bytes.
TEST_F(UnArcTest, OldStoredFirstEntry) {
  const std::vector<TBuilt> Entries = {Built(1, "OLD.TXT", B("stored the old way")),
                                       Built(3, "RUNS.TXT", morvtest::TextData(5000, 2))};
  const std::string Arc = Write("old.arc", Archive(Entries));
  const std::string Dir = Join(Root, "old");
  TArcType Type = atNA;
  const TRun R = Run(Arc, Dir, [&Type](TUnARC& U) { Type = U.ArcType(); });
  EXPECT_EQ(Type, atArc);
  EXPECT_TRUE(R.Errors.empty());
  EXPECT_EQ(R.Result, 2);
  for (const TBuilt& E : Entries) EXPECT_EQ(morvtest::ReadFile(Join(Dir, E.Name)), E.Data) << E.Name;
  if (!morvtest::HavePeer("nomarch")) GTEST_SKIP() << "nomarch missing";
  for (const TBuilt& E : Entries) {
    const std::string Peer = Join(Root, "peer_" + E.Name);
    // nomarch gives the names in lower case.
    EXPECT_EQ(morvtest::RunPeer("nomarch -p " + Q(Arc) + " " + LowerCase(E.Name) + " > " + Q(Peer)), 0);
    EXPECT_EQ(morvtest::ReadFile(Peer), E.Data) << E.Name;
  }
}

// The declared size is the most an entry writes: past it decoding stops
// and the entry fails, and so it does when the data ends short of it.
TEST_F(UnArcTest, DeclaredSizeBoundsTheOutput) {
  Bytes Runs;
  for (int i = 0; i < 4000; ++i) Runs.insert(Runs.end(), {0x41, 0x90, 0xFF});
  const Bytes Zeros(1 << 20, 0);
  auto Declared = [](TBuilt E, uint32_t Size) {
    E.Data.resize(Size);
    return E;
  };
  struct Row {
    const char* What;
    TBuilt Entry;
    std::vector<int> Codes;
  } Rows[] = {
      {"run-length bomb", TBuilt{3, "BIG.BIN", Bytes(1000, 0x41), Runs, Crc16(Bytes(1000, 0x41))}, {25173}},
      {"crunch bomb", Declared(Built(5, "BIG.BIN", Zeros), 1000), {25173}},
      {"crunch with runs", Declared(Built(7, "BIG.BIN", Zeros), 1000), {25173}},
      {"stored, longer than declared", Declared(Built(2, "BIG.BIN", morvtest::TextData(5000, 1)), 1000), {25173}},
      {"stored, shorter than declared", Declared(Built(2, "BIG.BIN", morvtest::TextData(5000, 1)), 6000), {25173}},
  };
  for (Row& Rw : Rows) {
    SCOPED_TRACE(Rw.What);
    // The CRC is right for the declared bytes, so only the size can fail.
    Rw.Entry.Crc = Crc16(Rw.Entry.Data);
    const std::string Arc = Write("big.arc", Archive({Rw.Entry, Built(2, "GOOD.TXT", B("good"))}));
    const std::string Dir = Join(Root, std::string("b") + std::to_string(&Rw - Rows));
    const TRun R = Run(Arc, Dir);
    EXPECT_EQ(R.Codes(), Rw.Codes);
    ASSERT_EQ(R.Ends.size(), 2u);
    EXPECT_FALSE(R.Ends[0].second);
    EXPECT_TRUE(R.Ends[1].second);
    const std::string Big = Join(Dir, "BIG.BIN");
    EXPECT_LE(FileExists(Big) ? morvtest::ReadFile(Big).size() : 0, Rw.Entry.Data.size());
  }
}

// Data said to run past the end of the file is refused before any output
// is made.
TEST_F(UnArcTest, PackedSizePastTheEndRefused) {
  Bytes D;
  PutEntry(D, Built(2, "FIRST.TXT", B("first")));
  PutHeader(D, 2, "CUT.TXT", 1000, Crc16(B("0123456789")), 1000);
  PutStr(D, "0123456789");
  const std::string Dir = Join(Root, "cut");
  const TRun R = Run(Write("cut.arc", D), Dir);
  EXPECT_EQ(R.Result, 1);
  EXPECT_EQ(R.Codes(), std::vector<int>{25236});
  EXPECT_EQ(unziptest::FilesBelow(Dir), std::set<std::string>{"FIRST.TXT"});
}

// Each folder record is one folder, whatever its name holds: the records
// after its end land where they belong, and no name leads out.
TEST_F(UnArcTest, FolderNamesHoldingSeparators) {
  Bytes D;
  PutHeader(D, ArcMethodFolder, "A\\B", 0, 0, 0);
  PutEntry(D, Built(2, "IN.TXT", B("in")));
  D.insert(D.end(), {ArcMark, ArcMethodFolderEnd});
  PutEntry(D, Built(2, "TOP.TXT", B("top")));
  PutHeader(D, ArcMethodFolder, "..", 0, 0, 0);
  PutHeader(D, ArcMethodFolder, "../..", 0, 0, 0);
  PutEntry(D, Built(2, "UP.TXT", B("up")));
  D.insert(D.end(), {ArcMark, ArcMethodFolderEnd});
  D.insert(D.end(), {ArcMark, ArcMethodFolderEnd});
  PutEntry(D, Built(2, "LAST.TXT", B("last")));
  PutEnd(D);
  const std::string Dir = Join(Join(Root, "sep"), "x");
  const TRun R = Run(Write("sep.arc", D), Dir);
  EXPECT_TRUE(R.Errors.empty());
  EXPECT_EQ(R.Result, 4);
  EXPECT_EQ(unziptest::FilesBelow(Join(Root, "sep")),
            (std::set<std::string>{"x/A_B/IN.TXT", "x/TOP.TXT", "x/_/.._/UP.TXT", "x/LAST.TXT"}));
}

// The fixed crunch's string stack is bounded: a chain of predecessors that
// loops (a code placed on an unplaced code that is placed later on it) ends
// in 25298 instead of running on.
TEST_F(UnArcTest, FixedCrunchStackBounded) {
  // Codes are decoded against the table the 256 literals leave; "A" "B"
  // "C" then codes of free slots make the table link back on itself.
  Bytes Codes;
  bool Half = false;
  auto Put = [&](unsigned Code) {
    if (!Half) {
      Codes.push_back(uint8_t(Code >> 4));
      Codes.push_back(uint8_t((Code & 0xF) << 4));
    } else {
      Codes.back() |= uint8_t(Code >> 8);
      Codes.push_back(uint8_t(Code));
    }
    Half = !Half;
  };
  // Random codes into a freshly reset table: whatever chains they build,
  // decoding ends, by the stack bound or the end of data.
  const Bytes R = morvtest::RandomData(30000, 9);
  for (size_t i = 0; i + 1 < R.size(); i += 2) Put(unsigned(R[i] | R[i + 1] << 8) & 0xFFF);
  for (uint8_t Type : {5, 6, 7}) {
    SCOPED_TRACE(int(Type));
    Bytes D;
    PutEntry(D, TBuilt{Type, "NOISE.BIN", {}, Codes, 0});
    PutEnd(D);
    const TRun Res = Run(Write("noise.arc", D), Join(Root, "noise"));
    EXPECT_FALSE(Res.Raised);
    ASSERT_EQ(Res.Ends.size(), 1u);
    EXPECT_FALSE(Res.Ends[0].second);
    EXPECT_EQ(Res.Codes(), std::vector<int>{25298});
  }
}

// Run-length edge cases and the empty squeezed entry.
TEST_F(UnArcTest, RunLengthAndEmptyTree) {
  struct Row {
    uint8_t Type;
    Bytes Packed, Data;
  } Rows[] = {
      {3, {0x90, 0x00}, {0x90}},
      {3, {0x41, 0x90, 0x05}, {0x41, 0x41, 0x41, 0x41, 0x41}},
      {3, {0x41, 0x90, 0x00, 0x90, 0x03}, {0x41, 0x90, 0x41, 0x41}},
      {3, {0x90, 0x03}, {0, 0}},
      {4, {0, 0}, {}},
      {4, {0, 0, 0xFF}, {}},
  };
  for (const Row& Rw : Rows) {
    SCOPED_TRACE(&Rw - Rows);
    Bytes D;
    PutEntry(D, TBuilt{Rw.Type, "R.BIN", Rw.Data, Rw.Packed, Crc16(Rw.Data)});
    PutEnd(D);
    const std::string Dir = Join(Root, "r" + std::to_string(&Rw - Rows));
    const TRun R = Run(Write("r.arc", D), Dir);
    EXPECT_TRUE(R.Errors.empty());
    EXPECT_EQ(R.Result, 1);
    EXPECT_EQ(morvtest::ReadFile(Join(Dir, "R.BIN")), Rw.Data);
  }
}

// An existing target with omSkip keeps its bytes; the other entries extract.
TEST_F(UnArcTest, ExistingTargetSkipped) {
  const std::string Arc = Write("s.arc", Archive({Built(2, "KEEP.TXT", B("new")), Built(2, "NEW.TXT", B("fresh"))}));
  const std::string Dir = Join(Root, "s");
  ForceDirectories(Dir);
  morvtest::WriteFile(Join(Dir, "KEEP.TXT"), "old");
  std::vector<uint8_t> Last;
  const TRun R = Run(Arc, Dir, [&](TUnARC& U) {
    U.OverwriteMode = TOverwriteMode::omSkip;
    U.OnProgress = [&Last](TObject*, uint8_t, uint8_t ByArchive) { Last.push_back(ByArchive); };
  });
  EXPECT_EQ(R.Result, 1);
  ASSERT_EQ(R.Ends.size(), 1u);
  EXPECT_EQ(morvtest::ReadFile(Join(Dir, "KEEP.TXT")), B("old"));
  EXPECT_EQ(morvtest::ReadFile(Join(Dir, "NEW.TXT")), B("fresh"));
  ASSERT_FALSE(Last.empty());
  EXPECT_EQ(Last.back(), 100);
}

}  // namespace
