// Helpers of the shell extension's tests: the built Brimshex.dll as Explorer
// loads it, a private HKEY_CURRENT_USER, a CF_HDROP data object, reading a
// menu back, and the recording stand-in started in Morv's place.
#pragma once
#include <gtest/gtest.h>

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#include <shellapi.h>
#include <shlobj.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/testsupport.h"

namespace shexttest {

// Brimshex.dll of this build, loaded once for the whole program.
struct TServer {
  HMODULE Module = nullptr;
  HRESULT(STDAPICALLTYPE* GetClassObject)(REFCLSID, REFIID, void**) = nullptr;
  HRESULT(STDAPICALLTYPE* CanUnloadNow)() = nullptr;
  HRESULT(STDAPICALLTYPE* RegisterServer)() = nullptr;
  HRESULT(STDAPICALLTYPE* UnregisterServer)() = nullptr;
};
std::string ServerPath();
const TServer& Server();

// A new object of a served class, asked for interface I.
template <class I>
I* CreateObject(const CLSID& ClassId, REFIID Iid) {
  IClassFactory* factory = nullptr;
  if (FAILED(Server().GetClassObject(ClassId, IID_IClassFactory, reinterpret_cast<void**>(&factory))) || !factory)
    return nullptr;
  I* object = nullptr;
  factory->CreateInstance(nullptr, Iid, reinterpret_cast<void**>(&object));
  factory->Release();
  return object;
}

// Points this process's HKEY_CURRENT_USER at a fresh private key for the
// test's life, so tests of other programs sharing the Wine prefix never see
// our settings and we never see theirs.
class TRegistrySandbox {
 public:
  TRegistrySandbox();
  ~TRegistrySandbox();
  bool SetDword(const std::string& Key, const std::string& Name, DWORD Value);
  bool SetString(const std::string& Key, const std::string& Name, const std::string& Value);
  void Delete(const std::string& Key, const std::string& Name);

 private:
  std::string FPath;
  HKEY FKey = nullptr;
};

inline const std::string GeneralKey = "SOFTWARE\\Quillon\\General";
inline const std::string ShellExtKey = "SOFTWARE\\Quillon\\ShellExt";

// A data object that offers its names as CF_HDROP (wide, as Explorer's),
// or answers every request with Failure when one is given.
IDataObject* NewDropData(const std::vector<std::string>& Names, HRESULT Failure = S_OK);

struct TMenuItem {
  bool Separator = false;
  std::string Caption;
  UINT Id = 0;
  HMENU Submenu = nullptr;
  HBITMAP Checked = nullptr, Unchecked = nullptr;
};
std::vector<TMenuItem> ReadMenu(HMENU Menu);

// What the stand-in recorded: its command line, working folder, show state
// and the list file's bytes (nullopt when there was none).
using TStart = morvtest::TStandInStart;

// Morv's stand-in copied under a folder with a blank, a private temporary
// folder for the list file, and the record of a start.
class TStandIn {
 public:
  // Root is the test's own scratch folder.
  explicit TStandIn(const std::string& Root);
  ~TStandIn();
  const std::string& Program() const { return FProgram; }
  // The temporary folder the extension and the stand-in see, with its
  // backslash.
  const std::string& Temp() const { return FTemp; }
  std::string ListFile() const { return FTemp + "morvce.dat"; }
  // Waits for a start; nullopt when none came within the time (a Wine
  // process can take long to start on a busy machine).
  std::optional<TStart> WaitStart(DWORD Milliseconds = 90000);
  // True when nothing the test did has started the program. The extension
  // starts it with CreateProcess or ShellExecute, which have made the
  // process when they return: ask once the call that could have started it
  // has returned.
  bool NothingStarted() const;

 private:
  std::string FProgram, FTemp, FRecord;
  std::optional<std::string> FOldTmp, FOldTemp;
};

// How many processes of the program file ExeName ("morv.exe") run, of
// them only those Parent started when it is given; -1 when the processes
// cannot be listed.
int RunningProcesses(const std::string& ExeName, DWORD Parent = 0);

// Size bytes that start like a program and hold a Zip local header
// signature at Offset, as a Zip self-extractor does.
std::vector<uint8_t> SelfExtractorBytes(size_t Size, size_t Offset);

// The arguments CommandLineToArgvW reads from a line.
std::vector<std::string> SplitCommandLine(const std::string& Line);

inline std::string Lower(std::string S) {
  CharLowerBuffA(S.data(), static_cast<DWORD>(S.size()));
  return S;
}

}  // namespace shexttest
