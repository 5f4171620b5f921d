// Every Windows test program ends at once, failing, when it crashes: the
// program runs itself again on a test that faults and looks at how it ended.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "tests/support/testsupport.h"

namespace {

constexpr char kChildVariable[] = "MORV_CRASH_CHILD";

TEST(CrashReport, FaultInTheRerun) {
  if (GetEnvironmentVariableA(kChildVariable, nullptr, 0) == 0) GTEST_SKIP() << "runs only as the rerun below";
  volatile int* Nowhere = nullptr;
  *Nowhere = 1;
}

TEST(CrashReport, CrashEndsTheProgramAtOnceWithAFailureAndItsPlace) {
  const std::string Dir = morvtest::TempDir();
  const std::string Log = morvtest::Join(Dir, "crash.txt");
  SECURITY_ATTRIBUTES Inherit{sizeof Inherit, nullptr, TRUE};
  HANDLE Out = CreateFileA(Log.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &Inherit, CREATE_ALWAYS, 0, nullptr);
  ASSERT_NE(Out, INVALID_HANDLE_VALUE);
  char Self[MAX_PATH];
  GetModuleFileNameA(nullptr, Self, MAX_PATH);
  std::string Line = "\"" + std::string(Self) + "\" --gtest_filter=CrashReport.FaultInTheRerun";
  STARTUPINFOA Si{};
  Si.cb = sizeof Si;
  Si.dwFlags = STARTF_USESTDHANDLES;
  Si.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  Si.hStdOutput = Out;
  Si.hStdError = Out;
  PROCESS_INFORMATION Pi{};
  SetEnvironmentVariableA(kChildVariable, "1");
  const BOOL Started = CreateProcessA(nullptr, Line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &Si, &Pi);
  SetEnvironmentVariableA(kChildVariable, nullptr);
  CloseHandle(Out);
  ASSERT_TRUE(Started);
  // A debugger left waiting would hold it far longer.
  const DWORD Waited = WaitForSingleObject(Pi.hProcess, DWORD(morvtest::Patient(60000)));
  if (Waited != WAIT_OBJECT_0) TerminateProcess(Pi.hProcess, 1);
  DWORD Code = 0;
  GetExitCodeProcess(Pi.hProcess, &Code);
  CloseHandle(Pi.hThread);
  CloseHandle(Pi.hProcess);
  const std::vector<uint8_t> Bytes = morvtest::ReadFile(Log);
  const std::string Text(Bytes.begin(), Bytes.end());
  ASSERT_EQ(Waited, WAIT_OBJECT_0) << Text;
  // Only the low byte reaches a Unix parent under Wine.
  EXPECT_NE(Code & 0xFF, 0u) << Code;
  EXPECT_NE(Text.find("CRASH: exception 0xC0000005"), std::string::npos) << Text;
  EXPECT_NE(Text.find("write of 00000000"), std::string::npos) << Text;
  EXPECT_NE(Text.find("in test CrashReport.FaultInTheRerun"), std::string::npos) << Text;
  EXPECT_EQ(Text.find("[  PASSED  ]"), std::string::npos) << Text;
}

}  // namespace
