/*
 * Helpers shared by tests that run natively or under Wine: converting between host paths and this
 * program's own form (drive Z: under Wine), per-test scratch folders, running host shell commands
 * through a script whose output and exit status land in files, and making test data, archives,
 * long folders and window pictures. RunPeer is the hub: HavePeer, TMissingPeers, ManyEntriesZip
 * and, under Wine, TempDir all go through it, and it keeps its files under TestRoot. Under Wine a
 * Unix child cannot be waited on, so its status file is polled.
 */
#include "tests/support/testsupport.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <random>
#include <sstream>

#ifdef _WIN32
#include <windows.h>
#include <winioctl.h>
#else
#include <unistd.h>
#endif

#include "framework/core/sysutils.h"

namespace fs = std::filesystem;

namespace morvtest {

// Host path to this program's form: under Wine "/tmp/a/b" becomes "Z:\tmp\a\b"; natively it is
// returned unchanged.
std::string LocalPath(const std::string& hostPath) {
#ifdef _WIN32
  // Wine maps the host root as drive Z:.
  std::string p = "Z:" + hostPath;
  for (char& c : p)
    if (c == '/') c = '\\';
  return p;
#else
  return hostPath;
#endif
}

// The reverse of LocalPath: "Z:\tmp\a" becomes "/tmp/a"; another drive letter is resolved through
// Wine when kernel32 exports wine_get_unix_file_name, otherwise its letter is just dropped.
std::string HostPath(const std::string& path) {
#ifdef _WIN32
  std::string p = path;
  if (p.size() >= 2 && p[1] == ':') {
    if (p[0] != 'Z' && p[0] != 'z') {
      // Another drive: ask Wine where it lives.
      char buf[MAX_PATH * 2];
      std::string unixName;
      typedef char*(CDECL * GetUnixName)(LPCWSTR);
      // Looked up once per process; null when the export is absent, which falls through to
      // stripping the drive.
      static auto fn = reinterpret_cast<GetUnixName>(reinterpret_cast<void (*)()>(
          GetProcAddress(GetModuleHandleA("kernel32.dll"), "wine_get_unix_file_name")));
      if (fn) {
        wchar_t wide[MAX_PATH * 2];
        MultiByteToWideChar(CP_ACP, 0, p.c_str(), -1, wide, MAX_PATH * 2);
        if (char* u = fn(wide)) {
          // Copied out before the string, allocated on the process heap by Wine, is freed.
          snprintf(buf, sizeof buf, "%s", u);
          HeapFree(GetProcessHeap(), 0, u);
          return buf;
        }
      }
    }
    p = p.substr(2);
  }
  for (char& c : p)
    if (c == '\\') c = '/';
  return p;
#else
  return path;
#endif
}

std::string SharedPath(const std::string& rel) { return LocalPath(std::string(MORV_SHARED_DIR) + "/" + rel); }

// The host folder that holds the scratch folders and the peer tools' files:
// MORV_TEST_TMP when set (a Wine session of its own gives each program run
// beside others its own; Wine's process ids repeat across sessions), else
// the build's testtmp.
static std::string TestRoot() {
  // An empty MORV_TEST_TMP counts as unset.
  const char* own = std::getenv("MORV_TEST_TMP");
  return own && *own ? std::string(own) : std::string(MORV_BINARY_DIR) + "/testtmp";
}

// "Suite.Name" of the running test, or "global" outside any test; any character other than
// letters, digits, '.', '_' and '-' becomes '_', so "P/Case.Run/0" gives "P_Case.Run_0".
static std::string TestId() {
  const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
  std::string id = info ? std::string(info->test_suite_name()) + "." + info->name() : "global";
  for (char& c : id)
    if (!isalnum(static_cast<unsigned char>(c)) && c != '.' && c != '_' && c != '-') c = '_';
  return id;
}

// The same folder for every call in one test, emptied each time: a second call wipes the first
// call's files.
std::string TempDir() {
  const std::string host = TestRoot() + "/" + TestId();
  std::string dir = LocalPath(host);
  std::error_code ec;
#ifdef _WIN32
  // The runtime's remove_all has no lstat under Wine: it follows, and can
  // spin on, the Unix symbolic links that peer tools extract. The host
  // removes the folder of an earlier run instead.
  if (fs::exists(fs::path(dir), ec)) RunPeer("rm -rf '" + host + "'");
#endif
  // Errors of the removal are ignored; create_directories without an error code throws when it
  // fails.
  fs::remove_all(fs::path(dir), ec);
  fs::create_directories(fs::path(dir));
  return dir;
}

#ifdef _WIN32
static int RunHostScript(const std::string& scriptHost, const std::string& statusHost) {
  std::string cmd = "/bin/sh " + scriptHost;
  STARTUPINFOA si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  // A writable, terminated copy, as CreateProcessA takes a non-const command line.
  std::vector<char> line(cmd.begin(), cmd.end());
  line.push_back(0);
  if (!CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) return -1;
  // A Unix program gets no Windows process: Wine hands back no process
  // handle and a thread handle number it does not keep, which may by now
  // be one of ours (closing it once closed the output file of a test).
  if (pi.hProcess) {
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
  }
  // Wine neither waits for a Unix child nor passes its exit status through,
  // so the script leaves its status in a file (renamed into place when
  // complete) and we poll for it.
  std::string status = LocalPath(statusHost);
  int code = -1;
  // The status file appears only once renamed into place, so a read that parses a number sees the
  // final code.
  const bool ended = WaitFor(
      [&] {
        std::ifstream st(status);
        return static_cast<bool>(st >> code);
      },
      20 * 60 * 1000, 5);
  return ended ? code : -1;
}
#endif

static unsigned long ProcessId() {
#ifdef _WIN32
  return GetCurrentProcessId();
#else
  return static_cast<unsigned long>(getpid());
#endif
}

// Entries is a Python list of (bytes name, data) pairs; each is stored with an MS-DOS creator and
// a fixed date, and replace patches every copy of a placeholder name, in local header and central
// directory alike.
std::string DosZipCommand(const std::string& archive, const std::string& entries) {
  // Written under placeholder names that are then patched to the stored ones.
  return "python3 - <<'EOF'\nimport zipfile\nnames = " + entries + "\nz = zipfile.ZipFile('" + archive +
         "', 'w')\nfor i, (n, d) in enumerate(names):\n    zi = zipfile.ZipInfo('n%d.txt' % i, (2004, 5, 6, 12, 0, 0))\n"
         "    zi.create_system = 0\n    z.writestr(zi, d)\nz.close()\nb = open('" + archive +
         "', 'rb').read()\nfor i, (n, d) in enumerate(names):\n    b = b.replace(b'n%d.txt' % i, n)\nopen('" + archive +
         "', 'wb').write(b)\nEOF";
}

// Prints "name=content" for each entry in archive order, joined by ';', contents decoded as text.
std::string ZipEntriesCommand(const std::string& archive) {
  return "python3 -c \"import zipfile\nz=zipfile.ZipFile('" + archive +
         "')\nprint(';'.join(i.filename+'='+z.read(i).decode() for i in z.infolist()))\"";
}

// Built once per Folder and kept in a static map; the zip holds ManyEntries empty files f1 to fN,
// under Folder when one is given, and the process id in the host name keeps concurrent programs
// apart.
std::string ManyEntriesZip(const std::string& Folder) {
  static std::map<std::string, std::string> Made;
  std::string& made = Made[Folder];
  // Gives "" when zip is missing; a failed build also stays empty, so the next call tries again.
  if (!made.empty() || !HavePeer("zip")) return made;
  const std::string host = TestRoot() + "/many" + Folder + std::to_string(ProcessId());
  const std::string files = host + "/src" + (Folder.empty() ? "" : "/" + Folder);
  // -D: the folder itself is no entry of its own.
  const std::string command = "rm -rf '" + host + "' && mkdir -p '" + files + "' && cd '" + files + "' && seq -f 'f%.0f' 1 " +
                              std::to_string(ManyEntries) + " | xargs touch && cd '" + host +
                              "/src' && zip -q -r -D ../many.zip . && rm -rf '" + host + "/src'";
  std::string out;
  if (RunPeer(command, &out) == 0) made = LocalPath(host + "/many.zip");
  EXPECT_FALSE(made.empty()) << out;
  return made;
}

// Each call's script, output and status files share a base name made from the process id and a
// per-process counter; returns the command's exit status, or -1 when none could be read.
int RunPeer(const std::string& shellCommand, std::string* output) {
  static int counter = 0;
  std::string base = TestRoot() + "/peer" + std::to_string(ProcessId()) + "_" + std::to_string(++counter);
  std::string scriptHost = base + ".sh", outHost = base + ".out", statusHost = base + ".status";
  fs::create_directories(fs::path(LocalPath(TestRoot())));
  {
    std::ofstream sh(LocalPath(scriptHost), std::ios::binary);
    sh << "#!/bin/sh\n(\n" << shellCommand << "\n) >" << outHost << " 2>&1 </dev/null\necho $? >" << statusHost
       << ".tmp\nmv " << statusHost << ".tmp " << statusHost << "\n";
  }
  // Process ids repeat across Wine sessions, so a status file left by another run would otherwise
  // be read at once.
  std::remove(LocalPath(statusHost).c_str());
#ifdef _WIN32
  int code = RunHostScript(scriptHost, statusHost);
#else
  int code = -1;
  std::system(("/bin/sh " + scriptHost).c_str());
  std::ifstream st(statusHost);
  if (!(st >> code)) code = -1;
#endif
  if (output) {
    std::ifstream in(LocalPath(outHost), std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    *output = ss.str();
  }
  return code;
}

// command -v exits 0 only when the program is found.
bool HavePeer(const std::string& program) { return RunPeer("command -v " + program) == 0; }

// Checks every word of the space-separated list rather than stopping at the first missing one, so
// the text names them all.
bool TMissingPeers::Have(const std::string& programs) {
  bool all = true;
  std::istringstream words(programs);
  for (std::string p; words >> p;)
    if (!HavePeer(p)) {
      Note(p + " not installed");
      all = false;
    }
  return all;
}

// Each text is kept once, in the order first noted.
void TMissingPeers::Note(const std::string& what) {
  if (std::find(FNames.begin(), FNames.end(), what) == FNames.end()) FNames.push_back(what);
}

// Notes "zip not installed" and "unzip not installed" give "zip not installed; unzip not
// installed; the cases that need them were not run".
std::string TMissingPeers::Text() const {
  std::string text;
  for (const std::string& n : FNames) text += (text.empty() ? "" : "; ") + n;
  return text + "; the cases that need them were not run";
}

#ifdef _WIN32
namespace {
// Header of the request to the mount point manager; the folder name follows it in the same buffer,
// found by its offset from the buffer's start.
struct TMountMgrUnixDrive {
  ULONG size;
  ULONG type;
  ULONG fs_type;
  DWORD serial;
  ULONGLONG unix_dev;
  WCHAR letter;
  USHORT mount_point_offset;
  USHORT device_offset;
  USHORT label_offset;
};
constexpr DWORD kDefineUnixDrive = CTL_CODE(0x6D, 32, METHOD_BUFFERED, FILE_READ_ACCESS | FILE_WRITE_ACCESS);
}  // namespace

// Gives false when the manager cannot be opened or refuses the request; with an empty folder only
// the header is sent, with mount_point_offset left at 0.
bool DefineWineDrive(char letter, const std::string& hostFolder) {
  HANDLE mgr = CreateFileW(L"\\\\.\\MountPointManager", GENERIC_READ | GENERIC_WRITE,
                           FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
  if (mgr == INVALID_HANDLE_VALUE) return false;
  // The extra byte holds the terminator that memcpy copies.
  std::vector<char> buf(sizeof(TMountMgrUnixDrive) + hostFolder.size() + 1, 0);
  auto* d = reinterpret_cast<TMountMgrUnixDrive*>(buf.data());
  d->size = ULONG(buf.size());
  d->type = DRIVE_REMOVABLE;
  d->letter = WCHAR(letter);
  if (!hostFolder.empty()) {
    d->mount_point_offset = USHORT(sizeof(TMountMgrUnixDrive));
    memcpy(buf.data() + sizeof(TMountMgrUnixDrive), hostFolder.c_str(), hostFolder.size() + 1);
  } else {
    d->size = sizeof(TMountMgrUnixDrive);
  }
  DWORD got = 0;
  BOOL ok = DeviceIoControl(mgr, kDefineUnixDrive, buf.data(), d->size, nullptr, 0, &got, nullptr);
  CloseHandle(mgr);
  return ok != 0;
}
#endif

// An empty vector when the file cannot be opened, since the stream then yields no characters.
std::vector<uint8_t> ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The record is four newline-ended lines (command line, folder, show state, "+" when a list file
// follows) and then the list file's bytes; a file with fewer lines is left in place for a later
// call, and a complete one is removed so each start is taken once.
std::optional<TStandInStart> TakeStandInStart(const std::string& Path) {
  std::ifstream in(Path, std::ios::binary);
  if (!in) return std::nullopt;
  const std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  in.close();
  std::vector<std::string> lines;
  size_t at = 0;
  while (lines.size() < 4) {
    const size_t end = data.find('\n', at);
    if (end == std::string::npos) return std::nullopt;
    lines.push_back(data.substr(at, end - at));
    at = end + 1;
  }
  std::remove(Path.c_str());
  TStandInStart r;
  r.CommandLine = lines[0];
  r.Folder = lines[1];
  // atoi gives 0 for a line that is not a number.
  r.Show = std::atoi(lines[2].c_str());
  if (lines[3] == "+") r.ListFile = data.substr(at);
  return r;
}

std::string ReadText(const std::string& path) {
  const std::vector<uint8_t> bytes = ReadFile(path);
  return std::string(bytes.begin(), bytes.end());
}

// Adds 'd' components of at most 200 characters until the path has exactly Length characters: from
// 10 characters to 15, Left is 4 and one part of 4 is added; a Dir already as long is returned
// unchanged.
std::string FolderOfLength(const std::string& Base, size_t Length) {
  std::string Dir = ExcludeTrailingBackslash(ExpandFileName(Base));
  while (Dir.size() < Length) {
    const size_t Left = Length - Dir.size() - 1;
    // Never one character short: a separator alone cannot follow.
    const size_t Part = Left > 200 ? std::min<size_t>(200, Left - 2) : Left;
    Dir += PathDelim + std::string(Part, 'd');
  }
  ForceDirectories(Dir);
  return Dir;
}

// The 8.3 alias the file system gives a file named Name, or "" when it gives none, gives Name
// itself, or outside Windows; the scratch folder is emptied before and removed after.
std::string ShortAliasOf(const std::string& Name) {
#ifdef _WIN32
  const std::string Scratch = LocalPath(TestRoot() + "/alias-probe-" + TestId());
  fs::remove_all(fs::path(Scratch));
  fs::create_directories(fs::path(Scratch));
  const std::string Long = Scratch + "\\" + Name;
  WriteFile(Long, std::string("probe"));
  char Buf[MAX_PATH + 1];
  const DWORD N = GetShortPathNameA(Long.c_str(), Buf, sizeof Buf);
  std::string Alias = N > 0 && N < sizeof Buf ? ExtractFileName(std::string(Buf, N)) : std::string();
  fs::remove_all(fs::path(Scratch));
  return Alias == Name ? std::string() : Alias;
#else
  (void)Name;
  return std::string();
#endif
}

// Replaces any earlier file; a failed open or write is not reported.
void WriteFile(const std::string& path, const std::vector<uint8_t>& data) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
}

void WriteFile(const std::string& path, const std::string& data) {
  std::ofstream out(path, std::ios::binary);
  out.write(data.data(), static_cast<std::streamsize>(data.size()));
}

// Text-like bytes from a fixed word list, the same for a given seed; the last word is cut so the
// size is exact.
std::vector<uint8_t> TextData(size_t size, uint32_t seed) {
  static const char* words[] = {"archive ", "entry ",  "the ",   "folder ", "Quillon ", "deflate ", "of ",
                                "header ",  "size ",   "and ",   "CRC ",    "\r\n",     "volume ",  "zip ",
                                "method ",  "packed ", "name. ", "file ",   "date ",    "1999 "};
  std::mt19937 rng(seed);
  std::vector<uint8_t> out;
  out.reserve(size);
  while (out.size() < size) {
    const char* w = words[rng() % (sizeof words / sizeof *words)];
    for (const char* p = w; *p && out.size() < size; ++p) out.push_back(static_cast<uint8_t>(*p));
  }
  return out;
}

// Each byte is bits 13 to 20 of one generator output; the same seed gives the same bytes.
std::vector<uint8_t> RandomData(size_t size, uint32_t seed) {
  std::mt19937 rng(seed);
  std::vector<uint8_t> out(size);
  for (auto& b : out) b = static_cast<uint8_t>(rng() >> 13);
  return out;
}

#ifdef _WIN32
// Copies the screen area under the window's rectangle, so whatever covers it is captured too, into
// a 24-bit bottom-up BMP; nothing is written for an empty rectangle.
void SaveWindowShot(void* window, const std::string& path) {
  RECT r;
  GetWindowRect(static_cast<HWND>(window), &r);
  const int w = r.right - r.left, h = r.bottom - r.top;
  if (w <= 0 || h <= 0) return;
  HDC screen = GetDC(nullptr);
  HDC mem = CreateCompatibleDC(screen);
  BITMAPINFO bi = {};
  bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  bi.bmiHeader.biWidth = w;
  bi.bmiHeader.biHeight = h;
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 24;
  void* bits = nullptr;
  HBITMAP bmp = CreateDIBSection(screen, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
  HGDIOBJ old = SelectObject(mem, bmp);
  BitBlt(mem, 0, 0, w, h, screen, r.left, r.top, SRCCOPY);
  SelectObject(mem, old);
  // Rows are padded to a multiple of 4 bytes: a width of 5 gives 15 bytes, rounded to 16.
  const size_t stride = (size_t(w) * 3 + 3) & ~size_t(3);
  BITMAPFILEHEADER fh = {};
  fh.bfType = 0x4D42;
  fh.bfOffBits = sizeof(BITMAPFILEHEADER) + sizeof(BITMAPINFOHEADER);
  fh.bfSize = DWORD(fh.bfOffBits + stride * size_t(h));
  std::vector<uint8_t> out(fh.bfSize);
  memcpy(out.data(), &fh, sizeof fh);
  memcpy(out.data() + sizeof fh, &bi.bmiHeader, sizeof(BITMAPINFOHEADER));
  memcpy(out.data() + fh.bfOffBits, bits, stride * size_t(h));
  WriteFile(path, out);
  DeleteObject(bmp);
  DeleteDC(mem);
  ReleaseDC(nullptr, screen);
}
#endif

}  // namespace morvtest
