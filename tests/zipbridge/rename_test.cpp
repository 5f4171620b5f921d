// Renaming entries and folders, checked by unzip and zipinfo.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>

#include "archive/core/crc.h"
#include "framework/core/sysutils.h"
#include "tests/support/testsupport.h"
#include "tests/zipbridge/zbtest.h"
#include "zipbridge/zipbridge.h"
#include "zipbridge/zipmsgs.h"

using namespace zbtest;
using morvtest::ReadFile;
using morvtest::TempDir;
using morvtest::WriteFile;

namespace {

class RenameTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Dir = TempDir();
    Z.OnMessage = [this](TObject*, int Code, const std::string& Text) { Messages.push_back({Code, Text}); };
    Shell(Dir,
          "mkdir -p src/doc/inner && cd src && printf 'hello\\n' > document.txt && printf 'x\\n' > doc.txt && "
          "seq 1 20000 > doc/numbers.txt && printf 'deep\\n' > doc/inner/deep.txt && "
          "touch -d '2003-04-05 06:07:08' document.txt doc/numbers.txt && zip -q -9 -r ../t.zip . && "
          "touch -d '2010-10-10 10:10:10' ../t.zip");
  }
  void Open(const std::string& Name = "t.zip") {
    Z.SetZipFileName(Dir + "\\" + Name);
    ASSERT_GT(Z.Count(), 0) << Z.Message;
  }
  std::string Unzip(const std::string& Args, const std::string& Name = "t.zip") {
    return Shell(Dir, "unzip " + Args + " " + Name);
  }
  std::vector<std::string> Names() {
    std::vector<std::string> R;
    for (const auto& E : Z.ZipContents()) R.push_back(E->FileName);
    std::sort(R.begin(), R.end());
    return R;
  }

  std::string Dir;
  TZipBridge Z{nullptr};
  std::vector<std::pair<int, std::string>> Messages;
};

TEST_F(RenameTest, FilesMatchWholeNamesFoldersByPrefix) {
  Open();
  const int ArchiveDate = FileAge(Dir + "\\t.zip");
  TPeerListing Before = ZipInfo(Dir + "\\t.zip");
  // "doc.txt" must not take "document.txt" along, nor "doc" the folder "doc\".
  Z.RenameEntries({{"doc.txt", "renamed.txt", 0}, {"doc\\", "papers", 0}, {"doc", "nothing.txt", 0}}, 0);
  EXPECT_FALSE(Z.ZipBusy());
  EXPECT_EQ(Names(), std::vector<std::string>({"document.txt", "papers\\", "papers\\inner\\",
                                               "papers\\inner\\deep.txt", "papers\\numbers.txt", "renamed.txt"}));
  std::string Listed = Unzip("-l");
  EXPECT_NE(Listed.find("papers/inner/deep.txt"), std::string::npos) << Listed;
  EXPECT_NE(Unzip("-t").find("No errors detected"), std::string::npos);
  // Dates, CRCs and the archive's own date stay.
  TPeerListing After = ZipInfo(Dir + "\\t.zip");
  ASSERT_EQ(After.Entries.size(), Before.Entries.size());
  for (size_t i = 0; i < Before.Entries.size(); i++) {
    EXPECT_EQ(After.Entries[i].DosTime, Before.Entries[i].DosTime);
    EXPECT_EQ(After.Entries[i].Crc, Before.Entries[i].Crc);
  }
  EXPECT_EQ(FileAge(Dir + "\\t.zip"), ArchiveDate);
  bool Logged = false;
  for (const auto& M : Messages) Logged |= M.second == "Processing: doc.txt renamed to: renamed.txt";
  EXPECT_TRUE(Logged);
}

TEST_F(RenameTest, NewDates) {
  Open();
  const int Common = int(uint32_t(0x5A21) << 16 | 0x6000);
  const int Own = int(uint32_t(0x4C65) << 16 | 0x5000);
  Z.RenameEntries({{"doc.txt", "doc.txt", Own}}, Common);
  for (const TPeerEntry& E : ZipInfo(Dir + "\\t.zip").Entries) {
    SCOPED_TRACE(E.Name);
    EXPECT_EQ(E.DosTime, E.Name == "doc.txt" ? DosTimeText(0x4C65, 0x5000) : DosTimeText(0x5A21, 0x6000));
  }
  EXPECT_NE(Unzip("-t").find("No errors detected"), std::string::npos);
}

TEST_F(RenameTest, FolderToFileRequestChangesNothing) {
  Open();
  std::vector<uint8_t> Old = ReadFile(Dir + "\\t.zip");
  Z.RenameEntries({{"doc.txt", "other.txt", 0}, {"document.txt", "folder\\", 0}}, 0);
  EXPECT_EQ(ReadFile(Dir + "\\t.zip"), Old);
  EXPECT_FALSE(Z.ZipBusy());
}

TEST_F(RenameTest, StubPrefixIsKept) {
  // Offsets counting the stub (zip -A) and offsets that leave it out.
  for (const char* Fix : {"zip -q -A s.zip", "true"}) {
    SCOPED_TRACE(Fix);
    Shell(Dir, "head -c 20000 /dev/urandom > s.zip && cat t.zip >> s.zip && " + std::string(Fix));
    std::vector<uint8_t> Old = ReadFile(Dir + "\\s.zip");
    Open("s.zip");
    Z.RenameEntries({{"doc\\inner\\deep.txt", "deeper.txt", 0}}, 0);
    std::vector<uint8_t> New = ReadFile(Dir + "\\s.zip");
    EXPECT_TRUE(std::equal(Old.begin(), Old.begin() + 20000, New.begin()));
    EXPECT_EQ(Z.SFXOffset(), 20000);
    std::string Tested = Unzip("-t", "s.zip");
    EXPECT_NE(Tested.find("No errors detected"), std::string::npos) << Tested;
    EXPECT_EQ(Tested.find("extra bytes"), std::string::npos) << Tested;
    EXPECT_NE(Unzip("-l", "s.zip").find("deeper.txt"), std::string::npos);
  }
}

TEST_F(RenameTest, NewNamesAreWrittenInOem) {
  // A DOS host stores OEM names.
  TRawEntry E{"old.txt", "data"};
  E.MadeBy = 0x0014;
  WriteFile(Dir + "\\oem.zip", MakeZip({E}));
  Open("oem.zip");
  Z.RenameEntries({{"old.txt", "caf\xC3\xA9.txt", 0}}, 0);
  ASSERT_EQ(Z.Count(), 1);
  EXPECT_EQ(Z.ZipContents()[0]->FileName, "caf\xE9.txt");
  std::vector<uint8_t> D = ReadFile(Dir + "\\oem.zip");
  const std::string Raw = AnsiToOem("caf\xE9.txt");
  ASSERT_NE(Raw, "caf\xE9.txt");
  const std::vector<uint8_t> Bytes(Raw.begin(), Raw.end());
  EXPECT_NE(std::search(D.begin(), D.end(), Bytes.begin(), Bytes.end()), D.end());
  EXPECT_NE(Unzip("-t", "oem.zip").find("No errors detected"), std::string::npos);
}

// Entries are named by their real characters as they stand (UTF-8): a
// UTF-8 name beyond ANSI is renamed, names of one ANSI form from a DOS host
// ("a╔.txt", "a╗.txt" beside "a+.txt") are each their own, case is not
// folded, and a request naming no entry is an error that leaves the archive
// as it was. The entries not named keep their names and data.
TEST_F(RenameTest, EntriesAreNamedByTheirRealNames) {
  if (!morvtest::HavePeer("7zz")) GTEST_SKIP() << "7zz not installed";
  Shell(Dir, "mkdir u && cd u && printf 'e' > \"$(printf '\\303\\251.txt')\" && "
             "printf 't' > \"$(printf '\\321\\202\\320\\265\\321\\201\\321\\202.txt')\" && printf 'A' > A.TXT && "
             "printf 'a' > a.txt && 7zz a -tzip -mcu=on ../u.zip . >/dev/null");
  struct TCase {
    std::string Old, New;  // UTF-8
    std::string Listing;   // unzip's names afterwards, sorted, "" when refused
  };
  const std::string e = "\xC3\xA9.txt", test = "\xD1\x82\xD0\xB5\xD1\x81\xD1\x82.txt";
  const TCase Cases[] = {
      {e, "new.txt", "A.TXT a.txt new.txt " + test},
      {test, "\xD1\x84.txt", "A.TXT a.txt " + e + " \xD1\x84.txt"},
      {"A.TXT", "B.TXT", "B.TXT a.txt " + e + " " + test},
      {"a.TXT", "b.txt", ""},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Old);
    Shell(Dir, "cp u.zip w.zip");
    const std::vector<uint8_t> Old = ReadFile(Dir + "\\w.zip");
    Open("w.zip");
    Z.ErrCode = 0;
    Z.RenameEntries({{C.Old, C.New, 0}}, 0);
    if (C.Listing.empty()) {
      EXPECT_EQ(Z.ErrCode, zmNothingToRename);
      EXPECT_EQ(ReadFile(Dir + "\\w.zip"), Old);
      continue;
    }
    EXPECT_EQ(Z.ErrCode, 0) << Z.Message;
    EXPECT_EQ(Shell(Dir, "unzip -Z1 w.zip | LC_ALL=C sort | tr '\\n' ' '"), C.Listing + " ");
    // The operation log draws the line in the names' own characters.
    bool Logged = false;
    for (const auto& M : Messages) Logged |= AnsiSpelledToUtf8(M.second) == "Processing: " + C.Old + " renamed to: " + C.New;
    EXPECT_TRUE(Logged);
    Messages.clear();
    EXPECT_NE(Unzip("-t", "w.zip").find("No errors detected"), std::string::npos);
  }

  std::vector<TRawEntry> Dos = {{"a+.txt", "plus"}, {"a\xC9.txt", "double"}, {"a\xBB.txt", "single"}};
  for (TRawEntry& E : Dos) E.MadeBy = 0x0014;
  WriteFile(Dir + "\\dos.zip", MakeZip(Dos));
  Open("dos.zip");
  Z.ErrCode = 0;
  Z.RenameEntries({{"a\xE2\x95\x94.txt", "new.txt", 0}}, 0);
  EXPECT_EQ(Z.ErrCode, 0) << Z.Message;
  std::vector<std::string> Real;
  for (const auto& E : Z.ZipContents()) Real.push_back(E->FileNameUtf8.empty() ? AnsiToUtf8(E->FileName) : E->FileNameUtf8);
  EXPECT_EQ(Real, (std::vector<std::string>{"a+.txt", "new.txt", "a\xE2\x95\x97.txt"}));
  EXPECT_NE(Unzip("-t", "dos.zip").find("No errors detected"), std::string::npos);
  EXPECT_EQ(Shell(Dir, "unzip -p dos.zip new.txt"), "double");
}

TEST_F(RenameTest, SpannedSetIsRefused) {
  std::vector<uint8_t> D = MakeZip({{"a.txt", "data"}});
  D[D.size() - 22 + 4] = 1;  // number of this disk
  D[D.size() - 22 + 6] = 1;  // disk of the central directory
  WriteFile(Dir + "\\span.zip", D);
  Z.SetZipFileName(Dir + "\\span.zip");
  Z.RenameEntries({{"a.txt", "b.txt", 0}}, 0);
  EXPECT_EQ(Z.ErrCode, zmRenameSpanned);
  EXPECT_EQ(ReadFile(Dir + "\\span.zip"), D);
  EXPECT_FALSE(Z.ZipBusy());
}

TEST_F(RenameTest, DamagedArchiveIsLeftAlone) {
  Open();
  std::vector<uint8_t> D = ReadFile(Dir + "\\t.zip");
  // The first local header's signature.
  D[0] = 'X';
  WriteFile(Dir + "\\t.zip", D);
  Z.RenameEntries({{"doc.txt", "b.txt", 0}}, 0);
  EXPECT_NE(Z.ErrCode, 0);
  EXPECT_EQ(ReadFile(Dir + "\\t.zip"), D);
  EXPECT_FALSE(Z.ZipBusy());
}

// On a read-only volume (a tmpfs mounted read-only) no copy can be made
// beside the archive: the rename says so in the words Delete uses there, and
// the archive stays as it was.
TEST_F(RenameTest, ReadOnlyVolumeGivesTheReasonDeleteGives) {
  const std::string Ro = Dir + "\\ro";
  ASSERT_TRUE(CreateDir(Ro));
  const std::string Host = morvtest::HostPath(Ro);
  if (morvtest::RunPeer("mount -t tmpfs -o size=1m tmpfs " + Quote(Host)) != 0) GTEST_SKIP() << "no tmpfs mount here";
  struct TUnmount {
    std::string Host;
    ~TUnmount() { morvtest::RunPeer("umount -l " + Quote(Host)); }
  } Unmount{Host};
  ASSERT_EQ(morvtest::RunPeer("cp " + Quote(morvtest::HostPath(Dir + "\\t.zip")) + " " + Quote(Host) +
                              " && mount -o remount,ro " + Quote(Host)),
            0);
  const std::vector<uint8_t> Old = ReadFile(Ro + "\\t.zip");
  Z.SetDLLDirectory(DllFolder("zipeng"));
  Z.SetZipFileName(Ro + "\\t.zip");
  ASSERT_GT(Z.Count(), 0) << Z.Message;
  Z.FSpecArgs()->Add("doc.txt");
  Z.Delete();
  const std::string DeleteReason = Z.Message;
  EXPECT_EQ(DeleteReason, "Could not make a temporary file in " + IncludeTrailingBackslash(Ro));
  Z.ErrCode = 0;
  Z.Message.clear();
  Messages.clear();
  Z.RenameEntries({{"doc.txt", "b.txt", 0}}, 0);
  EXPECT_EQ(Z.ErrCode, zmTempFile);
  EXPECT_EQ(Z.Message, DeleteReason);
  ASSERT_FALSE(Messages.empty());
  EXPECT_EQ(Messages.back().second, DeleteReason);
  EXPECT_EQ(ReadFile(Ro + "\\t.zip"), Old);
  EXPECT_FALSE(Z.ZipBusy());
}

// A new name that would leave two entries of one name (also one the system
// takes as the same file, or two requests giving one name), that no file
// below a folder could have, or that is empty is refused with its reason
// through OnMessage, and the archive stays byte for byte.
TEST_F(RenameTest, RefusedNewNamesChangeNothingAndSayWhy) {
  Open();
  const std::vector<uint8_t> Old = ReadFile(Dir + "\\t.zip");
  const std::string Listing = Shell(Dir, "unzip -Z1 t.zip");
  struct TCase {
    std::vector<ZipRenameRec> Requests;
    int Code;
  };
  const TCase Cases[] = {
      {{{"doc.txt", "document.txt", 0}}, zmRenameTaken},
      {{{"doc.txt", "DOCUMENT.TXT", 0}}, zmRenameTaken},
      {{{"doc.txt", "b.txt", 0}, {"document.txt", "b.txt", 0}}, zmRenameTaken},
      {{{"doc\\inner\\deep.txt", "doc\\numbers.txt", 0}}, zmRenameTaken},
      {{{"doc\\inner\\", "doc\\", 0}}, zmRenameTaken},
      {{{"doc.txt", "..\\x.txt", 0}}, zmRenameUnsafe},
      {{{"doc.txt", "sub\\..\\..\\x.txt", 0}}, zmRenameUnsafe},
      {{{"doc.txt", "C:\\x.txt", 0}}, zmRenameUnsafe},
      {{{"doc.txt", "\\abs.txt", 0}}, zmRenameUnsafe},
      {{{"doc.txt", "/abs.txt", 0}}, zmRenameUnsafe},
      {{{"doc.txt", "CON", 0}}, zmRenameUnsafe},
      {{{"doc.txt", "a\\nul.txt", 0}}, zmRenameUnsafe},
      {{{"doc.txt", "what?.txt", 0}}, zmRenameUnsafe},
      {{{"doc\\", "..\\", 0}}, zmRenameUnsafe},
      {{{"doc.txt", "", 0}}, zmRenameEmpty},
      {{{"doc.txt", "ok.txt", 0}, {"document.txt", "", 0}}, zmRenameEmpty},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Requests[0].NewName + (C.Requests.size() > 1 ? " and " + C.Requests[1].NewName : ""));
    Z.ErrCode = 0;
    Messages.clear();
    Z.RenameEntries(C.Requests, 0);
    EXPECT_EQ(Z.ErrCode, C.Code) << Z.Message;
    ASSERT_EQ(Messages.size(), 1u);
    EXPECT_EQ(Messages[0].second.rfind(ZipMsgText(C.Code), 0), 0u) << Messages[0].second;
    EXPECT_EQ(ReadFile(Dir + "\\t.zip"), Old);
    EXPECT_EQ(Shell(Dir, "unzip -Z1 t.zip"), Listing);
    EXPECT_FALSE(Z.ZipBusy());
  }
}

// An Info-ZIP Unicode path field naming Real for the stored bytes Raw.
std::string UnicodePathField(const std::string& Raw, const std::string& Real) {
  uint32_t Crc = 0xFFFFFFFFu;
  Crc32Block(Raw.data(), Raw.size(), Crc);
  std::string Field = "\x75\x70" + std::string(1, char(5 + Real.size())) + std::string(1, '\0') + "\x01";
  for (int i = 0; i < 4; i++) Field += char((~Crc >> (8 * i)) & 0xFF);
  return Field + Real;
}

// Two entries of one name, one of them named by its Unicode path field: a
// request for that name cannot tell which is meant, and renames neither.
TEST_F(RenameTest, ARequestNamingTwoEntriesRenamesNeither) {
  TRawEntry Plain{"a.txt", "plain"}, ByField{"x.txt", "by field"};
  ByField.Extra = UnicodePathField(ByField.Name, "a.txt");
  WriteFile(Dir + "\\two.zip", MakeZip({Plain, ByField}));
  const std::vector<uint8_t> Old = ReadFile(Dir + "\\two.zip");
  Open("two.zip");
  Z.RenameEntries({{"a.txt", "b.txt", 0}}, 0);
  EXPECT_EQ(Z.ErrCode, zmRenameAmbiguous) << Z.Message;
  EXPECT_EQ(ReadFile(Dir + "\\two.zip"), Old);
  EXPECT_EQ(Shell(Dir, "unzip -Z1 two.zip"), "a.txt\na.txt\n");
}

// A renamed entry does not keep the Unicode path field of its old name
// (peers would warn of its checksum on every listing, or take the old name
// from it); its name is written in UTF-8 under its flag where it is beyond
// the code page, and the other entries keep their fields.
TEST_F(RenameTest, ARenamedEntryDropsItsOldUnicodePathField) {
  TRawEntry Cafe{"caf\x82.txt", "cafe"}, Uber{"\x81" "ber.txt", "other"};
  Cafe.Extra = UnicodePathField(Cafe.Name, "caf\xC3\xA9.txt");
  Uber.Extra = UnicodePathField(Uber.Name, "\xC3\xBC" "ber.txt");
  WriteFile(Dir + "\\uni.zip", MakeZip({Cafe, Uber}));
  Open("uni.zip");
  Z.RenameEntries({{"caf\xC3\xA9.txt", "th\xC3\xA9-\xD1\x87.txt", 0}}, 0);
  EXPECT_EQ(Z.ErrCode, 0) << Z.Message;
  const std::string Listed = Shell(Dir, "unzip -l uni.zip 2>&1");
  EXPECT_EQ(Listed.find("checksum"), std::string::npos) << Listed;
  EXPECT_NE(Listed.find("th\xC3\xA9-\xD1\x87.txt"), std::string::npos) << Listed;
  EXPECT_NE(Listed.find("\xC3\xBC" "ber.txt"), std::string::npos) << Listed;
  const std::string Tested = Shell(Dir, "unzip -t uni.zip 2>&1");
  EXPECT_NE(Tested.find("No errors detected"), std::string::npos) << Tested;
  EXPECT_EQ(Shell(Dir, "unzip -p uni.zip 'th*'"), "cafe");
  EXPECT_EQ(Shell(Dir, "zipinfo -v uni.zip 2>&1 | grep -c 0x7075"), "1\n");
}

// An archive another program renamed in place since the window listed it
// (to a name of the same length) has no entry of the listed name any more:
// the rename says so and takes no entry in its place.
TEST_F(RenameTest, AnArchiveRenamedSinceItWasListedIsNotRenamedByTheOldListing) {
  Open();
  std::vector<uint8_t> D = ReadFile(Dir + "\\t.zip");
  const std::string From = "doc.txt", To = "dox.txt";
  for (auto At = D.begin(); (At = std::search(At, D.end(), From.begin(), From.end())) != D.end(); At += 7)
    std::copy(To.begin(), To.end(), At);
  WriteFile(Dir + "\\t.zip", D);
  Z.RenameEntries({{"doc.txt", "new.txt", 0}}, 0);
  EXPECT_EQ(Z.ErrCode, zmNothingToRename) << Z.Message;
  EXPECT_EQ(ReadFile(Dir + "\\t.zip"), D);
  EXPECT_EQ(Shell(Dir, "unzip -Z1 t.zip | grep -c dox.txt"), "1\n");
}

}  // namespace
