// Helpers shared by every test program: where the shared fixtures are, a
// scratch folder per test, and running the Linux peer tools (zip, unzip, lha,
// arj, ...) from native tests and from Windows tests under Wine alike.
#pragma once
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "tests/support/slowdown.h"

namespace morvtest {

// Polls Done every Step ms until it holds or Patient(Ms) has passed; its
// last result. The bound follows the machine's pace as it changes during the
// wait. The window driver's UiDriver::WaitFor takes the same arguments in
// the same order (and runs the messages meanwhile).
template <class F>
bool WaitFor(F Done, long long Ms, int Step = 20) {
  const auto start = std::chrono::steady_clock::now();
  for (;;) {
    if (Done()) return true;
    if (std::chrono::steady_clock::now() - start >= std::chrono::milliseconds(Patient(Ms))) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(Step));
  }
}

// Path of a file below ../shared (fixtures/..., corpus/...), in the form this
// program's file routines take ("Z:\work\shared\..." under Wine).
std::string SharedPath(const std::string& rel);

// A fresh, empty folder for the running test (program's own path form, no
// trailing separator). Removed again at the start of the next run.
std::string TempDir();

// Converts between this program's path form and the host (Unix) form that the
// peer tools take. Natively both are the same.
std::string HostPath(const std::string& path);
std::string LocalPath(const std::string& hostPath);

// Runs a /bin/sh command line on the host; returns its exit status and, when
// asked, its standard output (standard error is merged into it).
int RunPeer(const std::string& shellCommand, std::string* output = nullptr);

// True when the host has the named program on its PATH.
bool HavePeer(const std::string& program);

// The peers a table test went without. The cases that need them are left
// out, and the test ends with
//   if (Missing.Any()) GTEST_SKIP() << Missing.Text();
// so it shows as skipped, naming them, instead of passing having checked
// less than its table says (a failure of another case still fails it).
class TMissingPeers {
 public:
  // True when every program named in programs (separated by spaces; none
  // for "") is on the PATH; notes those that are not.
  bool Have(const std::string& programs);
  // Notes something else a case needs and does not have.
  void Note(const std::string& what);
  bool Any() const { return !FNames.empty(); }
  std::string Text() const;

 private:
  std::vector<std::string> FNames;
};

// A shell command that writes archive (a host path, or relative to the
// command's folder) as a Zip from a DOS host holding entries, a Python list
// of (stored name, data) byte-string pairs such as
// "[(b'a\\xc9.txt', b'double')]": OEM names no peer writes as given.
std::string DosZipCommand(const std::string& archive, const std::string& entries);
// A shell command that prints a Zip's entries in their order as
// "name=data;name=data" and a newline: UTF-8 names, those without the UTF-8
// flag read in code page 437.
std::string ZipEntriesCommand(const std::string& archive);

#ifdef _WIN32
// Defines (or, with an empty folder, removes) a removable drive on a host
// folder through Wine's mount manager, as winecfg does: Wine reads the label
// and serial (.windows-label, .windows-serial in the folder) at that moment,
// so defining the drive again is how a new disk "arrives". A link made by
// hand would only be seen by a Wine session started after it.
bool DefineWineDrive(char letter, const std::string& hostFolder);

// The top-level windows process pid owns (HWNDs), each with its class name.
std::vector<std::pair<void*, std::string>> ProcessWindows(unsigned long pid);
// The first top-level window of class className that process pid owns (an
// HWND), or nullptr.
void* FindProcessWindow(unsigned long pid, const std::string& className);

// Starts a self-extractor made with our stub (working folder Dir), waits for
// its window, reads the window's caption and message, types Folder in and
// confirms. Returns the program's exit code, -1 when no window came or it
// did not end within a minute.
int RunSelfExtractor(const std::string& exe, const std::string& dir, const std::string& folder,
                     std::string* caption = nullptr, std::string* message = nullptr);

// Saves what the screen shows of a window (of any process) as a 24-bit BMP,
// for people to look at after a run. window is an HWND.
void SaveWindowShot(void* window, const std::string& path);
#endif

// Dir joined with a relative name written with "/", in the program's own
// path form.
inline std::string Join(const std::string& dir, std::string rel) {
#ifdef _WIN32
  for (char& c : rel)
    if (c == '/') c = '\\';
  return dir + "\\" + rel;
#else
  return dir + "/" + rel;
#endif
}

// A folder below Base whose full name is exactly Length characters, made
// with its parents (parts of at most 200 characters); Base's own full name
// must be shorter by two at least.
std::string FolderOfLength(const std::string& Base, size_t Length);

// The short (8.3) alias Windows gives a file named Name in an empty folder
// (seen on such a file in a scratch folder of its own); "" natively, where
// files have no alias.
std::string ShortAliasOf(const std::string& Name);

// Whole-file helpers on the program's own path form.
std::vector<uint8_t> ReadFile(const std::string& path);
std::string ReadText(const std::string& path);
void WriteFile(const std::string& path, const std::vector<uint8_t>& data);
void WriteFile(const std::string& path, const std::string& data);

// How the recording stand-in program (built as morv.exe for the tests) was
// started, from the record it leaves at the path MORV_STANDIN_RECORD names.
struct TStandInStart {
  std::string CommandLine;
  std::string Folder;
  int Show = -1;                        // the show state it was given, -1 for none
  std::optional<std::string> ListFile;  // the bytes of %TEMP%\morvce.dat, if there
};
// The record at Path once it is there whole and can be read, removed so the
// next start leaves its own; nothing before that. Wine refuses the open for a
// moment after the stand-in renames its record into place.
std::optional<TStandInStart> TakeStandInStart(const std::string& Path);

// A Zip of ManyEntries empty files f1 ... f70001 made by Info-ZIP's zip,
// which counts them in a Zip64 end record (the end record's 16 bits hold
// 65,535 at most); with a Folder, all of them in that folder (and no entry
// for the folder itself). Made once per program and folder; this program's
// path form, empty when zip is missing.
constexpr int ManyEntries = 70001;
std::string ManyEntriesZip(const std::string& Folder = {});

// Deterministic test data: text-like (compressible) or random bytes.
std::vector<uint8_t> TextData(size_t size, uint32_t seed = 1);
std::vector<uint8_t> RandomData(size_t size, uint32_t seed = 1);

}  // namespace morvtest
