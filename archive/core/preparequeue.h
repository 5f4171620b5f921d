// Reads and compresses the next new files of a writer's work list on worker
// threads while the writer's own thread writes the entries in list order: the
// writer spends its time on the output only, the workers on the input and the
// compression, and every event stays on the writer's thread.
#pragma once
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// A file read and compressed ahead of its turn.
struct TPreparedEntry {
  int64_t Size = 0;              // the file's size when it was opened
  int64_t Read = 0;              // bytes read (less than Size when it shrank)
  uint32_t Crc32 = 0xFFFFFFFFu;  // running register over them, not inverted
  std::vector<uint8_t> Packed;   // the entry's data as it goes into the archive
  bool Plain = false;            // Packed holds the plain bytes: recorded as stored
  int Age = -1;                  // the file's DOS date-time, -1 when unknown
};

// One worker's way of preparing a file; it runs on that worker's thread only
// and touches nothing of the writer. False when the file is left to the
// writer (not opened, grown beyond what a worker takes).
using TPrepareFile = std::function<bool(const std::string& FileName, TPreparedEntry& Entry)>;

class TPrepareQueue {
 public:
  struct TJob {
    size_t Index = 0;  // of the work-list item; increasing from job to job
    std::string FileName;
    int64_t Size = 0;  // expected, for the memory bound
  };
  // One worker thread per preparer. At most Window jobs, and jobs of at most
  // WindowBytes together (but always one), are prepared ahead of the writer.
  TPrepareQueue(std::vector<TJob> Jobs, std::vector<TPrepareFile> Preparers, size_t Window, int64_t WindowBytes);
  // Stops and joins the workers.
  ~TPrepareQueue();
  TPrepareQueue(const TPrepareQueue&) = delete;
  TPrepareQueue& operator=(const TPrepareQueue&) = delete;

  // The prepared entry of work-list item Index, waiting for it; nullptr when
  // the item is not a job or its preparation failed or raised (the writer
  // then does it itself and reports what goes wrong). Items are taken in
  // increasing order; jobs passed over are dropped.
  std::unique_ptr<TPreparedEntry> Take(size_t Index);
  // No more jobs are started; those running finish. Idempotent.
  void Stop();
  // Workers running.
  size_t Workers() const { return FThreads.size(); }
  // The most jobs that were ever prepared or under way ahead of the writer.
  size_t MostAhead() const { return FMostAhead; }

 private:
  enum class TState : uint8_t { Waiting, Running, Done };
  struct TSlot {
    TState State = TState::Waiting;
    std::unique_ptr<TPreparedEntry> Entry;
  };
  void Run(size_t Worker);
  bool MayStartNext() const;
  void Release(size_t Job);

  std::vector<TJob> FJobs;
  std::vector<TSlot> FSlots;
  std::vector<TPrepareFile> FPreparers;
  std::vector<std::thread> FThreads;
  size_t FWindow;
  int64_t FWindowBytes;
  std::mutex FLock;
  std::condition_variable FChanged;
  size_t FNext = 0;       // the next job to start
  size_t FFirst = 0;      // the first job the writer has not taken
  int64_t FBytesAhead = 0;
  size_t FMostAhead = 0;
  bool FStop = false;
  // Who sleeps on FChanged: waking nobody costs nothing, and a wake-up is a
  // round trip to the system on some platforms.
  size_t FWorkersWaiting = 0;
  bool FWriterWaiting = false;
};

// A queue for Jobs with one worker per core (Threads when positive), each
// preparing with a preparer of its own from MakePreparer, and the window
// every writer keeps ahead of itself; nullptr when another thread would gain
// nothing (one worker, fewer than two jobs) or MakePreparer gives none.
std::unique_ptr<TPrepareQueue> StartPrepareQueue(std::vector<TPrepareQueue::TJob> Jobs, int Threads,
                                                 const std::function<TPrepareFile()>& MakePreparer);
