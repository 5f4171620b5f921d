/*
 * Runs a single program window: a starting process looks for a running main window that accepts
 * new work and hands its command line to it instead of opening a second window.
 * FindRunningInstance asks each window of the main class with WM_INSTANCEPROBE.
 * HandOverForwardedLine then sends the line through ForwardLine, either as a global atom or, when
 * longer, as WM_COPYDATA, and while the window is busy it polls and brings that window forward. A
 * job line (one that starts with '-') runs in a new process that the receiving window starts with
 * JobMarker in its environment; that process's handle goes back to the sender, which waits for it
 * and takes its exit code. The rest runs the main form's start-up steps: fonts, opening a single
 * archive parameter, the install offer, shortcuts, associations and the tip of the day.
 */
#include "app/startup.h"

#include <algorithm>
#include <cstdlib>
#include <cwctype>

#include "app/associations.h"
#include "app/mainform.h"
#include "app/settings.h"
#include "app/utils.h"
#include "archive/core/readerformats.h"
#include "controls/views/appevents.h"
#include "controls/views/gradcaption.h"
#include "dialogs/associateform.h"
#include "framework/core/os.h"
#include "framework/core/sysutils.h"

// RunningInstanceWindow is the window that accepted the probe and BusyInstanceWindow the first one
// that replied busy; ProbeRunningInstance clears both before each search.
HWND RunningInstanceWindow = nullptr;
HWND BusyInstanceWindow = nullptr;
ATOM ForwardAtom = 0;
std::string ForwardedCommandLine;
// Milliseconds a send of the line may take before the running window counts as not answering.
UINT ForwardReplyTimeout = 60000;
DWORD HandedOverExitCode = 0;
// Milliseconds a busy window may show nothing the user can close before the hand-over gives up;
// StuckBound lets MORV_HANDOVER_WAIT_MS override it.
DWORD HandOverStuckMs = 30000;

namespace {

// Environment variable that is set only around CreateProcessA in StartJobProcess, so a job process
// inherits it and no other child does.
const char* const JobMarker = "MORV_FORWARDED_JOB";

// A single parameter is opened when the program reads its type; the tip
// shows with "Always show tips at startup" for the types it is associated
// with.
const TReaderFormat* FormatOf(const std::string& Name) {
  // The extension is lower-cased first, so "A.ZIP" and "a.zip" find the same format.
  return FindReaderFormat(AnsiLowerCase(ExtractFileExt(Name)));
}

bool IsJob(const std::vector<std::string>& Params) {
  return !Params.empty() && !Params[0].empty() && Params[0][0] == '-';
}

[[noreturn]] void RaiseLastWin32Error() {
  const int code = static_cast<int>(GetLastError());
  throw Exception("Win32 Error.  Code: " + IntToStr(code) + ".\n" + SysErrorMessage(code));
}

}  // namespace

BOOL CALLBACK FindRunningInstance(HWND Wnd, LPARAM) {
  char name[30] = {};
  GetClassNameA(Wnd, name, sizeof name);
  // Only our own class is asked, and never without a time limit: a window of
  // another program, or a hung one, must not hold up the start.
  if (std::string(name) != MainWindowClassName) return TRUE;
  // A window that does not reply within InstanceProbeTimeout, or is hung, is passed over, and the
  // search goes on.
  DWORD_PTR reply = 0;
  if (!SendMessageTimeoutA(Wnd, WM_INSTANCEPROBE, 0, 0, SMTO_ABORTIFHUNG | SMTO_BLOCK, InstanceProbeTimeout, &reply))
    return TRUE;
  // Only the first busy window is kept, and the search goes on, since a free window further on is
  // preferred.
  if (static_cast<LRESULT>(reply) == InstanceProbeBusyReply && !BusyInstanceWindow) BusyInstanceWindow = Wnd;
  if (static_cast<LRESULT>(reply) != InstanceProbeReply) return TRUE;
  RunningInstanceWindow = Wnd;
  // Returning FALSE ends EnumWindows at the first window that accepts the line.
  return FALSE;
}

HWND ProbeRunningInstance() {
  RunningInstanceWindow = nullptr;
  BusyInstanceWindow = nullptr;
  ForwardAtom = 0;
  EnumWindows(FindRunningInstance, 0);
  return RunningInstanceWindow;
}

std::string CommandLineArguments(const std::string& CommandLine) {
  size_t i = 0;
  const size_t n = CommandLine.size();
  while (i < n && (CommandLine[i] == ' ' || CommandLine[i] == '\t')) ++i;
  // The program name ends at its closing quote, or at the first blank when
  // it is not quoted (the rule the C run-time applies to argv[0]).
  if (i < n && CommandLine[i] == '"') {
    size_t close = CommandLine.find('"', i + 1);
    // A quote with no closing partner takes in the whole line: "\"C:\p q.exe -e" leaves no
    // arguments, while "\"C:\p q.exe\"  -e x.zip" gives "-e x.zip".
    i = close == std::string::npos ? n : close + 1;
  } else {
    while (i < n && CommandLine[i] != ' ' && CommandLine[i] != '\t') ++i;
  }
  return Trim(CommandLine.substr(i));
}

namespace {

// The job switches whose other arguments are file names; the match ignores case, so "-E" counts
// like "-e".
bool TakesNames(const std::wstring& Switch) {
  std::wstring s = Switch;
  for (wchar_t& c : s) c = wchar_t(towlower(c));
  for (const wchar_t* n : {L"-a", L"-e", L"-es", L"-et", L"-tosfx", L"-tozip", L"-tospan"})
    if (s == n) return true;
  return false;
}

std::wstring FullName(const std::wstring& Name) {
  wchar_t full[MAX_PATH] = {};
  const DWORD n = GetFullPathNameW(Name.c_str(), MAX_PATH, full, nullptr);
  // GetFullPathNameW returns 0 on failure and the size it needs when MAX_PATH is too small; in
  // both cases the name is kept as it was given.
  return n == 0 || n >= MAX_PATH ? Name : std::wstring(full, n);
}

std::string QuotedIfBlank(const std::string& S) {
  // An empty argument is quoted as well, so it survives as an argument of its own.
  return S.empty() || S.find_first_of(" \t") != std::string::npos ? "\"" + S + "\"" : S;
}

// Taken: the running window has the line. RunHere: this process must run the line itself. Later:
// the window put it off, so it is offered again.
enum class THandOver { Taken, RunHere, Later };

}  // namespace

std::vector<std::wstring> FullStartArguments(const std::vector<std::wstring>& Args) {
  std::vector<std::wstring> out;
  const bool job = !Args.empty() && !Args[0].empty() && Args[0][0] == L'-';
  // With no switch every argument is a name; after a switch the other arguments are names only
  // when TakesNames accepts it, so {"-e", "a.zip", "-o"} becomes "-e", the full path of a.zip,
  // "-o", and any argument of an unlisted switch stays as given.
  const bool names = !job || TakesNames(Args[0]);
  for (size_t i = 0; i < Args.size(); ++i) {
    const bool name = names && (!job || i > 0) && !Args[i].empty() && Args[i][0] != L'-';
    out.push_back(name ? FullName(Args[i]) : Args[i]);
  }
  return out;
}

std::vector<std::string> StartArguments(const std::vector<std::wstring>& Args) {
  std::vector<std::string> out;
  for (const std::wstring& a : FullStartArguments(Args)) out.push_back(AnsiArgument(a));
  return out;
}

std::string HandOverLine(const std::vector<std::wstring>& Args) {
  if (Args.empty()) return {};
  if (Args[0].empty() || Args[0][0] != L'-') {
    // The running window takes the whole line as one archive name.
    std::wstring name;
    // The shell splits an unquoted name with blanks, so {"My", "File.zip"} is joined back into "My
    // File.zip", made a full path in the current folder and quoted as one name.
    for (const std::wstring& a : Args) name += (name.empty() ? L"" : L" ") + a;
    return "\"" + AnsiArgument(FullName(name)) + "\"";
  }
  std::string line;
  // The switch goes first and unquoted; each argument after it is quoted only when it is empty or
  // holds a blank.
  for (const std::string& a : StartArguments(Args)) line += (line.empty() ? a : " " + QuotedIfBlank(a));
  return line;
}

namespace {

THandOver ForwardLine() {
  if (!RunningInstanceWindow) return THandOver::RunHere;
  const std::string line = ForwardedCommandLine;
  // A line longer than MaxForwardedLine goes as WM_COPYDATA instead of an atom; one longer than
  // MaxHandedOverData is not handed over at all.
  const bool asData = line.size() > MaxForwardedLine;
  if (line.size() > MaxHandedOverData) return THandOver::RunHere;
  ForwardAtom = 0;
  if (!line.empty() && !asData) {
    ForwardAtom = GlobalAddAtomA(line.c_str());
    if (!ForwardAtom) return THandOver::RunHere;
    // Atoms ignore case: an equal name already in the table would hand over
    // that one's spelling.
    char check[MaxForwardedLine + 2] = {};
    UINT got = GlobalGetAtomNameA(ForwardAtom, check, sizeof check);
    if (std::string(check, got) != line) {
      GlobalDeleteAtom(ForwardAtom);
      ForwardAtom = 0;
      return THandOver::RunHere;
    }
  }
  DWORD pid = 0;
  GetWindowThreadProcessId(RunningInstanceWindow, &pid);
  // Allows the running window's process to take the foreground when it handles the posted
  // WM_INSTANCEACTIVATE; without this it could only flash on the taskbar.
  if (pid) AllowSetForegroundWindow(pid);
  PostMessageA(RunningInstanceWindow, WM_INSTANCEACTIVATE, 0, 0);
  // An empty line only asks the running window to come to the front, so posting the activation is
  // the whole hand-over.
  if (line.empty()) return THandOver::Taken;
  DWORD_PTR reply = 0;
  // A job's result is this process's exit code: the running window hands
  // back the process it starts for the job, to be waited for here.
  const bool job = line[0] == '-';
  // The sender's process id travels only with a job, in wParam for WM_COPYDATA and in lParam for
  // the atom message, so that the receiver can give back the job process's handle.
  const DWORD caller = job ? GetCurrentProcessId() : 0;
  HandedOverExitCode = 0;
  // The running window may take a while to open the archive; it reads the
  // line first. A hung window gets nothing, and the line runs here.
  LRESULT sent = 0;
  if (asData) {
    COPYDATASTRUCT data{HandOverDataTag, DWORD(line.size()), const_cast<char*>(line.data())};
    sent = SendMessageTimeoutA(RunningInstanceWindow, WM_COPYDATA, WPARAM(caller), reinterpret_cast<LPARAM>(&data),
                               SMTO_ABORTIFHUNG, ForwardReplyTimeout, &reply);
  } else {
    sent = SendMessageTimeoutA(RunningInstanceWindow, WM_INSTANCECOMMANDLINE, ForwardAtom, LPARAM(caller),
                               SMTO_ABORTIFHUNG, ForwardReplyTimeout, &reply);
    // The atom is deleted as soon as the send returns, answered or not; the receiver must read it
    // inside its handler.
    GlobalDeleteAtom(ForwardAtom);
    ForwardAtom = 0;
  }
  // A job the window could not start, or an archive it could not read (its
  // reply 0), was not done.
  if (sent && static_cast<LRESULT>(reply) == InstanceLineDeferred) return THandOver::Later;
  // A reply of 0 still counts as handed over, but this process ends with exit code 1.
  if (sent && reply == 0) HandedOverExitCode = 1;
  // For a job, a reply above 1 is a handle that JobProcessForCaller duplicated into this process;
  // waiting for it without a limit makes the job's exit code this process's own.
  if (sent && job && reply > 1) {
    const HANDLE process = reinterpret_cast<HANDLE>(reply);
    DWORD code = 1;
    if (WaitForSingleObject(process, INFINITE) != WAIT_OBJECT_0 || !GetExitCodeProcess(process, &code)) code = 1;
    CloseHandle(process);
    HandedOverExitCode = code;
  }
  if (sent) return THandOver::Taken;
  // Still handling messages after the wait, the window is inside its handler
  // (asking the user about the archive, say): it has the line, and running
  // it here too would open it twice.
  return IsWindow(RunningInstanceWindow) && !IsHungAppWindow(RunningInstanceWindow) ? THandOver::Taken
                                                                                     : THandOver::RunHere;
}

struct TShownSearch {
  HWND Main;
  bool Found = false;
};

BOOL CALLBACK FindShownWindow(HWND Wnd, LPARAM Param) {
  auto* s = reinterpret_cast<TShownSearch*>(Param);
  RECT r{};
  // The application's own window stands shown at no size.
  if (Wnd == s->Main || !IsWindowVisible(Wnd) || !GetWindowRect(Wnd, &r) || r.right <= r.left || r.bottom <= r.top)
    return TRUE;
  s->Found = true;
  return FALSE;
}

// GetEnvironmentVariableA returns the size it needs when the buffer is too small, so a value that
// does not fit, like an unset or unparsable one, leaves HandOverStuckMs; "5000" gives 5000 ms.
DWORD StuckBound() {
  char buf[16] = {};
  const DWORD n = GetEnvironmentVariableA("MORV_HANDOVER_WAIT_MS", buf, sizeof buf);
  return n > 0 && n < sizeof buf ? DWORD(StrToIntDef(buf, int(HandOverStuckMs))) : HandOverStuckMs;
}

}  // namespace

// A deferred line counts as not handed over here; only HandOverForwardedLine polls and tries
// again.
bool ForwardToRunningInstance() { return ForwardLine() == THandOver::Taken; }

bool ShowsWhatHoldsIt(HWND Main) {
  // An enabled main window is not held by anything. A disabled one counts as held by something the
  // user can see only if another window of its thread is visible and has a size.
  if (IsWindowEnabled(Main)) return true;
  TShownSearch search{Main};
  EnumThreadWindows(GetWindowThreadProcessId(Main, nullptr), FindShownWindow, reinterpret_cast<LPARAM>(&search));
  return search.Found;
}

std::string UnservedHandOverText(const std::string& Line, DWORD WaitedMs) {
  const std::string what = Line.empty()     ? std::string("Quillon is already running")
                            : Line[0] == '-' ? "The command line\n" + Line + "\nwas not run"
                                             : ForwardedArchiveName(Line) + "\nwas not opened";
  // The seconds are truncated: WaitedMs 31500 reads "31 seconds".
  return what + ": the Quillon window that is open has not been available for " + std::to_string(WaitedMs / 1000) +
         " seconds, and it shows no dialog that could be closed.\n\nClose that window (or end its program) and "
         "try again.";
}

bool HandOverToRunningInstance() {
  // A process started for a forwarded job runs its own line instead of passing it on again.
  if (IsForwardedJobProcess()) return false;
  ForwardedCommandLine = HandOverLine(WideCommandLineArgs());
  return HandOverForwardedLine();
}

bool HandOverForwardedLine() {
  HWND shown = nullptr;
  const DWORD bound = StuckBound();
  DWORD stuckSince = 0;
  bool stuck = false;
  // Runs until the line is handed over, until no window of the program is left (false: this
  // process starts normally), or until a busy window has shown nothing the user can close for the
  // whole bound.
  for (;;) {
    if (ProbeRunningInstance()) {
      stuck = false;
      const THandOver done = ForwardLine();
      if (done != THandOver::Later) return done == THandOver::Taken;
    } else if (!BusyInstanceWindow) {
      // No window answered at all, neither free nor busy, so there is nobody to hand the line to.
      return false;
    } else {
      if (shown != BusyInstanceWindow) {
        // The window comes to front with the dialog or box that holds it, for
        // the user to finish; the line follows once that is closed.
        shown = BusyInstanceWindow;
        DWORD pid = 0;
        GetWindowThreadProcessId(shown, &pid);
        if (pid) AllowSetForegroundWindow(pid);
        PostMessageA(shown, WM_INSTANCEACTIVATE, 0, 0);
      }
      // A window held by nothing the user can see would be waited for
      // without end.
      if (ShowsWhatHoldsIt(BusyInstanceWindow)) {
        stuck = false;
      } else if (!stuck) {
        stuck = true;
        stuckSince = GetTickCount();
      } else if (GetTickCount() - stuckSince >= bound) {
        HandedOverExitCode = 1;
        const std::wstring text = Widen(UnservedHandOverText(ForwardedCommandLine, GetTickCount() - stuckSince));
        MessageBoxW(nullptr, text.c_str(), L"Quillon 2000", MB_OK | MB_ICONWARNING | MB_SETFOREGROUND);
        // True ends this process with exit code 1 without running the line here, because the stuck
        // window may still get to it.
        return true;
      }
    }
    Sleep(HandOverPollMs);
  }
}

LRESULT InstanceProbeAnswer() {
  // Any other answer leaves the window out of the search, so a job process, or a window with Reuse
  // Windows off, never gets another process's line.
  return ReuseWindows == 1 && !IsForwardedJobProcess() ? InstanceProbeReply : 0;
}

std::string ReadForwardedLine(WPARAM Atom) {
  char buf[260] = {};
  // The atom is in the low 16 bits of wParam; a failed lookup throws with the text of the Win32
  // error.
  UINT n = GlobalGetAtomNameA(static_cast<ATOM>(Atom & 0xFFFF), buf, sizeof buf);
  if (n == 0) RaiseLastWin32Error();
  return std::string(buf, n);
}

std::string ForwardedArchiveName(const std::string& Line) {
  std::string name;
  for (char c : Line)
    if (c != '"') name += c;
  return Trim(name);
}

LRESULT JobProcessForCaller(HANDLE Process, DWORD CallerPid) {
  if (!Process || !CallerPid) return 1;
  const HANDLE caller = OpenProcess(PROCESS_DUP_HANDLE, FALSE, CallerPid);
  if (!caller) return 1;
  HANDLE theirs = nullptr;
  // The duplicated handle belongs to the caller's process and carries only the rights it needs to
  // wait for the job and read its exit code; its value, valid only in that process, is the reply.
  const BOOL ok = DuplicateHandle(GetCurrentProcess(), Process, caller, &theirs,
                                  SYNCHRONIZE | PROCESS_QUERY_INFORMATION, FALSE, 0);
  CloseHandle(caller);
  // 1 is the answer whenever no handle can be given, and ForwardLine waits only for replies above
  // 1.
  return ok && reinterpret_cast<LRESULT>(theirs) > 1 ? reinterpret_cast<LRESULT>(theirs) : 1;
}

bool StartJobProcess(const std::string& Line, HANDLE* Process) {
  std::string cmd = "\"" + ProgramFileName() + "\" " + Line;
  STARTUPINFOA si{};
  si.cb = sizeof si;
  si.dwFlags = STARTF_USESHOWWINDOW;
  si.wShowWindow = SW_SHOW;
  PROCESS_INFORMATION pi{};
  // A null environment in CreateProcessA makes the child inherit this process's environment, so
  // the marker goes only to this child and is removed right after.
  SetEnvironmentVariableA(JobMarker, "1");
  // CreateProcessA may write into the command-line buffer, so it gets the string's own data rather
  // than a constant.
  const BOOL ok = CreateProcessA(nullptr, cmd.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi);
  SetEnvironmentVariableA(JobMarker, nullptr);
  if (!ok) return false;
  CloseHandle(pi.hThread);
  if (Process) *Process = pi.hProcess;
  else CloseHandle(pi.hProcess);
  return true;
}

bool IsForwardedJobProcess() {
  // Read once and cached: the variable is removed at once, so that programs this process starts
  // later do not inherit it, and later calls return the cached value.
  static const bool job = [] {
    char buf[8] = {};
    const DWORD n = GetEnvironmentVariableA(JobMarker, buf, sizeof buf);
    SetEnvironmentVariableA(JobMarker, nullptr);
    return n > 0 && n < sizeof buf;
  }();
  return job;
}

void BindStartupRoutine(TMainForm* Form) {
  // Each activation of the application posts WM_STARTUPFORMS, so StartUpForms runs after
  // activation is finished; the StartupDone, AutoInstallOffered and AssociationCheckPending flags
  // keep later runs from repeating its steps.
  Form->SetMessageHandler(WM_STARTUPFORMS, [Form](TMessage& M) {
    M.Result = 0;
    Form->StartUpForms(Form);
  });
  auto* events = new TAppEvents(Form);
  events->SetName("AppEvents1");
  events->OnActivate = [Form](TObject*) {
    if (Form->HandleAllocated()) PostMessageA(Form->Handle(), WM_STARTUPFORMS, 0, 0);
  };
}

std::vector<std::string> StartupParameters() {
  std::vector<std::string> params;
  // ParamStr(0), the program itself, is left out.
  for (int i = 1; i <= Application->ParamCount(); ++i) params.push_back(Application->ParamStr(i));
  return params;
}

bool OpensAtStartup(const std::vector<std::string>& Params) {
  return Params.size() == 1 && FormatOf(Params[0]) != nullptr;
}

std::string NameAsStored(const std::string& Name) {
  // A name with wildcards is passed on as it is; FindFirstFileA would pick just one of its
  // matches.
  if (Name.find_first_of("*?") != std::string::npos) return Name;
  WIN32_FIND_DATAA found{};
  HANDLE h = FindFirstFileA(Name.c_str(), &found);
  if (h == INVALID_HANDLE_VALUE) return Name;
  FindClose(h);
  const std::string stored = found.cFileName;
  // A short (8.3) alias finds the file too; only the same name is respelt.
  if (!SameText(stored, ExtractFileName(Name))) return Name;
  // Only the file-name part is respelt as the disk stores it: "c:\data\REPORT.zip" stored as
  // "Report.zip" gives "c:\data\Report.zip".
  return ExtractFilePath(Name) + stored;
}

bool TipAtStartup(uint8_t TipOfTheDay, const std::vector<std::string>& Params) {
  // Without parameters the tip shows for setting 0 (always) and 1 (not when opening an archive);
  // with parameters only for 0, and only when the first names a format the program is associated
  // with.
  if (Params.empty()) return TipOfTheDay == 0 || TipOfTheDay == 1;
  const auto* Format = FormatOf(Params[0]);
  return TipOfTheDay == 0 && !IsJob(Params) && Format && Format->Association > 0;
}

// The one-time font and association steps for a job process, run with no association dialog to
// show.
void RunStartupStepsForJob() {
  if (!StartupDone) {
    StartupDone = 1;
    ApplySystemFonts();
  }
  if (!AssociationCheckPending) return;
  AssociationCheckPending = 0;
  RunAssociationSteps(true, nullptr);
}

void TMainForm::StartUpForms(TObject*) {
  const std::vector<std::string> params = StartupParameters();
  if (!StartupDone) {
    StartupDone = 1;
    ApplySystemFonts();
    if (OpensAtStartup(params)) {
      if (OpenArchiveFile(NameAsStored(params[0]))) FillFileList();
    } else if (params.size() != 1) {
      UpdateHistoryMenu();
    }
  }

  const bool installable = InstallItem->Enabled() && !AutoInstallOffered && AutomaticPackageInstallation == 1;
  // Without parameters the install offer needs only an enabled Install item and the setting; with
  // parameters it also needs a non-job start and an open archive.
  const bool offer = params.empty() ? installable : !IsJob(params) && installable && !ArchiveName.empty();
  if (offer) {
    AutoInstallOffered = 1;
    ShowInstallOffer();
  }
  // Set whether or not the offer was shown, so it comes at most once per run.
  AutoInstallOffered = 1;

  if (!AssociationCheckPending) return;
  AssociationCheckPending = 0;
  if (!IsJob(params)) OfferShortcuts();
  // A job start skips the shortcut offer and gets no association dialog.
  RunAssociationSteps(IsJob(params), [this] { (new TAssociateForm(this))->ShowModal(); });
  if (TipAtStartup(TipOfTheDay, params)) TipoftheDayClick(this);
  if (params.empty() && ShowOpenOnStartup == 1) OpenArchiveClick(this);
}

void TMainForm::ApplyFonts(const TSystemFonts& Fonts) {
  if (!Fonts.IconFace.empty()) {
    FileList->Font()->SetName(Fonts.IconFace);
    TreeView1->Font()->SetName(Fonts.IconFace);
  }
  // The icon size is taken only in the range 3 to 60 points and only when it differs from the
  // list's current size.
  if (Fonts.IconPointSize >= 3 && Fonts.IconPointSize <= 60 && Fonts.IconPointSize != FileList->Font()->Size())
    FileList->Font()->SetSize(Fonts.IconPointSize);
  if (!Fonts.MessageFace.empty()) {
    for (int i = 0; i < ComponentCount(); ++i)
      if (auto* dialog = dynamic_cast<TCustomForm*>(Components(i))) dialog->Font()->SetName(Fonts.MessageFace);
    // Most dialogs are made on first use, after this.
    Screen->SetFormFontFace(Fonts.MessageFace, this);
  }
  if (!Fonts.CaptionFace.empty() && GradientCaption1) GradientCaption1->Font()->SetName(Fonts.CaptionFace);
}
