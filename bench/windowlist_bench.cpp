// What a selection change costs in the main window's entry list as the list
// grows: Zip archives of 1,000, 10,000 and 50,000 entries (made in the run by
// Python's zipfile) are listed in the window, and the list is then clicked
// on rows and walked with the Down key, as a user does. Each action is
// checked (the row clicked or reached is the one selected, and the status
// line says so); a wrong state exits 1. The growth printed is the time per
// action beside that of the smallest list (1.00: the size costs nothing).
// Windows only, run under Wine with a display (xvfb-run), in a Wine prefix of
// its own: the window loads and stores its settings there.
// Usage: windowlist_bench [actions [host-work-folder [entries...]]]
#include <chrono>
#include <string>
#include <vector>

#include "bench/window_bench.h"

namespace {

void MakeArchive(const std::string& Work, int N) {
  const std::string dir = Work + "/" + std::to_string(N);
  const std::string script = "set -e\nrm -rf '" + dir + "'\nmkdir -p '" + dir + "'\ncd '" + dir +
                             "'\npython3 -c \"\nimport zipfile\nz=zipfile.ZipFile('t.zip','w')\nfor i in range(" +
                             std::to_string(N) + "):\n  z.writestr('d%02d/f%05d.txt' % (i % 100, i), b'%d ' % i)\n"
                             "z.close()\n\"\n";
  if (!RunHostScript(Work + "/make" + std::to_string(N), script)) Fail("cannot make the archive of " + std::to_string(N));
}

LPARAM RowPoint(TMainForm* F, int Row) {
  RECT r = {};
  r.left = LVIR_LABEL;
  SendMessageW(F->FileList->Handle(), LVM_GETITEMRECT, WPARAM(Row), LPARAM(&r));
  return MAKELPARAM((r.left + r.right) / 2, (r.top + r.bottom) / 2);
}

void CheckOnlySelected(TMainForm* F, int Row, const char* Action) {
  const std::vector<int> rows = F->SelectedRows();
  if (rows.size() != 1 || rows[0] != Row)
    Fail(std::string(Action) + ": row " + std::to_string(Row) + " is not the one row selected");
  if (F->SPanel1->Caption().rfind("Selected 1 file", 0) != 0)
    Fail(std::string(Action) + ": the status line reads \"" + F->SPanel1->Caption() + "\"");
}

double Ms(const std::function<void()>& F) { return Seconds(F) * 1000.0; }

}  // namespace

int main(int argc, char** argv) {
  const int actions = argc > 1 ? std::max(1, std::atoi(argv[1])) : 9;
  const std::string work = argc > 2 ? argv[2] : "/tmp/morv_windowlist_bench_" + std::to_string(GetCurrentProcessId());
  std::vector<int> sizes;
  for (int i = 3; i < argc; ++i) sizes.push_back(std::max(1, std::atoi(argv[i])));
  if (sizes.empty()) sizes = {1000, 10000, 50000};
  std::unique_ptr<TMainForm> form = OpenBenchWindow(work);
  const HWND list = form->FileList->Handle();

  std::printf("windowlist_bench in %s: a selection change in the entry list, median of %d actions each,\n"
              "every action's selection and status line checked\n\n",
              work.c_str(), actions);
  std::printf("%8s  %-22s %10s %8s\n", "entries", "action", "ms", "growth");
  std::fflush(stdout);
  std::vector<double> first;
  for (int n : sizes) {
    MakeArchive(work, n);
    const std::string dir = work + "/" + std::to_string(n);
    if (!form->OpenArchiveFile(Local(dir + "/t.zip"))) Fail("cannot open " + dir + "/t.zip");
    form->FillFileList();
    if (FileCount != n) Fail("listed " + std::to_string(FileCount) + " of " + std::to_string(n));
    std::vector<double> clicks, downs;
    for (int a = 0; a < actions; ++a) {
      // Rows on the first page, so no scrolling is timed.
      const int row = 2 + (a * 5) % 10;
      const LPARAM at = RowPoint(form.get(), row);
      clicks.push_back(Ms([&] {
        SendMessageW(list, WM_LBUTTONDOWN, MK_LBUTTON, at);
        SendMessageW(list, WM_LBUTTONUP, 0, at);
        Application->ProcessMessages();
      }));
      CheckOnlySelected(form.get(), row, "click");
      downs.push_back(Ms([&] {
        SendMessageW(list, WM_KEYDOWN, VK_DOWN, 0x00500001);
        SendMessageW(list, WM_KEYUP, VK_DOWN, 0xC0500001);
        Application->ProcessMessages();
      }));
      CheckOnlySelected(form.get(), row + 1, "Down key");
    }
    const double sec[2] = {MedianOf(clicks), MedianOf(downs)};
    if (first.empty()) first = {sec[0], sec[1]};
    const char* names[2] = {"click on a row", "Down key"};
    for (int k = 0; k < 2; ++k)
      std::printf("%8d  %-22s %10.2f %8.2f\n", n, names[k], sec[k], sec[k] / std::max(first[size_t(k)], 1e-6));
    std::fflush(stdout);
    form->CloseArchiveClick(nullptr);
    RunHostScript(work + "/rm", "rm -rf '" + dir + "'");
  }
  std::printf("\ngrowth: time per action beside that at %d entries (1.00: the list's size costs nothing)\n",
              sizes.front());
  form.reset();
  Application->ProcessMessages();
  std::error_code ec;
  if (argc <= 2) std::filesystem::remove_all(Local(work), ec);
  OleUninitialize();
  return 0;
}
