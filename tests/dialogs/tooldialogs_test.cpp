// The converter, UUencode, find, rename, file properties and comment windows
// driven as a user drives them over an archive open in the main window; what
// they write is checked by the peer tools.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/entrytable.h"
#include "app/mainform.h"
#include "app/settings.h"
#include "app/zipaccess.h"
#include "archive/convert/arc2arc.h"
#include "archive/lister/arclister.h"
#include "controls/commands/editx.h"
#include "controls/views/placement.h"
#include "dialogs/arcconvform.h"
#include "dialogs/commentform.h"
#include "dialogs/dragform.h"
#include "dialogs/filepropform.h"
#include "dialogs/findform.h"
#include "dialogs/passwordform.h"
#include "dialogs/renameform.h"
#include "dialogs/uuencodeform.h"
#include "framework/core/os.h"
#include "framework/core/sysutils.h"
#include "framework/ui/registry.h"
#include "framework/ui/testdriver.h"
#include "framework/ui/winapi.h"
#include "tests/app/mainform_fixture.h"
#include "tests/app/modalboxes.h"
#include "tests/archive/formats/unzip_util.h"
#include "tests/support/testsupport.h"

#include <richedit.h>

using namespace morvtest;

namespace {

void Shot(TCustomForm* F, const std::string& Name) { SaveScreenshot(F, Name); }

// Main-window fixture whose SetUp builds t.zip in the folder the tests name as FDir and reach from
// the peer shell as FHost; Row and SelectedNames read the main window's rows by entry name.
class ToolDialogsTest : public TMainFormFixture {
 protected:
  // The base SetUp runs first and may skip the test when there is no display; the early return
  // then keeps the peer commands from running.
  void SetUp() override {
    TMainFormFixture::SetUp();
    if (IsSkipped()) return;
    // Builds src with a folder a holding 70000 random bytes, d.txt of 3000 lines, the short e.txt
    // and f.dat of 1234 zero bytes, and zips them recursively one level up as t.zip.
    ASSERT_EQ(RunPeer("cd '" + FHost + "' && mkdir -p src/a && cd src && head -c 70000 /dev/urandom > a/c.bin"
                      " && seq 1 3000 > d.txt && echo small > e.txt && head -c 1234 /dev/zero > f.dat"
                      " && zip -q -r ../t.zip a d.txt e.txt f.dat"),
              0);
  }
  // After the base Open, queued messages are run so the main window has settled before a test
  // reads its rows or opens a window over it.
  void Open(const std::string& Name) {
    TMainFormFixture::Open(Name);
    Application->ProcessMessages();
  }
  // Returns the index of the first row whose name matches in lower case, so "D.TXT" finds "d.txt";
  // -1 when no row matches.
  int Row(const std::string& Name) {
    for (size_t r = 0; r < FileTable.size(); ++r)
      if (AnsiLowerCase(FileTable[r].Name) == AnsiLowerCase(Name)) return int(r);
    return -1;
  }
  // The names are sorted, so a comparison does not depend on the order in which SelectedRows
  // reports the rows.
  std::vector<std::string> SelectedNames() {
    std::vector<std::string> names;
    for (int r : Form->SelectedRows()) names.push_back(FileTable[size_t(r)].Name);
    std::sort(names.begin(), names.end());
    return names;
  }
};

// --- converter -------------------------------------------------------------

struct ConvCase {
  // Index of the output type in the converter's RadioGroup1, also the argument given to
  // ConvOutputExt.
  int Type;
  // Peer tool the check needs; a case whose peer is absent is passed over and reported when the
  // loop ends.
  const char* Peer;
  const char* Check;  // run on the output, host path in $1
};

// Every output type passes its peer's test and holds what the source held.
TEST_F(ToolDialogsTest, ConverterOutputsPassTheirPeers) {
  Open(FDir + "\\t.zip");
  // Types 1 to 5 each have a case; type 0 has none. Each Check finds the output as $1, set by "set
  // --" when it runs.
  const ConvCase cases[] = {
      {1, "cabextract", "cabextract -t \"$1\""},
      {2, "lha", "lha t \"$1\""},
      {3, "unzip", "unzip -t \"$1\" && unzip -p \"$1\" d.txt | cmp - src/d.txt"},
      {4, "tar", "tar tf \"$1\" && tar xOf \"$1\" a/c.bin | cmp - src/a/c.bin"},
      {5, "tar", "tar tzf \"$1\" && tar xzOf \"$1\" d.txt | cmp - src/d.txt"},
  };
  TARCConvForm d(nullptr);
  d.Show();
  Application->ProcessMessages();
  // The output never stands on the input: a Zip made from t.zip is t_1.ZIP.
  EXPECT_EQ(d.Edit1->Text(), FDir + "\\t.zip");
  // The window opens on type 0, whose extension is .BH, so the proposed output is the input's stem
  // with .BH.
  EXPECT_EQ(d.Edit2->Text(), FDir + "\\t.BH");
  // Collects the names of the peers not found, so the other cases still run before the test is
  // marked skipped.
  TMissingPeers missing;
  for (const ConvCase& c : cases) {
    SCOPED_TRACE(c.Type);
    if (!missing.Have(c.Peer)) continue;
    // A successful conversion hides the window, so every case after the first shows it again.
    if (!d.Visible()) d.Show();
    UiDriver::SetValue(d.RadioGroup1, std::to_string(c.Type));
    Application->ProcessMessages();
    std::string out = d.Edit2->Text();
    // For type 3 the proposed name is kept, since it must already step aside from t.zip; every
    // other type writes convN with its own extension, for example conv2 plus the LHA extension for
    // type 2.
    if (c.Type == 3) {
      EXPECT_EQ(out, FDir + "\\t_1.ZIP");
    } else {
      out = FDir + "\\conv" + std::to_string(c.Type) + ConvOutputExt(c.Type);
      UiDriver::SetValue(d.Edit2, out);
    }
    // Records the text of each message box shown while it is in scope.
    TBoxes boxes;
    UiDriver::Click(d.btnOK);
    Application->ProcessMessages();
    // Stops at the first type that did not convert, since its file would not be there to check.
    ASSERT_TRUE(boxes.Saw("Archive successfully converted.")) << (boxes.Texts.empty() ? "" : boxes.Texts[0]);
    EXPECT_EQ(boxes.Texts.size(), 1u) << boxes.Texts[0];
    EXPECT_FALSE(d.Visible());
    // Named as typed: the gzip step's own name for its file does not show.
    ASSERT_TRUE(FileExists(out)) << out;
    // Quoted host path of the output, which becomes $1 for the Check command.
    const std::string target = "'" + HostPath(out) + "'";
    std::string log;
    EXPECT_EQ(RunPeer("cd '" + FHost + "' && set -- " + target + " && " + c.Check, &log), 0) << log;
  }
  // Skipped only after every available peer has checked its output, with the missing names in the
  // message.
  if (missing.Any()) GTEST_SKIP() << missing.Text();
}

// A newly typed input takes the output name with it, until the user types
// an output of his own.
TEST_F(ToolDialogsTest, ConverterOutputFollowsATypedInput) {
  TARCConvForm d(nullptr);
  d.Show();
  Application->ProcessMessages();
  // Type 0 fixes the extension at .BH: other.zip proposes other.BH, and third.lzh proposes
  // third.BH.
  UiDriver::SetValue(d.RadioGroup1, "0");
  UiDriver::SetValue(d.Edit1, FDir + "\\other.zip");
  EXPECT_EQ(d.Edit2->Text(), FDir + "\\other.BH");
  UiDriver::SetValue(d.Edit1, FDir + "\\third.lzh");
  EXPECT_EQ(d.Edit2->Text(), FDir + "\\third.BH");
  // Once the output is typed it is the user's own, so a new input no longer replaces it.
  UiDriver::SetValue(d.Edit2, FDir + "\\mine.bh");
  UiDriver::SetValue(d.Edit1, FDir + "\\fourth.zip");
  EXPECT_EQ(d.Edit2->Text(), FDir + "\\mine.bh");
  d.Close();
}

TEST_F(ToolDialogsTest, ConverterRefusesInputAsOutput) {
  Open(FDir + "\\t.zip");
  const std::vector<uint8_t> before = ReadFile(FDir + "\\t.zip");
  TARCConvForm d(nullptr);
  d.Show();
  UiDriver::SetValue(d.RadioGroup1, "3");
  // The output differs from the input only in letter case, and on a file system that ignores case
  // it names the same file.
  UiDriver::SetValue(d.Edit2, FDir + "\\T.ZIP");
  TBoxes boxes;
  UiDriver::Click(d.btnOK);
  Application->ProcessMessages();
  EXPECT_FALSE(boxes.Saw("Archive successfully converted."));
  EXPECT_TRUE(boxes.Saw("Error: ")) << (boxes.Texts.empty() ? "" : boxes.Texts[0]);
  EXPECT_FALSE(d.Converted());
  EXPECT_TRUE(d.Visible());
  EXPECT_EQ(ReadFile(FDir + "\\t.zip"), before);
  // The converter's log list holds more than three lines, headed by a row of 76 '#' characters.
  ASSERT_GT(d.ListBox1->Items()->Count(), 3);
  EXPECT_EQ((*d.ListBox1->Items())[0], std::string(76, '#'));
  Shot(&d, "converter");
  // A source that cannot be read is no success either.
  UiDriver::SetValue(d.Edit1, FDir + "\\missing.zip");
  UiDriver::SetValue(d.Edit2, FDir + "\\out.ZIP");
  TBoxes more;
  UiDriver::Click(d.btnOK);
  Application->ProcessMessages();
  EXPECT_FALSE(more.Saw("Archive successfully converted."));
  EXPECT_FALSE(FileExists(FDir + "\\out.ZIP"));
}

// A click on the red progress bar while the conversion runs cancels it: an
// existing target and the source keep their bytes, a new target is not made.
TEST_F(ToolDialogsTest, ConverterClickOnItsBarCancels) {
  // old.zip holds e.txt alone and exists before its case runs; fresh.zip does not exist.
  ASSERT_EQ(RunPeer("cd '" + FHost + "/src' && zip -q ../old.zip e.txt"), 0);
  const struct {
    const char* Out;
    int Method;
  } Cases[] = {{"old.zip", 1}, {"fresh.zip", 0}};
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Out);
    const std::string out = FDir + "\\" + C.Out;
    // Source bytes are read before each run, so the later comparison covers that run alone.
    const std::vector<uint8_t> source = ReadFile(FDir + "\\t.zip");
    const bool existed = FileExists(out);
    // When the target is absent the expected bytes are left empty and only its absence is checked
    // afterwards.
    const std::vector<uint8_t> before = existed ? ReadFile(out) : std::vector<uint8_t>();
    TARCConvForm d(nullptr);
    d.Show();
    UiDriver::SetValue(d.Edit1, FDir + "\\t.zip");
    UiDriver::SetValue(d.RadioGroup1, "3");
    UiDriver::SetValue(d.RadioGroup2, std::to_string(C.Method));
    UiDriver::SetValue(d.Edit2, out);
    EXPECT_EQ(d.ProgressBar1->Hint(), "Click when red to cancel operation");
    // The click reaches the bar through the queue, as the user's does, once
    // the first entry is under way.
    bool clicked = false;
    // The converter's own handler is kept and called first, so its work for each entry still
    // happens before the click is posted.
    auto begin = d.Arc2Arc1->OnExtractBegin;
    d.Arc2Arc1->OnExtractBegin = [&](TObject* S, const std::string& FN, int N, bool& Skip) {
      begin(S, FN, N, Skip);
      // Only the first entry posts the click; later entries just run the saved handler.
      if (clicked) return;
      clicked = true;
      EXPECT_TRUE(d.ProgressBar2->Visible());
      // Posted rather than sent, the button-down and button-up pair at client point (4,4) waits in
      // the queue and arrives after this handler returns, as a user's click does.
      PostMessageA(d.ProgressBar2->Handle(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(4, 4));
      PostMessageA(d.ProgressBar2->Handle(), WM_LBUTTONUP, 0, MAKELPARAM(4, 4));
    };
    TBoxes boxes;
    UiDriver::Click(d.btnOK);
    Application->ProcessMessages();
    EXPECT_TRUE(clicked);
    // The Cancel flag set on Arc2Arc1 shows that the click on the bar reached the converter.
    EXPECT_TRUE(d.Arc2Arc1->Cancel);
    EXPECT_FALSE(boxes.Saw("Archive successfully converted."));
    EXPECT_FALSE(d.Converted());
    EXPECT_TRUE(d.Visible());
    EXPECT_EQ(d.StatusBar1->SimpleText(), "User canceled...");
    EXPECT_EQ(ReadFile(FDir + "\\t.zip"), source);
    // The target exists afterwards exactly when it did before: old.zip is kept and fresh.zip is
    // not made.
    EXPECT_EQ(FileExists(out), existed);
    if (existed) {
      EXPECT_EQ(ReadFile(out), before);
    }
    d.Close();
  }
}

// An enciphered source entry asks for the password in the password window;
// an empty answer gives up on it.
TEST_F(ToolDialogsTest, ConverterAsksThePasswordOfAnEncipheredSource) {
  // enc.zip holds d.txt and e.txt, both enciphered under the password "secret".
  ASSERT_EQ(RunPeer("cd '" + FHost + "/src' && zip -q -P secret ../enc.zip d.txt e.txt"), 0);
  const struct {
    const char* Answer;
    bool Converted;
  } Cases[] = {{"secret", true}, {"", false}};
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Answer);
    // Each case writes its own file, enc1.TAR or enc2.TAR, so the second case cannot find the
    // first case's output.
    const std::string out = FDir + "\\enc" + (C.Converted ? "1" : "2") + ".TAR";
    TARCConvForm d(nullptr);
    d.Show();
    UiDriver::SetValue(d.Edit1, FDir + "\\enc.zip");
    UiDriver::SetValue(d.RadioGroup1, "4");
    UiDriver::SetValue(d.Edit2, out);
    int asked = 0;
    UiDriver::TModalAnswerer answer;
    // Six showings of the password window are answered, each with the same text; the test requires
    // only that it was asked at least once.
    for (int i = 0; i < 6; ++i)
      answer.Then([&](HWND, TCustomForm* F) {
        // Returning false declines every modal window other than the main window's password form.
        if (!F || F != Form->PasswordForm1) return false;
        ++asked;
        EXPECT_EQ(F->Caption(), "Password");
        // The field is empty each time the window is shown, so an earlier answer is not carried
        // over.
        EXPECT_EQ(Form->PasswordForm1->Password->Text(), "");
        UiDriver::SetValue(Form->PasswordForm1->Password, C.Answer);
        UiDriver::Click(Form->PasswordForm1->OKButt);
        return true;
      });
    TBoxes boxes;
    UiDriver::Click(d.btnOK);
    Application->ProcessMessages();
    EXPECT_GE(asked, 1);
    // The success box appears exactly when the right password was given.
    EXPECT_EQ(boxes.Saw("Archive successfully converted."), C.Converted)
        << (boxes.Texts.empty() ? "" : boxes.Texts[0]);
    if (C.Converted) {
      std::string log;
      EXPECT_EQ(RunPeer("cd '" + FHost + "' && tar xOf '" + HostPath(out) + "' d.txt | cmp - src/d.txt && tar xOf '" +
                            HostPath(out) + "' e.txt | cmp - src/e.txt",
                        &log),
                0)
          << log;
    } else {
      EXPECT_FALSE(d.Converted());
    }
  }
}

// A conversion that could not take an entry over (it failed, though a later
// entry of its name came out sound) or whose entry the chosen type cannot
// name (LHA stores OEM names only) is told as a failure, and the existing
// target it was to replace keeps its bytes.
TEST_F(ToolDialogsTest, ConverterReportsALostEntryAndKeepsTheTarget) {
  using unziptest::BuildZip;
  using unziptest::PackedEntry;
  using unziptest::StoredEntry;
  // one and two fill the source entries; old is what each target holds before the conversion and
  // must still hold after it.
  const std::vector<uint8_t> one = TextData(300, 1), two = TextData(400, 2), old = TextData(250, 3);
  // Cyrillic and Hebrew: no OEM code page holds both.
  const std::string beyond = "\xD1\x82\xD0\xB5\xD1\x81\xD1\x82-\xD7\xA9.txt";  // тест-ש.txt
  std::string oem;
  // Precondition: if the OEM code page held the name, the "unnamed" case would not fail, so the
  // message names the code page.
  ASSERT_FALSE(Utf8ToOem(beyond, oem)) << "the OEM code page " << GetOEMCP() << " holds the name";
  unziptest::TRawEntry named = StoredEntry(beyond, two);
  // The zgUtf8 flag marks the entry name as UTF-8, so its bytes are read as those characters and
  // not in a code page.
  named.Flags = zgUtf8;
  const struct {
    // Serves both as the trace label and as the source's stem, giving namesake.zip and
    // unnamed.zip.
    const char* What;
    std::vector<uint8_t> Source;
    int Type;
    const char* Target;
    // A piece of the failure text that one of the boxes must contain.
    const char* Told;
    const char* Named;  // how the entry is named in the box's ANSI form
    std::string Shown;  // how the box shows it
  } cases[] = {
      // Method 77 is none that any Zip program knows.
      {"namesake", BuildZip({PackedEntry("a.txt", 77, one, one), StoredEntry("a.txt", two)}), 3, "t1.ZIP",
       "Unsupported compression method", "a.txt", "a.txt"},
      // By its own characters: the Hebrew letter, which no ANSI code page
      // here holds, as its code point rather than "_" in the ANSI form, and
      // as itself in the box.
      {"unnamed", BuildZip({StoredEntry("b.txt", one), named}), 2, "t2.LHA",
       "cannot hold the names of these entries", "-#U05E9.txt", beyond},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    const std::string source = FDir + "\\" + c.What + ".zip", target = FDir + "\\" + c.Target;
    // Each source is written as raw Zip bytes built in memory, so the failing method and the
    // flagged name reach the converter unchanged.
    WriteFile(source, c.Source);
    // The target exists before the run, so the overwrite question is asked and the target's bytes
    // can be checked afterwards.
    WriteFile(target, old);
    TARCConvForm d(nullptr);
    d.Show();
    UiDriver::SetValue(d.Edit1, source);
    UiDriver::SetValue(d.RadioGroup1, std::to_string(c.Type));
    UiDriver::SetValue(d.Edit2, target);
    // Yes to overwriting the target; every other box has one button.
    TBoxes boxes(mrYes);
    UiDriver::Click(d.btnOK);
    Application->ProcessMessages();
    EXPECT_TRUE(boxes.Saw("File already exists, overwrite?")) << boxes.All();
    EXPECT_TRUE(boxes.Saw(c.Told)) << boxes.All();
    EXPECT_TRUE(boxes.Saw(c.Named)) << boxes.All();
    // No box names an entry with "_" in place of a character the code page lacks.
    EXPECT_FALSE(boxes.Saw("_.txt")) << boxes.All();
    // Drawn under its own characters.
    EXPECT_TRUE(boxes.Showed(c.Shown)) << boxes.All();
    EXPECT_FALSE(boxes.Saw("Archive successfully converted.")) << boxes.All();
    EXPECT_FALSE(d.Converted());
    EXPECT_TRUE(d.Visible());
    // The target keeps the bytes it had before the run, despite the Yes to overwriting it.
    EXPECT_EQ(ReadFile(target), old);
    d.Close();
  }
}

// A volume of the source that is not there is asked for by name; Cancel
// stops the conversion without an output, another place for it goes on.
TEST_F(ToolDialogsTest, ConverterAsksForAMissingVolume) {
  // Skipped without arj, which writes the volume set.
  if (!HavePeer("arj")) GTEST_SKIP() << "no arj";
  // big.bin, stored with -m0 at 120000 bytes, cannot fit into 50k volumes, so arj writes v.a01;
  // "test -f" fails the setup if it did not, and v.a01 is then moved away so the converter must
  // ask for it.
  ASSERT_EQ(RunPeer("cd '" + FHost + "' && mkdir -p vol moved && cd vol && head -c 120000 /dev/urandom > big.bin"
                    " && echo tail > a.txt && arj a -m0 -v50k -y v.arj big.bin a.txt > /dev/null"
                    " && test -f v.a01 && mv v.a01 ../moved/"),
            0);
  const struct {
    bool Found;  // the box is answered with the volume's new place
  } Cases[] = {{false}, {true}};
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Found);
    const std::string out = FDir + "\\vol" + (C.Found ? "1" : "2") + ".TAR";
    TARCConvForm d(nullptr);
    d.Show();
    UiDriver::SetValue(d.Edit1, FDir + "\\vol\\v.arj");
    UiDriver::SetValue(d.RadioGroup1, "4");
    UiDriver::SetValue(d.Edit2, out);
    std::string caption, prompt, proposed;
    UiDriver::TModalAnswerer answer;
    answer.Then([&](HWND, TCustomForm* F) {
      // The volume box is recognised by its component name; any other modal window is declined.
      if (!F || F->Name() != "VolumeBox") return false;
      caption = F->Caption();
      prompt = UiDriver::Find<TLabel>(F, "Prompt")->Caption();
      auto* value = UiDriver::Find<TEditX>(F, "Value");
      proposed = value->Text();
      // Found points the box at the moved volume and presses OK; otherwise the box is cancelled.
      if (C.Found) {
        UiDriver::SetValue(value, FDir + "\\moved\\v.a01");
        UiDriver::Click(UiDriver::Find<TButton>(F, "OKButt"));
      } else {
        UiDriver::Click(UiDriver::Find<TButton>(F, "CancelButt"));
      }
      return true;
    });
    TBoxes boxes;
    UiDriver::Click(d.btnOK);
    Application->ProcessMessages();
    // Done shows that the volume box was shown and answered.
    ASSERT_TRUE(answer.Done());
    // The caption names the missing volume; SameText compares the names without regard to case.
    EXPECT_TRUE(SameText(caption, "v.a01")) << caption;
    // rfind from position 0 matches only at the start, so this checks that the prompt begins with
    // "Volume ID: ".
    EXPECT_EQ(prompt.rfind("Volume ID: ", 0), 0u) << prompt;
    // The proposed place is where the volume was made, beside v.arj.
    EXPECT_TRUE(SameText(proposed, FDir + "\\vol\\v.a01")) << proposed;
    EXPECT_EQ(boxes.Saw("Archive successfully converted."), C.Found);
    if (C.Found) {
      std::string log;
      // big.bin runs across both volumes, so reading it back whole shows the moved volume was
      // used.
      EXPECT_EQ(RunPeer("cd '" + FHost + "' && tar xOf '" + HostPath(out) + "' big.bin | cmp - vol/big.bin", &log), 0)
          << log;
    } else {
      // A cancelled conversion leaves no output, and the status line tells why.
      EXPECT_FALSE(FileExists(out));
      EXPECT_EQ(d.StatusBar1->SimpleText(), "User canceled...");
    }
  }
}

// --- drag and drop ---------------------------------------------------------

// Dropped files added with custom spanning make a new set of volumes no
// larger than asked; the dropped folder's files go into the archive itself,
// unspanned. The user is told to open the set's last volume.
TEST_F(ToolDialogsTest, DropWithSpanningWritesAVolumeSet) {
  // The dropped folder fold holds g.txt; the two 90000-byte files together need more than one
  // volume of 100000 bytes.
  ASSERT_EQ(RunPeer("cd '" + FHost + "' && mkdir -p drop/fold && cd drop && head -c 90000 /dev/urandom > big1.bin"
                    " && head -c 90000 /dev/urandom > big2.bin && seq 1 2000 > fold/g.txt"),
            0);
  Open(FDir + "\\t.zip");
  // The drop gives the folder first, then the two files.
  Form->FileDrag1Drop({FDir + "\\drop\\fold", FDir + "\\drop\\big1.bin", FDir + "\\drop\\big2.bin"});
  Application->ProcessMessages();
  TDragForm* d = Form->DragForm;
  ASSERT_TRUE(d && d->Visible());
  EXPECT_TRUE(d->GroupBox4->Enabled());
  // The spanning list starts at item 2 with the size field disabled; choosing "Custom" selects
  // item 1 and enables the field.
  EXPECT_EQ(d->ComboBox3->ItemIndex(), 2);
  EXPECT_FALSE(d->EditX1->Enabled());
  UiDriver::SetValue(d->ComboBox3, "Custom");
  ASSERT_EQ(d->ComboBox3->ItemIndex(), 1);
  EXPECT_TRUE(d->EditX1->Enabled());
  UiDriver::SetValue(d->EditX1, "100000");
  UiDriver::SetValue(d->EditX2, "0");
  TBoxes boxes;
  UiDriver::Click(d->Button1);
  Application->ProcessMessages();
  // Exactly one box is shown, the one telling the user to open the set's last volume; its text
  // holds a "\r".
  ASSERT_EQ(boxes.Texts.size(), 1u) << (boxes.Texts.empty() ? "" : boxes.Texts[0]);
  EXPECT_EQ(boxes.Texts[0],
            "Now, because you were creating spanning disks, you have to open \rthe last archive of this archive set.");
  // ArchiveName is empty afterwards, in line with the box sending the user to the set's last
  // volume.
  EXPECT_TRUE(ArchiveName.empty());
  EXPECT_TRUE(Form->Enabled());
  std::vector<std::string> volumes;
  // Volumes are t001.zip to t009.zip, collected up to the first one missing.
  for (int i = 1; i < 10 && FileExists(FDir + "\\t00" + std::to_string(i) + ".zip"); ++i)
    volumes.push_back(FDir + "\\t00" + std::to_string(i) + ".zip");
  std::string listing;
  RunPeer("cd '" + FHost + "' && ls -l", &listing);
  // The folder listing is printed if fewer than two volumes were found.
  ASSERT_GE(volumes.size(), 2u) << listing;
  for (const std::string& v : volumes) EXPECT_LE(ReadFile(v).size(), 100000u) << v;
  // Info-ZIP joins the volumes under its own names and finds the files whole.
  std::string cmd = "cd '" + FHost + "' && mkdir -p iz && ";
  // The volumes but the last become set.z01, set.z02 and so on, and the last becomes set.zip:
  // three volumes t001, t002 and t003 map to set.z01, set.z02 and set.zip, which "zip -s 0" joins
  // into whole.zip.
  for (size_t i = 0; i + 1 < volumes.size(); ++i)
    cmd += "cp '" + HostPath(volumes[i]) + "' iz/set.z0" + std::to_string(i + 1) + " && ";
  cmd += "cp '" + HostPath(volumes.back()) + "' iz/set.zip && cd iz && zip -q -s 0 set.zip --out whole.zip"
         " && unzip -tq whole.zip > /dev/null && unzip -q whole.zip -d x && cmp x/big1.bin ../drop/big1.bin"
         " && cmp x/big2.bin ../drop/big2.bin && unzip -Z1 whole.zip | sort | tr '\\n' ' '";
  std::string log;
  ASSERT_EQ(RunPeer(cmd, &log), 0) << log;
  EXPECT_EQ(Trim(log), "big1.bin big2.bin");
  // g.txt is read from t.zip at its top level, not under fold.
  EXPECT_EQ(RunPeer("cd '" + FHost + "' && unzip -tq t.zip && unzip -p t.zip g.txt | cmp - drop/fold/g.txt", &log), 0)
      << log;
}

// With no archive open, Edit1 starts empty and OK stays disabled until both names are given.
TEST_F(ToolDialogsTest, ConverterTypeChoiceSetsMethodCheckAndExtension) {
  TARCConvForm d(nullptr);
  d.Show();
  Application->ProcessMessages();
  // Nothing open: OK waits for both names; the output follows the input.
  EXPECT_FALSE(d.btnOK->Enabled());
  UiDriver::SetValue(d.Edit1, "C:\\a\\b.rar");
  EXPECT_EQ(d.Edit2->Text(), "C:\\a\\b.BH");
  EXPECT_TRUE(d.btnOK->Enabled());
  UiDriver::SetValue(d.Edit2, "");
  EXPECT_FALSE(d.btnOK->Enabled());
  UiDriver::SetValue(d.Edit2, "C:\\a\\b.BH");
  EXPECT_TRUE(d.btnOK->Enabled());
  // Method 1 is chosen first so the CAB choice below can be seen to put it back to 0 and disable
  // it.
  UiDriver::SetValue(d.RadioGroup2, "1");
  UiDriver::SetValue(d.RadioGroup1, "1");
  EXPECT_EQ(d.Edit2->Text(), "C:\\a\\b.CAB");
  EXPECT_EQ(d.RadioGroup2->ItemIndex(), 0);
  EXPECT_FALSE(d.RadioGroup2->Enabled());
  EXPECT_FALSE(d.CheckBox1->Enabled());
  // TGZ enables the method choice again but leaves CheckBox1 disabled; only Zip, type 3, enables
  // it.
  UiDriver::SetValue(d.RadioGroup1, "5");
  EXPECT_EQ(d.Edit2->Text(), "C:\\a\\b.TGZ");
  EXPECT_TRUE(d.RadioGroup2->Enabled());
  EXPECT_FALSE(d.CheckBox1->Enabled());
  UiDriver::SetValue(d.RadioGroup1, "3");
  EXPECT_TRUE(d.CheckBox1->Enabled());
  EXPECT_EQ(d.Edit2->Text(), "C:\\a\\b.ZIP");
  // Choosing the input's own type never proposes the input.
  UiDriver::SetValue(d.Edit1, "C:\\a\\b.zip");
  // Type 3 is already chosen here, so type 0 is chosen first and type 3 again after, making the
  // last choice a change.
  UiDriver::SetValue(d.RadioGroup1, "0");
  UiDriver::SetValue(d.RadioGroup1, "3");
  EXPECT_EQ(d.Edit2->Text(), "C:\\a\\b_1.ZIP");
  // With an input of another type, the output is the input's stem plus the type's extension; when
  // that extension is the input's own, as with b.tar and type 4, "_1" is added to the stem.
  EXPECT_EQ(ConvOutputName("C:\\a\\b.rar", 0), "C:\\a\\b.BH");
  EXPECT_EQ(ConvOutputName("C:\\a\\b.tar", 4), "C:\\a\\b_1.TAR");
}

// Each entry keeps its own date, and the output is the file typed: a .tgz
// is not renamed by the gzip step. The peers read the dates back.
TEST_F(ToolDialogsTest, ConverterKeepsEntryDatesAndTheTypedName) {
  // Both entries carry 2001-02-03 12:00:00, so each output must list that day twice.
  ASSERT_EQ(RunPeer("cd '" + FHost + "/src' && touch -d '2001-02-03 12:00:00' d.txt e.txt"
                    " && zip -q ../dated.zip d.txt e.txt"),
            0);
  // Each case writes a different type under a name with that type's own extension, typed in lower
  // case.
  struct Case {
    int Type;
    const char* Name;
    const char* Dates;  // prints one line per entry with its date, from $1
  } cases[] = {
      {5, "x.tgz", "tar tzvf \"$1\" --full-time | awk '{print $4}'"},
      {3, "y.zip", "zipinfo -T \"$1\" | awk '$7 ~ /^[0-9]+[.][0-9]+$/ {print substr($7, 1, 8)}'"},
      {4, "w.tar", "tar tvf \"$1\" --full-time | awk '{print $4}'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    TARCConvForm d(nullptr);
    d.Show();
    UiDriver::SetValue(d.Edit1, FDir + "\\dated.zip");
    UiDriver::SetValue(d.RadioGroup1, std::to_string(c.Type));
    UiDriver::SetValue(d.Edit2, FDir + "\\" + c.Name);
    TBoxes boxes;
    UiDriver::Click(d.btnOK);
    Application->ProcessMessages();
    ASSERT_TRUE(boxes.Saw("Archive successfully converted.")) << (boxes.Texts.empty() ? "" : boxes.Texts[0]);
    EXPECT_EQ(boxes.Texts.size(), 1u);
    std::string listing;
    RunPeer("cd '" + FHost + "' && ls", &listing);
    ASSERT_TRUE(FileExists(FDir + "\\" + c.Name)) << listing;
    // No file named as typed plus a further extension, such as x.tgz followed by a dot, is left
    // beside the output.
    EXPECT_EQ(listing.find(std::string(c.Name) + "."), std::string::npos) << listing;
    std::string dates;
    // Runs in FHost with the typed name as $1, so the Dates command reads the very file that was
    // typed.
    ASSERT_EQ(RunPeer("cd '" + FHost + "' && set -- '" + c.Name + "' && " + c.Dates, &dates), 0) << dates;
    // zipinfo -T prints the date as 20010203.hhmmss, cut to its first eight characters; tar prints
    // 2001-02-03. The two lines are for d.txt and e.txt.
    const std::string want = c.Type == 3 ? "20010203" : "2001-02-03";
    EXPECT_EQ(dates, want + "\n" + want + "\n");
  }
}

// An output whose extension belongs to another type is written only after
// the user agrees; one without an extension gets the type's.
TEST_F(ToolDialogsTest, ConverterOutputExtensionFollowsTheType) {
  Open(FDir + "\\t.zip");
  TARCConvForm d(nullptr);
  d.Show();
  Application->ProcessMessages();
  UiDriver::SetValue(d.RadioGroup1, "0");
  // bh.zip carries the Zip extension while type 0, whose extension is .BH, is chosen.
  UiDriver::SetValue(d.Edit2, FDir + "\\bh.zip");
  {
    // Answered with OK, which is not Yes: nothing is converted.
    TBoxes boxes;
    UiDriver::Click(d.btnOK);
    Application->ProcessMessages();
    // Exactly one box is shown, the question about the extension; nothing is written and the
    // window stays up.
    ASSERT_EQ(boxes.Texts.size(), 1u);
    EXPECT_NE(boxes.Texts[0].find("does not have the extension of the chosen type (.BH)"), std::string::npos)
        << boxes.Texts[0];
    EXPECT_FALSE(FileExists(FDir + "\\bh.zip"));
    EXPECT_TRUE(d.Visible());
  }
  {
    // Two answers are queued: Yes to the extension question, then one for the success box that
    // follows.
    UiDriver::TModalAnswerer yes;
    std::vector<std::string> texts;
    for (int i = 0; i < 2; ++i)
      yes.Then([&texts](HWND, TCustomForm* F) {
        // Any modal window with a "Message" label is taken as a message box; all others are
        // declined.
        auto* message = F ? dynamic_cast<TLabel*>(UiDriver::FindComponent(F, "Message")) : nullptr;
        if (!message) return false;
        texts.push_back(message->Caption());
        F->SetModalResult(mrYes);
        return true;
      });
    UiDriver::Click(d.btnOK);
    Application->ProcessMessages();
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[1], "Archive successfully converted.");
    EXPECT_TRUE(FileExists(FDir + "\\bh.zip"));
  }
  // The successful conversion hid the window, so it is shown again for the LHA case.
  d.Show();
  UiDriver::SetValue(d.RadioGroup1, "2");
  // A name without an extension is written with the LHA extension added, as plain.LHA, and no file
  // named plain is left.
  UiDriver::SetValue(d.Edit2, FDir + "\\plain");
  TBoxes boxes;
  UiDriver::Click(d.btnOK);
  Application->ProcessMessages();
  ASSERT_TRUE(boxes.Saw("Archive successfully converted.")) << (boxes.Texts.empty() ? "" : boxes.Texts[0]);
  EXPECT_EQ(boxes.Texts.size(), 1u);
  EXPECT_TRUE(FileExists(FDir + "\\plain.LHA"));
  EXPECT_FALSE(FileExists(FDir + "\\plain"));
  TMissingPeers missing;
  // The LHA output is tested only when lha is present; otherwise the test is marked skipped at the
  // end.
  if (missing.Have("lha")) {
    std::string out;
    EXPECT_EQ(RunPeer("cd '" + FHost + "' && lha t plain.LHA", &out), 0) << out;
  }
  if (missing.Any()) GTEST_SKIP() << missing.Text();
}

// --- uuencode --------------------------------------------------------------

TEST_F(ToolDialogsTest, UUEncodeRoundTripThroughUudecode) {
  // Skipped without uudecode, which checks the encoded file.
  if (!HavePeer("uudecode")) GTEST_SKIP() << "no uudecode";
  Open(FDir + "\\t.zip");
  TUUEncodeForm d(nullptr);
  d.Show();
  Application->ProcessMessages();
  // With t.zip open, the source is that archive and the destination is its stem with .uue.
  EXPECT_EQ(d.SourceFile->Text(), FDir + "\\t.zip");
  EXPECT_EQ(d.DestFile->Text(), FDir + "\\t.uue");
  // Choice 1 switches the destination to .xxe, and choice 0 switches it back, before OK encodes as
  // uue.
  UiDriver::SetValue(d.RadioGroup1, "1");
  EXPECT_EQ(d.DestFile->Text(), FDir + "\\t.xxe");
  UiDriver::SetValue(d.RadioGroup1, "0");
  EXPECT_EQ(d.DestFile->Text(), FDir + "\\t.uue");
  Shot(&d, "uuencode");
  TBoxes boxes;
  UiDriver::Click(d.OKButton);
  Application->ProcessMessages();
  EXPECT_TRUE(boxes.Saw("Archive encoded as ")) << (boxes.Texts.empty() ? "" : boxes.Texts[0]);
  std::string log;
  // The decoded file must equal t.zip byte for byte.
  ASSERT_EQ(RunPeer("cd '" + FHost + "' && mkdir -p dec && uudecode -o dec/t.zip t.uue && cmp dec/t.zip t.zip", &log),
            0)
      << log;
  // The Actions menu's command opens the window.
  ASSERT_TRUE(Form->UUencode->Enabled());
  std::string caption;
  {
    // The answerer is scoped to the menu click, so it ends before the checks that follow.
    UiDriver::TModalAnswerer answer;
    answer.Then([&](HWND, TCustomForm* F) {
      if (!dynamic_cast<TUUEncodeForm*>(F)) return false;
      caption = F->Caption();
      // Cancel closes the window without encoding anything.
      F->SetModalResult(mrCancel);
      return true;
    });
    Form->UUencode->Click();
  }
  EXPECT_EQ(caption, "UUEncode / XXEncode");
  EXPECT_EQ(UUVolumeKBytes(5), 1434);
  EXPECT_EQ(UUVolumeKBytes(0), 0);
}

TEST_F(ToolDialogsTest, UUEncodeProbeKeepsExistingFilesAndReportsUncreatable) {
  const std::string kept = FDir + "\\kept.uue";
  WriteFile(kept, std::string("the user's own text"));
  // Probing an existing file reports it can be created and leaves its contents as they were.
  EXPECT_TRUE(CanCreateFile(kept));
  EXPECT_EQ(ReadFile(kept), std::vector<uint8_t>({'t', 'h', 'e', ' ', 'u', 's', 'e', 'r', '\'', 's', ' ', 'o', 'w',
                                                   'n', ' ', 't', 'e', 'x', 't'}));
  // Probing a new name reports it can be created and leaves no file behind.
  EXPECT_TRUE(CanCreateFile(FDir + "\\new.uue"));
  EXPECT_FALSE(FileExists(FDir + "\\new.uue"));

  Open(FDir + "\\t.zip");
  TUUEncodeForm d(nullptr);
  d.Show();
  Application->ProcessMessages();
  // The destination lies in a folder that does not exist, so OK reports that the file cannot be
  // created and encodes nothing.
  const std::string bad = FDir + "\\no\\such\\folder\\t.uue";
  UiDriver::SetValue(d.DestFile, bad);
  TBoxes boxes;
  UiDriver::Click(d.OKButton);
  Application->ProcessMessages();
  EXPECT_TRUE(boxes.Saw("Can't create file: " + bad));
  EXPECT_FALSE(boxes.Saw("Archive encoded as "));
}

// --- find ------------------------------------------------------------------

struct FindCase {
  const char* Name;
  // Fills the shared find window for one case before OK is pressed.
  std::function<void(TFindForm&)> Fill;
  // Names expected to be selected afterwards, sorted as SelectedNames returns them.
  std::vector<std::string> Selected;
};

TEST_F(ToolDialogsTest, FindByMaskSizeAndDate) {
  // Dates the peers set: d.txt and e.txt old, f.dat today.
  ASSERT_EQ(RunPeer("cd '" + FHost + "/src' && touch -d 2001-05-10 d.txt && touch -d 2003-02-01 e.txt && rm -f ../t.zip"
                    " && zip -q -r ../t.zip a d.txt e.txt f.dat"),
            0);
  // After the rebuild d.txt is dated 2001-05-10 and e.txt 2003-02-01, while c.bin and f.dat carry
  // the day of the run.
  Open(FDir + "\\t.zip");
  auto date = [](TFindForm& d, TDateTime From, TDateTime To) {
    UiDriver::Click(d.FindDates);
    d.SetDateRange(From, To);
  };
  auto size = [](TFindForm& d, const char* Text, int Mode) {
    UiDriver::Click(d.FindSizes);
    UiDriver::SetValue(d.SelSize, Text);
    d.SizeMode->SetItemIndex(Mode);
  };
  // Sizes are c.bin 70000, d.txt over 1234, f.dat 1234 and e.txt a few bytes. "below" and "above"
  // both select f.dat, so 1234 matches either way, and "1 234" with a space reads as 1234. "range"
  // excludes e.txt, which is dated on its upper day, and "to today" excludes the two files dated
  // on the day of the run.
  const FindCase cases[] = {
      {"mask", [](TFindForm& d) { UiDriver::SetValue(d.ftype, "*.txt"); }, {"d.txt", "e.txt"}},
      {"below", [&](TFindForm& d) { size(d, "1 234", 0); }, {"e.txt", "f.dat"}},
      {"above", [&](TFindForm& d) { size(d, "1234", 1); }, {"c.bin", "d.txt", "f.dat"}},
      {"exact", [&](TFindForm& d) { size(d, "1234", 2); }, {"f.dat"}},
      {"range", [&](TFindForm& d) { date(d, EncodeDate(2001, 5, 10), EncodeDate(2003, 2, 1)); }, {"d.txt"}},
      {"to today", [&](TFindForm& d) { date(d, EncodeDate(1980, 1, 1), Date()); }, {"d.txt", "e.txt"}},
      {"empty from", [](TFindForm& d) { UiDriver::Click(d.FindDates); }, {"d.txt", "e.txt"}},
      {"mask and size", [&](TFindForm& d) {
         UiDriver::SetValue(d.ftype, "*.txt");
         size(d, "100", 1);
       }, {"d.txt"}},
  };
  // One find window serves every case; its size and date options are off each time it is shown.
  TFindForm d(nullptr);
  for (const FindCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // -1 clears the selection of every row before each case.
    Form->SetRowSelected(-1, false);
    d.Show();
    Application->ProcessMessages();
    EXPECT_FALSE(d.SelSize->Enabled());
    EXPECT_FALSE(d.DateRangeEnabled());
    c.Fill(d);
    UiDriver::Click(d.OKButton);
    Application->ProcessMessages();
    EXPECT_FALSE(d.Visible());
    EXPECT_EQ(SelectedNames(), c.Selected);
  }
  // Rows already selected stay selected.
  Form->SetRowSelected(-1, false);
  // f.dat is selected beforehand, and a search for *.txt adds to the selection, leaving three rows
  // selected.
  Form->SetRowSelected(Row("f.dat"), true);
  d.Show();
  UiDriver::SetValue(d.ftype, "*.txt");
  Shot(&d, "find");
  UiDriver::Click(d.OKButton);
  Application->ProcessMessages();
  EXPECT_EQ(SelectedNames(), (std::vector<std::string>{"d.txt", "e.txt", "f.dat"}));
}

TEST(FindMatchesTest, SizeTextsAndFolderRows) {
  TFile f;
  f.Name = "x.bin";
  // Size texts with "," or "." between the digit groups both read as 1234, so mode 2 matches
  // exactly.
  f.SizeText = "1,234";
  f.FileDate = DateTimeToFileDate(EncodeDate(2020, 3, 4));
  TFindCriteria c;
  c.UseSize = true;
  c.SizeText = "1234";
  c.SizeMode = 2;
  EXPECT_TRUE(FindMatches(f, c));
  f.SizeText = "1.234";
  EXPECT_TRUE(FindMatches(f, c));
  // A folder row's size column is a marker, never a number.
  TFile dir;
  dir.Name = "sub\\";
  // A folder row's marker never passes a size test, even with mode 0 and the mask "*".
  dir.SizeText = "SUB-DIR";
  c.SizeMode = 0;
  c.Mask = "*";
  EXPECT_FALSE(FindMatches(dir, c));
  // A size text that is not a number matches no file.
  c.SizeText = "12a";
  EXPECT_FALSE(FindMatches(f, c));
  // The upper day is not in the range.
  TFindCriteria d;
  d.UseDate = true;
  d.DateFrom = EncodeDate(2020, 3, 4);
  d.DateTo = EncodeDate(2020, 3, 4);
  // A range from one day to the same day excludes a file dated that day; extending the upper bound
  // by one day includes it.
  EXPECT_FALSE(FindMatches(f, d));
  d.DateTo = EncodeDate(2020, 3, 5);
  EXPECT_TRUE(FindMatches(f, d));
}

// --- rename ----------------------------------------------------------------

TEST_F(ToolDialogsTest, RenameEntryRefusesTakenNamesAndRenamesInTheZip) {
  Open(FDir + "\\t.zip");
  TRenameFForm d(nullptr);
  // The row is selected before the window is shown, so the window opens on e.txt.
  Form->SetRowSelected(Row("e.txt"), true);
  d.Show();
  Application->ProcessMessages();
  EXPECT_EQ(d.FileName->Text(), "e.txt");
  {
    TBoxes boxes;
    // The test against the taken name ignores letter case: D.TXT is refused because of d.txt, and
    // the window stays up.
    UiDriver::SetValue(d.FileName, "D.TXT");
    UiDriver::Click(d.OKButton);
    Application->ProcessMessages();
    EXPECT_TRUE(boxes.Saw("The file name D.TXT already exists."));
    EXPECT_TRUE(d.Visible());
  }
  UiDriver::SetValue(d.FileName, "renamed.txt");
  Shot(&d, "rename");
  UiDriver::Click(d.OKButton);
  Application->ProcessMessages();
  EXPECT_FALSE(d.Visible());
  std::string names;
  ASSERT_EQ(RunPeer("unzip -Z1 '" + FHost + "/t.zip' | sort", &names), 0) << names;
  // The rename is done in t.zip itself; "a/" is the folder entry the recursive zip stored.
  EXPECT_EQ(names, "a/\na/c.bin\nd.txt\nf.dat\nrenamed.txt\n");
  std::string test;
  // The renamed entry still tests sound and holds e.txt's bytes.
  EXPECT_EQ(RunPeer("cd '" + FHost + "' && unzip -t t.zip && unzip -p t.zip renamed.txt | cmp - src/e.txt", &test), 0)
      << test;
  EXPECT_GE(Row("renamed.txt"), 0);
  // An entry may take its own name in another case.
  Form->SetRowSelected(-1, false);
  Form->SetRowSelected(Row("d.txt"), true);
  // A row's own name in another case is not taken; the same name counts as taken for any other
  // row.
  EXPECT_FALSE(EntryNameTaken(Row("d.txt"), "D.TXT"));
  EXPECT_TRUE(EntryNameTaken(Row("f.dat"), "D.TXT"));
}

// --- file properties and comment --------------------------------------------

TEST_F(ToolDialogsTest, FilePropertiesShowTheEntryAndLeaveTempAlone) {
  Open(FDir + "\\t.zip");
  // The program's temp folder and the system's are both listed before and after, to show that
  // opening the window writes nothing to either.
  const std::string temp = EnsureTempFolder();
  auto listing = [](const std::string& Dir) {
    std::string out;
    RunPeer("ls -A '" + HostPath(Dir) + "' 2>/dev/null", &out);
    return out;
  };
  const std::string tempBefore = listing(temp), sysBefore = listing(GetTempDir());
  Form->SetRowSelected(Row("f.dat"), true);
  TFilePropForm d(nullptr);
  d.Show();
  Application->ProcessMessages();
  EXPECT_EQ(d.NameV->Caption(), "f.dat");
  // The size is shown with grouped digits and a unit: 1234 becomes "1,234 bytes".
  EXPECT_EQ(d.SizeV->Caption(), "1,234 bytes");
  EXPECT_EQ(d.TypeV->Caption().empty(), false);
  EXPECT_FALSE(d.ModifiedV->Caption().empty());
  EXPECT_EQ(listing(temp), tempBefore);
  EXPECT_EQ(listing(GetTempDir()), sysBefore);
  Shot(&d, "file-properties");
  d.Close();

  TFile up;
  up.Name = "..\\";
  up.SizeText = "UP---DIR";
  // An up-folder row shows ".." without its separator, the type "Up Folder" and no size.
  TFileProps p = FilePropsOf(up);
  EXPECT_EQ(p.Name, "..");
  EXPECT_EQ(p.Type, "Up Folder");
  EXPECT_EQ(p.Size, "");
  // A sub-folder row loses its trailing separator: "docs\" shows as "docs", of type "Sub Folder".
  TFile sub;
  sub.Name = "docs\\";
  sub.SizeText = "SUB-DIR";
  p = FilePropsOf(sub);
  EXPECT_EQ(p.Name, "docs");
  EXPECT_EQ(p.Type, "Sub Folder");
  // An unknown extension still gets a type name.
  EXPECT_FALSE(FileTypeName("x.qqq").empty());
}

TEST_F(ToolDialogsTest, CommentEditorButtonsFollowReadOnly) {
  Open(FDir + "\\t.zip");
  TCommentForm d(nullptr);
  // The text is set before the window is shown, so the editor opens with a comment in it.
  d.CommentText->SetText("A comment\r\nof two lines");
  d.Show();
  Application->ProcessMessages();
  EXPECT_TRUE(d.ClearButt->Enabled());
  EXPECT_TRUE(d.InsertButt->Enabled());
  Shot(&d, "comment");
  UiDriver::Click(d.ClearButt);
  EXPECT_EQ(d.CommentText->Text(), "");
  WriteFile(FDir + "\\file_id.diz", std::string(5000, 'x'));
  // A file of 5000 characters is cut to MaxCommentLength when inserted.
  ASSERT_TRUE(d.InsertFromFile(FDir + "\\file_id.diz"));
  EXPECT_EQ(d.CommentText->Text().size(), size_t(MaxCommentLength));
  d.Close();
  // Made read-only before the next showing, the editor disables both Clear and Insert.
  d.CommentText->SetReadOnly(true);
  d.Show();
  Application->ProcessMessages();
  EXPECT_FALSE(d.ClearButt->Enabled());
  EXPECT_FALSE(d.InsertButt->Enabled());
  d.Close();
}

// The editor is the system's rich edit in plain-text mode, and the font
// chosen for it comes back with the next window.
TEST_F(ToolDialogsTest, CommentEditorIsAPlainRichEditKeepingItsFont) {
  const std::string face = "Courier New";
  // The font an earlier run of this test stored would be the one shown.
  const std::string stored = "\\" + DefaultRegistryKey() + "\\TCommentForm";
  // The stored font is deleted before the test and again at its end, so neither this run nor a
  // later one starts from a font it left behind.
  TRegistry().DeleteKey(stored);
  {
    TCommentForm d(nullptr);
    d.Show();
    Application->ProcessMessages();
    HWND edit = d.CommentText->Handle();
    char cls[64] = {};
    GetClassNameA(edit, cls, sizeof cls);
    // The editor is not the plain "Edit" class, and EM_GETTEXTMODE reports plain-text mode rather
    // than rich text.
    EXPECT_STRNE(cls, "Edit");
    EXPECT_EQ(SendMessageW(edit, EM_GETTEXTMODE, 0, 0) & (TM_PLAINTEXT | TM_RICHTEXT), TM_PLAINTEXT);
    UiDriver::TypeText(d.CommentText, "typed");
    Application->ProcessMessages();
    EXPECT_EQ(d.CommentText->Text(), "typed");
    // Precondition: the chosen face must differ from the starting one, or the font coming back
    // would prove nothing.
    ASSERT_NE(d.CommentText->Font()->Name(), face);
    TFont font;
    font.SetName(face);
    font.SetSize(d.CommentText->Font()->Size() + 3);
    // The new face and a size 3 larger are set, then the window is closed to store them.
    d.CommentText->SetFont(&font);
    d.Close();
    Application->ProcessMessages();
  }
  // A new window created after the first was destroyed has to read the font back from where the
  // first stored it.
  TCommentForm again(nullptr);
  again.Show();
  Application->ProcessMessages();
  EXPECT_EQ(again.CommentText->Font()->Name(), face);
  CHARFORMATW cf = {};
  cf.cbSize = sizeof cf;
  // The control's own default character format, not just the Font property, carries the stored
  // face.
  SendMessageW(again.CommentText->Handle(), EM_GETCHARFORMAT, SCF_DEFAULT, reinterpret_cast<LPARAM>(&cf));
  EXPECT_EQ(Narrow(cf.szFaceName), face);
  again.Close();
  Application->ProcessMessages();
  // The key is removed again so the stored font does not reach other tests.
  TRegistry().DeleteKey(stored);
}

}  // namespace
