// Extracting and testing many small files through the main window, beside
// the peers doing the same on the host: a Zip (made by zip) and a tar (made
// by tar) of N files of 1 to 200 bytes in 100 folders. The window opens the
// archive, then Extract (all files, with folders) runs through the Extract
// dialog, and Test through the Test command; unzip -q, tar xf and 7zz t do
// the same work. The window has the archive open before the sides are timed.
// Rounds alternate the sides after a warm-up; every run's
// files are compared with the source by the host's diff, the window's log
// must name every entry with "--> OK" and a test must end with no errors,
// and a peer must exit 0; a difference exits 1. The window is timed around
// its command in its process, a peer around its process on the host. Beside
// them each case shows Wine's floor, what no program under Wine gets below:
// for an extraction the same files made, written, dated and closed through
// the Win32 calls alone, with nothing else, in this process; for a test the
// archive read once and the window's log lines put into a shown edit
// control, which the log window must hold.
// Windows only, run under Wine with a display (xvfb-run), in a Wine prefix of
// its own: the window loads and stores its settings there.
// Usage: windowunpack_bench [rounds [host-work-folder [entries [cases]]]]
// cases: any of "zip", "tar", "test" joined by commas (default: all).
#include <set>
#include <string>
#include <utility>
#include <vector>

// The window layer's headers come before <windows.h>, whose macros would
// rename their members.
#include "app/zipaccess.h"
#include "dialogs/extractform.h"

#include "bench/window_bench.h"

namespace {

// Host folder Dir: src/ with N files, t.zip and t.tar of them (the script
// stands in Work, beside it).
void MakeArchives(const std::string& Work, const std::string& Dir, int N) {
  const std::string script = SmallTreeScript(Dir, N) + "tar cf ../t.tar d*\nzip -q -r ../t.zip d*\n";
  if (!RunHostScript(Work + "/make", script)) Fail("cannot make the archives of " + std::to_string(N));
}

// Every file named once after Lead, every entry's result "--> OK", and as
// many results as entries. The Zip library logs only what went wrong: with
// no Lead, a log with no warning passes.
bool LogComplete(const std::vector<std::string>& Lines, int N, const std::string& Lead) {
  if (Lead.empty()) {
    for (const std::string& l : Lines)
      if (l.find("Warning") != std::string::npos || l.find("not extracted") != std::string::npos) {
        std::fprintf(stderr, "log: %s\n", l.c_str());
        return false;
      }
    return true;
  }
  return LogNamesEveryFile(Lines, N, Lead);
}

// A host command timed around its process on the host.
double PeerTimed(const std::string& Dir, const std::string& Cmd) {
  const std::string script = "set -e\ncd '" + Dir + "'\npython3 -c \"import subprocess,time\ns=time.perf_counter()\n"
                             "subprocess.run('" + Cmd + "',shell=True,check=True)\n"
                             "open('peer.time','w').write('%f'%(time.perf_counter()-s))\"";
  if (!RunHostScript(Dir + "/peer", script)) Fail("the peer failed: " + Cmd);
  return ReadSeconds(Dir + "/peer.time");
}

bool SameTree(const std::string& Dir) {
  const bool same = RunHostScript(Dir + "/check", "cd '" + Dir + "' && diff -r src out >/dev/null && rm -rf out");
  if (!same) std::fprintf(stderr, "%s/out differs from %s/src\n", Dir.c_str(), Dir.c_str());
  return same;
}

// The small-file tree's contents, made before any timing: what the floor
// writes, as SmallTreeScript makes the source.
std::vector<std::pair<std::string, std::string>> SmallTreeFiles(int N) {
  std::vector<std::pair<std::string, std::string>> files;
  for (int i = 0; i < N; ++i) {
    std::string name = SmallFileName(i), data;
    std::replace(name.begin(), name.end(), '/', '\\');
    for (int k = 0; k < 1 + i % 40; ++k) data += std::to_string(i) + " ";
    files.emplace_back(std::move(name), std::move(data));
  }
  return files;
}

// Wine's floor for extracting the tree to Out: each folder made once, each
// file created new, written, dated through its handle and closed.
void FloorExtract(const std::string& Out, const std::vector<std::pair<std::string, std::string>>& Files) {
  FILETIME when;
  SYSTEMTIME st{2024, 5, 0, 17, 12, 0, 0, 0};
  SystemTimeToFileTime(&st, &when);
  std::set<std::string> made;
  if (!CreateDirectoryA(Out.c_str(), nullptr)) Fail("the floor cannot make " + Out);
  for (const auto& [name, data] : Files) {
    const std::string path = Out + "\\" + name;
    const std::string dir = path.substr(0, path.rfind('\\'));
    if (made.insert(dir).second && !CreateDirectoryA(dir.c_str(), nullptr)) Fail("the floor cannot make " + dir);
    const HANDLE h = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) Fail("the floor cannot create " + path);
    DWORD put = 0;
    const bool ok = WriteFile(h, data.data(), DWORD(data.size()), &put, nullptr) && put == data.size() &&
                    SetFileTime(h, nullptr, nullptr, &when);
    if (!CloseHandle(h) || !ok) Fail("the floor cannot write " + path);
  }
}

// Wine's floor for testing: the archive read through once, and the same log
// lines put into a shown edit control at once, as the log window must hold
// them all. Returns the lines the control holds.
int FloorTest(const std::string& Archive, const std::string& LogText) {
  const HANDLE h = CreateFileA(Archive.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (h == INVALID_HANDLE_VALUE) Fail("the floor cannot open " + Archive);
  std::vector<char> buf(1 << 16);
  DWORD got = 0;
  while (ReadFile(h, buf.data(), DWORD(buf.size()), &got, nullptr) && got > 0) {
  }
  CloseHandle(h);
  const HWND frame = CreateWindowExA(0, "STATIC", "floor", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 40, 40, 500, 400,
                                     nullptr, nullptr, nullptr, nullptr);
  const HWND edit = CreateWindowExA(WS_EX_CLIENTEDGE, "EDIT", "",
                                    WS_CHILD | WS_VISIBLE | WS_VSCROLL | WS_HSCROLL | ES_MULTILINE | ES_AUTOVSCROLL |
                                        ES_AUTOHSCROLL | ES_READONLY,
                                    0, 0, 480, 360, frame, nullptr, nullptr, nullptr);
  if (!frame || !edit) Fail("the floor cannot make its log window");
  SendMessageA(edit, EM_SETLIMITTEXT, 0, 0);
  SendMessageA(edit, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(LogText.c_str()));
  Application->ProcessMessages();
  const int lines = int(SendMessageA(edit, EM_GETLINECOUNT, 0, 0));
  DestroyWindow(frame);
  return lines;
}

void CloseLog() {
  MsgForm()->Close();
  Application->ProcessMessages();
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
  const std::string work = argc > 2 ? argv[2] : "/tmp/morv_windowunpack_bench_" + std::to_string(GetCurrentProcessId());
  const int n = argc > 3 ? std::max(1, std::atoi(argv[3])) : 10000;
  // The build's own UNZENG.DLL reads the Zip.
  ZipDllFolder = Local(std::string(MORV_BENCH_DIR) + "/../unzeng");
  const std::string only = argc > 4 ? std::string(",") + argv[4] + "," : ",zip,tar,test,";
  std::unique_ptr<TMainForm> form = OpenBenchWindow(work);

  const std::string dir = work + "/" + std::to_string(n);
  MakeArchives(work, dir, n);
  std::printf("windowunpack_bench in %s: %d small files, median of %d rounds after a warm-up,\n"
              "the sides taking turns, every run's files and log checked\n\n",
              work.c_str(), n, rounds);
  std::printf("%-14s %-10s %9s %9s %9s %7s %7s\n", "work", "peer", "window s", "peer s", "floor s", "w/peer",
              "w/floor");
  std::fflush(stdout);

  const auto extractSide = [&](const std::string& Archive, const std::string& Lead) {
    return TBenchSide{"window",
                      [&form, &dir, Archive] {
                        form->ExtractButtonClick(nullptr);
                        Application->ProcessMessages();
                        TExtractForm* d = form->ExtractForm;
                        if (!d || !d->Visible()) Fail("the Extract dialog did not open");
                        UiDriver::Click(d->AllFilesButt);
                        if (!d->UseFolderNames->Checked()) UiDriver::Click(d->UseFolderNames);
                        UiDriver::SetValue(d->Destination, Local(dir + "/out"));
                        UiDriver::Click(d->ExtractButt);
                        Application->ProcessMessages();
                      },
                      [&dir, n, Archive, Lead] {
                        if (!LogComplete(ShownLogLines(), n, Lead) || !SameTree(dir))
                          Fail("the window's extraction of " + Archive);
                        return true;
                      }};
  };
  const auto peerSide = [&](const std::string& Name, const std::string& Cmd, bool Tree) {
    return TBenchSide{Name, {}, [&dir, Tree, Name] {
                        if (Tree && !SameTree(dir)) Fail(Name);
                        return true;
                      },
                      [&dir, Cmd] { return PeerTimed(dir, Cmd); }};
  };
  const std::vector<std::pair<std::string, std::string>> files = SmallTreeFiles(n);
  const TBenchSide floorSide{"Wine floor", [&dir, &files] { FloorExtract(Local(dir + "/out"), files); },
                             [&dir] {
                               if (!SameTree(dir)) Fail("the Wine floor");
                               return true;
                             }};
  std::string testLog;
  size_t testLines = 0;
  TBenchSide testSide{"window",
                      [&] {
                        form->TestClick(nullptr);
                        Application->ProcessMessages();
                      },
                      [&] {
                        const std::vector<std::string> lines = ShownLogLines();
                        CloseLog();
                        testLog.clear();
                        for (const std::string& l : lines) testLog += l + "\r\n";
                        testLines = lines.size();
                        const bool clean = std::find(lines.begin(), lines.end(),
                                                     " There were no errors in the archive: t.tar") != lines.end();
                        if (!clean || !LogComplete(lines, n, "Testing file: ")) Fail("the window's test of t.tar");
                        return true;
                      }};
  // Runs after the window's side has logged once (the warm-up goes in order).
  int floorLines = 0;
  const TBenchSide testFloorSide{"Wine floor",
                                 [&] {
                                   if (testLog.empty()) Fail("the floor has no log to show");
                                   floorLines = FloorTest(Local(dir + "/t.tar"), testLog);
                                 },
                                 [&] {
                                   if (size_t(floorLines) < testLines) Fail("the floor's log lost lines");
                                   return true;
                                 }};

  struct TCase {
    std::string Work, Peer, Archive;
    std::vector<TBenchSide> Sides;
  };
  std::vector<TCase> cases;
  if (only.find(",zip,") != std::string::npos)
    cases.push_back({"extract Zip", "unzip -q", "t.zip",
                     {extractSide("t.zip", ""), peerSide("unzip", "unzip -q t.zip -d out", true), floorSide}});
  if (only.find(",tar,") != std::string::npos)
    cases.push_back({"extract tar", "tar xf", "t.tar",
                     {extractSide("t.tar", "Extracting: "), peerSide("tar", "mkdir out && tar xf t.tar -C out", true),
                      floorSide}});
  if (only.find(",test,") != std::string::npos)
    cases.push_back(
        {"test tar", "7zz t", "t.tar", {testSide, peerSide("7zz", "7zz t t.tar >/dev/null", false), testFloorSide}});
  for (TCase& c : cases) {
    // The archive is opened (and listed) once, untimed: the sides time the
    // command alone, as the peers have no list to make.
    if (!form->OpenArchiveFile(Local(dir + "/" + c.Archive))) Fail("cannot open " + c.Archive);
    form->FillFileList();
    const std::vector<double> sec = MedianSeconds(c.Sides, rounds, c.Work);
    char floorSec[16] = "-", overFloor[16] = "-";
    if (sec.size() > 2) {
      std::snprintf(floorSec, sizeof floorSec, "%.3f", sec[2]);
      std::snprintf(overFloor, sizeof overFloor, "%.1f", sec[2] > 0 ? sec[0] / sec[2] : 0.0);
    }
    std::printf("%-14s %-10s %9.3f %9.3f %9s %7.1f %7s\n", c.Work.c_str(), c.Peer.c_str(), sec[0], sec[1], floorSec,
                sec[1] > 0 ? sec[0] / sec[1] : 0.0, overFloor);
    std::fflush(stdout);
    form->CloseArchiveClick(nullptr);
  }
  form.reset();
  Application->ProcessMessages();
  RunHostScript(work + "/rm", "rm -rf '" + dir + "'");
  std::error_code ec;
  if (argc <= 2) std::filesystem::remove_all(Local(work), ec);
  OleUninitialize();
  return 0;
}
