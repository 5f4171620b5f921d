// Drive checks and volume prompts of the Zip component.
#include <windows.h>

#include <cctype>
#include <cstdio>

#include "framework/core/os.h"
#include "framework/core/prompts.h"
#include "zipbridge/zipbridge.h"

namespace {

// Pads to at least three digits and never truncates: 7 gives "007", 42 gives "042", 1234 stays
// "1234". Sixteen bytes hold any int.
std::string ThreeDigits(int N) {
  char Buf[16];
  std::snprintf(Buf, sizeof Buf, "%03d", N);
  return Buf;
}

// An empty drive counts as lettered, so CheckDrive rejects it as invalid. Only a path starting
// with a backslash skips the letter checks.
bool IsLetterDrive(const std::string& Drive) { return Drive.empty() || Drive[0] != '\\'; }

}  // namespace

void TZipBridge::DiskFreeSpace(int64_t& FreeBytes, int64_t& TotalBytes) {
  if (!GetDiskFree(FDrive, FreeBytes, TotalBytes)) FreeBytes = TotalBytes = -1;
}

bool TZipBridge::CheckDrive() {
  // The -1 sizes and the empty label remain on every failing path.
  FFreeOnDisk = FSizeOfDisk = -1;
  FVolumeLabel.clear();
  bool Lettered = IsLetterDrive(FDrive);
  if (Lettered) {
    char L = FDrive.empty() ? '\0' : char(std::toupper(uint8_t(FDrive[0])));
    if (L < 'A' || L > 'Z') throw EZipBridge::CreateResFmtStr(zmInvalidDrive, FDrive);
    // Bit 0 of the mask stands for A, so drive "c:" tests bit 2.
    if (!(GetLogicalDrives() & (1u << (L - 'A')))) throw EZipBridge::CreateResFmtStr(zmDriveUndefined, FDrive);
  }
  TErrorModeGuard Quiet;
  TVolumeInfo Info;
  if (GetVolumeInfo(FDrive, Info)) {
    FVolumeLabel = Info.Label.substr(0, 255);
    FVolumeSerial = Info.Serial;
    DiskFreeSpace(FFreeOnDisk, FSizeOfDisk);
    // A lettered drive whose size could not be read fails. A backslash path is accepted even
    // without sizes.
    return !(Lettered && FSizeOfDisk == -1);
  }
  // An unformatted disk is usable when it is going to be formatted anyway.
  return OsLastError() == ERROR_GEN_FAILURE && InSet(AddOptions, AddDiskSpanErase);
}

int TZipBridge::AskForVolume() {
  FDriveType = GetDriveTypeOf(FDrive);
  // Fixed and remote drives are never prompted for.
  if (FDriveType == dtFixed || FDriveType == dtRemote) return FDriveType;
  bool Ready;
  {
    TErrorModeGuard Quiet;
    TVolumeInfo Info;
    Ready = GetVolumeInfo(FDrive, Info);
  }
  // FNewDisk forces a prompt even when a readable disk is in the drive, as after a refused disk.
  if (Ready && !FNewDisk) return FDriveType;
  if (Unattended) throw EZipBridge(zmUnattendedSpan);

  std::string Text;
  char Buf[512];
  if (FReading) {
    if (FVolumeNeeded < 0) {
      Text = ZipMsgText(zmInsertLastDisk);
    } else {
      std::snprintf(Buf, sizeof Buf, ZipMsgText(zmInsertVolumeOf).c_str(), FVolumeNeeded + 1, FLastDisk + 1);
      Text = Buf;
    }
  } else {
    int64_t VolSize = MaxVolumeSize > 0 ? MaxVolumeSize : FSizeOfDisk;
    if (VolSize > 0) {
      // The count is one more than the whole volumes the data fills. For example, 3,000,000 bytes
      // with KeepFreeOnDisk1 of 0 on 1,457,664-byte volumes gives 3,000,004 / 1,457,664 = 2, plus
      // 1 = 3.
      int64_t Count = (FFileSize + 4 + KeepFreeOnDisk1) / VolSize + 1;
      std::snprintf(Buf, sizeof Buf, ZipMsgText(zmInsertVolumeOf).c_str(), FVolumeNeeded + 1, int(Count));
    } else {
      std::snprintf(Buf, sizeof Buf, ZipMsgText(zmInsertVolume).c_str(), FVolumeNeeded + 1);
    }
    Text = Buf;
  }
  std::string InDrive = ZipMsgText(zmInDrive);
  size_t P = InDrive.find("%s");
  // Only the first "%s" is replaced by the drive.
  if (P != std::string::npos) InDrive.replace(P, 2, FDrive);
  Text += InDrive;
  // The reason CheckVolume gave for refusing the last disk leads the text once and is then
  // dropped.
  if (!FVolumeRefusal.empty()) Text = FVolumeRefusal + "\n\n" + Text;
  FVolumeRefusal.clear();
  int Answer = Prompt(Text, "Disk", pbOKCancel);
  // Cleared before the answer is checked, so a cancel also leaves it false.
  FNewDisk = false;
  if (Answer != mrOk) throw EZipBridge(zmUserCancel, false);
  return FDriveType;
}

std::string TZipBridge::VolumeFileName(int Volume) const {
  const std::string& Set = FSetName.empty() ? FZipFileName : FSetName;
  std::string Ext = ExtractFileExt(Set);
  std::string Stem = Set.substr(0, Set.size() - Ext.size());
  // Written sets number their files after the name (x.zip: x001.zip, ...).
  if (!FReading) return Stem + ThreeDigits(Volume + 1) + Ext;
  // Info-ZIP split sets: x.z01, x.z02, ... and the last one x.zip.
  if (UpperCase(Ext) == ".ZIP" && FileExists(Stem + ".z01")) {
    // The last disk of an Info-ZIP set is the .zip file itself. Volume 0 of "x.zip" is "x.z01".
    if (Volume >= FLastDisk) return Set;
    char Buf[16];
    std::snprintf(Buf, sizeof Buf, ".z%02d", Volume + 1);
    return Stem + Buf;
  }
  size_t NameStart = Stem.find_last_of("\\/:");
  NameStart = NameStart == std::string::npos ? 0 : NameStart + 1;
  // The last three characters of the name are taken as the number, so volume 1 of "x001.zip" gives
  // "x002.zip". A name part shorter than three characters is replaced whole, so "ab.zip" gives
  // "002.zip".
  size_t Cut = Stem.size() >= NameStart + 3 ? Stem.size() - 3 : NameStart;
  return Stem.substr(0, Cut) + ThreeDigits(Volume + 1) + Ext;
}

bool TZipBridge::CheckVolume() {
  if (FDriveType == dtFixed || FDriveType == dtRemote) return true;
  TErrorModeGuard Quiet;
  TVolumeInfo Info;
  if (!GetVolumeInfo(FDrive, Info)) {
    FVolumeRefusal = "There is no readable disk in drive " + FDrive + ".";
    return false;
  }
  FVolumeLabel = Info.Label;
  // Volume 0 must carry the label "PKBACK# 001".
  if (Info.Label == "PKBACK# " + ThreeDigits(FVolumeNeeded + 1)) return true;
  // Tell the user what is in the drive, so the same disk is not offered again.
  const int Other = Info.Label.compare(0, 8, "PKBACK# ") == 0 && Info.Label.size() == 11
                        ? StrToIntDef(Info.Label.substr(8), 0)
                        : 0;
  // Other is above zero only for an 11-character "PKBACK# " label whose last three characters
  // parse as a positive number.
  if (Other > 0)
    FVolumeRefusal = "The disk in drive " + FDrive + " is disk " + IntToStr(Other) + " of a set, not disk " +
                     IntToStr(FVolumeNeeded + 1) + ".";
  else
    FVolumeRefusal = "The disk in drive " + FDrive +
                     (Info.Label.empty() ? " has no label" : " is labelled \"" + Info.Label + "\"") +
                     ": it is no disk of a spanned set.";
  return false;
}

void TZipBridge::WaitForVolume(int VolumeNumber) {
  CloseZipFile();
  FVolumeNeeded = VolumeNumber;
  FReading = true;
  // The loop ends only when CheckVolume accepts the disk, or when AskForVolume throws on a cancel
  // or in unattended use.
  for (;;) {
    AskForVolume();
    if (CheckVolume()) break;
    // Makes the next AskForVolume prompt again, even though a disk can be read.
    FNewDisk = true;
  }
  // Removable volumes keep FWorkFile, the same path on each disk. Fixed and remote sets use one
  // file per volume.
  if (FDriveType == dtFixed || FDriveType == dtRemote) FWorkFile = VolumeFileName(VolumeNumber);
  FDiskNr = VolumeNumber;
  FInFileHandle = FileOpen(ExpandFileName(FWorkFile), fmOpenRead | fmShareDenyWrite);
  if (FInFileHandle == InvalidHandle) throw EZipBridge(zmInputMissing);
}
