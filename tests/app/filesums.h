// What a folder holds, told by content: the tests compare extractions with
// it whatever code page the names were stored in.
#pragma once
#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/testsupport.h"

namespace morvtest {

// "size crc32" of every file below a host folder, sorted and joined by
// blanks; empty for an empty or missing folder.
inline std::string FilesBelow(const std::string& HostFolder) {
  std::string out;
  RunPeer("cd '" + HostFolder + "' 2>/dev/null && python3 -c \"\nimport os,zlib\nr=[]\n"
          "for d,_,fs in os.walk('.'):\n  for f in fs:\n    b=open(os.path.join(d,f),'rb').read()\n"
          "    r.append('%d %08x'%(len(b),zlib.crc32(b)))\nprint(' '.join(sorted(r)))\"",
          &out);
  while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
  return out;
}

// The "size crc32" pairs of a FilesBelow text.
inline std::vector<std::string> FileSums(const std::string& Text) {
  std::istringstream in(Text);
  std::vector<std::string> sums;
  std::string size, crc;
  while (in >> size >> crc) sums.push_back(size + " " + crc);
  return sums;
}

// True when every file of Part is a whole file of All: an interrupted
// extraction may leave out files, never a short or damaged one.
inline bool WholeFilesOf(const std::string& Part, const std::string& All) {
  std::vector<std::string> all = FileSums(All);
  for (const std::string& s : FileSums(Part)) {
    const auto it = std::find(all.begin(), all.end(), s);
    if (it == all.end()) return false;
    all.erase(it);
  }
  return true;
}

}  // namespace morvtest
