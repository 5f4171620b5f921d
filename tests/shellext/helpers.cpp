#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <fstream>
#include <iterator>

#include "tests/shellext/shellext_test.h"
#include "tests/support/testsupport.h"

#include <tlhelp32.h>

namespace shexttest {

std::string ServerPath() { return morvtest::LocalPath(std::string(MORV_BINARY_DIR) + "/shellext/Brimshex.dll"); }

// The library is loaded once, on the first call, through a function-local static. If LoadLibraryA
// fails, the returned TServer has a null Module and no exports are looked up.
const TServer& Server() {
  static const TServer server = [] {
    TServer s;
    s.Module = LoadLibraryA(ServerPath().c_str());
    if (!s.Module) return s;
    // Each field's own declared type decides the cast, so one lambda fills all four pointers.
    // Casting through void* avoids a direct cast between function-pointer types. An export that is
    // missing leaves its field null.
    const auto get = [&](auto& Function, const char* Name) {
      Function = reinterpret_cast<std::remove_reference_t<decltype(Function)>>(
          reinterpret_cast<void*>(GetProcAddress(s.Module, Name)));
    };
    get(s.GetClassObject, "DllGetClassObject");
    get(s.CanUnloadNow, "DllCanUnloadNow");
    get(s.RegisterServer, "DllRegisterServer");
    get(s.UnregisterServer, "DllUnregisterServer");
    return s;
  }();
  return server;
}

namespace {
// Index 0 is enumerated every time because deleting a subkey shifts the rest down. The loop ends
// once enumeration fails, normally because no subkeys are left. The length is reset each pass
// because RegEnumKeyExA overwrites it with the name length. A key that cannot be opened with full
// access is left untouched.
void DeleteTree(HKEY Parent, const std::string& Path) {
  HKEY key = nullptr;
  if (RegOpenKeyExA(Parent, Path.c_str(), 0, KEY_ALL_ACCESS, &key) != ERROR_SUCCESS) return;
  char name[256];
  for (;;) {
    DWORD length = sizeof name;
    if (RegEnumKeyExA(key, 0, name, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
    DeleteTree(key, name);
  }
  RegCloseKey(key);
  RegDeleteKeyA(Parent, Path.c_str());
}

// Inside a sandbox, HKEY_CURRENT_USER resolves to the sandbox key, so Key is relative to it. A
// missing key is created first.
bool SetValue(const std::string& Key, const std::string& Name, DWORD Type, const void* Data, DWORD Size) {
  HKEY key = nullptr;
  if (RegCreateKeyExA(HKEY_CURRENT_USER, Key.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr) !=
      ERROR_SUCCESS)
    return false;
  const LONG r = RegSetValueExA(key, Name.c_str(), 0, Type, static_cast<const BYTE*>(Data), Size);
  RegCloseKey(key);
  return r == ERROR_SUCCESS;
}
}  // namespace

// The path combines the process id and a per-process counter, so parallel test programs and nested
// sandboxes never collide. For example, the second sandbox in process 4242 ends in
// "shellext-4242-2". Leftovers under that name are deleted first, because a process id can be
// reused.
TRegistrySandbox::TRegistrySandbox() {
  static std::atomic<int> serial{0};
  FPath = "Software\\MorvTests\\shellext-" + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(++serial);
  DeleteTree(HKEY_CURRENT_USER, FPath);
  EXPECT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, FPath.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &FKey, nullptr),
            ERROR_SUCCESS);
  // The key is created in the real hive first; the override then sends every HKEY_CURRENT_USER
  // access in this process to it.
  EXPECT_EQ(RegOverridePredefKey(HKEY_CURRENT_USER, FKey), ERROR_SUCCESS);
}

TRegistrySandbox::~TRegistrySandbox() {
  // The override is lifted before DeleteTree so that HKEY_CURRENT_USER reaches the real hive where
  // FPath lives, not the sandbox key itself.
  RegOverridePredefKey(HKEY_CURRENT_USER, nullptr);
  if (FKey) RegCloseKey(FKey);
  DeleteTree(HKEY_CURRENT_USER, FPath);
}

bool TRegistrySandbox::SetDword(const std::string& Key, const std::string& Name, DWORD Value) {
  return SetValue(Key, Name, REG_DWORD, &Value, sizeof Value);
}

bool TRegistrySandbox::SetString(const std::string& Key, const std::string& Name, const std::string& Value) {
  // The size counts the terminating zero that REG_SZ data carries, so "abc" is stored as 4 bytes.
  return SetValue(Key, Name, REG_SZ, Value.c_str(), static_cast<DWORD>(Value.size() + 1));
}

// A missing key or value is silently ignored.
void TRegistrySandbox::Delete(const std::string& Key, const std::string& Name) {
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_CURRENT_USER, Key.c_str(), 0, KEY_WRITE, &key) != ERROR_SUCCESS) return;
  RegDeleteValueA(key, Name.c_str());
  RegCloseKey(key);
}

namespace {

// The reference count starts at 1, so the creator owns the first reference and the last Release
// deletes the object. Any failing HRESULT passed as Failure is returned by GetData, which lets
// tests act out a source that cannot deliver.
class TDropData final : public IDataObject {
 public:
  TDropData(const std::vector<std::string>& Names, HRESULT Failure) : FNames(Names), FFailure(Failure) {}
  virtual ~TDropData() = default;
  STDMETHODIMP QueryInterface(REFIID Iid, void** Object) override {
    if (IsEqualIID(Iid, IID_IUnknown) || IsEqualIID(Iid, IID_IDataObject)) {
      *Object = this;
      AddRef();
      return S_OK;
    }
    *Object = nullptr;
    return E_NOINTERFACE;
  }
  STDMETHODIMP_(ULONG) AddRef() override { return static_cast<ULONG>(++FRefs); }
  STDMETHODIMP_(ULONG) Release() override {
    const long left = --FRefs;
    if (left == 0) delete this;
    return static_cast<ULONG>(left);
  }
  // The file list is built as a DROPFILES header followed by wide, zero-terminated names and one
  // extra zero. For example, {"a","bc"} becomes L"a\0bc\0\0", which is six wide characters after
  // the header.
  STDMETHODIMP GetData(FORMATETC* Format, STGMEDIUM* Medium) override {
    if (FAILED(FFailure)) return FFailure;
    if (Format->cfFormat != CF_HDROP || !(Format->tymed & TYMED_HGLOBAL)) return DV_E_FORMATETC;
    std::wstring text;
    for (const auto& name : FNames) {
      // Passing -1 as the length makes n include the terminating zero, which the copy keeps.
      const int n = MultiByteToWideChar(CP_ACP, 0, name.c_str(), -1, nullptr, 0);
      std::wstring wide(static_cast<size_t>(n), L'\0');
      MultiByteToWideChar(CP_ACP, 0, name.c_str(), -1, wide.data(), n);
      text += wide;  // keeps its terminating zero
    }
    text += L'\0';
    // With no names, the text so far holds only one zero, so a second one keeps the list
    // double-terminated.
    if (FNames.empty()) text += L'\0';
    const size_t size = sizeof(DROPFILES) + text.size() * sizeof(wchar_t);
    // GHND gives zero-filled memory, so pt and fNC stay zero. With pUnkForRelease null, the
    // receiver owns the handle and frees it.
    HGLOBAL memory = GlobalAlloc(GHND, size);
    auto* drop = static_cast<DROPFILES*>(GlobalLock(memory));
    drop->pFiles = sizeof(DROPFILES);
    drop->fWide = TRUE;
    memcpy(reinterpret_cast<char*>(drop) + sizeof(DROPFILES), text.data(), text.size() * sizeof(wchar_t));
    GlobalUnlock(memory);
    Medium->tymed = TYMED_HGLOBAL;
    Medium->hGlobal = memory;
    Medium->pUnkForRelease = nullptr;
    return S_OK;
  }
  STDMETHODIMP GetDataHere(FORMATETC*, STGMEDIUM*) override { return E_NOTIMPL; }
  // Only the format is checked here, not the medium type; any other format gets S_FALSE.
  STDMETHODIMP QueryGetData(FORMATETC* Format) override { return Format->cfFormat == CF_HDROP ? S_OK : S_FALSE; }
  STDMETHODIMP GetCanonicalFormatEtc(FORMATETC*, FORMATETC*) override { return E_NOTIMPL; }
  STDMETHODIMP SetData(FORMATETC*, STGMEDIUM*, BOOL) override { return E_NOTIMPL; }
  STDMETHODIMP EnumFormatEtc(DWORD, IEnumFORMATETC**) override { return E_NOTIMPL; }
  STDMETHODIMP DAdvise(FORMATETC*, DWORD, IAdviseSink*, DWORD*) override { return OLE_E_ADVISENOTSUPPORTED; }
  STDMETHODIMP DUnadvise(DWORD) override { return OLE_E_ADVISENOTSUPPORTED; }
  STDMETHODIMP EnumDAdvise(IEnumSTATDATA**) override { return OLE_E_ADVISENOTSUPPORTED; }

 private:
  std::vector<std::string> FNames;
  HRESULT FFailure;
  std::atomic<long> FRefs{1};
};

}  // namespace

IDataObject* NewDropData(const std::vector<std::string>& Names, HRESULT Failure) {
  return new TDropData(Names, Failure);
}

// Items are read by position. Separators get an empty caption whatever their text, and the check
// and uncheck bitmap handles are copied as they are.
std::vector<TMenuItem> ReadMenu(HMENU Menu) {
  std::vector<TMenuItem> items;
  const int count = GetMenuItemCount(Menu);
  for (int i = 0; i < count; ++i) {
    char caption[512] = {};
    MENUITEMINFOA info = {};
    info.cbSize = sizeof info;
    info.fMask = MIIM_FTYPE | MIIM_ID | MIIM_STRING | MIIM_SUBMENU | MIIM_CHECKMARKS;
    info.dwTypeData = caption;
    info.cch = sizeof caption;
    GetMenuItemInfoA(Menu, static_cast<UINT>(i), TRUE, &info);
    TMenuItem item;
    item.Separator = (info.fType & MFT_SEPARATOR) != 0;
    item.Caption = item.Separator ? "" : caption;
    item.Id = info.wID;
    item.Submenu = info.hSubMenu;
    item.Checked = info.hbmpChecked;
    item.Unchecked = info.hbmpUnchecked;
    items.push_back(item);
  }
  return items;
}

namespace {
// Returns nullopt when the variable is unset or empty, and also when its value does not fit in
// 4096 bytes, because GetEnvironmentVariableA then returns the required size.
std::optional<std::string> GetEnv(const char* Name) {
  char value[4096];
  const DWORD n = GetEnvironmentVariableA(Name, value, sizeof value);
  if (n == 0 || n >= sizeof value) return std::nullopt;
  return std::string(value, n);
}
void PutEnv(const char* Name, const std::optional<std::string>& Value) {
  // A nullopt value deletes the variable, so restoring a variable that was unset leaves it unset
  // again.
  SetEnvironmentVariableA(Name, Value ? Value->c_str() : nullptr);
}
}  // namespace

// CreateDirectoryA failures are ignored, so folders that already exist are fine, and the copy
// overwrites any earlier executable. FTemp ends in a backslash. The environment changes apply to
// this process and to every process it starts while the object lives.
TStandIn::TStandIn(const std::string& Root) {
  const std::string folder = Root + "\\Program Files\\Quillon 2000";
  CreateDirectoryA((Root + "\\Program Files").c_str(), nullptr);
  CreateDirectoryA(folder.c_str(), nullptr);
  FProgram = folder + "\\morv.exe";
  const std::string built = morvtest::LocalPath(std::string(MORV_BINARY_DIR) + "/shellext-standin/morv.exe");
  EXPECT_TRUE(CopyFileA(built.c_str(), FProgram.c_str(), FALSE)) << built;
  FTemp = Root + "\\tmp\\";
  CreateDirectoryA(FTemp.c_str(), nullptr);
  FRecord = Root + "\\start.record";
  FOldTmp = GetEnv("TMP");
  FOldTemp = GetEnv("TEMP");
  PutEnv("TMP", FTemp);
  PutEnv("TEMP", FTemp);
  PutEnv("MORV_STANDIN_RECORD", FRecord);
}

TStandIn::~TStandIn() {
  PutEnv("TMP", FOldTmp);
  PutEnv("TEMP", FOldTemp);
  // The record variable is removed outright rather than restored.
  PutEnv("MORV_STANDIN_RECORD", std::nullopt);
}

std::optional<TStart> TStandIn::WaitStart(DWORD Milliseconds) {
  std::optional<TStart> found;
  // TakeStandInStart is polled until it yields a start or the time runs out; on a timeout, nullopt
  // is returned.
  morvtest::WaitFor([&] { return (found = morvtest::TakeStandInStart(FRecord)).has_value(); }, Milliseconds);
  return found;
}

bool TStandIn::NothingStarted() const {
  // A start leaves its record, or is still at it: a process of the
  // stand-in's name whose parent is this one.
  for (const std::string& Name : {FRecord, FRecord + ".part"})
    if (GetFileAttributesA(Name.c_str()) != INVALID_FILE_ATTRIBUTES) return false;
  // The executable name is the part after the last backslash of FProgram, and only children of
  // this process are counted.
  return RunningProcesses(FProgram.substr(FProgram.find_last_of('\\') + 1), GetCurrentProcessId()) == 0;
}

// The name comparison ignores case. A Parent of 0 counts every process with the name, and -1 means
// the snapshot could not be taken.
int RunningProcesses(const std::string& ExeName, DWORD Parent) {
  HANDLE Snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  if (Snapshot == INVALID_HANDLE_VALUE) return -1;
  int Count = 0;
  PROCESSENTRY32 Entry = {};
  Entry.dwSize = sizeof Entry;
  for (BOOL More = Process32First(Snapshot, &Entry); More; More = Process32Next(Snapshot, &Entry))
    if (_stricmp(Entry.szExeFile, ExeName.c_str()) == 0 && (!Parent || Entry.th32ParentProcessID == Parent)) ++Count;
  CloseHandle(Snapshot);
  return Count;
}

// Returns Size zero bytes with "MZ" at the start and the four header bytes at Offset. Size must be
// at least 2, and Offset + 4 must not exceed Size.
std::vector<uint8_t> SelfExtractorBytes(size_t Size, size_t Offset) {
  std::vector<uint8_t> data(Size, 0);
  data[0] = 'M';
  data[1] = 'Z';
  const uint8_t header[4] = {0x50, 0x4B, 0x03, 0x04};
  std::copy(header, header + 4, data.begin() + static_cast<std::ptrdiff_t>(Offset));
  return data;
}

// The line is widened with the ANSI code page for CommandLineToArgvW, and each argument is
// narrowed back. m includes the terminator, which the resize drops; the argv block is freed with
// LocalFree.
std::vector<std::string> SplitCommandLine(const std::string& Line) {
  const int n = MultiByteToWideChar(CP_ACP, 0, Line.c_str(), -1, nullptr, 0);
  std::wstring wide(static_cast<size_t>(n), L'\0');
  MultiByteToWideChar(CP_ACP, 0, Line.c_str(), -1, wide.data(), n);
  int argc = 0;
  LPWSTR* argv = CommandLineToArgvW(wide.c_str(), &argc);
  std::vector<std::string> args;
  for (int i = 0; i < argc; ++i) {
    const int m = WideCharToMultiByte(CP_ACP, 0, argv[i], -1, nullptr, 0, nullptr, nullptr);
    std::string arg(static_cast<size_t>(m), '\0');
    WideCharToMultiByte(CP_ACP, 0, argv[i], -1, arg.data(), m, nullptr, nullptr);
    arg.resize(static_cast<size_t>(m > 0 ? m - 1 : 0));
    args.push_back(arg);
  }
  LocalFree(argv);
  return args;
}

}  // namespace shexttest
