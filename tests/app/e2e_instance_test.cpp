// Single-instance start-up as a user meets it: real morv.exe processes, the
// windows they show and the processes they start.
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "app/settings.h"
#include "app/startup.h"
#include "framework/core/sysutils.h"
#include "tests/app/e2e_util.h"

using namespace e2e;

namespace {

// A start that hands its line over ends this soon.
constexpr DWORD HandOverMs = 10000;

std::vector<HWND> VisibleMainForms(DWORD Pid = 0) {
  std::vector<HWND> out;
  for (HWND w : MainForms(Pid))
    if (IsWindowVisible(w)) out.push_back(w);
  return out;
}

bool TitleBecomes(HWND Wnd, const std::string& Title, long long Ms = 10000) {
  return morvtest::WaitFor([&] { return WindowTitle(Wnd) == Title; }, Ms, 50);
}

// Once each stand-in has answered a message of ours, it has handled whatever
// was sent to it before (released ones included).
void HandleSent(std::initializer_list<TFakeInstance*> Fakes) {
  for (TFakeInstance* f : Fakes) EXPECT_TRUE(Answers(f->Wnd(), WM_NULL, 0, 0));
}

class MorvExeInstance : public TMorvExeTest {};

}  // namespace

TEST_F(MorvExeInstance, SecondStartsHandTheirLineToTheRunningWindowAndEnd) {
  StoreSettings(1);
  const std::string one = MakeZip("one.zip");
  ASSERT_TRUE(CreateDir(Dir + "\\my zips"));
  MakeZip("my zips\\two b.zip", 3);
  TMorvProcess first(Quoted(one));
  ASSERT_TRUE(first.Started());
  HWND main = first.WaitForMainWindow(FirstWindowMs, "Quillon 2000 - one.zip");
  ASSERT_NE(main, nullptr);

  {
    // No arguments: the running window comes to front, nothing else.
    TMorvProcess bare("");
    ASSERT_TRUE(bare.Started());
    EXPECT_TRUE(bare.WaitForExit(HandOverMs)) << "ended after " << bare.Elapsed() << " ms";
    EXPECT_EQ(bare.ExitCode(), 0u);
    EXPECT_TRUE(bare.Spawned().empty());
    EXPECT_EQ(VisibleMainForms(), std::vector<HWND>{main});
    EXPECT_EQ(WindowTitle(main), "Quillon 2000 - one.zip");
  }
  {
    TMorvProcess second(Quoted(Dir + "\\my zips\\two b.zip"));
    ASSERT_TRUE(second.Started());
    EXPECT_TRUE(second.WaitForExit(HandOverMs)) << "ended after " << second.Elapsed() << " ms";
    EXPECT_EQ(second.ExitCode(), 0u);
    EXPECT_TRUE(TitleBecomes(main, "Quillon 2000 - two b.zip")) << WindowTitle(main);
    EXPECT_EQ(ListItemCount(main), 3);
    EXPECT_EQ(VisibleMainForms(), std::vector<HWND>{main});
  }
  EXPECT_TRUE(first.Spawned().empty());
  EXPECT_TRUE(first.Close());
  EXPECT_EQ(first.ExitCode(), 0u);
}

// A job line handed to a running window whose program file has gone (moved
// away by an update, say) cannot start there: the window says so, and the
// start that handed it over ends with a failure instead of a success.
TEST_F(MorvExeInstance, AForwardedJobThatCannotStartIsToldAndFails) {
  StoreSettings(1);
  const std::string one = MakeZip("one.zip");
  ASSERT_TRUE(CreateDir(Dir + "\\prog"));
  const std::string copy = Dir + "\\prog\\morv.exe";
  ASSERT_TRUE(CopyFileA(MorvExe().c_str(), copy.c_str(), FALSE));
  TMorvProcess running("", copy);
  ASSERT_TRUE(running.Started());
  ASSERT_NE(running.WaitForMainWindow(FirstWindowMs), nullptr);
  ASSERT_TRUE(MoveFileA(copy.c_str(), (copy + ".moved").c_str()));
  {
    TMorvProcess forwarding("-es " + Quoted(one));
    ASSERT_TRUE(forwarding.Started());
    EXPECT_TRUE(forwarding.WaitForExit(HandOverMs + 20000)) << "ended after " << forwarding.Elapsed() << " ms";
    EXPECT_NE(forwarding.ExitCode(), 0u) << "the job was not done";
  }
  HWND box = nullptr;
  EXPECT_TRUE(
      morvtest::WaitFor([&] { return (box = VisibleWindow(running.Pid(), "TMessageForm")) != nullptr; }, 20000, 50))
      << "shown: " << ShownWindows(running.Pid());
  EXPECT_TRUE(running.Spawned().empty());
  EXPECT_FALSE(DirectoryExists(Dir + "\\one"));
  if (box) {
    EXPECT_TRUE(PressButton(box, "OK")) << BoxText(box);
    EXPECT_TRUE(morvtest::WaitFor([&] { return !IsWindowVisible(box); }, 20000, 50));
  }
  EXPECT_TRUE(running.Close());
}

// An archive handed to the running window that it cannot read is said
// there, and the start that handed it over ends with a failure while the
// window still holds the box; the window keeps the archive it had open.
TEST_F(MorvExeInstance, AnArchiveTheRunningWindowCannotReadFailsTheStartThatHandedItOver) {
  StoreSettings(1);
  const std::string one = MakeZip("one.zip");
  ASSERT_EQ(morvtest::RunPeer("cd '" + morvtest::HostPath(Dir) + "' && echo 'no archive' > bad.zip && "
                              "echo 'no archive' > bad.arj"),
            0);
  TMorvProcess first(Quoted(one));
  ASSERT_TRUE(first.Started());
  HWND main = first.WaitForMainWindow(FirstWindowMs, "Quillon 2000 - one.zip");
  ASSERT_NE(main, nullptr);
  for (const char* bad : {"bad.zip", "bad.arj"}) {
    SCOPED_TRACE(bad);
    TMorvProcess second(Quoted(Dir + "\\" + bad));
    ASSERT_TRUE(second.Started());
    EXPECT_TRUE(second.WaitForExit(HandOverMs)) << "ended after " << second.Elapsed() << " ms";
    EXPECT_EQ(second.ExitCode(), 1u);
    HWND box = nullptr;
    EXPECT_TRUE(
        morvtest::WaitFor([&] { return (box = VisibleWindow(first.Pid(), "TMessageForm")) != nullptr; }, 20000, 50))
        << "shown: " << ShownWindows(first.Pid());
    if (box) {
      EXPECT_TRUE(PressButton(box, "OK")) << BoxText(box);
      EXPECT_TRUE(morvtest::WaitFor([&] { return !IsWindowVisible(box); }, 20000, 50));
    }
    EXPECT_TRUE(TitleBecomes(main, "Quillon 2000 - one.zip")) << WindowTitle(main);
  }
  EXPECT_TRUE(first.Close());
}

TEST_F(MorvExeInstance, ReuseWindowsOffGivesEachStartAWindowOfItsOwn) {
  StoreSettings(0);
  const std::string one = MakeZip("one.zip");
  const std::string two = MakeZip("two.zip", 2);
  TMorvProcess first(Quoted(one));
  ASSERT_TRUE(first.Started());
  HWND main1 = first.WaitForMainWindow(FirstWindowMs, "Quillon 2000 - one.zip");
  ASSERT_NE(main1, nullptr);
  EXPECT_EQ(ProbeReply(main1), 0);

  TMorvProcess second(Quoted(two));
  ASSERT_TRUE(second.Started());
  HWND main2 = second.WaitForMainWindow(FirstWindowMs, "Quillon 2000 - two.zip");
  ASSERT_NE(main2, nullptr);
  EXPECT_EQ(VisibleMainForms().size(), 2u);
  EXPECT_EQ(WindowTitle(main1), "Quillon 2000 - one.zip");
  EXPECT_EQ(ListItemCount(main2), 2);
  EXPECT_TRUE(second.Close());
  EXPECT_TRUE(first.Close());
}

TEST_F(MorvExeInstance, ForwardedJobRunsOnceInANewProcessOfTheProgram) {
  // From a folder with a blank, beside a file that an unquoted program path
  // would name instead.
  const std::string folder = Dir + "\\Q 2000";
  ASSERT_TRUE(CreateDir(folder));
  morvtest::WriteFile(Dir + "\\Q.exe", std::string("not a program"));
  const std::string exe = folder + "\\morv.exe";
  ASSERT_TRUE(CopyFileA(MorvExe().c_str(), exe.c_str(), FALSE));
  StoreSettings(1);
  const std::string one = MakeZip("one.zip");
  const std::string two = MakeZip("two.zip", 2);
  TMorvProcess first(Quoted(one), exe);
  ASSERT_TRUE(first.Started());
  HWND main = first.WaitForMainWindow(FirstWindowMs, "Quillon 2000 - one.zip");
  ASSERT_NE(main, nullptr);

  const std::string job = "-? \"x y\"";
  TMorvProcess forwarding(job, exe);
  ASSERT_TRUE(forwarding.Started());
  // The running window starts the job in a process of its own.
  ASSERT_TRUE(morvtest::WaitFor([&] { return !first.Spawned().empty(); }, 10000, 50)) << "no job process started";
  const DWORD pid = first.Spawned().front();
  std::string line;
  morvtest::WaitFor([&] { return !(line = ProcessCommandLine(pid)).empty(); }, 10000, 50);
  EXPECT_TRUE(SameText(line, Quoted(exe) + " " + job)) << line;

  // The job's process never answers the probe, so it never gets the job back
  // nor takes over later starts.
  HWND jobMain = nullptr;
  morvtest::WaitFor(
      [&] {
        const std::vector<HWND> w = MainForms(pid);
        jobMain = w.empty() ? nullptr : w.front();
        return jobMain != nullptr;
      },
      FirstWindowMs, 50);
  if (jobMain) {
    EXPECT_EQ(ProbeReply(jobMain), 0);
  }
  // The start that handed the job over waits for it, and ends with its
  // result once the job's windows are closed.
  EXPECT_TRUE(forwarding.Running());
  HANDLE jobProcess = OpenProcess(SYNCHRONIZE | PROCESS_QUERY_INFORMATION, FALSE, pid);
  ASSERT_NE(jobProcess, nullptr);
  EXPECT_TRUE(morvtest::WaitFor(
      [&] {
        if (!forwarding.Running()) return true;
        for (HWND w : JobWindows(pid)) PostMessageA(w, WM_CLOSE, 0, 0);
        return false;
      },
      JobMs, 50))
      << "still waiting after " << forwarding.Elapsed() << " ms";
  DWORD jobCode = STILL_ACTIVE;
  EXPECT_TRUE(morvtest::WaitFor([&] { return WaitForSingleObject(jobProcess, 0) == WAIT_OBJECT_0; }, 10000, 50))
      << "the job did not end";
  GetExitCodeProcess(jobProcess, &jobCode);
  CloseHandle(jobProcess);
  EXPECT_EQ(forwarding.ExitCode(), jobCode);
  EXPECT_TRUE(forwarding.Spawned().empty());
  EXPECT_EQ(ProbeReply(main), InstanceProbeReply);
  EXPECT_EQ(WindowTitle(main), "Quillon 2000 - one.zip");
  {
    TMorvProcess third(Quoted(two), exe);
    ASSERT_TRUE(third.Started());
    EXPECT_TRUE(third.WaitForExit(HandOverMs)) << "ended after " << third.Elapsed() << " ms";
    EXPECT_TRUE(TitleBecomes(main, "Quillon 2000 - two.zip")) << WindowTitle(main);
  }
  // Exactly once, counted after the job, the starts that handed over and
  // the window's handling of their lines have ended.
  EXPECT_EQ(first.SpawnedOnceHandled().size(), 1u);
  EXPECT_TRUE(first.Close());
}

// An archive whose full name is near the system's limit (quoted, longer
// than a global atom holds) is handed over as any other: it opens in the
// running window, and no second window (nor its first-start questions)
// comes up.
TEST_F(MorvExeInstance, ArchiveNamesUpToThePathLimitAreHandedOver) {
  StoreSettings(1);
  const std::string one = MakeZip("one.zip");
  TMorvProcess first(Quoted(one));
  ASSERT_TRUE(first.Started());
  HWND main = first.WaitForMainWindow(FirstWindowMs, "Quillon 2000 - one.zip");
  ASSERT_NE(main, nullptr);
  const size_t fixed = Dir.size() + 1 + std::string(".zip").size();
  for (const auto& [pathLength, letter] : {std::pair{size_t(MaxForwardedLine) - 1, 'm'}, std::pair{size_t(259), 'n'}}) {
    SCOPED_TRACE(pathLength);
    ASSERT_LT(fixed, pathLength);
    const std::string name = std::string(pathLength - fixed, letter) + ".zip";
    const std::string longZip = MakeZip(name, 2);
    ASSERT_EQ(longZip.size(), pathLength);
    TMorvProcess second(Quoted(longZip));
    ASSERT_TRUE(second.Started());
    EXPECT_TRUE(second.WaitForExit(HandOverMs)) << "ended after " << second.Elapsed() << " ms; shown: "
                                                << ShownWindows(second.Pid());
    EXPECT_EQ(second.ExitCode(), 0u);
    EXPECT_TRUE(MainForms(second.Pid()).empty());
    EXPECT_TRUE(TitleBecomes(main, "Quillon 2000 - " + name)) << WindowTitle(main);
    EXPECT_EQ(ListItemCount(main), 2);
  }
  EXPECT_EQ(VisibleMainForms(), std::vector<HWND>{main});
  EXPECT_TRUE(first.Spawned().empty());
  EXPECT_TRUE(first.Close());
}

// A running window that stays disabled with nothing of its own on screen
// (nothing the user could close to let it go) is not waited for without
// end: the start says that its archive was not opened, and fails.
TEST_F(MorvExeInstance, AStartBehindAWindowHeldByNothingShownSaysSoAndFails) {
  StoreSettings(1);
  const std::string one = MakeZip("one.zip");
  const std::string two = MakeZip("two.zip", 2);
  TMorvProcess first(Quoted(one));
  ASSERT_TRUE(first.Started());
  HWND main = first.WaitForMainWindow(FirstWindowMs, "Quillon 2000 - one.zip");
  ASSERT_NE(main, nullptr);
  EnableWindow(main, FALSE);
  ASSERT_EQ(ProbeReply(main), InstanceProbeBusyReply);
  SetEnvironmentVariableA("MORV_HANDOVER_WAIT_MS", "1500");
  TMorvProcess second(Quoted(two));
  SetEnvironmentVariableA("MORV_HANDOVER_WAIT_MS", nullptr);
  ASSERT_TRUE(second.Started());
  HWND box = nullptr;
  EXPECT_TRUE(morvtest::WaitFor(
      [&] { return (box = VisibleWindow(second.Pid(), "#32770")) != nullptr || !second.Running(); }, 60000, 50))
      << "still waiting after " << second.Elapsed() << " ms";
  ASSERT_NE(box, nullptr) << "ended without a word, exit code " << second.ExitCode();
  std::string text;
  for (HWND c : ChildWindows(box)) text += ControlText(c) + "\n";
  EXPECT_NE(text.find(two), std::string::npos) << text;
  EXPECT_NE(text.find("was not opened"), std::string::npos) << text;
  EXPECT_TRUE(MainForms(second.Pid()).empty());
  EXPECT_TRUE(PressButton(box, "OK")) << text;
  EXPECT_TRUE(second.WaitForExit(HandOverMs));
  EXPECT_EQ(second.ExitCode(), 1u);
  EXPECT_EQ(WindowTitle(main), "Quillon 2000 - one.zip");
  EnableWindow(main, TRUE);
  EXPECT_TRUE(first.Close());
}

TEST_F(MorvExeInstance, HungAndForeignWindowsDoNotHoldUpTheStart) {
  StoreSettings(1);
  const std::string one = MakeZip("one.zip");
  const std::string two = MakeZip("two.zip", 2);
  {
    // No Morv runs: the start passes a hung window of another program and a
    // hung and a silent "TMainForm" and opens its own window.
    TFakeInstance foreign("TOtherProgram", InstanceProbeReply, true);
    TFakeInstance hung("TMainForm", InstanceProbeReply, true);
    TFakeInstance silent("TMainForm", 0);
    TMorvProcess alone(Quoted(one));
    ASSERT_TRUE(alone.Started());
    EXPECT_NE(alone.WaitForMainWindow(FirstWindowMs, "Quillon 2000 - one.zip"), nullptr);
    foreign.Release();
    hung.Release();
    EXPECT_TRUE(alone.Close());
    HandleSent({&foreign, &hung, &silent});
    EXPECT_EQ(foreign.Probes(), 0);
    EXPECT_EQ(silent.Probes(), 1);
    EXPECT_TRUE(silent.Lines().empty());
    EXPECT_TRUE(hung.Lines().empty());
  }

  TMorvProcess first(Quoted(one));
  ASSERT_TRUE(first.Started());
  HWND main = first.WaitForMainWindow(FirstWindowMs, "Quillon 2000 - one.zip");
  ASSERT_NE(main, nullptr);
  TFakeInstance foreign("TOtherProgram", InstanceProbeReply, true);
  TFakeInstance hung("TMainForm", InstanceProbeReply, true);
  TFakeInstance silent("TMainForm", 0);
  // The running window goes below the stand-ins, so the start meets them
  // first.
  SetWindowPos(main, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  TMorvProcess second(Quoted(two));
  ASSERT_TRUE(second.Started());
  EXPECT_TRUE(second.WaitForExit(InstanceProbeTimeout + HandOverMs)) << "ended after " << second.Elapsed() << " ms";
  EXPECT_TRUE(TitleBecomes(main, "Quillon 2000 - two.zip")) << WindowTitle(main);
  foreign.Release();
  hung.Release();
  HandleSent({&foreign, &hung, &silent});
  EXPECT_EQ(foreign.Probes(), 0);
  EXPECT_EQ(silent.Probes(), 1);
  EXPECT_TRUE(silent.Lines().empty());
  EXPECT_TRUE(hung.Lines().empty());
  EXPECT_EQ(VisibleMainForms(), std::vector<HWND>{main});
  EXPECT_TRUE(first.Close());
}
