// The class-registry keys of the program's file type and of the archive
// extensions, read and written with the registry calls, and a backup that
// empties them for a test and puts the prefix's own keys back afterwards.
#pragma once
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "app/associations.h"
#include "framework/ui/winapi.h"

#include <shlwapi.h>

namespace classes {

inline std::optional<std::vector<BYTE>> Raw(const std::string& Key, const std::string& Name, DWORD* Type = nullptr) {
  HKEY K = nullptr;
  if (RegOpenKeyExA(HKEY_CLASSES_ROOT, Key.c_str(), 0, KEY_READ, &K) != ERROR_SUCCESS) return std::nullopt;
  DWORD Size = 0, T = 0;
  std::vector<BYTE> Data;
  LONG R = RegQueryValueExA(K, Name.empty() ? nullptr : Name.c_str(), nullptr, &T, nullptr, &Size);
  if (R == ERROR_SUCCESS) {
    Data.resize(Size);
    R = RegQueryValueExA(K, Name.empty() ? nullptr : Name.c_str(), nullptr, &T, Data.data(), &Size);
    Data.resize(Size);
  }
  RegCloseKey(K);
  if (R != ERROR_SUCCESS) return std::nullopt;
  if (Type) *Type = T;
  return Data;
}

// The key's default value when it is a string.
inline std::optional<std::string> Default(const std::string& Key) {
  DWORD Type = 0;
  auto D = Raw(Key, "", &Type);
  if (!D || Type != REG_SZ) return std::nullopt;
  std::string S(D->begin(), D->end());
  while (!S.empty() && S.back() == '\0') S.pop_back();
  return S;
}

inline bool KeyExists(const std::string& Key) {
  HKEY K = nullptr;
  if (RegOpenKeyExA(HKEY_CLASSES_ROOT, Key.c_str(), 0, KEY_READ, &K) != ERROR_SUCCESS) return false;
  RegCloseKey(K);
  return true;
}

inline void SetDefault(const std::string& Key, const std::string& Value) {
  HKEY K = nullptr;
  ASSERT_EQ(RegCreateKeyExA(HKEY_CLASSES_ROOT, Key.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &K, nullptr),
            ERROR_SUCCESS);
  RegSetValueExA(K, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(Value.c_str()), DWORD(Value.size() + 1));
  RegCloseKey(K);
}

inline void DeleteKey(const std::string& Key) { SHDeleteKeyA(HKEY_CLASSES_ROOT, Key.c_str()); }

// While it lives, "Quillon" and every archive extension start missing, as on
// a fresh system; their former default values come back when it goes.
class TClassesBackup {
 public:
  TClassesBackup() {
    std::vector<std::string> Keys = {"Quillon", ".zip\\ShellNew", ".zip\\.rar"};
    for (const TAssociatedExtension& E : AssociatedExtensions) Keys.push_back(E.Ext);
    for (const std::string& K : Keys) FSaved.push_back({K, KeyExists(K), Default(K)});
    for (const TKeyState& S : FSaved) DeleteKey(S.Key);
  }
  ~TClassesBackup() {
    for (const TKeyState& S : FSaved) {
      DeleteKey(S.Key);
      if (S.Existed) SetDefault(S.Key, S.Default.value_or(""));
    }
  }
  TClassesBackup(const TClassesBackup&) = delete;
  TClassesBackup& operator=(const TClassesBackup&) = delete;

 private:
  struct TKeyState {
    std::string Key;
    bool Existed = false;
    std::optional<std::string> Default;
  };
  std::vector<TKeyState> FSaved;
};

}  // namespace classes
