#include "archive/core/preparequeue.h"

#include <algorithm>
#include <chrono>
#include <system_error>
#include <utility>

namespace {

// Workers never run further ahead of the writer than this, in files and in
// bytes, so that memory stays bounded whatever the work list holds.
constexpr size_t kAheadPerThread = 4;
constexpr int64_t kAheadBytes = 32 << 20;
// Opening and closing the files dominates beyond four workers, and those
// calls queue behind one another (under Wine in one server process): more
// threads only add contention.
constexpr unsigned kMostThreads = 4;

}  // namespace

TPrepareQueue::TPrepareQueue(std::vector<TJob> Jobs, std::vector<TPrepareFile> Preparers, size_t Window,
                             int64_t WindowBytes)
    : FJobs(std::move(Jobs)),
      FSlots(FJobs.size()),
      FPreparers(std::move(Preparers)),
      FWindow(std::max<size_t>(Window, 1)),
      FWindowBytes(WindowBytes) {
  try {
    for (size_t i = 0; i < FPreparers.size(); ++i) FThreads.emplace_back(&TPrepareQueue::Run, this, i);
  } catch (const std::system_error&) {
    // Fewer threads than asked for still work; with none, Take finds every
    // job stopped and the writer does them all.
    if (FThreads.empty()) FStop = true;
  }
}

TPrepareQueue::~TPrepareQueue() {
  Stop();
  for (std::thread& T : FThreads) T.join();
}

void TPrepareQueue::Stop() {
  {
    std::lock_guard<std::mutex> Guard(FLock);
    FStop = true;
  }
  FChanged.notify_all();
}

bool TPrepareQueue::MayStartNext() const {
  if (FNext >= FJobs.size()) return false;
  // The job the writer waits for always starts: with nothing ahead the bytes
  // ahead are none.
  if (FNext == FFirst) return true;
  return FNext - FFirst < FWindow && FBytesAhead + std::max<int64_t>(FJobs[FNext].Size, 0) <= FWindowBytes;
}

void TPrepareQueue::Run(size_t Worker) {
  TPrepareFile& Prepare = FPreparers[Worker];
  std::unique_lock<std::mutex> Lock(FLock);
  for (;;) {
    ++FWorkersWaiting;
    FChanged.wait(Lock, [this] { return FStop || FNext >= FJobs.size() || MayStartNext(); });
    --FWorkersWaiting;
    if (FStop || FNext >= FJobs.size()) return;
    const size_t Job = FNext++;
    FBytesAhead += std::max<int64_t>(FJobs[Job].Size, 0);
    FMostAhead = std::max(FMostAhead, FNext - FFirst);
    FSlots[Job].State = TState::Running;
    Lock.unlock();

    auto Entry = std::make_unique<TPreparedEntry>();
    bool Ok = false;
    // Nothing may leave the thread: whatever goes wrong, the writer does the
    // file itself and reports it.
    try {
      Ok = Prepare(FJobs[Job].FileName, *Entry);
    } catch (...) {
      Ok = false;
    }

    Lock.lock();
    TSlot& S = FSlots[Job];
    S.State = TState::Done;
    if (Ok) S.Entry = std::move(Entry);
    if (FWriterWaiting || (FWorkersWaiting && MayStartNext())) FChanged.notify_all();
  }
}

void TPrepareQueue::Release(size_t Job) {
  FSlots[Job].Entry.reset();
  if (FSlots[Job].State != TState::Waiting) FBytesAhead -= std::max<int64_t>(FJobs[Job].Size, 0);
}

std::unique_ptr<TPreparedEntry> TPrepareQueue::Take(size_t Index) {
  std::unique_lock<std::mutex> Lock(FLock);
  std::unique_ptr<TPreparedEntry> Result;
  while (FFirst < FJobs.size() && FJobs[FFirst].Index <= Index) {
    const size_t Job = FFirst;
    TSlot& S = FSlots[Job];
    // A job passed over that no worker has started is simply not started;
    // a running one owns its slot until it is done.
    if (FJobs[Job].Index < Index && S.State == TState::Waiting) FNext = std::max(FNext, Job + 1);
    const auto Ready = [&] {
      return S.State != TState::Running && (S.State == TState::Done || FStop || FNext > Job);
    };
    // Workers held back by the window may start this job now.
    if (FWorkersWaiting) FChanged.notify_all();
    // A small file is ready within moments: the writer looks again a few
    // times before it goes to sleep.
    const auto Until = std::chrono::steady_clock::now() + std::chrono::microseconds(500);
    while (!Ready() && std::chrono::steady_clock::now() < Until) {
      Lock.unlock();
      std::this_thread::yield();
      Lock.lock();
    }
    FWriterWaiting = true;
    FChanged.wait(Lock, Ready);
    FWriterWaiting = false;
    if (FJobs[Job].Index == Index) Result = std::move(S.Entry);
    Release(Job);
    ++FFirst;
    if (FNext < FFirst) FNext = FFirst;
  }
  const bool Wake = FWorkersWaiting > 0;
  Lock.unlock();
  if (Wake) FChanged.notify_all();
  return Result;
}

std::unique_ptr<TPrepareQueue> StartPrepareQueue(std::vector<TPrepareQueue::TJob> Jobs, int Threads,
                                                 const std::function<TPrepareFile()>& MakePreparer) {
  unsigned Count = Threads > 0 ? unsigned(Threads)
                               : std::min(std::max(std::thread::hardware_concurrency(), 1u), kMostThreads);
  // One file alone gains nothing from being read on another thread.
  if (Count <= 1 || Jobs.size() < 2) return nullptr;
  Count = unsigned(std::min<size_t>(Count, Jobs.size()));
  std::vector<TPrepareFile> Preparers;
  for (unsigned t = 0; t < Count; ++t) {
    Preparers.push_back(MakePreparer());
    if (!Preparers.back()) return nullptr;
  }
  return std::make_unique<TPrepareQueue>(std::move(Jobs), std::move(Preparers), Count * kAheadPerThread,
                                         kAheadBytes);
}
