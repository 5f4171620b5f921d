// .tgz files cut short or damaged at chosen places, beside the sound one
// they come from, for the tests of what a reader keeps of them.
#pragma once
#include <string>
#include <vector>

namespace morvtest {

// One .tgz made by MakeCutTgzSet: its file name, the entries it holds whole
// (byte-exact copies of src/<name>), and whether it is cut (else damaged).
struct TCutTgz {
  const char* File;
  std::vector<std::string> Whole;
  bool Cut;
  // The entry the cut falls in, listed though not whole ("" when none).
  const char* CutEntry;
};

// src/f0.bin .. src/f5.bin (incompressible, of known bytes) and the files of
// CutTgzSet, made in the host folder Host. The gzip data is flushed at every
// tar header, so that a cut there leaves a TAR that ends on a header's
// boundary, as a gzip file cut there by chance does.
inline std::string CutTgzScript(const std::string& Host) {
  return "cd '" + Host + "' && mkdir -p src && python3 - <<'EOF'\n" R"PY(import io, random, struct, tarfile, zlib
random.seed(11)
names = ['f%d.bin' % i for i in range(6)]
for i, n in enumerate(names):
    open('src/' + n, 'wb').write(random.randbytes(15000 + 3000 * i))
buf = io.BytesIO()
with tarfile.open(fileobj=buf, mode='w', format=tarfile.USTAR_FORMAT) as t:
    for n in names:
        info = t.gettarinfo('src/' + n, arcname=n)
        info.uid = info.gid = 0
        info.uname = info.gname = ''
        with open('src/' + n, 'rb') as f:
            t.addfile(info, f)
tar = buf.getvalue()
with tarfile.open(fileobj=io.BytesIO(tar)) as t:
    members = t.getmembers()
# Where each member's header starts, and where the last one's data ends.
bounds = [m.offset for m in members[1:]] + [members[-1].offset_data + (members[-1].size + 511) // 512 * 512]
co = zlib.compressobj(6, zlib.DEFLATED, -15)
data, pos, cuts = b'', 0, []
for b in bounds:
    data += co.compress(tar[pos:b]) + co.flush(zlib.Z_FULL_FLUSH)
    pos = b
    cuts.append(10 + len(data))
data += co.compress(tar[pos:]) + co.flush()
head = b'\x1f\x8b\x08\x00' + struct.pack('<I', 1262304000) + b'\x00\x03'
whole = head + data + struct.pack('<II', zlib.crc32(tar), len(tar) & 0xFFFFFFFF)
def put(name, d):
    open(name, 'wb').write(d)
put('whole.tgz', whole)
put('cut_header.tgz', whole[:cuts[2]])
put('cut_data.tgz', whole[:(cuts[3] + cuts[4]) // 2])
put('cut_end.tgz', whole[:cuts[5]])
put('cut_trailer.tgz', whole[:-4])
def flip(at):
    d = bytearray(whole)
    d[at] ^= 0x55
    return bytes(d)
put('damaged_data.tgz', flip((cuts[1] + cuts[2]) // 2))
put('damaged_crc.tgz', flip(len(whole) - 7))
put('damaged_size.tgz', flip(len(whole) - 4))
)PY" "EOF";
}

inline std::vector<TCutTgz> CutTgzSet() {
  const std::vector<std::string> all = {"f0.bin", "f1.bin", "f2.bin", "f3.bin", "f4.bin", "f5.bin"};
  return {
      {"cut_header.tgz", {"f0.bin", "f1.bin", "f2.bin"}, true, ""},
      {"cut_data.tgz", {"f0.bin", "f1.bin", "f2.bin", "f3.bin"}, true, "f4.bin"},
      {"cut_end.tgz", all, true, ""},
      {"cut_trailer.tgz", all, true, ""},
      {"damaged_data.tgz", {}, false, ""},
      {"damaged_crc.tgz", {}, false, ""},
      {"damaged_size.tgz", {}, false, ""},
  };
}

}  // namespace morvtest
