// A .tgz cut short (a broken download) opened in the window: the entries
// its TAR still holds are listed, one box says that it ends early, and
// Extract writes the entries that came whole, as the peer recovers them. A
// damaged one is refused as damaged, and nothing of it is kept; "-e" tells
// both and fails.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "app/cmdline.h"
#include "app/dragout.h"
#include "app/entrytable.h"
#include "app/mainform.h"
#include "app/operation.h"
#include "app/shellrun.h"
#include "app/startup.h"
#include "app/tgzunpack.h"
#include "archive/core/arcerrors.h"
#include "dialogs/lneform.h"
#include "dialogs/msgform.h"
#include "framework/core/os.h"
#include "framework/core/sysutils.h"
#include "framework/ui/testdriver.h"
#include "tests/app/mainform_fixture.h"
#include "tests/app/modalboxes.h"
#include "tests/archive/formats/gzip_cases.h"
#include "tests/support/cuttgz.h"
#include "tests/support/testsupport.h"

using namespace morvtest;

namespace {

constexpr int errUnexpectedEnd = 25166;

std::vector<std::string> Lines(const std::string& Text) {
  std::vector<std::string> lines;
  std::istringstream in(Text);
  for (std::string l; std::getline(in, l);)
    if (!l.empty()) lines.push_back(l);
  return lines;
}

class CutArchiveTest : public TMainFormFixture {
 protected:
  // The files below Folder (host path), sorted, one a line.
  std::vector<std::string> FilesIn(const std::string& Folder) {
    std::string found;
    RunPeer("cd '" + FHost + "/" + Folder + "' 2>/dev/null && find . -type f | sed 's|^./||' | sort", &found);
    return Lines(found);
  }
  // Whether every file of Names below Folder is the same as in src.
  void ExpectCopies(const std::string& Folder, const std::vector<std::string>& Names) {
    for (const std::string& n : Names)
      EXPECT_EQ(RunPeer("cd '" + FHost + "' && cmp src/" + n + " " + Folder + "/" + n), 0) << n;
  }
  // The unpacked TAR of Archive (a .tgz in FDir), as the window leaves it in Temp.
  static bool TarLeftOf(const std::string& Archive) {
    const std::string base = IncludeTrailingBackslash(GetTempDir()) + ChangeFileExt(Archive, "");
    return FileExists(base) || FileExists(base + ".tar");
  }
};

TEST_F(CutArchiveTest, ACutTgzListsAndExtractsItsWholeEntries) {
  // Incompressible files of known bytes, so that the cut falls inside the
  // seventh file's data.
  ASSERT_EQ(RunPeer("cd '" + FHost + "' && mkdir src && python3 -c \"import random\n"
                    "random.seed(7)\n"
                    "for i in range(10): open('src/f%d.bin' % i, 'wb').write(random.randbytes(20000 + 1000 * i))\" && "
                    "tar czf src.tgz -C src f0.bin f1.bin f2.bin f3.bin f4.bin f5.bin f6.bin f7.bin f8.bin f9.bin && "
                    "s=$(stat -c %s src.tgz) && head -c $((s * 6 / 10)) src.tgz > trunc_src.tgz"),
            0);
  // What the peer reads of it: the entries whose headers are there, the
  // last of them cut.
  std::string listed;
  RunPeer("cd '" + FHost + "' && tar tzf trunc_src.tgz 2>/dev/null", &listed);
  const std::vector<std::string> names = Lines(listed);
  ASSERT_EQ(names.size(), 7u) << listed;

  TBoxes boxes(mrOk);
  Open(FDir + "\\trunc_src.tgz");
  EXPECT_EQ(Form->Caption(), "Quillon 2000 - trunc_src.tgz");
  std::vector<std::string> rows;
  for (const TFile& f : FileTable) rows.push_back(f.Name);
  std::sort(rows.begin(), rows.end());
  EXPECT_EQ(rows, names);
  ASSERT_EQ(boxes.Texts.size(), 1u) << boxes.All();
  EXPECT_EQ(boxes.Texts[0], FDir + "\\trunc_src.tgz\r\rUnexpected end of file: the archive ends inside the data of " +
                                names.back() + ".\rThe list shows the entries that could be read.");
  // Listed again, it is not said again.
  Form->RefreshClick(nullptr);
  Application->ProcessMessages();
  EXPECT_EQ(boxes.Texts.size(), 1u) << boxes.All();

  ExtractAllTo(Form.get(), FDir + "\\out");
  std::set<std::string> whole(names.begin(), names.end() - 1);
  std::string found;
  RunPeer("cd '" + FHost + "/out' && ls", &found);
  const std::vector<std::string> written = Lines(found);
  EXPECT_EQ(std::set<std::string>(written.begin(), written.end()), whole);
  for (const std::string& n : whole) EXPECT_EQ(RunPeer("cd '" + FHost + "' && cmp src/" + n + " out/" + n), 0) << n;
  // The cut entry is the one that failed.
  EXPECT_TRUE(boxes.Texts.size() > 1) << boxes.All();
}

// Cuts (inside an entry's data, on a tar header's boundary, before the
// tar's end, inside the gzip trailer) and damages (in the data, in the
// trailer's CRC or size) through the window's unpacking: a cut lists its
// whole entries and says it is cut; Extract writes them byte-exact. A damage
// is refused as damaged, never as cut, and leaves no TAR behind.
TEST_F(CutArchiveTest, TheWindowTellsCutsFromDamages) {
  ASSERT_EQ(RunPeer(CutTgzScript(FHost)), 0);
  const std::string cutWord = ArcMessage(errUnexpectedEnd);
  int run = 0;
  for (const TCutTgz& c : CutTgzSet()) {
    SCOPED_TRACE(c.File);
    const std::string archive = FDir + "\\" + c.File;
    TBoxes boxes(mrOk);
    if (!c.Cut) {
      EXPECT_FALSE(Form->OpenArchiveFile(archive));
      Application->ProcessMessages();
      ASSERT_EQ(boxes.Texts.size(), 1u) << boxes.All();
      EXPECT_EQ(boxes.Texts[0].rfind(archive + "\r\r", 0), 0u) << boxes.Texts[0];
      EXPECT_NE(boxes.Texts[0].find("damaged"), std::string::npos) << boxes.Texts[0];
      EXPECT_EQ(boxes.Texts[0].find(cutWord), std::string::npos) << boxes.Texts[0];
      EXPECT_FALSE(TarLeftOf(c.File));
      EXPECT_NE(ArchiveName, archive);
      continue;
    }
    Open(archive);
    EXPECT_EQ(Form->Caption(), "Quillon 2000 - " + std::string(c.File));
    std::vector<std::string> rows;
    for (const TFile& f : FileTable) rows.push_back(f.Name);
    std::sort(rows.begin(), rows.end());
    std::vector<std::string> listed = c.Whole;
    if (*c.CutEntry) listed.push_back(c.CutEntry);
    EXPECT_EQ(rows, listed);
    ASSERT_EQ(boxes.Texts.size(), 1u) << boxes.All();
    EXPECT_EQ(boxes.Texts[0], archive + "\r\r" +
                                  (*c.CutEntry ? cutWord + ": the archive ends inside the data of " + c.CutEntry
                                               : CutTgzText()) +
                                  ".\rThe list shows the entries that could be read.");
    const std::string out = "out" + std::to_string(++run);
    ExtractAllTo(Form.get(), FDir + "\\" + out);
    EXPECT_EQ(FilesIn(out), c.Whole);
    ExpectCopies(out, c.Whole);
    Form->CloseArchiveClick(nullptr);
    Application->ProcessMessages();
  }
}

// A damaged .tgz handed over while a cut one is open: one box, about the
// damaged file, and the start that handed it over learns that it failed
// (reply 0); the cut one stays open and listed, its warning not told again.
TEST_F(CutArchiveTest, ADamagedTgzAfterACutOneIsOneBox) {
  ASSERT_EQ(RunPeer(CutTgzScript(FHost)), 0);
  const std::string cut = FDir + "\\cut_data.tgz", damaged = FDir + "\\damaged_data.tgz";
  {
    TBoxes boxes(mrOk);
    Open(cut);
    ASSERT_EQ(boxes.Texts.size(), 1u) << boxes.All();
    EXPECT_EQ(boxes.Texts[0].rfind(cut + "\r\r", 0), 0u) << boxes.Texts[0];
  }
  const std::string listed = ArchiveName;
  const int rows = FileCount;
  TBoxes boxes(mrOk);
  const ATOM line = GlobalAddAtomA(("\"" + damaged + "\"").c_str());
  EXPECT_EQ(SendMessageW(Form->Handle(), WM_INSTANCECOMMANDLINE, line, 0), 0);
  GlobalDeleteAtom(line);
  Application->ProcessMessages();
  ASSERT_EQ(boxes.Texts.size(), 1u) << boxes.All();
  EXPECT_EQ(boxes.Texts[0].rfind(damaged + "\r\r", 0), 0u) << boxes.Texts[0];
  EXPECT_NE(boxes.Texts[0].find("damaged"), std::string::npos) << boxes.Texts[0];
  EXPECT_EQ(ArchiveName, listed);
  EXPECT_EQ(FileCount, rows);
  EXPECT_EQ(Form->Caption(), "Quillon 2000 - cut_data.tgz");
  EXPECT_FALSE(TarLeftOf("damaged_data.tgz"));
}

// A .tgz cut where its TAR ends on an entry's end (on a header's boundary,
// or after the last entry) reads as a whole TAR: Test still counts the cut
// as the archive's one error, and Extract writes the whole entries while its
// closing box and log say that the archive is cut. The sound .tgz passes
// both without a word.
TEST_F(CutArchiveTest, ATgzCutOnAnEntrysEndFailsTestAndExtract) {
  ASSERT_EQ(RunPeer(CutTgzScript(FHost)), 0);
  const std::vector<std::string> all = {"f0.bin", "f1.bin", "f2.bin", "f3.bin", "f4.bin", "f5.bin"};
  const struct {
    const char* File;
    std::vector<std::string> Whole;
    bool Cut;
  } cases[] = {
      {"whole.tgz", all, false},
      {"cut_header.tgz", {"f0.bin", "f1.bin", "f2.bin"}, true},
      {"cut_end.tgz", all, true},
  };
  const std::string cutLine = CutTgzText();
  const auto drawnLog = [] {
    FlushOperationLog();
    return UiDriver::WindowText(HWND(MsgForm()->MessageMemo->Handle()));
  };
  int run = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.File);
    const std::string file = c.File;
    {
      TBoxes boxes(mrOk);
      Open(FDir + "\\" + file);
      EXPECT_EQ(boxes.Texts.size(), c.Cut ? 1u : 0u) << boxes.All();
    }
    Form->TestClick(nullptr);
    Application->ProcessMessages();
    const std::string tested = drawnLog();
    MsgForm()->Close();
    Application->ProcessMessages();
    if (c.Cut) {
      EXPECT_NE(tested.find(file + ": " + cutLine), std::string::npos) << tested;
      EXPECT_NE(tested.find(" Warning: 1 error(s) found in the archive: " + file), std::string::npos) << tested;
    } else {
      EXPECT_NE(tested.find(" There were no errors in the archive: " + file), std::string::npos) << tested;
    }

    TBoxes boxes(mrOk);
    ClearOperationLog();
    const std::string out = "ends" + std::to_string(++run);
    ExtractAllTo(Form.get(), FDir + "\\" + out);
    EXPECT_EQ(FilesIn(out), c.Whole);
    ExpectCopies(out, c.Whole);
    if (c.Cut) {
      // Every entry came out: the box says that, and that the archive is cut.
      EXPECT_EQ(boxes.All(), "Every file asked for was extracted, but " + file +
                                 " is cut short: it ends after its last whole entry.\rSee View Last Output for the "
                                 "reasons.|");
      const std::string log = drawnLog();
      EXPECT_NE(log.find(file + ": " + cutLine), std::string::npos) << log;
      // Counted once, under the archive the user opened.
      EXPECT_NE(log.find(" Warning: 1 error(s) in the extraction from " + file), std::string::npos) << log;
    } else {
      EXPECT_TRUE(boxes.Texts.empty()) << boxes.All();
    }
    MsgForm()->Close();
    Form->CloseArchiveClick(nullptr);
    Application->ProcessMessages();
  }
}

// The window's unpacking of a .tgz on the table of what may follow a gzip
// file's data and of its header's faults: padding gives the whole TAR
// without a word; other bytes give it with the warning the open box shows;
// a cut, reserved flags or the encryption bit refuse it in their own words,
// never as damaged, and nothing is left in the folder. A folder that cannot
// be written to is told as what failed, not as damage.
TEST_F(CutArchiveTest, TheUnpackingTellsWhatFollowsTheDataAndHeaderFaults) {
  const std::string folder = FDir + "\\unpacked";
  ASSERT_TRUE(CreateDir(folder));
  int run = 0;
  for (const auto& e : gzipcases::Edges(FDir)) {
    SCOPED_TRACE(e.Label);
    const std::string archive = FDir + "\\case" + std::to_string(++run) + ".tgz";
    WriteFile(archive, e.File);
    std::string why;
    const std::string tar = UnpackTgz(Form->UnGZIP1, archive, folder, &why);
    // A cut after the whole data keeps the TAR, told as cut.
    if (e.Take == gzipcases::tkRefused && e.Code == errUnexpectedEnd && !e.NoEntry) {
      ASSERT_NE(tar, "") << why;
      EXPECT_TRUE(ReadFile(tar) == e.Whole);
      EXPECT_TRUE(UnpackedFromCutTgz(tar));
      DeleteFile(tar);
      continue;
    }
    if (e.Take == gzipcases::tkRefused) {
      EXPECT_EQ(tar, "");
      // A header whose CRC fails is damaged; the other refusals are not.
      const std::string lead = e.Code == 25237 ? "The archive is damaged: " : "";
      EXPECT_EQ(why.rfind(lead + ArcMessage(e.Code), 0), 0u) << why;
      if (lead.empty()) {
        EXPECT_EQ(why.find("damaged"), std::string::npos) << why;
      }
      EXPECT_EQ(FilesIn("unpacked"), std::vector<std::string>{});
      continue;
    }
    ASSERT_NE(tar, "") << why;
    EXPECT_EQ(why, "");
    EXPECT_TRUE(ReadFile(tar) == e.Whole);
    const std::string note = UnpackedTgzNote(tar);
    if (e.Take == gzipcases::tkWarned) {
      EXPECT_EQ(note.rfind("Warning: the bytes after the data of ", 0), 0u) << note;
      EXPECT_NE(note.find("start no gzip member and were ignored"), std::string::npos) << note;
    } else {
      EXPECT_EQ(note, "");
    }
    DeleteFile(tar);
  }

  // The output cannot be made where a file stands in the folder's place.
  const std::string blocked = FDir + "\\blocked";
  WriteFile(blocked, std::string("x"));
  std::string why;
  EXPECT_EQ(UnpackTgz(Form->UnGZIP1, FDir + "\\edges\\gzip.tgz", blocked, &why), "");
  EXPECT_NE(why, "");
  EXPECT_EQ(why.find("damaged"), std::string::npos) << why;
  EXPECT_TRUE(FileExists(FDir + "\\edges\\gzip.tgz"));
}

// "-e" on the same files: a cut extracts the whole entries byte-exact and
// still ends with failure and a box that names the .tgz and says it is cut;
// a damage writes nothing and says it is damaged.
TEST_F(CutArchiveTest, ExtractJobFailsOnCutAndDamagedTgz) {
  ASSERT_EQ(RunPeer(CutTgzScript(FHost)), 0);
  const std::string cutWord = ArcMessage(errUnexpectedEnd);
  int run = 0;
  for (const TCutTgz& c : CutTgzSet()) {
    SCOPED_TRACE(c.File);
    const std::string archive = FDir + "\\" + c.File;
    const std::string out = "job" + std::to_string(++run);
    TBoxes boxes(mrOk);
    ArchiveName.clear();
    EXPECT_EQ(RunCommandLineJob(Form.get(), {"-e", archive, FDir + "\\" + out}), 1);
    Application->ProcessMessages();
    if (LnEForm) LnEForm->Hide();
    ArchiveName.clear();
    Form->SetEnabled(true);
    ASSERT_EQ(boxes.Texts.size(), 1u) << boxes.All();
    const std::string& text = boxes.Texts[0];
    EXPECT_EQ(text.find(GetTempDir()), std::string::npos) << "named by the .tgz, not its TAR: " << text;
    if (c.Cut) {
      EXPECT_EQ(text.rfind("Not everything was extracted from " + archive + ".", 0), 0u) << text;
      EXPECT_NE(text.find(cutWord), std::string::npos) << text;
      EXPECT_EQ(text.find("damaged"), std::string::npos) << text;
    } else {
      EXPECT_EQ(text.rfind(archive + "\r\r", 0), 0u) << text;
      EXPECT_NE(text.find("damaged"), std::string::npos) << text;
      EXPECT_EQ(text.find(cutWord), std::string::npos) << text;
    }
    EXPECT_EQ(FilesIn(out), c.Whole);
    ExpectCopies(out, c.Whole);
    EXPECT_FALSE(TarLeftOf(c.File));
  }
}

// A Zip cut short has lost its directory, which the window cannot open: its
// box says that the file may be cut short, as the other types' boxes do.
TEST_F(CutArchiveTest, ACutZipsBoxSaysItMayBeCutShort) {
  ASSERT_EQ(RunPeer("cd '" + FHost + "' && mkdir src && head -c 40000 /dev/urandom > src/r.bin && seq 1 5000 > "
                    "src/s.txt && (cd src && zip -q ../whole.zip r.bin s.txt) && s=$(stat -c %s whole.zip) && "
                    "head -c $((s * 6 / 10)) whole.zip > cut.zip"),
            0);
  const std::string archive = FDir + "\\cut.zip";
  TBoxes boxes(mrOk);
  EXPECT_FALSE(Form->OpenArchiveFile(archive));
  Application->ProcessMessages();
  ASSERT_EQ(boxes.Texts.size(), 1u) << boxes.All();
  const std::string& text = boxes.Texts[0];
  EXPECT_EQ(text.rfind(archive + "\r\r", 0), 0u) << boxes.All();
  EXPECT_NE(text.find("cut short"), std::string::npos) << boxes.All();
  EXPECT_NE(ArchiveName, archive);
}

// A plain .gz cut short, one whose trailer alone is damaged and one whose
// data decodes to other bytes than it held, through the window: each opens
// from its header and trailer without a box. The cut leaves no file, and its
// closing box says that the file could not be extracted; the log tells the
// cut as a cut. The other two keep the file decoded under its name, and their
// box names that file and says that it fails its check, never that nothing
// came out; the log tells the failed CRC, never a cut.
TEST_F(CutArchiveTest, ACutOrDamagedGzIsExtractedSayingWhich) {
  ASSERT_EQ(RunPeer("cd '" + FHost + "' && seq 1 200000 > log.txt && gzip -c log.txt > whole.gz && "
                    "s=$(stat -c %s whole.gz) && head -c $((s * 6 / 10)) whole.gz > cut.gz && cp whole.gz bad.gz && "
                    "printf '\\377\\377\\377\\377' | dd of=bad.gz bs=1 seek=$((s - 8)) conv=notrunc 2>/dev/null && "
                    "cp whole.gz size.gz && printf '\\001' | dd of=size.gz bs=1 seek=$((s - 2)) conv=notrunc 2>/dev/null && "
                    "python3 -c \"import gzip, io\n"
                    "b = io.BytesIO()\n"
                    "with gzip.GzipFile('log.txt', 'wb', 0, b, 0) as z: z.write(open('log.txt', 'rb').read())\n"
                    "g = bytearray(b.getvalue())\n"
                    "g[len(g) // 2] ^= 0x20\n"
                    "open('crc.gz', 'wb').write(g)\""),
            0);
  std::string peer;
  EXPECT_NE(RunPeer("cd '" + FHost + "' && gzip -t crc.gz", &peer), 0) << "the peer finds the damage: " << peer;
  const std::string cutWord = ArcMessage(errUnexpectedEnd);
  const std::string reasons = "\rSee View Last Output for the reasons.";
  int run = 0;
  for (const std::string file : {"cut.gz", "bad.gz", "crc.gz", "size.gz"}) {
    SCOPED_TRACE(file);
    const bool cut = file == "cut.gz";
    TBoxes boxes(mrOk);
    Open(FDir + "\\" + file);
    EXPECT_TRUE(boxes.Texts.empty()) << boxes.All();
    // Its data read (it is short), the list shows the size it holds, or
    // none where it is cut or does not match its CRC; the stored one, longer,
    // shows what its trailer says, which is true.
    ASSERT_EQ(FileTable.size(), 1u);
    if (file == "crc.gz") {
      EXPECT_EQ(FileTable[0].SizeText, "1288895");
    } else {
      EXPECT_EQ(FileTable[0].SizeText, file == "size.gz" ? "1288895" : "?");
    }
    ClearOperationLog();
    const std::string out = "gz" + std::to_string(++run);
    ExtractAllTo(Form.get(), FDir + "\\" + out);
    FlushOperationLog();
    const std::string log = OperationLog()->Text();
    EXPECT_NE(log.find(" 1 error(s) in the extraction from " + file), std::string::npos) << log;
    if (cut) {
      EXPECT_EQ(boxes.All(), "Some files could not be extracted (1 error(s))." + reasons + "|");
      EXPECT_NE(log.find(cutWord), std::string::npos) << log;
      EXPECT_NE(log.find("the archive ends inside the data of log.txt"), std::string::npos) << log;
      EXPECT_EQ(FilesIn(out), std::vector<std::string>{});
    } else if (file == "size.gz") {
      // Its CRC holds: the length is what fails, said once.
      EXPECT_EQ(boxes.All(), FDir + "\\" + out +
                                 "\\log.txt was extracted, but its length is not the size the archive states (its CRC "
                                 "holds)." + reasons + "|");
      EXPECT_NE(log.find("--> File size different: the data of log.txt matches its CRC, but not the size its trailer "
                         "states"),
                std::string::npos)
          << log;
      EXPECT_EQ(log.find("CRC ERROR"), std::string::npos) << log;
      EXPECT_EQ(RunPeer("cd '" + FHost + "' && cmp -s log.txt " + out + "/log.txt"), 0);
    } else {
      EXPECT_EQ(boxes.All(), FDir + "\\" + out + "\\log.txt was extracted, but it fails its CRC check." + reasons + "|");
      EXPECT_EQ(log.find(cutWord), std::string::npos) << log;
      EXPECT_NE(log.find("CRC ERROR"), std::string::npos) << log;
      EXPECT_EQ(FilesIn(out), std::vector<std::string>{"log.txt"});
      // The damaged trailer's file is sound; the other differs where its data was changed.
      EXPECT_EQ(RunPeer("cd '" + FHost + "' && cmp -s log.txt " + out + "/log.txt") == 0, file == "bad.gz");
    }
    Form->CloseArchiveClick(nullptr);
    Application->ProcessMessages();
  }
}

// A sound .gz followed by zero padding or by bytes that start no member,
// through the window: both extract whole and end without a closing box nor an
// error count. The padding is taken without a word; the other bytes are
// warned of once, in Extract's log.
TEST_F(CutArchiveTest, AGzFollowedByOtherBytesIsExtractedWholeWithAWarning) {
  ASSERT_EQ(RunPeer("cd '" + FHost + "' && seq 1 50000 > log.txt && gzip -c log.txt > padded.gz && "
                    "cp padded.gz trailing.gz && head -c 512 /dev/zero >> padded.gz && "
                    "printf 'garbage\\n' >> trailing.gz && gzip -t padded.gz"),
            0);
  const std::string warning = "start no gzip member and were ignored";
  int run = 0;
  for (const std::string file : {"padded.gz", "trailing.gz"}) {
    SCOPED_TRACE(file);
    const bool warned = file == "trailing.gz";
    {
      // A .gz opens from its header and trailer: no box.
      TBoxes boxes(mrOk);
      Open(FDir + "\\" + file);
      EXPECT_TRUE(boxes.Texts.empty()) << boxes.All();
    }
    TBoxes boxes(mrOk);
    ClearOperationLog();
    const std::string out = "tail" + std::to_string(++run);
    ExtractAllTo(Form.get(), FDir + "\\" + out);
    EXPECT_TRUE(boxes.Texts.empty()) << boxes.All();
    FlushOperationLog();
    const std::string log = OperationLog()->Text();
    EXPECT_EQ(log.find("error(s)"), std::string::npos) << log;
    const size_t at = log.find(warning);
    EXPECT_EQ(at != std::string::npos, warned) << log;
    if (warned) {
      EXPECT_EQ(log.find(warning, at + 1), std::string::npos) << log;
    }
    EXPECT_EQ(FilesIn(out), std::vector<std::string>{"log.txt"});
    EXPECT_EQ(RunPeer("cd '" + FHost + "' && cmp -s log.txt " + out + "/log.txt"), 0);
    Form->CloseArchiveClick(nullptr);
    Application->ProcessMessages();
  }
}

}  // namespace

namespace {

// The last lines of the drawn operation log.
std::string DrawnLog() {
  FlushOperationLog();
  return UiDriver::WindowText(HWND(MsgForm()->MessageMemo->Handle()));
}

size_t Count(const std::string& Text, const std::string& Part) {
  size_t n = 0;
  for (size_t at = Text.find(Part); at != std::string::npos; at = Text.find(Part, at + 1)) ++n;
  return n;
}

}  // namespace

// Gzip files through Open entry, Test, the Extract dialog and "-e", both
// sides: sound ones (padded, or a compress member after a gzip one, which
// gzip reads too) pass without an error; bytes after the data are a
// warning, told once and never counted; a further member refused (reserved
// flags, a header CRC that fails) and a trailer whose size alone is wrong
// are each one error, told about the entry in their own words, never as a
// CRC error as well; a file cut in its first header, or with reserved flags
// there, is one error of "-e" as of the Extract dialog.
TEST_F(CutArchiveTest, EachGzipFaultIsCountedOnceWithItsOwnWords) {
  CoInitialize(nullptr);
  struct TUninit {
    ~TUninit() { CoUninitialize(); }
  } uninit;
  ASSERT_EQ(RunPeer("cd '" + FHost + "' && seq 1 20000 > a.txt && seq 7 3000 > b.txt && cat a.txt b.txt > ab.txt && "
                    "gzip -c a.txt > sound.gz && gzip -n -c b.txt > second.gz && cp sound.gz padded.gz && "
                    "head -c 512 /dev/zero >> padded.gz && cp sound.gz trailing.gz && printf 'garbage\\n' >> trailing.gz && "
                    "cat sound.gz second.gz > flags.gz && cp flags.gz hcrc.gz && "
                    "n=$(stat -c %s sound.gz) && printf '\\100' | dd of=flags.gz bs=1 seek=$((n + 3)) conv=notrunc "
                    "2>/dev/null && printf '\\002' | dd of=hcrc.gz bs=1 seek=$((n + 3)) conv=notrunc 2>/dev/null && "
                    "cp sound.gz size.gz && printf '\\007' | dd of=size.gz bs=1 seek=$((n - 2)) conv=notrunc 2>/dev/null && "
                    "compress -c b.txt > b.Z && cat sound.gz b.Z > lzw.gz && gzip -dc lzw.gz | cmp - ab.txt && "
                    "head -c 9 sound.gz > cuthdr.gz && cp sound.gz firstflags.gz && "
                    "printf '\\210' | dd of=firstflags.gz bs=1 seek=3 conv=notrunc 2>/dev/null && gzip -t padded.gz"),
            0);
  struct TCase {
    const char* File;
    int Errors;           // counted by Test, Extract and "-e" alike
    const char* Said;     // the one reason, on the entry's result line; or the warning
    bool Opens = true;    // its header can be read: Test and Extract run
    const char* Written;  // what Extract leaves ("" for nothing)
  };
  const TCase cases[] = {
      {"sound.gz", 0, "", true, "a.txt"},
      {"padded.gz", 0, "", true, "a.txt"},
      {"lzw.gz", 0, "", true, "ab.txt"},
      {"trailing.gz", 0, "Warning: the bytes after the data of a.txt start no gzip member and were ignored", true,
       "a.txt"},
      {"flags.gz", 1,
       "--> Unsupported version: gzip flags 0x40 are reserved in a further gzip member, after the whole data of a.txt",
       true, ""},
      {"hcrc.gz", 1, "--> Header CRC error: the header of a further gzip member, after the whole data of a.txt",
       true, ""},
      {"size.gz", 1, "--> File size different: the data of a.txt matches its CRC, but not the size its trailer states",
       true, "a.txt"},
      {"cuthdr.gz", 1, "Unexpected end of file: the archive ends inside the gzip header", false, ""},
      {"firstflags.gz", 1, "Unsupported version: gzip flags 0x80 are reserved", false, ""},
  };
  int run = 0;
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.File);
    const std::string file = c.File, said = c.Said;
    const bool warned = said.rfind("Warning:", 0) == 0;
    if (c.Opens) {
      {
        TBoxes boxes(mrOk);
        Open(FDir + "\\" + file);
        EXPECT_TRUE(boxes.Texts.empty()) << boxes.All();
      }
      // Open entry (a double click): a sound file goes to the shell; a
      // fault is one error, told once.
      {
        std::vector<std::string> opened;
        ShellOpenHandler = [&opened](const std::string& File, const std::string&, const std::string&, int) {
          opened.push_back(File);
          return true;
        };
        TBoxes boxes(mrOk);
        ClearOperationLog();
        DoubleClickRow(Form.get(), 0);
        Application->ProcessMessages();
        ShellOpenHandler = nullptr;
        const std::string log = DrawnLog();
        MsgForm()->Close();
        EXPECT_EQ(Count(log, "CRC ERROR"), 0u) << log;
        if (c.Errors == 0) {
          EXPECT_EQ(opened.size(), 1u);
          EXPECT_TRUE(boxes.Texts.empty()) << boxes.All();
          EXPECT_EQ(log.find("error(s)"), std::string::npos) << log;
        } else {
          if (file != "size.gz") {
            EXPECT_TRUE(opened.empty());
          }
          EXPECT_EQ(boxes.Texts.size(), 1u) << boxes.All();
          EXPECT_EQ(Count(log, said), 1u) << log;
          EXPECT_NE(log.find(" Warning: 1 error(s) in the extraction from " + file), std::string::npos) << log;
        }
      }

      ClearOperationLog();
      Form->TestClick(nullptr);
      Application->ProcessMessages();
      const std::string tested = DrawnLog();
      MsgForm()->Close();
      Application->ProcessMessages();
      EXPECT_EQ(Count(tested, "CRC ERROR"), 0u) << tested;
      if (c.Errors == 0) {
        EXPECT_NE(tested.find(" There were no errors in the archive: " + file), std::string::npos) << tested;
      } else {
        EXPECT_NE(tested.find(" Warning: 1 error(s) found in the archive: " + file), std::string::npos) << tested;
      }
      if (!said.empty()) {
        EXPECT_EQ(Count(tested, said), 1u) << tested;
      }

      TBoxes boxes(mrOk);
      ClearOperationLog();
      const std::string out = "gzf" + std::to_string(++run);
      ExtractAllTo(Form.get(), FDir + "\\" + out);
      const std::string log = DrawnLog();
      MsgForm()->Close();
      EXPECT_EQ(Count(log, "CRC ERROR"), 0u) << log;
      if (!said.empty()) {
        EXPECT_EQ(Count(log, said), 1u) << log;
      }
      if (c.Errors == 0) {
        EXPECT_TRUE(boxes.Texts.empty()) << boxes.All();
        EXPECT_EQ(log.find("error(s)"), std::string::npos) << log;
      } else {
        EXPECT_NE(log.find(" Warning: 1 error(s) in the extraction from " + file), std::string::npos) << log;
        ASSERT_EQ(boxes.Texts.size(), 1u) << boxes.All();
        if (file == "size.gz") {
          EXPECT_NE(boxes.Texts[0].find("a.txt was extracted, but its length is not the size the archive states"),
                    std::string::npos)
              << boxes.All();
        } else {
          EXPECT_EQ(boxes.Texts[0].rfind("Some files could not be extracted (1 error(s)).", 0), 0u) << boxes.All();
        }
      }
      const std::vector<std::string> written = FilesIn(out);
      EXPECT_EQ(written, *c.Written ? std::vector<std::string>{"a.txt"} : std::vector<std::string>{});
      if (*c.Written) {
        EXPECT_EQ(RunPeer("cd '" + FHost + "' && cmp " + c.Written + " " + out + "/a.txt"), 0);
      }
      Form->CloseArchiveClick(nullptr);
      Application->ProcessMessages();
    }

    // "-e", as Explorer's "Extract to" starts it.
    TBoxes boxes(mrOk);
    ClearOperationLog();
    ArchiveName.clear();
    const std::string out = "gzj" + std::to_string(++run);
    EXPECT_EQ(RunCommandLineJob(Form.get(), {"-e", FDir + "\\" + file, FDir + "\\" + out}), c.Errors ? 1 : 0);
    Application->ProcessMessages();
    if (LnEForm) LnEForm->Hide();
    ArchiveName.clear();
    Form->SetEnabled(true);
    const std::string log = DrawnLog();
    MsgForm()->Close();
    if (c.Errors == 0) {
      EXPECT_TRUE(boxes.Texts.empty()) << boxes.All();
      if (warned) {
        EXPECT_EQ(Count(log, said), 1u) << log;
      }
    } else {
      ASSERT_EQ(boxes.Texts.size(), 1u) << boxes.All();
      EXPECT_NE(boxes.Texts[0].find("Warning: 1 error(s) in the extraction from " + file), std::string::npos)
          << boxes.All();
      EXPECT_EQ(boxes.Texts[0].find("CRC ERROR"), std::string::npos) << boxes.All();
    }
    EXPECT_EQ(FilesIn(out), *c.Written ? std::vector<std::string>{"a.txt"} : std::vector<std::string>{});
    Application->ProcessMessages();
  }
}

// The list's size of a .gz is the size its data holds, or "?" (its ratio
// too) where it is not known, never another number: sound files of gzip,
// pigz and bsdtar, padded with zeros or not, followed by other bytes (read
// whole, they are short), and the same cut short or with a further member
// refused. The status line's total says "?" as well.
TEST_F(CutArchiveTest, TheListShowsAGzipsTrueSizeOrNone) {
  int run = 0;
  for (const auto& e : gzipcases::Edges(FDir)) {
    if (e.NoEntry) continue;
    SCOPED_TRACE(e.Label);
    const std::string archive = FDir + "\\list" + std::to_string(++run) + ".gz";
    WriteFile(archive, e.File);
    TBoxes boxes(mrOk);
    Open(archive);
    ASSERT_EQ(FileTable.size(), 1u);
    const bool known = e.Take != gzipcases::tkRefused || e.Code == 25290;
    EXPECT_EQ(FileTable[0].SizeText, known ? std::to_string(e.Whole.size()) : "?");
    if (!known) {
      EXPECT_EQ(FileTable[0].RatioText, "?");
      EXPECT_NE(Form->SPanel2->Caption().find(", ? kB ["), std::string::npos) << Form->SPanel2->Caption();
    }
    Form->CloseArchiveClick(nullptr);
    Application->ProcessMessages();
  }
}

// A .tgz followed by bytes that start no gzip member: its TAR is whole. The
// open box warns of the bytes and says that the list shows every entry;
// Test passes with the warning told once; Extract writes every entry
// without an error.
TEST_F(CutArchiveTest, ATgzFollowedByOtherBytesIsWarnedOfAndPasses) {
  ASSERT_EQ(RunPeer(CutTgzScript(FHost)), 0);
  ASSERT_EQ(RunPeer("cd '" + FHost + "' && cp whole.tgz tail.tgz && printf 'garbage\\n' >> tail.tgz"), 0);
  const std::string warning =
      "Warning: the bytes after the data of tail start no gzip member and were ignored";
  {
    TBoxes boxes(mrOk);
    Open(FDir + "\\tail.tgz");
    EXPECT_EQ(boxes.All(), FDir + "\\tail.tgz\r\r" + warning +
                               ".\rThe archive's data is whole: the list shows every entry.|");
  }
  EXPECT_EQ(FileTable.size(), 6u);
  ClearOperationLog();
  Form->TestClick(nullptr);
  Application->ProcessMessages();
  const std::string tested = DrawnLog();
  MsgForm()->Close();
  EXPECT_NE(tested.find(" There were no errors in the archive: tail.tgz"), std::string::npos) << tested;
  EXPECT_EQ(Count(tested, warning), 1u) << tested;
  TBoxes boxes(mrOk);
  ExtractAllTo(Form.get(), FDir + "\\tailout");
  EXPECT_TRUE(boxes.Texts.empty()) << boxes.All();
  EXPECT_EQ(FilesIn("tailout"), (std::vector<std::string>{"f0.bin", "f1.bin", "f2.bin", "f3.bin", "f4.bin", "f5.bin"}));
  ExpectCopies("tailout", FilesIn("tailout"));
}
