// A wrong password passes the one-byte check of a ZipCrypto header once in
// 256 headers, and zip draws a new random header on every run. A test that
// needs a wrong answer refused makes its archive again until this holds.
#pragma once
#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "archive/core/bytes.h"
#include "archive/core/zipcrypt.h"
#include "tests/support/testsupport.h"

namespace morvtest {

// True when every enciphered entry of the Zip archive at Path refuses each of
// Wrong at its header's check, and the archive has at least one such entry.
inline bool EveryEntryRefuses(const std::string& Path, std::initializer_list<std::string> Wrong) {
  const std::vector<uint8_t> Z = ReadFile(Path);
  if (Z.size() < 22) return false;
  size_t End = Z.size() - 22;
  while (End > 0 && GetLE32(&Z[End]) != 0x06054b50u) --End;
  if (GetLE32(&Z[End]) != 0x06054b50u) return false;
  size_t At = GetLE32(&Z[End + 16]);
  int Enciphered = 0;
  for (unsigned N = GetLE16(&Z[End + 10]); N > 0; --N) {
    if (At + 46 > Z.size() || GetLE32(&Z[At]) != 0x02014b50u) return false;
    const uint8_t* C = &Z[At];
    if (GetLE16(C + 8) & 1) {
      const size_t Local = GetLE32(C + 42);
      if (Local + 30 > Z.size()) return false;
      const size_t Data = Local + 30 + GetLE16(&Z[Local + 26]) + GetLE16(&Z[Local + 28]);
      if (Data + ZipEncryptHeaderSize > Z.size()) return false;
      uint8_t Header[ZipEncryptHeaderSize];
      std::copy_n(Z.begin() + long(Data), ZipEncryptHeaderSize, Header);
      // The CRC's high byte, or the time's for an entry with a data descriptor.
      const uint8_t Check = (GetLE16(C + 8) & 8) ? C[13] : C[19];
      for (const std::string& W : Wrong)
        if (ZipCheckDecryptHeader(W, Header, Check)) return false;
      ++Enciphered;
    }
    At += 46 + GetLE16(C + 28) + GetLE16(C + 30) + GetLE16(C + 32);
  }
  return Enciphered > 0;
}

}  // namespace morvtest
