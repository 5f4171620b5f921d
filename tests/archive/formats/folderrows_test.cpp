// What a choice of rows extracts from each reader format: a folder row takes
// every file below it (its sub-folders too) and nothing beside it, a file
// row its own file, a typed mask what it matches, "*.*" everything; each
// file written holds exactly the bytes that went into the archive. The
// archives are made by the peers where one writes the format here (tar,
// jlha, arj, arc, gcab, gzip, Python's zipfile), by our BH writer, and by
// the test's ZOO builder.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "archive/core/arcutil.h"
#include "archive/formats/arc/unarc.h"
#include "archive/formats/arj/unarj.h"
#include "archive/formats/bh/bhwriter.h"
#include "archive/formats/bh/unbh.h"
#include "archive/formats/gzip/ungzip.h"
#include "archive/formats/lha/unlha.h"
#include "archive/formats/tar/untar.h"
#include "archive/formats/zip/unzip.h"
#include "archive/formats/zoo/unzoo.h"
#ifdef _WIN32
#include "archive/formats/cab/uncab.h"
#endif
#include "framework/core/classes.h"
#include "framework/core/sysutils.h"
#include "tests/archive/formats/unzip_util.h"
#include "tests/archive/formats/zoo_util.h"
#include "tests/support/testsupport.h"

using morvtest::Join;

namespace {

using TNames = std::vector<std::string>;

// The i-th file's bytes; the generator script makes the same.
std::vector<uint8_t> DataOf(size_t i) {
  std::vector<uint8_t> D(900 + 613 * i);
  uint32_t X = uint32_t(i + 1) * 2654435761u;
  for (size_t j = 0; j < D.size(); ++j) {
    X = (X * 1103515245u + 12345u) & 0x7FFFFFFFu;
    // Text-like runs and noise, so that the packers use their codes.
    D[j] = (j / 64) % 2 ? uint8_t(X >> 16) : uint8_t('a' + (j * 7 + i) % 26);
  }
  return D;
}

// Writes src/ (the files under their real names, UTF-8) and raw/ (the same
// files under the bytes the archive stores: code page 437 for Oem), then
// every archive of Formats made by its peer from raw/, in the order of
// Names.
constexpr const char* kGenerator = R"PY(
import json, os, shutil, subprocess, sys, zipfile
work = sys.argv[1]
spec = json.load(open(os.path.join(work, 'spec.json'), encoding='utf-8'))
names, oem, formats = spec['names'], spec['oem'], spec['formats']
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
    out = os.path.join(work, 't.' + f)
    if os.path.exists(out): os.remove(out)
    if f == 'tar': run('tar', 'cf', out, *args)
    elif f == 'tgz': run('tar', 'czf', out, *args)
    elif f == 'lzh': run('lha', 'a', out, *args)
    elif f == 'arj': run('arj', 'a', '-y', out, *args)
    elif f == 'arc': run('arc', 'a', '../t.arc', *args)  # arc takes the first dot of a path for its extension
    elif f == 'cab': run('gcab', '-c', out, *args)
    elif f == 'gz':
        with open(out, 'wb') as g: subprocess.run(['gzip', '-c', args[0]], cwd=raw, check=True, stdout=g)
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

// One choice of rows: the FileSpec lines and the files they take.
struct TChoice {
  const char* What;
  std::vector<std::string> Lines;
  TNames Takes;
};

// A set of names of one kind, with the choices made on them.
struct TNameSet {
  const char* What;
  TNames Names;
  bool Oem;
  std::vector<TChoice> Choices;
};

std::string Row(const std::string& Utf8Name) { return RealNameSpec(Utf8Name); }

// Folder "D" holds a file and a sub-folder with a file; "e" beside it.
TNameSet Tree(const char* What, const std::string& D, const std::string& X, bool Oem) {
  const std::string Top = "top.txt", InD = D + "/" + X, Deep = D + "/sub/y.bin", InE = "e/z.txt";
  return {What,
          {Top, InD, Deep, InE},
          Oem,
          {{"a file row", {Row(InD)}, {InD}},
           {"a folder row with a sub-folder", {Row(D + "\\")}, {InD, Deep}},
           {"a folder row and a file row", {Row(D + "\\"), Row(Top)}, {Top, InD, Deep}},
           {"a typed mask matching one folder", {"e\\*"}, {InE}},
           {"all", {"*.*"}, {Top, InD, Deep, InE}}}};
}

// Twins by letter case are two entries: a row takes its own, never its
// twin (masks fold case, and on Windows twins are one file: rows only).
TNameSet CaseTwins() {
  return {"case twins",
          {"top.txt", "d/x.txt", "d/sub/y.bin", "D/X.TXT", "TOP.TXT"},
          false,
          {{"a file row", {Row("d/x.txt")}, {"d/x.txt"}},
           {"a folder row with a sub-folder", {Row("d\\")}, {"d/x.txt", "d/sub/y.bin"}},
           {"a folder row and a file row", {Row("D\\"), Row("top.txt")}, {"top.txt", "D/X.TXT"}}}};
}

// The names of Oem() as code page 437 stores them.
std::string OemBytes(std::string Name) {
  for (const auto& [Utf8, Oem] : {std::pair<std::string, std::string>{"\xE2\x95\x94", "\xC9"}, {"\xE2\x95\x97", "\xBB"}})
    for (size_t At; (At = Name.find(Utf8)) != std::string::npos;) Name.replace(At, Utf8.size(), Oem);
  return Name;
}

TNameSet Ascii() { return Tree("ASCII", "d", "x.txt", false); }
TNameSet Oem() { return Tree("OEM beyond ANSI", "d\xE2\x95\x94", "x\xE2\x95\x97.txt", true); }  // d╔, x╗
TNameSet Utf8() { return Tree("UTF-8", "d\xD0\x96", "x\xD0\x96.txt", false); }                 // dЖ, xЖ

// ARC keeps no folders.
TNameSet Flat() {
  return {"ASCII, no folders",
          {"top.txt", "x.txt", "y.bin", "z.txt"},
          false,
          {{"a file row", {Row("x.txt")}, {"x.txt"}},
           {"two file rows", {Row("y.bin"), Row("top.txt")}, {"top.txt", "y.bin"}},
           {"a typed mask", {"*.bin"}, {"y.bin"}},
           {"all", {"*.*"}, {"top.txt", "x.txt", "y.bin", "z.txt"}}}};
}

// A gzip file holds one file: its row and "*.*" take it.
TNameSet Single() {
  return {"one file", {"top.txt"}, false, {{"its row", {Row("top.txt")}, {"top.txt"}}, {"all", {"*.*"}, {"top.txt"}}}};
}

struct TFormat {
  const char* Ext;
  std::function<TUnBase*(TComponent*)> Make;
  std::vector<TNameSet> Sets;
  // Made here rather than by a peer.
  std::function<void(const std::string& Work, const TNameSet&, const std::string& Archive)> Build = nullptr;
  // A file the run writes beside the chosen ones (the tar a .tgz holds).
  std::string Beside = {};
};

template <class T>
std::function<TUnBase*(TComponent*)> Reader() {
  return [](TComponent* Owner) -> TUnBase* { return new T(Owner); };
}

std::vector<TFormat> Formats() {
  std::vector<TFormat> F;
  F.push_back({"tar", Reader<TUnTAR>(), {Ascii(), CaseTwins(), Oem(), Utf8()}});
  F.push_back({"tgz",
               [](TComponent* Owner) -> TUnBase* {
                 auto* G = new TUnGZIP(Owner);
                 G->SetUnTar(new TUnTAR(G));
                 return G;
               },
               {Ascii(), Utf8()},
               nullptr,
               "t"});
  F.push_back({"lzh", Reader<TUnLHA>(), {Ascii(), CaseTwins()}});
  F.push_back({"arj", Reader<TUnARJ>(), {Ascii(), CaseTwins(), Oem()}});
  F.push_back({"arc", Reader<TUnARC>(), {Flat()}});
  F.push_back({"zip", Reader<TUnZIP>(), {Ascii(), CaseTwins(), Oem(), Utf8()}});
  F.push_back({"gz", Reader<TUnGZIP>(), {Single()}});
  F.push_back({"zoo", Reader<TUnZOO>(), {Ascii(), CaseTwins(), Oem()},
               [](const std::string&, const TNameSet& S, const std::string& Archive) {
                 std::vector<zootest::TZooMember> M;
                 for (size_t i = 0; i < S.Names.size(); ++i) {
                   M.push_back({S.Oem ? OemBytes(S.Names[i]) : S.Names[i], DataOf(i)});
                 }
                 morvtest::WriteFile(Archive, zootest::BuildZooArchive(M));
               }});
  F.push_back({"bh", Reader<TUnBH>(), {Ascii()},
               [](const std::string& Work, const TNameSet&, const std::string& Archive) {
                 TBh W(nullptr);
                 W.SetTempDir(Work);
                 W.SetArchiveFile(Archive);
                 W.RecurseDirs = true;
                 W.SetDefaultDir(Join(Work, "src"));
                 TStringList L;
                 L.Add(Join(Join(Work, "src"), "*.*"));
                 W.SetFileSpec(&L);
                 EXPECT_EQ(W.Compress(), 4);
               }});
#ifdef _WIN32
  F.push_back({"cab", Reader<TUnCAB>(), {Ascii(), CaseTwins()}});
#endif
  return F;
}

std::string Q(const std::string& S) { return "'" + S + "'"; }

std::string Json(const TNames& Names) {
  std::string J = "[";
  for (const std::string& N : Names) J += (J.size() > 1 ? ", \"" : "\"") + N + "\"";
  return J + "]";
}

TEST(FolderRows, EveryReaderWritesExactlyTheChosenFiles) {
#ifdef _WIN32
  if (!morvtest::HavePeer("gcab")) GTEST_SKIP() << "gcab missing";
#endif
  for (const char* Peer : {"tar", "gzip", "lha", "arj", "arc", "python3"})
    if (!morvtest::HavePeer(Peer)) GTEST_SKIP() << Peer << " missing";
  const std::string Root = morvtest::TempDir();
  int Run = 0;
  for (const TFormat& F : Formats()) {
    for (const TNameSet& S : F.Sets) {
      SCOPED_TRACE(std::string(F.Ext) + ", " + S.What);
      const std::string Work = Join(Root, std::to_string(++Run));
      ForceDirectories(Work);
      morvtest::WriteFile(Join(Work, "spec.json"), "{\"names\": " + Json(S.Names) + ", \"oem\": " +
                                                       (S.Oem ? "true" : "false") + ", \"formats\": [" +
                                                       (F.Build ? "" : "\"" + std::string(F.Ext) + "\"") + "]}");
      morvtest::WriteFile(Join(Work, "gen.py"), kGenerator);
      std::string Said;
      ASSERT_EQ(morvtest::RunPeer("python3 " + Q(morvtest::HostPath(Join(Work, "gen.py"))) + " " +
                                      Q(morvtest::HostPath(Work)),
                                  &Said),
                0)
          << Said;
      const std::string Archive = Join(Work, std::string("t.") + F.Ext);
      if (F.Build) F.Build(Work, S, Archive);
      int Out = 0;
      for (const TChoice& C : S.Choices) {
        SCOPED_TRACE(C.What);
        const std::string Dir = Join(Work, "out" + std::to_string(++Out));
        TComponent Owner(nullptr);
        TUnBase* U = F.Make(&Owner);
        unziptest::TRunLog Log;
        Log.Attach(*U);
        U->SetArchiveFile(Archive);
        U->SetExtractDir(Dir);
        TStringList Lines;
        for (const std::string& L : C.Lines) Lines.Add(L);
        U->SetFileSpec(&Lines);
        const int Written = U->Extract();
        EXPECT_TRUE(Log.Errors.empty()) << Log.Errors.front().Code << " " << Log.Errors.front().FN;
        std::set<std::string> Want(C.Takes.begin(), C.Takes.end());
        // The gzip reader counts the one file it unpacks.
        EXPECT_EQ(Written, F.Beside.empty() ? int(Want.size()) : 1);
        if (!F.Beside.empty()) Want.insert(F.Beside);
        EXPECT_EQ(unziptest::FilesBelow(Dir), Want);
        std::string Cmp = "cd " + Q(morvtest::HostPath(Work)) + " && true";
        for (const std::string& N : C.Takes)
          Cmp += " && cmp " + Q("src/" + N) + " " + Q(morvtest::HostPath(Dir) + "/" + N);
        EXPECT_EQ(morvtest::RunPeer(Cmp, &Said), 0) << Said;
      }
    }
  }
}

}  // namespace
