/*
 * Keeps the facts about one drive: label, serial number, file system, type and free space. It
 * refreshes them on request and, for removable and CD-ROM drives, can poll for a changed disk. On
 * Windows, polling uses a thread timer whose callback finds the manager through a map from timer
 * id to object, since the timer carries no pointer. Each tick rereads the drive and fires
 * OnDiskChange when the serial number or label differs from the last one seen. Elsewhere, the
 * timer calls do nothing.
 */
#include "archive/core/diskmanager.h"

#include "archive/core/arcerrors.h"
#include "framework/core/os.h"
#include "framework/core/prompts.h"

#ifdef _WIN32
#include <windows.h>

#include <map>
#endif

// Indexed by drive type 0 to 6, with entries 7 and 8 for the two floppy kinds.
const char* const DriveKindNames[9] = {"Unknown", "None",    "Floppy",    "Fixed",    "Network",
                                       "CD-ROM",  "RAM",     "3\xBD Floppy", "5\xBC Floppy"};

TDiskManager::TDiskManager(TComponent* AOwner) : TComponent(AOwner) {}

TDiskManager::~TDiskManager() { StopTimer(); }

#ifdef _WIN32
namespace {

// Thread timers carry no pointer of their own: the id finds the manager.
std::map<UINT_PTR, TDiskManager*>& PollTimers() {
  // The map is shared by every manager on the thread; an entry lives from StartTimer until
  // StopTimer.
  static std::map<UINT_PTR, TDiskManager*> timers;
  return timers;
}

void CALLBACK PollTimerProc(HWND, UINT, UINT_PTR Id, DWORD) {
  auto it = PollTimers().find(Id);
  // A tick for an id no longer in the map is ignored.
  if (it != PollTimers().end()) it->second->PollTick();
}

}  // namespace

void TDiskManager::StartTimer() {
  // Stopping first means a restart never leaves a second timer running.
  StopTimer();
  FTimer = SetTimer(nullptr, 0, UINT(FPollInterval), PollTimerProc);
  if (FTimer) PollTimers()[FTimer] = this;
}

void TDiskManager::StopTimer() {
  if (!FTimer) return;
  KillTimer(nullptr, FTimer);
  PollTimers().erase(FTimer);
  FTimer = 0;
}
#else
// Natively every drive is fixed and never polled.
void TDiskManager::StartTimer() {}
void TDiskManager::StopTimer() {}
#endif

// Setting zero or a negative interval while polling switches polling off.
void TDiskManager::SetPollInterval(int Value) {
  if (Value == FPollInterval) return;
  FPollInterval = Value;
  if (!FPolling) return;
  if (FPollInterval > 0) StartTimer();
  else SetPolling(false);
}

std::string TDiskManager::RootPath() const {
  if (FDrive.empty()) return FDrive;
  char last = FDrive.back();
  return last == '\\' || last == '/' ? FDrive : FDrive + '\\';
}

void TDiskManager::SetDrive(const std::string& Value) {
  if (Value == FDrive) return;
  FDrive = Value;
  // While polling, the timer ticks do the rereading; OnDriveChange fires either way.
  if (!FPolling) RefreshDriveInfo();
  if (OnDriveChange) OnDriveChange(this);
}

void TDiskManager::SetPolling(bool Value) {
  StopTimer();
  FPolling = false;
  if (!Value) return;
  RefreshDriveInfo();
  // Polling stays off for fixed, network and RAM drives, and for an interval of zero or less, even
  // when it is asked for.
  FPolling = FPollInterval > 0 && (FDriveType == dtRemovable || FDriveType == dtCDROM);
  if (FPolling) {
    // Recording the current disk means the first tick fires nothing unless the disk really
    // changed.
    FSeenSerial = FSerialNumber;
    FSeenLabel = FVolumeLabel;
    StartTimer();
  }
}

void TDiskManager::PollTick() {
  // The Retry/Cancel question of a refresh runs a message loop of its own,
  // where the next ticks arrive.
  if (!FPolling || FInTick) return;
  FInTick = true;
  // If the user cancels the question, read is false and nothing fires.
  const bool read = RefreshDriveInfo();
  FInTick = false;
  if (!read || (FSerialNumber == FSeenSerial && FVolumeLabel == FSeenLabel)) return;
  FSeenSerial = FSerialNumber;
  FSeenLabel = FVolumeLabel;
  if (OnDiskChange) OnDiskChange(this);
}

bool TDiskManager::RefreshDriveInfo() {
  const std::string root = RootPath();
  TVolumeInfo info;
  // Repeats until the volume can be read or the user answers anything other than Retry.
  for (;;) {
    bool ok;
    {
      // The guard keeps the system from showing its own error box for an empty drive.
      TErrorModeGuard quiet;
      ok = GetVolumeInfo(root, info);
    }
    if (ok) break;
    if (Prompt(FDrive + " " + ArcMessage(errNotAccessible), "Error", pbRetryCancel) != mrRetry) {
      FRefreshOk = false;
      return false;
    }
  }
  FVolumeLabel = info.Label;
  // The serial number is kept as eight hex digits, so changes are compared as text.
  FSerialNumber = IntToHex(info.Serial, 8);
  FMaxComponentLength = info.MaxComponentLength;
  FFileSystem = info.FileSystem;
  {
    TErrorModeGuard quiet;
    FDriveType = GetDriveTypeOf(root);
  }
  if (FDriveType != dtRemovable) {
    FFloppyKind = 0;
    // Network drives skip the free-space query, and keep their previous byte counts.
    if (FDriveType != dtRemote) {
      for (;;) {
        bool ok;
        {
          TErrorModeGuard quiet;
          ok = GetDiskFree(root, FFreeBytes, FTotalBytes);
        }
        if (ok) break;
        if (Prompt(FDrive + " " + ArcMessage(errNotAccessible), "Error", pbRetryCancel) != mrRetry) {
          FRefreshOk = false;
          return false;
        }
      }
    }
    // Any drive type outside 0 to 6 is named "Unknown".
    FDriveKindName = DriveKindNames[FDriveType >= 0 && FDriveType <= 6 ? FDriveType : 0];
  } else {
    // The real-mode disk service that told 3.5" from 5.25" drives is gone;
    // without it the drive is named by its type.
    FFloppyKind = 0;
    FDriveKindName = DriveKindNames[dtRemovable];
  }
  FRefreshOk = true;
  return true;
}
