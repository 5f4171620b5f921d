// The setup program as an administrator runs it: a silent install puts the
// product folder in place, registers Brimshex and binds its handlers; the
// handlers Explorer would create from those bindings work and hand over to
// the installed morv.exe; the silent uninstall takes back all of it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "shellext/server.h"
#include "tests/shellext/shellext_test.h"
#include "tests/support/testsupport.h"

#include <shlwapi.h>

namespace {

using namespace shexttest;

const std::string SetupExe = std::string(MORV_BINARY_DIR) + "/QuillonSetup.exe";
const std::string ProductDir = std::string(MORV_BINARY_DIR) + "/product";
const std::string GeneralKey = "Software\\Quillon\\General";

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

// The parts of the registry an installer of shell extensions writes to.
// (Software\Quillon holds the settings of the installed program's own run,
// which are the user's; the one value the setup program writes there is
// checked by itself.)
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
// ended (an uninstaller hands over to a copy of itself); its exit code, or
// -1 when it did not end within the time.
int RunAndWait(const std::string& Line, DWORD Ms = 180000) {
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
  const DWORD start = GetTickCount();
  Ms = DWORD(morvtest::Patient(Ms));
  bool ended = WaitForSingleObject(pi.hProcess, Ms) == WAIT_OBJECT_0;
  if (ended) GetExitCodeProcess(pi.hProcess, &code);
  for (;;) {
    JOBOBJECT_BASIC_ACCOUNTING_INFORMATION info{};
    if (!QueryInformationJobObject(job, JobObjectBasicAccountingInformation, &info, sizeof info, nullptr) ||
        info.ActiveProcesses == 0)
      break;
    if (GetTickCount() - start > Ms) {
      ended = false;
      break;
    }
    Sleep(100);
  }
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  CloseHandle(job);
  return ended ? int(code) : -1;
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

// The visible top-level windows of process Pid, by class name.
std::vector<std::pair<HWND, std::string>> VisibleWindowsOf(DWORD Pid) {
  std::vector<std::pair<HWND, std::string>> shown;
  for (const auto& [w, name] : morvtest::ProcessWindows(Pid))
    if (IsWindowVisible(HWND(w)) && name != "TApplication") shown.push_back({HWND(w), name});
  return shown;
}

// Starts the installed program on Archive and waits until its main window
// stands alone (the first start's questions closed as a user would close
// them); the process, or nullptr.
HANDLE StartWindowOn(const std::string& Program, const std::string& Archive) {
  STARTUPINFOA si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  std::string line = "\"" + Program + "\" \"" + Archive + "\"";
  if (!CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) return nullptr;
  CloseHandle(pi.hThread);
  DWORD alone = 0;
  for (const DWORD start = GetTickCount(); GetTickCount() - start < morvtest::Patient(90000); Sleep(250)) {
    if (WaitForSingleObject(pi.hProcess, 0) == WAIT_OBJECT_0) break;
    bool main = false, others = false;
    for (const auto& [w, name] : VisibleWindowsOf(pi.dwProcessId)) {
      if (name == "TMainForm") {
        main = true;
      } else {
        others = true;
        PostMessageA(w, WM_CLOSE, 0, 0);
      }
    }
    alone = main && !others ? alone + 1 : 0;
    if (alone >= 8) return pi.hProcess;
  }
  TerminateProcess(pi.hProcess, 1);
  CloseHandle(pi.hProcess);
  return nullptr;
}

class SetupProgram : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(Exists(morvtest::LocalPath(SetupExe))) << "QuillonSetup.exe is not built";
    FDir = morvtest::TempDir();
    FHost = morvtest::HostPath(FDir);
    // A folder with a blank, as the program files folder has.
    FInstall = FDir + "\\Program Files\\Quillon";
    FHadSettings = KeyExists(HKEY_CURRENT_USER, "Software\\Quillon");
    FHadPanel = KeyExists(HKEY_CURRENT_USER, "Software\\MORV");
    FDirectory = ReadString(HKEY_CURRENT_USER, GeneralKey, "Directory");
    SHDeleteValueA(HKEY_CURRENT_USER, GeneralKey.c_str(), "Directory");
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  }
  void TearDown() override {
    CoUninitialize();
    // After a failure the uninstaller still takes back what it can.
    if (Exists(FInstall + "\\Uninstall.exe")) RunAndWait("\"" + FInstall + "\\Uninstall.exe\" /S");
    // The installed program's own settings of its run go too.
    if (!FHadSettings) SHDeleteKeyA(HKEY_CURRENT_USER, "Software\\Quillon");
    if (!FHadPanel) SHDeleteKeyA(HKEY_CURRENT_USER, "Software\\MORV");
    if (FDirectory) SHSetValueA(HKEY_CURRENT_USER, GeneralKey.c_str(), "Directory", REG_SZ, FDirectory->c_str(),
                                DWORD(FDirectory->size() + 1));
  }
  int Peer(const std::string& Command, std::string* Out = nullptr) {
    return morvtest::RunPeer("cd '" + FHost + "' && " + Command, Out);
  }
  std::string FDir, FHost, FInstall;
  bool FHadSettings = false, FHadPanel = false;
  std::optional<std::string> FDirectory;
};

TEST_F(SetupProgram, SilentInstallBindsBrimshexAndUninstallTakesItAllBack) {
  ASSERT_EQ(Peer("mkdir -p work out && echo report > work/report.txt && seq 1 3000 > work/pack.txt && "
                 "cd work && zip -q ../pack.zip pack.txt"),
            0);
  // Every Windows has these handler lists; a fresh Wine prefix may not.
  for (const char* Key : {"Software\\Classes\\*\\shellex\\ContextMenuHandlers",
                          "Software\\Classes\\Directory\\shellex\\ContextMenuHandlers",
                          "Software\\Classes\\Directory\\shellex\\DragDropHandlers",
                          "Software\\Microsoft\\Windows\\CurrentVersion\\Shell Extensions\\Approved"}) {
    HKEY K = nullptr;
    ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, Key, 0, nullptr, 0, KEY_WRITE, nullptr, &K, nullptr), ERROR_SUCCESS)
        << Key;
    RegCloseKey(K);
  }
  // The program registers its file type when it starts; one that another
  // copy of it left would be taken over by the installed one below.
  SHDeleteKeyA(HKEY_CLASSES_ROOT, "Quillon");
  const std::map<std::string, std::string> before = Snapshot();
  const std::string menu = CommonPrograms() + "\\Quillon 2000";
  ASSERT_FALSE(Exists(menu));

  ASSERT_EQ(RunAndWait("\"" + morvtest::LocalPath(SetupExe) + "\" /S /D=" + FInstall), 0);
  const std::map<std::string, std::string> installed = Snapshot();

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
  };
  for (const auto& b : bindings) EXPECT_EQ(ReadString(HKEY_CLASSES_ROOT, b.Key, ""), b.ClassId) << b.Key;
  EXPECT_EQ(ReadString(HKEY_CURRENT_USER, GeneralKey, "Directory"), FInstall + "\\morv.exe");
  for (const char* link : {"Quillon 2000.lnk", "Quillon 2000 Help.lnk", "Uninstall Quillon 2000.lnk"})
    EXPECT_TRUE(Exists(menu + "\\" + link)) << link;
  const std::string uninstallKey = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Quillon";
  EXPECT_EQ(ReadString(HKEY_LOCAL_MACHINE, uninstallKey, "DisplayName"), std::optional<std::string>("Quillon 2000"));
  EXPECT_EQ(ReadString(HKEY_LOCAL_MACHINE, uninstallKey, "UninstallString"), "\"" + FInstall + "\\Uninstall.exe\"");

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
  const DWORD start = GetTickCount();
  std::string listed;
  while (GetTickCount() - start < morvtest::Patient(120000) && Peer("unzip -t -q work/report.zip >/dev/null 2>&1") != 0) Sleep(250);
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

  WithHandler(bindings[3].Key, IID_IPersistFile, [&](IUnknown* Object) {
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
  });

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

  // A running Quillon is closed by the uninstaller (silently: its question
  // takes the OK answer), so its files can go; the file type it registered
  // goes with it.
  HANDLE running = StartWindowOn(FInstall + "\\morv.exe", FDir + "\\pack.zip");
  ASSERT_NE(running, nullptr) << "the installed program's window did not come up alone";
  // What the installed program wrote of its own when it ran (its file type,
  // the extension keys it looked at, the ".zip" New-menu entry): not the
  // installer's to take back.
  std::set<std::string> programsOwn;
  for (const std::string& d : Differences(installed, Snapshot())) programsOwn.insert(d.substr(d.find(' ') + 1));
  EXPECT_EQ(ReadString(HKEY_CLASSES_ROOT, "Quillon\\Shell\\Open\\command", ""), "\"" + FInstall + "\\morv.exe\" \"%1\"");
  ASSERT_EQ(RunAndWait("\"" + FInstall + "\\Uninstall.exe\" /S"), 0);
  EXPECT_EQ(WaitForSingleObject(running, DWORD(morvtest::Patient(30000))), DWORD(WAIT_OBJECT_0)) << "the running program was not closed";
  CloseHandle(running);
  EXPECT_FALSE(Exists(FInstall)) << "files left: " << FolderFiles(FInstall).size();
  EXPECT_TRUE(Exists(FDir + "\\work\\report.zip")) << "the user's archive stays";
  EXPECT_FALSE(Exists(menu));
  EXPECT_EQ(ReadString(HKEY_CURRENT_USER, GeneralKey, "Directory"), std::nullopt);
  EXPECT_EQ(ReadString(HKEY_CLASSES_ROOT, "Quillon\\Shell\\Open\\command", ""), std::nullopt)
      << "the file type still opens the removed program";
  const std::map<std::string, std::string> after = Snapshot();
  std::vector<std::string> diff;
  for (const std::string& d : Differences(before, after))
    if (!programsOwn.count(d.substr(d.find(' ') + 1))) diff.push_back(d);
  std::string shown;
  for (size_t i = 0; i < diff.size() && i < 40; ++i) shown += diff[i] + "\n";
  EXPECT_TRUE(diff.empty()) << diff.size() << " differences:\n" << shown;
}

}  // namespace
