// Every test of the program runs with a watch for boxes nobody answers.
// Set during static initialisation, like the skip report, so it covers every
// test whatever the program's main.
#include "tests/app/boxwatch.h"

#include <memory>

namespace {

class TBoxWatchListener : public ::testing::EmptyTestEventListener {
  void OnTestStart(const ::testing::TestInfo&) override { FWatch = std::make_unique<morvtest::TUnansweredBoxWatch>(); }
  void OnTestEnd(const ::testing::TestInfo&) override { FWatch.reset(); }
  std::unique_ptr<morvtest::TUnansweredBoxWatch> FWatch;
};

const bool GWatching = [] {
  ::testing::UnitTest::GetInstance()->listeners().Append(new TBoxWatchListener);
  return true;
}();

}  // namespace
