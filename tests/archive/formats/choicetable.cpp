/*
 * Sets up and judges the archives the choice-table tests run on. MakeArchives writes a job file
 * and a Python generator into Work, and the generator has peer tools pack the same names and the
 * same bytes that DataOf gives. PeerView and FilesView write small Python viewers and turn their
 * output into sorted verdict lines. KeptView, Taken, Left and Except build the lines and lists a
 * test expects to compare against. The helpers share Work's src/, raw/ and new/ folders, so
 * MakeNewFile must run before a viewer can judge any entry "new", and ForEachZip drives every name
 * set through one callback.
 */
#include "tests/archive/formats/choicetable.h"

#include <algorithm>
#include <sstream>
#include <utility>

#include "archive/core/arcutil.h"
#include "archive/formats/bh/bhwriter.h"
#include "framework/core/classes.h"
#include "framework/core/sysutils.h"
#include "tests/support/testsupport.h"

using morvtest::HostPath;
using morvtest::Join;

namespace choicetable {

namespace {

// Writes src/ and raw/, then every archive of the asked formats made by
// its peer from raw/, in the order of the names.
constexpr const char* kGenerator = R"PY(
import json, os, shutil, subprocess, sys, zipfile
work = sys.argv[1]
job = json.load(open(os.path.join(work, 'job.json'), encoding='utf-8'))
names, oem, formats = job['names'], job['oem'], job['formats']
def data(i):
    out = bytearray(900 + 613 * i)
    x = ((i + 1) * 2654435761) & 0xFFFFFFFF
    for j in range(len(out)):
        x = (x * 1103515245 + 12345) & 0x7FFFFFFF
        out[j] = (x >> 16) & 255 if (j // 64) % 2 else ord('a') + (j * 7 + i) % 26
    return bytes(out)
def stored(n):
    return n.encode('cp437') if oem else n.encode('utf-8')
for top in ('src', 'raw'):
    shutil.rmtree(os.path.join(work, top), ignore_errors=True)
for i, n in enumerate(names):
    for top, name in (('src', n.encode('utf-8')), ('raw', stored(n))):
        path = os.path.join(work.encode(), top.encode(), name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        open(path, 'wb').write(data(i))
raw = os.path.join(work, 'raw')
args = [stored(n) for n in names]
def run(*cmd):
    subprocess.run(list(cmd), cwd=raw, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
for f in formats:
    out = os.path.join(work, 'infozip.zip' if f == 'infozip' else 't.' + f)
    if os.path.exists(out): os.remove(out)
    if f == 'tar': run('tar', 'cf', out, *args)
    elif f == 'tgz': run('tar', 'czf', out, *args)
    elif f == 'lzh': run('lha', 'a', out, *args)
    elif f == 'arj': run('arj', 'a', '-y', out, *args)
    elif f == 'arc': run('arc', 'a', '../t.arc', *args)  # arc takes the first dot of a path for its extension
    elif f == 'cab': run('gcab', '-c', out, *args)
    elif f == 'gz':
        with open(out, 'wb') as g: subprocess.run(['gzip', '-c', args[0]], cwd=raw, check=True, stdout=g)
    elif f == 'infozip':
        tops = []
        for a in args:
            t = a.split(b'/')[0]
            if t not in tops: tops.append(t)
        run('zip', '-q', '-r', out, *tops)
    elif f == 'zip':
        # zipfile marks every name beyond ASCII as UTF-8; an OEM name is
        # written under an ASCII stand-in of its length and put in after.
        z = zipfile.ZipFile(out, 'w', zipfile.ZIP_DEFLATED)
        swap = []
        for i, n in enumerate(names):
            name = n
            if oem and not n.isascii():
                name = ''.join(c if c.isascii() else chr(0x40 + i) for c in n)
                swap.append((name.encode(), n.encode('cp437')))
            z.writestr(name, data(i))
        z.close()
        b = open(out, 'rb').read()
        for a, c in swap: b = b.replace(a, c)
        open(out, 'wb').write(b)
)PY";

// Python's zipfile reading a Zip a run made, against the one it was made from.
constexpr const char* kViewer = R"PY(
import os, sys, zipfile
work, before, after = sys.argv[1:4]
def entries(path):
    z = zipfile.ZipFile(path)
    return z, [(i.filename.encode('utf-8' if i.flag_bits & 0x800 else 'cp437'), i) for i in z.infolist()]
_, old = entries(before)
old = dict(old)
z, new = entries(after)
lines = []
for raw, i in new:
    name = i.filename
    if name.endswith('/'):
        lines.append(name + '\t' + ('kept' if raw in old else 'a folder entry not in the archive before'))
        continue
    try:
        got = z.read(i)
    except Exception as e:
        lines.append(name + '\tunreadable: ' + str(e))
        continue
    fresh = os.path.join(work, 'new', name)
    if os.path.isfile(fresh):
        lines.append(name + '\t' + ('new' if got == open(fresh, 'rb').read() else 'other data than new/'))
        continue
    o = old.get(raw)
    if o is None:
        verdict = 'a stored name not in the archive before'
    elif (o.flag_bits, o.CRC, o.file_size, o.compress_type) != (i.flag_bits, i.CRC, i.file_size, i.compress_type):
        verdict = 'its header changed'
    else:
        src = os.path.join(work, 'src', name)
        verdict = 'kept' if os.path.isfile(src) and got == open(src, 'rb').read() else 'other data than src/'
    lines.append(name + '\t' + verdict)
sys.stdout.buffer.write(''.join(l + '\n' for l in sorted(lines)).encode('utf-8'))
)PY";

// The files a reader wrote, against src/ and new/.
constexpr const char* kFilesViewer = R"PY(
import os, sys
work, out, oem = sys.argv[1], sys.argv[2].encode(), sys.argv[3] == '1'
lines = []
for root, _, files in os.walk(out):
    for f in files:
        path = os.path.join(root, f)
        name = os.path.relpath(path, out).decode('cp437' if oem else 'utf-8', 'replace')
        got = open(path, 'rb').read()
        fresh = os.path.join(work, 'new', name)
        src = os.path.join(work, 'src', name)
        if os.path.isfile(fresh):
            verdict = 'new' if got == open(fresh, 'rb').read() else 'other data than new/'
        elif os.path.isfile(src):
            verdict = 'kept' if got == open(src, 'rb').read() else 'other data than src/'
        else:
            verdict = 'no file of that name in src/'
        lines.append(name + '\t' + verdict)
sys.stdout.buffer.write(''.join(l + '\n' for l in sorted(lines)).encode('utf-8'))
)PY";

// Quotes S for a POSIX shell: the string is wrapped in single quotes, and each inner quote closes
// the quoting, adds an escaped quote and reopens it, so it's becomes 'it'\''s'.
std::string Q(const std::string& S) {
  std::string R = "'";
  for (char C : S) R += C == '\'' ? std::string("'\\''") : std::string(1, C);
  return R + "'";
}

// Each name goes between quotes as it stands, with no escaping. Only the first element goes in
// without a comma, because J is then just "[" and its size is 1; {"a", "b"} gives ["a", "b"].
std::string Json(const TNames& Names) {
  std::string J = "[";
  for (const std::string& N : Names) J += (J.size() > 1 ? ", \"" : "\"") + N + "\"";
  return J + "]";
}

// The cast matters where char is signed, since bytes of 0x80 and above would otherwise compare as
// negative. An empty name counts as ASCII.
bool IsAscii(const std::string& Name) {
  return std::all_of(Name.begin(), Name.end(), [](char C) { return uint8_t(C) < 0x80; });
}

// Folder "D" holds a file and a sub-folder with a file; "e" beside it.
TNameSet Tree(const char* What, const std::string& D, const std::string& X, bool Oem) {
  // These are the four files of every tree, in the order the generator numbers them, so InD is
  // file 1 and gets DataOf(1).
  const std::string Top = "top.txt", InD = D + "/" + X, Deep = D + "/sub/y.bin", InE = "e/z.txt";
  // These are the folder entries each choice takes when the Zip is Info-ZIP's; "all" takes all
  // three.
  const std::string FD = D + "/", FSub = D + "/sub/", FE = "e/";
  return {What,
          {Top, InD, Deep, InE},
          Oem,
          {{"a file row", {Row(InD)}, {InD}},
           {"a folder row with a sub-folder", {Row(D + "\\")}, {InD, Deep}, {FD, FSub}},
           {"a folder row and a file row", {Row(D + "\\"), Row(Top)}, {Top, InD, Deep}, {FD, FSub}},
           {"a typed mask matching one folder", {"e\\*"}, {InE}, {FE}},
           {"all", {"*.*"}, {Top, InD, Deep, InE}, {FD, FSub, FE}}}};
}

}  // namespace

// This must match data(i) in kGenerator byte for byte. File i is 900 + 613*i bytes long, so i=0
// gives 900 and i=1 gives 1513. The seed's uint32_t product wraps modulo 2^32, just as the
// script's & 0xFFFFFFFF does.
std::vector<uint8_t> DataOf(size_t i) {
  std::vector<uint8_t> D(900 + 613 * i);
  uint32_t X = uint32_t(i + 1) * 2654435761u;
  for (size_t j = 0; j < D.size(); ++j) {
    // The 31-bit mask matches the script's & 0x7FFFFFFF. The uint8_t of X >> 16 equals the
    // script's & 255, and 64-byte blocks alternate between letters (even blocks) and noise (odd
    // blocks).
    X = (X * 1103515245u + 12345u) & 0x7FFFFFFFu;
    // Text-like runs and noise, so that the packers use their codes.
    D[j] = (j / 64) % 2 ? uint8_t(X >> 16) : uint8_t('a' + (j * 7 + i) % 26);
  }
  return D;
}

std::string Row(const std::string& Utf8Name) { return RealNameSpec(Utf8Name); }

TNameSet Ascii() { return Tree("ASCII", "d", "x.txt", false); }
// These names are held as UTF-8, and OemBytes turns them into the code page 437 bytes that raw/
// and the archives store.
TNameSet Oem() { return Tree("OEM beyond ANSI", "d\xE2\x95\x94", "x\xE2\x95\x97.txt", true); }  // d╔, x╗
TNameSet Utf8() { return Tree("UTF-8", "d\xD0\x96", "x\xD0\x96.txt", false); }                 // dЖ, xЖ

// Folders "d" and "D" differ only by case, so the third choice takes "D/X.TXT" and folder "D/" but
// nothing under "d/".
TNameSet CaseTwins() {
  return {"case twins",
          {"top.txt", "d/x.txt", "d/sub/y.bin", "D/X.TXT", "TOP.TXT"},
          false,
          {{"a file row", {Row("d/x.txt")}, {"d/x.txt"}},
           {"a folder row with a sub-folder", {Row("d\\")}, {"d/x.txt", "d/sub/y.bin"}, {"d/", "d/sub/"}},
           {"a folder row and a file row", {Row("D\\"), Row("top.txt")}, {"top.txt", "D/X.TXT"}, {"D/"}}}};
}

// Only the two sequences used by Oem() are mapped, and any other byte is left as it is. The search
// restarts from the front after each swap, which ends because a one-byte replacement can never
// hold a three-byte pattern.
std::string OemBytes(std::string Name) {
  for (const auto& [Utf8, Oem] : {std::pair<std::string, std::string>{"\xE2\x95\x94", "\xC9"}, {"\xE2\x95\x97", "\xBB"}})
    for (size_t At; (At = Name.find(Utf8)) != std::string::npos;) Name.replace(At, Utf8.size(), Oem);
  return Name;
}

bool MakeArchives(const std::string& Work, const TNameSet& Set, const std::vector<std::string>& Formats,
                  std::string* Said) {
  // Work must exist before job.json and gen.py can be written into it.
  ForceDirectories(Work);
  morvtest::WriteFile(Join(Work, "job.json"), "{\"names\": " + Json(Set.Names) + ", \"oem\": " +
                                                   (Set.Oem ? "true" : "false") + ", \"formats\": " + Json(Formats) +
                                                   "}");
  morvtest::WriteFile(Join(Work, "gen.py"), kGenerator);
  // True only when the peer exits with 0; otherwise Said holds what the peer printed.
  return morvtest::RunPeer("python3 " + Q(HostPath(Join(Work, "gen.py"))) + " " + Q(HostPath(Work)), Said) == 0;
}

bool SameAsSources(const std::string& Work, const std::string& Dir, const TNames& Names, std::string* Said) {
  // The chain starts with "true" so that each name can append " && cmp …". It stops at the first
  // difference, so Said shows only that pair. With no names it checks nothing and succeeds.
  std::string Cmp = "cd " + Q(HostPath(Work)) + " && true";
  for (const std::string& N : Names) Cmp += " && cmp " + Q("src/" + N) + " " + Q(HostPath(Dir) + "/" + N);
  return morvtest::RunPeer(Cmp, Said) == 0;
}

std::vector<std::string> PeerView(const std::string& Work, const std::string& Before, const std::string& After) {
  morvtest::WriteFile(Join(Work, "view.py"), kViewer);
  std::string Out;
  const int Rc = morvtest::RunPeer("python3 " + Q(HostPath(Join(Work, "view.py"))) + " " + Q(HostPath(Work)) + " " +
                                       Q(HostPath(Before)) + " " + Q(HostPath(After)),
                                   &Out);
  std::vector<std::string> Lines;
  // A failed peer gives a single line, so any comparison with an expected view fails and shows the
  // peer's output.
  if (Rc != 0) return {"the peer failed: " + Out};
  std::istringstream In(Out);
  for (std::string L; std::getline(In, L);) Lines.push_back(L);
  // Sorting again in C++ gives the byte order that KeptView's sort uses, so the two vectors
  // compare line by line.
  std::sort(Lines.begin(), Lines.end());
  return Lines;
}

// A name is "new" when New holds it, else "kept". Names in New that Names lacks give no line.
std::vector<std::string> KeptView(const TNames& Names, const TNames& New) {
  std::vector<std::string> Lines;
  for (const std::string& N : Names)
    Lines.push_back(N + "\t" + (std::find(New.begin(), New.end(), N) != New.end() ? "new" : "kept"));
  std::sort(Lines.begin(), Lines.end());
  return Lines;
}

// Each prefix up to a slash is added once, in the order first seen, so "d/sub/y.bin" gives "d/"
// and then "d/sub/".
TNames FoldersOf(const TNames& Names) {
  TNames F;
  for (const std::string& N : Names)
    for (size_t At = N.find('/'); At != std::string::npos; At = N.find('/', At + 1))
      if (std::find(F.begin(), F.end(), N.substr(0, At + 1)) == F.end()) F.push_back(N.substr(0, At + 1));
  return F;
}

// Folder entries count only for Info-ZIP's archive, since the generator's zipfile branch writes
// only files.
TNames Taken(const TZipCase& Z, const TChoice& C) {
  TNames T = C.Takes;
  if (Z.InfoZip) T.insert(T.end(), C.Folders.begin(), C.Folders.end());
  return T;
}

TNames Left(const TZipCase& Z, const TChoice& C) { return Except(Z.Entries, Taken(Z, C)); }

// Each element of All costs a linear search of Taken, and duplicates in All are kept.
TNames Except(const TNames& All, const TNames& Taken) {
  TNames L;
  for (const std::string& E : All)
    if (std::find(Taken.begin(), Taken.end(), E) == Taken.end()) L.push_back(E);
  return L;
}

void MakeBh(const std::string& Work, const std::string& Archive) {
  TBh W(nullptr);
  W.SetTempDir(Work);
  W.SetArchiveFile(Archive);
  W.RecurseDirs = true;
  W.SetDefaultDir(Join(Work, "src"));
  TStringList L;
  L.Add(Join(Join(Work, "src"), "*.*"));
  W.SetFileSpec(&L);
  EXPECT_EQ(W.Compress(), 4);
}

// Only four extensions have a reader; any other sets Said and returns false without running a
// command.
bool PeerExtract(const std::string& Ext, const std::string& Archive, const std::string& Dir, std::string* Said) {
  ForceDirectories(Dir);
  const std::string A = Q(HostPath(Archive)), D = Q(HostPath(Dir));
  std::string Cmd;
  if (Ext == "tar") Cmd = "tar xf " + A + " -C " + D;
  else if (Ext == "tgz") Cmd = "tar xzf " + A + " -C " + D;
  else if (Ext == "lzh") Cmd = "cd " + D + " && lha xq " + A;  // jlha: lhasa folds level-0 names to lower case
  else if (Ext == "cab") Cmd = "cabextract -q -d " + D + " " + A;
  else {
    *Said = "no peer reads ." + Ext;
    return false;
  }
  return morvtest::RunPeer(Cmd, Said) == 0;
}

std::vector<std::string> FilesView(const std::string& Work, const std::string& Dir, bool Oem) {
  morvtest::WriteFile(Join(Work, "files.py"), kFilesViewer);
  std::string Out;
  const int Rc = morvtest::RunPeer("python3 " + Q(HostPath(Join(Work, "files.py"))) + " " + Q(HostPath(Work)) + " " +
                                       Q(HostPath(Dir)) + (Oem ? " 1" : " 0"),
                                   &Out);
  if (Rc != 0) return {"the viewer failed: " + Out};
  std::vector<std::string> Lines;
  std::istringstream In(Out);
  for (std::string L; std::getline(In, L);) Lines.push_back(L);
  std::sort(Lines.begin(), Lines.end());
  return Lines;
}

void ForEachZip(const std::string& Root, morvtest::TMissingPeers& Missing,
                const std::function<void(const TZipCase&)>& Run) {
  // Without python3 no archive can be made, so no case runs and Run is never called.
  if (!Missing.Have("python3")) return;
  const bool InfoZip = Missing.Have("zip");
  int Made = 0;
  for (const TNameSet& S : {Ascii(), CaseTwins(), Oem(), Utf8()}) {
    TNames Formats = {"zip"};
    // Info-ZIP stores the bytes the file system holds, unflagged, which
    // readers take for code page 437: only ASCII names keep their meaning.
    if (InfoZip && std::all_of(S.Names.begin(), S.Names.end(), IsAscii)) Formats.push_back("infozip");
    // Each set gets its own folder (zips1 to zips4), so one set's archives and src/ never
    // overwrite another's.
    const std::string Work = Join(Root, "zips" + std::to_string(++Made));
    std::string Said;
    // A failed generator marks the test failed and moves on to the next set.
    if (!MakeArchives(Work, S, Formats, &Said)) {
      ADD_FAILURE() << S.What << ": " << Said;
      continue;
    }
    for (const std::string& F : Formats) {
      SCOPED_TRACE(std::string(S.What) + ", made by " + (F == "zip" ? "Python's zipfile" : "Info-ZIP's zip"));
      // Fields in order are Work, Archive, Set, InfoZip and Entries. Set points into the loop's
      // list of sets, so Run must not keep Z after it returns.
      TZipCase Z{Work, Join(Work, F == "zip" ? "t.zip" : "infozip.zip"), &S, F == "infozip", S.Names};
      if (Z.InfoZip) {
        // Info-ZIP's zip -r also stores each folder, so its entries list the folders after the
        // files.
        const TNames Folders = FoldersOf(S.Names);
        Z.Entries.insert(Z.Entries.end(), Folders.begin(), Folders.end());
      }
      Run(Z);
    }
  }
}

// Keeps, in order, the names whose bytes are all below 0x80.
TNames AddableNames(const TNameSet& Set) {
  TNames A;
  for (const std::string& N : Set.Names)
    if (IsAscii(N)) A.push_back(N);
  return A;
}

bool MakeNewFile(const std::string& Work, const std::string& Name, std::string* Said) {
  const size_t Slash = Name.rfind('/');
  // The file's folder below new/ comes from the part before the last slash: "d/x.txt" gives
  // "new/d" and "top.txt" gives "new".
  const std::string Folder = Slash == std::string::npos ? "new" : "new/" + Name.substr(0, Slash);
  // new/ is cleared first, so it only ever holds one file. Name is printf's argument, not its
  // format, so a % in a name is written as it stands.
  return morvtest::RunPeer("cd " + Q(HostPath(Work)) + " && rm -rf new && mkdir -p " + Q(Folder) +
                               " && printf 'the new %s, not the old one' " + Q(Name) + " > " + Q("new/" + Name),
                           Said) == 0;
}

}  // namespace choicetable
