// Opens a large .gz (the Canterbury and Calgary corpora, repeated to about
// 60 MB, packed by gzip -6) through the lister and times it beside gzip -l:
// both read the header and the last eight bytes only, as whole processes
// (ours is morv_driver list). For scale it also times, in this process, the
// lister reading the whole data (what a job with progress does to tell a
// cut, damage or several members) beside gzip -t. Rounds alternate the
// sides after a warm-up; every listing is checked (the stored name, the
// size), and a difference exits with 1. Medians are printed.
// Usage: gzip_open_bench [rounds [work-folder]]
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "archive/lister/arclister.h"
#include "bench/bench_util.h"

namespace fs = std::filesystem;

namespace {

constexpr uint64_t kTarget = 60u << 20;

std::string Text(const fs::path& p) {
  const std::vector<uint8_t> b = ReadAll(p);
  return std::string(b.begin(), b.end());
}

// The lister's one entry: its name and unpacked size; the name is empty
// when nothing was listed or an error was said.
struct TListed {
  std::string Name;
  int64_t Size = -1;
};

TListed ListInProcess(const fs::path& gz, bool whole) {
  TListed r;
  bool failed = false;
  TArcLister l(nullptr);
  l.FileSpec()->Add("*.*");
  l.ReadWholeGzip = whole;
  l.OnError = [&](TObject*, const std::string&, const std::string&, const std::string&, int) { failed = true; };
  l.OnRead = [&](TObject*, int, int) {
    r.Name = l.Entry.FileName;
    r.Size = l.Entry.UnpackedSize;
  };
  l.SetArchiveFile(gz.string());
  l.Activate();
  if (failed) r.Name.clear();
  return r;
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
  const fs::path dir = MakeWorkDir("morv_gzip_open_bench", argc > 2 ? argv[2] : nullptr);
  const fs::path corpus = fs::path(MORV_SHARED_DIR) / "corpus";
  RunProcess("cd " + Quote(dir) + " && mkdir -p c && tar xzf " + Quote(corpus / "cantrbry.tar.gz") + " -C c && tar xzf " +
             Quote(corpus / "calgary.tar.gz") + " -C c");
  // Whole copies of the corpora's files, sorted by name, up to the target.
  std::vector<fs::path> files;
  for (const auto& e : fs::recursive_directory_iterator(dir / "c"))
    if (e.is_regular_file()) files.push_back(e.path());
  std::sort(files.begin(), files.end());
  if (files.empty()) BenchFail("the corpora gave no files");
  uint64_t size = 0;
  {
    std::ofstream big(dir / "big.bin", std::ios::binary);
    while (size < kTarget)
      for (const fs::path& f : files) {
        const std::vector<uint8_t> b = ReadAll(f);
        big.write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
        size += b.size();
      }
  }
  RunProcess("cd " + Quote(dir) + " && gzip -6 -c big.bin > big.gz");
  const fs::path gz = dir / "big.gz";
  const uint64_t packed = fs::file_size(gz);

  std::printf("gzip_open_bench in %s: %.1f MB packed to %.1f MB, median of %d rounds after a warm-up\n",
              dir.string().c_str(), double(size) / 1e6, double(packed) / 1e6, rounds);
  const std::string sizeText = std::to_string(size);
  const std::string ours = Quote(fs::path(MORV_BENCH_DIR) / "morv_driver");
  const fs::path oursOut = dir / "ours.out", peerOut = dir / "peer.out";
  const std::vector<TBenchSide> open = {
      {"ours", [&] { RunProcess(ours + " list " + Quote(gz) + " > " + Quote(oursOut)); },
       [&] { return Text(oursOut) == "big.bin\n"; }},
      {"gzip -l", [&] { RunProcess("gzip -l " + Quote(gz) + " > " + Quote(peerOut)); },
       [&] { return Text(peerOut).find(" " + sizeText + " ") != std::string::npos; }},
  };
  const std::vector<double> o = MedianSeconds(open, rounds, "the open");
  std::printf("open (processes)      ours %.4f s  gzip -l %.4f s  ours/peer %.2f\n", o[0], o[1],
              o[1] > 0 ? o[0] / o[1] : 0.0);
  // The opened size is the trailer's, which this file's size fits.
  const TListed opened = ListInProcess(gz, false);
  if (opened.Name != "big.bin" || opened.Size != int64_t(size)) BenchFail("the open listed another entry or size");

  TListed read;
  const std::vector<TBenchSide> whole = {
      {"ours", [&] { read = ListInProcess(gz, true); },
       [&] { return read.Name == "big.bin" && read.Size == int64_t(size); }},
      {"gzip -t", [&] { RunProcess("gzip -t " + Quote(gz)); }},
  };
  const std::vector<double> w = MedianSeconds(whole, rounds, "the whole read");
  std::printf("whole data            ours %.3f s  gzip -t %.3f s  ours/peer %.2f\n", w[0], w[1],
              w[1] > 0 ? w[0] / w[1] : 0.0);
  return 0;
}
