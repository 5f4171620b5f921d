// Extracts a large .gz (the Canterbury and Calgary corpora, repeated to the
// size asked, 256 MB by default, packed by gzip -6) through our extractor
// beside gzip -dc > file, and for scale Tests it (the same decode, nothing
// written). Ours runs in this process, as the window runs it; the peer is a
// whole process (on the host, seen from Wine). Rounds alternate the sides
// after a warm-up; every extracted file is compared with the source by cmp
// after every run, and a difference exits with 1. Medians are printed.
// Natively or under Wine (the Windows build: the host runs the peer).
// Usage: gzip_extract_bench [rounds [work-folder [MB]]]
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "archive/formats/gzip/ungzip.h"
#include "bench/bench_util.h"
#include "framework/core/classes.h"
#include "framework/core/sysutils.h"

#ifdef _WIN32
#include "bench/wine_host.h"
#endif

namespace {

std::string Work;  // the host's path of the work folder

// A shell script run on the host to its end; false when it failed.
bool Host(const std::string& Script) {
#ifdef _WIN32
  return RunHostScript(Work + "/job", "set -e\ncd '" + Work + "'\n" + Script);
#else
  return std::system(("set -e; cd '" + Work + "'; " + Script).c_str()) == 0;
#endif
}

// The file of the work folder as this program names it.
std::string Here(const std::string& Name) {
#ifdef _WIN32
  return Local(Work + "/" + Name);
#else
  return Work + "/" + Name;
#endif
}

// The peer as a whole process, timed around it where it runs.
double PeerSeconds(const std::string& Cmd) {
#ifdef _WIN32
  if (!Host("python3 -c \"import subprocess,time\ns=time.perf_counter()\nsubprocess.run('" + Cmd +
            "',shell=True,check=True)\nopen('peer.time','w').write('%f'%(time.perf_counter()-s))\""))
    BenchFail("the peer failed: " + Cmd);
  return ReadSeconds(Work + "/peer.time");
#else
  const auto t0 = std::chrono::steady_clock::now();
  if (!Host(Cmd)) BenchFail("the peer failed: " + Cmd);
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
#endif
}

// One run of our extractor into Folder (ours.out/big.bin), or a Test of
// the archive; the number of files it found whole.
int Ours(bool Test) {
  int errors = 0;
  TUnGZIP U(nullptr);
  TStringList all;
  all.Add("*.*");
  U.SetFileSpec(&all);
  U.OnError = [&errors](TObject*, const std::string& fn, const std::string&, const std::string&, int code) {
    std::fprintf(stderr, "%s: error %d\n", fn.c_str(), code);
    ++errors;
  };
  U.SetArchiveFile(Here("big.gz"));
  U.SetExtractDir(Here("ours.out"));
  U.ConfirmOverwrites = false;
  const int n = Test ? U.TestArchive() : U.Extract();
  return errors ? 0 : n;
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
  const long mb = argc > 3 ? std::max(1, std::atoi(argv[3])) : 256;
#ifdef _WIN32
  Work = argc > 2 ? argv[2]
                  : "/tmp/morv_gzip_extract_bench_" + std::to_string(GetCurrentProcessId()) + "_" +
                        std::to_string(GetTickCount());
  if (!RunHostScript(Work, "mkdir -p '" + Work + "'")) BenchFail("cannot make " + Work);
#else
  Work = MakeWorkDir("morv_gzip_extract_bench", argc > 2 ? argv[2] : nullptr);
#endif
  const std::string corpus = std::string(MORV_SHARED_DIR) + "/corpus";
  // Whole copies of the corpora's files, in name order, up to the size.
  if (!Host("rm -rf c ours.out peer.out && mkdir -p c ours.out peer.out && tar xzf '" + corpus +
            "/cantrbry.tar.gz' -C c && tar xzf '" + corpus + "/calgary.tar.gz' -C c\n"
            "find c -type f | LC_ALL=C sort > files\n"
            "python3 -c \"\nimport sys\nparts=[open(p.strip(),'rb').read() for p in open('files')]\n"
            "out=open('big.bin','wb')\nn=0\nwhile n < " + std::to_string(mb) + " << 20:\n"
            " for p in parts:\n  out.write(p)\n  n+=len(p)\nout.close()\"\n"
            "gzip -6 -c big.bin > big.gz\nstat -c %s big.bin > big.size\nstat -c %s big.gz > gz.size"))
    BenchFail("cannot make the archive in " + Work);
#ifdef _WIN32
  const double size = ReadSeconds(Work + "/big.size"), packed = ReadSeconds(Work + "/gz.size");
#else
  const double size = double(std::filesystem::file_size(Work + "/big.bin")),
               packed = double(std::filesystem::file_size(Work + "/big.gz"));
#endif
  std::printf("gzip_extract_bench in %s: %.1f MB packed to %.1f MB, median of %d rounds after a warm-up\n",
              Work.c_str(), size / 1e6, packed / 1e6, rounds);

  int found = 0;
  auto same = [](const std::string& Out) { return Host("cmp -s big.bin " + Out + " && rm -f " + Out); };
  const std::vector<TBenchSide> extract = {
      {"ours", [&] { found = Ours(false); }, [&] { return found == 1 && same("ours.out/big.bin"); }},
      {"gzip -dc", nullptr, [&] { return same("peer.out/big.bin"); },
       [&] { return PeerSeconds("gzip -dc big.gz > peer.out/big.bin"); }},
  };
  const std::vector<double> e = MedianSeconds(extract, rounds, "the extraction");
  std::printf("extract   ours %.3f s (%.0f MB/s)  gzip -dc > file %.3f s (%.0f MB/s)  ours/peer %.2f\n", e[0],
              size / 1e6 / e[0], e[1], size / 1e6 / e[1], e[1] > 0 ? e[0] / e[1] : 0.0);

  const std::vector<TBenchSide> test = {
      {"ours", [&] { found = Ours(true); }, [&] { return found == 1; }},
      {"gzip -t", nullptr, nullptr, [&] { return PeerSeconds("gzip -t big.gz"); }},
  };
  const std::vector<double> t = MedianSeconds(test, rounds, "the test");
  std::printf("test      ours %.3f s (%.0f MB/s)  gzip -t %.3f s (%.0f MB/s)  ours/peer %.2f\n", t[0],
              size / 1e6 / t[0], t[1], size / 1e6 / t[1], t[1] > 0 ? t[0] / t[1] : 0.0);
  return 0;
}
