// The library as a COM server: its export table, self-registration through
// regsvr32, the class factories and when it may be unloaded.
#include <set>

#include "shellext/server.h"
#include "tests/shellext/shellext_test.h"
#include "tests/support/testsupport.h"

namespace {

using namespace shexttest;

// Walks the loaded image: e_lfanew leads to the NT headers, and from there to the export directory
// and its array of name offsets. Each offset is added to the module base. A module with no export
// directory yields an empty set.
std::set<std::string> ExportedNames(HMODULE Module) {
  const auto* base = reinterpret_cast<const BYTE*>(Module);
  const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
  const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
  const IMAGE_DATA_DIRECTORY& dir = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_EXPORT];
  std::set<std::string> names;
  if (dir.VirtualAddress == 0) return names;
  const auto* exports = reinterpret_cast<const IMAGE_EXPORT_DIRECTORY*>(base + dir.VirtualAddress);
  const auto* rvas = reinterpret_cast<const DWORD*>(base + exports->AddressOfNames);
  for (DWORD i = 0; i < exports->NumberOfNames; ++i) names.insert(reinterpret_cast<const char*>(base + rvas[i]));
  return names;
}

// On i686 a stdcall export left decorated reads "DllGetClassObject@12" and
// Explorer's lookup by the plain name fails.
TEST(ShellExtServer, ExportsExactlyTheFourPlainEntryPoints) {
  const TServer& server = Server();
  ASSERT_NE(server.Module, nullptr) << ServerPath();
  EXPECT_EQ(ExportedNames(server.Module),
            (std::set<std::string>{"DllCanUnloadNow", "DllGetClassObject", "DllRegisterServer", "DllUnregisterServer"}));
  EXPECT_NE(server.GetClassObject, nullptr);
  EXPECT_NE(server.CanUnloadNow, nullptr);
  EXPECT_NE(server.RegisterServer, nullptr);
  EXPECT_NE(server.UnregisterServer, nullptr);
}

// The first three served classes must differ only in the low nibble of Data1, which is 8, 9 and 10
// in order. For example, a first Data1 of 0x12345678 requires 0x12345679 and 0x1234567A after it.
// Entry 0 is checked too, so its own nibble must be 8.
TEST(ShellExtServer, ClassIdentifiersCountUpInTheirFirstGroup) {
  const CLSID& first = *brimshex::ServedClasses[0].ClassId;
  for (int i = 0; i < 3; ++i) {
    CLSID expected = first;
    expected.Data1 = (first.Data1 & ~0xFu) | static_cast<unsigned long>(8 + i);
    EXPECT_TRUE(IsEqualCLSID(*brimshex::ServedClasses[i].ClassId, expected)) << i;
  }
}

// A null Name reads the key's default value. Passing one byte less than the buffer keeps the
// zeroed last byte, so the text stays terminated even if it was stored without a zero. Any type
// other than REG_SZ yields nullopt.
std::optional<std::string> ClassesValue(const std::string& Key, const char* Name) {
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_CLASSES_ROOT, Key.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return std::nullopt;
  char value[1024] = {};
  DWORD size = sizeof value - 1, type = 0;
  const LONG r = RegQueryValueExA(key, Name, nullptr, &type, reinterpret_cast<BYTE*>(value), &size);
  RegCloseKey(key);
  if (r != ERROR_SUCCESS || type != REG_SZ) return std::nullopt;
  return std::string(value);
}

bool ClassesKeyExists(const std::string& Key) {
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_CLASSES_ROOT, Key.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
  RegCloseKey(key);
  return true;
}

DWORD RunAndWait(const std::string& CommandLine) {
  // The command line is copied because CreateProcessA may write into its buffer.
  std::string line = CommandLine;
  STARTUPINFOA startup = {};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process = {};
  if (!CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process))
    return 0xFFFFFFFF;
  // 0xFFFFFFFF means the process could not start and 0xFFFFFFFE that it did not end in time;
  // otherwise its exit code is returned.
  DWORD code = 0xFFFFFFFE;
  if (WaitForSingleObject(process.hProcess, DWORD(morvtest::Patient(120000))) == WAIT_OBJECT_0) GetExitCodeProcess(process.hProcess, &code);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return code;
}

TEST(ShellExtServer, Regsvr32AddsAndRemovesTheThreeClasses) {
  const std::string dll = ServerPath();
  // /s stops regsvr32 from showing a message box that would leave the wait hanging; exit code 0
  // means registration succeeded.
  ASSERT_EQ(RunAndWait("regsvr32.exe /s \"" + dll + "\""), 0u);
  for (const auto& served : brimshex::ServedClasses) {
    const std::string key = "CLSID\\" + brimshex::ClassIdText(*served.ClassId);
    EXPECT_EQ(ClassesValue(key, nullptr), served.Description) << key;
    const auto server = ClassesValue(key + "\\InprocServer32", nullptr);
    ASSERT_TRUE(server) << key;
    // Paths are compared in lower case, since the stored path may differ from ServerPath only in
    // case.
    EXPECT_EQ(Lower(*server), Lower(dll));
    EXPECT_EQ(ClassesValue(key + "\\InprocServer32", "ThreadingModel"), "Apartment") << key;
    // No program identifier, no shell handler keys.
    EXPECT_FALSE(ClassesKeyExists(key + "\\ProgID")) << key;
  }
  ASSERT_EQ(RunAndWait("regsvr32.exe /s /u \"" + dll + "\""), 0u);
  for (const auto& served : brimshex::ServedClasses)
    EXPECT_FALSE(ClassesKeyExists("CLSID\\" + brimshex::ClassIdText(*served.ClassId)));
}

TEST(ShellExtServer, FactoriesServeTheirClassesOnly) {
  ASSERT_NE(Server().GetClassObject, nullptr);
  // IID_IUnknown serves here as a class identifier that the server does not serve. The out pointer
  // starts non-null to show that a failure clears it.
  void* object = reinterpret_cast<void*>(1);
  EXPECT_EQ(Server().GetClassObject(IID_IUnknown, IID_IClassFactory, &object), CLASS_E_CLASSNOTAVAILABLE);
  EXPECT_EQ(object, nullptr);

  const struct {
    const CLSID* ClassId;
    std::vector<const IID*> Interfaces;
  } classes[] = {
      {&brimshex::CLSID_ContextMenu, {&IID_IShellExtInit, &IID_IContextMenu}},
      {&brimshex::CLSID_DragDropContextMenu, {&IID_IShellExtInit, &IID_IContextMenu}},
      {&brimshex::CLSID_DropTarget, {&IID_IDropTarget, &IID_IPersistFile}},
  };
  for (const auto& served : classes) {
    IClassFactory* factory = nullptr;
    ASSERT_EQ(Server().GetClassObject(*served.ClassId, IID_IClassFactory, reinterpret_cast<void**>(&factory)), S_OK);
    // Passing a non-null outer unknown asks for aggregation, which each factory must refuse.
    IUnknown* outer = factory;
    IUnknown* aggregated = nullptr;
    EXPECT_EQ(factory->CreateInstance(outer, IID_IUnknown, reinterpret_cast<void**>(&aggregated)),
              CLASS_E_NOAGGREGATION);
    IUnknown* unknown = nullptr;
    ASSERT_EQ(factory->CreateInstance(nullptr, IID_IUnknown, reinterpret_cast<void**>(&unknown)), S_OK);
    for (const IID* iid : served.Interfaces) {
      IUnknown* other = nullptr;
      ASSERT_EQ(unknown->QueryInterface(*iid, reinterpret_cast<void**>(&other)), S_OK);
      // Every interface leads back to the same identity.
      IUnknown* identity = nullptr;
      ASSERT_EQ(other->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&identity)), S_OK);
      EXPECT_EQ(identity, unknown);
      identity->Release();
      other->Release();
    }
    IUnknown* none = reinterpret_cast<IUnknown*>(1);
    EXPECT_EQ(unknown->QueryInterface(IID_IClassFactory, reinterpret_cast<void**>(&none)), E_NOINTERFACE);
    EXPECT_EQ(none, nullptr);
    // A count of 0 shows that every reference taken in the loop was released and the object is
    // freed.
    EXPECT_EQ(unknown->Release(), 0u);
    factory->Release();
  }
}

// CanUnloadNow stays S_FALSE while any object is alive, in whatever order they are released, and
// while a LockServer count is held. The lock outlives the factory reference it came from.
TEST(ShellExtServer, UnloadsOnlyWithNoObjectsAndNoLocks) {
  ASSERT_NE(Server().CanUnloadNow, nullptr);
  EXPECT_EQ(Server().CanUnloadNow(), S_OK);
  auto* menu = CreateObject<IContextMenu>(brimshex::CLSID_ContextMenu, IID_IContextMenu);
  ASSERT_NE(menu, nullptr);
  auto* target = CreateObject<IDropTarget>(brimshex::CLSID_DropTarget, IID_IDropTarget);
  ASSERT_NE(target, nullptr);
  EXPECT_EQ(Server().CanUnloadNow(), S_FALSE);
  menu->Release();
  EXPECT_EQ(Server().CanUnloadNow(), S_FALSE);
  target->Release();
  EXPECT_EQ(Server().CanUnloadNow(), S_OK);

  IClassFactory* factory = nullptr;
  ASSERT_EQ(Server().GetClassObject(brimshex::CLSID_DropTarget, IID_IClassFactory, reinterpret_cast<void**>(&factory)),
            S_OK);
  EXPECT_EQ(factory->LockServer(TRUE), S_OK);
  factory->Release();
  EXPECT_EQ(Server().CanUnloadNow(), S_FALSE);
  EXPECT_EQ(factory->LockServer(FALSE), S_OK);
  EXPECT_EQ(Server().CanUnloadNow(), S_OK);
}

}  // namespace
