// Disk-spanned sets: an ordinary archive written out as labelled volumes (or
// numbered files on a fixed drive), and such a set joined back into one.
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <new>
#include <optional>

#include "archive/core/bytes.h"
#include "archive/core/ziprecords.h"
#include "framework/core/os.h"
#include "framework/core/prompts.h"
#include "zipbridge/hourglass.h"
#include "zipbridge/zipbridge.h"

namespace {

// Why an archive of Zip64 size makes no set, and no set joins into one.
const char* const Zip64SetText = ":\nmore than 65,535 entries or a Zip64 end record, which a spanned set here cannot hold";


// Buffer size for copying entry data between the archive and the volumes.
constexpr size_t CopyBlock = 65536;

// Zero-padded to at least three digits: 5 gives "005".
std::string ThreeDigits(int N) {
  char Buf[16];
  std::snprintf(Buf, sizeof Buf, "%03d", N);
  return Buf;
}

// Fixed and network drives hold the set as numbered files side by side; any other drive gets one
// labelled disk per volume.
bool IsFixed(int DriveType) { return DriveType == dtFixed || DriveType == dtRemote; }

// One entry of the set, from its central header.
struct TSpanItem {
  // Kept as read, so it can be written out again with only the disk and offset fields patched.
  std::vector<uint8_t> Central;  // header, name, extra field and comment
  // Read from offset 34 of the header, then replaced by the volume the header was written to.
  int Disk = 0;                  // where its local header is (reading) or went (writing)
  // Read from offset 42; when writing, it becomes the position within that volume, and when
  // joining, the position in the joined file.
  int64_t LocalOffset = 0;
  // Used only for messages and progress; the bytes in Central keep their '/' separators.
  std::string Name;

  // General-purpose flags sit at offset 8; the data descriptor bit is tested in them.
  uint16_t Flags() const { return GetLE16(Central.data() + 8); }
  // The 32-bit compressed size from offset 20, which decides how many data bytes follow the local
  // header.
  uint32_t Packed() const { return GetLE32(Central.data() + 20); }
};

// Reads a central header with its variable part from Read(buf, n) -> bool.
template <class ReadFn>
TSpanItem ReadCentralItem(ReadFn&& Read) {
  TSpanItem It;
  It.Central.resize(TZipCentralHeader::Size);
  // Read must return false on any short read; each part has its own error message.
  if (!Read(It.Central.data(), TZipCentralHeader::Size)) throw EZipBridge(zmReadCentral);
  if (GetLE32(It.Central.data()) != ZipCentralSig) throw EZipBridge(zmCentralSignature);
  const uint8_t* H = It.Central.data();
  size_t NameLen = GetLE16(H + 28), Rest = size_t(GetLE16(H + 30)) + GetLE16(H + 32);
  It.Disk = GetLE16(H + 34);
  It.LocalOffset = GetLE32(H + 42);
  It.Central.resize(TZipCentralHeader::Size + NameLen + Rest);
  if (!Read(It.Central.data() + TZipCentralHeader::Size, NameLen)) throw EZipBridge(zmReadCentralName);
  if (!Read(It.Central.data() + TZipCentralHeader::Size + NameLen, Rest)) throw EZipBridge(zmSeekInput);
  It.Name.assign(reinterpret_cast<const char*>(It.Central.data()) + TZipCentralHeader::Size, NameLen);
  std::replace(It.Name.begin(), It.Name.end(), '/', '\\');
  return It;
}

// Runs Fn on every way out of a scope.
template <class F>
struct TOnExit {
  F Fn;
  ~TOnExit() { Fn(); }
};
template <class F>
TOnExit(F) -> TOnExit<F>;

}  // namespace

// Reports the exception being handled as the copy routines do; returns the
// failing call's result.
int TZipBridge::CaughtCopyError() {
  // Must be called only from inside a catch block, since it rethrows the exception being handled.
  // An EZipBridge with ResId 0 yields -1. Exceptions not derived from std::exception pass on to
  // the caller.
  try {
    throw;
  } catch (const EZipBridge& E) {
    ShowExceptionError(E);
    return E.ResId ? E.ResId : -1;
  } catch (const std::bad_alloc&) {
    SetZipError(zmNoMemory);
    return zmNoMemory;
  } catch (const std::exception& E) {
    SetZipError(zmUnknownCopyError, E.what());
    return zmUnknownCopyError;
  }
}

// ---- format dialog

TZipBridge::TFormatEntry& TZipBridge::FormatEntryHook() {
  // A single hook shared by all instances. While it is empty, the format thread loads
  // SHFormatDrive from Shell32 instead.
  static TFormatEntry Hook;
  return Hook;
}

namespace {

// Controls of the shell's format dialog.
enum : int { fdStart = IDOK, fdClose = IDCANCEL, fdCapacity = 35, fdLabel = 38, fdQuick = 39, fdCompress = 41 };
// WatchFormatDialog waits until it sees this message at the dialog before clicking Start.
constexpr UINT fdReady = WM_USER + 2;  // the dialog is ready to start

struct TFormatJob {
  HWND Window;  // the application window, which owns the dialog
  // Zero-based drive number, with A as 0.
  UINT Drive;
  std::string Label;
  // When true, the user starts and closes the format dialog; the hook only presets its controls.
  bool Confirm;
  TZipBridge::TFormatEntry Entry;
  // Stays null until WM_INITDIALOG is seen for a window owned by Window.
  HWND Dialog = nullptr;
  // Set just before the format call, and cleared when Start is clicked once.
  bool StartPending = false;
  // True between the automatic Start and the automatic Close.
  bool Started = false;
  // Stays -3 when no format routine could be found.
  int Result = -3;
  // Asked before the thread began: it shows no dialog and reports -1.
  std::atomic<bool> Stop{false};
};

// The job of the format thread, for its hook; only that thread touches it
// while the dialog runs.
thread_local TFormatJob* FormatJob = nullptr;

// Capacity and label are locked, quick format is checked and locked, and compression is cleared.
void PresetOptions(HWND Dialog) {
  EnableWindow(GetDlgItem(Dialog, fdCapacity), FALSE);
  EnableWindow(GetDlgItem(Dialog, fdLabel), FALSE);
  CheckDlgButton(Dialog, fdQuick, BST_CHECKED);
  EnableWindow(GetDlgItem(Dialog, fdQuick), FALSE);
  SendDlgItemMessageA(Dialog, fdCompress, BM_SETCHECK, BST_UNCHECKED, 0);
}

// Twelve chars hold an eleven-character label such as "PKBACK# 001" plus its terminator.
void PresetLabel(HWND Dialog, const std::string& Label) {
  char Text[12] = {};
  GetDlgItemTextA(Dialog, fdLabel, Text, sizeof Text);
  // Setting it comes back here with the same text, and stops.
  if (Label != Text) SetDlgItemTextA(Dialog, fdLabel, Label.c_str());
}

// Called after every window procedure of the format thread.
void WatchFormatDialog(TFormatJob& Job, const CWPRETSTRUCT& M) {
  // The first dialog initialised with the application window as its owner is taken to be the
  // format dialog.
  if (!Job.Dialog) {
    if (M.message != WM_INITDIALOG || GetWindow(M.hwnd, GW_OWNER) != Job.Window) return;
    Job.Dialog = M.hwnd;
    PresetOptions(Job.Dialog);
    PresetLabel(Job.Dialog, Job.Label);
    return;
  }
  if (M.hwnd == Job.Dialog) {
    // Start is clicked once, only without Confirm, and only after the dialog reports it is ready.
    if (M.message == fdReady && !Job.Confirm && Job.StartPending) {
      Job.StartPending = false;
      Job.Started = true;
      // Posting the button's notification acts as a click on Start.
      PostMessageA(Job.Dialog, WM_COMMAND, MAKEWPARAM(fdStart, BN_CLICKED), LPARAM(GetDlgItem(Job.Dialog, fdStart)));
    }
    return;
  }
  // Beyond the dialog itself, only its own controls matter.
  if (GetParent(M.hwnd) != Job.Dialog) return;
  const int Id = GetDlgCtrlID(M.hwnd);
  // Whenever the dialog shows or re-enables one of these controls, the presets are applied again.
  if ((M.message == WM_SHOWWINDOW || M.message == WM_ENABLE) && M.wParam &&
      (Id == fdCapacity || Id == fdLabel || Id == fdQuick || Id == fdCompress)) {
    PresetOptions(Job.Dialog);
  } else if (M.message == WM_SETTEXT && Id == fdLabel) {
    PresetLabel(Job.Dialog, Job.Label);
  } else if (M.message == BM_SETSTYLE && Id == fdClose && M.wParam == 0 && Job.Started && !Job.Confirm) {
    // The dialog turns its Cancel button into Close when formatting ends.
    Job.Started = false;
    PostMessageA(Job.Dialog, WM_COMMAND, MAKEWPARAM(fdClose, BN_CLICKED), LPARAM(M.hwnd));
  }
}

LRESULT CALLBACK FormatHookProc(int Code, WPARAM W, LPARAM L) {
  // Other hooks in the chain always run. FormatJob is null outside the format call, so the hook
  // then does nothing.
  if (Code == HC_ACTION && FormatJob) WatchFormatDialog(*FormatJob, *reinterpret_cast<const CWPRETSTRUCT*>(L));
  return CallNextHookEx(nullptr, Code, W, L);
}

DWORD WINAPI FormatThread(LPVOID Param) {
  auto* Job = static_cast<TFormatJob*>(Param);
  // A cancel seen before this point shows no dialog.
  if (Job->Stop) {
    Job->Result = -1;
    return 0;
  }
  // Stops the system from showing its own error boxes for the drive during formatting.
  SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
  using TSHFormatDrive = DWORD(WINAPI*)(HWND, UINT, UINT, UINT);
  HMODULE Shell = nullptr;
  TSHFormatDrive Format = nullptr;
  if (!Job->Entry) {
    Shell = LoadLibraryA("Shell32.dll");
    // Without Shell32, Result stays -3.
    if (!Shell) return 0;
    Format = reinterpret_cast<TSHFormatDrive>(reinterpret_cast<void*>(GetProcAddress(Shell, "SHFormatDrive")));
  }
  if (Job->Entry || Format) {
    FormatJob = Job;
    // WH_CALLWNDPROCRET on this thread only: WatchFormatDialog sees each message after its window
    // procedure returns.
    HHOOK Hook = SetWindowsHookExA(WH_CALLWNDPROCRET, FormatHookProc, nullptr, GetCurrentThreadId());
    Job->StartPending = true;
    // Blocks until the format dialog closes, and the routine's return value becomes Result.
    Job->Result = Job->Entry ? Job->Entry(Job->Window, Job->Drive, 0xFFFF, 0)
                             : int(Format(Job->Window, Job->Drive, 0xFFFF, 0));
    // The hook is removed and FormatJob cleared before Job can go out of scope in RunFormatThread.
    if (Hook) UnhookWindowsHookEx(Hook);
    FormatJob = nullptr;
  }
  if (Shell) FreeLibrary(Shell);
  return 0;
}

}  // namespace

// Returns -3 when there is no drive or no thread, -1 when cancelled before the thread began, and
// otherwise the format routine's result.
int TZipBridge::RunFormatThread() {
  if (FDrive.empty()) return -3;
  // For example, "e:\" gives drive 4. The label names the disk about to be written, FDiskNr + 1.
  TFormatJob Job{static_cast<HWND>(FHandle), UINT(std::toupper(uint8_t(FDrive[0])) - 'A'),
                 "PKBACK# " + ThreeDigits(FDiskNr + 1), ConfirmErase, FormatEntryHook()};
  // A cancel (given while the disk was asked for, or while waiting) stops a
  // thread that has not begun, so no disk is formatted after it.
  Job.Stop = Cancel;
  // Job lives on this stack until the wait below sees the thread end, so its address stays valid
  // for the thread.
  HANDLE Thread = CreateThread(nullptr, 0, FormatThread, &Job, 0, nullptr);
  if (!Thread) return -3;
  // Wait for the thread itself, never for a dialog: a system whose format
  // dialog returns at once (or never shows one) ends the wait just the same.
  while (WaitForSingleObject(Thread, 20) == WAIT_TIMEOUT) {
    ProcessMessages();
    // Setting Stop only matters if the thread has not yet checked it.
    if (Cancel) Job.Stop = true;
  }
  CloseHandle(Thread);
  return Job.Result;
}

// ---- writing

void TZipBridge::CloseVolume() {
  // Does nothing without an open volume. Otherwise it stamps the source's date, advances FDiskNr
  // and marks that a new disk is needed.
  if (FOutFile == InvalidHandle) return;
  if (FSourceDate != -1) FileSetDate(FOutFile, FSourceDate);
  FileClose(FOutFile);
  FOutFile = InvalidHandle;
  FDiskNr++;
  FNewDisk = true;
}

// Loops until a volume is open with room for KeepTogether bytes. Refusals ask for another disk,
// and cancels or hard failures throw.
void TZipBridge::OpenNextVolume(int64_t KeepTogether) {
  FReading = false;
  for (;;) {
    FVolumeNeeded = FDiskNr;
    int Type = AskForVolume();
    bool Removable = !IsFixed(Type);
    if (Removable && InSet(AddOptions, AddDiskSpanErase)) {
      int R = RunFormatThread();
      // A format refused by the user, or stopped by Cancel, is reported as a cancel rather than a
      // failure.
      if (R == -2 || (R == -1 && Cancel)) throw EZipBridge(zmUserCancel, false);
      if (R < 0) throw EZipBridge(zmFormatFailed);
    }
    // A failed check on a removable drive asks for another disk; on a fixed drive, writing carries
    // on.
    if (!CheckDrive() && Removable) {
      FNewDisk = true;
      continue;
    }
    // Each removable disk holds the same file name, while a fixed drive uses one numbered file per
    // volume.
    FOutName = Removable ? FSetName : VolumeFileName(FDiskNr);
    if (FileExists(FOutName)) {
      if (Unattended) throw EZipBridge::CreateResFmtStr(zmOverwriteFile, FOutName);
      int Previous = -1;
      if (Removable && FVolumeLabel.compare(0, 8, "PKBACK# ") == 0)
        Previous = StrToIntDef(FVolumeLabel.substr(8, 3), 0) - 1;
      char Text[1024];
      // Same date as the source and an earlier number means this disk already holds part of the
      // set being written.
      if (FileAge(FOutName) == FSourceDate && Previous >= 0 && Previous < FDiskNr)
        std::snprintf(Text, sizeof Text, ZipMsgText(zmOverwritePrevious).c_str(), Previous + 1);
      else
        std::snprintf(Text, sizeof Text, "%s", EZipBridge::CreateResFmtStr(zmOverwriteFile, FOutName).what());
      // No is the default button.
      int Answer = Prompt(Text, "Confirm", pbYesNoCancel | MB_ICONWARNING | MB_DEFBUTTON2);
      if (Answer == mrCancel) throw EZipBridge(zmUserCancel, false);
      // No asks for another volume rather than overwriting this one.
      if (Answer != mrYes) {
        FNewDisk = true;
        continue;
      }
    }
    FOutFile = FileCreate(FOutName);
    if (FOutFile == InvalidHandle) throw EZipBridge(zmCreateOutput);
    // Labelled before the free space is taken: where the label costs room
    // (a folder mapped as a drive keeps it in a file), that room is gone.
    if (Removable && !SetVolumeLabelA(FDrive.c_str(), ("PKBACK# " + ThreeDigits(FDiskNr + 1)).c_str())) {
      FileClose(FOutFile);
      FOutFile = InvalidHandle;
      DeleteFile(FOutName);
      throw EZipBridge(zmVolumeLabel);
    }
    int64_t Free, Total;
    DiskFreeSpace(Free, Total);
    // For example, 1,457,664 bytes free with MaxVolumeSize 1,000,000 gives 1,000,000. Disk 0 then
    // also gives up KeepFreeOnDisk1.
    FVolumeFree = Free < 0 ? 0 : Free;
    if (MaxVolumeSize > 0) FVolumeFree = std::min<int64_t>(FVolumeFree, MaxVolumeSize);
    if (FDiskNr == 0) FVolumeFree -= KeepFreeOnDisk1;
    if (FVolumeFree < MinFreeVolumeSize || FVolumeFree < KeepTogether) {
      FileClose(FOutFile);
      FOutFile = InvalidHandle;
      DeleteFile(FOutName);
      // A record that cannot fit on an empty volume never will: asking for
      // one disk after another would not end.
      if (FVolumeFree >= MinFreeVolumeSize && (MaxVolumeSize > 0 || !Removable)) throw EZipBridge(zmNoFreeSpace);
      if (Unattended) throw EZipBridge(zmNoFreeSpace);
      MessageBeep(MB_ICONEXCLAMATION);
      if (Prompt(ZipMsgText(zmNoFreeSpace), "Disk", pbRetryCancel | MB_ICONWARNING) != mrRetry)
        throw EZipBridge(zmUserCancel, false);
      FNewDisk = true;
      continue;
    }
    FVolumeWritten = 0;
    return;
  }
}

// Ensures the next Length bytes go onto a single volume. If they do not fit, the current volume is
// closed and one with room for Length is opened.
void TZipBridge::ReserveVolume(int64_t Length) {
  if (FOutFile != InvalidHandle && Length > FVolumeFree) CloseVolume();
  if (FOutFile == InvalidHandle) OpenNextVolume(Length);
}

void TZipBridge::WriteSplit(const void* Buf, int64_t Length, int64_t KeepTogether) {
  ProcessMessages();
  if (Cancel) throw EZipBridge(zmUserCancel, false);
  // A nonempty write needs at least one byte of room; KeepTogether can demand more.
  ReserveVolume(std::max<int64_t>(KeepTogether, Length > 0 ? 1 : 0));
  auto* P = static_cast<const uint8_t*>(Buf);
  while (Length > 0) {
    // Data spills onto the next volume when this one is full.
    if (FVolumeFree <= 0) {
      CloseVolume();
      OpenNextVolume(0);
    }
    // Chunks are capped at 1 GiB so the count fits FileWrite's 32-bit argument.
    int32_t N = int32_t(std::min<int64_t>({Length, FVolumeFree, 0x40000000}));
    if (FileWrite(FOutFile, P, N) != N) throw EZipBridge(zmWriteOutput);
    // FCopyProgress is true only while entry data and headers are being copied.
    if (FCopyProgress && OnProgress) OnProgress(this, ptProgress, "", N);
    P += N;
    Length -= N;
    FVolumeFree -= N;
    FVolumeWritten += N;
  }
}

int TZipBridge::WriteSpannedSet(const std::string& InFile, const std::string& OutFile) {
  // Add calls this while it holds the flag itself.
  bool WasBusy = FZipBusy;
  FZipBusy = true;
  std::optional<THourglass> Wait(std::in_place);
  int Result = 0;
  std::string SavedWork = FWorkFile, SavedSet = FSetName;
  // The root of the output's drive, for example "A:\".
  FDrive = IncludeTrailingBackslash(ExtractFileDrive(ExpandFileName(OutFile)));
  FSetName = OutFile;
  FDiskNr = 0;
  FVolumeFree = 0;
  FNewDisk = false;
  FVolumeRefusal.clear();
  FOutFile = InvalidHandle;
  FCopyProgress = false;
  try {
    if (!FileExists(InFile)) throw EZipBridge(zmInputMissing);
    FWorkFile = InFile;
    FVolumeLabel.clear();
    ZipEndOfCentral EOC;
    FindEndOfCentralDir(EOC, true);
    // The input must be a single-volume archive.
    if (EOC.DiskNumber != 0 || EOC.CentralDirDisk != 0) throw EZipBridge(zmNotValidZip);
    THandle In = FInFileHandle;
    FSourceDate = FileGetDate(In);
    // A set's end record has 16 and 32 bits for what it counts.
    if (FZip64EndOffset >= 0) throw EZipBridge(zmNotValidZip, ZipMsgText(zmNotValidZip) + Zip64SetText);
    // For example, an end record at 5000 with a 400-byte directory gives 4600. A stated offset of
    // 4100 then gives a Shift of 500.
    int64_t CentralStart = FEndOfCentralOffset - int64_t(EOC.CentralDirSize);
    if (CentralStart < 0) throw EZipBridge(zmSeekInput);
    // Whatever stands in front of the archive moves every offset alike.
    int64_t Shift = CentralStart - int64_t(EOC.CentralDirOffset);
    if (FileSeek(In, CentralStart, soFromBeginning) != CentralStart) throw EZipBridge(zmSeekInput);
    std::vector<TSpanItem> Items;
    auto ReadIn = [&](uint8_t* B, size_t N) { return N == 0 || FileRead(In, B, int32_t(N)) == int32_t(N); };
    int64_t TotalBytes = 0;
    // Every header up to the end record, whatever count it states.
    for (int64_t Pos = CentralStart; Pos < FEndOfCentralOffset; Pos += int64_t(Items.back().Central.size())) {
      Items.push_back(ReadCentralItem(ReadIn));
      TotalBytes += Items.back().Packed();
    }
    // The set's end record counts entries in 16 bits.
    if (Items.size() > 0xFFFF) throw EZipBridge(zmNotValidZip, ZipMsgText(zmNotValidZip) + Zip64SetText);

    static const uint8_t SpanSig[4] = {0x50, 0x4B, 0x07, 0x08};
    // The 4-byte signature starts the first volume and is kept whole.
    WriteSplit(SpanSig, 4, 4);
    FCopyProgress = true;
    if (OnProgress) {
      OnProgress(this, ptTotalFiles, "", int64_t(Items.size()));
      OnProgress(this, ptTotalSize, "", TotalBytes);
    }
    std::vector<uint8_t> Buf(CopyBlock);
    for (TSpanItem& It : Items) {
      int64_t Local = It.LocalOffset + Shift;
      uint8_t Hdr[TZipLocalHeader::Size];
      if (Local < 0 || FileSeek(In, Local, soFromBeginning) != Local || !ReadIn(Hdr, sizeof Hdr))
        throw EZipBridge(zmReadLocal);
      if (GetLE32(Hdr) != ZipLocalSig) throw EZipBridge(zmLocalSignature);
      size_t Var = size_t(GetLE16(Hdr + 26)) + GetLE16(Hdr + 28);
      std::vector<uint8_t> Head(Hdr, Hdr + sizeof Hdr);
      Head.resize(sizeof Hdr + Var);
      if (!ReadIn(Head.data() + sizeof Hdr, Var)) throw EZipBridge(zmReadLocalName);
      // A streamed entry may give 0 in its local header: the central size counts.
      int64_t Packed = It.Packed();
      bool Descriptor = (GetLE16(Hdr + 6) & zgDataDescriptor) != 0;
      if (OnMessage) OnMessage(this, 0, ZipMsgText(zmCopying) + It.Name);
      // Progress assumes a 16-byte descriptor whenever the flag is set.
      if (OnProgress) OnProgress(this, ptNewFile, It.Name, int64_t(Head.size()) + Packed + (Descriptor ? 16 : 0));
      // The header lands wholly on one volume; where it lands is its offset.
      ReserveVolume(int64_t(Head.size()));
      It.Disk = FDiskNr;
      It.LocalOffset = FVolumeWritten;
      WriteSplit(Head.data(), int64_t(Head.size()), int64_t(Head.size()));
      // Entry data may run across any number of volumes.
      for (int64_t Left = Packed; Left > 0;) {
        int32_t N = int32_t(std::min<int64_t>(Left, int64_t(Buf.size())));
        if (!ReadIn(Buf.data(), size_t(N))) throw EZipBridge(zmCopyData);
        WriteSplit(Buf.data(), N, 0);
        Left -= N;
      }
      if (Descriptor) {
        // 16 bytes with its signature, 12 without.
        uint8_t Desc[16];
        // If the first 4 of 12 bytes are the descriptor signature, 4 more belong to it.
        if (!ReadIn(Desc, 12)) throw EZipBridge(zmCopyDescriptor);
        size_t Len = 12;
        if (GetLE32(Desc) == ZipDescriptorSig) {
          if (!ReadIn(Desc + 12, 4)) throw EZipBridge(zmCopyDescriptor);
          Len = 16;
        }
        WriteSplit(Desc, int64_t(Len), 0);
      }
    }

    if (OnMessage) OnMessage(this, 0, ZipMsgText(zmCentralDirectory));
    if (OnProgress) OnProgress(this, ptNewFile, ZipMsgText(zmCentralDirectory), EOC.CentralDirSize);
    int CentralDisk = -1;
    int64_t CentralOffset = 0;
    for (TSpanItem& It : Items) {
      // Each header is patched with its new disk and offset, then kept whole on one volume; the
      // first header's position is where the directory starts.
      PutLE16(It.Central.data() + 34, uint16_t(It.Disk));
      PutLE32(It.Central.data() + 42, uint32_t(It.LocalOffset));
      int64_t Len = int64_t(It.Central.size());
      ReserveVolume(Len);
      if (CentralDisk < 0) {
        CentralDisk = FDiskNr;
        CentralOffset = FVolumeWritten;
      }
      WriteSplit(It.Central.data(), Len, Len);
    }
    // The end record and its comment are read from the source.
    std::vector<uint8_t> End(TZipEndRecord::Size + EOC.CommentLength);
    if (FileSeek(In, FEndOfCentralOffset, soFromBeginning) != FEndOfCentralOffset || !ReadIn(End.data(), End.size()))
      throw EZipBridge(zmCopyArchiveComment);
    int64_t EndLen = int64_t(End.size());
    ReserveVolume(EndLen);
    // With no entries, the directory starts where the end record lands.
    if (CentralDisk < 0) {
      CentralDisk = FDiskNr;
      CentralOffset = FVolumeWritten;
    }
    // Offset 4 holds the end record's own disk, 6 the directory's disk and 16 the directory's
    // offset on that disk.
    PutLE16(End.data() + 4, uint16_t(FDiskNr));
    PutLE16(End.data() + 6, uint16_t(CentralDisk));
    PutLE32(End.data() + 16, uint32_t(CentralOffset));
    WriteSplit(End.data(), EndLen, EndLen);
    FCopyProgress = false;
    if (OnProgress) OnProgress(this, ptEndOfBatch, "", 0);
    // The last volume is closed here rather than by CloseVolume, so FDiskNr stays at its number.
    if (FSourceDate != -1) FileSetDate(FOutFile, FSourceDate);
    FileClose(FOutFile);
    FOutFile = InvalidHandle;
  } catch (...) {
    Result = CaughtCopyError();
  }
  FCopyProgress = false;
  // Still open only after a failure; the partial volume is deleted.
  if (FOutFile != InvalidHandle) {
    // The volume being written is incomplete.
    FileClose(FOutFile);
    FOutFile = InvalidHandle;
    DeleteFile(FOutName);
  }
  // The volumes finished before the failure are files beside each other: a
  // set that cannot be completed leaves none of them. Those on other disks
  // are out of reach.
  if (Result != 0 && IsFixed(FDriveType))
    for (int i = 0; i < FDiskNr; i++) DeleteFile(VolumeFileName(i));
  // The caller's work file, set name and busy flag are restored whatever happened.
  CloseZipFile();
  FWorkFile = SavedWork;
  FSetName = SavedSet;
  FZipBusy = WasBusy;
  return Result;
}

// ---- reading

int TZipBridge::ReadSpannedSet(const std::string& InFile, std::string& OutPath) {
  // Extract calls this while it holds the flag itself.
  bool WasBusy = FUnzipBusy;
  FUnzipBusy = true;
  std::optional<THourglass> Wait(std::in_place);
  int Result = 0;
  std::string SavedWork = FWorkFile, SavedSet = FSetName;
  int SavedLast = FLastDisk;
  // The drive is taken from the input path; Write and Read share this member.
  FDrive = IncludeTrailingBackslash(ExtractFileDrive(ExpandFileName(InFile)));
  FVolumeNeeded = -1;
  FCopyProgress = false;
  FWorkFile = InFile;
  FSetName = InFile;
  FReading = true;
  FNewDisk = false;
  FVolumeRefusal.clear();
  std::string OutName;
  THandle Out = InvalidHandle;
  try {
    // An OutPath with no file name is a folder: a temporary name is made there and its file
    // removed, keeping only the name. Either way, the extension becomes .zip and the final name is
    // returned in OutPath.
    if (ExtractFileName(OutPath).empty()) {
      OutName = MakeTempFileName(OutPath, "zip");
      if (OutName.empty()) throw EZipBridge(zmTempFile);
      DeleteFile(OutName);
    } else {
      OutName = OutPath;
      EraseFile(OutName, HowToDelete);
    }
    OutName = ChangeFileExt(OutName, ".zip");
    OutPath = OutName;
    Out = FileCreate(OutName);
    if (Out == InvalidHandle) throw EZipBridge(zmCreateOutput);

    ZipEndOfCentral EOC;
    // Repeats until the volume holding the end record is found.
    for (;;) {
      int Type = AskForVolume();
      CheckDrive();
      if (IsFixed(Type)) {
        // Given any volume of numbered files, the last one holds the end record.
        if (!FindEndOfCentralDir(EOC, false)) {
          std::string Last;
          for (int i = 0; i < 999 && FileExists(VolumeFileName(i)); i++) Last = VolumeFileName(i);
          if (!Last.empty()) FWorkFile = Last;
          FindEndOfCentralDir(EOC, true);
        }
        break;
      }
      // On a removable drive, the user is told why and asked for another disk.
      if (FindEndOfCentralDir(EOC, false)) break;
      FVolumeRefusal = "The disk in drive " + FDrive + " does not hold the end of the set.";
      FNewDisk = true;
    }
    FSourceDate = FileGetDate(FInFileHandle);
    // FDiskNr tracks the volume that is open and FLastDisk the final one; ReadIn and WaitForVolume
    // rely on both.
    FLastDisk = EOC.DiskNumber;
    FDiskNr = FLastDisk;
    // The directory cannot begin on a later disk than the end record.
    if (EOC.CentralDirDisk > EOC.DiskNumber) throw EZipBridge(zmNotValidZip);
    if (EOC.CentralDirDisk != EOC.DiskNumber) WaitForVolume(int(EOC.CentralDirDisk));
    if (FileSeek(FInFileHandle, EOC.CentralDirOffset, soFromBeginning) != int64_t(EOC.CentralDirOffset))
      throw EZipBridge(zmSeekInput);
    // Reads on across the volumes: when one ends, the next is asked for.
    auto ReadIn = [this](uint8_t* B, size_t N) {
      while (N > 0) {
        int32_t Got = FileRead(FInFileHandle, B, int32_t(std::min<size_t>(N, 0x40000000)));
        if (Got < 0) return false;
        if (Got == 0) {
          if (FDiskNr >= FLastDisk) return false;
          WaitForVolume(FDiskNr + 1);
          continue;
        }
        B += Got;
        N -= size_t(Got);
      }
      return true;
    };
    std::vector<TSpanItem> Items;
    int64_t TotalBytes = 0;
    // The joined archive's end record counts in 16 bits.
    if (EOC.EntriesTotal > 0xFFFF) throw EZipBridge(zmNotValidZip, ZipMsgText(zmNotValidZip) + Zip64SetText);
    for (uint64_t i = 0; i < EOC.EntriesTotal; i++) {
      Items.push_back(ReadCentralItem(ReadIn));
      TotalBytes += Items.back().Packed();
    }
    std::vector<uint8_t> Comment(EOC.CommentLength);
    // The comment follows the end record on the last volume.
    if (FDiskNr != FLastDisk) WaitForVolume(FLastDisk);
    int64_t CommentAt = FEndOfCentralOffset + TZipEndRecord::Size;
    if (!Comment.empty() && (FileSeek(FInFileHandle, CommentAt, soFromBeginning) != CommentAt ||
                             !ReadIn(Comment.data(), Comment.size())))
      throw EZipBridge(zmCopyComment);

    // Entry data is copied from disk 0 onward.
    WaitForVolume(0);
    FCopyProgress = true;
    if (OnProgress) {
      OnProgress(this, ptTotalFiles, "", int64_t(Items.size()));
      OnProgress(this, ptTotalSize, "", TotalBytes);
    }
    uint8_t Sig[4];
    // The set must begin with one of the two four-byte marks compared here.
    if (!ReadIn(Sig, 4) || (GetLE32(Sig) != ZipDescriptorSig && GetLE32(Sig) != 0x30304B50))
      throw EZipBridge(zmReadDescriptor);

    std::vector<uint8_t> Buf(CopyBlock);
    int64_t OutPos = 0;
    // OutPos is the current length of the joined file, so it gives each part's new offset.
    auto Write = [&](const uint8_t* B, size_t N) {
      if (N != 0 && FileWrite(Out, B, int32_t(N)) != int32_t(N)) throw EZipBridge(zmWriteOutput);
      OutPos += int64_t(N);
    };
    for (TSpanItem& It : Items) {
      if (It.Disk > FLastDisk) throw EZipBridge(zmReadLocal);
      // A volume change is only requested when the entry lives on a different disk.
      if (It.Disk != FDiskNr) WaitForVolume(It.Disk);
      uint8_t Hdr[TZipLocalHeader::Size];
      if (FileSeek(FInFileHandle, It.LocalOffset, soFromBeginning) != It.LocalOffset || !ReadIn(Hdr, sizeof Hdr))
        throw EZipBridge(zmReadLocal);
      if (GetLE32(Hdr) != ZipLocalSig) throw EZipBridge(zmLocalSignature);
      size_t NameLen = GetLE16(Hdr + 26), ExtraLen = GetLE16(Hdr + 28);
      std::vector<uint8_t> Var(NameLen + ExtraLen);
      if (!ReadIn(Var.data(), Var.size())) throw EZipBridge(zmReadLocalName);
      int64_t Packed = It.Packed();
      bool Descriptor = (GetLE16(Hdr + 6) & zgDataDescriptor) != 0;
      if (OnMessage) OnMessage(this, 0, ZipMsgText(zmCopying) + It.Name);
      if (OnProgress) OnProgress(this, ptNewFile, It.Name, Packed);
      // The entry's offset in the joined file is where its header is about to go.
      It.LocalOffset = OutPos;
      Write(Hdr, sizeof Hdr);
      Write(Var.data(), Var.size());
      for (int64_t Left = Packed; Left > 0;) {
        size_t N = size_t(std::min<int64_t>(Left, int64_t(Buf.size())));
        if (!ReadIn(Buf.data(), N)) throw EZipBridge(zmCopyData);
        Write(Buf.data(), N);
        if (OnProgress) OnProgress(this, ptProgress, "", int64_t(N));
        Left -= int64_t(N);
        ProcessMessages();
        if (Cancel) throw EZipBridge(zmUserCancel, false);
      }
      if (Descriptor) {
        uint8_t Desc[16];
        if (!ReadIn(Desc, 12)) throw EZipBridge(zmCopyDescriptor);
        size_t Len = 12;
        if (GetLE32(Desc) == ZipDescriptorSig) {
          if (!ReadIn(Desc + 12, 4)) throw EZipBridge(zmCopyDescriptor);
          Len = 16;
        }
        Write(Desc, Len);
      }
    }
    FCopyProgress = false;
    // The directory follows the last entry.
    int64_t CentralStart = OutPos;
    for (TSpanItem& It : Items) {
      // The joined file's directory stores 32-bit offsets.
      if (It.LocalOffset > 0xFFFFFFFFll) throw EZipBridge(zmWriteCentral);
      // Every entry is on disk 0 of the joined file.
      PutLE16(It.Central.data() + 34, 0);
      PutLE32(It.Central.data() + 42, uint32_t(It.LocalOffset));
      Write(It.Central.data(), It.Central.size());
    }
    TZipEndRecord E;
    // The earlier check keeps the count within 16 bits.
    E.EntriesOnDisk = E.EntriesTotal = uint16_t(Items.size());
    E.CentralDirSize = uint32_t(OutPos - CentralStart);
    E.CentralDirOffset = uint32_t(CentralStart);
    E.CommentLength = EOC.CommentLength;
    uint8_t Rec[TZipEndRecord::Size];
    E.Write(Rec);
    Write(Rec, sizeof Rec);
    Write(Comment.data(), Comment.size());
    if (OnProgress) OnProgress(this, ptEndOfBatch, "", 0);
    if (FSourceDate != -1) FileSetDate(Out, FSourceDate);
    FileClose(Out);
    Out = InvalidHandle;
  } catch (...) {
    Result = CaughtCopyError();
  }
  FCopyProgress = false;
  // Open only after a failure; the incomplete file is then deleted.
  if (Out != InvalidHandle) FileClose(Out);
  if (Result != 0 && !OutName.empty()) DeleteFile(OutName);
  CloseZipFile();
  FWorkFile = SavedWork;
  FSetName = SavedSet;
  // FLastDisk and the other saved members are restored for the caller.
  FLastDisk = SavedLast;
  FReading = false;
  FUnzipBusy = WasBusy;
  return Result;
}
