// A skipped test checked nothing, and a program whose tests were skipped
// still passes: the test command names every skipped test with its reason.
// Under CTest a passing program's output is not shown, so each program
// writes its skips to a file of its own in the folder MORV_TEST_SKIPS names
// (a host path; under Wine reached through drive Z:), which the stage reads
// and prints. Set during static initialisation, so every program linked
// with it reports, whatever its main.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>

namespace {

class TSkipReport : public ::testing::EmptyTestEventListener {
 public:
  explicit TSkipReport(std::string Folder) : FFolder(std::move(Folder)) {}

 private:
  void OnTestEnd(const ::testing::TestInfo& Info) override {
    const ::testing::TestResult& R = *Info.result();
    if (!R.Skipped()) return;
    std::string Line = std::string(Info.test_suite_name()) + "." + Info.name();
    for (int i = 0; i < R.total_part_count(); ++i) {
      const ::testing::TestPartResult& P = R.GetTestPartResult(i);
      if (!P.skipped()) continue;
      std::string Why = P.message();
      for (char& c : Why)
        if (c == '\n' || c == '\r') c = ' ';
      Line += std::string(" (") + (P.file_name() ? P.file_name() : "?") + ":" + std::to_string(P.line_number()) +
              (Why.empty() ? std::string() : ": " + Why) + ")";
    }
    FLines += Line + "\n";
  }
  void OnTestProgramEnd(const ::testing::UnitTest&) override {
    if (FLines.empty()) return;
    // Programs run side by side, in Wine sessions whose process numbers
    // repeat: a random name of its own, written once.
    std::random_device Seed;
    const auto Now = std::chrono::steady_clock::now().time_since_epoch().count();
    const std::string Name =
        FFolder + "/skips-" + std::to_string(Seed()) + "-" + std::to_string(static_cast<unsigned long long>(Now));
    if (FILE* F = std::fopen(Name.c_str(), "wb")) {
      std::fwrite(FLines.data(), 1, FLines.size(), F);
      std::fclose(F);
    } else {
      std::fprintf(stderr, "the skipped tests could not be written to %s\n", Name.c_str());
    }
  }

  std::string FFolder, FLines;
};

const bool GReporting = [] {
  const char* Folder = std::getenv("MORV_TEST_SKIPS");
  if (!Folder || !*Folder) return false;
  std::string Path = Folder;
#ifdef _WIN32
  if (Path[0] == '/') Path = "Z:" + Path;
#endif
  ::testing::UnitTest::GetInstance()->listeners().Append(new TSkipReport(Path));
  return true;
}();

}  // namespace
