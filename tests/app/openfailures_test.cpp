// What the window says and keeps when an archive fails it: another archive
// that cannot be opened beside an open one, an archive cut short, a Move
// that left its original, and the names its boxes and viewer show.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "app/entrytable.h"
#include "app/mainform.h"
#include "app/settings.h"
#include "app/startup.h"
#include "dialogs/asciview.h"
#include "dialogs/seldirform.h"
#include "dialogs/viewform.h"
#include "framework/core/sysutils.h"
#include "framework/ui/testdriver.h"
#include "framework/ui/winapi.h"
#include "tests/app/mainform_fixture.h"
#include "tests/app/modalboxes.h"
#include "tests/support/testsupport.h"

using namespace morvtest;

namespace {

class OpenFailuresTest : public TMainFormFixture {
 protected:
  // Hands Line to the window as a second start of the program does.
  void HandOver(const std::string& Line) {
    const ATOM atom = GlobalAddAtomA(Line.c_str());
    ASSERT_NE(atom, 0);
    SendMessageA(Form->Handle(), WM_INSTANCECOMMANDLINE, atom, 0);
    GlobalDeleteAtom(atom);
    Application->ProcessMessages();
  }
  std::vector<std::string> Names() {
    std::vector<std::string> names;
    for (const TFile& f : FileTable) names.push_back(f.Name);
    std::sort(names.begin(), names.end());
    return names;
  }
};

// With a .tgz open (listed through its TAR in Temp), an archive that cannot
// be opened, handed over or chosen, is refused in one box; the .tgz stays
// open and listed, and no box names the program's TAR.
TEST_F(OpenFailuresTest, AFailedOpenKeepsTheOpenTgz) {
  ASSERT_EQ(RunPeer("cd '" + FHost + "' && mkdir src && echo one > src/a.txt && echo two > src/b.txt && "
                    "tar czf src.tgz -C src a.txt b.txt && head -c 3000 /dev/urandom > bad.arj && "
                    "head -c 3000 /dev/urandom > bad.zip && head -c 3000 /dev/urandom > bad.dat"),
            0);
  // Handed over in place of another archive, as a double click does.
  ASSERT_EQ(RunPeer("cd '" + FHost + "' && zip -q first.zip src/a.txt"), 0);
  Open(FDir + "\\first.zip");
  HandOver("\"" + FDir + "\\src.tgz\"");
  ASSERT_EQ(Form->Caption(), "Quillon 2000 - src.tgz");
  ASSERT_EQ(Names(), (std::vector<std::string>{"a.txt", "b.txt"}));
  const std::function<void(const std::string&)> ways[] = {
      [this](const std::string& Name) { HandOver("\"" + Name + "\""); },
      [this](const std::string& Name) {
        if (Form->OpenArchiveFile(Name)) Form->FillFileList();
      },
  };
  for (const auto& open : ways)
    for (const char* bad : {"bad.zip", "bad.arj", "bad.dat", "missing.zip"}) {
      SCOPED_TRACE(bad);
      TBoxes boxes(mrOk);
      open(FDir + "\\" + bad);
      Application->ProcessMessages();
      ASSERT_EQ(boxes.Texts.size(), 1u) << boxes.All();
      EXPECT_EQ(boxes.All().find(".tar"), std::string::npos) << boxes.All();
      EXPECT_EQ(Form->Caption(), "Quillon 2000 - src.tgz");
      EXPECT_EQ(Names(), (std::vector<std::string>{"a.txt", "b.txt"}));
      EXPECT_TRUE(FileExists(ArchiveName)) << ArchiveName;
    }
  // The same .tgz handed over again is unpacked into the same TAR, which
  // stays; what it holds is what the window extracts.
  HandOver("\"" + FDir + "\\src.tgz\"");
  EXPECT_EQ(Form->Caption(), "Quillon 2000 - src.tgz");
  EXPECT_TRUE(FileExists(ArchiveName)) << ArchiveName;
  ExtractAllTo(Form.get(), FDir + "\\out");
  EXPECT_EQ(RunPeer("cd '" + FHost + "' && cmp src/a.txt out/a.txt && cmp src/b.txt out/b.txt"), 0);
}

// An archive handed over that cannot be opened brings the one open before
// back in the folder the user had open in the Explorer style, not at its
// root.
TEST_F(OpenFailuresTest, AFailedHandOverKeepsTheOpenFolder) {
  ASSERT_EQ(RunPeer("cd '" + FHost + "' && mkdir -p t/dir/sub && echo x > t/dir/sub/x.txt && echo y > t/dir/y.txt && "
                    "echo top > t/top.txt && (cd t && zip -qr ../tree.zip dir top.txt) && "
                    "head -c 3000 /dev/urandom > bad.zip && echo 'no archive' > bad.arj"),
            0);
  Form->SetExplorerStyle(true);
  Open(FDir + "\\tree.zip");
  ASSERT_EQ(Names(), (std::vector<std::string>{"dir\\", "top.txt"}));
  DoubleClickRow(Form.get(), 0);
  ASSERT_EQ(CurrentFolder, "dir\\");
  const std::vector<std::string> inDir = Names();
  ASSERT_EQ(inDir, (std::vector<std::string>{"..\\", "sub\\", "y.txt"}));
  for (const char* bad : {"bad.zip", "bad.arj"}) {
    SCOPED_TRACE(bad);
    TBoxes boxes(mrOk);
    HandOver("\"" + FDir + "\\" + bad + "\"");
    EXPECT_EQ(boxes.Texts.size(), 1u) << boxes.All();
    EXPECT_EQ(ArchiveName, FDir + "\\tree.zip");
    EXPECT_EQ(CurrentFolder, "dir\\");
    EXPECT_EQ(Names(), inDir);
  }
  Form->SetExplorerStyle(false);
}

// An ARJ cut short (by its end header, inside its entries' data) lists the
// entries it still holds and says that it ends early, once; a whole one
// says nothing.
TEST_F(OpenFailuresTest, ACutArjSaysItEndsEarly) {
  if (!HavePeer("arj")) GTEST_SKIP() << "arj missing";
  ASSERT_EQ(RunPeer("cd '" + FHost + "' && mkdir src && cd src && for i in 1 2 3 4 5; do "
                    "head -c 20000 /dev/urandom > f$i.bin; done && arj a -y -m0 ../whole.arj f1.bin f2.bin f3.bin "
                    "f4.bin f5.bin >/dev/null && cd .. && s=$(stat -c %s whole.arj) && "
                    "head -c $((s - 4)) whole.arj > noend.arj && head -c $((s / 2)) whole.arj > cut.arj"),
            0);
  const struct {
    const char* Archive;
    size_t Rows;
    const char* Said;  // nullptr: nothing
  } cases[] = {
      {"whole.arj", 5, nullptr},
      {"noend.arj", 5, "the archive ends before its end header"},
      {"cut.arj", 3, "the archive ends inside the data of f3.bin"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Archive);
    TBoxes boxes(mrOk);
    ASSERT_TRUE(Form->OpenArchiveFile(FDir + "\\" + c.Archive));
    Form->FillFileList();
    EXPECT_EQ(FileTable.size(), c.Rows);
    if (!c.Said) {
      EXPECT_TRUE(boxes.Texts.empty()) << boxes.All();
      continue;
    }
    ASSERT_EQ(boxes.Texts.size(), 1u) << boxes.All();
    EXPECT_EQ(boxes.Texts[0], FDir + "\\" + c.Archive + "\r\rUnexpected end of file: " + c.Said +
                                  ".\rThe list shows the entries that could be read.");
    // Sorting or refreshing lists it again without saying it again.
    Form->RefreshClick(nullptr);
    EXPECT_EQ(boxes.Texts.size(), 1u) << boxes.All();
    EXPECT_EQ(FileTable.size(), c.Rows);
  }
}

// A Move whose delete reports success while the original stays (a read-only
// volume under Wine) is told: the copy is the open archive, the original is
// named where it stays.
TEST_F(OpenFailuresTest, AMoveWhoseOriginalStaysIsTold) {
  ASSERT_EQ(RunPeer("cd '" + FHost + "' && echo x > x.txt && zip -q m.zip x.txt"), 0);
  Open(FDir + "\\m.zip");
  UiDriver::TModalAnswerer answer;
  answer.Then([this](HWND, TCustomForm* F) {
    auto* f = dynamic_cast<TSelDirForm*>(F);
    if (!f) return false;
    UiDriver::SetValue(f->Destination, FDir + "\\to");
    UiDriver::Click(f->OKButt);
    return true;
  });
  MovedOriginalDelete = [](const std::string&) { return true; };
  TBoxes boxes(mrOk);
  Form->MoveCopyArchive(true);
  MovedOriginalDelete = nullptr;
  ASSERT_EQ(boxes.Texts.size(), 1u) << boxes.All();
  EXPECT_EQ(boxes.Texts[0], "m.zip was copied to " + FDir + "\\to\\, but the original cannot be deleted: it stays in " +
                                FDir + "\\.\r\rThe copy is now the open archive.");
  EXPECT_EQ(ArchiveName, FDir + "\\to\\m.zip");
  EXPECT_TRUE(FileExists(FDir + "\\m.zip"));
  EXPECT_TRUE(FileExists(FDir + "\\to\\m.zip"));
}

// The text viewer is titled by the entry's real name ("a╔.txt", an OEM name
// whose ANSI form is "a+.txt").
TEST_F(OpenFailuresTest, TheTextViewerIsTitledByTheRealName) {
  ASSERT_EQ(RunPeer("cd '" + FHost + "' && python3 - <<'EOF'\n"
                    "import zipfile\n"
                    "z = zipfile.ZipFile('o.zip', 'w')\n"
                    "zi = zipfile.ZipInfo('n0.txt')\n"
                    "zi.create_system = 0\n"
                    "z.writestr(zi, b'double')\n"
                    "z.close()\n"
                    "b = open('o.zip', 'rb').read().replace(b'n0.txt', b'a\\xc9.txt')\n"
                    "open('o.zip', 'wb').write(b)\n"
                    "EOF"),
            0);
  const uint8_t savedShow = ShowViewDialog, savedMode = LastViewMode;
  ShowViewDialog = 0;
  LastViewMode = 1;
  Open(FDir + "\\o.zip");
  ASSERT_EQ(FileTable.size(), 1u);
  SelectOnlyRow(Form.get(), 0);
  Form->ViewClick(nullptr);
  Application->ProcessMessages();
  ShowViewDialog = savedShow;
  LastViewMode = savedMode;
  ASSERT_NE(Form->ViewForm, nullptr);
  TAsciview* text = Form->ViewForm->Asciview;
  ASSERT_TRUE(text->Visible());
  wchar_t title[64] = {};
  GetWindowTextW(text->Handle(), title, 64);
  EXPECT_EQ(std::wstring(title), L"View: a\x2554.txt");
  EXPECT_NE(text->ViewPort->Text().find("double"), std::string::npos);
  text->Close();
  Application->ProcessMessages();
}

}  // namespace
