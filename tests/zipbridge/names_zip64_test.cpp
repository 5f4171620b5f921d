// Entries named by Info-ZIP's Unicode path field, archives with a Zip64 end
// record and bsdtar's "./" folder entry, through the component and our
// DLLs: the list names each entry as the libraries do, and a row picked by
// that name is the entry they act on.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "archive/core/arcutil.h"
#include "archive/core/bytes.h"
#include "framework/core/sysutils.h"
#include "tests/archive/formats/unzip_util.h"
#include "tests/support/testsupport.h"
#include "tests/zipbridge/zbtest.h"
#include "zipbridge/zipbridge.h"

using namespace zbtest;
using morvtest::ReadFile;
using morvtest::TempDir;
using morvtest::WriteFile;

namespace {

// "тест.txt" in UTF-8, and the "#Uxxxx" escapes Info-ZIP stores for it on
// a system whose code page lacks those characters.
const std::string RealName = "\xD1\x82\xD0\xB5\xD1\x81\xD1\x82.txt";
const std::string Escaped = "#U0442#U0435#U0441#U0442.txt";

std::wstring Wide(const std::string& Utf8) {
  std::wstring W(Utf8.size() + 1, L'\0');
  W.resize(size_t(MultiByteToWideChar(CP_UTF8, 0, Utf8.data(), int(Utf8.size()), W.data(), int(W.size()))));
  return W;
}

// A file's bytes by its UTF-8 name, which ANSI may not hold.
std::string ReadWide(const std::string& Folder, const std::string& Utf8) {
  HANDLE H = CreateFileW(Wide(AnsiToUtf8(Folder) + "\\" + Utf8).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                         OPEN_EXISTING, 0, nullptr);
  if (H == INVALID_HANDLE_VALUE) return "(missing)";
  char Buf[256] = {};
  DWORD Got = 0;
  ::ReadFile(H, Buf, sizeof Buf, &Got, nullptr);
  CloseHandle(H);
  return std::string(Buf, Got);
}

class NamesZip64Test : public ::testing::Test {
 protected:
  void SetUp() override {
    Dir = TempDir();
    Out = Dir + "\\out";
    CreateDir(Out);
    Z.OnMessage = [this](TObject*, int Code, const std::string& Text) { Messages.push_back({Code, Text}); };
    Z.OnExtractSkipped = [this](TObject*, const std::string& F, UnZipSkipTypes, int) { Skipped.push_back(F); };
  }
  void Extract(const std::vector<std::string>& Specs) {
    Z.SetDLLDirectory(DllFolder("unzeng"));
    Z.ExtrBaseDir = Out;
    Z.ExtrOptions = SetOf(ExtrDirNames, ExtrOverWrite);
    for (const std::string& S : Specs) Z.FSpecArgs()->Add(S);
    Z.Extract();
  }
  void Delete(const std::vector<std::string>& Specs) {
    Z.SetDLLDirectory(DllFolder("zipeng"));
    for (const std::string& S : Specs) Z.FSpecArgs()->Add(S);
    Z.Delete();
  }
  std::vector<std::string> Names() const {
    std::vector<std::string> N;
    for (const auto& E : Z.ZipContents()) N.push_back(E->FileName);
    return N;
  }

  std::string Dir, Out;
  TZipBridge Z{nullptr};
  std::vector<std::pair<int, std::string>> Messages;
  std::vector<std::string> Skipped;
};

// The list takes the name from the Unicode path field, as both libraries
// do; Extract and Delete of that row by its real name act on it alone.
TEST_F(NamesZip64Test, UnicodePathFieldNamesTheRow) {
  TRawEntry Up{Escaped, "unicode path"};
  Up.Extra = unziptest::UnicodePathExtra(Escaped, RealName);
  // A field written for another name is stale: the stored name stands.
  TRawEntry Stale{"plain.txt", "stale field"};
  Stale.Extra = unziptest::UnicodePathExtra("other.txt", RealName);
  WriteFile(Dir + "\\u.zip", MakeZip({Up, Stale, {"other.txt", "other"}}));
  Z.SetZipFileName(Dir + "\\u.zip");
  ASSERT_EQ(Z.Count(), 3) << Z.Message;
  const ZipDirEntry& E = *Z.ZipContents()[0];
  EXPECT_EQ(E.FileName, "____.txt");
  EXPECT_EQ(E.FileNameUtf8, RealName);
  EXPECT_EQ(Z.ZipContents()[1]->FileName, "plain.txt");
  EXPECT_EQ(Z.ZipContents()[1]->FileNameUtf8, "");

  Extract({RealNameSpec(E.FileNameUtf8)});
  EXPECT_EQ(Z.SuccessCnt, 1) << Z.Message;
  EXPECT_TRUE(Skipped.empty());
  EXPECT_EQ(ReadWide(Out, RealName), "unicode path");

  Delete({RealNameSpec(E.FileNameUtf8)});
  EXPECT_EQ(Z.SuccessCnt, 1) << Z.Message;
  EXPECT_EQ(Names(), (std::vector<std::string>{"plain.txt", "other.txt"}));
}

// Info-ZIP's -fz, and zip reading standard input, put a Zip64 end record in
// front of the end record: the component lists and extracts such archives;
// the zip library refuses to update them, by name, and keeps them.
TEST_F(NamesZip64Test, ArchivesWithAZip64EndRecordOpen) {
  Shell(Dir, "mkdir -p src && printf 'zip64 data\\n' > src/a.txt");
  struct TCase {
    const char* Command;
    const char* Name;
  } Cases[] = {{"zip -q -fz ../z.zip a.txt", "a.txt"}, {"cat a.txt | zip -q ../z.zip -", "-"}};
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Command);
    Shell(Dir + "\\src", std::string("rm -f ../z.zip && ") + C.Command);
    Messages.clear();
    Z.SetZipFileName(Dir + "\\z.zip");
    ASSERT_EQ(Z.Count(), 1) << Z.Message;
    const ZipDirEntry& E = *Z.ZipContents()[0];
    EXPECT_EQ(E.FileName, C.Name);
    EXPECT_EQ(E.UncomprSize, 11u);
    EXPECT_EQ(E.ComprSize, 11u);
    EXPECT_EQ(E.RelOffLocalHdr, 0u);
    EXPECT_TRUE(Messages.empty()) << Messages[0].second;

    Extract({RealNameSpec(C.Name)});
    EXPECT_EQ(Z.SuccessCnt, 1) << Z.Message;
    EXPECT_EQ(morvtest::ReadText(Out + "\\" + C.Name), "zip64 data\n");

    const std::vector<uint8_t> Old = ReadFile(Dir + "\\z.zip");
    Delete({RealNameSpec(C.Name)});
    EXPECT_EQ(Z.SuccessCnt, 0);
    bool Said = false;
    for (const auto& M : Messages) Said = Said || M.second.find("Zip64 is not supported") != std::string::npos;
    EXPECT_TRUE(Said);
    EXPECT_EQ(ReadFile(Dir + "\\z.zip"), Old);
  }
}

// An end record whose directory offset or size runs past the file: the
// component lists the entries from where the directory stands, with its
// structure warning, and the unzip library extracts them, saying why.
TEST_F(NamesZip64Test, DirectoryPlacedBeyondTheFileIsListedWithAWarning) {
  for (const size_t FromEnd : {size_t(6), size_t(10)}) {
    SCOPED_TRACE(FromEnd == 6 ? "offset" : "size");
    std::vector<uint8_t> D = MakeZip({{"a.txt", "first"}, {"b.txt", "second"}});
    PutLE32(D.data() + D.size() - FromEnd, 0x7FFF0000u);
    WriteFile(Dir + "\\far.zip", D);
    Messages.clear();
    Z.SetZipFileName(Dir + "\\far.zip");
    EXPECT_EQ(Names(), (std::vector<std::string>{"a.txt", "b.txt"})) << Z.Message;
    EXPECT_EQ(Z.ErrCode, 10203);
    Extract({"*.*"});
    EXPECT_EQ(Z.SuccessCnt, 2) << Z.Message;
    ASSERT_EQ(Messages.size(), 1u);
    EXPECT_NE(Messages[0].second.find("places the central directory beyond"), std::string::npos) << Messages[0].second;
    EXPECT_EQ(morvtest::ReadText(Out + "\\b.txt"), "second");
  }
}

// bsdtar stores the folder it was given as "./": the component lists it
// and extracts everything else without a word about it.
TEST_F(NamesZip64Test, BsdtarRootFolderEntryExtractsWithoutAWord) {
  if (!morvtest::HavePeer("bsdtar")) GTEST_SKIP() << "bsdtar not installed";
  Shell(Dir, "mkdir -p src/sub && printf 'a\\n' > src/a.txt && printf 'b\\n' > src/sub/b.txt");
  Shell(Dir + "\\src", "bsdtar -a -cf ../x.zip .");
  Z.SetZipFileName(Dir + "\\x.zip");
  ASSERT_EQ(Z.Count(), 4) << Z.Message;
  Extract({"*.*"});
  EXPECT_EQ(Z.SuccessCnt, 2) << Z.Message;
  EXPECT_TRUE(Skipped.empty()) << Skipped[0];
  EXPECT_TRUE(Messages.empty()) << Messages[0].second;
  EXPECT_EQ(morvtest::ReadText(Out + "\\a.txt"), "a\n");
  EXPECT_EQ(morvtest::ReadText(Out + "\\sub\\b.txt"), "b\n");
}

}  // namespace
