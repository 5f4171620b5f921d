// BH archives with enciphered entries, as the password tests make them.
#pragma once
#include <string>

#include "archive/formats/bh/unbh.h"
#include "framework/core/classes.h"

// Whether the enciphered entries of a BH archive refuse the password
// "wrong" by their check byte; one archive in 256 lets it through, and the
// entry would then fail on its CRC instead.
inline bool BhRefusesWrong(const std::string& Archive, const std::string& Scratch) {
  TUnBH reader(nullptr);
  reader.SetArchiveFile(Archive);
  reader.SetExtractDir(Scratch);
  reader.Passwords()->Add("wrong");
  TStringList spec;
  spec.Add("*.*");
  reader.SetFileSpec(&spec);
  bool decoded = false;
  reader.OnError = [&decoded](TObject*, const std::string&, const std::string&, const std::string&, int Code) {
    if (Code != 25270) decoded = true;
  };
  reader.Extract();
  return !decoded;
}
