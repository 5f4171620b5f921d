// ARJ extraction speed on the Canterbury and Calgary corpora, each packed by
// arj with method 1 (and 4), beside "arj x" and "7zz x" on the same archive in
// the same run. Every side extracts the whole archive into a fresh folder as
// a process of its own (ours through this program's "extract" mode), timed
// from start to exit; sides alternate round by round after a warm-up, each
// round's output is compared with the corpus, and the medians are printed.
// Usage: arj_bench [rounds [work-folder]]
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "archive/formats/arj/unarj.h"
#include "bench/bench_util.h"

namespace fs = std::filesystem;

namespace {

bool Have(const std::string& Tool) { return std::system(("command -v " + Tool + " >/dev/null 2>&1").c_str()) == 0; }

// This program's own mode, run as the peers are run.
int ExtractMode(const char* Arc, const char* Dir, int Expect) {
  TUnARJ U(nullptr);
  U.SetArchiveFile(Arc);
  U.SetExtractDir(Dir);
  U.FileSpec()->Add("*.*");
  return U.Extract() == Expect ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 5 && std::string(argv[1]) == "extract") return ExtractMode(argv[2], argv[3], std::atoi(argv[4]));
  const std::string Self = Quote(fs::absolute(argv[0]));
  const int Rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 7;
  const fs::path Work = MakeWorkDir("morv_arj_bench", argc > 2 ? argv[2] : nullptr);
  if (!Have("arj")) {
    std::printf("arj_bench needs arj to pack the corpora\n");
    return 0;
  }
  const bool With7z = Have("7zz");
  std::printf("%-9s %6s %9s %8s %11s %11s %11s\n", "corpus", "method", "bytes", "ratio", "ours MB/s", "arj MB/s",
              "7zz MB/s");
  for (const char* Corpus : {"cantrbry", "calgary"}) {
    const fs::path Src = Work / Corpus;
    fs::remove_all(Src);
    fs::create_directories(Src);
    const std::string Unpack = "tar xzf '" + (fs::path(MORV_SHARED_DIR) / "corpus" / (std::string(Corpus) + ".tar.gz")).string() +
                               "' -C '" + Src.string() + "'";
    if (std::system(Unpack.c_str()) != 0) {
      std::printf("cannot unpack %s\n", Corpus);
      return 1;
    }
    std::vector<fs::path> Files;
    size_t Total = 0;
    for (const auto& E : fs::recursive_directory_iterator(Src))
      if (E.is_regular_file()) {
        Files.push_back(fs::relative(E.path(), Src));
        Total += size_t(E.file_size());
      }
    std::sort(Files.begin(), Files.end());

    for (const char* Method : {"1", "4"}) {
      const fs::path Arc = Work / (std::string(Corpus) + "-m" + Method + ".arj");
      fs::remove(Arc);
      std::string Pack = "cd '" + Src.string() + "' && arj a -y -m" + Method + " '" + Arc.string() + "'";
      for (const fs::path& F : Files) Pack += " '" + F.string() + "'";
      if (std::system((Pack + " >/dev/null").c_str()) != 0) {
        std::printf("arj could not pack %s\n", Corpus);
        return 1;
      }
      // Each run extracts into an emptied folder; its check compares every file.
      auto Side = [&](const std::string& Name, const std::function<std::string(const fs::path&)>& Cmd) {
        const fs::path Out = Work / ("out-" + Name);
        return TBenchSide{Name,
                          [=] {
                            fs::remove_all(Out);
                            fs::create_directories(Out);
                            RunProcess(Cmd(Out) + " >/dev/null");
                          },
                          [=, &Files] {
                            for (const fs::path& F : Files)
                              if (ReadAll(Out / F) != ReadAll(Src / F)) return false;
                            return true;
                          }};
      };
      std::vector<TBenchSide> Sides;
      Sides.push_back(Side("ours", [&](const fs::path& Out) {
        return Self + " extract " + Quote(Arc) + " " + Quote(Out) + " " + std::to_string(Files.size());
      }));
      Sides.push_back(Side("arj", [&](const fs::path& Out) { return "cd " + Quote(Out) + " && arj x -y " + Quote(Arc); }));
      if (With7z)
        Sides.push_back(Side("7zz", [&](const fs::path& Out) { return "7zz x -y -o" + Quote(Out) + " " + Quote(Arc); }));
      const std::vector<double> Sec = MedianSeconds(Sides, Rounds, Arc.filename().string());
      double Mbps[3] = {};
      for (size_t k = 0; k < Sides.size(); ++k) Mbps[k] = Total / 1e6 / Sec[k];
      std::printf("%-9s %6s %9zu %7.2f%% %11.1f %11.1f %11.1f\n", Corpus, Method, Total,
                  100.0 * double(fs::file_size(Arc)) / double(Total), Mbps[0], Mbps[1], Mbps[2]);
    }
  }
  return 0;
}
