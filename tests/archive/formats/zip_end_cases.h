// End records that readers must see through, shared by the tests of the
// library's Zip reader and of the component with UNZENG.DLL: Info-ZIP's
// Zip64 end records (zip -fz) patched into what cannot be, and archives
// whose comment holds a second end-record set. Each is made in the test
// from an archive of a.txt ("one\n") and b.txt ("two\n").
#pragma once
#include <algorithm>
#include <cstdint>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "archive/core/bytes.h"
#include "tests/support/testsupport.h"

namespace zipendcases {

// The archive's files, as every peer lists them.
const std::vector<std::string> Names = {"a.txt", "b.txt"};

// Info-ZIP's archive of a.txt and b.txt in the host folder of Dir (program
// form); Zip64: with its Zip64 end record (-fz). Empty when zip is missing.
inline std::vector<uint8_t> InfoZip(const std::string& Dir, bool Zip64) {
  const std::string Host = morvtest::HostPath(Dir);
  std::string Log;
  if (morvtest::RunPeer("cd '" + Host + "' && rm -rf src z.zip && mkdir src && cd src && printf 'one\\n' > a.txt && " +
                            "printf 'two\\n' > b.txt && zip -q " + (Zip64 ? "-fz " : "") + "../z.zip a.txt b.txt",
                        &Log) != 0)
    return {};
  return morvtest::ReadFile(morvtest::Join(Dir, "z.zip"));
}

// Position of the last Sig in Z (the records stand at the end).
inline size_t Last(const std::vector<uint8_t>& Z, uint32_t Sig) {
  for (size_t i = Z.size() - 4; i-- > 0;)
    if (GetLE32(Z.data() + i) == Sig) return i;
  ADD_FAILURE() << "no record " << std::hex << Sig;
  return 0;
}

struct TFault {
  const char* What;
  std::function<void(std::vector<uint8_t>&)> Patch;
  const char* Said;    // what the warning says
  bool Zip64 = true;   // patched into an archive made with zip -fz
};

// The archive of Zip64 (zip -fz) or not, made in Dir, patched as C says.
inline std::vector<uint8_t> Patched(const std::string& Dir, const TFault& C) {
  std::vector<uint8_t> Z = InfoZip(Dir, C.Zip64);
  if (!Z.empty()) C.Patch(Z);
  return Z;
}

// Zip64 end records that state what cannot be; 7zz lists the two entries of
// each, and so must we, saying what is wrong. The first is left sound.
inline std::vector<TFault> Zip64Faults() {
  constexpr uint32_t Rec = 0x06064B50, Loc = 0x07064B50;
  return {
      {"sound", [](std::vector<uint8_t>&) {}, ""},
      // Offset 30: the first local header's name.
      {"directory among the entries", [](std::vector<uint8_t>& Z) { PutLE64(Z.data() + Last(Z, Rec) + 48, 30); },
       "the Zip64 end record places the central directory among the entries"},
      {"record on disk 1",
       [](std::vector<uint8_t>& Z) {
         PutLE32(Z.data() + Last(Z, Rec) + 16, 1);
         PutLE32(Z.data() + Last(Z, Rec) + 20, 1);
       },
       "the Zip64 end record names disk 1, the end record disk 0"},
      {"locator of 2 disks", [](std::vector<uint8_t>& Z) { PutLE32(Z.data() + Last(Z, Loc) + 16, 2); },
       "the Zip64 locator names disk 0 of 2, the end record disk 0 as the last"},
      {"plain count of 1",
       [](std::vector<uint8_t>& Z) {
         PutLE16(Z.data() + Z.size() - 14, 1);
         PutLE16(Z.data() + Z.size() - 12, 1);
       },
       "the end record counts 1 entries, the Zip64 end record 2"},
      {"record size 0", [](std::vector<uint8_t>& Z) { PutLE64(Z.data() + Last(Z, Rec) + 4, 0); },
       "the Zip64 end record gives its size as 0 bytes"},
  };
}

// End records around a sound directory that lie in ways 7zz reports and
// reads through: every peer-like reader lists both entries, saying once
// what is wrong.
inline std::vector<TFault> EndRecordLies() {
  constexpr uint32_t Rec = 0x06064B50, Loc = 0x07064B50, End = 0x06054B50;
  constexpr size_t RecSize = 56, LocSize = 20;
  return {
      // A false record and locator in front of the true pair: the false
      // record places the directory among the entries, the true locator
      // names the true record.
      {"false Zip64 pair in front",
       [](std::vector<uint8_t>& Z) {
         const size_t R = Last(Z, Rec), L = Last(Z, Loc);
         std::vector<uint8_t> Pair(Z.begin() + ptrdiff_t(R), Z.begin() + ptrdiff_t(L + LocSize));
         PutLE64(Pair.data() + 48, 30);
         Z.insert(Z.begin() + ptrdiff_t(R), Pair.begin(), Pair.end());
         PutLE64(Z.data() + Last(Z, Loc) + 8, R + RecSize + LocSize);
       },
       "the central directory ends 76 bytes before the Zip64 end record", true},
      // The false pair behind the true one, right in front of the end
      // record: its locator names the false record, or (a copy left as it
      // was) the true one.
      {"false Zip64 pair behind, naming itself",
       [](std::vector<uint8_t>& Z) {
         const size_t R = Last(Z, Rec), L = Last(Z, Loc), At = L + LocSize;
         std::vector<uint8_t> Pair(Z.begin() + ptrdiff_t(R), Z.begin() + ptrdiff_t(At));
         PutLE64(Pair.data() + 48, 30);
         PutLE64(Pair.data() + RecSize + 8, At);
         Z.insert(Z.begin() + ptrdiff_t(At), Pair.begin(), Pair.end());
       },
       "no central directory stands where the Zip64 end record places it", true},
      {"false Zip64 pair behind, naming the true record",
       [](std::vector<uint8_t>& Z) {
         const size_t R = Last(Z, Rec), L = Last(Z, Loc), At = L + LocSize;
         std::vector<uint8_t> Pair(Z.begin() + ptrdiff_t(R), Z.begin() + ptrdiff_t(At));
         PutLE64(Pair.data() + 48, 30);
         Z.insert(Z.begin() + ptrdiff_t(At), Pair.begin(), Pair.end());
       },
       "the Zip64 end record ends 76 bytes before its locator", true},
      {"two locators back to back",
       [](std::vector<uint8_t>& Z) {
         const size_t L = Last(Z, Loc);
         const std::vector<uint8_t> Locator(Z.begin() + ptrdiff_t(L), Z.begin() + ptrdiff_t(L + LocSize));
         Z.insert(Z.begin() + ptrdiff_t(L), Locator.begin(), Locator.end());
       },
       "the Zip64 end record ends 20 bytes before its locator", true},
      {"comment of 1000 bytes missing", [](std::vector<uint8_t>& Z) { PutLE16(Z.data() + Z.size() - 2, 1000); },
       "the archive comment runs 1000 bytes past the end of the file", false},
      {"comment of 65535 bytes missing",
       [](std::vector<uint8_t>& Z) { PutLE16(Z.data() + Z.size() - 2, 65535); },
       "the archive comment runs 65535 bytes past the end of the file", false},
      // The entries are found where the local headers end.
      {"directory of 0 bytes at the end record",
       [](std::vector<uint8_t>& Z) {
         const size_t E = Last(Z, End);
         PutLE32(Z.data() + E + 12, 0);
         PutLE32(Z.data() + E + 16, uint32_t(E));
       },
       "no central directory stands where the end record places it", false},
      // One lie, told once: the directory holds what the Zip64 record counts.
      {"plain count of 5 beside a Zip64 count of 2",
       [](std::vector<uint8_t>& Z) {
         PutLE16(Z.data() + Z.size() - 14, 5);
         PutLE16(Z.data() + Z.size() - 12, 5);
       },
       "the end record counts 5 entries, the Zip64 end record 2", true},
  };
}

// Both tables: every end-record fault the readers must see through.
inline std::vector<TFault> EndRecordFaults() {
  std::vector<TFault> All = Zip64Faults();
  for (TFault& F : EndRecordLies()) All.push_back(std::move(F));
  return All;
}

// The archive Z (no comment) given Comment as its comment.
inline std::vector<uint8_t> WithComment(std::vector<uint8_t> Z, const std::vector<uint8_t>& Comment) {
  PutLE16(Z.data() + Z.size() - 2, uint16_t(Comment.size()));
  Z.insert(Z.end(), Comment.begin(), Comment.end());
  return Z;
}

struct TCommented {
  const char* What;
  bool Zip64;        // made with zip -fz
  size_t Copied;     // the comment: a copy of the archive's last Copied bytes
  const char* Text;  // in front of the copy
};

// A comment that holds another end-record set: a copy of the archive's end
// record, of its Zip64 locator and end record, or of all three, as a
// comment that quotes an archive's tail holds them. unzip and 7zz read the
// archive's own records.
inline std::vector<TCommented> CommentedSets() {
  return {
      {"end record", false, 22, ""},
      {"end record after text", false, 22, "tail: "},
      {"locator and end record", true, 42, ""},
      {"whole Zip64 set", true, 98, ""},
  };
}

inline std::vector<uint8_t> CommentOf(const std::vector<uint8_t>& Z, const TCommented& C) {
  std::vector<uint8_t> Comment(C.Text, C.Text + std::char_traits<char>::length(C.Text));
  Comment.insert(Comment.end(), Z.end() - ptrdiff_t(C.Copied), Z.end());
  return Comment;
}

// The names a peer command lists ("7zz l -ba -slt", "unzip -Z1"), in order.
inline std::vector<std::string> PeerNames(const std::string& Command, const std::string& Archive) {
  std::string Out;
  const bool Seven = Command.rfind("7zz", 0) == 0;
  // A peer that warns exits non-zero and still lists: the list is what counts.
  const std::string Filter = Seven ? " | sed -n 's/^Path = //p'" : " 2>/dev/null | cat";
  if (morvtest::RunPeer(Command + " '" + morvtest::HostPath(Archive) + "'" + Filter, &Out) != 0) return {};
  std::vector<std::string> N;
  std::istringstream In(Out);
  for (std::string L; std::getline(In, L);)
    if (!L.empty()) N.push_back(L);
  return N;
}

}  // namespace zipendcases
