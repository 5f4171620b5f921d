/*
 * Drives a self-extractor under test: starts it in a chosen folder, waits until its window of
 * class MorvSfxStub is visible, reads its caption and message, writes a target folder into it,
 * presses OK and returns its exit code. A process's windows are found by enumerating every
 * top-level window and keeping those whose owning process id matches, together with their class
 * names.
 */
#ifdef _WIN32
#include <windows.h>

#include <string>
#include <utility>
#include <vector>

#include "tests/support/testsupport.h"

namespace morvtest {
namespace {

// State handed to NoteProcessWindow through the LPARAM: the process id to match and the windows
// found so far.
struct TProcessWindows {
  DWORD Pid;
  std::vector<std::pair<void*, std::string>> Windows;
};

// Returns TRUE for every window so the enumeration always runs to the end.
BOOL CALLBACK NoteProcessWindow(HWND W, LPARAM P) {
  auto* F = reinterpret_cast<TProcessWindows*>(P);
  DWORD Owner = 0;
  GetWindowThreadProcessId(W, &Owner);
  char Class[256] = {};
  GetClassNameA(W, Class, sizeof Class);
  if (Owner == F->Pid) F->Windows.push_back({W, Class});
  return TRUE;
}

std::string TextOf(HWND W) {
  char Text[1024] = {};
  GetWindowTextA(W, Text, sizeof Text);
  return Text;
}

}  // namespace

// Only top-level windows are seen, since EnumWindows does not walk child windows.
std::vector<std::pair<void*, std::string>> ProcessWindows(unsigned long pid) {
  TProcessWindows F{DWORD(pid), {}};
  EnumWindows(NoteProcessWindow, LPARAM(&F));
  return F.Windows;
}

// The first match in enumeration order, or nullptr when the process has no window of that class.
void* FindProcessWindow(unsigned long pid, const std::string& className) {
  for (const auto& [w, name] : ProcessWindows(pid))
    if (name == className) return w;
  return nullptr;
}

// Gives -1 when the process cannot start, ends or stays hidden before WaitFor gives up, or does
// not end in the patient bound after OK.
int RunSelfExtractor(const std::string& exe, const std::string& dir, const std::string& folder, std::string* caption,
                     std::string* message) {
  STARTUPINFOA Si = {};
  Si.cb = sizeof Si;
  PROCESS_INFORMATION Pi = {};
  std::string Cmd = "\"" + exe + "\"";
  if (!CreateProcessA(nullptr, Cmd.data(), nullptr, nullptr, FALSE, 0, nullptr, dir.c_str(), &Si, &Pi)) return -1;
  HWND W = nullptr;
  // The wait also stops when the process exits early, leaving W null.
  WaitFor([&] {
    if (WaitForSingleObject(Pi.hProcess, 0) == WAIT_OBJECT_0) return true;
    W = HWND(FindProcessWindow(Pi.dwProcessId, "MorvSfxStub"));
    // Shown only once its controls are made.
    if (W && !IsWindowVisible(W)) W = nullptr;
    return W != nullptr;
  }, 30000, 50);
  int Result = -1;
  if (W) {
    if (caption) *caption = TextOf(W);
    if (message) *message = TextOf(GetDlgItem(W, 101));
    SendMessageA(GetDlgItem(W, 100), WM_SETTEXT, 0, LPARAM(folder.c_str()));
    // Posted rather than sent, so this thread moves on to waiting for the process under its own
    // bound.
    PostMessageA(W, WM_COMMAND, IDOK, 0);
    DWORD Code = 0;
    if (WaitForSingleObject(Pi.hProcess, DWORD(Patient(60000))) == WAIT_OBJECT_0 && GetExitCodeProcess(Pi.hProcess, &Code))
      Result = int(Code);
  }
  // Any path without an exit code kills the process so it does not outlive the test.
  if (Result == -1) TerminateProcess(Pi.hProcess, 1);
  CloseHandle(Pi.hThread);
  CloseHandle(Pi.hProcess);
  return Result;
}

}  // namespace morvtest
#endif
