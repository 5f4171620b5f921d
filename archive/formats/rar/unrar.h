// RAR extraction through the outside RAR library (unrar.dll), Windows only:
// the library run of the base, bound to unrar.dll's calls.
#pragma once
#include <string>
#include <vector>

#include "archive/core/unlibrary.h"

class TUnRAR : public TUnLibrary {
 public:
  explicit TUnRAR(TComponent* AOwner);

  // Whether unrar.dll was found when the program started.
  static bool LibraryLoaded();

 protected:
  bool LibLoaded() const override;
  int MissingLibraryError() const override;
  TLibCodes Codes() const override;
  int MapResult(int Result) const override;
  int LibOpen(const std::string& Name) override;
  void LibClose() override;
  int LibReadHeader(TLibEntry& E) override;
  int LibProcess(int Operation, char* Dir, char* Name) override;
  void LibSetPassword(char* Password) override;
  void PreScan(const std::string& Volume) override;

 private:
  void* FHandle = nullptr;
  // The library's header record holds OEM names only: the Unicode names of
  // the entries that start in the volumes walked so far, in the order the
  // library gives their headers (a name of its own: empty), and how many
  // headers it gave since it opened the archive.
  struct TStartName {
    std::string Oem, Utf8;
  };
  std::vector<TStartName> FStartNames;
  size_t FHeadersRead = 0;
  // The entry the volumes walked so far leave open at their end (its stored
  // name), which the next volume's first block may go on with; empty when
  // none.
  std::string FOpenSplit;
};
