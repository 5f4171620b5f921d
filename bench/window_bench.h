// What the benchmarks through the main window share under Wine: stopping on
// a wrong result, the main window set up once, the tree of small files they
// extract, and the operation log read back and checked.
// Include after the window layer's headers and before <windows.h>'s users.
#pragma once
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "app/favorites.h"
#include "app/mainform.h"
#include "app/operation.h"
#include "app/settings.h"
#include "dialogs/msgform.h"
#include "framework/core/classes.h"
#include "framework/ui/testdriver.h"

#include <ole2.h>

#include "bench/bench_util.h"
#include "bench/wine_host.h"

// A wrong result ends the run at once, with the window still up: the
// program's ordinary end would tear the window down from under its
// message loop.
[[noreturn]] inline void Fail(const std::string& What) {
  std::fprintf(stderr, "MISMATCH: %s\n", What.c_str());
  std::fflush(stdout);
  std::fflush(stderr);
  TerminateProcess(GetCurrentProcess(), 1);
  std::abort();
}

// The host work folder made, a display checked, and the main window shown in
// the list style, with no favourites question for the folders opened.
inline std::unique_ptr<TMainForm> OpenBenchWindow(const std::string& Work) {
  if (!UiDriver::DisplayAvailable()) BenchFail("no display (run under xvfb-run)");
  std::error_code ec;
  std::filesystem::create_directories(Local(Work), ec);
  if (ec) BenchFail("cannot make " + Work);
  OleInitialize(nullptr);
  OtherFoldersPolicy = 0;
  ExplorerStyle = 1;
  std::unique_ptr<TMainForm> form(new TMainForm(Application));
  form->SetExplorerStyle(false);
  form->Show();
  Application->ProcessMessages();
  return form;
}

// File I of the small-file tree: N files of 1 to 200 bytes in 100 folders.
inline std::string SmallFileName(int I) {
  char name[32];
  std::snprintf(name, sizeof name, "d%02d/f%05d.txt", I % 100, I);
  return name;
}

// The shell lines that make Dir/src with the tree of N small files and leave
// the shell in it.
inline std::string SmallTreeScript(const std::string& Dir, int N) {
  return "set -e\nrm -rf '" + Dir + "'\nmkdir -p '" + Dir + "/src'\ncd '" + Dir +
         "/src'\npython3 -c \"\nimport os\nfor i in range(" + std::to_string(N) +
         "):\n  d='d%02d' % (i % 100)\n  os.makedirs(d, exist_ok=True)\n"
         "  open('%s/f%05d.txt' % (d, i), 'wb').write((b'%d ' % i) * (1 + i % 40))\n\"\n";
}

// Every line of the log's memo, read back from its text at once (line by
// line, the edit control finds each line from the first).
inline std::vector<std::string> MemoLines() {
  const std::string text = MsgForm()->MessageMemo->Text();
  std::vector<std::string> lines;
  for (size_t at = 0; at < text.size();) {
    size_t end = text.find("\r\n", at);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(at, end - at));
    at = end + 2;
  }
  return lines;
}

// View Last Output opened and closed: the log's lines go into its memo.
inline void ShowLog() {
  MsgForm()->Show();
  Application->ProcessMessages();
  MsgForm()->Close();
  Application->ProcessMessages();
}

// The log's lines as View Last Output shows them.
inline std::vector<std::string> ShownLogLines() {
  ShowLog();
  return MemoLines();
}

// Every file of the small-file tree named once after Lead (its path below
// the destination "out"), every entry's result "--> OK", and as many results
// as entries.
inline bool LogNamesEveryFile(const std::vector<std::string>& Lines, int N, const std::string& Lead) {
  std::set<std::string> named;
  size_t begun = 0, ok = 0;
  for (const std::string& l : Lines) {
    if (l.rfind(Lead, 0) == 0) {
      std::string name = l.substr(Lead.size());
      const size_t out = name.rfind("\\out\\");
      if (out != std::string::npos) name.erase(0, out + 5);
      std::replace(name.begin(), name.end(), '\\', '/');
      named.insert(name);
      ++begun;
    } else if (l.find("--> ") != std::string::npos) {
      if (l.find("--> OK") == std::string::npos) {
        std::fprintf(stderr, "log: %s\n", l.c_str());
        return false;
      }
      ++ok;
    }
  }
  for (int i = 0; i < N; ++i)
    if (!named.count(SmallFileName(i))) {
      std::fprintf(stderr, "the log does not name %s; it begins:\n", SmallFileName(i).c_str());
      for (size_t k = 0; k < std::min<size_t>(Lines.size(), 6); ++k) std::fprintf(stderr, "  %s\n", Lines[k].c_str());
      return false;
    }
  if (begun != ok) std::fprintf(stderr, "the log begins %zu entries and ends %zu\n", begun, ok);
  return begun == ok;
}
