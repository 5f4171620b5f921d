// The setup program as an administrator runs it and a new user meets it: a
// silent install puts the product folder in place, registers Brimshex and
// binds its handlers; the handlers Explorer would create from those bindings
// work and hand over to the installed morv.exe; the installed program's first
// start and its Configuration associate the archive types; the uninstaller,
// answered as a user answers it, takes back all of it and gives the
// extensions back what they had.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/associations.h"
#include "shellext/server.h"
#include "tests/shellext/shellext_test.h"
#include "tests/support/testsupport.h"

#include <commctrl.h>
#include <shlwapi.h>

namespace {

using namespace shexttest;

const std::string SetupExe = std::string(MORV_BINARY_DIR) + "/QuillonSetup.exe";
const std::string ProductDir = std::string(MORV_BINARY_DIR) + "/product";
const std::string GeneralKey = "Software\\Quillon\\General";
const char* const ShellFolders = "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";

bool Exists(const std::string& Name) { return GetFileAttributesA(Name.c_str()) != INVALID_FILE_ATTRIBUTES; }

std::string Lower(std::string S) {
  CharLowerBuffA(S.data(), DWORD(S.size()));
  return S;
}

std::optional<std::string> ReadString(HKEY Root, const std::string& Key, const std::string& Name) {
  char data[2048] = {};
  DWORD size = sizeof data - 1, type = 0;
  if (RegGetValueA(Root, Key.c_str(), Name.empty() ? nullptr : Name.c_str(), RRF_RT_REG_SZ, &type, data, &size) !=
      ERROR_SUCCESS)
    return std::nullopt;
  return std::string(data);
}

bool KeyExists(HKEY Root, const std::string& Key) {
  HKEY k = nullptr;
  if (RegOpenKeyExA(Root, Key.c_str(), 0, KEY_READ, &k) != ERROR_SUCCESS) return false;
  RegCloseKey(k);
  return true;
}

// Every key and value below Root\Path, as "path" and "path\[name]" mapped to
// type and bytes. Each value is read in one call, into buffers sized by the
// key's largest name and data: in the emulated guest every registry call is
// slow, and the trees walked hold thousands of keys.
void Walk(HKEY Key, const std::string& Path, std::map<std::string, std::string>& Out) {
  DWORD subkeyCount = 0, valueCount = 0, longestName = 0, largestData = 0;
  if (RegQueryInfoKeyA(Key, nullptr, nullptr, nullptr, &subkeyCount, nullptr, nullptr, &valueCount,
                       &longestName, &largestData, nullptr, nullptr) != ERROR_SUCCESS) {
    Out[Path] = "unreadable";
    return;
  }
  Out[Path] = "";
  // Lengths are counted in characters; a name in ANSI may take more bytes,
  // which the retry below gives it.
  std::string name(2 * size_t(longestName) + 2, '\0'), data(size_t(largestData) + 1, '\0');
  for (DWORD i = 0; i < valueCount;) {
    DWORD nameSize = DWORD(name.size()), type = 0, dataSize = DWORD(data.size());
    const LONG r = RegEnumValueA(Key, i, name.data(), &nameSize, nullptr, &type,
                                 reinterpret_cast<BYTE*>(data.data()), &dataSize);
    if (r == ERROR_MORE_DATA) {
      name.resize(std::max<size_t>(name.size() * 2, 16384));
      data.resize(std::max<size_t>(data.size() * 2, size_t(dataSize) + 1));
      continue;
    }
    if (r != ERROR_SUCCESS) break;
    Out[Path + "\\[" + std::string(name.data(), nameSize) + "]"] =
        std::to_string(type) + ":" + std::string(data.data(), dataSize);
    ++i;
  }
  std::vector<std::string> subkeys;
  for (DWORD i = 0; i < subkeyCount; ++i) {
    char subkey[1024];
    DWORD nameSize = sizeof subkey;
    if (RegEnumKeyExA(Key, i, subkey, &nameSize, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
    subkeys.emplace_back(subkey, nameSize);
  }
  for (const std::string& s : subkeys) {
    HKEY sub = nullptr;
    if (RegOpenKeyExA(Key, s.c_str(), 0, KEY_READ, &sub) != ERROR_SUCCESS) continue;
    Walk(sub, Path + "\\" + s, Out);
    RegCloseKey(sub);
  }
}

// The parts of the registry an installer of shell extensions and the
// program's own settings write to.
std::map<std::string, std::string> Snapshot() {
  const struct {
    HKEY Root;
    const char* Name;
    const char* Path;
  } trees[] = {
      {HKEY_LOCAL_MACHINE, "HKLM", "Software\\Classes"},
      {HKEY_CURRENT_USER, "HKCU", "Software\\Classes"},
      {HKEY_LOCAL_MACHINE, "HKLM", "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall"},
      {HKEY_LOCAL_MACHINE, "HKLM", "Software\\Microsoft\\Windows\\CurrentVersion\\Shell Extensions"},
      {HKEY_CURRENT_USER, "HKCU", "Software\\Quillon"},
      {HKEY_CURRENT_USER, "HKCU", "Software\\MORV"},
  };
  std::map<std::string, std::string> out;
  for (const auto& t : trees) {
    HKEY k = nullptr;
    if (RegOpenKeyExA(t.Root, t.Path, 0, KEY_READ, &k) != ERROR_SUCCESS) continue;
    Walk(k, std::string(t.Name) + "\\" + t.Path, out);
    RegCloseKey(k);
  }
  return out;
}

std::vector<std::string> Differences(const std::map<std::string, std::string>& Before,
                                     const std::map<std::string, std::string>& After) {
  std::vector<std::string> out;
  for (const auto& [k, v] : After) {
    auto b = Before.find(k);
    if (b == Before.end()) out.push_back("added " + k);
    else if (b->second != v) out.push_back("changed " + k);
  }
  for (const auto& [k, v] : Before)
    if (!After.count(k)) out.push_back("removed " + k);
  return out;
}

// Runs a command line and waits until it and every process it started have
// ended (an uninstaller hands over to a copy of itself), calling Poll every
// 100 ms meanwhile; its exit code, or -1 when it did not end within the time
// (stretched by the machine's slowdown).
int RunAndWait(const std::string& Line, DWORD Ms = 180000, const std::function<void()>& Poll = nullptr) {
  HANDLE job = CreateJobObjectA(nullptr, nullptr);
  JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
  limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
  SetInformationJobObject(job, JobObjectExtendedLimitInformation, &limits, sizeof limits);
  STARTUPINFOA si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  std::string line = Line;
  if (!CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, CREATE_SUSPENDED, nullptr, nullptr, &si, &pi)) {
    CloseHandle(job);
    return -2;
  }
  AssignProcessToJobObject(job, pi.hProcess);
  ResumeThread(pi.hThread);
  DWORD code = DWORD(-1);
  bool ended = false;
  const bool done = morvtest::WaitFor(
      [&] {
        if (Poll) Poll();
        if (!ended && WaitForSingleObject(pi.hProcess, 0) == WAIT_OBJECT_0) {
          ended = true;
          GetExitCodeProcess(pi.hProcess, &code);
        }
        JOBOBJECT_BASIC_ACCOUNTING_INFORMATION info{};
        return ended && (!QueryInformationJobObject(job, JobObjectBasicAccountingInformation, &info, sizeof info,
                                                    nullptr) ||
                         info.ActiveProcesses == 0);
      },
      Ms, 100);
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  CloseHandle(job);
  return done ? int(code) : -1;
}

std::vector<std::string> FolderFiles(const std::string& Folder) {
  std::vector<std::string> names;
  WIN32_FIND_DATAA f;
  HANDLE h = FindFirstFileA((Folder + "\\*").c_str(), &f);
  if (h == INVALID_HANDLE_VALUE) return names;
  do {
    if (!(f.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) names.push_back(f.cFileName);
  } while (FindNextFileA(h, &f));
  FindClose(h);
  std::sort(names.begin(), names.end());
  return names;
}

std::string CommonPrograms() {
  char path[MAX_PATH] = {};
  SHGetFolderPathA(nullptr, CSIDL_COMMON_PROGRAMS, nullptr, 0, path);
  return path;
}

// What the handler named under a binding key shows, created from that key as
// Explorer creates it. Folder is the drop folder of a right-drag.
template <class Use>
void WithHandler(const std::string& BindingKey, REFIID Iid, Use Fn) {
  const std::optional<std::string> text = ReadString(HKEY_CLASSES_ROOT, BindingKey, "");
  ASSERT_TRUE(text) << BindingKey;
  CLSID id{};
  const std::wstring wide(text->begin(), text->end());
  ASSERT_EQ(CLSIDFromString(wide.c_str(), &id), S_OK) << *text;
  IUnknown* object = nullptr;
  ASSERT_EQ(CoCreateInstance(id, nullptr, CLSCTX_INPROC_SERVER, Iid, reinterpret_cast<void**>(&object)), S_OK)
      << BindingKey;
  Fn(object);
  object->Release();
}

std::vector<std::string> Captions(const std::vector<TMenuItem>& Items) {
  std::vector<std::string> out;
  for (const TMenuItem& i : Items)
    if (!i.Separator) out.push_back(i.Caption);
  return out;
}

std::string TextOf(HWND Wnd) {
  char text[512] = {};
  GetWindowTextA(Wnd, text, sizeof text);
  return text;
}

std::string ClassOf(HWND Wnd) {
  char name[64] = {};
  GetClassNameA(Wnd, name, sizeof name);
  return name;
}

// Polls Done every 100 ms (window lists are slow to read in the emulated
// guest) for up to Ms, stretched by the machine's slowdown; its last result.
template <class F>
bool WaitFor(F Done, long long Ms) {
  return morvtest::WaitFor(Done, Ms, 100);
}

// The first visible top-level window of process Pid of one of the classes.
HWND Shown(DWORD Pid, const std::vector<std::string>& Classes) {
  for (const auto& [w, name] : morvtest::ProcessWindows(Pid))
    if (IsWindowVisible(HWND(w)) && std::find(Classes.begin(), Classes.end(), name) != Classes.end()) return HWND(w);
  return nullptr;
}

HWND WaitShown(DWORD Pid, const std::vector<std::string>& Classes, DWORD Ms = 120000) {
  HWND found = nullptr;
  WaitFor([&] { return (found = Shown(Pid, Classes)) != nullptr; }, Ms);
  return found;
}

struct TChildSearch {
  std::function<bool(HWND)> Take;
  std::vector<HWND> Found;
};

BOOL CALLBACK CollectChild(HWND Wnd, LPARAM Param) {
  auto* s = reinterpret_cast<TChildSearch*>(Param);
  if (s->Take(Wnd)) s->Found.push_back(Wnd);
  return TRUE;
}

std::vector<HWND> Children(HWND Parent, std::function<bool(HWND)> Take) {
  TChildSearch s{std::move(Take), {}};
  EnumChildWindows(Parent, CollectChild, reinterpret_cast<LPARAM>(&s));
  return s.Found;
}

// The child control of Parent captioned Text.
HWND Child(HWND Parent, const std::string& Text) {
  const std::vector<HWND> found = Children(Parent, [&](HWND W) { return TextOf(W) == Text; });
  return found.empty() ? nullptr : found.front();
}

bool Click(HWND Parent, const std::string& Text) {
  HWND button = Child(Parent, Text);
  return button && PostMessageA(button, BM_CLICK, 0, 0);
}

// A key as the keyboard makes it, posted to the window of the process's
// interface thread that has the focus (where its message loop's hooks see
// typed keys).
void PostKey(HWND Main, UINT Msg, WPARAM Key, bool AltHeld) {
  const UINT scan = MapVirtualKeyA(UINT(Key), 0);
  LPARAM data = 1 | (LPARAM(scan & 0xFF) << 16);
  if (AltHeld) data |= LPARAM(1) << 29;
  if (Msg == WM_KEYUP || Msg == WM_SYSKEYUP) data |= (LPARAM(1) << 30) | (LPARAM(1) << 31);
  GUITHREADINFO info{};
  info.cbSize = sizeof info;
  HWND target = Main;
  if (GetGUIThreadInfo(GetWindowThreadProcessId(Main, nullptr), &info) && info.hwndFocus) target = info.hwndFocus;
  PostMessageA(target, Msg, Key, data);
}

BOOL CALLBACK CollectTopLevel(HWND Wnd, LPARAM Param) {
  reinterpret_cast<std::vector<HWND>*>(Param)->push_back(Wnd);
  return TRUE;
}

// The top-level windows of a class, of every process.
std::vector<HWND> TopLevelOf(const std::string& Class) {
  std::vector<HWND> all, out;
  EnumWindows(CollectTopLevel, reinterpret_cast<LPARAM>(&all));
  for (HWND w : all)
    if (ClassOf(w) == Class) out.push_back(w);
  return out;
}

std::optional<std::string> ShellFolder(const char* Value) { return ReadString(HKEY_CURRENT_USER, ShellFolders, Value); }

void ListTree(const std::string& Folder, const std::string& Shown, std::set<std::string>& Out) {
  WIN32_FIND_DATAA f;
  HANDLE h = FindFirstFileA((Folder + "\\*").c_str(), &f);
  if (h == INVALID_HANDLE_VALUE) return;
  do {
    const std::string name = f.cFileName;
    if (name == "." || name == "..") continue;
    Out.insert(Shown + "\\" + name);
    if (f.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) ListTree(Folder + "\\" + name, Shown + "\\" + name, Out);
  } while (FindNextFileA(h, &f));
  FindClose(h);
}

// Every file and folder in the user's folders the program and the setup
// program write to: the user's Desktop, Start menu and documents (where the
// program keeps its shortcuts and its favourites), and every user's
// Desktop and programs menu.
std::set<std::string> UserFiles() {
  std::set<std::string> out;
  for (const char* value : {"Desktop", "Start Menu", "Personal"})
    if (const std::optional<std::string> folder = ShellFolder(value)) ListTree(*folder, value, out);
  for (const auto& [id, name] : {std::pair{CSIDL_COMMON_PROGRAMS, "Common Programs"},
                                 std::pair{CSIDL_COMMON_DESKTOPDIRECTORY, "Common Desktop"}}) {
    char path[MAX_PATH] = {};
    if (SHGetFolderPathA(nullptr, id, nullptr, 0, path) == S_OK) ListTree(path, name, out);
  }
  return out;
}

// The associations of another program that the install finds: three
// extensions with a file type of their own (".zip" with a value beside it),
// the others without any.
const struct {
  const char* Ext;
  const char* Type;
} EarlierTypes[] = {{".zip", "CompressedFolder"}, {".rar", "WinRAR"}, {".cab", "CABFolder"}};

// The long form of a file's name, as written when it names no file.
std::string LongName(const std::string& Name) {
  char buf[MAX_PATH * 2] = {};
  const DWORD n = GetLongPathNameA(Name.c_str(), buf, sizeof buf);
  return n > 0 && n < sizeof buf ? std::string(buf, n) : Name;
}

// The differences of the registry from Before outside the program's settings
// (HKCU\Software\Quillon, HKCU\Software\MORV), which the user keeps.
std::vector<std::string> DifferencesBesideSettings(const std::map<std::string, std::string>& Before,
                                                   const std::map<std::string, std::string>& After) {
  std::vector<std::string> out;
  for (const std::string& d : Differences(Before, After))
    if (d.find(" HKCU\\Software\\Quillon") == std::string::npos && d.find(" HKCU\\Software\\MORV") == std::string::npos)
      out.push_back(d);
  return out;
}

std::string Listed(const std::vector<std::string>& Lines) {
  std::string shown = std::to_string(Lines.size()) + " differences:\n";
  for (size_t i = 0; i < Lines.size() && i < 40; ++i) shown += Lines[i] + "\n";
  return shown;
}

// What was added to and removed from the user's folders since Before.
std::string FileChanges(const std::set<std::string>& Before) {
  const std::set<std::string> after = UserFiles();
  std::string files;
  for (const std::string& f : after)
    if (!Before.count(f)) files += "added " + f + "\n";
  for (const std::string& f : Before)
    if (!after.count(f)) files += "removed " + f + "\n";
  return files;
}

// The installed program started as a user starts it, ended with the test
// when it still runs.
class TRunningProgram {
 public:
  explicit TRunningProgram(const std::string& Exe) {
    STARTUPINFOA si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    std::string line = "\"" + Exe + "\"";
    if (!CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) return;
    CloseHandle(pi.hThread);
    FProcess = pi.hProcess;
    FPid = pi.dwProcessId;
  }
  ~TRunningProgram() {
    if (!FProcess) return;
    if (!Ended()) TerminateProcess(FProcess, 1);
    CloseHandle(FProcess);
  }
  TRunningProgram(const TRunningProgram&) = delete;
  TRunningProgram& operator=(const TRunningProgram&) = delete;
  bool Started() const { return FProcess != nullptr; }
  bool Ended() const { return WaitForSingleObject(FProcess, 0) == WAIT_OBJECT_0; }
  DWORD Pid() const { return FPid; }

 private:
  HANDLE FProcess = nullptr;
  DWORD FPid = 0;
};

class SetupProgram : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(Exists(morvtest::LocalPath(SetupExe))) << "QuillonSetup.exe is not built";
    FDir = morvtest::TempDir();
    FHost = morvtest::HostPath(FDir);
    // A folder with a blank, as the program files folder has.
    FInstall = FDir + "\\Program Files\\Quillon";
    // A user who has never run Quillon in this prefix.
    SHDeleteKeyA(HKEY_CURRENT_USER, "Software\\Quillon");
    SHDeleteKeyA(HKEY_CURRENT_USER, "Software\\MORV");
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  }
  void TearDown() override {
    CoUninitialize();
    // After a failure the uninstaller still takes back what it can.
    if (Exists(FInstall + "\\Uninstall.exe")) RunAndWait("\"" + FInstall + "\\Uninstall.exe\" /S");
    SHDeleteKeyA(HKEY_CURRENT_USER, "Software\\Quillon");
    SHDeleteKeyA(HKEY_CURRENT_USER, "Software\\MORV");
  }
  // The system as the install finds it: the handler lists every Windows
  // has (a fresh Wine prefix may not), another program's types for three
  // extensions, ".zip" with a value beside it, and no "Quillon" type (one
  // another copy left would be taken over by the installed one).
  void PrepareSystem() {
    for (const char* Key : {"Software\\Classes\\*\\shellex\\ContextMenuHandlers",
                            "Software\\Classes\\Directory\\shellex\\ContextMenuHandlers",
                            "Software\\Classes\\Directory\\shellex\\DragDropHandlers",
                            "Software\\Microsoft\\Windows\\CurrentVersion\\Shell Extensions\\Approved"}) {
      HKEY K = nullptr;
      ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, Key, 0, nullptr, 0, KEY_WRITE, nullptr, &K, nullptr),
                ERROR_SUCCESS)
          << Key;
      RegCloseKey(K);
    }
    SHDeleteKeyA(HKEY_CLASSES_ROOT, "Quillon");
    for (const auto& e : EarlierTypes)
      ASSERT_EQ(SHSetValueA(HKEY_CLASSES_ROOT, e.Ext, nullptr, REG_SZ, e.Type, DWORD(strlen(e.Type) + 1)),
                ERROR_SUCCESS);
    ASSERT_EQ(SHSetValueA(HKEY_CLASSES_ROOT, ".zip", "Content Type", REG_SZ, ZipContentType,
                          DWORD(strlen(ZipContentType) + 1)),
              ERROR_SUCCESS);
  }
  // What every removal gives back: the running program closed, the
  // program's folder gone, the types it took the other programs' again.
  void ExpectRemoved(const TRunningProgram& Running) {
    EXPECT_TRUE(WaitFor([&] { return Running.Ended(); }, 30000)) << "the running program was not closed";
    EXPECT_FALSE(Exists(FInstall)) << "files left: " << FolderFiles(FInstall).size();
    EXPECT_EQ(ReadString(HKEY_CLASSES_ROOT, "Quillon\\Shell\\Open\\command", ""), std::nullopt)
        << "the file type still opens the removed program";
    for (const auto& e : EarlierTypes)
      EXPECT_EQ(ReadString(HKEY_CLASSES_ROOT, e.Ext, ""), std::optional<std::string>(e.Type)) << e.Ext;
  }
  static constexpr const char* ZipContentType = "application/x-zip-compressed";
  int Peer(const std::string& Command, std::string* Out = nullptr) {
    return morvtest::RunPeer("cd '" + FHost + "' && " + Command, Out);
  }
  std::string FDir, FHost, FInstall;
};

TEST_F(SetupProgram, InstallFirstStartAssociationAndRemovalLeaveTheSystemAsItWas) {
  ASSERT_EQ(Peer("mkdir -p work out && echo report > work/report.txt && seq 1 3000 > work/pack.txt && "
                 "cd work && zip -q ../pack.zip pack.txt"),
            0);
  ASSERT_NO_FATAL_FAILURE(PrepareSystem());
  const char* const zipType = ZipContentType;
  const std::map<std::string, std::string> before = Snapshot();
  const std::set<std::string> filesBefore = UserFiles();
  const std::string menu = CommonPrograms() + "\\Quillon 2000";
  ASSERT_FALSE(Exists(menu));

  ASSERT_EQ(RunAndWait("\"" + morvtest::LocalPath(SetupExe) + "\" /S /D=" + FInstall), 0);

  // Every file of the product folder, as built, and the uninstaller.
  const std::vector<std::string> product = FolderFiles(morvtest::LocalPath(ProductDir));
  ASSERT_FALSE(product.empty());
  std::vector<std::string> expected = product;
  expected.push_back("Uninstall.exe");
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(FolderFiles(FInstall), expected);
  for (const std::string& name : product)
    EXPECT_EQ(morvtest::ReadFile(FInstall + "\\" + name), morvtest::ReadFile(morvtest::LocalPath(ProductDir) + "\\" + name))
        << name;

  // Brimshex's classes, served from the installed library.
  const std::string library = FInstall + "\\Brimshex.dll";
  for (const brimshex::TServedClass& c : brimshex::ServedClasses) {
    const std::string key = "CLSID\\" + brimshex::ClassIdText(*c.ClassId);
    EXPECT_EQ(ReadString(HKEY_CLASSES_ROOT, key, ""), std::optional<std::string>(c.Description)) << key;
    const std::optional<std::string> server = ReadString(HKEY_CLASSES_ROOT, key + "\\InprocServer32", "");
    ASSERT_TRUE(server) << key;
    EXPECT_EQ(Lower(*server), Lower(library)) << key;
  }
  const std::string contextMenu = brimshex::ClassIdText(brimshex::CLSID_ContextMenu);
  const struct {
    const char* Key;
    std::string ClassId;
  } bindings[] = {
      {"*\\shellex\\ContextMenuHandlers\\Quillon", contextMenu},
      {"Directory\\shellex\\ContextMenuHandlers\\Quillon", contextMenu},
      {"Directory\\shellex\\DragDropHandlers\\Quillon", brimshex::ClassIdText(brimshex::CLSID_DragDropContextMenu)},
      {"SystemFileAssociations\\.zip\\shellex\\DropHandler", brimshex::ClassIdText(brimshex::CLSID_DropTarget)},
      {"Quillon\\shellex\\DropHandler", brimshex::ClassIdText(brimshex::CLSID_DropTarget)},
  };
  for (const auto& b : bindings) EXPECT_EQ(ReadString(HKEY_CLASSES_ROOT, b.Key, ""), b.ClassId) << b.Key;
  EXPECT_EQ(ReadString(HKEY_CURRENT_USER, GeneralKey, "Directory"), FInstall + "\\morv.exe");
  for (const char* link : {"Quillon 2000.lnk", "Quillon 2000 Help.lnk", "Uninstall Quillon 2000.lnk"})
    EXPECT_TRUE(Exists(menu + "\\" + link)) << link;
  const std::string uninstallKey = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Quillon";
  EXPECT_EQ(ReadString(HKEY_LOCAL_MACHINE, uninstallKey, "DisplayName"), std::optional<std::string>("Quillon 2000"));
  EXPECT_EQ(ReadString(HKEY_LOCAL_MACHINE, uninstallKey, "UninstallString"), "\"" + FInstall + "\\Uninstall.exe\"");
  const std::optional<std::string> version = ReadString(HKEY_LOCAL_MACHINE, uninstallKey, "DisplayVersion");
  EXPECT_TRUE(version && !version->empty() && isdigit(static_cast<unsigned char>((*version)[0])))
      << version.value_or("no version");

  // The installed program's first start, as a new user meets it (from the
  // setup program's last page).
  TRunningProgram running(FInstall + "\\morv.exe");
  ASSERT_TRUE(running.Started());
  const DWORD pid = running.Pid();
  const std::string desktopLink = ShellFolder("Desktop").value_or("?") + "\\Quillon.lnk";
  const std::string startMenuLink = ShellFolder("Start Menu").value_or("?") + "\\Quillon.lnk";
  // The setup program made the Start-menu group: the first question offers
  // the Desktop alone, and Yes puts the program there and nowhere else.
  HWND ask = WaitShown(pid, {"TMessageForm", "TAssociateForm", "TTipForm"});
  ASSERT_NE(ask, nullptr) << "nothing came up";
  ASSERT_EQ(ClassOf(ask), "TMessageForm") << "the shortcut question comes first";
  ASSERT_TRUE(Click(ask, "&Yes"));
  HWND offer = WaitShown(pid, {"TAssociateForm", "TTipForm"});
  ASSERT_NE(offer, nullptr);
  ASSERT_EQ(ClassOf(offer), "TAssociateForm");
  EXPECT_TRUE(Exists(desktopLink)) << desktopLink;
  EXPECT_FALSE(Exists(startMenuLink)) << "a second Start-menu entry beside the setup program's group";
  // The user leaves the association to Configuration.
  ASSERT_TRUE(Click(offer, "&No"));
  HWND main = nullptr;
  ASSERT_TRUE(WaitFor([&] {
    if (HWND tip = Shown(pid, {"TTipForm"})) Click(tip, "&Close");
    if (HWND open = Shown(pid, {"#32770"})) PostMessageA(open, WM_COMMAND, IDCANCEL, 0);
    main = Shown(pid, {"TMainForm"});
    return main && IsWindowEnabled(main) && !Shown(pid, {"TTipForm", "TAssociateForm", "TMessageForm", "#32770"});
  }, 120000)) << "the main window did not come up alone";
  EXPECT_NE(ReadString(HKEY_CLASSES_ROOT, ".zip", ""), std::optional<std::string>("Quillon"));
  // The type the program registers as it starts opens the installed copy.
  EXPECT_EQ(ReadString(HKEY_CLASSES_ROOT, "Quillon\\Shell\\Open\\command", ""),
            "\"" + FInstall + "\\morv.exe\" \"%1\"");

  // Options > Configuration, from the keyboard; its File Formats page
  // associates every type but CAB.
  const auto shownNow = [&] {
    std::set<HWND> shown;
    for (const auto& [w, name] : morvtest::ProcessWindows(pid))
      if (IsWindowVisible(HWND(w))) shown.insert(HWND(w));
    return shown;
  };
  // The menu's window shows before its loop takes keys: a C typed in
  // between is lost, and the user opens the menu again.
  HWND config = nullptr;
  for (int attempt = 0; attempt < 5 && !config; ++attempt) {
    const std::set<HWND> beforeMenu = shownNow();
    PostKey(main, WM_SYSKEYDOWN, VK_MENU, false);
    PostKey(main, WM_SYSKEYDOWN, 'O', true);
    PostKey(main, WM_SYSKEYUP, 'O', true);
    PostKey(main, WM_KEYUP, VK_MENU, false);
    WaitFor([&] {
      for (HWND w : shownNow())
        if (!beforeMenu.count(w)) return true;
      return false;
    }, 20000);
    PostKey(main, WM_KEYDOWN, 'C', false);
    PostKey(main, WM_KEYUP, 'C', false);
    if ((config = WaitShown(pid, {"TConfigurationForm"}, 20000))) break;
    for (int i = 0; i < 2; ++i) {
      PostKey(main, WM_KEYDOWN, VK_ESCAPE, false);
      PostKey(main, WM_KEYUP, VK_ESCAPE, false);
    }
    WaitFor([&] { return shownNow() == beforeMenu; }, 20000);
  }
  ASSERT_NE(config, nullptr) << "Configuration did not open";
  const std::vector<HWND> pages = Children(config, [](HWND W) { return ClassOf(W) == "TPageControl"; });
  ASSERT_EQ(pages.size(), 1u);
  const LRESULT formats = SendMessageA(pages[0], TCM_GETITEMCOUNT, 0, 0) - 1;
  SendMessageA(pages[0], TCM_SETCURFOCUS, WPARAM(formats), 0);
  EXPECT_TRUE(WaitFor([&] { return SendMessageA(pages[0], TCM_GETCURSEL, 0, 0) == formats; }, 20000));
  const char* const types[] = {"&ZIP archives",        "&RAR archives",        "&CAB archives",
                               "&ARJ archives",        "&LZH archives",        "ARC archives",
                               "AC&E archives",        "ZOO archives",         "&TAR archives",
                               "GZ compressed files",  "UUE compressed files", "XXE compressed files",
                               "JAR (Java ARchives)",  "&BH (Bh)"};
  for (const char* type : types) {
    HWND box = Child(config, type);
    ASSERT_NE(box, nullptr) << type;
    const bool want = std::string(type) != "&CAB archives";
    if ((SendMessageA(box, BM_GETCHECK, 0, 0) == BST_CHECKED) != want) PostMessageA(box, BM_CLICK, 0, 0);
    EXPECT_TRUE(WaitFor([&] { return (SendMessageA(box, BM_GETCHECK, 0, 0) == BST_CHECKED) == want; }, 20000))
        << type;
  }
  ASSERT_TRUE(Click(config, "OK"));
  ASSERT_TRUE(WaitFor([&] { return !IsWindowVisible(config) && IsWindowEnabled(main); }, 60000));

  // Every extension of a ticked type names the program's type, and keeps the
  // value it had; CAB's stays another program's.
  for (const TAssociatedExtension& e : AssociatedExtensions) {
    const std::string ext = e.Ext;
    const auto earlier = std::find_if(std::begin(EarlierTypes), std::end(EarlierTypes),
                                      [&](const auto& t) { return ext == t.Ext; });
    const std::optional<std::string> had =
        earlier == std::end(EarlierTypes) ? std::nullopt : std::optional<std::string>(earlier->Type);
    if (ext == ".cab") {
      EXPECT_EQ(ReadString(HKEY_CLASSES_ROOT, ext, ""), had) << ext;
      continue;
    }
    EXPECT_EQ(ReadString(HKEY_CLASSES_ROOT, ext, ""), std::optional<std::string>(FileTypeName)) << ext;
    EXPECT_EQ(ReadString(HKEY_CLASSES_ROOT, ext, EarlierValueName), had) << ext;
  }
  EXPECT_EQ(ReadString(HKEY_CLASSES_ROOT, ".zip", "Content Type"), std::optional<std::string>(zipType));
  EXPECT_TRUE(KeyExists(HKEY_CLASSES_ROOT, ".zip\\ShellNew"));

  // The handlers Explorer creates from the bindings, from the installed
  // library.
  const std::string report = FDir + "\\work\\report.txt";
  std::vector<std::string> fileItems;
  WithHandler(bindings[0].Key, IID_IShellExtInit, [&](IUnknown* Object) {
    auto* init = static_cast<IShellExtInit*>(Object);
    IDataObject* data = NewDropData({report});
    ASSERT_EQ(init->Initialize(nullptr, data, nullptr), S_OK);
    data->Release();
    IContextMenu* cm = nullptr;
    ASSERT_EQ(init->QueryInterface(IID_IContextMenu, reinterpret_cast<void**>(&cm)), S_OK);
    HMENU m = CreatePopupMenu();
    const HRESULT added = cm->QueryContextMenu(m, 0, 100, 0x7FFF, CMF_NORMAL);
    ASSERT_TRUE(SUCCEEDED(added));
    const std::vector<TMenuItem> items = ReadMenu(m);
    fileItems = Captions(items);
    // "Add to Zip": the item that compresses into report.zip beside it.
    auto it = std::find_if(items.begin(), items.end(),
                           [](const TMenuItem& I) { return I.Caption == "&Compress to \"report.zip\""; });
    ASSERT_NE(it, items.end());
    CMINVOKECOMMANDINFO info{};
    info.cbSize = sizeof info;
    info.lpVerb = MAKEINTRESOURCEA(it->Id - 100);
    info.nShow = SW_SHOWNORMAL;
    EXPECT_EQ(cm->InvokeCommand(&info), S_OK);
    cm->Release();
    DestroyMenu(m);
  });
  EXPECT_NE(std::find(fileItems.begin(), fileItems.end(), "Compress to &ZIP + options..."), fileItems.end());
  // The installed morv.exe made the archive, and unzip reads it back.
  std::string listed;
  WaitFor([&] { return Peer("unzip -t -q work/report.zip >/dev/null 2>&1") == 0; }, 120000);
  EXPECT_EQ(Peer("unzip -p work/report.zip report.txt", &listed), 0);
  EXPECT_EQ(listed, "report\n");

  WithHandler(bindings[1].Key, IID_IShellExtInit, [&](IUnknown* Object) {
    auto* init = static_cast<IShellExtInit*>(Object);
    IDataObject* data = NewDropData({FDir + "\\work"});
    ASSERT_EQ(init->Initialize(nullptr, data, nullptr), S_OK);
    data->Release();
    IContextMenu* cm = nullptr;
    ASSERT_EQ(init->QueryInterface(IID_IContextMenu, reinterpret_cast<void**>(&cm)), S_OK);
    HMENU m = CreatePopupMenu();
    ASSERT_TRUE(SUCCEEDED(cm->QueryContextMenu(m, 0, 100, 0x7FFF, CMF_NORMAL)));
    const std::vector<std::string> captions = Captions(ReadMenu(m));
    EXPECT_NE(std::find(captions.begin(), captions.end(), "&Compress to \"work.zip\""), captions.end());
    cm->Release();
    DestroyMenu(m);
  });

  WithHandler(bindings[2].Key, IID_IShellExtInit, [&](IUnknown* Object) {
    auto* init = static_cast<IShellExtInit*>(Object);
    PIDLIST_ABSOLUTE folder = ILCreateFromPathA((FDir + "\\out").c_str());
    ASSERT_NE(folder, nullptr);
    IDataObject* data = NewDropData({FDir + "\\pack.zip"});
    ASSERT_EQ(init->Initialize(folder, data, nullptr), S_OK);
    data->Release();
    ILFree(folder);
    IContextMenu* cm = nullptr;
    ASSERT_EQ(init->QueryInterface(IID_IContextMenu, reinterpret_cast<void**>(&cm)), S_OK);
    HMENU m = CreatePopupMenu();
    EXPECT_EQ(cm->QueryContextMenu(m, 0, 100, 0x7FFF, 0), MAKE_HRESULT(SEVERITY_SUCCESS, 0, 2));
    const std::vector<std::string> captions = Captions(ReadMenu(m));
    ASSERT_EQ(captions.size(), 2u);
    EXPECT_EQ(captions[0], "Extract &Here");
    EXPECT_EQ(captions[1].rfind("E&xtract to ", 0), 0u) << captions[1];
    cm->Release();
    DestroyMenu(m);
  });

  // A file dragged over a Zip: the drop handler takes it as a copy.
  const auto dropsOnZip = [&](IUnknown* Object) {
    auto* file = static_cast<IPersistFile*>(Object);
    const std::string target = FDir + "\\pack.zip";
    const std::wstring wide(target.begin(), target.end());
    ASSERT_EQ(file->Load(wide.c_str(), STGM_READ), S_OK);
    IDropTarget* drop = nullptr;
    ASSERT_EQ(file->QueryInterface(IID_IDropTarget, reinterpret_cast<void**>(&drop)), S_OK);
    IDataObject* data = NewDropData({report});
    DWORD effect = DROPEFFECT_COPY | DROPEFFECT_MOVE;
    EXPECT_EQ(drop->DragEnter(data, MK_LBUTTON, POINTL{0, 0}, &effect), S_OK);
    EXPECT_EQ(effect, DWORD(DROPEFFECT_COPY));
    EXPECT_EQ(drop->DragLeave(), S_OK);
    data->Release();
    drop->Release();
  };
  WithHandler(bindings[3].Key, IID_IPersistFile, dropsOnZip);

  // Every handler came from the installed library; it goes with the
  // apartment, so the uninstaller can delete it.
  char loaded[MAX_PATH] = {};
  HMODULE module = GetModuleHandleA("Brimshex.dll");
  ASSERT_NE(module, nullptr);
  GetModuleFileNameA(module, loaded, sizeof loaded);
  EXPECT_EQ(Lower(loaded), Lower(library));
  CoUninitialize();
  EXPECT_EQ(GetModuleHandleA("Brimshex.dll"), nullptr);
  CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);

  // A file dropped on a Zip reaches Brimshex through the drop handler of
  // the type the extension names, which Explorer asks first.
  const std::optional<std::string> zipOwner = ReadString(HKEY_CLASSES_ROOT, ".zip", "");
  ASSERT_TRUE(zipOwner);
  WithHandler(*zipOwner + "\\shellex\\DropHandler", IID_IPersistFile, dropsOnZip);
  CoUninitialize();
  CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  const std::optional<std::string> documents = ShellFolder("Personal");
  EXPECT_TRUE(documents && Exists(*documents + "\\favorites.dat")) << "the program keeps its favourites there";

  // The uninstaller as a user answers it, with the program still running:
  // it is closed, and the settings go too.
  // An answer a slow machine lost (the click came before the window took
  // input) is given again while its window is still shown.
  std::map<HWND, DWORD> answered;
  std::map<std::string, DWORD> pressed;
  std::set<std::string> asked;
  const auto due = [](const auto& Given, const auto& Key) {
    const auto it = Given.find(Key);
    return it == Given.end() || GetTickCount() - it->second > DWORD(morvtest::Patient(15000));
  };
  const int removed = RunAndWait("\"" + FInstall + "\\Uninstall.exe\"", 300000, [&] {
    for (HWND w : TopLevelOf("#32770")) {
      if (!IsWindowVisible(w) || TextOf(w).rfind("Quillon 2000", 0) != 0) continue;
      if (GetDlgItem(w, 3)) {
        // The wizard: its next button, once for each thing it says (again
        // when the click was lost).
        HWND next = GetDlgItem(w, IDOK);
        const std::string text = TextOf(next);
        if (next && IsWindowEnabled(next) && IsWindowVisible(next) && due(pressed, text)) {
          pressed[text] = GetTickCount();
          PostMessageA(next, BM_CLICK, 0, 0);
        }
        continue;
      }
      if (!due(answered, w)) continue;
      std::string said;
      for (HWND c : Children(w, [](HWND C) { return ClassOf(C) == "Static"; })) said += TextOf(c);
      HWND yes = GetDlgItem(w, IDYES), ok = GetDlgItem(w, IDOK);
      if (!yes && !ok) continue;
      answered[w] = GetTickCount();
      asked.insert(said);
      PostMessageA(yes ? yes : ok, BM_CLICK, 0, 0);
    }
  });
  std::string questions;
  for (const std::string& q : asked) questions += "'" + q + "' ";
  std::string buttons;
  for (const auto& [text, at] : pressed) buttons += "'" + text + "' ";
  ASSERT_EQ(removed, 0) << "asked " << questions << "; pressed " << buttons;
  EXPECT_TRUE(asked.count("Quillon is running. Click OK to close it and go on removing it.")) << questions;
  EXPECT_TRUE(asked.count("Remove your Quillon settings as well?")) << questions;
  ExpectRemoved(running);
  EXPECT_TRUE(Exists(FDir + "\\work\\report.zip")) << "the user's archive stays";
  EXPECT_FALSE(Exists(menu));
  EXPECT_FALSE(Exists(desktopLink));
  // Nothing of Quillon is left in the registry or in the user's folders.
  const std::vector<std::string> diff = Differences(before, Snapshot());
  EXPECT_TRUE(diff.empty()) << Listed(diff);
  EXPECT_EQ(FileChanges(filesBefore), "");
}

// The silent removal an administrator's tools run (the uninstall entry's
// QuietUninstallString), after the program was started by its short 8.3 name
// (as a shortcut or a second start handing over may start it), which is how
// it then names itself in its file type: the associations still go back, the
// running program is closed, and the user's settings, but for the program's
// place, and favourites stay.
TEST_F(SetupProgram, SilentRemovalAfterAShortNameStartKeepsTheSettingsAndGivesTheTypesBack) {
  ASSERT_NO_FATAL_FAILURE(PrepareSystem());
  const std::map<std::string, std::string> before = Snapshot();
  const std::set<std::string> filesBefore = UserFiles();
  ASSERT_EQ(RunAndWait("\"" + morvtest::LocalPath(SetupExe) + "\" /S /D=" + FInstall), 0);

  const std::string exe = FInstall + "\\morv.exe";
  char shortName[MAX_PATH] = {};
  ASSERT_GT(GetShortPathNameA(exe.c_str(), shortName, sizeof shortName), 0u);
  ASSERT_NE(Lower(shortName), Lower(exe)) << "the install folder has no short name to start the program by";
  TRunningProgram running(shortName);
  ASSERT_TRUE(running.Started());
  const DWORD pid = running.Pid();
  // Its first start's questions: no shortcuts, the archive types
  // associated. An answer a slow machine lost is given again.
  std::map<HWND, DWORD> answered;
  const auto answer = [&](HWND W, const char* Button) {
    const auto it = answered.find(W);
    if (it != answered.end() && GetTickCount() - it->second < DWORD(morvtest::Patient(15000))) return;
    answered[W] = GetTickCount();
    Click(W, Button);
  };
  bool offered = false;
  ASSERT_TRUE(WaitFor([&] {
    if (HWND ask = Shown(pid, {"TMessageForm"})) answer(ask, "&No");
    if (HWND offer = Shown(pid, {"TAssociateForm"})) {
      offered = true;
      answer(offer, "&Yes");
    }
    if (HWND tip = Shown(pid, {"TTipForm"})) answer(tip, "&Close");
    if (HWND open = Shown(pid, {"#32770"})) PostMessageA(open, WM_COMMAND, IDCANCEL, 0);
    HWND main = Shown(pid, {"TMainForm"});
    return main && IsWindowEnabled(main) && ReadString(HKEY_CLASSES_ROOT, ".zip", "") == FileTypeName &&
           !Shown(pid, {"TTipForm", "TAssociateForm", "TMessageForm", "#32770"});
  }, 180000)) << (offered ? "the archive types were not associated" : "the association was not offered");

  // The type opens the installed program. Windows gives a program started
  // by its short name that name for its own (and so the program writes it);
  // Wine gives the long one: there the short one is written as Windows'
  // program writes it, for the uninstaller to meet.
  const std::string opensQuoted = "\" \"%1\"";
  const std::optional<std::string> command = ReadString(HKEY_CLASSES_ROOT, "Quillon\\Shell\\Open\\command", "");
  ASSERT_TRUE(command);
  ASSERT_GT(command->size(), opensQuoted.size() + 1);
  EXPECT_EQ(command->substr(command->size() - opensQuoted.size()), opensQuoted);
  EXPECT_EQ(Lower(LongName(command->substr(1, command->size() - opensQuoted.size() - 1))), Lower(LongName(exe)));
  const std::string shortCommand = "\"" + std::string(shortName) + opensQuoted;
  if (Lower(*command) != Lower(shortCommand)) {
    ASSERT_EQ(SHSetValueA(HKEY_CLASSES_ROOT, "Quillon\\Shell\\Open\\command", nullptr, REG_SZ, shortCommand.c_str(),
                          DWORD(shortCommand.size() + 1)),
              ERROR_SUCCESS);
  }
  for (const TAssociatedExtension& e : AssociatedExtensions)
    EXPECT_EQ(ReadString(HKEY_CLASSES_ROOT, e.Ext, ""), std::optional<std::string>(FileTypeName)) << e.Ext;
  const std::optional<std::string> documents = ShellFolder("Personal");
  ASSERT_TRUE(documents);
  const std::string favourites = *documents + "\\favorites.dat";
  EXPECT_TRUE(Exists(favourites)) << "the program keeps its favourites there";

  // Removed silently, with the program still running.
  EXPECT_EQ(RunAndWait("\"" + FInstall + "\\Uninstall.exe\" /S", 300000), 0);
  ExpectRemoved(running);
  // Brimshex no longer finds the program; the user's other settings stay.
  EXPECT_EQ(ReadString(HKEY_CURRENT_USER, GeneralKey, "Directory"), std::nullopt);
  EXPECT_EQ(ReadString(HKEY_CURRENT_USER, GeneralKey, "Associated Archives"), std::optional<std::string>("11111111111111"));
  const std::map<std::string, std::string> after = Snapshot();
  EXPECT_TRUE(std::any_of(after.begin(), after.end(), [](const auto& V) {
    return V.first.rfind("HKCU\\Software\\Quillon\\[", 0) == 0;
  })) << "the settings beside the program's place are gone";
  // Outside the settings the registry is as before, and of the user's
  // files only the favourites were added.
  const std::vector<std::string> diff = DifferencesBesideSettings(before, after);
  EXPECT_TRUE(diff.empty()) << Listed(diff);
  EXPECT_EQ(FileChanges(filesBefore), "added Personal\\favorites.dat\n");
  EXPECT_TRUE(Exists(favourites));
}

}  // namespace
