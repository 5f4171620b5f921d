// Archives made by other programs, listed beside 7-Zip's and arj's own
// listings of them: every entry is listed, or reported with its reason.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "archive/core/arcerrors.h"
#include "archive/lister/arclister.h"
#include "framework/core/sysutils.h"
#include "tests/support/testsupport.h"

namespace {

struct TListed {
  std::string Name;
  uint64_t Unpacked = 0;
  uint64_t Packed = 0;
  bool Folder = false;
};

struct TError {
  std::string FN, MsgEx;
  int Code;
};

struct TListing {
  bool Result = false;
  std::vector<TListed> Entries;
  std::vector<TError> Errors;
  int64_t TotalUnpacked = 0;
  int64_t TotalPacked = 0;
};

TListing List(const std::string& Path, bool ShowDirs = false, bool TakeVolumes = false) {
  TListing R;
  TArcLister L(nullptr);
  L.ShowBlankDirs = ShowDirs;
  if (TakeVolumes)
    L.OnNextVolume = [](TObject*, std::string&, const std::string&, bool Exists, bool& Cancel) { Cancel = !Exists; };
  L.FileSpec()->Add("*.*");
  L.SetArchiveFile(Path);
  L.OnError = [&](TObject*, const std::string& FN, const std::string& MsgEx, const std::string&, int Code) {
    R.Errors.push_back({FN, MsgEx, Code});
  };
  L.OnRead = [&](TObject* S, int, int) {
    const TArcEntryInfo& E = static_cast<TArcLister*>(S)->Entry;
    R.Entries.push_back({E.FileName, E.UnpackedSize, E.PackedSize, (E.ExternalAttr & 0x10) != 0});
  };
  L.OnTotals = [&](TObject* S, int) {
    R.TotalUnpacked = static_cast<TArcLister*>(S)->TotalUnpackedSize();
    R.TotalPacked = static_cast<TArcLister*>(S)->TotalPackedSize();
  };
  R.Result = L.Activate();
  return R;
}

std::vector<int> Codes(const TListing& L) {
  std::vector<int> C;
  for (const TError& E : L.Errors) C.push_back(E.Code);
  return C;
}

// 7-Zip's technical listing: one entry per block of "Key = value" lines.
std::vector<TListed> SevenZipListing(const std::string& Path) {
  std::string Out;
  EXPECT_EQ(morvtest::RunPeer("7zz l -ba -slt '" + morvtest::HostPath(Path) + "'", &Out), 0) << Out;
  std::vector<TListed> R;
  std::istringstream In(Out);
  for (std::string Line; std::getline(In, Line);) {
    const size_t Eq = Line.find(" = ");
    if (Eq == std::string::npos) continue;
    const std::string Key = Line.substr(0, Eq), Value = Line.substr(Eq + 3);
    if (Key == "Path") R.push_back({Value});
    if (R.empty()) continue;
    if (Key == "Size" && !Value.empty()) R.back().Unpacked = std::stoull(Value);
    if (Key == "Packed Size" && !Value.empty()) R.back().Packed = std::stoull(Value);
    if (Key == "Folder") R.back().Folder = Value == "+";
    if (Key == "Attributes" && Value.find('D') == 0) R.back().Folder = true;
  }
  return R;
}

std::string Slashed(std::string S) {
  for (char& C : S)
    if (C == '\\') C = '/';
  return S;
}

bool Ascii(const std::string& S) {
  for (unsigned char C : S)
    if (C >= 0x80) return false;
  return true;
}

class ThirdPartyListing : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* P : {"7zz", "arj"})
      if (!morvtest::HavePeer(P)) GTEST_SKIP() << P << " missing";
  }
};

}  // namespace

// A Zip cut into numbered parts: opened at its first part, every entry the
// directory in the last part names is listed with 7-Zip's sizes; with the
// later parts gone, the entry that runs on into them says where it goes on.
TEST_F(ThirdPartyListing, ZipSplitIntoNumberedPartsListsEveryEntryOfItsDirectory) {
  const std::string First = morvtest::SharedPath("fixtures/zip/sharpcompress/Zip.deflate.split.001");
  const std::vector<TListed> Peer = SevenZipListing(First);
  ASSERT_FALSE(Peer.empty());
  const TListing Ours = List(First, true);
  EXPECT_TRUE(Ours.Result);
  EXPECT_TRUE(Ours.Errors.empty()) << ::testing::PrintToString(Codes(Ours));
  ASSERT_EQ(Ours.Entries.size(), Peer.size());
  for (size_t i = 0; i < Peer.size(); ++i) {
    SCOPED_TRACE(Peer[i].Name);
    const TListed& O = Ours.Entries[i];
    std::string Name = Slashed(O.Name);
    if (!Name.empty() && Name.back() == '/') Name.pop_back();
    if (Ascii(Peer[i].Name)) {
      EXPECT_EQ(Name, Peer[i].Name);
    }
    EXPECT_EQ(O.Folder, Peer[i].Folder);
    EXPECT_EQ(O.Unpacked, Peer[i].Unpacked);
    if (!Peer[i].Folder) {
      EXPECT_EQ(O.Packed, Peer[i].Packed);
    }
  }

  // The first part alone: what begins in it is listed, and the entry whose
  // data runs on names the next part.
  const std::string Dir = morvtest::TempDir();
  const std::string Alone = Dir + "/Zip.deflate.split.001";
  ASSERT_EQ(morvtest::RunPeer("cp '" + morvtest::HostPath(First) + "' '" + morvtest::HostPath(Alone) + "'"), 0);
  const TListing Cut = List(Alone);
  ASSERT_FALSE(Cut.Entries.empty());
  EXPECT_EQ(Slashed(Cut.Entries.back().Name), "exe/test.exe");
  ASSERT_EQ(Codes(Cut), std::vector<int>{errNextVolume});
  EXPECT_EQ(Slashed(Cut.Errors[0].FN), "exe/test.exe");
  EXPECT_EQ(Cut.Errors[0].MsgEx, "Zip.deflate.split.002");
}

// ARJ volumes opened on their own. The last one's first entry is the tail
// of one begun before: listed with its piece's sizes, as arj and 7-Zip list
// it. A middle one whose first entry goes on in the next volume: read on to
// its end, and reported, since its start lies in a volume never read.
TEST_F(ThirdPartyListing, ArjVolumesOpenedAloneListOrReportTheEntryTheyContinue) {
  const std::string Dir = morvtest::SharedPath("fixtures/arj/sharpcompress/");
  const std::vector<TListed> Peer = SevenZipListing(Dir + "Arj.store.split.a05");
  ASSERT_EQ(Peer.size(), 1u);
  const TListing Last = List(Dir + "Arj.store.split.a05");
  EXPECT_TRUE(Last.Result);
  EXPECT_TRUE(Last.Errors.empty()) << ::testing::PrintToString(Codes(Last));
  ASSERT_EQ(Last.Entries.size(), 1u);
  EXPECT_EQ(Last.Entries[0].Name, Peer[0].Name);
  EXPECT_EQ(Last.Entries[0].Unpacked, Peer[0].Unpacked);
  EXPECT_EQ(Last.Entries[0].Packed, Peer[0].Packed);

  const std::vector<TListed> Middle = SevenZipListing(Dir + "Arj.store.split.a03");
  ASSERT_EQ(Middle.size(), 1u);
  const TListing Ours = List(Dir + "Arj.store.split.a03", false, true);
  EXPECT_TRUE(Ours.Result);
  ASSERT_EQ(Codes(Ours), std::vector<int>{errPrevVolume});
  EXPECT_EQ(Slashed(Ours.Errors[0].FN), Middle[0].Name);
  for (const TListed& E : Ours.Entries) EXPECT_NE(Slashed(E.Name), Middle[0].Name);

  const TListing Whole = List(Dir + "Arj.store.split.arj", false, true);
  EXPECT_TRUE(Whole.Result);
  EXPECT_TRUE(Whole.Errors.empty()) << ::testing::PrintToString(Codes(Whole));
  EXPECT_FALSE(Whole.Entries.empty());
}

// An ACE set whose jpg begins in the .ace and ends in the .c00: listed once,
// from the volume where it begins, with that volume's part; the .c00 opened
// alone does not list the part it continues, and says why.
TEST(AceVolumes, SplitEntryIsListedFromWhereItStarts) {
  const std::string Dir = morvtest::SharedPath("fixtures/ace/sharpcompress/");
  struct TSeen {
    std::string Name, Volume;
    uint64_t Unpacked = 0, Packed = 0;
  };
  std::vector<TSeen> Seen;
  int64_t TotalPacked = 0;
  TArcLister L(nullptr);
  // The set's volumes are named in lower case; the lister asks for ".C00".
  L.OnNextVolume = [](TObject*, std::string& Name, const std::string&, bool, bool& Cancel) {
    Name = ChangeFileExt(Name, AnsiLowerCase(ExtractFileExt(Name)));
    Cancel = !FileExists(Name);
  };
  L.FileSpec()->Add("*.*");
  L.SetArchiveFile(Dir + "Ace.store.split.ace");
  std::vector<int> Errors;
  L.OnError = [&](TObject*, const std::string&, const std::string&, const std::string&, int Code) {
    Errors.push_back(Code);
  };
  L.OnRead = [&](TObject* S, int, int) {
    const TArcEntryInfo& E = static_cast<TArcLister*>(S)->Entry;
    if (!(E.ExternalAttr & 0x10))
      Seen.push_back({Slashed(E.FileName), ExtractFileName(E.VolumeName), E.UnpackedSize, E.PackedSize});
  };
  L.OnTotals = [&](TObject* S, int) { TotalPacked = static_cast<TArcLister*>(S)->TotalPackedSize(); };
  ASSERT_TRUE(L.Activate());
  EXPECT_TRUE(Errors.empty()) << ::testing::PrintToString(Errors);
  ASSERT_EQ(Seen.size(), 3u);
  EXPECT_EQ(Seen[0].Name, "exe/test.exe");
  EXPECT_EQ(Seen[1].Name, "jpg/test.jpg");
  EXPECT_EQ(Seen[2].Name, "Tect.txt");
  EXPECT_EQ(Seen[1].Volume, "Ace.store.split.ace");
  EXPECT_EQ(Seen[1].Unpacked, 40372u);
  EXPECT_EQ(Seen[1].Packed, 20321u);
  EXPECT_EQ(Seen[2].Volume, "Ace.store.split.c00");
  EXPECT_EQ(TotalPacked, 45056 + 20321 + 15498);

  const TListing Alone = List(Dir + "Ace.store.split.c00", false, true);
  EXPECT_TRUE(Alone.Result);
  std::vector<std::string> AloneNames;
  for (const TListed& E : Alone.Entries) AloneNames.push_back(Slashed(E.Name));
  EXPECT_EQ(AloneNames, std::vector<std::string>{"Tect.txt"});
  ASSERT_EQ(Codes(Alone), std::vector<int>{errPrevVolume});
  EXPECT_EQ(Slashed(Alone.Errors[0].FN), "jpg/test.jpg");
}

// A RAR volume opened on its own whose first entry goes on from the volume
// before: that entry is not listed as if whole but said to begin in an
// earlier volume, as the ACE and ARJ volumes say it; listed from the first
// volume, it is there once.
TEST(RarVolumes, EntryContinuedFromAVolumeNotReadIsReported) {
  const std::string Dir = morvtest::SharedPath("fixtures/rar/sharpcompress/");
  const TListing Whole = List(Dir + "Rar4.multi.part01.rar", false, true);
  EXPECT_TRUE(Whole.Result);
  EXPECT_TRUE(Whole.Errors.empty()) << ::testing::PrintToString(Codes(Whole));
  const TListing Alone = List(Dir + "Rar4.multi.part02.rar", false, true);
  EXPECT_TRUE(Alone.Result);
  ASSERT_EQ(Codes(Alone), std::vector<int>{errPrevVolume});
  const std::string Continued = Alone.Errors[0].FN;
  for (const TListed& E : Alone.Entries) EXPECT_NE(E.Name, Continued);
  int InWhole = 0;
  for (const TListed& E : Whole.Entries) InWhole += E.Name == Continued;
  EXPECT_EQ(InWhole, 1) << Continued;
}

// A central header whose sizes are escaped to a Zip64 sub-field that states
// 4 GiB more unpacked than the entry holds: the packed size is the 5 bytes
// that 7-Zip and the local header give, and the total keeps the full width.
TEST_F(ThirdPartyListing, Zip64SizesAreTakenEachOnItsOwn) {
  const std::string Path =
      morvtest::SharedPath("fixtures/zip/libarchive/test_read_format_zip_uncompressed_size_off_by_4gib.zip");
  const std::vector<TListed> Peer = SevenZipListing(Path);
  ASSERT_EQ(Peer.size(), 1u);
  const TListing Ours = List(Path);
  EXPECT_TRUE(Ours.Result);
  EXPECT_TRUE(Ours.Errors.empty());
  ASSERT_EQ(Ours.Entries.size(), 1u);
  EXPECT_EQ(Ours.Entries[0].Name, Peer[0].Name);
  EXPECT_EQ(Ours.Entries[0].Packed, Peer[0].Packed);
  // The entry field is 32 bits wide: a larger size shows 4 GB - 1.
  EXPECT_EQ(Ours.Entries[0].Unpacked, std::min<uint64_t>(Peer[0].Unpacked, 0xFFFFFFFFu));
  EXPECT_EQ(uint64_t(Ours.TotalUnpacked), Peer[0].Unpacked);
  EXPECT_EQ(uint64_t(Ours.TotalPacked), Peer[0].Packed);
}

// Files too short for any archive type are refused as what they are, not
// as missing; a compress file that short is listed as it is extracted.
TEST(ShortFiles, AreRefusedAsUnknownOrListedLikeTheirExtraction) {
  if (!morvtest::HavePeer("compress")) GTEST_SKIP() << "compress missing";
  const std::string Dir = morvtest::TempDir();
  const struct {
    const char* Name;
    std::string Bytes;
  } Unknown[] = {
      {"note.txt", "twelve bytes"},
      {"empty.lzh", ""},
      {"nineteen.arj", std::string(19, 'x')},
  };
  for (const auto& C : Unknown) {
    SCOPED_TRACE(C.Name);
    morvtest::WriteFile(Dir + "/" + C.Name, C.Bytes);
    const TListing L = List(Dir + "/" + C.Name);
    EXPECT_FALSE(L.Result);
    EXPECT_EQ(Codes(L), std::vector<int>{errUnknownType});
  }
  // A compress file cut inside its header is one, cut.
  morvtest::WriteFile(Dir + "/cut.Z", std::string("\x1f\x9d", 2));
  EXPECT_EQ(Codes(List(Dir + "/cut.Z")), std::vector<int>{25166});

  // compress output of 3, 5, 6 and 7 bytes.
  for (const char* Text : {"", "a", "ab", "abc"}) {
    SCOPED_TRACE(Text);
    const std::string Name = "small" + std::to_string(std::string(Text).size());
    std::string Out;
    ASSERT_EQ(morvtest::RunPeer("cd '" + morvtest::HostPath(Dir) + "' && printf '" + Text + "' > " + Name +
                                    " && compress -f " + Name + " && wc -c < " + Name + ".Z",
                                &Out),
              0)
        << Out;
    ASSERT_LT(std::stoi(Out), 20) << Out;
    const TListing Z = List(Dir + "/" + Name + ".Z");
    EXPECT_TRUE(Z.Result);
    EXPECT_TRUE(Z.Errors.empty()) << ::testing::PrintToString(Codes(Z));
    ASSERT_EQ(Z.Entries.size(), 1u);
    EXPECT_EQ(Z.Entries[0].Name, Name);
  }
}
