// Helpers for tests that drive morv.exe as a user starts it: processes kept
// in job objects (so every process a start spawns is seen, and all of them
// end with the test), their main windows, their command lines, and stand-in
// windows of other programs (answering, silent, hung).
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "app/settings.h"
#include "app/startup.h"
#include "framework/core/sysutils.h"
#include "framework/ui/testdriver.h"
#include "framework/ui/winapi.h"
#include "tests/app/appcore_fixture.h"
#include "tests/support/testsupport.h"

#include <winternl.h>

namespace e2e {

inline std::string MorvExe() { return morvtest::LocalPath(std::string(MORV_BINARY_DIR) + "/app/morv.exe"); }

// The first window of a Wine session can take well over ten seconds.
constexpr long long FirstWindowMs = 60000;

// How long a window of another process may take to handle a message sent to
// it (a program still starting, or busy, handles it once it reads its queue).
constexpr long long AnswerMs = 30000;

// Sends a message to a window of another process and waits for its answer,
// however long it is unresponsive (a window Wine calls hung is waited for
// too), up to the machine's bound; false when it did not answer or is gone.
inline bool Answers(HWND Wnd, UINT Msg, WPARAM W, LPARAM L, DWORD_PTR* Result = nullptr) {
  DWORD_PTR result = 0;
  return SendMessageTimeoutA(Wnd, Msg, W, L, SMTO_NORMAL, static_cast<UINT>(morvtest::Patient(AnswerMs)),
                             Result ? Result : &result) != 0;
}

inline std::string Quoted(const std::string& S) { return "\"" + S + "\""; }

inline long long MsSince(std::chrono::steady_clock::time_point Start) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - Start).count();
}

inline std::string ClassOf(HWND Wnd) {
  char name[64] = {};
  GetClassNameA(Wnd, name, sizeof name);
  return name;
}

inline std::string WindowTitle(HWND Wnd) {
  char text[512] = {};
  GetWindowTextA(Wnd, text, sizeof text);
  return text;
}

struct TWindowSearch {
  DWORD Pid;
  const std::function<bool(HWND)>& Keep;
  std::vector<HWND> Found;
};

inline BOOL CALLBACK CollectTopLevel(HWND Wnd, LPARAM Param) {
  auto* s = reinterpret_cast<TWindowSearch*>(Param);
  DWORD pid = 0;
  GetWindowThreadProcessId(Wnd, &pid);
  if ((s->Pid == 0 || pid == s->Pid) && s->Keep(Wnd)) s->Found.push_back(Wnd);
  return TRUE;
}

// The top-level windows of one process (Pid 0: of every process) that Keep
// takes, hidden ones included unless Keep leaves them out.
inline std::vector<HWND> TopLevelWindows(DWORD Pid, const std::function<bool(HWND)>& Keep) {
  TWindowSearch search{Pid, Keep, {}};
  EnumWindows(CollectTopLevel, reinterpret_cast<LPARAM>(&search));
  return search.Found;
}

// The first visible top-level window of the class in the process (Pid 0: in
// any process); nullptr when there is none.
inline HWND VisibleWindow(DWORD Pid, const std::string& Class) {
  const std::vector<HWND> found =
      TopLevelWindows(Pid, [&](HWND W) { return IsWindowVisible(W) && ClassOf(W) == Class; });
  return found.empty() ? nullptr : found.front();
}

// The "TMainForm" windows of one process (Pid 0: of every process), hidden
// ones included.
inline std::vector<HWND> MainForms(DWORD Pid = 0) {
  return TopLevelWindows(Pid, [](HWND W) { return ClassOf(W) == MainWindowClassName; });
}

// The shown top-level windows of a process, as "class 'title'" each: what
// stands in a test's way when the program does not end.
inline std::string ShownWindows(DWORD Pid) {
  std::string text;
  for (HWND w : TopLevelWindows(Pid, [](HWND W) { return IsWindowVisible(W) != FALSE; }))
    text += ClassOf(w) + " '" + WindowTitle(w) + "'; ";
  return text.empty() ? "no shown window" : text;
}

// What a window answers to the start-up probe; -1 when it does not answer.
inline LRESULT ProbeReply(HWND Wnd) {
  DWORD_PTR reply = 0;
  if (!Answers(Wnd, WM_INSTANCEPROBE, 0, 0, &reply)) return -1;
  return static_cast<LRESULT>(reply);
}

inline BOOL CALLBACK FindEntryList(HWND Wnd, LPARAM Param) {
  const std::string cls = ClassOf(Wnd);
  if (cls != "TListView" && cls != "SysListView32") return TRUE;
  *reinterpret_cast<HWND*>(Param) = Wnd;
  return FALSE;
}

// Rows in the entry list of a main window of another process.
inline int ListItemCount(HWND Main) {
  HWND list = nullptr;
  EnumChildWindows(Main, FindEntryList, reinterpret_cast<LPARAM>(&list));
  return list ? static_cast<int>(SendMessageA(list, LVM_GETITEMCOUNT, 0, 0)) : -1;
}

// The command line another process was started with, read from its process
// parameters; empty when it cannot be read (yet).
inline std::string ProcessCommandLine(DWORD Pid) {
  using TQuery = LONG(WINAPI*)(HANDLE, PROCESSINFOCLASS, PVOID, ULONG, PULONG);
  static const auto query =
      reinterpret_cast<TQuery>(reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("ntdll.dll"), "NtQueryInformationProcess")));
  if (!query) return "";
  HANDLE process = OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE, Pid);
  if (!process) return "";
  std::string line;
  PROCESS_BASIC_INFORMATION basic{};
  ULONG got = 0;
  PEB peb{};
  RTL_USER_PROCESS_PARAMETERS params{};
  if (query(process, ProcessBasicInformation, &basic, sizeof basic, &got) == 0 &&
      ReadProcessMemory(process, basic.PebBaseAddress, &peb, offsetof(PEB, ProcessParameters) + sizeof peb.ProcessParameters,
                        nullptr) &&
      peb.ProcessParameters &&
      ReadProcessMemory(process, peb.ProcessParameters, &params,
                        offsetof(RTL_USER_PROCESS_PARAMETERS, CommandLine) + sizeof params.CommandLine, nullptr) &&
      params.CommandLine.Buffer && params.CommandLine.Length > 0) {
    std::wstring wide(params.CommandLine.Length / sizeof(wchar_t), L'\0');
    // A process still being set up has the length before the text: a read
    // then gives zeros, which is no line yet.
    if (ReadProcessMemory(process, params.CommandLine.Buffer, wide.data(), params.CommandLine.Length, nullptr))
      for (wchar_t c : wide) {
        if (c == L'\0') break;
        line += c < 0x80 ? static_cast<char>(c) : '?';
      }
  }
  CloseHandle(process);
  return line;
}

// A morv.exe process started as "<quoted Exe> Args", inside a job object of
// its own: the processes it starts join the job and are reported, and
// whatever is left of them is killed when the object goes (also after a
// failed assertion).
class TMorvProcess {
 public:
  explicit TMorvProcess(const std::string& Args, const std::string& Exe = MorvExe()) {
    Start(Widen("\"" + Exe + "\"" + (Args.empty() ? "" : " " + Args)), "");
  }
  // Arguments that ANSI may not hold, started in Folder (its current folder).
  TMorvProcess(const std::wstring& Args, const std::string& Folder) {
    Start(Widen("\"" + MorvExe() + "\" ") + Args, Folder);
  }

 private:
  void Start(std::wstring Line, const std::string& Folder) {
    FJob = CreateJobObjectA(nullptr, nullptr);
    FPort = CreateIoCompletionPort(INVALID_HANDLE_VALUE, nullptr, 0, 1);
    if (!FJob || !FPort) return;
    JOBOBJECT_ASSOCIATE_COMPLETION_PORT port{};
    port.CompletionKey = FJob;
    port.CompletionPort = FPort;
    SetInformationJobObject(FJob, JobObjectAssociateCompletionPortInformation, &port, sizeof port);
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
    limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
    SetInformationJobObject(FJob, JobObjectExtendedLimitInformation, &limits, sizeof limits);
    STARTUPINFOW si{};
    si.cb = sizeof si;
    FStart = std::chrono::steady_clock::now();
    const std::wstring folder = Widen(Folder);
    // Suspended until it is in the job, so nothing it starts can escape.
    if (!CreateProcessW(nullptr, Line.data(), nullptr, nullptr, FALSE, CREATE_SUSPENDED, nullptr,
                        Folder.empty() ? nullptr : folder.c_str(), &si, &FPi))
      return;
    if (!AssignProcessToJobObject(FJob, FPi.hProcess)) {
      TerminateProcess(FPi.hProcess, 1);
      return;
    }
    FWatcher = std::thread([this] { Watch(); });
    ResumeThread(FPi.hThread);
    FStarted = true;
  }

 public:
  ~TMorvProcess() {
    if (FJob) TerminateJobObject(FJob, 1);
    if (FWatcher.joinable()) {
      PostQueuedCompletionStatus(FPort, 0, StopKey, nullptr);
      FWatcher.join();
    }
    for (const TJoined& j : FJoined)
      if (j.Process) CloseHandle(j.Process);
    if (FPi.hProcess) {
      if (WaitForSingleObject(FPi.hProcess, DWORD(morvtest::Patient(10000))) != WAIT_OBJECT_0)
        TerminateProcess(FPi.hProcess, 1);
      CloseHandle(FPi.hProcess);
      CloseHandle(FPi.hThread);
    }
    if (FPort) CloseHandle(FPort);
    if (FJob) CloseHandle(FJob);
  }
  TMorvProcess(const TMorvProcess&) = delete;
  TMorvProcess& operator=(const TMorvProcess&) = delete;

  bool Started() const { return FStarted; }
  DWORD Pid() const { return FPi.dwProcessId; }
  // Milliseconds since the start was asked for.
  long long Elapsed() const { return MsSince(FStart); }

  // Up to Ms, stretched on a slow machine.
  bool WaitForExit(DWORD Ms) const {
    return FStarted && WaitForSingleObject(FPi.hProcess, DWORD(morvtest::Patient(Ms))) == WAIT_OBJECT_0;
  }
  bool Running() const { return FStarted && WaitForSingleObject(FPi.hProcess, 0) == WAIT_TIMEOUT; }
  DWORD ExitCode() const {
    DWORD code = STILL_ACTIVE;
    GetExitCodeProcess(FPi.hProcess, &code);
    return code;
  }

  // The process's main window once it is visible (and, when Title is given,
  // carries that title); nullptr when it does not come within Ms.
  HWND WaitForMainWindow(long long Ms, const std::string& Title = "") {
    morvtest::WaitFor(
        [&] {
          FMain = nullptr;
          for (HWND w : MainForms(Pid()))
            if (IsWindowVisible(w) && (Title.empty() || WindowTitle(w) == Title)) FMain = w;
          return FMain != nullptr || !Running();
        },
        Ms, 50);
    return FMain;
  }

  // Closes the main window as the user does; true when the process ended.
  bool Close(DWORD Ms = 20000) {
    if (!FMain) WaitForMainWindow(0);
    if (!FMain) return false;
    PostMessageA(FMain, WM_CLOSE, 0, 0);
    return WaitForExit(Ms);
  }

  // Processes of this program that joined the job besides this one, up to
  // now: a process joins as it is created, so whatever was started before
  // the call is in.
  const std::vector<DWORD>& Spawned() {
    std::vector<TJoined> joined;
    {
      // Whatever the job reported before now has been taken in: the port
      // hands the watcher its messages in order.
      std::unique_lock<std::mutex> lock(FMutex);
      const unsigned long long sync = ++FSyncAsked;
      if (FWatcher.joinable() && PostQueuedCompletionStatus(FPort, 0, SyncKey, nullptr))
        FSynced.wait(lock, [&] { return FSyncDone >= sync; });
      joined.assign(FJoined.begin() + FJudged, FJoined.end());
      FJudged = FJoined.size();
    }
    for (const TJoined& j : joined)
      if (std::find(FSpawned.begin(), FSpawned.end(), j.Pid) == FSpawned.end() && IsOurs(j.Process))
        FSpawned.push_back(j.Pid);
    return FSpawned;
  }

  // The processes this one started for the command lines handed over to
  // its main window, counted once that is all done: the starts that handed
  // them over have ended (each ends with its job), and the window answers
  // again, so it has handled every line sent to it; it starts a job while it
  // handles the line that asks for one, so each such job has joined by now.
  // Counting after a fixed time would miss a late second start.
  const std::vector<DWORD>& SpawnedOnceHandled() {
    if (!FMain) WaitForMainWindow(0);
    EXPECT_TRUE(FMain && Answers(FMain, WM_NULL, 0, 0)) << "the main window does not answer";
    return Spawned();
  }

 private:
  struct TJoined {
    DWORD Pid;
    HANDLE Process;  // opened as it joined; nullptr when it was gone already
  };
  static constexpr ULONG_PTR StopKey = 1, SyncKey = 2;

  // Every process that joins the job is opened at once and held: one that
  // ends soon after (a helper of Wine's) can still be told apart by its
  // image when the test asks, however late; by then its id alone names
  // nothing.
  void Watch() {
    for (;;) {
      DWORD message = 0;
      ULONG_PTR key = 0;
      LPOVERLAPPED data = nullptr;
      if (!GetQueuedCompletionStatus(FPort, &message, &key, &data, INFINITE) || key == StopKey) return;
      if (key == SyncKey) {
        std::lock_guard<std::mutex> lock(FMutex);
        ++FSyncDone;
        FSynced.notify_all();
        continue;
      }
      const auto pid = static_cast<DWORD>(reinterpret_cast<ULONG_PTR>(data));
      if (message != JOB_OBJECT_MSG_NEW_PROCESS || pid == FPi.dwProcessId) continue;
      HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION | SYNCHRONIZE, FALSE, pid);
      std::lock_guard<std::mutex> lock(FMutex);
      FJoined.push_back({pid, process});
    }
  }

  // A process of this program. Wine's shell starts a helper of its own when
  // a link is saved (the recent documents): its menu builder, disabled in
  // the tests, which ends before it has an image. That is not the program's
  // doing. A process just starting has no image yet either, so one without
  // an image is watched until it has one or ends.
  static bool IsOurs(HANDLE P) {
    if (!P) return true;
    // Looked up by name: the headers declare it only for newer systems.
    using TQuery = BOOL(WINAPI*)(HANDLE, DWORD, LPSTR, PDWORD);
    static const auto Query = reinterpret_cast<TQuery>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("kernel32.dll"), "QueryFullProcessImageNameA")));
    char Name[MAX_PATH] = {};
    bool Read = false, Ended = false;
    morvtest::WaitFor(
        [&] {
          DWORD Size = MAX_PATH;
          Read = Query && Query(P, 0, Name, &Size) != FALSE;
          Ended = !Read && WaitForSingleObject(P, 0) == WAIT_OBJECT_0;
          return Read || Ended;
        },
        FirstWindowMs, 50);
    if (!Read) return !Ended;
    const char* Base = strrchr(Name, '\\');
    return _stricmp(Base ? Base + 1 : Name, "morv.exe") == 0;
  }
  HANDLE FJob = nullptr;
  HANDLE FPort = nullptr;
  PROCESS_INFORMATION FPi{};
  bool FStarted = false;
  HWND FMain = nullptr;
  std::chrono::steady_clock::time_point FStart;
  std::thread FWatcher;
  std::mutex FMutex;
  std::condition_variable FSynced;
  unsigned long long FSyncAsked = 0, FSyncDone = 0;
  std::vector<TJoined> FJoined;
  size_t FJudged = 0;
  std::vector<DWORD> FSpawned;
};

// A top-level window of another thread standing in for a running Morv (or
// for a foreign or hung window): it answers the probe with Reply and records
// the bring-to-front and command-line messages. A hung one handles nothing
// until Release.
class TFakeInstance {
 public:
  TFakeInstance(const char* ClassName, LRESULT Reply, bool Hung = false) : FReply(Reply) {
    FThread = std::thread([this, ClassName, Hung] { Run(ClassName, Hung); });
    while (!FReady) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ~TFakeInstance() {
    Release();
    PostMessageA(FWnd, WM_CLOSE, 0, 0);
    FThread.join();
    CloseHandle(FRelease);
  }
  TFakeInstance(const TFakeInstance&) = delete;
  TFakeInstance& operator=(const TFakeInstance&) = delete;

  void Release() { SetEvent(FRelease); }
  // The command-line handler keeps handling messages for Ms before it
  // returns, as a window asking the user something does.
  void SetBusy(int Ms) { FBusyMs = Ms; }
  HWND Wnd() const { return FWnd; }
  int Activations() const { return FActivations; }
  std::vector<std::string> Lines() {
    std::lock_guard<std::mutex> lock(FMutex);
    return FLines;
  }
  int Probes() const { return FProbes; }
  // Still in its command-line handler (which may be busy for a while).
  bool Handling() const { return FHandling; }

 private:
  static LRESULT CALLBACK Proc(HWND Wnd, UINT Msg, WPARAM W, LPARAM L) {
    auto* self = reinterpret_cast<TFakeInstance*>(GetWindowLongPtrA(Wnd, GWLP_USERDATA));
    if (Msg == WM_NCCREATE) {
      self = static_cast<TFakeInstance*>(reinterpret_cast<CREATESTRUCTA*>(L)->lpCreateParams);
      SetWindowLongPtrA(Wnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
    }
    if (self) {
      switch (Msg) {
        case WM_INSTANCEPROBE:
          ++self->FProbes;
          return self->FReply;
        case WM_INSTANCEACTIVATE:
          ++self->FActivations;
          return 0;
        case WM_INSTANCECOMMANDLINE: {
          self->FHandling = true;
          try {
            const std::string line = ReadForwardedLine(W);
            std::lock_guard<std::mutex> lock(self->FMutex);
            self->FLines.push_back(line);
          } catch (const std::exception&) {
            // A line whose sender gave up is gone with its atom.
          }
          const auto start = std::chrono::steady_clock::now();
          while (MsSince(start) < self->FBusyMs) {
            MSG m;
            while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&m);
            Sleep(10);
          }
          self->FHandling = false;
          return 0;
        }
        case WM_CLOSE:
          DestroyWindow(Wnd);
          return 0;
        case WM_DESTROY:
          PostQuitMessage(0);
          return 0;
      }
    }
    return DefWindowProcA(Wnd, Msg, W, L);
  }

  // The class is registered for a module of its own, so it does not meet
  // the window layer's "TMainForm" class of this program.
  static HINSTANCE ClassModule() { return GetModuleHandleA("kernel32.dll"); }

  void Run(const char* ClassName, bool Hung) {
    WNDCLASSA wc{};
    wc.lpfnWndProc = Proc;
    wc.hInstance = ClassModule();
    wc.lpszClassName = ClassName;
    RegisterClassA(&wc);
    FWnd = CreateWindowExA(0, ClassName, "fake", WS_OVERLAPPED, 0, 0, 10, 10, nullptr, nullptr, ClassModule(), this);
    FReady = true;
    if (Hung) WaitForSingleObject(FRelease, INFINITE);
    MSG m;
    while (GetMessageA(&m, nullptr, 0, 0) > 0) DispatchMessageA(&m);
  }

  LRESULT FReply;
  HANDLE FRelease = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  std::thread FThread;
  std::atomic<bool> FReady{false};
  std::atomic<HWND> FWnd{nullptr};
  std::atomic<int> FActivations{0};
  std::atomic<int> FProbes{0};
  std::atomic<int> FBusyMs{0};
  std::atomic<bool> FHandling{false};
  std::mutex FMutex;
  std::vector<std::string> FLines;
};

// How long a command-line job may take under a loaded Wine.
constexpr DWORD JobMs = 120000;

// The visible windows a job shows besides the main window and its progress
// window: its message boxes and questions.
inline std::vector<HWND> JobWindows(DWORD Pid) {
  return TopLevelWindows(Pid, [](HWND W) {
    const std::string cls = ClassOf(W);
    return IsWindowVisible(W) && cls != MainWindowClassName && cls != "TLnEForm";
  });
}

inline BOOL CALLBACK CollectChildren(HWND Wnd, LPARAM Param) {
  reinterpret_cast<std::vector<HWND>*>(Param)->push_back(Wnd);
  return TRUE;
}

inline std::vector<HWND> ChildWindows(HWND Parent) {
  std::vector<HWND> found;
  EnumChildWindows(Parent, CollectChildren, reinterpret_cast<LPARAM>(&found));
  return found;
}

// A caption without its access-key marks.
inline std::string Plain(std::string Text) {
  Text.erase(std::remove(Text.begin(), Text.end(), '&'), Text.end());
  return Text;
}

// The captions of a window's children, one a line: of a message box, its
// buttons (its message is drawn, not a window another process can read).
inline std::string BoxText(HWND Box) {
  std::string text;
  for (HWND c : ChildWindows(Box)) text += WindowTitle(c) + "\n";
  return text;
}

// Presses the button of Box captioned Caption (access-key marks aside);
// false when it has none.
inline bool PressButton(HWND Box, const std::string& Caption) {
  for (HWND c : ChildWindows(Box)) {
    std::string cls = ClassOf(c);
    std::transform(cls.begin(), cls.end(), cls.begin(), ::tolower);
    if (cls.find("button") != std::string::npos && Plain(WindowTitle(c)) == Caption) {
      PostMessageA(c, BM_CLICK, 0, 0);
      return true;
    }
  }
  return false;
}

// The text of a control of another process, as the control itself holds it.
inline std::string ControlText(HWND Wnd) {
  char text[1024] = {};
  DWORD_PTR got = 0;
  if (!Answers(Wnd, WM_GETTEXT, sizeof text, reinterpret_cast<LPARAM>(text), &got)) return "";
  return std::string(text, std::min<size_t>(got, sizeof text - 1));
}

// The children of Parent whose class name holds Part (in any case).
inline std::vector<HWND> ChildrenOfClass(HWND Parent, const std::string& Part) {
  std::vector<HWND> found;
  for (HWND c : ChildWindows(Parent)) {
    std::string cls = ClassOf(c);
    std::transform(cls.begin(), cls.end(), cls.begin(), ::tolower);
    if (cls.find(Part) != std::string::npos) found.push_back(c);
  }
  return found;
}

// Sets the text of a control of another process as typing would (its
// change notice included).
inline bool SetControlText(HWND Wnd, const std::string& Text) {
  return Answers(Wnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(Text.c_str()));
}

// A picture of a window (of any process) as screenshots/Name.bmp in the
// build folder, for looking at.
inline void ScreenshotOf(HWND Wnd, const std::string& Name) {
  const std::string dir = std::string(MORV_BINARY_DIR) + "/screenshots";
  morvtest::RunPeer("mkdir -p '" + dir + "'");
  RedrawWindow(Wnd, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
  morvtest::SaveWindowShot(Wnd, morvtest::LocalPath(dir + "/" + Name + ".bmp"));
}

// Types Text into Box's first edit field and presses its OK button: a
// password question, of the program's own kind or of the Zip component.
inline bool AnswerPassword(HWND Box, const std::string& Text) {
  for (HWND c : ChildWindows(Box)) {
    std::string cls = ClassOf(c);
    std::transform(cls.begin(), cls.end(), cls.begin(), ::tolower);
    if (cls.find("edit") == std::string::npos) continue;
    return Answers(c, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(Text.c_str())) && PressButton(Box, "OK");
  }
  return false;
}

// Runs morv.exe (or Exe) with Args until it ends by itself. Every window the job
// shows is handed to Answer once each time it appears; a window Answer
// leaves (false) is closed. The exit code, or -1 when the job did not end.
inline int RunJob(const std::string& Args, const std::function<bool(HWND)>& Answer, DWORD Ms = JobMs,
                  const std::string& Exe = MorvExe()) {
  TMorvProcess morv(Args, Exe);
  EXPECT_TRUE(morv.Started());
  std::vector<std::pair<HWND, std::chrono::steady_clock::time_point>> answered;
  std::vector<HWND> closing;
  const long long again = morvtest::Patient(2000);
  const bool ended = morvtest::WaitFor(
      [&] {
        if (!morv.Running()) return true;
        const std::vector<HWND> shown = JobWindows(morv.Pid());
        // The program keeps some of its questions between uses: one hidden
        // since it was answered, or still up well after its answer (hidden and
        // shown again between two looks), counts as shown again.
        auto gone = [&shown](HWND w) { return std::find(shown.begin(), shown.end(), w) == shown.end(); };
        answered.erase(std::remove_if(answered.begin(), answered.end(),
                                      [&](const auto& a) { return gone(a.first) || MsSince(a.second) > again; }),
                       answered.end());
        closing.erase(std::remove_if(closing.begin(), closing.end(), gone), closing.end());
        for (HWND w : shown) {
          if (std::find(closing.begin(), closing.end(), w) != closing.end()) {
            PostMessageA(w, WM_CLOSE, 0, 0);
            continue;
          }
          if (std::find_if(answered.begin(), answered.end(), [w](const auto& a) { return a.first == w; }) !=
              answered.end())
            continue;
          if (Answer && Answer(w)) {
            answered.emplace_back(w, std::chrono::steady_clock::now());
          } else {
            closing.push_back(w);
            PostMessageA(w, WM_CLOSE, 0, 0);
          }
        }
        return false;
      },
      Ms, 50);
  EXPECT_TRUE(ended) << Args << " still running after " << morv.Elapsed() << " ms";
  return ended ? int(morv.ExitCode()) : -1;
}

struct TKey {
  UINT Msg;
  WPARAM Key;
};

// The key message as the keyboard makes it: repeat count 1, the scan code,
// the context bit while Alt is held, the up bits on a release.
inline LPARAM KeyData(const TKey& K, bool AltHeld) {
  const UINT scan = MapVirtualKeyA(static_cast<UINT>(K.Key), 0);
  LPARAM data = 1 | (LPARAM(scan & 0xFF) << 16);
  if (AltHeld) data |= LPARAM(1) << 29;
  if (K.Msg == WM_KEYUP || K.Msg == WM_SYSKEYUP) data |= (LPARAM(1) << 30) | (LPARAM(1) << 31);
  return data;
}

// The window of the process's user-interface thread with the keyboard focus
// (its main window when none has it).
inline HWND FocusOf(HWND Main) {
  GUITHREADINFO info{};
  info.cbSize = sizeof info;
  const DWORD thread = GetWindowThreadProcessId(Main, nullptr);
  if (GetGUIThreadInfo(thread, &info) && info.hwndFocus) return info.hwndFocus;
  return Main;
}

// Types Keys into the process of Main as the keyboard does, each taken
// before the next comes.
inline void TypeKeys(HWND Main, const std::vector<TKey>& Keys) {
  bool alt = false;
  for (const TKey& k : Keys) {
    if (k.Key == VK_MENU) alt = k.Msg == WM_SYSKEYDOWN;
    PostMessageA(FocusOf(Main), k.Msg, k.Key, KeyData(k, alt && k.Key != VK_MENU));
    Answers(Main, WM_NULL, 0, 0);
  }
}

// A complete stored set of defaults with the given "Reuse Windows", and no
// tip or association prompt at start, whatever earlier tests left (a
// program finding its settings incomplete starts from the defaults, which
// ask).
inline void StoreQuietSettings(uint8_t Reuse) {
  SetDefaultSettings();
  ReuseWindows = Reuse;
  TipOfTheDay = 2;
  CheckForZipAssociation = 1;
  SaveSettings();
  SetDefaultSettings();
}

// A test that starts morv.exe: skipped without a display or without the
// program; the settings start from an empty "Software\Quillon" and go again
// afterwards, and the favourites file lands in a scratch documents folder.
class TMorvExeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!UiDriver::DisplayAvailable()) GTEST_SKIP() << "no display (run under xvfb-run)";
    if (!FileExists(MorvExe())) GTEST_SKIP() << "morv.exe not built";
    Dir = morvtest::TempDir();
    const std::string docs = Dir + "\\docs";
    ASSERT_TRUE(CreateDir(docs));
    apptest::SetString(apptest::UserShellFolders, "Personal", docs);
    ClearSettings();
  }
  void TearDown() override { ClearSettings(); }
  static void ClearSettings() {
    apptest::DeleteTree("Software\\Quillon");
    apptest::DeleteTree("Software\\MORV");
  }
  static void StoreSettings(uint8_t Reuse) { StoreQuietSettings(Reuse); }

  // A Zip archive in Dir holding Count small text files; its full name.
  std::string MakeZip(const std::string& Name, int Count = 1) {
    std::string files;
    for (int i = 1; i <= Count; ++i) files += " f" + std::to_string(i) + ".txt";
    const std::string host = morvtest::HostPath(Dir);
    std::string hostName = Name;
    for (char& c : hostName)
      if (c == '\\') c = '/';
    EXPECT_EQ(morvtest::RunPeer("cd '" + host + "' && for f in" + files + "; do echo \"$f\" > $f; done && zip -q '" +
                                hostName + "'" + files + " && rm" + files),
              0);
    return Dir + "\\" + Name;
  }

  apptest::TValueBackup FPersonal{apptest::UserShellFolders, "Personal"};
  std::string Dir;
};

}  // namespace e2e
