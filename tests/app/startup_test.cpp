/*
 * These tests cover the single-instance start against fake main windows: a probe for a running
 * instance, splitting and absolutizing the command line, and handing the line to that instance.
 * ProbeRunningInstance stores its find in RunningInstanceWindow, and ForwardToRunningInstance
 * sends ForwardedCommandLine to that window, so each test probes first or sets that global itself.
 * The line travels in a global atom, or as data when it is too long for one. Tests that change
 * ForwardReplyTimeout or ReuseWindows restore them before their checks, so a failed check does not
 * leak the change into later tests.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "app/settings.h"
#include "app/startup.h"
#include "app/utils.h"
#include "framework/core/sysutils.h"
#include "tests/app/e2e_util.h"
#include "tests/support/testsupport.h"

namespace {

using e2e::TFakeInstance;

}  // namespace

// Four candidates: only "good" has the main window's class, answers InstanceProbeReply and is not
// hung. The silent one is asked once and refused, and the foreign class is never asked. The hung
// one may cost at most one InstanceProbeTimeout plus slack.
TEST(SingleInstance, ProbeTakesOnlyAnAnsweringMainFormAndSkipsHungOnes) {
  TFakeInstance good("TMainForm", InstanceProbeReply);
  TFakeInstance hung("TMainForm", InstanceProbeReply, true);
  TFakeInstance silent("TMainForm", 0);
  TFakeInstance foreign("TOtherForm", InstanceProbeReply);
  const auto start = std::chrono::steady_clock::now();
  HWND found = ProbeRunningInstance();
  const auto ms =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
  EXPECT_EQ(found, good.Wnd());
  EXPECT_EQ(RunningInstanceWindow, good.Wnd());
  EXPECT_EQ(foreign.Probes(), 0);
  EXPECT_EQ(silent.Probes(), 1);
  EXPECT_LT(ms, static_cast<long long>(InstanceProbeTimeout) + morvtest::Patient(2000));
}

TEST(SingleInstance, NoAnsweringWindowMeansNoInstance) {
  TFakeInstance silent("TMainForm", 0);
  TFakeInstance foreign("Notepad", InstanceProbeReply);
  EXPECT_EQ(ProbeRunningInstance(), nullptr);
  ForwardedCommandLine = "a.zip";
  EXPECT_FALSE(ForwardToRunningInstance());
}

TEST(SingleInstance, ArgumentsKeepTheirQuotes) {
  struct TCase {
    const char* Line;
    const char* Args;
  };
  // The program name, quoted or bare, is dropped together with the blanks or tab after it.
  // Trailing blanks go, and the remaining quotes stay: "morv.exe  -e \"C:\\x y\\a.zip\"  " gives
  // "-e \"C:\\x y\\a.zip\"".
  const TCase cases[] = {
      {"\"C:\\Program Files\\Morv\\morv.exe\" \"C:\\my zips\\a b.zip\"", "\"C:\\my zips\\a b.zip\""},
      {"morv.exe  -e \"C:\\x y\\a.zip\" \"C:\\out dir\"  ", "-e \"C:\\x y\\a.zip\" \"C:\\out dir\""},
      {"\"C:\\morv.exe\"", ""},
      {"C:\\morv.exe", ""},
      {"  \"C:\\a b\\morv.exe\"\tC:\\z.zip", "C:\\z.zip"},
  };
  for (const TCase& c : cases) EXPECT_EQ(CommandLineArguments(c.Line), c.Args) << c.Line;
  // Surrounding blanks and one pair of quotes are stripped from the archive name.
  EXPECT_EQ(ForwardedArchiveName("  \"C:\\my zips\\a b.zip\" "), "C:\\my zips\\a b.zip");
  EXPECT_EQ(ForwardedArchiveName("C:\\plain.zip"), "C:\\plain.zip");
}

// A second start hands over names made absolute in its own folder (also a
// drive-relative one), as one quoted archive name or as a job's names.
TEST(SingleInstance, HandedOverNamesAreAbsoluteInTheStartsFolder) {
  const std::string dir = morvtest::TempDir();
  char was[MAX_PATH] = {};
  GetCurrentDirectoryA(MAX_PATH, was);
  // The current directory is restored at the end; if this assert fails, the directory was never
  // changed.
  ASSERT_TRUE(SetCurrentDirectoryA(dir.c_str()));
  const std::string here = IncludeTrailingBackslash(dir);
  // The drive letter plus colon, such as "C:", makes "C:x.Z" drive-relative; it resolves against
  // that drive's current directory, which is now dir.
  const std::wstring drive = Widen(dir.substr(0, 2));
  struct TCase {
    std::vector<std::wstring> Args;
    std::string Line;
  };
  // Plain words join into one quoted absolute name. After "-?", words are only quoted when they
  // contain a blank. Job options such as "-e" or "-a -c4" absolutize their names and quote only
  // those with a blank. An absolute wildcard and a lone option pass unchanged.
  const TCase cases[] = {
      {{}, ""},
      {{L"rel.zip"}, "\"" + here + "rel.zip\""},
      {{drive + L"x.Z"}, "\"" + here + "x.Z\""},
      {{L"C:\\my", L"zips\\a b.zip"}, "\"C:\\my zips\\a b.zip\""},
      {{L"-?", L"x y"}, "-? \"x y\""},
      {{L"-e", L"a.zip", L"out dir"}, "-e " + here + "a.zip \"" + here + "out dir\""},
      {{L"-a", L"-c4", L"pics.zip", L"C:\\*.gif"}, "-a -c4 " + here + "pics.zip C:\\*.gif"},
      {{L"-aZ"}, "-aZ"},
  };
  for (const TCase& c : cases) EXPECT_EQ(HandOverLine(c.Args), c.Line) << c.Line;
  // The first start's own parameters, one each.
  EXPECT_EQ(StartArguments({L"rel.zip"}), std::vector<std::string>{here + "rel.zip"});
  EXPECT_EQ(StartArguments({L"a", L"b.zip"}), (std::vector<std::string>{here + "a", here + "b.zip"}));
  EXPECT_EQ(StartArguments({L"-es", L"x.arj"}), (std::vector<std::string>{"-es", here + "x.arj"}));
  EXPECT_EQ(StartArguments({L"-?", L"x y"}), (std::vector<std::string>{"-?", "x y"}));
  SetCurrentDirectoryA(was);
}

TEST(SingleInstance, LineTravelsInAnAtomWithItsQuotes) {
  TFakeInstance running("TMainForm", InstanceProbeReply);
  ASSERT_EQ(ProbeRunningInstance(), running.Wnd());
  ForwardedCommandLine = CommandLineArguments("\"C:\\Q 2000\\morv.exe\" -e \"C:\\my zips\\a b.zip\"");
  ASSERT_TRUE(ForwardToRunningInstance());
  EXPECT_EQ(running.Lines(), (std::vector<std::string>{"-e \"C:\\my zips\\a b.zip\""}));
  // The atom handle is cleared once the window has taken the line.
  EXPECT_EQ(ForwardAtom, 0);
  // The atom is gone once the running window has it.
  EXPECT_EQ(GlobalFindAtomA("-e \"C:\\my zips\\a b.zip\""), 0);
  // Activation happens asynchronously after the send returns, so the test waits for it.
  morvtest::WaitFor([&] { return running.Activations() >= 1; }, 10000);
  EXPECT_EQ(running.Activations(), 1);

  // No arguments: only brought to front.
  ForwardedCommandLine.clear();
  // An empty line still counts as forwarded: the window is only activated and gets no second line.
  ASSERT_TRUE(ForwardToRunningInstance());
  morvtest::WaitFor([&] { return running.Activations() >= 2; }, 10000);
  EXPECT_EQ(running.Activations(), 2);
  EXPECT_EQ(running.Lines().size(), 1u);
}

TEST(SingleInstance, WindowBusyWithTheLineHasTakenIt) {
  TFakeInstance running("TMainForm", InstanceProbeReply);
  // The handler is kept busy for 1500 ms, far beyond the 300 ms reply timeout set below.
  running.SetBusy(1500);
  ASSERT_EQ(ProbeRunningInstance(), running.Wnd());
  const UINT saved = ForwardReplyTimeout;
  ForwardReplyTimeout = 300;
  ForwardedCommandLine = "C:\\busy.zip";
  const bool forwarded = ForwardToRunningInstance();
  ForwardReplyTimeout = saved;
  // The window already received the line, so reporting failure would make this start run it a
  // second time.
  EXPECT_TRUE(forwarded) << "the line would run twice";
  EXPECT_EQ(running.Lines(), (std::vector<std::string>{"C:\\busy.zip"}));
  // Closed only once the handler is done: its own message loop would take
  // the window's quit message.
  EXPECT_TRUE(morvtest::WaitFor([&] { return !running.Handling(); }, 10000));
}

TEST(SingleInstance, HungWindowLeavesTheLineHere) {
  TFakeInstance hung("TMainForm", InstanceProbeReply, true);
  // The system calls a window hung after five seconds without handling
  // messages.
  ASSERT_TRUE(morvtest::WaitFor([&] { return IsHungAppWindow(hung.Wnd()) != FALSE; }, 30000, 100));
  // Set directly because the probe skips hung windows.
  RunningInstanceWindow = hung.Wnd();
  const UINT saved = ForwardReplyTimeout;
  ForwardReplyTimeout = 300;
  ForwardedCommandLine = "C:\\hung.zip";
  const bool forwarded = ForwardToRunningInstance();
  ForwardReplyTimeout = saved;
  EXPECT_FALSE(forwarded);
  hung.Release();
  // Whatever was sent to it before is handled before this.
  EXPECT_TRUE(e2e::Answers(hung.Wnd(), WM_NULL, 0, 0));
  EXPECT_TRUE(hung.Lines().empty());
}

// A line longer than an atom holds goes as data (MorvExeInstance); one
// longer than any command line runs here.
TEST(SingleInstance, LineBeyondAnyCommandLineRunsLocally) {
  TFakeInstance running("TMainForm", InstanceProbeReply);
  ASSERT_EQ(ProbeRunningInstance(), running.Wnd());
  // The name part alone is MaxHandedOverData characters; with quotes, drive and extension the line
  // is 9 longer, and it is refused.
  ForwardedCommandLine = "\"C:\\" + std::string(MaxHandedOverData, 'x') + ".zip\"";
  EXPECT_FALSE(ForwardToRunningInstance());
  // A line of exactly MaxForwardedLine characters is still handed over whole.
  ForwardedCommandLine = std::string(MaxForwardedLine, 'y');
  EXPECT_TRUE(ForwardToRunningInstance());
  morvtest::WaitFor([&] { return running.Activations() >= 1; }, 10000);
  EXPECT_EQ(running.Lines(), (std::vector<std::string>{std::string(MaxForwardedLine, 'y')}));
  EXPECT_EQ(running.Activations(), 1);
}

TEST(SingleInstance, LineDifferingOnlyInCaseFromAnExistingAtomRunsLocally) {
  TFakeInstance running("TMainForm", InstanceProbeReply);
  ASSERT_EQ(ProbeRunningInstance(), running.Wnd());
  // Global atom names compare without regard to case, so the forward would be given this atom
  // carrying other text; it refuses and the line stays here.
  ATOM other = GlobalAddAtomA("c:\\case\\test.zip");
  ASSERT_NE(other, 0);
  ForwardedCommandLine = "C:\\Case\\Test.zip";
  EXPECT_FALSE(ForwardToRunningInstance());
  GlobalDeleteAtom(other);
  EXPECT_TRUE(running.Lines().empty());
}

TEST(SingleInstance, ProbeAnswerFollowsReuseWindows) {
  const uint8_t saved = ReuseWindows;
  ReuseWindows = 1;
  // Only with ReuseWindows set does this instance answer probes, and only then can other starts
  // hand it their lines.
  EXPECT_EQ(InstanceProbeAnswer(), InstanceProbeReply);
  ReuseWindows = 0;
  EXPECT_EQ(InstanceProbeAnswer(), 0);
  ReuseWindows = saved;
  // Reading atom 0 throws.
  EXPECT_THROW(ReadForwardedLine(0), Exception);
}

// Runs in the process that the next test starts as a forwarded job; skipped
// in an ordinary run.
TEST(SingleInstanceJobChild, ReportsHowItWasStarted) {
  if (!IsForwardedJobProcess()) GTEST_SKIP() << "runs only as a forwarded job";
  std::string report;
  const std::string args = CommandLineArguments(GetCommandLineA());
  const size_t at = args.find("-report ");
  ASSERT_NE(at, std::string::npos);
  // The 8 characters skipped are "-report "; the quoted path after them is unquoted.
  const std::string file = ForwardedArchiveName(args.substr(at + 8));
  char env[8] = {};
  // A length of 0 means the marker variable was removed before the job ran.
  report += "marker-left=" + std::to_string(GetEnvironmentVariableA("MORV_FORWARDED_JOB", env, sizeof env)) + "\n";
  report += "handover=" + std::string(HandOverToRunningInstance() ? "1" : "0") + "\n";
  report += "probe=" + std::string(InstanceProbeAnswer() == 0 ? "0" : "1") + "\n";
  report += "cmdline=" + std::string(GetCommandLineA()) + "\n";
  // Written under a temporary name and then moved, so the parent, which polls for the file, never
  // reads half a report.
  std::ofstream(file + ".tmp", std::ios::binary) << report;
  MoveFileA((file + ".tmp").c_str(), file.c_str());
}

TEST(SingleInstance, ForwardedJobRunsInANewProcessThatNeverForwardsIt) {
  TFakeInstance running("TMainForm", InstanceProbeReply);
  // The blank in the folder name checks that the report path keeps its quotes through the child's
  // command line.
  const std::string dir = morvtest::TempDir() + "\\a b";
  ASSERT_TRUE(CreateDir(dir));
  const std::string report = dir + "\\report.txt";
  // The filter makes the child process run only the job test above.
  const std::string line = "--gtest_filter=SingleInstanceJobChild.* -report \"" + report + "\"";
  ASSERT_TRUE(StartJobProcess(line));
  char env[8] = {};
  // Starting the job leaves no marker in this process's environment.
  EXPECT_EQ(GetEnvironmentVariableA("MORV_FORWARDED_JOB", env, sizeof env), 0u);
  morvtest::WaitFor([&] { return FileExists(report); }, 60000, 50);
  ASSERT_TRUE(FileExists(report));
  const auto bytes = morvtest::ReadFile(report);
  const std::string text(bytes.begin(), bytes.end());
  EXPECT_NE(text.find("marker-left=0\n"), std::string::npos) << text;
  EXPECT_NE(text.find("handover=0\n"), std::string::npos) << text;
  EXPECT_NE(text.find("probe=0\n"), std::string::npos) << text;
  // The child's command line is the quoted program name followed by exactly the line given.
  EXPECT_NE(text.find("cmdline=\"" + ProgramFileName() + "\" " + line + "\n"), std::string::npos) << text;
  EXPECT_EQ(running.Probes(), 0);
  EXPECT_TRUE(running.Lines().empty());
  EXPECT_EQ(running.Activations(), 0);
}
