// The operation log's cost through the main window: tar archives of 10,000
// and 40,000 small files (made in the run by tar) are extracted through the
// Extract dialog, all files with their folders, and the log the run wrote is
// then shown in View Last Output, as a user reads it. Beside that, the same
// log lines alone: logged and shown with no extraction, the log's own cost.
// A log that grows linearly keeps the time per entry at 40,000 entries what
// it is at 10,000 (the growth printed is that ratio; 1.00 is linear).
// Rounds alternate the two sides after a warm-up; after every run the
// extracted tree is compared with the source files by the host's diff and
// the log is checked to hold every entry's two lines; a difference exits 1.
// Windows only, run under Wine with a display (xvfb-run), in a Wine prefix of
// its own: the window loads and stores its settings there.
// Usage: windowextract_bench [rounds [host-work-folder [entries...]]]
#include <string>
#include <vector>

// The window layer's headers come before <windows.h>, whose macros would
// rename their members.
#include "dialogs/extractform.h"

#include "bench/window_bench.h"

namespace {

// Host folder Work/N: src/ with N files of 1 to 200 bytes in 100 folders,
// and t.tar of them.
void MakeArchive(const std::string& Work, int N) {
  const std::string dir = Work + "/" + std::to_string(N);
  const std::string script = SmallTreeScript(dir, N) + "tar cf ../t.tar d*\n";
  if (!RunHostScript(Work + "/make" + std::to_string(N), script)) Fail("cannot make the archive of " + std::to_string(N));
}

// Every line of the log, the lines gathered meanwhile put into the memo.
std::vector<std::string> LogLines() {
  OperationLog();
  return MemoLines();
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
  const std::string work = argc > 2 ? argv[2] : "/tmp/morv_windowextract_bench_" + std::to_string(GetCurrentProcessId());
  std::vector<int> sizes;
  for (int i = 3; i < argc; ++i) sizes.push_back(std::max(1, std::atoi(argv[i])));
  if (sizes.empty()) sizes = {10000, 40000};
  std::unique_ptr<TMainForm> form = OpenBenchWindow(work);

  std::printf("windowextract_bench in %s: tar archives extracted through the Extract dialog, the log then shown;\n"
              "median of %d rounds after a warm-up, the sides taking turns, every run's files and log checked\n\n",
              work.c_str(), rounds);
  std::printf("%8s  %-28s %9s %11s %8s\n", "entries", "side", "seconds", "us/entry", "growth");
  std::fflush(stdout);
  std::vector<std::vector<double>> perEntry;
  for (int n : sizes) {
    MakeArchive(work, n);
    const std::string dir = work + "/" + std::to_string(n);
    if (!form->OpenArchiveFile(Local(dir + "/t.tar"))) Fail("cannot open " + dir + "/t.tar");
    form->FillFileList();
    std::vector<std::string> logged;

    TBenchSide window{"window (extract, log shown)",
                      [&] {
                        form->ExtractButtonClick(nullptr);
                        Application->ProcessMessages();
                        TExtractForm* d = form->ExtractForm;
                        if (!d || !d->Visible()) Fail("the Extract dialog did not open");
                        UiDriver::Click(d->AllFilesButt);
                        if (!d->UseFolderNames->Checked()) UiDriver::Click(d->UseFolderNames);
                        UiDriver::SetValue(d->Destination, Local(dir + "/out"));
                        UiDriver::Click(d->ExtractButt);
                        Application->ProcessMessages();
                        ShowLog();
                      },
                      [&] {
                        logged = LogLines();
                        const bool same = RunHostScript(dir + "/check", "cd '" + dir + "' && diff -r src out >/dev/null && rm -rf out");
                        if (!same) std::fprintf(stderr, "%s/out differs from %s/src\n", dir.c_str(), dir.c_str());
                        if (!same || !LogNamesEveryFile(logged, n, "Extracting: ")) Fail("the window's run of " + std::to_string(n) + " entries");
                        return true;
                      }};
    // The same lines, logged with nothing extracted, then shown.
    TBenchSide logOnly{"log only (same lines, shown)",
                       [&] {
                         ClearOperationLog();
                         for (const std::string& l : logged) LogLine(l);
                         ShowLog();
                       },
                       [&] {
                         if (!LogNamesEveryFile(LogLines(), n, "Extracting: ")) Fail("the log alone of " + std::to_string(n) + " entries");
                         return true;
                       }};
    const std::vector<double> sec = MedianSeconds({window, logOnly}, rounds, std::to_string(n) + " entries");
    perEntry.push_back({sec[0] / n, sec[1] / n});
    for (size_t k = 0; k < sec.size(); ++k) {
      std::printf("%8d  %-28s %9.3f %11.1f", n, (k == 0 ? window : logOnly).Name.c_str(), sec[k], sec[k] / n * 1e6);
      if (perEntry.size() > 1) std::printf(" %8.2f", perEntry.back()[k] / perEntry.front()[k]);
      std::printf("\n");
    }
    std::printf("%8d  %-28s %9.3f %11.1f\n", n, "window less the log", sec[0] - sec[1], (sec[0] - sec[1]) / n * 1e6);
    std::fflush(stdout);
    form->CloseArchiveClick(nullptr);
    RunHostScript(work + "/rm", "rm -rf '" + dir + "'");
  }
  std::printf("\ngrowth: time per entry beside that at %d entries (1.00: the cost grows linearly)\n", sizes.front());
  form.reset();
  Application->ProcessMessages();
  std::error_code ec;
  if (argc <= 2) std::filesystem::remove_all(Local(work), ec);
  OleUninitialize();
  return 0;
}
