// Holds Wine's desktop open for a whole test run. The first program to touch
// the desktop makes Wine start its desktop process, which inherits that
// program's standard output: a test started by CTest then keeps its output
// pipe open after it ends, and CTest waits on it until the time limit. Wine
// also closes the desktop whenever no program uses it, so the next test to
// touch it would start it again. Started first, with its output going
// nowhere, this program starts the desktop itself and keeps it in use.
// Argument: a file to create once the desktop is up.
#include <windows.h>

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR CmdLine, int) {
  if (!GetDesktopWindow()) return 1;
  if (CmdLine && *CmdLine) {
    HANDLE Ready = CreateFileA(CmdLine, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (Ready == INVALID_HANDLE_VALUE) return 1;
    CloseHandle(Ready);
  }
  Sleep(INFINITE);
  return 0;
}
