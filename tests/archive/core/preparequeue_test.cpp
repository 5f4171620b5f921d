// The queue that prepares files on worker threads: results come back to the
// writer in order whatever the workers' timing, failures and exceptions stay
// on the workers and leave the file to the writer, the look-ahead is bounded,
// and the workers are joined however the writer stops.
#include "archive/core/preparequeue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

// Jobs for items 0, 2, 4, ... named by their index.
std::vector<TPrepareQueue::TJob> Jobs(size_t Count, int64_t Size = 10) {
  std::vector<TPrepareQueue::TJob> J;
  for (size_t i = 0; i < Count; ++i) J.push_back({2 * i, std::to_string(2 * i), Size});
  return J;
}

// Puts the name into Packed after a pause that varies from file to file, so
// that the workers finish out of order; "6" is not prepared, "8" raises.
TPrepareFile Preparer(std::atomic<int>& Calls) {
  return [&Calls](const std::string& Name, TPreparedEntry& E) {
    ++Calls;
    std::this_thread::sleep_for(std::chrono::microseconds(200 * (std::stoi(Name) % 7)));
    if (Name == "6") return false;
    if (Name == "8") throw std::runtime_error("unreadable");
    E.Packed.assign(Name.begin(), Name.end());
    return true;
  };
}

std::string Text(const std::unique_ptr<TPreparedEntry>& E) {
  return E ? std::string(E->Packed.begin(), E->Packed.end()) : "-";
}

}  // namespace

TEST(PrepareQueue, ResultsComeInListOrder) {
  std::atomic<int> Calls{0};
  TPrepareQueue Q(Jobs(30), {Preparer(Calls), Preparer(Calls), Preparer(Calls), Preparer(Calls)}, 8, 1 << 20);
  ASSERT_EQ(Q.Workers(), 4u);
  for (size_t Index = 0; Index < 60; ++Index) {
    const std::string Got = Text(Q.Take(Index));
    const bool Expected = Index % 2 == 0 && Index != 6 && Index != 8;
    EXPECT_EQ(Got, Expected ? std::to_string(Index) : "-") << Index;
  }
  EXPECT_EQ(Calls, 30);
  EXPECT_LE(Q.MostAhead(), 8u);
}

TEST(PrepareQueue, LookAheadIsBounded) {
  const struct {
    const char* Name;
    size_t Window;
    int64_t Bytes;
    size_t Most;
  } Cases[] = {
      {"by files", 3, 1 << 20, 3},
      {"by bytes", 100, 25, 2},
      {"one file larger than the bytes", 100, 5, 1},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    std::atomic<int> Calls{0};
    TPrepareQueue Q(Jobs(40), {Preparer(Calls), Preparer(Calls), Preparer(Calls), Preparer(Calls)}, C.Window,
                    C.Bytes);
    for (size_t Index = 0; Index < 80; Index += 2) {
      // A slow writer: the workers could run far ahead.
      std::this_thread::sleep_for(std::chrono::microseconds(300));
      EXPECT_EQ(Text(Q.Take(Index)), Index == 6 || Index == 8 ? "-" : std::to_string(Index));
    }
    EXPECT_LE(Q.MostAhead(), C.Most);
    EXPECT_GE(Q.MostAhead(), 1u);
  }
}

TEST(PrepareQueue, PassingOverAndStoppingDropJobs) {
  std::atomic<int> Calls{0};
  {
    TPrepareQueue Q(Jobs(100), {Preparer(Calls), Preparer(Calls)}, 4, 1 << 20);
    EXPECT_EQ(Text(Q.Take(0)), "0");
    // Items 2 to 18 are passed over: whatever was prepared of them is
    // dropped, and what no worker started is never started.
    EXPECT_EQ(Text(Q.Take(20)), "20");
    EXPECT_EQ(Text(Q.Take(22)), "22");
    Q.Stop();
    const int AtStop = Calls;
    // After a stop the writer may still ask; it gets at most what was under
    // way and otherwise does the file itself.
    for (size_t Index = 24; Index < 200; Index += 2) Q.Take(Index);
    EXPECT_LE(Calls, AtStop + 2);
  }
  EXPECT_LT(Calls, 40) << "jobs far ahead of the writer were started";
  // Destroyed with most jobs waiting and the workers blocked on the window:
  // reaching here means they were joined.
  {
    TPrepareQueue Q(Jobs(100), {Preparer(Calls), Preparer(Calls), Preparer(Calls)}, 2, 1 << 20);
    EXPECT_EQ(Text(Q.Take(0)), "0");
  }
}
