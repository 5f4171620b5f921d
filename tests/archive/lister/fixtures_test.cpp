// Every header of the shared fixtures against the listings recorded with
// them: names, sizes and checksums entry by entry, and a clean reject of the
// damaged ones.
#include <gtest/gtest.h>

#include <cstring>

#include "archive/formats/rar/rar_format.h"
#include "archive/lister/arclister.h"
#include "tests/support/testsupport.h"
#include "tests/archive/formats/readers_util.h"

using namespace rdtest;

// Outside the anonymous namespace: it is the type of a test parameter.
struct FixtureCase {
  // Directory of the fixtures and their listings; with its trailing slash dropped it also names
  // the test instance.
  const char* Dir;
  TFormat Format;
  // Listing fields compared with the packed size and the CRC; null skips that comparison, as for
  // CAB.
  const char* PackedKey;
  const char* CrcKey;
  bool DirByMethod;  // the listing marks LHA folders by their method, not by kind
};

namespace {

const FixtureCase kCases[] = {
    {"rar/", TFormat::Rar, "packed", "crc32", false}, {"ace/", TFormat::Ace, "packed", "crc32_field", false},
    {"arj/", TFormat::Arj, "packed", "crc32", false}, {"arc/", TFormat::Arc, "packed", "crc16", false},
    {"lha/", TFormat::Lha, "packed", "crc16", true},  {"cab/", TFormat::Cab, nullptr, nullptr, false},
};

// Inputs made to break readers, by the names their sources gave them.
bool DeliberatelyDamaged(const std::string& path) {
  // Matches a marker anywhere in the path, so "bugs/" takes in every file in such a folder.
  for (const char* w : {"bad_", "invalid", "overflow", "oob", "huge", "leak", "underflow", "use_after_free",
                        "truncated", "malformed", "loop", "fuzz", "desync", "leftshift", "cve-", "partial_",
                        "violation", "unbound", "noeof", "bugs/"})
    if (path.find(w) != std::string::npos) return true;
  return false;
}

// RAR 5 archives start with this eight-byte signature, and the walk must refuse them as
// rdUnsupportedVersion.
bool IsRar5(const std::vector<uint8_t>& d) { return d.size() >= 8 && std::memcmp(d.data(), "Rar!\x1A\x07\x01\x00", 8) == 0; }

// Listing sizes are decimal and CRCs hex; std::stoull throws on text that is neither, failing the
// test.
uint64_t Num(const std::string& s) { return std::stoull(s, nullptr, 10); }
uint64_t Hex(const std::string& s) { return std::stoull(s, nullptr, 16); }

}  // namespace

class FixtureListing : public ::testing::TestWithParam<FixtureCase> {};

TEST_P(FixtureListing, EveryHeaderMatchesTheRecordedListing) {
  const FixtureCase& c = GetParam();
  int checked = 0;
  for (const ListedArchive& a : SourcesListings(c.Dir)) {
    if (!FixtureExists(a.Path)) continue;
    SCOPED_TRACE(a.Path);
    std::vector<uint8_t> data = Fixture(a.Path);
    // The byte count recorded with the listing must match, so a listing is not compared with a
    // different file.
    ASSERT_EQ(data.size(), a.Bytes);
    TMemorySource src(data.data(), data.size());
    WalkResult r = Walk(c.Format, src);
    ASSERT_FALSE(r.Stuck);
    if (c.Format == TFormat::Rar && IsRar5(data)) {
      EXPECT_EQ(r.Err, rdUnsupportedVersion);
      continue;
    }
    // Damaged and unlistable fixtures are only checked for not getting stuck.
    if (DeliberatelyDamaged(a.Path) || a.Unlistable) continue;
    // A listing whose first entry is marked level 3 must walk without error and give entries.
    if (!a.Entries.empty() && a.Entries[0].Fields.count("level") && a.Entries[0].Fields.at("level") == "3") {
      EXPECT_EQ(r.Err, 0);
      EXPECT_FALSE(r.Entries.empty());
    }
    checked++;
    // A partial listing records only some entries, so the count is compared only for complete
    // ones.
    if (!a.Partial) {
      EXPECT_EQ(r.Entries.size(), a.Entries.size());
    }
    // An error is accepted only once the walk has found at least every listed entry.
    EXPECT_TRUE(r.Err == 0 || r.Entries.size() >= a.Entries.size()) << "error " << r.Err;
    // Entries are compared by position, up to the shorter of the two lists.
    for (size_t i = 0; i < a.Entries.size() && i < r.Entries.size(); i++) {
      const Listed& want = a.Entries[i];
      const WalkEntry& got = r.Entries[i];
      SCOPED_TRACE(want.Name);
      if (want.NameKnown) {
        EXPECT_EQ(NormName(got.Name), NormName(want.Name));
      }
      // For LHA a folder is an entry with method -lhd-; elsewhere it is one whose listed kind is
      // 'D'.
      EXPECT_EQ(got.IsDir, c.DirByMethod ? want.Fields.count("method") && want.Fields.at("method") == "-lhd-"
                                          : want.Kind == 'D');
      if (want.Fields.count("size")) {
        EXPECT_EQ(got.Unpacked, Num(want.Fields.at("size")));
      }
      if (c.PackedKey && want.Fields.count(c.PackedKey)) {
        EXPECT_EQ(got.Packed, Num(want.Fields.at(c.PackedKey)));
      }
      // CRCs are compared only where the walk knows one and the listing records it.
      if (c.CrcKey && want.Fields.count(c.CrcKey) && got.CrcKnown) {
        EXPECT_EQ(got.Crc, Hex(want.Fields.at(c.CrcKey)));
      }
    }
  }
  // Fails a format whose listings were all skipped, so the test cannot pass on nothing.
  EXPECT_GT(checked, 0);
}

TEST_P(FixtureListing, DamagedAndCutFixturesEndCleanly) {
  const FixtureCase& c = GetParam();
  for (const ListedArchive& a : SourcesListings(c.Dir)) {
    // Fixtures over 200000 bytes are left out of the damage runs.
    if (!FixtureExists(a.Path) || a.Bytes > 200000) continue;
    SCOPED_TRACE(a.Path);
    ExpectRobust(c.Format, Fixture(a.Path));
    // Stops after the first fatal failure instead of repeating it for every remaining fixture.
    if (HasFatalFailure()) return;
  }
}

INSTANTIATE_TEST_SUITE_P(Formats, FixtureListing, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<FixtureCase>& i) {
                           // "rar/" gives the instance name "rar".
                           std::string n = i.param.Dir;
                           return n.substr(0, n.size() - 1);
                         });

// Zip archives whose sizes lie in Zip64 records and sub-fields, found
// through an end record full of escapes: every entry with its true sizes.
TEST(ZipFixtureListing, Zip64SizesAndOffsetsAreRead) {
  // No owner is passed; the listing runs inside Activate, and the callbacks collect what it
  // reports.
  TArcLister L(nullptr);
  L.SetArchiveFile(morvtest::SharedPath("fixtures/zip/libarchive/test_read_format_zip_with_invalid_traditional_eocd.zip"));
  L.FileSpec()->Add("*.*");
  std::vector<std::string> Names;
  std::vector<int> Errors;
  L.OnError = [&](TObject*, const std::string&, const std::string&, const std::string&, int Code) {
    Errors.push_back(Code);
  };
  L.OnRead = [&](TObject* S, int Offset, int) {
    const TArcEntryInfo& E = static_cast<TArcLister*>(S)->Entry;
    Names.push_back(E.FileName);
    EXPECT_EQ(E.PackedSize, 0u) << E.FileName;
    EXPECT_EQ(E.UnpackedSize, 0u) << E.FileName;
    // The first entry's header is expected at offset 0, the second's at 0x5B.
    EXPECT_EQ(Offset, Names.size() == 1 ? 0 : 0x5B) << E.FileName;
  };
  EXPECT_TRUE(L.Activate());
  EXPECT_TRUE(Errors.empty());
  EXPECT_EQ(Names, (std::vector<std::string>{"test1.txt", "test2.txt"}));
}
