// Command-line arguments in the ANSI form the program's calls take.
#include <gtest/gtest.h>

#include <string>

#include "framework/core/sysutils.h"
#include "framework/ui/forms.h"
#include "framework/ui/winapi.h"
#include "tests/support/testsupport.h"

namespace {

std::wstring ShortOf(const std::wstring& Long) {
  wchar_t s[MAX_PATH] = {};
  const DWORD n = GetShortPathNameW(Long.c_str(), s, MAX_PATH);
  return std::wstring(s, n);
}

}  // namespace

// An argument ANSI holds stays as typed; a file or folder name beyond ANSI
// becomes its short name (absolute), a mask keeps its letters behind its
// folder's short name; a name of nothing keeps its nearest ANSI form.
TEST(CommandLineArgs, NamesBeyondAnsiGoByTheirShortNames) {
  const std::wstring dir = Widen(morvtest::TempDir());
  const std::wstring folder = dir + L"\\\x043f\x0430\x043f\x043a\x0430";  // "папка"
  const std::wstring file = folder + L"\\\x0430\x0440\x0445\x0438\x0432.zip";  // "архив.zip"
  ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr));
  const HANDLE h = CreateFileW(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  CloseHandle(h);
  const std::string shortFile = Narrow(ShortOf(file)), shortFolder = Narrow(ShortOf(folder));
  ASSERT_EQ(Widen(shortFile), ShortOf(file)) << "the volume gives no short names";
  EXPECT_EQ(AnsiArgument(L"-e"), "-e");
  EXPECT_EQ(AnsiArgument(L"plain name.zip"), "plain name.zip");
  EXPECT_EQ(AnsiArgument(L"caf\x00e9.zip"), "caf\xe9.zip");
  EXPECT_EQ(AnsiArgument(file), shortFile);
  EXPECT_EQ(AnsiArgument(folder), shortFolder);
  EXPECT_EQ(AnsiArgument(folder + L"\\*.txt"), IncludeTrailingBackslash(shortFolder) + "*.txt");
  {
    // Relative to the current folder, made absolute.
    wchar_t was[MAX_PATH] = {};
    GetCurrentDirectoryW(MAX_PATH, was);
    ASSERT_TRUE(SetCurrentDirectoryW(folder.c_str()));
    EXPECT_EQ(AnsiArgument(L"\x0430\x0440\x0445\x0438\x0432.zip"), shortFile);
    SetCurrentDirectoryW(was);
  }
  const std::string missing = AnsiArgument(folder + L"\\\x0436.zip");
  EXPECT_EQ(missing.find(shortFolder), std::string::npos);
  EXPECT_EQ(missing.substr(missing.size() - 4), ".zip");
  DeleteFileW(file.c_str());
  RemoveDirectoryW(folder.c_str());
}
