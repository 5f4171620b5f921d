// What the tests of the library-backed formats share: a file's CRC, the
// lister's names, the tester's verdicts on an archive and its
// one-byte-flipped twin, an entry that fails among sound ones, and a rerun of the test program with one of
// Windows' libraries disabled.
#pragma once
#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

#include "archive/convert/zipcheck.h"
#include "archive/core/crc.h"
#include "archive/lister/arclister.h"
#include "framework/core/sysutils.h"
#include "tests/archive/external/crafted.h"
#include "tests/archive/formats/writers_test_util.h"
#include "tests/support/testsupport.h"

namespace externaltest {

// The CRC-32 of the file Name.
inline uint32_t FileCrc(const std::string& Name) {
  const std::vector<uint8_t> Data = morvtest::ReadFile(Name);
  uint32_t Crc = 0xFFFFFFFFu;
  Crc32Block(Data.data(), Data.size(), Crc);
  return ~Crc;
}

// The CRC-32 of the file at the ANSI folder Dir and the UTF-8 name Name,
// read through the wide calls; 0 when it cannot be opened.
inline uint32_t WideFileCrc(const std::string& Dir, const std::string& Name) {
  const auto Wide = [](const std::string& S, UINT Cp) {
    std::wstring W(S.size(), L'\0');
    W.resize(size_t(MultiByteToWideChar(Cp, 0, S.data(), int(S.size()), W.data(), int(W.size()))));
    return W;
  };
  const std::wstring Path = Wide(Dir + "\\", CP_ACP) + Wide(Name, CP_UTF8);
  HANDLE H = CreateFileW(Path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (H == INVALID_HANDLE_VALUE) return 0;
  uint32_t Crc = 0xFFFFFFFFu;
  uint8_t Buf[65536];
  DWORD Got = 0;
  while (ReadFile(H, Buf, sizeof Buf, &Got, nullptr) && Got > 0) Crc32Block(Buf, Got, Crc);
  CloseHandle(H);
  return ~Crc;
}

// A volume of a set alone in Dir, each volume question answered with the
// volume itself (at most a thousand times): the questions asked and the
// errors reported.
struct TRepeatRun {
  int Asked = 0;
  std::vector<int> Errors;
};
template <class TUn>
TRepeatRun ExtractAnsweringTheSameVolume(const std::string& Volume, const std::string& Dir,
                                         const std::string& Spec = "*.*") {
  const std::string Arc = writerstest::PutFile(Dir, ExtractFileName(Volume), morvtest::ReadFile(Volume));
  TRepeatRun R;
  TComponent Owner(nullptr);
  TUn* U = new TUn(&Owner);
  U->SetArchiveFile(Arc);
  U->SetExtractDir(writerstest::Join(Dir, "out"));
  U->FileSpec()->Add(Spec);
  U->ConfirmOverwrites = false;
  U->OnError = [&](TObject*, const std::string&, const std::string&, const std::string&, int Code) {
    R.Errors.push_back(Code);
  };
  U->OnNextVolume = [&](TObject*, std::string& Name, const std::string&, bool, bool& Cancelled) {
    Name = Arc;
    Cancelled = ++R.Asked >= 1000;
  };
  U->Extract();
  return R;
}

// The names the lister shows for the entries of Name.
inline std::vector<std::string> ListedNames(const std::string& Name) {
  std::vector<std::string> Names;
  TArcLister L(nullptr);
  L.FileSpec()->Add("*.*");
  L.SetArchiveFile(Name);
  L.OnRead = [&](TObject*, int, int) { Names.push_back(L.Entry.FileName); };
  L.Activate();
  return Names;
}

// The tester's pass/fail line for each entry of Name.
inline std::vector<bool> TestVerdicts(const std::string& Name) {
  std::vector<bool> Results;
  TComponent Owner(nullptr);
  TZipCheck* T = new TZipCheck(&Owner);
  T->SetArchiveFile(Name);
  T->FileSpec()->Add("*.*");
  T->OnStatus = [&](TObject*, const std::string&, bool Pass) { Results.push_back(Pass); };
  T->OnError = [](TObject*, const std::string&, const std::string&, const std::string&, int) {};
  try {
    T->Activate();
  } catch (const E_RAISE&) {
  }
  return Results;
}

// Arc tests sound (Entries passes); its twin with the middle byte flipped,
// written into the empty folder Dir as TwinName, fails in an entry while
// every entry is still tested, and testing it leaves nothing else in Dir.
inline void ExpectSoundAndFlippedTwinFails(const std::string& Arc, size_t Entries, const std::string& Dir,
                                           const std::string& TwinName) {
  EXPECT_EQ(TestVerdicts(Arc), std::vector<bool>(Entries, true));
  std::vector<uint8_t> Data = morvtest::ReadFile(Arc);
  ASSERT_FALSE(Data.empty()) << Arc;
  Data[Data.size() / 2] ^= 0x40;
  const std::string Twin = writerstest::Join(Dir, TwinName);
  morvtest::WriteFile(Twin, Data);
  const std::vector<bool> Bad = TestVerdicts(Twin);
  EXPECT_EQ(Bad.size(), Entries);
  EXPECT_NE(std::find(Bad.begin(), Bad.end(), false), Bad.end());
  std::string Files;
  writerstest::Peer("ls " + writerstest::Host(Dir), &Files);
  EXPECT_EQ(Files, TwinName + "\n");
}

// One entry of a sound archive of three files fails in each of the ways
// below (Enciphered marks it enciphered); Make(Patch) gives that archive,
// written into Dir, and Extract(Arc, Out) runs the extractor, giving its
// Extracted count and Errors. The entry's output, exe/test.exe, is in Out
// beforehand: it must stay as it was, the failure must be reported once
// with its code, the two other entries must be written (Others: output
// names and CRCs of those the ANSI code page can name), nothing else may be
// left in Out (no temporary file), and the tester must fail that entry
// alone.
template <class FMake, class FExtract>
void ExpectFailingEntryGoesOn(const std::string& Dir, const craft::TPatch& Enciphered, FMake Make, FExtract Extract,
                              const std::vector<std::pair<std::string, uint32_t>>& Others) {
  struct TCase {
    const char* Title;
    craft::TPatch Patch;
    int Error;
  } Cases[] = {
      {"short of its declared size", craft::DeclaredSize(1), errCrcCheck},
      {"beyond its declared size", craft::DeclaredSize(-1), errCrcCheck},
      {"enciphered", Enciphered, errBadPassword},
  };
  const std::vector<uint8_t> Keep = {'k', 'e', 'e', 'p'};
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Title);
    const std::string Arc = Make(C.Patch);
    const std::string Out = writerstest::Join(Dir, "out");
    const std::string Kept = writerstest::PutFile(Out, "exe/test.exe", Keep);
    const auto R = Extract(Arc, Out);
    EXPECT_EQ(R.Extracted, 2);
    EXPECT_EQ(R.Errors, std::vector<int>{C.Error});
    EXPECT_EQ(morvtest::ReadFile(Kept), Keep);
    for (const auto& [Name, Crc] : Others) EXPECT_EQ(FileCrc(writerstest::Join(Out, Name)), Crc) << Name;
    std::string Files;
    writerstest::Peer("find " + writerstest::Host(Out) + " -type f", &Files);
    EXPECT_EQ(std::count(Files.begin(), Files.end(), '\n'), 3) << Files;
    EXPECT_EQ(TestVerdicts(Arc), (std::vector<bool>{false, true, true}));
    writerstest::Peer("rm -rf " + writerstest::Host(Out) + " " + writerstest::Host(Arc));
  }
}

// True inside the rerun that ChildVariable marks.
inline bool IsLibraryChild(const char* ChildVariable) {
  return GetEnvironmentVariableA(ChildVariable, nullptr, 0) > 0;
}

// Runs TestName of this program again with Dll disabled and ChildVariable
// set; the rerun must pass.
inline void ExpectPassesWithoutLibrary(const std::string& ChildVariable, const std::string& Dll,
                                       const std::string& TestName) {
  char Self[MAX_PATH];
  GetModuleFileNameA(nullptr, Self, MAX_PATH);
  char Prefix[MAX_PATH] = "";
  GetEnvironmentVariableA("WINEPREFIX", Prefix, MAX_PATH);
  const std::string Loader = sizeof(void*) == 8 ? "/usr/lib/wine/wine64" : "/usr/lib/wine/wine";
  std::string Out;
  const int Code = writerstest::Peer("WINEPREFIX=" + writerstest::Quote(Prefix) + " WINEDEBUG=-all " + ChildVariable +
                                         "=1 WINEDLLOVERRIDES='mscoree,mshtml,winemenubuilder.exe," + Dll + "=d' " +
                                         Loader + " " + writerstest::Host(Self) + " --gtest_filter=" + TestName,
                                     &Out);
  EXPECT_EQ(Code, 0) << Out;
  EXPECT_NE(Out.find("[  PASSED  ] 1 test"), std::string::npos) << Out;
}

}  // namespace externaltest
