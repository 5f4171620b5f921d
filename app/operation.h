// The one pattern of every long archive operation in a window: the busy
// state, the status panels and lamps, the progress bar in place of the second
// panel, the operation log and the byte counting of Zip progress.
#pragma once
#include "framework/core/shownname.h"
#include <cstdint>
#include <string>

#include "framework/core/sysutils.h"

class TMainForm;
class TStrings;

// Zip progress moves one step per 32,768 bytes; the bar's maximum is
// Total div 32,768 + 1.
class TByteProgress {
 public:
  static constexpr int64_t StepBytes = 32768;
  static int MaxFor(int64_t TotalBytes);
  // Adds min(Bytes, 32,768); returns the whole steps now complete and keeps
  // the rest for the next call.
  int Add(int64_t Bytes);
  void Reset() { FPending = 0; }
  int64_t Pending() const { return FPending; }

 private:
  int64_t FPending = 0;
};

// Disables (Busy) or enables the toolbar and the File and Actions menus.
void SetBusyState(bool Busy);
bool BusyState();

// The busy state for one extraction the window starts on its own (opening an
// entry, viewing, dragging out, scanning, installing); a dialog that is busy
// already stays so afterwards.
class TBusyScope {
 public:
  TBusyScope() : FWasBusy(BusyState()) { SetBusyState(true); }
  ~TBusyScope() {
    if (!FWasBusy) SetBusyState(false);
  }
  TBusyScope(const TBusyScope&) = delete;
  TBusyScope& operator=(const TBusyScope&) = delete;

 private:
  bool FWasBusy;
};

// Begins an operation on the main window: the panels' texts are kept, the
// lamps show work, the progress bar stands where the second panel was with
// the given maximum. The end (destructor) puts everything back.
class TOperationScope {
 public:
  TOperationScope(TMainForm* Form, int ProgressMax);
  // On the program's main window.
  explicit TOperationScope(int ProgressMax);
  ~TOperationScope();
  TOperationScope(const TOperationScope&) = delete;
  TOperationScope& operator=(const TOperationScope&) = delete;
  // Zip progress: bytes through the accumulator, the bar by whole steps.
  void AddBytes(int64_t Bytes);
  void SetPercent(int Percent);
  // One Zip progress event: a new file (type 0) puts NewFileText in the
  // first panel, the bytes go to the bar, the end of the batch (type 2)
  // empties the panel, then pending messages are processed. The window is
  // brought up to date at most every RefreshMs, and always at the end:
  // painting it for each of thousands of small files took longer than the
  // files themselves.
  void ZipProgress(int Type, const std::string& NewFileText, int64_t Bytes);
  static constexpr uint32_t RefreshMs = 50;

 private:
  TMainForm* FForm;
  std::string FPanel1, FPanel2;
  bool FPanel2Visible;
  TByteProgress FBytes;
  std::string FShownText;  // the panel text of the last event, shown or not yet
  bool FTextPending = false;
  TIntervalGate FRefresh{RefreshMs};
};

// The operation log (the memo of the "View Last Output" window), with every
// line logged so far.
TStrings* OperationLog();
void ClearOperationLog();
// Appends a line at the end of the log. While the log window is hidden the
// lines gather and go into the memo together when it is shown or read.
void LogLine(const std::string& Line);
// Puts the gathered lines into the memo and scrolls it to the last one.
void FlushOperationLog();
// An extraction's target folder is missing and could not be made: said in
// the log and in a box, the same from the window and from a command-line job.
void TellFolderNotMade(const TShownName& Folder);
// The last lines logged (at most Count, one a line), for a box that must
// give the reasons where no log window can be opened.
std::string LastLogLines(size_t Count = 6);
