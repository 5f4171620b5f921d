// Damaged and cut gzip files, made by the peers (gzip, python's zlib and
// tarfile) and changed here: the extraction tests and the lister's tests
// take the same two tables, so that each path tells every damage as damage
// and every cut as a cut.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "tests/support/testsupport.h"

namespace gzipcases {

struct TCase {
  std::string Label;
  std::vector<uint8_t> File;
  bool Cut = false;
  // The file's data whole; for a cut, Kept is what the members that the
  // cut leaves whole give (the start of a kept output, byte-exact).
  std::vector<uint8_t> Whole, Kept;
};

// The members of a gzip file in order: where each starts and ends, and the
// data each gives.
struct TMade {
  std::vector<uint8_t> File;
  std::vector<size_t> Ends;  // end of each member in File
  std::vector<size_t> DataStart, TrailerStart;
  std::vector<std::vector<uint8_t>> Data;
};

inline std::string Q(const std::string& Path) { return "'" + morvtest::HostPath(Path) + "'"; }

inline std::vector<uint8_t> Concat(const std::vector<std::vector<uint8_t>>& Parts, size_t Count) {
  std::vector<uint8_t> All;
  for (size_t i = 0; i < Count && i < Parts.size(); ++i) All.insert(All.end(), Parts[i].begin(), Parts[i].end());
  return All;
}

// Runs the python maker, which writes NAME.gz and NAME.N.bin (the data of
// member N) for each file, and NAME.layout with "data_start trailer_start
// end" per member.
inline TMade Read(const std::string& Dir, const std::string& Name) {
  TMade M;
  M.File = morvtest::ReadFile(Dir + "/" + Name + ".gz");
  const std::vector<uint8_t> Layout = morvtest::ReadFile(Dir + "/" + Name + ".layout");
  std::string Text(Layout.begin(), Layout.end());
  size_t At = 0;
  for (int N = 0;; ++N) {
    size_t A = 0, B = 0, C = 0;
    int Used = 0;
    if (sscanf(Text.c_str() + At, "%zu %zu %zu\n%n", &A, &B, &C, &Used) != 3) break;
    At += size_t(Used);
    M.DataStart.push_back(A);
    M.TrailerStart.push_back(B);
    M.Ends.push_back(C);
    M.Data.push_back(morvtest::ReadFile(Dir + "/" + Name + "." + std::to_string(N) + ".bin"));
  }
  return M;
}

inline void MakeFiles(const std::string& Dir) {
  static const char* const Script = R"PY(
import io, os, struct, sys, tarfile, zlib, random
d = sys.argv[1]
def member(data, level=6, strategy=zlib.Z_DEFAULT_STRATEGY, name=b'', flushes=()):
    head = b'\x1f\x8b\x08' + (b'\x08' if name else b'\x00') + struct.pack('<I', 1600000000) + b'\x00\x03'
    if name: head += name + b'\x00'
    c = zlib.compressobj(level, zlib.DEFLATED, -15, 9, strategy)
    body, at, offsets = b'', 0, []
    for f in list(flushes) + [len(data)]:
        body += c.compress(data[at:f]); at = f
        if f < len(data):
            body += c.flush(zlib.Z_FULL_FLUSH)
            offsets.append((len(head) + len(body), f))
    body += c.flush()
    return head, body, struct.pack('<II', zlib.crc32(data), len(data) & 0xffffffff), offsets
def write(name, members):
    f, lay = b'', ''
    for i, (data, m) in enumerate(members):
        head, body, trailer, _ = m
        lay += '%d %d %d\n' % (len(f) + len(head), len(f) + len(head) + len(body), len(f) + len(head) + len(body) + 8)
        f += head + body + trailer
        open(os.path.join(d, '%s.%d.bin' % (name, i)), 'wb').write(data)
    open(os.path.join(d, name + '.gz'), 'wb').write(f)
    open(os.path.join(d, name + '.layout'), 'w').write(lay)
rnd = random.Random(7)
text = b''.join(b'line %d: %s\n' % (i, b' '.join(rnd.choice([b'alpha', b'beta', b'gamma', b'delta', b'x%d' % i]) for _ in range(6))) for i in range(90))
write('fixed', [(text, member(text, 9, zlib.Z_FIXED, b'small.txt'))])
mixed = b''
while len(mixed) < 260000:
    mixed += b''.join(b'record %d %d\n' % (i, rnd.randrange(1000)) for i in range(3000))
    mixed += bytes(rnd.randrange(256) for _ in range(6000))
write('dynamic', [(mixed, member(mixed, 6, name=b'big.bin'))])
a, b = text[:700], text[700:1500]
write('two', [(a, member(a, 6, name=b'two.txt')), (b, member(b))])
# A tar whose compressed stream has a full flush at every header boundary.
buf = io.BytesIO()
with tarfile.open(fileobj=buf, mode='w', format=tarfile.USTAR_FORMAT) as t:
    for i in range(5):
        body = bytes(rnd.randrange(256) for _ in range(3000 + 2500 * i)) if i % 2 else text[: 1500 + 900 * i]
        info = tarfile.TarInfo('f%d.bin' % i); info.size = len(body); info.mtime = 1600000000
        t.addfile(info, io.BytesIO(body))
        open(os.path.join(d, 'f%d.bin' % i), 'wb').write(body)
tar = buf.getvalue()
headers, at = [], 0
while at < len(tar) and tar[at] != 0:
    headers.append(at)
    size = int(tar[at + 124: at + 136].split(b'\x00')[0].strip() or b'0', 8)
    at += 512 + (size + 511) // 512 * 512
m = member(tar, 6, name=b't.tar', flushes=[h for h in headers if h] + [at])
write('tgz', [(tar, m)])
open(os.path.join(d, 'tgz.cuts'), 'w').write(''.join('%d %d\n' % o for o in m[3]))
)PY";
  morvtest::WriteFile(Dir + "/make.py", std::string(Script));
  std::string Out;
  ASSERT_EQ(morvtest::RunPeer("python3 " + Q(Dir + "/make.py") + " " + Q(Dir), &Out), 0) << Out;
}

// Damages: a byte changed at every few places of a small fixed-Huffman
// member and in the last 32 KB of a large dynamic one, a reserved block
// type, a stored block whose length check fails, a wrong CRC, a wrong size,
// bytes between the data and the trailer.
inline std::vector<TCase> Damages(const std::string& Dir) {
  std::vector<TCase> Cases;
  const TMade Fixed = Read(Dir, "fixed"), Dynamic = Read(Dir, "dynamic");
  EXPECT_EQ(Fixed.Ends.size(), 1u);
  EXPECT_EQ(Dynamic.Ends.size(), 1u);
  if (Fixed.Ends.size() != 1 || Dynamic.Ends.size() != 1) return Cases;
  auto Add = [&](const std::string& Label, std::vector<uint8_t> File, const std::vector<uint8_t>& Whole) {
    TCase C;
    C.Label = Label;
    C.File = std::move(File);
    C.Whole = Whole;
    Cases.push_back(std::move(C));
  };
  // The first byte of the data holds the block type, which the reserved
  // type below takes.
  for (size_t At = Fixed.DataStart[0] + 1, N = 0; At < Fixed.TrailerStart[0]; At += 5, ++N) {
    std::vector<uint8_t> F = Fixed.File;
    F[At] ^= N % 2 ? 0x5A : uint8_t(1 << (N % 8));
    Add("fixed byte " + std::to_string(At), F, Fixed.Data[0]);
  }
  const size_t From = Dynamic.TrailerStart[0] - 32768;
  for (size_t At = From, N = 0; At < Dynamic.TrailerStart[0]; At += 1021, ++N) {
    std::vector<uint8_t> F = Dynamic.File;
    F[At] ^= N % 2 ? 0xA5 : uint8_t(1 << (N % 8));
    Add("dynamic byte " + std::to_string(At), F, Dynamic.Data[0]);
  }
  const auto Crafted = [&](const std::vector<uint8_t>& Deflate, uint32_t Crc, uint32_t Size) {
    std::vector<uint8_t> F(Fixed.File.begin(), Fixed.File.begin() + long(Fixed.DataStart[0]));
    F.insert(F.end(), Deflate.begin(), Deflate.end());
    for (uint32_t V : {Crc, Size})
      for (int i = 0; i < 4; ++i) F.push_back(uint8_t(V >> (8 * i)));
    return F;
  };
  // Final block of type 3, with the trailer of no data: nothing decodes,
  // and so nothing would fail the trailer.
  Add("reserved block type", Crafted({0x07}, 0, 0), {});
  {
    std::vector<uint8_t> F = Fixed.File;
    F[Fixed.DataStart[0]] = (F[Fixed.DataStart[0]] & ~6) | 6;
    Add("reserved block type after a good header", F, Fixed.Data[0]);
  }
  // A final stored block of "abc" whose length complement is one off.
  Add("stored length check", Crafted({0x01, 3, 0, 0xFC ^ 1, 0xFF, 'a', 'b', 'c'}, 0x352441C2, 3), {'a', 'b', 'c'});
  for (const size_t Field : {size_t(0), size_t(4)}) {
    std::vector<uint8_t> F = Fixed.File;
    F[Fixed.TrailerStart[0] + Field] ^= 1;
    Add(Field ? "size" : "crc", F, Fixed.Data[0]);
    F = Dynamic.File;
    F[Dynamic.TrailerStart[0] + Field + 3] ^= 0x80;
    Add(Field ? "dynamic size" : "dynamic crc", F, Dynamic.Data[0]);
  }
  for (const size_t Extra : {1, 3, 9}) {
    std::vector<uint8_t> F = Fixed.File;
    F.insert(F.begin() + long(Fixed.TrailerStart[0]), Extra, 0);
    Add("bytes before the trailer " + std::to_string(Extra), F, Fixed.Data[0]);
  }
  return Cases;
}

// Cuts: at every offset of a small two-member file past its first header
// and eight bytes,
// and at (and around) the tar header boundaries of a .tgz. Kept is the data
// of the members the cut leaves whole, or for the .tgz the tar up to the
// boundary, whose entries are whole.
inline std::vector<TCase> Cuts(const std::string& Dir) {
  std::vector<TCase> Cases;
  const TMade Two = Read(Dir, "two"), Tgz = Read(Dir, "tgz");
  EXPECT_EQ(Two.Ends.size(), 2u);
  if (Two.Ends.size() != 2 || Tgz.Ends.size() != 1) return Cases;
  const std::vector<uint8_t> TwoWhole = Concat(Two.Data, 2);
  // Shorter, the file cannot hold the first header and a trailer: the
  // header is reported unreadable (25236, "...unexpected end of file").
  for (size_t Keep = Two.DataStart[0] + 8; Keep < Two.File.size(); ++Keep) {
    // Cut there, the file is a whole one-member file.
    if (Keep == Two.Ends[0]) continue;
    TCase C;
    C.Label = "two members cut at " + std::to_string(Keep);
    C.File.assign(Two.File.begin(), Two.File.begin() + long(Keep));
    C.Cut = true;
    C.Whole = TwoWhole;
    C.Kept = Keep > Two.Ends[0] ? Two.Data[0] : std::vector<uint8_t>();
    Cases.push_back(std::move(C));
  }
  const std::vector<uint8_t> Offsets = morvtest::ReadFile(Dir + "/tgz.cuts");
  std::string Text(Offsets.begin(), Offsets.end());
  size_t At = 0, Packed = 0, Unpacked = 0;
  int Used = 0;
  while (sscanf(Text.c_str() + At, "%zu %zu\n%n", &Packed, &Unpacked, &Used) == 2) {
    At += size_t(Used);
    for (const size_t Keep : {Packed - 1, Packed, Packed + 1}) {
      TCase C;
      C.Label = "tgz cut at " + std::to_string(Keep) + " (tar " + std::to_string(Unpacked) + ")";
      C.File.assign(Tgz.File.begin(), Tgz.File.begin() + long(Keep));
      C.Cut = true;
      C.Whole = Tgz.Data[0];
      C.Kept.assign(C.Whole.begin(), C.Whole.begin() + long(Unpacked));
      Cases.push_back(std::move(C));
    }
  }
  return Cases;
}

}  // namespace gzipcases

namespace gzipcases {

// What a path must do with a file: take it whole without a word, take it
// whole and warn once of the bytes after its data, or refuse it.
enum TTake { tkWhole, tkWarned, tkRefused };

struct TEdge {
  std::string Label;
  std::vector<uint8_t> File;
  TTake Take = tkWhole;
  int Code = 0;          // what refuses it: 25166 cut, 25328 reserved flags, 25290 encrypted
  bool HeaderCut = false;  // the cut falls inside a header
  bool NoEntry = false;    // the lister lists nothing: its header cannot be read
  bool Tgz = false;
  bool Later = false;      // refused: a further member, after whole data
  std::vector<uint8_t> Whole;  // the data (for a .tgz its tar)
};

// Sound .gz and .tgz files made by gzip, pigz and bsdtar (and tar piped
// through both), each as it is and with what peers leave or add after the
// data: zero padding (taken whole), other bytes (warned of), a lone first
// byte of a further member (a cut). Then gzip's file cut at every offset of
// its header and of its first data bytes, and its flag byte with reserved
// bits set, with the encryption bit, and damaged to 0xFF. Last, two-member
// files whose second member gzip refuses too (reserved flags, a header CRC
// that fails), and a gzip member followed by a compress (.Z) one, which
// gzip reads as one more member.
inline std::vector<TEdge> Edges(const std::string& Dir) {
  std::string Out;
  const std::string Make =
      "cd " + Q(Dir) + " && rm -rf edges && mkdir -p edges/src && cd edges && seq 1 30000 > src/log.txt && "
      "seq 7 40000 | gzip -1 > src/r.bin && "
      "gzip -c src/log.txt > gzip.gz && cp src/log.txt gzip.gz.whole && "
      "pigz -c src/log.txt > pigz.gz && cp src/log.txt pigz.gz.whole && "
      "(cd src && bsdtar czf ../bsdtar.tgz log.txt r.bin) && gzip -dc bsdtar.tgz > bsdtar.tgz.whole && "
      "(cd src && tar cf - log.txt r.bin | gzip -9 > ../gzip.tgz) && gzip -dc gzip.tgz > gzip.tgz.whole && "
      "(cd src && tar cf - log.txt r.bin | pigz > ../pigz.tgz) && gzip -dc pigz.tgz > pigz.tgz.whole && "
      "seq 1 2000 > src/a.txt && seq 5 900 > src/b.txt && gzip -c src/a.txt > first.gz && "
      "gzip -n -c src/b.txt > second.gz && compress -c src/b.txt > second.Z && cat src/a.txt src/b.txt > ab.whole && "
      "cat first.gz second.Z > lzw.gz && gzip -dc lzw.gz | cmp - ab.whole";
  EXPECT_EQ(morvtest::RunPeer(Make, &Out), 0) << Out;
  std::vector<TEdge> Edges;
  const std::string At = Dir + "/edges/";
  const std::vector<std::pair<std::string, std::vector<uint8_t>>> Tails = {
      {"", {}},
      {"1 zero byte", std::vector<uint8_t>(1, 0)},
      {"2 zero bytes", std::vector<uint8_t>(2, 0)},
      {"512 zero bytes", std::vector<uint8_t>(512, 0)},
      {"10240 zero bytes", std::vector<uint8_t>(10240, 0)},
      {"text", {'g', 'a', 'r', 'b', 'a', 'g', 'e', '\n'}},
      {"one byte 0x01", {1}},
      {"zeros then a byte", {0, 0, 0, 0, 7}},
      {"0x1F 0x00", {0x1F, 0, 'x', 'y'}},
      {"a lone 0x1F", {0x1F}},
  };
  for (const char* Name : {"gzip.gz", "pigz.gz", "bsdtar.tgz", "gzip.tgz", "pigz.tgz"}) {
    const std::vector<uint8_t> Sound = morvtest::ReadFile(At + Name);
    const std::vector<uint8_t> Whole = morvtest::ReadFile(At + Name + ".whole");
    EXPECT_GT(Sound.size(), 100u) << Name;
    EXPECT_GT(Whole.size(), 1000u) << Name;
    for (const auto& [Label, Tail] : Tails) {
      TEdge E;
      E.Label = std::string(Name) + (Label.empty() ? "" : " + " + Label);
      E.File = Sound;
      E.File.insert(E.File.end(), Tail.begin(), Tail.end());
      E.Tgz = std::string(Name).find(".tgz") != std::string::npos;
      E.Whole = Whole;
      const bool Zeros = std::all_of(Tail.begin(), Tail.end(), [](uint8_t B) { return B == 0; });
      E.Take = Zeros ? tkWhole : tkWarned;
      if (Label == "a lone 0x1F") {
        E.Take = tkRefused;
        E.Code = 25166;
        E.HeaderCut = true;
      }
      Edges.push_back(std::move(E));
    }
  }
  // gzip's file stores the name "log.txt": its data starts after its NUL.
  const std::vector<uint8_t> Gz = morvtest::ReadFile(At + "gzip.gz");
  const std::vector<uint8_t> Log = morvtest::ReadFile(At + "gzip.gz.whole");
  EXPECT_EQ(Gz.size() > 3 ? Gz[3] : 0, 0x08);
  const size_t DataStart = 10 + std::string("log.txt").size() + 1;
  for (size_t Keep = 1; Keep < DataStart + 8 && Keep < Gz.size(); ++Keep) {
    TEdge E;
    E.Label = "gzip.gz cut at " + std::to_string(Keep);
    E.File.assign(Gz.begin(), Gz.begin() + long(Keep));
    E.Take = tkRefused;
    E.Code = 25166;
    E.HeaderCut = Keep < DataStart;
    E.NoEntry = true;
    E.Whole = Log;
    Edges.push_back(std::move(E));
  }
  for (const uint8_t Flags : {0x08 | 0x20, 0x08 | 0x40, 0x08 | 0x80, 0x08 | 0xC0, 0xFF}) {
    TEdge E;
    E.Label = "gzip.gz with flags " + std::to_string(Flags);
    E.File = Gz;
    E.File[3] = Flags;
    E.Take = tkRefused;
    E.Code = Flags == (0x08 | 0x20) ? 25290 : 25328;
    E.NoEntry = E.Code == 25328;
    E.Whole = Log;
    Edges.push_back(std::move(E));
  }
  const std::vector<uint8_t> First = morvtest::ReadFile(At + "first.gz"), Second = morvtest::ReadFile(At + "second.gz");
  const std::vector<uint8_t> Both = morvtest::ReadFile(At + "ab.whole");
  EXPECT_GT(Second.size(), 12u);
  for (const uint8_t Flag : {uint8_t(0x40), uint8_t(0x02)}) {
    TEdge E;
    E.Label = Flag == 0x02 ? "second member's header CRC fails" : "second member with reserved flags";
    E.File = First;
    E.File.insert(E.File.end(), Second.begin(), Second.end());
    // Set, the header CRC is read from the first two bytes of the data.
    E.File[First.size() + 3] |= Flag;
    E.Take = tkRefused;
    E.Code = Flag == 0x02 ? 25237 : 25328;
    E.Later = true;
    E.Whole = Both;
    Edges.push_back(std::move(E));
  }
  TEdge Lzw;
  Lzw.Label = "gzip member then compress member";
  Lzw.File = morvtest::ReadFile(At + "lzw.gz");
  Lzw.Whole = Both;
  Edges.push_back(std::move(Lzw));
  return Edges;
}

}  // namespace gzipcases
