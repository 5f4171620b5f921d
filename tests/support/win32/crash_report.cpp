// A test program that crashes must fail at once. Under Wine an unhandled
// fault starts winedbg, which can wait forever on a program with windows
// (the program then only ends at its time limit), and which ends the
// program with status 0 or with the fault's, whichever comes first: a crash
// could pass. This filter names the fault, where it happened and the running
// test on standard error, and ends the program with a failing status before
// any debugger is asked. Set during static initialisation, like the window
// setting beside it, so it covers every test and every thread.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>

namespace {

LPTOP_LEVEL_EXCEPTION_FILTER GEarlier = nullptr;
volatile LONG GReporting = 0;

void WriteError(const char* Text) {
  DWORD Written = 0;
  WriteFile(GetStdHandle(STD_ERROR_HANDLE), Text, DWORD(strlen(Text)), &Written, nullptr);
}

LONG WINAPI ReportAndEnd(EXCEPTION_POINTERS* E) {
  // The runtime's own filter runs the C signal handlers a program set.
  if (GEarlier) {
    const LONG Earlier = GEarlier(E);
    if (Earlier != EXCEPTION_CONTINUE_SEARCH) return Earlier;
  }
  const EXCEPTION_RECORD* R = E->ExceptionRecord;
  // A second fault while reporting, or in another thread meanwhile, only ends.
  if (InterlockedExchange(&GReporting, 1) == 0) {
    char Module[MAX_PATH] = "?";
    HMODULE Base = nullptr;
    if (GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                           static_cast<LPCSTR>(R->ExceptionAddress), &Base))
      GetModuleFileNameA(Base, Module, MAX_PATH);
    const char* Name = strrchr(Module, '\\');
    char Line[1024];
    snprintf(Line, sizeof Line, "\nCRASH: exception 0x%08lX at %p (%s+0x%llx)", static_cast<unsigned long>(R->ExceptionCode),
             R->ExceptionAddress, Name ? Name + 1 : Module,
             static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(R->ExceptionAddress) -
                                             reinterpret_cast<uintptr_t>(Base)));
    WriteError(Line);
    if (R->ExceptionCode == EXCEPTION_ACCESS_VIOLATION && R->NumberParameters >= 2) {
      snprintf(Line, sizeof Line, ", %s of %p",
               R->ExceptionInformation[0] == 8 ? "execution" : R->ExceptionInformation[0] ? "write" : "read",
               reinterpret_cast<void*>(R->ExceptionInformation[1]));
      WriteError(Line);
    }
    if (const ::testing::TestInfo* T = ::testing::UnitTest::GetInstance()->current_test_info()) {
      snprintf(Line, sizeof Line, ", in test %s.%s", T->test_suite_name(), T->name());
      WriteError(Line);
    }
    WriteError("\n");
  }
  // Wine hands a Unix parent only the low byte of the exit code: keep it
  // non-zero.
  UINT Code = UINT(R->ExceptionCode);
  if ((Code & 0xFF) == 0) Code |= 1;
  TerminateProcess(GetCurrentProcess(), Code);
  return EXCEPTION_EXECUTE_HANDLER;
}

struct TCrashReport {
  TCrashReport() { GEarlier = SetUnhandledExceptionFilter(ReportAndEnd); }
} crashReport;

}  // namespace
