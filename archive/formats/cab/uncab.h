// Cabinet extraction through the system cabinet library's FDI calls, sets of
// several cabinets included (Windows only).
#pragma once
#include <cstdint>
#include <exception>
#include <string>
#include <vector>

#include "archive/core/unbase.h"
#include "archive/formats/cab/cablib.h"

class TUnCABInterface : public TUnBase {
 public:
  explicit TUnCABInterface(TComponent* AOwner);
  ~TUnCABInterface() override;

 protected:
  // Creates the decompression context when there is none.
  void CreateContext();
  void DestroyContext();
  void* FContext = nullptr;
  TCabErrorRecord FErf;
  TStreamCabinetFileHandler* FHandler;
};

class TUnCAB : public TUnCABInterface {
 public:
  explicit TUnCAB(TComponent* AOwner);

  // The library's notifications, one per kind; the results are the
  // library's (a handle, 0 to skip, -1 to abort).
  virtual void CabinetInfo(const std::string& NextCabinet, const std::string& NextDisk, const std::string& Path,
                           int SetId, int CabinetNumber);
  // Name is in the ANSI code page; Utf8Name the real name in UTF-8 (stored
  // so, or converted from the OEM code page).
  virtual intptr_t ScanFile(const std::string& Name, const std::string& Utf8Name, int64_t Size, uint16_t Date,
                            uint16_t Time);
  virtual intptr_t CopyFile(const std::string& Name, const std::string& Utf8Name, int64_t Size, uint16_t Date,
                            uint16_t Time, uint16_t Attr);
  virtual intptr_t CloseFileInfo(intptr_t Handle, uint16_t Date, uint16_t Time, uint16_t Attr);
  // May replace Name and Path with the cabinet the user chose.
  virtual intptr_t NextCabinet(std::string& Name, std::string& Path);

  // For the library's callbacks.
  bool ScanPass() const { return FScanPass; }
  intptr_t OutputHandle() const { return FOutHandle; }
  uint32_t WriteOutput(const void* Buffer, uint32_t Count);
  void CloseOutputHandle();
  TStreamCabinetFileHandler* Handler() const { return FHandler; }
  // Notes the code of a failure of ours that stops the library, so that the
  // files it then never reaches are told by it.
  [[noreturn]] void RaiseError(const std::string& FN, int Code, const std::string& MsgEx = "",
                               const std::string& VolumeName = "") override;
  // An exception of a callback waits here until the library has returned.
  std::exception_ptr Pending;

 protected:
  void ExtractArchive(TUntypedFile& ArcFile) override;

 private:
  bool IsCabinet(const std::string& Name);
  // One pass of the library over a cabinet; false when it stopped early.
  bool RunCopy(const std::string& Cabinet);
  void Scan(const std::string& Cabinet);
  // Cabinet is one of the set that this run has read already: a loop,
  // reported.
  bool Repeats(const std::string& Cabinet);
  // Next, the cabinet that Current names as the next one, beside it; a name
  // that leads elsewhere is reported and gives False.
  bool NextBeside(const std::string& Current, const std::string& NextName, std::string& Next);
  // After an extraction pass over a cabinet that the library ended early:
  // each selected file of it that the pass never reached is reported with
  // the library's reason, so that no file goes missing without a word.
  void ReportUnreached();

  bool FExtractAllowed = true;
  bool FScanPass = false;
  bool FFirstInfo = true;
  bool FQuietAbort = false;
  std::string FNextCabinet, FNextDisk, FCabPath;
  // The next cabinet chosen when the library asked for it in the middle of
  // a file, so that the same cabinet is not asked for again.
  std::string FChosenNext;
  // The cabinets of the set read so far, full names: a set that names one
  // of them again is a loop.
  TVolumesOpened FWalked;
  int FSetId = 0, FCabinetNumber = 0;
  int64_t FFileLeft = 0, FFileSize = 0;
  int FDecision = 0;
  int FFound = 0;
  // The selected files of the cabinet being read, as its scan found them
  // (the ANSI form and the real name), and how many of them the extraction
  // pass has reached.
  struct TScanned {
    std::string Ansi, Utf8;
  };
  std::vector<TScanned> FScanned;
  size_t FReached = 0;
  // The cabinet the library reads now; what stopped it inside the pass: our
  // own failure's code (0: none) and the file it stopped at, spelt as shown.
  std::string FCabinet;
  int FStopCode = 0;
  std::string FStopFile;
  intptr_t FOutHandle = 0;
  // The output being written (through the base's safe output), until the
  // library says it is complete.
  TUntypedFile FOut;
};
