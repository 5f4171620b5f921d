// The command-line jobs as a user or the shell extension starts them:
// morv.exe with a switch does its job and ends by itself; what it wrote is
// read back by the peer tools.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "archive/formats/bh/bhwriter.h"
#include "archive/formats/bh/unbh.h"
#include "framework/core/classes.h"
#include "tests/app/bhpassword.h"
#include "tests/app/classes_fixture.h"
#include "tests/app/e2e_util.h"

using namespace e2e;

namespace {

// The visible message boxes of other processes.
std::vector<HWND> OthersDialogs() {
  return TopLevelWindows(0, [](HWND W) {
    DWORD pid = 0;
    GetWindowThreadProcessId(W, &pid);
    return pid != GetCurrentProcessId() && IsWindowVisible(W) && ClassOf(W) == "#32770";
  });
}

// p.bh in Dir: src/b.txt enciphered with "secret", src/a.txt not.
bool MakeBh(const std::string& Dir) {
  const std::string archive = Dir + "\\p.bh";
  for (int attempt = 0; attempt < 20; ++attempt) {
    DeleteFile(archive);
    for (const char* name : {"b.txt", "a.txt"}) {
      TBh writer(nullptr);
      if (std::string(name) == "b.txt") writer.Password = "secret";
      writer.SetArchiveFile(archive);
      writer.SetDefaultDir(Dir + "\\src");
      writer.StoredDirNames = TStoredDirNames::sdNone;
      writer.Switch = TSwitch::swAdd;
      writer.FileSpec()->Clear();
      writer.FileSpec()->Add(Dir + "\\src\\" + name);
      if (writer.Compress() != 1) return false;
    }
    if (BhRefusesWrong(archive, Dir + "\\scratch" + std::to_string(attempt))) return true;
  }
  return false;
}

class MorvExeJobs : public TMorvExeTest {
 protected:
  void SetUp() override {
    TMorvExeTest::SetUp();
    if (IsSkipped()) return;
    StoreSettings(0);
    Host = morvtest::HostPath(Dir);
    // Text, a folder below it, and bytes that do not compress.
    ASSERT_EQ(Peer("mkdir -p src/sub && echo one > src/a.txt && seq 1 3000 > src/b.txt && "
                   "head -c 70000 /dev/urandom > src/sub/c.bin && echo deep > src/sub/d.txt"),
              0);
  }

  int Peer(const std::string& Command, std::string* Out = nullptr) {
    return morvtest::RunPeer("cd '" + Host + "' && " + Command, Out);
  }
  bool Same(const std::string& A, const std::string& B) {
    std::string out;
    const int status = Peer("diff -r '" + A + "' '" + B + "'", &out);
    EXPECT_EQ(status, 0) << out;
    return status == 0;
  }

  // Runs morv.exe with Args, closing each message box it shows; the exit
  // code, or -1 when it did not end by itself.
  // Texts gets each box's text, and Topmost whether every box stood in
  // front of other programs' windows.
  int Run(const std::string& Args, int* Boxes = nullptr, std::vector<std::string>* Texts = nullptr,
          bool* Topmost = nullptr, const std::string& Exe = MorvExe()) {
    int shown = 0;
    if (Topmost) *Topmost = true;
    const int code = RunJob(Args, [&](HWND w) {
      ++shown;
      if (Texts) Texts->push_back(BoxText(w));
      if (Topmost && !(GetWindowLongA(w, GWL_EXSTYLE) & WS_EX_TOPMOST)) *Topmost = false;
      return false;
    }, JobMs, Exe);
    if (Boxes) *Boxes = shown;
    return code;
  }

  std::string Host;
};

}  // namespace

TEST_F(MorvExeJobs, ExtractJobsGiveBackTheSourcesOfEveryFormat) {
  struct TCase {
    const char* Archive;
    const char* Make;
    const char* Switch;
    const char* Folder;  // where the job puts "src", relative to Dir
  };
  const TCase cases[] = {
      {"t.zip", "zip -qr t.zip src", "-e", "out-zip"},
      {"t.tgz", "tar czf t.tgz src", "-e", "out-tgz"},
      {"t.tar", "tar cf t.tar src", "-es", "t"},
      {"t.lzh", "lha aq t.lzh src", "-e", "out-lzh"},
      {"t.arj", "arj a -r -y t.arj src > /dev/null", "-e", "out-arj"},
      {"t.cab", "gcab -c t.cab src/a.txt src/b.txt src/sub/c.bin src/sub/d.txt", "-e", "out-cab"},
      {"s.zip", "zip -qr s.zip src", "-es", "s"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Archive);
    ASSERT_EQ(Peer(c.Make), 0);
    const std::string archive = Dir + "\\" + c.Archive;
    const std::string args = std::string(c.Switch) + " " + Quoted(archive) +
                             (std::string(c.Switch) == "-e" ? " " + Quoted(Dir + "\\" + c.Folder) : "");
    EXPECT_EQ(Run(args), 0);
    Same("src", std::string(c.Folder) + "/src");
  }
  // A gzip file holds one file, put beside it.
  ASSERT_EQ(Peer("mkdir gz && gzip -c src/b.txt > gz/b.txt.gz"), 0);
  EXPECT_EQ(Run("-e " + Quoted(Dir + "\\gz\\b.txt.gz")), 0);
  EXPECT_EQ(Peer("cmp src/b.txt gz/b.txt"), 0);
}

// ACE archives come out through unace.dll beside the program; one whose
// entries cannot be read ends the job with a failure and leaves no files.
TEST_F(MorvExeJobs, ExtractJobReadsAceAndFailsOnWhatItCannotRead) {
  const std::string shared = std::string(MORV_SHARED_DIR) + "/fixtures/ace/sharpcompress/";
  ASSERT_EQ(Peer("cp '" + shared + "Ace.store.ace' '" + shared + "Ace.method1.ace' ."), 0);
  EXPECT_EQ(Run("-e " + Quoted(Dir + "\\Ace.store.ace") + " " + Quoted(Dir + "\\out-ace")), 0);
  std::string crc;
  EXPECT_EQ(Peer("python3 -c \"import zlib;print('%08x'%zlib.crc32(open('out-ace/exe/test.exe','rb').read()))\"", &crc),
            0);
  EXPECT_EQ(crc.substr(0, 8), "cfb109c8");
  EXPECT_EQ(Run("-e " + Quoted(Dir + "\\Ace.method1.ace") + " " + Quoted(Dir + "\\out-m1")), 1);
  EXPECT_EQ(Peer("test -z \"$(find out-m1 -type f 2>/dev/null)\""), 0);
}

// The product folder as a user installs it: its stripped morv.exe finds the
// RAR and ACE libraries beside it, lists a stored archive of each in the
// window and extracts it through "-e".
TEST_F(MorvExeJobs, ProductFolderListsAndExtractsStoredRarAndAce) {
  const std::string product = morvtest::LocalPath(std::string(MORV_BINARY_DIR) + "/product/morv.exe");
  ASSERT_TRUE(FileExists(product)) << product << ": the build's product target lays it out";
  const std::string shared = std::string(MORV_SHARED_DIR) + "/fixtures/";
  ASSERT_EQ(Peer("cp '" + shared + "rar/sharpcompress/Rar.none.rar' '" + shared + "ace/sharpcompress/Ace.store.ace' ."), 0);
  for (const char* archive : {"Rar.none.rar", "Ace.store.ace"}) {
    SCOPED_TRACE(archive);
    const std::string out = std::string("out-") + archive;
    EXPECT_EQ(Run("-e " + Quoted(Dir + "\\" + archive) + " " + Quoted(Dir + "\\" + out), nullptr, nullptr, nullptr, product),
              0);
    std::string crcs;
    EXPECT_EQ(Peer("cd '" + out + "' && python3 -c \"import zlib\nfor n in ['exe/test.exe','jpg/test.jpg']: "
                   "print('%08x'%zlib.crc32(open(n,'rb').read()))\"",
                   &crcs),
              0);
    EXPECT_EQ(crcs, "cfb109c8\n088814e3\n");

    TMorvProcess morv(Quoted(Dir + "\\" + archive), product);
    ASSERT_TRUE(morv.Started());
    HWND main = morv.WaitForMainWindow(FirstWindowMs);
    ASSERT_NE(main, nullptr) << "no window";
    // The two folders and the file at the top, or every file when flat.
    EXPECT_TRUE(morvtest::WaitFor([&] { return ListItemCount(main) >= 3; }, 30000, 50))
        << ListItemCount(main) << " rows";
  }
}

TEST_F(MorvExeJobs, EntriesNamingParentFoldersNeverLeaveTheTarget) {
  ASSERT_EQ(Peer("python3 -c \"import zipfile,tarfile,io\n"
                 "z=zipfile.ZipFile('up.zip','w'); z.writestr('../zipx.txt','x'); z.writestr('ok.txt','ok'); "
                 "z.writestr('a/../../zipy.txt','y'); z.close()\n"
                 "t=tarfile.open('up.tar','w')\n"
                 "for n in ['../tarx.txt','ok.txt']:\n"
                 "  i=tarfile.TarInfo(n); i.size=2; t.addfile(i, io.BytesIO(b'ab'))\n"
                 "t.close()\" && mkdir box"),
            0);
  Run("-e " + Quoted(Dir + "\\up.zip") + " " + Quoted(Dir + "\\box\\in"));
  Run("-e " + Quoted(Dir + "\\up.tar") + " " + Quoted(Dir + "\\box\\in"));
  for (const char* name : {"box/zipx.txt", "zipx.txt", "box/zipy.txt", "zipy.txt", "box/tarx.txt", "tarx.txt"})
    EXPECT_NE(Peer(std::string("test -e ") + name), 0) << name << " escaped";
  EXPECT_EQ(Peer("test -e box/in/ok.txt"), 0);
}

TEST_F(MorvExeJobs, AddFromTheCommandLineWritesWhatThePeersRead) {
  const std::string src = Dir + "\\src";
  EXPECT_EQ(Run("-a -c4 -s " + Quoted(Dir + "\\dest.zip") + " " + Quoted(src + "\\*.txt")), 0);
  std::string out;
  EXPECT_EQ(Peer("unzip -t dest.zip", &out), 0) << out;
  EXPECT_EQ(out.find("warning"), std::string::npos) << out;
  ASSERT_EQ(Peer("zipinfo -1 dest.zip", &out), 0);
  EXPECT_NE(out.find("src/a.txt"), std::string::npos) << out;
  EXPECT_NE(out.find("src/b.txt"), std::string::npos) << out;
  EXPECT_EQ(out.find("c.bin"), std::string::npos) << out;
  EXPECT_NE(out.find("/"), 0u) << "stored paths have no drive or leading slash: " << out;

  int boxes = 0;
  EXPECT_NE(Run("-a -c9 " + Quoted(Dir + "\\bad.zip") + " " + Quoted(src + "\\*.txt"), &boxes), 0);
  EXPECT_EQ(boxes, 1);
  EXPECT_NE(Peer("test -e bad.zip"), 0) << "nothing is written for a wrong level";
  EXPECT_NE(Run("-a -c1 " + Quoted(Dir + "\\bad.cab") + " " + Quoted(src + "\\*.txt"), &boxes), 0);
  EXPECT_EQ(boxes, 1);
  EXPECT_NE(Peer("test -e bad.cab"), 0);
  EXPECT_NE(Run("-a " + Quoted(Dir + "\\only.zip"), &boxes), 0);
  EXPECT_EQ(boxes, 1) << "the three-parameters error";

  EXPECT_EQ(Run("-a " + Quoted(Dir + "\\t.lzh") + " " + Quoted(src + "\\*.*")), 0);
  EXPECT_EQ(Peer("lha t t.lzh", &out), 0) << out;
  // Without "-s" the names are stored without their folders.
  const std::string flat = " && cmp src/a.txt X/a.txt && cmp src/b.txt X/b.txt && cmp src/sub/c.bin X/c.bin && "
                           "cmp src/sub/d.txt X/d.txt";
  auto In = [&](const std::string& Folder) {
    std::string s = flat;
    for (size_t p; (p = s.find("X/")) != std::string::npos;) s.replace(p, 1, Folder);
    return s;
  };
  EXPECT_EQ(Peer("mkdir lx && (cd lx && lha xq ../t.lzh)" + In("lx"), &out), 0) << out;
  EXPECT_EQ(Run("-a " + Quoted(Dir + "\\t.cab") + " " + Quoted(src + "\\*.*")), 0);
  EXPECT_EQ(Peer("cabextract -t t.cab", &out), 0) << out;
  EXPECT_EQ(Peer("mkdir cx && cabextract -q -d cx t.cab" + In("cx"), &out), 0) << out;
}

TEST_F(MorvExeJobs, MoveRemovesTheSources) {
  ASSERT_EQ(Peer("cp -r src keep && mkdir mv && cp src/*.txt mv/"), 0);
  EXPECT_EQ(Run("-a -m " + Quoted(Dir + "\\moved.zip") + " " + Quoted(Dir + "\\mv\\*.txt")), 0);
  std::string out;
  EXPECT_EQ(Peer("unzip -t moved.zip", &out), 0) << out;
  EXPECT_NE(Peer("ls mv/*.txt"), 0) << "the sources are gone";
  ASSERT_EQ(Peer("mkdir mx && unzip -q moved.zip -d mx"), 0);
  EXPECT_EQ(Peer("cmp mx/a.txt keep/a.txt && cmp mx/b.txt keep/b.txt"), 0);

  ASSERT_EQ(Peer("mkdir mvl && cp src/*.txt mvl/"), 0);
  EXPECT_EQ(Run("-a -m " + Quoted(Dir + "\\moved.lzh") + " " + Quoted(Dir + "\\mvl\\*.txt")), 0);
  EXPECT_EQ(Peer("lha t moved.lzh", &out), 0) << out;
  EXPECT_NE(Peer("ls mvl/*.txt"), 0) << "the sources are gone";
}

TEST_F(MorvExeJobs, ListFileAddsPutTheArchiveBesideTheFirstName) {
  char temp[MAX_PATH] = {};
  GetTempPathA(MAX_PATH, temp);
  const std::string list = IncludeTrailingBackslash(temp) + "morvce.dat";
  const std::string src = Dir + "\\src";
  struct TCase {
    const char* Switch;
    const char* Target;
    const char* Check;
  };
  for (const TCase& c : {TCase{"-aZ", "sub.zip", "unzip -t sub.zip"}, TCase{"-aC", "sub.cab", "cabextract -t sub.cab"}}) {
    SCOPED_TRACE(c.Switch);
    morvtest::WriteFile(list, "3\r\n" + src + "\\sub\r\n" + src + "\\a.txt\r\n" + src + "\\b.txt\r\n");
    EXPECT_EQ(Run(c.Switch), 0);
    std::string out;
    EXPECT_EQ(Peer(std::string("cd src && ") + c.Check, &out), 0) << out;
    EXPECT_FALSE(FileExists(list)) << "the list file is deleted";
  }
  std::string names;
  ASSERT_EQ(Peer("cd src && zipinfo -1 sub.zip | sort", &names), 0);
  EXPECT_EQ(names, "a.txt\nb.txt\nc.bin\nd.txt\n");
  ASSERT_EQ(Peer("mkdir zx && unzip -q src/sub.zip -d zx && cmp zx/c.bin src/sub/c.bin && cmp zx/b.txt src/b.txt"), 0);
  DeleteFileA(list.c_str());
}

TEST_F(MorvExeJobs, SelfExtractorAndBackToZip) {
  ASSERT_EQ(Peer("zip -qr a.zip src"), 0);
  const std::string zip = Dir + "\\a.zip";
  EXPECT_EQ(Run("-tosfx " + Quoted(zip)), 0);
  const std::string exe = Dir + "\\a.exe";
  ASSERT_TRUE(FileExists(exe));
  const std::string stub = morvtest::LocalPath(std::string(MORV_BINARY_DIR) + "/app/MORVSE.DAT");
  // The stub with the archive's offset written into its string 1.
  std::string differ;
  ASSERT_EQ(Peer("cmp -l -n $(stat -c %s '" + morvtest::HostPath(stub) + "') '" + morvtest::HostPath(stub) +
                     "' a.exe | wc -l",
                 &differ),
            0);
  EXPECT_LE(std::stoi(differ), 16) << "starts with MORVSE.DAT";
  std::string out;
  EXPECT_EQ(Peer("unzip -t a.exe 2>&1", &out), 0) << out;
  EXPECT_EQ(out.find("warning"), std::string::npos) << out;
  // The job keeps the default settings, with the success message, which is
  // answered here.
  std::atomic<int> sfxResult{-2};
  std::thread sfx([&] { sfxResult = morvtest::RunSelfExtractor(exe, Dir, Dir + "\\sfx out"); });
  morvtest::WaitFor(
      [&] {
        for (HWND w : OthersDialogs()) PostMessageA(w, WM_CLOSE, 0, 0);
        return sfxResult != -2;
      },
      90000, 50);
  sfx.join();
  EXPECT_EQ(sfxResult, 0);
  Same("src", "sfx out/src");

  // The target is the input: refused, the input kept.
  ASSERT_EQ(Peer("cp a.exe self.exe && cp a.exe keep.exe"), 0);
  int boxes = 0;
  EXPECT_NE(Run("-tosfx " + Quoted(Dir + "\\self.exe"), &boxes), 0);
  EXPECT_EQ(boxes, 1);
  EXPECT_EQ(Peer("cmp self.exe keep.exe"), 0);

  ASSERT_EQ(Peer("rm a.zip"), 0);
  EXPECT_EQ(Run("-tozip " + Quoted(exe)), 0);
  EXPECT_EQ(Peer("unzip -t a.zip 2>&1", &out), 0) << out;
  EXPECT_EQ(out.find("warning"), std::string::npos) << out;
  ASSERT_EQ(Peer("mkdir back && unzip -q a.zip -d back"), 0);
  Same("src", "back/src");
}

TEST_F(MorvExeJobs, UsageShowsThreePagesAndOtherSwitchesEnd) {
  int boxes = 0;
  EXPECT_EQ(Run("-?", &boxes), 0);
  EXPECT_EQ(boxes, 3);
  EXPECT_EQ(Run("-h", &boxes), 0);
  EXPECT_EQ(boxes, 3);
  for (const char* s : {"-t", "-d", "-az"}) {
    EXPECT_EQ(Run(s, &boxes), 0) << s;
    EXPECT_EQ(boxes, 0) << s;
  }
  EXPECT_NE(Run("-tospan " + Quoted(Dir + "\\x.lzh"), &boxes), 0);
  EXPECT_EQ(boxes, 1);
}

// "-et" asks for the destination in the program's own Select Folder window:
// a folder typed there (two levels that do not exist yet) receives the
// archive and heads the chooser's recent list; Cancel writes nothing and the
// job fails.
TEST_F(MorvExeJobs, ExtractToAsksInTheSelectFolderWindow) {
  ASSERT_EQ(Peer("zip -qr t.zip src"), 0);
  const std::string archive = Dir + "\\t.zip";
  const std::string chosen = Dir + "\\Chosen\\deeper";
  int asked = 0, others = 0;
  std::string title, proposed;
  int code = RunJob("-et " + Quoted(archive), [&](HWND w) {
    if (ClassOf(w) != "TSelDirForm") {
      ++others;
      return false;
    }
    ++asked;
    title = WindowTitle(w);
    const std::vector<HWND> combos = ChildrenOfClass(w, "combo");
    if (combos.empty()) return false;
    proposed = ControlText(combos.front());
    ScreenshotOf(w, "job-extract-to-select-folder");
    return SetControlText(combos.front(), chosen) && PressButton(w, "OK");
  });
  EXPECT_EQ(code, 0);
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(others, 0);
  EXPECT_EQ(title, "Extract to...");
  EXPECT_TRUE(SameText(proposed, Dir + "\\t")) << "a folder named after the archive beside it: " << proposed;
  Same("src", "Chosen/deeper/src");
  const auto recent = apptest::QueryValue(apptest::Root, "SelDir1");
  EXPECT_TRUE(recent && recent->Str() == AnsiLowerCase(chosen)) << (recent ? recent->Str() : "<none>");

  std::string before, after;
  ASSERT_EQ(Peer("find . | sort", &before), 0);
  asked = 0;
  code = RunJob("-et " + Quoted(archive), [&](HWND w) {
    if (ClassOf(w) != "TSelDirForm") return false;
    ++asked;
    return PressButton(w, "Cancel");
  });
  EXPECT_NE(code, 0) << "a job the user cancelled did not do its work";
  EXPECT_EQ(asked, 1);
  ASSERT_EQ(Peer("find . | sort", &after), 0);
  EXPECT_EQ(after, before) << "nothing is written after Cancel";
}

// The job process runs the start-up's registration and association check
// as a window start does, without ever showing the association dialog.
TEST_F(MorvExeJobs, JobRegistersTheFileTypeWithoutTheAssociationDialog) {
  classes::TClassesBackup fresh;
  SetDefaultSettings();
  TipOfTheDay = 2;
  CheckForZipAssociation = 0;
  AssociateWithZipFiles = 1;
  AssociatedArchives = "10000000000000";
  SaveSettings();
  SetDefaultSettings();
  int boxes = 0;
  EXPECT_EQ(Run("-t", &boxes), 0);
  EXPECT_EQ(boxes, 0) << "no association dialog for a job";
  EXPECT_EQ(classes::Default("Quillon"), "Quillon file");
  const auto command = classes::Default("Quillon\\Shell\\Open\\command");
  EXPECT_TRUE(command && SameText(*command, "\"" + MorvExe() + "\" \"%1\"")) << command.value_or("<none>");
  EXPECT_EQ(classes::Default(".zip"), "Quillon");
  EXPECT_NE(classes::Default(".rar").value_or(""), "Quillon") << "only the wanted extensions";
}

// "-tospan" writes the spanned set that its window is given, of the size
// chosen there; Info-ZIP joins it back to the archive's files.
TEST_F(MorvExeJobs, SpanJobWritesAVolumeSetThePeerJoins) {
  ASSERT_EQ(Peer("head -c 250000 /dev/urandom > big.bin && zip -q -0 one.zip big.bin src/a.txt src/b.txt"), 0);
  std::vector<std::string> texts;
  int windows = 0;
  const int code = RunJob("-tospan " + Quoted(Dir + "\\one.zip"), [&](HWND w) {
    if (ClassOf(w) != "TWriteSpanForm") {
      texts.push_back(BoxText(w));
      return false;
    }
    ++windows;
    HWND target = nullptr;
    for (HWND c : ChildrenOfClass(w, "edit"))
      if (SameText(ControlText(c), "c:\\Spanned.zip")) target = c;
    const std::vector<HWND> sizes = ChildrenOfClass(w, "combo");
    if (!target || sizes.empty()) return false;
    Answers(sizes.front(), CB_SETCURSEL, 1, 0);  // "100 kb"
    return SetControlText(target, Dir + "\\set.zip") && PressButton(w, "OK");
  });
  EXPECT_EQ(code, 0);
  EXPECT_EQ(windows, 1);
  ASSERT_EQ(texts.size(), 1u) << "the success message";
  std::string out;
  ASSERT_EQ(Peer("ls set00*.zip | wc -l", &out), 0);
  EXPECT_EQ(out, "3\n") << "250 KB in volumes of 100 KB";
  EXPECT_EQ(Peer("test $(stat -c %s set001.zip) -le 102400 && test $(stat -c %s set002.zip) -le 102400"), 0);
  EXPECT_EQ(Peer("mkdir iz && cp set001.zip iz/set.z01 && cp set002.zip iz/set.z02 && cp set003.zip iz/set.zip && "
                 "cd iz && zip -q -s 0 set.zip --out whole.zip && unzip -q whole.zip && cmp big.bin ../big.bin && "
                 "cmp src/b.txt ../src/b.txt",
                 &out),
            0)
      << out;
}

// "-a -v<size>" writes volumes of that many kilobytes, "-a -v" volumes
// sized by the disk (one here): both are joined by Info-ZIP.
TEST_F(MorvExeJobs, AddJobWritesVolumesOfTheGivenSize) {
  ASSERT_EQ(Peer("mkdir big && head -c 250000 /dev/urandom > big/r.bin && cp src/b.txt big/"), 0);
  EXPECT_EQ(Run("-a -v100 " + Quoted(Dir + "\\vol.zip") + " " + Quoted(Dir + "\\big\\*.*")), 0);
  std::string out;
  ASSERT_EQ(Peer("ls vol00*.zip | wc -l", &out), 0);
  EXPECT_EQ(out, "3\n");
  EXPECT_EQ(Peer("for v in vol00*.zip; do test $(stat -c %s $v) -le 102400 || exit 1; done"), 0);
  EXPECT_EQ(Peer("mkdir vz && cp vol001.zip vz/v.z01 && cp vol002.zip vz/v.z02 && cp vol003.zip vz/v.zip && cd vz && "
                 "zip -q -s 0 v.zip --out whole.zip && unzip -q whole.zip && cmp r.bin ../big/r.bin && "
                 "cmp b.txt ../big/b.txt",
                 &out),
            0)
      << out;

  EXPECT_EQ(Run("-a -v " + Quoted(Dir + "\\auto.zip") + " " + Quoted(Dir + "\\big\\*.*")), 0);
  ASSERT_EQ(Peer("ls auto*.zip", &out), 0);
  EXPECT_EQ(out, "auto001.zip\n") << "the whole disk is one volume";
  EXPECT_EQ(Peer("mkdir az && cp auto001.zip az/a.zip && cd az && zip -q -s 0 a.zip --out whole.zip && "
                 "unzip -q whole.zip && cmp r.bin ../big/r.bin && cmp b.txt ../big/b.txt",
                 &out),
            0)
      << out;
}

// "-aB" and "-aL" add the list file's names to a BH or LHA archive beside
// the first name, with their paths, and delete the list.
TEST_F(MorvExeJobs, ListFileAddsToBhAndLha) {
  char temp[MAX_PATH] = {};
  GetTempPathA(MAX_PATH, temp);
  const std::string list = IncludeTrailingBackslash(temp) + "morvce.dat";
  const std::string src = Dir + "\\src";
  for (const char* sw : {"-aL", "-aB"}) {
    SCOPED_TRACE(sw);
    morvtest::WriteFile(list, "3\r\n" + src + "\\sub\r\n" + src + "\\a.txt\r\n" + src + "\\b.txt\r\n");
    int boxes = 0;
    EXPECT_EQ(Run(sw, &boxes), 0);
    EXPECT_EQ(boxes, 0);
    EXPECT_FALSE(FileExists(list)) << "the list file is deleted";
  }
  std::string out;
  EXPECT_EQ(Peer("cd src && lha t sub.lzh", &out), 0) << out;
  ASSERT_EQ(Peer("mkdir lx && cd lx && lha xq ../src/sub.lzh && find . -type f | sed 's|.*/||' | sort", &out), 0);
  EXPECT_EQ(out, "a.txt\nb.txt\nc.bin\nd.txt\n");
  EXPECT_EQ(Peer("cmp \"$(find lx -name c.bin)\" src/sub/c.bin && cmp \"$(find lx -name b.txt)\" src/b.txt && "
                 "find lx -path '*src/sub/d.txt' | grep -q ."),
            0)
      << "the files with their folders";

  TUnBH reader(nullptr);
  reader.SetArchiveFile(src + "\\sub.bh");
  reader.SetExtractDir(Dir + "\\bx");
  reader.UseStoredDirs = false;
  TStringList spec;
  spec.Add("*.*");
  reader.SetFileSpec(&spec);
  EXPECT_EQ(reader.Extract(), 4);
  EXPECT_EQ(Peer("cmp bx/a.txt src/a.txt && cmp bx/b.txt src/b.txt && cmp bx/c.bin src/sub/c.bin && "
                 "cmp bx/d.txt src/sub/d.txt"),
            0);
  DeleteFileA(list.c_str());
}

TEST_F(MorvExeJobs, AJobForwardedToARunningWindowRunsOnceWithBlanksInItsPath) {
  StoreSettings(1);
  const std::string one = MakeZip("one.zip");
  TMorvProcess first(Quoted(one));
  ASSERT_TRUE(first.Started());
  ASSERT_NE(first.WaitForMainWindow(FirstWindowMs, "Quillon 2000 - one.zip"), nullptr);
  ASSERT_EQ(Peer("mkdir 'with blank' && zip -qr 'with blank/b z.zip' src"), 0);
  {
    TMorvProcess forwarding("-es " + Quoted(Dir + "\\with blank\\b z.zip"));
    ASSERT_TRUE(forwarding.Started());
    EXPECT_TRUE(forwarding.WaitForExit(JobMs));
    EXPECT_EQ(forwarding.ExitCode(), 0u);
  }
  ASSERT_TRUE(
      morvtest::WaitFor([&] { return Peer("diff -r src 'with blank/b z/src' > /dev/null 2>&1") == 0; }, JobMs, 50));
  EXPECT_EQ(first.SpawnedOnceHandled().size(), 1u);
  EXPECT_TRUE(first.Close());
}

// Whatever the job was asked to do and did not do ends it with a non-zero
// exit code and a box that says why, in front of other windows.
TEST_F(MorvExeJobs, ExtractJobsThatCannotBeDoneFail) {
  int boxes = 0;
  std::vector<std::string> texts;
  bool topmost = false;
  EXPECT_EQ(Run("-e " + Quoted(Dir + "\\missing.zip") + " " + Quoted(Dir + "\\out"), &boxes, &texts, &topmost), 1);
  EXPECT_EQ(boxes, 1);
  EXPECT_TRUE(topmost) << "a job's box stands in front";
  EXPECT_NE(Peer("test -e out"), 0) << "no destination is made for a missing archive";
  EXPECT_EQ(Run("-es " + Quoted(Dir + "\\gone.zip"), &boxes), 1);
  EXPECT_EQ(boxes, 1);
  EXPECT_NE(Peer("test -e gone"), 0) << "nor the archive's own folder";

  ASSERT_EQ(Peer("zip -qr t.zip src && tar cf t.tar src"), 0);
  for (const char* archive : {"t.zip", "t.tar"}) {
    SCOPED_TRACE(archive);
    EXPECT_EQ(Run("-e " + Quoted(Dir + "\\" + archive) + " " + Quoted(Dir + "\\no\\such\\out"), &boxes), 1);
    EXPECT_EQ(boxes, 1);
    EXPECT_NE(Peer("test -e no"), 0) << "nothing is made for a destination whose parent is missing";
  }

  // An ARJ set whose second volume is missing: the file spread over both is
  // not done.
  morvtest::TMissingPeers missing;
  if (missing.Have("arj")) {
    ASSERT_EQ(Peer("mkdir vs && cd vs && head -c 70000 /dev/urandom > r.bin && arj a -v50k -y set.arj r.bin > /dev/null"
                   " && rm -f r.bin set.a01"),
              0);
    EXPECT_EQ(Run("-e " + Quoted(Dir + "\\vs\\set.arj") + " " + Quoted(Dir + "\\vs\\out")), 1);
    EXPECT_NE(Peer("test -s vs/out/r.bin"), 0) << "no short file is left";
  }
  if (missing.Any()) GTEST_SKIP() << missing.Text();
}

// ".Z" and UUE files come out under "-e" as the window reads them.
TEST_F(MorvExeJobs, ExtractJobReadsCompressAndUueFiles) {
  ASSERT_EQ(Peer("mkdir z u && cp src/b.txt z/b.txt && compress -f z/b.txt && cd u && uuencode ../src/sub/c.bin c.bin > c.uue"),
            0);
  EXPECT_EQ(Run("-e " + Quoted(Dir + "\\z\\b.txt.Z") + " " + Quoted(Dir + "\\zout")), 0);
  EXPECT_EQ(Peer("cmp src/b.txt zout/b.txt"), 0);
  EXPECT_EQ(Run("-e " + Quoted(Dir + "\\u\\c.uue") + " " + Quoted(Dir + "\\uout")), 0);
  EXPECT_EQ(Peer("cmp src/sub/c.bin uout/c.bin"), 0);
}

// With "Extract overwrite" off, "-e" asks before replacing a file; closing
// the question is its Cancel: the file stays and the job failed.
TEST_F(MorvExeJobs, ExtractJobAsksBeforeOverwriting) {
  SetDefaultSettings();
  TipOfTheDay = 2;
  ExtractOverwrite = 0;
  SaveSettings();
  SetDefaultSettings();
  ASSERT_EQ(Peer("zip -qr t.zip src && tar cf t.tar src"), 0);
  for (const char* archive : {"t.zip", "t.tar"}) {
    SCOPED_TRACE(archive);
    const std::string out = std::string("o-") + archive;
    EXPECT_EQ(Run("-e " + Quoted(Dir + "\\" + archive) + " " + Quoted(Dir + "\\" + out)), 0);
    ASSERT_EQ(Peer("echo mine > " + out + "/src/a.txt"), 0);
    int boxes = 0;
    std::vector<std::string> texts;
    EXPECT_EQ(Run("-e " + Quoted(Dir + "\\" + archive) + " " + Quoted(Dir + "\\" + out), &boxes, &texts), 1);
    ASSERT_GE(boxes, 1);
    EXPECT_NE(texts[0].find("&All"), std::string::npos) << "the overwrite question: " << texts[0];
    std::string kept;
    EXPECT_EQ(Peer("cat " + out + "/src/a.txt", &kept), 0);
    EXPECT_EQ(kept, "mine\n");
  }
}

// Without "-s" every file goes in under its bare name: two of one name are
// refused before anything is written; with "-s" they go in.
TEST_F(MorvExeJobs, AddRefusesTwoFilesOfOneBareName) {
  ASSERT_EQ(Peer("echo other > src/sub/a.txt"), 0);
  for (const char* target : {"flat.zip", "flat.lzh"}) {
    SCOPED_TRACE(target);
    int boxes = 0;
    EXPECT_EQ(Run("-a " + Quoted(Dir + "\\" + target) + " " + Quoted(Dir + "\\src\\*.*"), &boxes), 1);
    EXPECT_EQ(boxes, 1);
    EXPECT_NE(Peer(std::string("test -e ") + target), 0);
  }
  EXPECT_EQ(Run("-a -s " + Quoted(Dir + "\\paths.zip") + " " + Quoted(Dir + "\\src\\*.*")), 0);
  std::string names;
  ASSERT_EQ(Peer("zipinfo -1 paths.zip | grep -c a.txt", &names), 0);
  EXPECT_EQ(names, "2\n");
  int boxes = 0;
  EXPECT_EQ(Run("-a " + Quoted(Dir + "\\none.zip") + " " + Quoted(Dir + "\\src\\*.nothing"), &boxes), 1);
  EXPECT_EQ(boxes, 1) << "a job that adds nothing says so";
}

namespace {

struct TPasswordArchive {
  const char* Peer;  // "" for the BH archive, which the test writes itself
  const char* Name;
  // Run in the test folder; repeated until "wrong" is refused (a Zip
  // entry's check byte lets it through in one archive of 256).
  const char* Make;
  const char* Refuses;  // a command that succeeds when "wrong" is refused
  // Whether the run goes on past an entry no answer opened: the BH reader
  // ends the whole extraction there.
  bool RunGoesOn = true;
};

// A garbled ARJ entry, an enciphered BH entry and a Zip entry with a
// password are asked for over the job's progress window; a wrong answer
// fails that entry (the others come out where the reader goes on) and the
// job ends with a failure.
TEST_F(MorvExeJobs, ExtractJobAsksForPasswordsOverItsWindow) {
  const TPasswordArchive archives[] = {
      {"arj", "p.arj", "cd src && arj a -gsecret ../p.arj b.txt > /dev/null && arj a ../p.arj a.txt > /dev/null",
       "true"},
      {"", "p.bh", "", "", false},
      {"zip", "p.zip", "cd src && zip -q -P secret ../p.zip b.txt && zip -q ../p.zip a.txt",
       "unzip -P wrong -t p.zip 2>&1 | grep -q 'incorrect password'"},
  };
  morvtest::TMissingPeers missing;
  for (const TPasswordArchive& a : archives) {
    SCOPED_TRACE(a.Name);
    if (!missing.Have(a.Peer)) continue;
    if (*a.Make) {
      bool made = false;
      for (int attempt = 0; attempt < 20 && !made; ++attempt)
        made = Peer(std::string("rm -f ") + a.Name + " && (" + a.Make + ") && " + a.Refuses) == 0;
      ASSERT_TRUE(made);
    } else {
      ASSERT_TRUE(MakeBh(Dir));
    }
    for (const std::string answer : {"secret", "wrong"}) {
      SCOPED_TRACE(answer);
      const std::string out = std::string("out-") + a.Name + "-" + answer;
      int asked = 0, others = 0;
      bool overJob = true;
      const int code = RunJob("-e " + Quoted(Dir + "\\" + a.Name) + " " + Quoted(Dir + "\\" + out), [&](HWND w) {
        const std::string cls = ClassOf(w);
        if (cls != "TPasswordForm" && cls != "TPasswordDlg") {
          ++others;
          return false;
        }
        ++asked;
        // In front of the job's progress window, as a job's questions are.
        const HWND owner = GetWindow(w, GW_OWNER);
        if (!(GetWindowLongA(w, GWL_EXSTYLE) & WS_EX_TOPMOST) && !(owner && ClassOf(owner) == "TLnEForm"))
          overJob = false;
        return AnswerPassword(w, answer);
      });
      EXPECT_GE(asked, 1);
      EXPECT_TRUE(overJob);
      if (answer == "secret" || a.RunGoesOn) {
        EXPECT_EQ(Peer("cmp src/a.txt " + out + "/a.txt"), 0) << "the other entry comes out";
      }
      if (answer == "secret") {
        EXPECT_EQ(code, 0);
        EXPECT_EQ(others, 0);
        EXPECT_EQ(Peer("cmp src/b.txt " + out + "/b.txt"), 0);
      } else {
        EXPECT_NE(code, 0);
        EXPECT_GE(others, 1) << "the failure is told";
        EXPECT_NE(Peer("test -e " + out + "/b.txt"), 0) << "nothing is left of the refused entry";
      }
    }
  }
  if (missing.Any()) GTEST_SKIP() << missing.Text();
}

}  // namespace
