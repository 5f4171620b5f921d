// Single instance: a new start asks the running main windows (class
// "TMainForm") whether one takes over, and hands it the command line in a
// global atom.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "framework/ui/winapi.h"

class TMainForm;

constexpr UINT WM_INSTANCEPROBE = WM_APP + 101;        // sent; answered with InstanceProbeReply
constexpr UINT WM_INSTANCEACTIVATE = WM_APP + 102;     // posted: restore or bring to front
constexpr UINT WM_INSTANCECOMMANDLINE = WM_APP + 103;  // sent; wParam is the atom of the line
constexpr LRESULT InstanceProbeReply = 6543124;
// The probe reply of a running window that takes the line once the dialog
// or box it shows is closed.
constexpr LRESULT InstanceProbeBusyReply = 6543125;
// The reply to WM_INSTANCECOMMANDLINE of a window that a dialog or box came
// up in meanwhile: the line is handed over again later.
constexpr LRESULT InstanceLineDeferred = -1;
// How often a start waiting for a running window's dialog asks again (ms).
constexpr DWORD HandOverPollMs = 100;
// How long a start waits for a running window that stays disabled with no
// dialog or box of its own on screen (nothing the user could close to let
// it go) before it gives up and says so (ms). The environment variable
// MORV_HANDOVER_WAIT_MS sets another bound.
extern DWORD HandOverStuckMs;
// WM_COPYDATA's dwData of a line handed over as data: a line longer than a
// global atom holds (MaxForwardedLine) comes that way, up to
// MaxHandedOverData characters.
constexpr ULONG_PTR HandOverDataTag = 0x4D4F5256;
constexpr size_t MaxHandedOverData = 32767;
constexpr const char* MainWindowClassName = "TMainForm";
// How long one probed window may take to answer.
constexpr UINT InstanceProbeTimeout = 1000;
// A global atom name holds at most this many characters; longer lines go
// as data.
constexpr size_t MaxForwardedLine = 255;
// How long a start waits for the running window to take its line (ms).
extern UINT ForwardReplyTimeout;

extern HWND RunningInstanceWindow;
// The first window that answered InstanceProbeBusyReply in the last probe.
extern HWND BusyInstanceWindow;
extern ATOM ForwardAtom;
extern std::string ForwardedCommandLine;

// EnumWindows callback: takes the first "TMainForm" window that answers the
// probe with InstanceProbeReply; notes the first busy one.
BOOL CALLBACK FindRunningInstance(HWND Wnd, LPARAM);
// Clears RunningInstanceWindow and BusyInstanceWindow, probes every
// top-level window, returns RunningInstanceWindow.
HWND ProbeRunningInstance();

// The arguments of a raw command line (after the program name), quotes
// kept, blanks trimmed.
std::string CommandLineArguments(const std::string& CommandLine);
// The line a start hands over for its arguments (after the program name),
// in ANSI: names absolute in this process's folder, since the running
// window resolves them in its own; a name that ANSI cannot hold by its short
// name. An archive's words are one name, quoted; a job keeps its switch and
// options, and names with blanks are quoted.
std::string HandOverLine(const std::vector<std::wstring>& Args);
// The program's own parameters, fixed at its start before anything changes
// its current folder: each in ANSI, names absolute as for HandOverLine (an
// archive's words each on its own).
std::vector<std::string> StartArguments(const std::vector<std::wstring>& Args);
// The same parameters in Unicode, names made absolute alike: what each ANSI
// one stands for where ANSI could not carry it.
std::vector<std::wstring> FullStartArguments(const std::vector<std::wstring>& Args);

// Brings RunningInstanceWindow to front and sends it ForwardedCommandLine
// (when not empty): in a global atom, or as data when longer than an atom
// holds. False when nothing was handed over and this process must run the
// line itself: longer than MaxHandedOverData, the atom failed, or the window
// is gone or hung. A window still busy with the line when the wait ends has
// taken it.
bool ForwardToRunningInstance();

// The whole start-up decision: unless this process runs a forwarded job,
// ForwardedCommandLine is taken from the process's command line, the running
// instances are probed and the line forwarded; a window busy with a dialog
// or a command is waited for. One that stays disabled with nothing on
// screen for HandOverStuckMs is given up: the user is told, and the line is
// not run (HandedOverExitCode 1). True: this process ends now.
bool HandOverToRunningInstance();
// HandOverToRunningInstance for the ForwardedCommandLine set already.
bool HandOverForwardedLine();
// Whether the user sees something of Main's that holds it: Main disabled
// under a shown window of its own thread (a dialog, a box, a menu), or
// Main enabled (a command at work in it).
bool ShowsWhatHoldsIt(HWND Main);
// The text of the box a start shows when the running window never took
// Line (empty: a start without arguments).
std::string UnservedHandOverText(const std::string& Line, DWORD WaitedMs);
// The exit code of a job line that was handed over: the result of the job
// the running window started for it, once that has ended (0 where the
// window could not hand its process over, 1 where it could not start it).
extern DWORD HandedOverExitCode;

// The running window's side.
// The reply to WM_INSTANCEPROBE: InstanceProbeReply when ReuseWindows is 1
// and this process is not running a forwarded job; 0 otherwise.
LRESULT InstanceProbeAnswer();
// The line in the atom of WM_INSTANCECOMMANDLINE's wParam; raises an
// Exception with the system's error when it cannot be read.
std::string ReadForwardedLine(WPARAM Atom);
// A forwarded line that names an archive, its quotes removed.
std::string ForwardedArchiveName(const std::string& Line);
// Starts a new process of this program for a forwarded job line
// ("-..."): "<quoted program path> <line>", shown normally. The new process
// knows it runs a forwarded job and never forwards it again.
// With Process, its handle is kept for the caller, who closes it.
bool StartJobProcess(const std::string& Line, HANDLE* Process = nullptr);
// The reply to a forwarded job line whose sender (CallerPid, the message's
// lParam) waits for the job's result: the job's process handle made valid
// in the sender, which closes it; 1 when there is none to give.
LRESULT JobProcessForCaller(HANDLE Process, DWORD CallerPid);
// True in a process that StartJobProcess started. The mark is taken out of
// the environment on the first call, so the job's own children do not
// inherit it: call it early (HandOverToRunningInstance does).
bool IsForwardedJobProcess();

// The start-up routine of the first activation (TMainForm::StartUpForms).
// Posted by every activation of the application, so that the routine and
// its modal windows run from the message loop, after the window has shown.
constexpr UINT WM_STARTUPFORMS = WM_APP + 110;
// The steps of the first activation that a job process runs too, before its
// job: the system fonts, and the file type's registration and association
// check without the association dialog. Spends their one-shot flags.
void RunStartupStepsForJob();
// Binds the routine to the application's activations through an
// application-events component on Form.
void BindStartupRoutine(TMainForm* Form);
// The command-line parameters as the window layer holds them (1..n).
std::vector<std::string> StartupParameters();
// True for exactly one parameter whose lower-cased extension is an
// archive's: the start-up opens it.
bool OpensAtStartup(const std::vector<std::string>& Params);
// Name with its file name spelt as the folder stores it; unchanged when no
// file answers to it (or it holds wildcards).
std::string NameAsStored(const std::string& Name);
// Whether the tip of the day shows at start: TipOfTheDay 0 always (with no
// parameter or an archive), 1 only without parameters, 2 never.
bool TipAtStartup(uint8_t TipOfTheDay, const std::vector<std::string>& Params);
