/*
 * Exercises TArcLister, which walks an archive's headers and reports each entry through events,
 * across many archive types. Most tests call List, which wires every event into a ListRun record,
 * runs Activate and returns what was seen; ListCut and AcceptVolumes add handlers through List's
 * setup hook. Archives come from three sources. Some are built byte by byte here (RAR, gzip, Zip
 * local headers, HA, MsGZ). Others are made by command-line tools in the ListerPeer fixture and
 * checked against Python's zipfile, tarfile and zlib, or taken from the shared fixtures folder and
 * checked against SOURCES.md and expected listings.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "archive/core/arcerrors.h"
#include "archive/core/crc.h"
#include "archive/lister/arclister.h"
#include "framework/core/sysutils.h"
#include "tests/support/testsupport.h"

namespace {

// One entry as OnRead saw it: the lister's Entry fields, plus the offset and file number that the
// event passes.
struct Listed {
  std::string Name;
  int64_t Packed = 0, Unpacked = 0;
  uint32_t Crc = 0;
  bool Encrypted = false;
  int Offset = 0, Filenum = 0;
  int32_t Attr = 0;
  std::string Method;
  TDateTime Date = 0;
  std::string Comment;
};

// Everything one Activate call produced. Totals starts at -1, so a run in which OnTotals never
// fires differs from one that reports zero entries.
struct ListRun {
  bool Result = false;
  std::vector<Listed> Entries;
  std::vector<std::string> ReadFiles;
  std::vector<int> Errors;
  std::vector<std::string> Events;
  int Totals = -1;
};

// Lists file under one mask. An empty spec adds no mask, so no entry is reported. setup runs after
// the recording handlers are set, so any handler it assigns replaces the recording one. ListCut
// relies on this to take over OnError, which leaves Errors empty.
ListRun List(const std::string& file, bool showDirs = false, const std::string& spec = "*.*",
         std::function<void(TArcLister&)> setup = nullptr) {
  ListRun r;
  TArcLister l(nullptr);
  l.SetArchiveFile(file);
  if (!spec.empty()) l.FileSpec()->Add(spec);
  l.ShowBlankDirs = showDirs;
  // Only the numeric code is kept; the three strings are dropped.
  l.OnError = [&](TObject*, const std::string&, const std::string&, const std::string&, int code) {
    r.Errors.push_back(code);
  };
  l.OnReadFile = [&](TObject*, const std::string& n) { r.ReadFiles.push_back(n); };
  l.OnReadBegin = [&](TObject*) { r.Events.push_back("begin"); };
  l.OnReadEnd = [&](TObject*) { r.Events.push_back("end"); };
  l.OnTotals = [&](TObject*, int n) { r.Totals = n; };
  // The sender is the lister itself, so its Entry describes the entry being reported while OnRead
  // runs; the fields are copied during the event.
  l.OnRead = [&](TObject* s, int offset, int filenum) {
    auto* me = static_cast<TArcLister*>(s);
    r.Events.push_back("read");
    Listed e;
    e.Name = me->Entry.FileName;
    e.Packed = me->Entry.PackedSize;
    e.Unpacked = me->Entry.UnpackedSize;
    e.Crc = me->Entry.Crc;
    e.Encrypted = me->Entry.Encrypted;
    e.Offset = offset;
    e.Filenum = filenum;
    e.Attr = me->Entry.ExternalAttr;
    e.Method = me->Entry.MethodName;
    e.Date = me->Entry.Date;
    e.Comment = me->Entry.EntryComment;
    r.Entries.push_back(e);
  };
  if (setup) setup(l);
  r.Result = l.Activate();
  return r;
}

// Takes the volume the lister names, in whatever letter case it exists;
// cancels when there is none.
void AcceptVolumes(TArcLister& l) {
  // A proposed volume that exists is accepted untouched. Otherwise only the part from the last dot
  // onward is lowercased, so "x.A01" is tried as "x.a01", and a name without a dot is tried
  // unchanged. If neither form exists, cancel stops the request.
  l.OnNextVolume = [](TObject*, std::string& name, const std::string&, bool exists, bool& cancel) {
    if (exists) return;
    size_t dot = name.rfind('.');
    std::string lower = name;
    if (dot != std::string::npos)
      for (size_t i = dot; i < lower.size(); ++i) lower[i] = char(tolower(lower[i]));
    if (FileExists(lower))
      name = lower;
    else
      cancel = true;
  };
}

// Slashes as backslashes, runs of them as one.
std::string OneBackslash(const std::string& s) {
  std::string n;
  for (char c : s) {
    if (c == '/') c = '\\';
    // A backslash right after another is dropped, so "a//b\c" becomes "a\b\c" and "dir/" becomes
    // "dir\".
    if (c == '\\' && !n.empty() && n.back() == '\\') continue;
    n += c;
  }
  return n;
}

// Wraps s in single quotes for the shell; a quote inside s is not escaped.
std::string Q(const std::string& s) { return "'" + s + "'"; }

// Peer listing through python3 as "name\tsize\tpacked\tcrc\tencrypted" lines.
std::map<std::string, std::vector<std::string>> PeerList(const std::string& dir, const std::string& script) {
  // Writes the script into dir and runs it with python3 on the host path. A nonzero exit fails the
  // test, but whatever was printed is still parsed.
  std::string out;
  std::string py = dir + "/peer_list.py";
  morvtest::WriteFile(py, script);
  EXPECT_EQ(0, morvtest::RunPeer("python3 " + Q(morvtest::HostPath(py)), &out)) << out;
  std::map<std::string, std::vector<std::string>> m;
  std::istringstream in(out);
  std::string line;
  while (std::getline(in, line)) {
    std::vector<std::string> f;
    std::string cell;
    std::istringstream ls(line);
    while (std::getline(ls, cell, '\t')) f.push_back(cell);
    // Keyed by the first cell, the entry name. A repeated name keeps its last line, and blank
    // lines add nothing.
    if (!f.empty()) m[f[0]] = f;
  }
  return m;
}

void MakeTree(const std::string& dir) {
  // A 120-character folder name pushes the nested file's path past 100 characters, so tar cases
  // that archive the whole tree need a long-name form.
  std::string longDir(120, 'd');
  // One mkdir -p creates src, src/sub and the long folder; its exit code is not checked.
  morvtest::RunPeer("mkdir -p '" + morvtest::HostPath(dir) + "/src/sub' '" + morvtest::HostPath(dir) + "/src/" + longDir + "'");
  // Later tests compare Unpacked against these sizes: 5000 for a.txt, 3000 for b.bin, 100 for
  // c.txt and 700 for the long-named file.
  morvtest::WriteFile(dir + "/src/a.txt", morvtest::TextData(5000, 1));
  morvtest::WriteFile(dir + "/src/b.bin", morvtest::RandomData(3000, 2));
  morvtest::WriteFile(dir + "/src/sub/c.txt", morvtest::TextData(100, 3));
  morvtest::WriteFile(dir + "/src/" + longDir + "/long_file_name_beyond_one_hundred_characters.txt",
                      morvtest::TextData(700, 4));
}

}  // namespace

TEST(ListerEvents, EmptyNameMissingHandlerAndUnknownType) {
  TArcLister l(nullptr);
  int events = 0;
  l.OnActivate = [&](TObject*) { ++events; };
  // With no archive name set, Activate fails before OnActivate ever fires.
  EXPECT_FALSE(l.Activate());
  EXPECT_EQ(0, events);

  std::string dir = morvtest::TempDir();
  morvtest::WriteFile(dir + "/t.txt", std::string("just text, no archive"));
  int code = 0;
  std::string msgEx;
  l.SetArchiveFile(dir + "/t.txt");
  l.OnError = [&](TObject*, const std::string&, const std::string& m, const std::string&, int c) {
    code = c;
    msgEx = m;
  };
  // The file exists but OnRead is unassigned. The missing-handler check comes before the content
  // is examined, so errEventMissing is reported with the event's name as the message.
  EXPECT_FALSE(l.Activate());
  EXPECT_EQ(errEventMissing, code);
  EXPECT_EQ("OnRead", msgEx);
  l.OnRead = [](TObject*, int, int) {};
  // With OnRead set, the same plain-text file fails on its content instead, with the code this
  // test expects for an unknown type.
  EXPECT_FALSE(l.Activate());
  EXPECT_EQ(25327, code);
}

// Lists File and checks what its listing says: nothing, or the one line
// "25166 " + Said (an archive that ends early).
ListRun ListCut(const std::string& File, const char* Said, bool WholeGzip = false) {
  // said collects "code message" strings. For example, an ARJ cut inside its end header gives
  // "25166 the archive ends before its end header".
  std::vector<std::string> said;
  // ReadWholeGzip is passed through so gzip cases take their size from the decoded data. This
  // OnError replaces List's, so r.Errors stays empty.
  ListRun r = List(File, false, "*.*", [&](TArcLister& l) {
    l.ReadWholeGzip = WholeGzip;
    l.OnError = [&](TObject*, const std::string&, const std::string& MsgEx, const std::string&, int Code) {
      said.push_back(std::to_string(Code) + " " + MsgEx);
    };
  });
  // A cut archive still counts as a successful listing; the early end is only reported through
  // OnError.
  EXPECT_TRUE(r.Result);
  if (Said)
    EXPECT_EQ(said, std::vector<std::string>{"25166 " + std::string(Said)});
  else
    EXPECT_TRUE(said.empty()) << said.front();
  return r;
}

class ListerPeer : public ::testing::Test {
 protected:
  // Each test gets a fresh temporary folder holding the src tree. Host is the same folder as the
  // host shell sees it, used in commands and Python scripts.
  void SetUp() override {
    Dir = morvtest::TempDir();
    Host = morvtest::HostPath(Dir);
    MakeTree(Dir);
  }
  int Peer(const std::string& cmd) {
    std::string out;
    // Commands run from inside Host, so archives hold relative names such as src/a.txt.
    int rc = morvtest::RunPeer("cd " + Q(Host) + " && " + cmd, &out);
    EXPECT_EQ(0, rc) << cmd << "\n" << out;
    return rc;
  }
  std::string Dir, Host;
};

TEST_F(ListerPeer, ZipFieldsMatchPython) {
  // The cases are: stored, best compression, encrypted with a password, and with an archive
  // comment read from an empty stdin.
  struct Case {
    const char* opts;
  } cases[] = {{"-0"}, {"-9"}, {"-P secret"}, {"-z < /dev/null"}};
  for (auto& c : cases) {
    SCOPED_TRACE(c.opts);
    // Each case rebuilds t.zip from nothing, so entries from the previous case cannot linger.
    DeleteFile(Dir + "/t.zip");
    Peer(std::string("zip -qr ") + c.opts + " t.zip src");
    // zip -c reads one comment line per named entry from stdin and attaches it to src/a.txt.
    Peer("printf 'entry comment\\n' | zip -qc t.zip src/a.txt");
    // Python prints, tab-separated: name, unpacked size, packed size, CRC, general-purpose flag
    // bit 0 (encryption) and the entry comment.
    auto peer = PeerList(Dir, "import zipfile\nfor i in zipfile.ZipFile('" + Host +
                         "/t.zip').infolist():\n print('\\t'.join([i.filename,str(i.file_size),str(i.compress_size),"
                         "str(i.CRC),str(i.flag_bits&1),i.comment.decode()]))");
    // Folders are requested so the entry count matches Python's, which includes folder entries.
    ListRun r = List(Dir + "/t.zip", true);
    ASSERT_TRUE(r.Result);
    EXPECT_TRUE(r.Errors.empty());
    ASSERT_EQ(peer.size(), r.Entries.size());
    int files = 0;
    for (auto& e : r.Entries) {
      // The lister gives backslash paths and Python gives forward slashes, so keys are converted
      // before lookup.
      std::string key = e.Name;
      for (auto& ch : key)
        if (ch == '\\') ch = '/';
      ASSERT_TRUE(peer.count(key)) << key;
      auto& p = peer[key];
      EXPECT_EQ(p[1], std::to_string(e.Unpacked));
      EXPECT_EQ(p[2], std::to_string(e.Packed));
      EXPECT_EQ(p[3], std::to_string(e.Crc));
      EXPECT_EQ(p[4] == "1", e.Encrypted);
      // Zip names folder entries with a trailing slash. The lister must mark them with attribute
      // bit 0x10 and leave them out of the file count.
      if (key.back() == '/') {
        EXPECT_TRUE(e.Attr & 0x10);
      } else {
        ++files;
      }
      if (key == "src/a.txt") {
        EXPECT_EQ("entry comment", e.Comment);
      }
    }
    // Totals counts files only, even though folders were listed.
    EXPECT_EQ(files, r.Totals);
    ListRun noDirs = List(Dir + "/t.zip", false);
    EXPECT_EQ(size_t(files), noDirs.Entries.size());
  }
}

TEST_F(ListerPeer, StreamedZip) {
  // zip reading stdin names its entry "-" and cannot know the sizes when it starts writing, yet
  // the lister must still report 5000 unpacked.
  Peer("cat src/a.txt | zip -q s.zip -");
  ListRun r = List(Dir + "/s.zip");
  ASSERT_TRUE(r.Result);
  ASSERT_EQ(1u, r.Entries.size());
  EXPECT_EQ("-", r.Entries[0].Name);
  EXPECT_EQ(5000, r.Entries[0].Unpacked);
}

TEST_F(ListerPeer, FilterAndEventOrder) {
  Peer("zip -qr t.zip src");
  // An empty spec reports no entry and Totals is 0, yet OnReadFile still fired for the entries
  // passed over.
  ListRun none = List(Dir + "/t.zip", false, "");
  EXPECT_TRUE(none.Result);
  EXPECT_TRUE(none.Entries.empty());
  EXPECT_EQ(0, none.Totals);
  EXPECT_FALSE(none.ReadFiles.empty());
  ListRun one = List(Dir + "/t.zip", false, "*.bin");
  ASSERT_EQ(1u, one.Entries.size());
  // OnReadBegin and OnReadEnd bracket the single OnRead, and the first reported entry is numbered
  // 1.
  EXPECT_EQ((std::vector<std::string>{"begin", "read", "end"}), one.Events);
  EXPECT_EQ(1, one.Entries[0].Filenum);
}

TEST_F(ListerPeer, TarFormatsGiveFullNames) {
  // The ustar and v7 cases name only short paths so every name fits without a long-name extension.
  // The gnu, pax and gnutar cases take the whole tree, long path included.
  struct Case {
    const char* cmd;
    bool longNames;
  } cases[] = {
      {"tar --format=gnu -cf t.tar src", true},   {"tar --format=pax -cf t.tar src", true},
      {"tar --format=ustar -cf t.tar src/a.txt src/sub src/b.bin", false},
      {"tar --format=v7 -cf t.tar src/a.txt src/sub src/b.bin", false},
      {"bsdtar --format=gnutar -cf t.tar src", true},  {"bsdtar --format=pax -cf t.tar src", true},
      {"bsdtar --format=ustar -cf t.tar src/a.txt src/sub", false},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.cmd);
    DeleteFile(Dir + "/t.tar");
    Peer(c.cmd);
    // rstrip drops the slash some formats put after folder names; isdir prints True or False.
    auto peer = PeerList(Dir, "import tarfile\nfor i in tarfile.open('" + Host +
                         "/t.tar').getmembers():\n print('\\t'.join([i.name.rstrip(\"/\"),str(i.size),str(i.isdir())]))");
    ListRun r = List(Dir + "/t.tar", true);
    ASSERT_TRUE(r.Result);
    EXPECT_TRUE(r.Errors.empty());
    ASSERT_EQ(peer.size(), r.Entries.size());
    for (auto& e : r.Entries) {
      // Separators become slashes and trailing slashes are stripped, matching Python's names.
      std::string key = e.Name;
      for (auto& ch : key)
        if (ch == '\\') ch = '/';
      while (!key.empty() && key.back() == '/') key.pop_back();
      ASSERT_TRUE(peer.count(key)) << key;
      EXPECT_EQ(peer[key][1], std::to_string(e.Unpacked));
      // In tar, a folder must carry attribute bit 0x10 and a file must not.
      EXPECT_EQ(peer[key][2] == "True", (e.Attr & 0x10) != 0) << key;
    }
  }
}

// gzip -k keeps a.txt and stores its name, compress -b12 limits codes to 12 bits, and gzip -n
// leaves out the stored name.
TEST_F(ListerPeer, GzipAndCompress) {
  Peer("cp src/a.txt a.txt && gzip -9 -k a.txt && cp src/b.bin b.bin && compress -b12 -c b.bin > b.Z && "
       "gzip -c -n src/sub/c.txt > noname.gz");
  ListRun g = List(Dir + "/a.txt.gz");
  ASSERT_TRUE(g.Result);
  ASSERT_EQ(1u, g.Entries.size());
  // The name comes from the gzip header, not from the file name.
  EXPECT_EQ("a.txt", g.Entries[0].Name);
  EXPECT_EQ(5000, g.Entries[0].Unpacked);
  auto data = morvtest::ReadFile(Dir + "/a.txt");
  // zlib.crc32 gives the unsigned CRC of the original file, printed under key x.
  auto peer = PeerList(Dir, "import zlib\nprint('x\\t'+str(zlib.crc32(open('" + Host + "/a.txt','rb').read())))");
  EXPECT_EQ(peer["x"][1], std::to_string(g.Entries[0].Crc));
  ListRun n = List(Dir + "/noname.gz");
  ASSERT_EQ(1u, n.Entries.size());
  // With no stored name, the lister uses the archive's own name without .gz. b.Z has no stored
  // name either and gives "b".
  EXPECT_EQ("noname", n.Entries[0].Name);
  ListRun z = List(Dir + "/b.Z");
  ASSERT_TRUE(z.Result);
  ASSERT_EQ(1u, z.Entries.size());
  EXPECT_EQ("b", z.Entries[0].Name);
}

TEST_F(ListerPeer, LhaLevels) {
  for (int level : {0, 1, 2}) {
    SCOPED_TRACE(level);
    DeleteFile(Dir + "/t.lzh");
    // Builds -cqo0, -cqo1 or -cqo2 for the level being looped over.
    Peer("lha -cq" + std::string(level == 0 ? "o0" : level == 1 ? "o1" : "o2") + " t.lzh src/a.txt src/b.bin src/sub/c.txt");
    std::string out;
    ListRun r = List(Dir + "/t.lzh");
    ASSERT_TRUE(r.Result);
    ASSERT_EQ(3u, r.Entries.size());
    // LHA paths come back with backslashes, in the order given on the command line.
    EXPECT_EQ("src\\a.txt", r.Entries[0].Name);
    EXPECT_EQ(5000, r.Entries[0].Unpacked);
    EXPECT_EQ("src\\sub\\c.txt", r.Entries[2].Name);
    EXPECT_EQ(3, r.Totals);
  }
}

TEST_F(ListerPeer, ArjMethodsAndVolumes) {
  for (int m = 0; m <= 4; ++m) {
    SCOPED_TRACE(m);
    DeleteFile(Dir + "/t.arj");
    // -m0 to -m4 select the ARJ methods; each archive holds a.txt, then b.bin.
    Peer("arj a -m" + std::to_string(m) + " -y t.arj src/a.txt src/b.bin > /dev/null");
    ListRun r = List(Dir + "/t.arj");
    ASSERT_TRUE(r.Result);
    ASSERT_EQ(2u, r.Entries.size());
    EXPECT_EQ(5000, r.Entries[0].Unpacked);
    EXPECT_EQ(3000, r.Entries[1].Unpacked);
  }
  morvtest::WriteFile(Dir + "/big.bin", morvtest::RandomData(150000, 7));
  // -v50k splits the archive into volumes of about 50 KB, so the stored 150000-byte big.bin spans
  // several of them.
  Peer("arj a -m0 -v50k -y v.arj big.bin src/a.txt > /dev/null");
  // AcceptVolumes lets the lister open each next part, also when the part's extension is lowercase
  // on disk.
  ListRun r = List(Dir + "/v.arj", false, "*.*", AcceptVolumes);
  ASSERT_TRUE(r.Result);
  ASSERT_EQ(2u, r.Entries.size());
  EXPECT_EQ("big.bin", r.Entries[0].Name);
  EXPECT_EQ(150000, r.Entries[0].Unpacked);
  EXPECT_EQ("src\\a.txt", r.Entries[1].Name);
  // Without an OnNextVolume handler, the listing still succeeds but reports no entry and zero
  // totals; big.bin, the first entry, continues into the next volume.
  ListRun refused = List(Dir + "/v.arj");
  EXPECT_TRUE(refused.Result);
  EXPECT_EQ(0u, refused.Entries.size());
  EXPECT_EQ(0, refused.Totals);
}

// An ARJ that ends before its end header (cut after an entry, or inside an
// entry's data), an LHA archive cut inside an entry's data, or a tar that ends inside an entry's data or header, lists
// the entries it holds and reports the early end once; the whole archive
// reports nothing.
TEST_F(ListerPeer, ArjLhaAndTarCutShortReportTheirEarlyEnd) {
  // 20000 random bytes make big.bin large enough to cut inside.
  morvtest::WriteFile(Dir + "/big.bin", morvtest::RandomData(20000, 9));
  Peer("arj a -m0 -y t.arj src/a.txt big.bin src/b.bin > /dev/null && tar cf t.tar src/a.txt big.bin src/b.bin && "
       "lha aq t.lzh src/a.txt big.bin src/b.bin");
  // ARJ stores b.bin (3000 bytes) last. Cutting 4 bytes removes part of the end header, 100 bytes
  // lands in b.bin's data, and 3100 bytes removes b.bin's data and more, reaching big.bin's data.
  const std::vector<uint8_t> arj = morvtest::ReadFile(Dir + "/t.arj");
  const std::vector<uint8_t> lzh = morvtest::ReadFile(Dir + "/t.lzh");
  // The size checks keep every cut below inside the file. ARJ with -m0 holds 5000 + 20000 + 3000
  // stored bytes.
  ASSERT_GT(lzh.size(), 20000u);
  ASSERT_GT(arj.size(), 28000u);
  const std::vector<uint8_t> tar = morvtest::ReadFile(Dir + "/t.tar");
  // Tar headers at 0, 512 + 5120 = 5632 (big.bin, data to 26144), 26624.
  const struct {
    // Whole is the full image, Keep is how many leading bytes survive, and Entries is how many
    // entries must still be listed.
    const std::vector<uint8_t>& Whole;
    size_t Keep;
    size_t Entries;
    const char* Said;  // nullptr: nothing
  } cases[] = {
      {arj, arj.size(), 3, nullptr},
      {arj, arj.size() - 4, 3, "the archive ends before its end header"},
      {arj, arj.size() - 100, 3, "the archive ends inside the data of src\\b.bin"},
      {arj, arj.size() - 3100, 2, "the archive ends inside the data of big.bin"},
      // A tar may end at a header's boundary without its end blocks.
      {tar, tar.size(), 3, nullptr},
      {tar, 26624, 2, nullptr},
      {tar, 26624 + 300, 2, "the archive ends inside the header of an entry"},
      {tar, 26624 + 600, 3, "the archive ends inside the data of src\\b.bin"},
      {tar, 9000, 2, "the archive ends inside the data of big.bin"},
      // An LHA archive may end without its closing zero byte.
      {lzh, lzh.size(), 3, nullptr},
      {lzh, lzh.size() - 1, 3, nullptr},
      {lzh, lzh.size() - 100, 3, "the archive ends inside the data of src\\b.bin"},
      {lzh, lzh.size() - 3100, 2, "the archive ends inside the data of big.bin"},
  };
  // For tar: 26624 is exactly where b.bin's header begins, so nothing is said. 300 further is
  // inside that 512-byte header. 600 further is 88 bytes into b.bin's data, so b.bin is listed.
  // 9000 lies in big.bin's data, which runs from 6144 to 26144.
  for (const auto& c : cases) {
    // The cut copy's extension follows its source archive, found by comparing the reference with
    // each whole image.
    const std::string cut = Dir + (&c.Whole == &arj ? "/cut.arj" : &c.Whole == &lzh ? "/cut.lzh" : "/cut.tar");
    SCOPED_TRACE(cut + " " + std::to_string(c.Keep));
    // Only the first Keep bytes are written, dropping the tail.
    morvtest::WriteFile(cut, std::vector<uint8_t>(c.Whole.begin(), c.Whole.begin() + long(c.Keep)));
    EXPECT_EQ(c.Entries, ListCut(cut, c.Said).Entries.size());
  }
}

// Read whole, a gzip file's size comes from its data, not from its last
// four bytes, which in a file cut short are data: cut, it shows what it
// still holds and says it ends early; whole, of one member or several, its
// real size.
TEST_F(ListerPeer, GzipCutShortShowsWhatItHolds) {
  // Random data barely compresses, so a position in t.gz tracks the same position in big.bin; the
  // bounds of the 60% cut rely on this.
  morvtest::WriteFile(Dir + "/big.bin", morvtest::RandomData(200000, 5));
  Peer("gzip -c big.bin > t.gz && gzip -c src/a.txt > two.gz && gzip -c big.bin >> two.gz");
  const std::vector<uint8_t> whole = morvtest::ReadFile(Dir + "/t.gz");
  const struct {
    const char* Name;
    size_t Keep;
    // Cutting 3 bytes loses only part of the trailer's size field, so 199000 to 200000 must be
    // shown. Keeping 60% must show 100000 to 130000. Keep 0 on two.gz means the file is used
    // whole.
    int64_t AtLeast, AtMost;
    const char* Said;
  } cases[] = {
      {"t.gz", whole.size(), 200000, 200000, nullptr},
      {"t.gz", whole.size() - 3, 199000, 200000, "the archive ends inside the data of big.bin"},
      {"t.gz", whole.size() * 6 / 10, 100000, 130000, "the archive ends inside the data of big.bin"},
      {"two.gz", 0, 205000, 205000, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.Name) + " " + std::to_string(c.Keep));
    std::string file = Dir + "/" + c.Name;
    // two.gz is never cut. It holds a 5000-byte member, then a 200000-byte one, so its size is
    // their sum, 205000.
    if (c.Keep) {
      file = Dir + "/cut.gz";
      morvtest::WriteFile(file, std::vector<uint8_t>(whole.begin(), whole.begin() + long(c.Keep)));
    }
    ListRun r = ListCut(file, c.Said, true);
    ASSERT_EQ(1u, r.Entries.size());
    EXPECT_GE(r.Entries[0].Unpacked, c.AtLeast);
    EXPECT_LE(r.Entries[0].Unpacked, c.AtMost);
  }
}

TEST_F(ListerPeer, ArcGcabUue) {
  Peer("cp src/a.txt A.TXT && cp src/b.bin B.BIN && arc a t.arc A.TXT B.BIN > /dev/null && "
       "gcab -c t.cab src/a.txt src/b.bin && uuencode src/a.txt a.txt > t.uue");
  // arc was given the upper-case copies A.TXT and B.BIN and lists those names. For t.uue,
  // uuencode's second argument, a.txt, is the name written into the begin line.
  ListRun a = List(Dir + "/t.arc");
  ASSERT_TRUE(a.Result);
  ASSERT_EQ(2u, a.Entries.size());
  EXPECT_EQ("A.TXT", a.Entries[0].Name);
  EXPECT_EQ(5000, a.Entries[0].Unpacked);
  ListRun c = List(Dir + "/t.cab");
  ASSERT_TRUE(c.Result);
  ASSERT_EQ(2u, c.Entries.size());
  EXPECT_EQ(3000, c.Entries[1].Unpacked);
  ListRun u = List(Dir + "/t.uue");
  ASSERT_TRUE(u.Result);
  ASSERT_EQ(1u, u.Entries.size());
  EXPECT_EQ("a.txt", u.Entries[0].Name);
}

namespace {

// Substring test on the fixture's path: any path containing one of these words counts as damaged
// input.
bool Malformed(const std::string& name) {
  for (const char* w : {"bad_", "invalid", "overflow", "huge", "truncated", "fuzz", "cve", "partial_", "oob", "leak",
                        "malformed", "underflow", "violation", "beyond-eof", "bad-folderid"})
    if (name.find(w) != std::string::npos) return true;
  return false;
}

std::vector<std::string> FixtureFiles() {
  std::string out;
  // find prints sorted paths such as ./x/y. Documentation, text files and anything under an
  // expected folder are left out.
  morvtest::RunPeer("cd " + Q(morvtest::HostPath(morvtest::SharedPath("fixtures"))) +
                        " && find . -type f ! -name '*.md' ! -name '*.txt' ! -path '*expected*' | sort",
                    &out);
  std::vector<std::string> files;
  std::istringstream in(out);
  std::string line;
  // substr(2) drops the leading "./"; shorter lines are ignored.
  while (std::getline(in, line))
    if (line.size() > 2) files.push_back(line.substr(2));
  return files;
}

}  // namespace

TEST(ListerFixtures, EveryFixtureListsOrFailsCleanly) {
  auto files = FixtureFiles();
  ASSERT_FALSE(files.empty());
  int listed = 0;
  for (auto& f : files) {
    SCOPED_TRACE(f);
    // Every volume request is cancelled, so split sets list only their first part and never wait
    // for another.
    ListRun r = List(morvtest::SharedPath("fixtures/" + f), false, "*.*", [](TArcLister& l) {
      l.OnNextVolume = [](TObject*, std::string&, const std::string&, bool, bool& cancel) { cancel = true; };
    });
    // Malformed inputs need only end without a crash or a hang: most of
    // them damage packed data, which a listing never reads.
    if (Malformed(f)) continue;
    // A fixture counts as listed when it succeeds with no error and at least one entry.
    if (r.Result && r.Errors.empty() && !r.Entries.empty()) ++listed;
  }
  // More than half of all fixtures, malformed ones included in the count, must list.
  EXPECT_GT(listed, int(files.size()) / 2);
}

TEST(ListerFixtures, SharpCompressSetsNameTheThreeFiles) {
  // Three archives of different types holding the same three files, recognised by their unpacked
  // sizes 45056, 40372 and 15498.
  const char* names[] = {"arj/sharpcompress/Arj.method1.arj", "ace/sharpcompress/Ace.store.ace",
                         "arc/sharpcompress/Arc.uncompressed.arc"};
  for (auto n : names) {
    SCOPED_TRACE(n);
    ListRun r = List(morvtest::SharedPath(std::string("fixtures/") + n));
    ASSERT_TRUE(r.Result);
    std::map<int32_t, uint32_t> bySize;
    // Keyed by unpacked size; the CRCs are recorded but not compared.
    for (auto& e : r.Entries) bySize[e.Unpacked] = e.Crc;
    EXPECT_TRUE(bySize.count(45056));
    EXPECT_TRUE(bySize.count(40372));
    EXPECT_TRUE(bySize.count(15498));
  }
}

TEST(ListerFixtures, MultiVolumeSetsListEveryEntryOnce) {
  // Builds a setup that answers successive volume requests with the given fixture paths, in order,
  // and cancels once they run out.
  auto nextFrom = [](std::vector<std::string> names) {
    return [names](TArcLister& l) {
      // The OnNextVolume lambda is not mutable, so its by-copy captures are const. The counter
      // lives behind a shared_ptr so each increment persists to the next call.
      auto idx = std::make_shared<size_t>(0);
      l.OnNextVolume = [names, idx](TObject*, std::string& vol, const std::string&, bool, bool& cancel) {
        if (*idx >= names.size()) {
          cancel = true;
          return;
        }
        vol = morvtest::SharedPath(names[(*idx)++]);
      };
    };
  };
  {
    std::vector<std::string> rest;
    // Parts 2 to 6 follow part 1, the archive opened.
    for (int i = 2; i <= 6; ++i)
      rest.push_back("fixtures/rar/libarchive/test_rar_multivolume_multiple_files.part" + std::to_string(i) + ".rar");
    ListRun r = List(morvtest::SharedPath("fixtures/rar/libarchive/test_rar_multivolume_multiple_files.part1.rar"), false,
                 "*.*", nextFrom(rest));
    ASSERT_TRUE(r.Result);
    std::map<std::string, int> seen;
    for (auto& e : r.Entries) ++seen[e.Name];
    EXPECT_GT(seen.size(), 1u);
    // An entry split across parts must be listed once, not once per part.
    for (auto& s : seen) EXPECT_EQ(1, s.second) << s.first;
  }
  {
    ListRun r = List(morvtest::SharedPath("fixtures/arj/sharpcompress/Arj.store.split.arj"), false, "*.*",
                 AcceptVolumes);
    ASSERT_TRUE(r.Result);
    std::map<std::string, int> seen;
    for (auto& e : r.Entries) ++seen[e.Name];
    for (auto& s : seen) EXPECT_EQ(1, s.second) << s.first;
    EXPECT_EQ(3u, seen.size());
  }
  {
    ListRun r = List(morvtest::SharedPath("fixtures/ace/sharpcompress/Ace.store.split.ace"), false, "*.*",
                 AcceptVolumes);
    ASSERT_TRUE(r.Result);
    std::map<std::string, int> seen;
    for (auto& e : r.Entries) ++seen[e.Name];
    for (auto& s : seen) EXPECT_EQ(1, s.second) << s.first;
    EXPECT_FALSE(seen.empty());
  }
  {
    // No volume handler is given. Each name must appear once, and at least one entry must be
    // listed.
    ListRun r = List(morvtest::SharedPath("fixtures/cab/libarchive/test_read_format_cab_multi.p1.cab"));
    ASSERT_TRUE(r.Result);
    std::map<std::string, int> seen;
    for (auto& e : r.Entries) ++seen[e.Name];
    for (auto& s : seen) EXPECT_EQ(1, s.second) << s.first;
    EXPECT_FALSE(seen.empty());
  }
}

namespace {

struct SourceEntry {
  std::string Name;
  int64_t Size = 0;
  uint32_t Crc = 0;
};

// The per-archive listings of the fixtures' SOURCES.md: a line naming the
// file ("cab/x/y.cab [N bytes, ...]") and one indented line per entry
// ("  F 'name' size=.. packed=.. crc32=.."). Parts of split entries and names
// written with escapes are left out.
std::map<std::string, std::vector<SourceEntry>> SourceListings() {
  std::map<std::string, std::vector<SourceEntry>> all;
  std::istringstream in(morvtest::ReadText(morvtest::SharedPath("fixtures/SOURCES.md")));
  std::string line, current;
  // Finds " key=" and returns the text up to the next space or ')'. For "  F 'a' size=12
  // crc32=1f2e)", size gives "12" and crc32 gives "1f2e". The leading space and the '=' keep crc32
  // from matching inside crc32_field.
  auto field = [](const std::string& l, const std::string& key, std::string& out) {
    size_t p = l.find(" " + key + "=");
    if (p == std::string::npos) return false;
    p += key.size() + 2;
    size_t e = l.find_first_of(" )", p);
    out = l.substr(p, e == std::string::npos ? std::string::npos : e - p);
    return true;
  };
  while (std::getline(in, line)) {
    // A line that starts with a space or '|' is an entry or table line. An archive line is any
    // other line with " [" followed later by " bytes".
    size_t br = line.find(" [");
    if (!line.empty() && line[0] != ' ' && line[0] != '|' && br != std::string::npos &&
        line.find(" bytes", br) != std::string::npos) {
      current = line.substr(0, br);
      // Touching the key records the archive even when no entry line follows.
      all[current];
      continue;
    }
    // Lines before the first archive line, and lines not starting with two spaces, F and a quote,
    // are ignored.
    if (current.empty() || line.rfind("  F '", 0) != 0) continue;
    size_t q = line.find("' size=", 5);
    if (q == std::string::npos) continue;
    SourceEntry e;
    // The name runs from after "  F '" (5 characters) to the quote before " size=".
    e.Name = line.substr(5, q - 5);
    bool skip = e.Name.find("\\x") != std::string::npos;
    for (const char* w : {"CONT_", "SPLIT_", "PREV_AND_NEXT", "UNICODE", "algo_ver=", "level=3", "|"})
      if (line.find(w) != std::string::npos) skip = true;
    std::string v;
    if (!field(line, "size", v)) continue;
    char* end = nullptr;
    e.Size = std::strtoll(v.c_str(), &end, 10);
    // The first of crc32_field, crc32 and crc16 that is present is read as hex. An entry with none
    // is kept but marked skipped.
    if (field(line, "crc32_field", v) || field(line, "crc32", v) || field(line, "crc16", v))
      e.Crc = uint32_t(std::strtoul(v.c_str(), &end, 16));
    else
      skip = true;
    for (unsigned char c : e.Name)
      if (c >= 0x80) skip = true;
    e.Name = OneBackslash(e.Name);
    // Skipped entries stay in the list with Size -1, which ListingsMatchSources passes over.
    if (skip)
      e.Size = -1;
    all[current].push_back(e);
  }
  return all;
}

}  // namespace

TEST(ListerFixtures, ListingsMatchSources) {
  auto listings = SourceListings();
  ASSERT_GT(listings.size(), 100u);
  int checked = 0;
  for (auto& [rel, entries] : listings) {
    if (Malformed(rel) || entries.empty()) continue;
    // Its second header is too short to hold the CRC the listing gives.
    if (rel.find("lha_symlink_missing_target") != std::string::npos) continue;
    std::string path = morvtest::SharedPath("fixtures/" + rel);
    // Archives named in SOURCES.md but absent from the fixtures folder are passed over.
    if (!FileExists(path)) continue;
    SCOPED_TRACE(rel);
    // Split Zip sets are not recognised by type detection from their last part.
    if (rel.find(".multi.zip") != std::string::npos || rel.find(".split.0") != std::string::npos) continue;
    // Folders are listed so folder entries in SOURCES.md can be found; volume requests are
    // cancelled.
    ListRun r = List(path, true, "*.*", [](TArcLister& l) {
      l.OnNextVolume = [](TObject*, std::string&, const std::string&, bool, bool& cancel) { cancel = true; };
    });
    std::map<std::string, const Listed*> ours;
    // Listed names are normalised the same way as SOURCES.md's, so "a/b" and "a\b" both become
    // "a\b".
    for (auto& e : r.Entries) ours[OneBackslash(e.Name)] = &e;
    for (auto& e : entries) {
      // Sizes above INT32_MAX are passed over, along with skipped entries.
      if (e.Size < 0 || e.Size > INT32_MAX) continue;
      auto it = ours.find(e.Name);
      if (it == ours.end()) {
        ADD_FAILURE() << "missing " << e.Name;
        continue;
      }
      EXPECT_EQ(e.Size, it->second->Unpacked) << e.Name;
      EXPECT_EQ(e.Crc, it->second->Crc) << e.Name;
      ++checked;
    }
  }
  // Across all archives, at least 200 entries must match by size and CRC.
  EXPECT_GT(checked, 200);
}

TEST(ListerFixtures, LhasaListingsMatchLhaV) {
  std::string out;
  // Every file in the lhasa folder is tried; only those with an expected listing named rel +
  // "-v.txt" are compared.
  morvtest::RunPeer("cd " + Q(morvtest::HostPath(morvtest::SharedPath("fixtures/lha/lhasa"))) +
                        " && find . -type f | sort",
                    &out);
  std::istringstream files(out);
  std::string rel;
  int checked = 0;
  while (std::getline(files, rel)) {
    if (rel.size() < 3) continue;
    rel = rel.substr(2);
    // Header level 3 is not read; PMarc archives are not of the LHA family.
    if (rel.rfind("lha_os2_208/", 0) == 0 || rel.rfind("pmarc", 0) == 0) continue;
    std::string expected = morvtest::SharedPath("fixtures/lha/lhasa-expected/" + rel + "-v.txt");
    if (!FileExists(expected)) continue;
    SCOPED_TRACE(rel);
    std::istringstream in(morvtest::ReadText(expected));
    std::string line;
    int dashes = 0;
    std::vector<std::vector<std::string>> rows;
    while (std::getline(in, line)) {
      // Rows come only from between the first and second dash lines; shorter lines there are
      // skipped.
      if (line.rfind("----", 0) == 0) {
        ++dashes;
        continue;
      }
      if (dashes != 1 || line.size() < 60) continue;
      // The first 23 characters of a row are dropped and the rest is split on whitespace. Rows
      // with at least eight cells are kept; cell 1 is compared with the unpacked size and cell 4
      // with the CRC in hex.
      std::istringstream ls(line.substr(23));
      std::vector<std::string> cells;
      std::string c;
      while (ls >> c) cells.push_back(c);
      if (cells.size() >= 8) rows.push_back(cells);
    }
    ListRun r = List(morvtest::SharedPath("fixtures/lha/lhasa/" + rel));
    // Archives whose expected listing has no rows are still listed, but nothing is compared.
    if (rows.empty()) continue;
    ASSERT_TRUE(r.Result);
    ASSERT_EQ(rows.size(), r.Entries.size());
    for (size_t i = 0; i < rows.size(); ++i) {
      auto& c = rows[i];
      // Rows with "-" in either of the first two cells are not compared, nor is a CRC cell of
      // ****.
      if (c[0] == "-" || c[1] == "-") continue;
      EXPECT_EQ(c[1], std::to_string(r.Entries[i].Unpacked));
      if (c[4] != "****") {
        EXPECT_EQ(std::stoul(c[4], nullptr, 16), r.Entries[i].Crc);
      }
      ++checked;
    }
  }
  EXPECT_GT(checked, 50);
}

namespace {

// Little-endian, low byte first: Put16(b, 0x1234) appends 0x34, then 0x12. Put32 writes its low
// half, then its high half.
void Put16(std::vector<uint8_t>& b, uint16_t v) {
  b.push_back(uint8_t(v));
  b.push_back(uint8_t(v >> 8));
}
void Put32(std::vector<uint8_t>& b, uint32_t v) {
  Put16(b, uint16_t(v));
  Put16(b, uint16_t(v >> 16));
}

// A RAR 1.5-4.x block with its header CRC (low 16 bits of the CRC-32 from
// the type byte on).
std::vector<uint8_t> RarBlock(uint8_t type, uint16_t flags, std::vector<uint8_t> rest) {
  // Layout: a 2-byte header CRC, the type, 2-byte flags, a 2-byte header size, then rest. The size
  // counts those seven fixed bytes, so a 6-byte main header gives 13.
  std::vector<uint8_t> h;
  h.push_back(type);
  Put16(h, flags);
  Put16(h, uint16_t(rest.size() + 7));
  h.insert(h.end(), rest.begin(), rest.end());
  // The CRC covers everything from the type byte on and is complemented at the end; only its low
  // 16 bits are stored.
  uint32_t crc = 0xFFFFFFFF;
  Crc32Block(h.data(), h.size(), crc);
  std::vector<uint8_t> b;
  Put16(b, uint16_t(~crc));
  b.insert(b.end(), h.begin(), h.end());
  return b;
}

// A file header whose packed and unpacked sizes are both size, followed by size bytes of 'x' as
// stored data. host defaults to 2 and attr to 0x20.
std::vector<uint8_t> RarFile(const std::string& name, uint16_t flags, uint32_t size, uint32_t crc, uint8_t host = 2,
                             uint32_t attr = 0x20) {
  std::vector<uint8_t> r;
  Put32(r, size);     // packed
  Put32(r, size);     // unpacked
  r.push_back(host);
  Put32(r, crc);
  Put32(r, 0x3C2A5000);
  r.push_back(29);
  r.push_back(0x30);
  Put16(r, uint16_t(name.size()));
  Put32(r, attr);
  r.insert(r.end(), name.begin(), name.end());
  // 0x8000 is always OR'd in. The old-style block below omits this long-block flag, and the test
  // expects packed data after each file header to be skipped.
  auto b = RarBlock(0x74, uint16_t(flags | 0x8000), r);
  b.insert(b.end(), size, 'x');
  return b;
}

}  // namespace

TEST(ListerRar, SkipsEveryBlockWithDataAndMarksEncryption) {
  // The seven-byte RAR 1.5-4.x signature.
  std::vector<uint8_t> a = {'R', 'a', 'r', '!', 0x1A, 0x07, 0x00};
  // A main header with six zero bytes of its own.
  auto main = RarBlock(0x73, 0, std::vector<uint8_t>(6, 0));
  a.insert(a.end(), main.begin(), main.end());
  auto f1 = RarFile("one.txt", 0, 10, 0x11111111);
  a.insert(a.end(), f1.begin(), f1.end());
  // A service block (comment or recovery record) laid out as a file header,
  // whose data must be passed over.
  std::vector<uint8_t> sub;
  Put32(sub, 40);
  Put32(sub, 40);
  sub.push_back(2);
  Put32(sub, 0);
  Put32(sub, 0);
  sub.push_back(29);
  sub.push_back(0x30);
  Put16(sub, 3);
  Put32(sub, 0);
  sub.insert(sub.end(), {'C', 'M', 'T'});
  auto s = RarBlock(0x7A, 0x8000, sub);
  // The 40 data bytes equal the file-header type 0x74, so a lister that failed to skip them would
  // misread them as a header.
  s.insert(s.end(), 40, 0x74);
  a.insert(a.end(), s.begin(), s.end());
  // An old-style block without the long-block flag.
  auto old = RarBlock(0x75, 0, std::vector<uint8_t>(6, 0));
  a.insert(a.end(), old.begin(), old.end());
  // Flag 0x04 is the one this test expects to show as encryption.
  auto f2 = RarFile("two.txt", 0x04, 5, 0x22222222);
  a.insert(a.end(), f2.begin(), f2.end());
  // The end-of-archive block, with no fields of its own.
  auto end = RarBlock(0x7B, 0x4000, {});
  a.insert(a.end(), end.begin(), end.end());
  std::string dir = morvtest::TempDir();
  morvtest::WriteFile(dir + "/t.rar", a);
  ListRun r = List(dir + "/t.rar");
  ASSERT_TRUE(r.Result);
  EXPECT_TRUE(r.Errors.empty());
  ASSERT_EQ(2u, r.Entries.size());
  EXPECT_EQ("one.txt", r.Entries[0].Name);
  EXPECT_FALSE(r.Entries[0].Encrypted);
  EXPECT_EQ("two.txt", r.Entries[1].Name);
  EXPECT_TRUE(r.Entries[1].Encrypted);
  EXPECT_EQ(0x22222222u, r.Entries[1].Crc);
  EXPECT_EQ(5, r.Entries[1].Unpacked);
}

TEST(ListerRar, UnixModesAndUnicodeNamesAreMapped) {
  std::vector<uint8_t> a = {'R', 'a', 'r', '!', 0x1A, 0x07, 0x00};
  auto main = RarBlock(0x73, 0, std::vector<uint8_t>(6, 0));
  a.insert(a.end(), main.begin(), main.end());
  // Made on Unix: a folder with mode 040755, a file with mode 0100644.
  auto dir = RarFile("docs", 0, 0, 0, 3, 040755);
  auto file = RarFile("docs/a.txt", 0, 3, 0x33333333, 3, 0100644);
  // "cafe.txt" with the packed Unicode form of "café.txt": high byte 0,
  // then c a f (one byte each), é (two bytes), . t x t (one byte each).
  std::string field = std::string("cafe.txt") + '\0';
  field += std::string({0x00, 0x02, 'c', 'a', 'f', char(0xE9), 0x00, 0x00, '.', 't', 'x', 't'});
  // Flag 0x0200 is set so the packed form after the NUL is used; the expected name holds é as the
  // single byte 0xE9.
  auto uni = RarFile(field, 0x0200, 4, 0x44444444);
  for (auto* b : {&dir, &file, &uni}) a.insert(a.end(), b->begin(), b->end());
  auto end = RarBlock(0x7B, 0x4000, {});
  a.insert(a.end(), end.begin(), end.end());
  std::string d = morvtest::TempDir();
  morvtest::WriteFile(d + "/u.rar", a);
  ListRun r = List(d + "/u.rar", true);
  ASSERT_TRUE(r.Result);
  EXPECT_TRUE(r.Errors.empty());
  ASSERT_EQ(r.Entries.size(), 3u);
  EXPECT_EQ(r.Entries[0].Attr & 0x30, 0x10) << r.Entries[0].Name;
  EXPECT_EQ(r.Entries[1].Attr & 0x30, 0x20) << r.Entries[1].Name;
  EXPECT_EQ(r.Entries[2].Name, "caf\xE9.txt");
}

TEST(ListerRar, SizesAbove2GBStayWholeAndTotalsAdd) {
  std::vector<uint8_t> a = {'R', 'a', 'r', '!', 0x1A, 0x07, 0x00};
  auto main = RarBlock(0x73, 0, std::vector<uint8_t>(6, 0));
  a.insert(a.end(), main.begin(), main.end());
  // Two stored-empty entries that claim 3,000,000,000 and 4,000,000,000
  // bytes unpacked (no data follows, which the listing does not read).
  for (uint32_t size : {3000000000u, 4000000000u}) {
    // Packed 0, then the unpacked size, host 2, CRC 0, and the same trailing bytes RarFile writes.
    std::vector<uint8_t> r;
    Put32(r, 0);
    Put32(r, size);
    r.push_back(2);
    Put32(r, 0);
    Put32(r, 0x3C2A5000);
    r.push_back(29);
    r.push_back(0x30);
    // The names are big3 and big4, from size / 1000000000.
    const std::string name = "big" + std::to_string(size / 1000000000u);
    Put16(r, uint16_t(name.size()));
    Put32(r, 0x20);
    r.insert(r.end(), name.begin(), name.end());
    // No data bytes are appended, matching the zero packed size.
    auto b = RarBlock(0x74, 0x8000, r);
    a.insert(a.end(), b.begin(), b.end());
  }
  std::string d = morvtest::TempDir();
  morvtest::WriteFile(d + "/big.rar", a);
  int64_t total = 0;
  ListRun r = List(d + "/big.rar", false, "*.*", [&](TArcLister& l) {
    // The 64-bit total is read from the sender while OnTotals runs; the int the event passes is
    // ignored.
    l.OnTotals = [&](TObject* s, int) { total = static_cast<TArcLister*>(s)->TotalUnpackedSize(); };
  });
  ASSERT_TRUE(r.Result);
  ASSERT_EQ(r.Entries.size(), 2u);
  EXPECT_EQ(r.Entries[0].Unpacked, 3000000000);
  EXPECT_EQ(r.Entries[1].Unpacked, 4000000000);
  // 3000000000 + 4000000000 = 7000000000, past what 32 bits hold.
  EXPECT_EQ(total, 7000000000);
}

TEST(ListerRar, NewNumberingSetAsksForThePartNames) {
  std::vector<std::string> asked;
  ListRun r = List(morvtest::SharedPath("fixtures/rar/libarchive/test_rar_multivolume_multiple_files.part1.rar"), false,
                   "*.*", [&](TArcLister& l) {
                     // The handler leaves name and cancel untouched, so the lister goes on with
                     // the name it proposed; only the file part is recorded.
                     l.OnNextVolume = [&](TObject*, std::string& name, const std::string&, bool, bool&) {
                       asked.push_back(ExtractFileName(name));
                     };
                   });
  ASSERT_TRUE(r.Result);
  EXPECT_TRUE(r.Errors.empty());
  std::vector<std::string> want;
  for (int i = 2; i <= 6; ++i) want.push_back("test_rar_multivolume_multiple_files.part" + std::to_string(i) + ".rar");
  // The parts are asked for by their .partN.rar names, part2 through part6, in order.
  EXPECT_EQ(asked, want);
  EXPECT_GT(r.Entries.size(), 1u);
}

TEST(ListerRar, Rar5IsReportedUnsupported) {
  ListRun r = List(morvtest::SharedPath("fixtures/rar/libarchive/test_read_format_rar5_stored.rar"));
  EXPECT_FALSE(r.Result);
  // A RAR 5 archive fails the listing with the single code 25328 and no entry.
  EXPECT_EQ(std::vector<int>{25328}, r.Errors);
  EXPECT_TRUE(r.Entries.empty());
}

TEST(ListerRar, EncryptedEntriesOfAFixture) {
  ListRun r = List(morvtest::SharedPath("fixtures/rar/libarchive/test_read_format_rar4_encrypted.rar"));
  ASSERT_TRUE(r.Result);
  int encrypted = 0;
  // Each bool adds as 0 or 1.
  for (auto& e : r.Entries) encrypted += e.Encrypted;
  EXPECT_GT(encrypted, 0);
}

TEST(ListerCab, SetListsEachFileOnceAndMissingNextEndsWithError) {
  // A CAB set whose later parts sit beside it in the fixtures folder.
  ListRun all = List(morvtest::SharedPath("fixtures/cab/libmspack/multi_basic_pt1.cab"));
  ASSERT_TRUE(all.Result);
  std::map<std::string, int> seen;
  for (auto& e : all.Entries) ++seen[e.Name];
  EXPECT_GT(seen.size(), 1u);
  for (auto& s : seen) EXPECT_EQ(1, s.second) << s.first;
  // Every reported entry is a file, so Totals equals the entry count.
  EXPECT_EQ(int(all.Entries.size()), all.Totals);

  std::string dir = morvtest::TempDir();
  // Copied alone into an empty folder, the first part cannot find its successor.
  morvtest::WriteFile(dir + "/test_read_format_cab_multi.p1.cab",
                      morvtest::ReadFile(morvtest::SharedPath("fixtures/cab/libarchive/test_read_format_cab_multi.p1.cab")));
  ListRun alone = List(dir + "/test_read_format_cab_multi.p1.cab");
  EXPECT_TRUE(alone.Result);
  // The missing part is reported as errFileNotFound, yet the listing succeeds and keeps the one
  // entry already found.
  EXPECT_EQ(std::vector<int>{errFileNotFound}, alone.Errors);
  // In the fixtures folder, with its next part present, no error is reported, and again one entry
  // is listed.
  ListRun both = List(morvtest::SharedPath("fixtures/cab/libarchive/test_read_format_cab_multi.p1.cab"));
  EXPECT_TRUE(both.Errors.empty());
  EXPECT_EQ(1u, both.Entries.size());
  EXPECT_EQ(1u, alone.Entries.size());
}

TEST(ListerGzip, CommentAndHeaderCrcAreSkipped) {
  // Magic, deflate method 8, and the gzip flags for a stored name (0x08), a comment (0x10) and a
  // header CRC (0x02).
  std::vector<uint8_t> g = {0x1F, 0x8B, 8, 0x08 | 0x10 | 0x02};
  // Modification time, then extra flags 0 and OS byte 3.
  Put32(g, 1000000000);
  g.push_back(0);
  g.push_back(3);
  for (char c : std::string("inner.txt")) g.push_back(uint8_t(c));
  g.push_back(0);
  for (char c : std::string("a comment")) g.push_back(uint8_t(c));
  g.push_back(0);
  // The header CRC is the low 16 bits of the CRC-32 of every header byte before it.
  uint32_t crc = 0xFFFFFFFF;
  Crc32Block(g.data(), g.size(), crc);
  Put16(g, uint16_t(~crc));
  g.insert(g.end(), {0x03, 0x00});  // empty deflate stream
  // The trailer: CRC-32 and size of the decoded data, both zero for empty content.
  Put32(g, 0);
  Put32(g, 0);
  std::string dir = morvtest::TempDir();
  morvtest::WriteFile(dir + "/t.gz", g);
  ListRun r = List(dir + "/t.gz");
  ASSERT_TRUE(r.Result);
  EXPECT_TRUE(r.Errors.empty());
  ASSERT_EQ(1u, r.Entries.size());
  EXPECT_EQ("inner.txt", r.Entries[0].Name);
  EXPECT_EQ(0, r.Entries[0].Unpacked);
  // Packed counts only the 2 deflate bytes, leaving out the header and the 8-byte trailer.
  EXPECT_EQ(2, r.Entries[0].Packed);
}

TEST(ListerEvents, OrderCancelAndNumbering) {
  std::string ace = morvtest::SharedPath("fixtures/ace/sharpcompress/Ace.store.ace");
  std::vector<std::string> order;
  TArcLister l(nullptr);
  l.FileSpec()->Add("*.*");
  l.SetArchiveFile(ace);
  l.OnActivate = [&](TObject*) { order.push_back("activate"); };
  l.OnDeactivate = [&](TObject*) { order.push_back("deactivate"); };
  l.OnTotals = [&](TObject*, int n) { order.push_back("totals " + std::to_string(n)); };
  l.OnRead = [&](TObject*, int, int num) {
    order.push_back("read " + std::to_string(num));
    // Cancelling inside the second read stops the walk. Totals for the two entries read still fire
    // before deactivate, and Activate still returns true.
    if (num == 2) SetComponentCancel(&l, true);
  };
  EXPECT_TRUE(l.Activate());
  EXPECT_EQ((std::vector<std::string>{"activate", "read 1", "read 2", "totals 2", "deactivate"}), order);

  order.clear();
  // The same lister runs again without cancelling. The earlier cancel must not carry over: at
  // least three reads must follow.
  l.OnRead = [&](TObject*, int, int num) { order.push_back("read " + std::to_string(num)); };
  EXPECT_TRUE(l.Activate());
  ASSERT_GE(order.size(), 6u);
  // Everything except activate, totals and deactivate is a read.
  size_t reads = order.size() - 3;
  EXPECT_EQ("activate", order.front());
  // Reads are numbered 1, 2, 3 and on, in order, with no gaps.
  for (size_t i = 1; i <= reads; ++i) EXPECT_EQ("read " + std::to_string(i), order[i]);
  EXPECT_EQ("totals " + std::to_string(reads), order[reads + 1]);
  EXPECT_EQ("deactivate", order.back());
}

// Entries that each declare nearly 4 GiB: the totals are summed in 64 bits
// (a few headers overflowed 32-bit sums).
TEST(ListerTotals, HugeDeclaredSizesDoNotOverflow) {
  std::vector<uint8_t> z;
  for (char name : {'a', 'b', 'c'}) {
    // Local header: stored, packed size 0, unpacked size 0xFFFFFFFF, a
    // one-byte name.
    const uint8_t h[30] = {0x50, 0x4B, 3, 4, 20, 0, 0, 0, 0, 0, 0, 0, 0x21, 0x5A, 0, 0, 0, 0,
                           0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 1, 0, 0, 0};
    z.insert(z.end(), h, h + 30);
    // Each name byte follows its header directly. There is no data and no central directory, so
    // only local headers can be listed.
    z.push_back(uint8_t(name));
  }
  const std::string file = morvtest::TempDir() + "/locals.zip";
  morvtest::WriteFile(file, z);
  int64_t packed = -1, unpacked = -1;
  ListRun r = List(file, false, "*.*", [&](TArcLister& l) {
    // The totals are read from the lister during OnTotals.
    l.OnTotals = [&](TObject*, int) {
      packed = l.TotalPackedSize();
      unpacked = l.TotalUnpackedSize();
    };
  });
  ASSERT_EQ(r.Entries.size(), 3u);
  EXPECT_EQ(packed, 0);
  // 3 × 4294967295 = 12884901885, past 32 bits.
  EXPECT_EQ(unpacked, 3 * int64_t(UINT32_MAX));
  EXPECT_EQ(r.Entries[0].Unpacked, int64_t(UINT32_MAX));
}

// The types that hold one entry: .Z files of any length (the 3-byte one is
// an empty file) list the file's size as the packed size and, having none
// stored, the size they decode to; uuencoded files list what their lines
// decode to.
TEST_F(ListerPeer, OneEntryTypesListTheirSizes) {
  morvtest::WriteFile(Dir + "/empty", std::string());
  morvtest::WriteFile(Dir + "/one", std::string("a"));
  morvtest::WriteFile(Dir + "/full.bin", morvtest::RandomData(45, 5));
  // The generated files are empty, 1 byte, 45 bytes (one full uuencode line) and 87 bytes. In the
  // Peer command that follows, the brace group's status is that of test -s one.Z. Compress's
  // status 2 for empty and one therefore does not stop the chain, while one.Z must not be empty.
  morvtest::WriteFile(Dir + "/xx.bin", morvtest::RandomData(87, 6));
  // compress says 2 when its output is no smaller than its input.
  Peer("tar cf t.tar src/sub/c.txt && compress -c t.tar > t.tar.Z && { compress -c < empty > empty.Z; "
       "compress -c < one > one.Z; test -s one.Z; } && uuencode empty empty > empty.uue && "
       "uuencode full.bin full.bin > full.uue && uuencode src/a.txt a.txt > a.uue");
  // xxencode: 45 bytes on the "h" line, 42 on a line that opens with "e"
  // but is no end mark.
  const std::string xx = "+-0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
  std::vector<uint8_t> data = morvtest::ReadFile(Dir + "/xx.bin");
  std::string text = "begin 644 xx.bin\n";
  // Each line holds up to 45 bytes: a length character xx[n], then four characters per three
  // bytes, with missing bytes taken as zero bits. 87 bytes give a line of 45, then a line of 42.
  for (size_t at = 0; at < data.size(); at += 45) {
    const size_t n = std::min<size_t>(45, data.size() - at);
    text += xx[n];
    for (size_t i = 0; i < n; i += 3) {
      uint32_t v = uint32_t(data[at + i]) << 16;
      if (i + 1 < n) v |= uint32_t(data[at + i + 1]) << 8;
      if (i + 2 < n) v |= data[at + i + 2];
      // 6-bit groups are taken from the high end: bits 18-23, 12-17, 6-11, then 0-5.
      for (int s = 18; s >= 0; s -= 6) text += xx[(v >> s) & 63];
    }
    text += "\r\n";
  }
  // A line whose length character is xx[0] ends the data, followed by the end line.
  text += "+\r\nend\r\n";
  morvtest::WriteFile(Dir + "/xx.xxe", text);
  // The first data line is one length character, 60 data characters, CR and LF. Offset 63 past the
  // begin line is therefore the second line's length character, xx[42] = 'e'.
  ASSERT_EQ('e', text[text.find('\n') + 1 + 63]);

  // The .Z of t.tar must list the tar's own size as unpacked.
  const int64_t tarSize = int64_t(morvtest::ReadFile(Dir + "/t.tar").size());
  struct Case {
    std::string File;
    int64_t Unpacked;
    std::string Name, Method;
  } cases[] = {
      {Dir + "/t.tar.Z", tarSize, "t.tar", "LzwMAGIC"},
      {Dir + "/empty.Z", 0, "empty", "LzwMAGIC"},
      {Dir + "/one.Z", 1, "one", "LzwMAGIC"},
      {morvtest::SharedPath("fixtures/z/libarchive/test_read_format_raw.data.Z"), 4, "test_read_format_raw.data",
       "LzwMAGIC"},
      {Dir + "/empty.uue", 0, "empty", ""},
      {Dir + "/full.uue", 45, "full.bin", ""},
      {Dir + "/a.uue", 5000, "a.txt", ""},
      {Dir + "/xx.xxe", 87, "xx.bin", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.File);
    // Packed must equal the whole file's size.
    const int64_t size = int64_t(morvtest::ReadFile(c.File).size());
    ListRun r = List(c.File);
    EXPECT_TRUE(r.Result);
    EXPECT_TRUE(r.Errors.empty());
    EXPECT_EQ(1, r.Totals);
    if (r.Entries.size() != 1) {
      ADD_FAILURE() << r.Entries.size() << " entries";
      continue;
    }
    EXPECT_EQ(c.Name, r.Entries[0].Name);
    EXPECT_EQ(size, r.Entries[0].Packed);
    EXPECT_EQ(c.Unpacked, r.Entries[0].Unpacked);
    // Only the .Z files name a method; uuencoded files give an empty one.
    EXPECT_EQ(c.Method, r.Entries[0].Method);
  }
}

namespace {

// Appends s, with a terminating zero byte when nul is set.
void PutText(std::vector<uint8_t>& b, const std::string& s, bool nul) {
  b.insert(b.end(), s.begin(), s.end());
  if (nul) b.push_back(0);
}

}  // namespace

// HA methods by their names, and folder entries marked and shown only when
// folders are asked for.
TEST(ListerHa, MethodNamesAndFolders) {
  std::vector<uint8_t> a = {'H', 'A'};
  // The entry count, 4, little-endian.
  Put16(a, 4);
  auto entry = [&](uint8_t method, const std::string& path, const std::string& name, const std::string& data) {
    // The method sits in the low bits, with 0x20 above it. Then come packed size (the data
    // length), unpacked size (twice that), CRC and time.
    a.push_back(uint8_t(0x20 | method));
    Put32(a, uint32_t(data.size()));
    Put32(a, uint32_t(data.size() * 2));
    Put32(a, 0x12345678);
    Put32(a, 1000000000);
    // Path and name are zero-terminated, and 0xFF in a path separates folders. So path "docs\xFF"
    // "old\xFF" with name hsc.txt lists as docs\old\hsc.txt.
    PutText(a, path, true);
    PutText(a, name, true);
    a.push_back(2);  // machine information: two bytes
    a.push_back(0x20);
    a.push_back(0);
    PutText(a, data, false);
  };
  entry(0, "", "copy.txt", "copied");
  // Method 14 with no data is the folder entry docs\old, shown only when folders are requested.
  entry(14, "docs\xFF", "old", "");
  entry(2, "docs\xFF" "old\xFF", "hsc.txt", "packed data");
  entry(1, "", "asc.txt", "asc");
  const std::string file = morvtest::TempDir() + "/t.ha";
  morvtest::WriteFile(file, a);

  ListRun files = List(file);
  ASSERT_TRUE(files.Result);
  ASSERT_EQ(3u, files.Entries.size());
  // OnReadFile fires for all four entries, including the hidden folder.
  EXPECT_EQ(4u, files.ReadFiles.size());
  const struct {
    const char* Name;
    const char* Method;
    int64_t Packed;
  } expected[] = {{"copy.txt", "Cpy", 6}, {"docs\\old\\hsc.txt", "HSC", 11}, {"asc.txt", "Asc", 3}};
  for (size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(expected[i].Name, files.Entries[i].Name);
    EXPECT_EQ(expected[i].Method, files.Entries[i].Method);
    EXPECT_EQ(expected[i].Packed, files.Entries[i].Packed);
    // Unpacked is twice packed, as entry writes it; "packed data" is 11 bytes, so 22.
    EXPECT_EQ(2 * expected[i].Packed, files.Entries[i].Unpacked);
    EXPECT_EQ(0x12345678u, files.Entries[i].Crc);
    EXPECT_EQ(0, files.Entries[i].Attr & 0x10);
  }

  ListRun dirs = List(file, true);
  ASSERT_EQ(4u, dirs.Entries.size());
  // With folders shown, the folder is second, under its full path, with method "Dir" and bit 0x10.
  EXPECT_EQ("docs\\old", dirs.Entries[1].Name);
  EXPECT_EQ("Dir", dirs.Entries[1].Method);
  EXPECT_EQ(0x10, dirs.Entries[1].Attr & 0x10);
}

// MsGZ entries are listed under the folder of their directory record.
TEST(ListerMsGZ, EntriesUnderTheirFolders) {
  // A 255-byte zero region with the four signature bytes at its start.
  std::vector<uint8_t> a(255, 0);
  const uint8_t sig[4] = {0x13, 0x5D, 0x65, 0x8C};
  std::copy(sig, sig + 4, a.begin());
  const uint32_t dirPos = uint32_t(a.size());
  // The directory's position, 255, goes little-endian into bytes 41 to 44.
  for (int i = 0; i < 4; ++i) a[41 + i] = uint8_t(dirPos >> (8 * i));
  for (std::string n : {"SYSTEM", "FONTS"}) {
    // Each folder record is six bytes whose third byte gives the record length, 6 + name length
    // (12 for SYSTEM), followed by the name. SYSTEM becomes folder 0 and FONTS folder 1.
    const uint8_t rec[6] = {0, 0, uint8_t(6 + n.size()), 0, 0, 0};
    a.insert(a.end(), rec, rec + 6);
    PutText(a, n, false);
  }
  a.insert(a.end(), 2, 0);  // the closing record, of which the entry keeps four bytes
  auto entry = [&](const std::string& name, uint16_t folder, uint32_t size) {
    // A 29-byte entry header: unpacked size at 2, packed size (half of it) at 6, date at 14,
    // header length 29 + name length at 22, folder number at 24 and name length at 28. The name
    // follows the header.
    std::vector<uint8_t> h(29, 0);
    for (int i = 0; i < 4; ++i) {
      h[2 + i] = uint8_t(size >> (8 * i));
      h[6 + i] = uint8_t((size / 2) >> (8 * i));
    }
    h[14] = 0x21;  // 1 January 2001, date word first
    h[15] = 0x2A;
    h[18] = 0x20;
    h[22] = uint8_t(29 + name.size());
    h[24] = uint8_t(folder);
    h[28] = uint8_t(name.size());
    a.insert(a.end(), h.begin(), h.end());
    PutText(a, name, false);
  };
  entry("ARIAL.TTF", 1, 1000);
  entry("SETUP.INF", 0, 50);
  // No folder record has number 7, so LOOSE.TXT is listed under its bare name.
  entry("LOOSE.TXT", 7, 10);
  const std::string file = morvtest::TempDir() + "/t.msgz";
  morvtest::WriteFile(file, a);
  ListRun r = List(file);
  ASSERT_TRUE(r.Result);
  ASSERT_EQ(3u, r.Entries.size());
  EXPECT_EQ("FONTS\\ARIAL.TTF", r.Entries[0].Name);
  EXPECT_EQ(1000, r.Entries[0].Unpacked);
  // For ARIAL.TTF, 1000 unpacked and 1000 / 2 = 500 packed, read from bytes 2 and 6.
  EXPECT_EQ(500, r.Entries[0].Packed);
  EXPECT_EQ("", r.Entries[0].Method);
  EXPECT_EQ("SYSTEM\\SETUP.INF", r.Entries[1].Name);
  EXPECT_EQ("LOOSE.TXT", r.Entries[2].Name);
  EXPECT_EQ(EncodeDate(2001, 1, 1), r.Entries[1].Date);
}
