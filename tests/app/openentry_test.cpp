// Opening an entry from the list (double click, Enter, a single click in the
// web-page style) and dragging it out, for every type the window reads; and
// the commands that must show a failed extraction as one.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/dragout.h"
#include "app/entryextract.h"
#include "app/mainform.h"
#include "app/operation.h"
#include "app/settings.h"
#include "app/shellrun.h"
#include "archive/core/compbase.h"
#include "dialogs/asciview.h"
#include "dialogs/checkoutform.h"
#include "dialogs/msgform.h"
#include "dialogs/viewform.h"
#include "framework/core/sysutils.h"
#include "framework/ui/testdriver.h"
#include "framework/ui/winapi.h"
#include "tests/app/appcore_fixture.h"
#include "tests/app/filesums.h"
#include "tests/app/mainform_fixture.h"
#include "tests/app/modalboxes.h"
#include "tests/support/testsupport.h"

using namespace morvtest;

namespace {

// A stored ZOO archive of src/notes.txt, and the same file xxencoded: no
// peer on these machines writes either.
const char* const CraftZooAndXxe =
    "python3 - <<'EOF'\n"
    "import struct\n"
    "d=open('notes.txt','rb').read()\n"
    "def crc16(b):\n"
    "  c=0\n"
    "  for x in b:\n"
    "    c^=x\n"
    "    for _ in range(8): c=(c>>1)^0xA001 if c&1 else c>>1\n"
    "  return c\n"
    "def entry(at,name,data,last):\n"
    "  fixed=at+58\n"
    "  e=struct.pack('<IBBIIHHHIIBBBBIH',0xFDC4A7DC,2,0,0 if last else fixed+len(data),fixed,0x5A8B,0x6000,\n"
    "    0 if last else crc16(data),len(data),len(data),2,1,0,0,0,0)\n"
    "  e+=name.encode().ljust(13,b'\\0')+struct.pack('<HBHBB',2,0x7F,0,0,0)\n"
    "  return e+data\n"
    "z=b'ZOO 2.10 Archive.\\x1a'.ljust(20,b'\\0')+struct.pack('<IIiBBB',0xFDC4A7DC,62,-62,2,0,1)\n"
    "z=z.ljust(62,b'\\0')\n"
    "z+=entry(len(z),'notes.txt',d,False)\n"
    "z+=entry(len(z),'',b'',True)\n"
    "open('../t.zoo','wb').write(z)\n"
    "A=b'+-0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz'\n"
    "out=['begin 644 notes.txt']\n"
    "for i in range(0,len(d),45):\n"
    "  ch=d[i:i+45]; s=chr(A[len(ch)]); p=ch+b'\\0'*((3-len(ch)%3)%3)\n"
    "  for j in range(0,len(p),3):\n"
    "    n=(p[j]<<16)|(p[j+1]<<8)|p[j+2]\n"
    "    s+=''.join(chr(A[(n>>k)&63]) for k in (18,12,6,0))\n"
    "  out.append(s)\n"
    "open('../t.xxe','w').write('\\n'.join(out+['+','end','']))\n"
    "EOF";

struct TShellCall {
  std::string File, Params;
};

class OpenEntryTest : public TMainFormFixture {
 protected:
  void SetUp() override {
    if (!UiDriver::DisplayAvailable()) GTEST_SKIP() << "no display (run under xvfb-run)";
    CoInitialize(nullptr);
    TMainFormFixture::SetUp();
    FSavedViewer = Viewer;
    FSavedWeb = AsWebPage;
    Temp = FDir + "\\tmp\\";
    ForceDirectories(FDir + "\\tmp");
    // Nothing reaches a real program; a document the test calls unknown is
    // refused as the shell refuses a file no program is associated with.
    ShellOpenHandler = [this](const std::string& File, const std::string& Params, const std::string&, int) {
      Opened.push_back({File, Params});
      return AnsiLowerCase(ExtractFileExt(File)) != ".qqq";
    };
    DoDragDropHandler = [this](IDataObject* Data, IDropSource*, DWORD, DWORD* Effect) {
      Dragged.push_back(DroppedFileNames(Data));
      *Effect = DROPEFFECT_NONE;
      return DRAGDROP_S_CANCEL;
    };
    ASSERT_EQ(RunPeer("cd '" + FHost + "' && mkdir -p src && cd src && seq 1 3000 > notes.txt && echo inner > e.txt"),
              0);
  }
  void TearDown() override {
    ShellOpenHandler = nullptr;
    DoDragDropHandler = nullptr;
    CheckoutFolder.clear();
    CheckoutProgramsFolder.clear();
    Viewer = FSavedViewer;
    AsWebPage = FSavedWeb;
    TMainFormFixture::TearDown();
    CoUninitialize();
  }
  // The row of a file entry named Name (case aside; the only file of a
  // one-file archive, whatever name it got).
  int RowOf(const std::string& Name) {
    for (int r = 0; r < FileCount; ++r)
      if (AnsiLowerCase(FileTable[size_t(r)].Name) == AnsiLowerCase(Name)) return r;
    return FileCount == 1 && !IsFolderRecord(FileTable[0]) ? 0 : -1;
  }
  HWND List() { return Form->FileList->Handle(); }
  void SelectOnly(int Row) { SelectOnlyRow(Form.get(), Row); }
  void DoubleClickRow(int Row) { morvtest::DoubleClickRow(Form.get(), Row); }
  void PressEnterOn(int Row) { morvtest::PressEnterOn(Form.get(), Row); }
  // CRC-32 (lower-case hex) of a file of this program's path form.
  std::string Crc(const std::string& File) {
    std::string out;
    RunPeer("python3 -c \"import zlib;print('%08x'%zlib.crc32(open('" + HostPath(File) + "','rb').read()))\" 2>&1",
            &out);
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
    return out;
  }
  std::vector<TShellCall> Opened;
  std::vector<std::vector<std::string>> Dragged;
  std::string FSavedViewer;
  uint8_t FSavedWeb = 0;
};

struct TOpenRow {
  const char* Peer;     // the program that makes it ("" when the test does)
  const char* Archive;  // below the test folder, or below fixtures/ for a shared one
  const char* Make;     // run in src/; "" for a shared fixture
  const char* Entry;    // the entry opened and dragged out
  const char* Crc;      // its CRC-32; "" for src/notes.txt's
  // The peer's extraction of the archive ($A) into peer/, run in the test
  // folder; "" where no peer reads it (the source it was made of), or the
  // sizes and CRC-32s of its files.
  const char* Unpack;
  // Whether a tester takes the type; for the others Test is greyed and its
  // handler refuses, saying so in the log.
  bool Testable = true;
};

// The three files of the SharpCompress archives, by size and CRC-32.
const char* const SharpCompressFiles = "15498 9bd160fa 40372 088814e3 45056 cfb109c8";

// Every readable type: Extract all through the Extract dialog gives what the
// peer gives, Test finds no error, View hands the entry to the viewer; a
// double click takes the entry into Temp and hands it to the shell, a drag
// hands the same bytes over, and closing the archive removes both copies.
TEST_F(OpenEntryTest, EveryReadableTypeOpensAndDragsOut) {
  const std::string tgz = ExtractFileName(FDir) + ".tgz";
  const TOpenRow rows[] = {
      {"zip", "t.zip", "zip -q inner.zip e.txt && zip -q ../t.zip notes.txt inner.zip", "notes.txt", "",
       "unzip -q \"$A\" -d peer"},
      {"zip", "t.jar", "zip -q ../t.jar notes.txt", "notes.txt", "", "unzip -q \"$A\" -d peer"},
      {"tar", "", "", "notes.txt", "", "tar xzf \"$A\" -C peer"},  // the .tgz, named after the test folder
      {"tar", "t.tar", "tar cf ../t.tar notes.txt", "notes.txt", "", "tar xf \"$A\" -C peer"},
      {"gzip", "notes.txt.gz", "gzip -c notes.txt > ../notes.txt.gz", "notes.txt", "",
       "gzip -dc \"$A\" > peer/notes.txt"},
      {"compress", "notes.txt.Z", "compress -c notes.txt > ../notes.txt.Z", "notes.txt", "",
       "compress -dc \"$A\" > peer/notes.txt"},
      {"lha", "t.lzh", "lha aq ../t.lzh notes.txt", "notes.txt", "", "cd peer && lha xq \"$A\""},
      {"", "t.bh", "", "notes.txt", "", ""},  // written by the window's own BH writer
      {"arj", "t.arj", "arj a ../t.arj notes.txt >/dev/null", "notes.txt", "", "cd peer && arj x -y \"$A\" >/dev/null"},
      {"arc", "t.arc", "arc a ../t.arc notes.txt >/dev/null", "notes.txt", "", "cd peer && arc x ../t.arc >/dev/null"},
      {"python3", "t.zoo", CraftZooAndXxe, "notes.txt", "", ""},
      {"gcab", "t.cab", "gcab -c ../t.cab notes.txt", "notes.txt", "", "cabextract -q -d peer \"$A\"", false},
      {"unar", "rar/sharpcompress/Rar.none.rar", "", "test.jpg", "088814e3", "unar -q -D -o peer \"$A\""},
      {"", "ace/sharpcompress/Ace.store.ace", "", "test.jpg", "088814e3", SharpCompressFiles},
      {"uuencode", "t.uue", "uuencode notes.txt notes.txt > ../t.uue", "notes.txt", "", "cd peer && uudecode \"$A\"", false},
      {"python3", "t.xxe", CraftZooAndXxe, "notes.txt", "", "", false},
  };
  const std::string notesCrc = Crc(FDir + "\\src\\notes.txt");
  const uint8_t savedShow = ShowViewDialog, savedMode = LastViewMode;
  int n = 0;
  TMissingPeers missing;
  for (const TOpenRow& row : rows) {
    const std::string make = row.Make;
    std::string archive = row.Archive;
    if (archive.empty()) {
      archive = tgz;
      ASSERT_EQ(RunPeer("cd '" + FHost + "/src' && tar czf '../" + tgz + "' notes.txt"), 0);
    }
    SCOPED_TRACE(archive);
    if (!missing.Have(row.Peer)) continue;
    std::string path = FDir + "\\" + archive;
    if (!make.empty()) {
      ASSERT_EQ(RunPeer("cd '" + FHost + "/src' && " + make), 0);
    } else if (archive == "t.bh") {
      TCompBase* bh = Form->CompressorFor(".bh");
      bh->SetArchiveFile(path);
      bh->SetDefaultDir(FDir + "\\src");
      bh->StoredDirNames = TStoredDirNames::sdNone;
      bh->Switch = TSwitch::swAdd;
      bh->FileSpec()->Clear();
      bh->FileSpec()->Add(FDir + "\\src\\notes.txt");
      ASSERT_EQ(bh->Compress(), 1);
    } else if (archive != tgz) {
      path = SharedPath("fixtures/" + archive);
      if (!FileExists(path)) {
        missing.Note(archive + " not among the shared fixtures");
        continue;
      }
    }
    {
      // An encoded file may be offered for decoding; it is listed as it is.
      TBoxes boxes(mrNo);
      Open(path);
    }
    const std::string listed = ArchiveName;
    const std::string crc = *row.Crc ? row.Crc : notesCrc;
    const int r = RowOf(row.Entry);
    ASSERT_GE(r, 0);
    const std::string name = FileTable[size_t(r)].Name;
    const std::string inTemp = FDir + "\\tmp\\" + name;
    // The size the entry unpacks to, also where the type stores none (.Z).
    if (row.Entry == std::string("notes.txt")) {
      EXPECT_EQ(FileTable[size_t(r)].SizeText, std::to_string(ReadFile(FDir + "\\src\\notes.txt").size()));
    }

    // Extract all, as the peer extracts it.
    const std::string hostArchive =
        make.empty() && archive != tgz && archive != "t.bh" ? std::string(MORV_SHARED_DIR) + "/fixtures/" + archive
                                                            : HostPath(path);
    const std::string unpack = row.Unpack;
    std::string want;
    if (!unpack.empty() && std::isdigit(static_cast<unsigned char>(unpack[0]))) {
      want = unpack;
    } else {
      ASSERT_EQ(RunPeer("cd '" + FHost + "' && rm -rf peer && mkdir peer && A='" + hostArchive + "' && " +
                        (unpack.empty() ? std::string("cp src/notes.txt peer/") : unpack)),
                0);
      want = FilesBelow(FHost + "/peer");
    }
    const std::string all = FDir + "\\all" + std::to_string(++n);
    {
      TBoxes boxes(mrOk);
      ExtractAllTo(Form.get(), all);
      EXPECT_TRUE(boxes.Texts.empty()) << boxes.Texts[0];
    }
    EXPECT_EQ(FilesBelow(HostPath(all)), want);

    // Test: no error; where no tester reads the type, Test is greyed and
    // its handler still says so rather than passing the archive.
    EXPECT_EQ(Form->TestArchive->Enabled(), row.Testable);
    Form->TestClick(nullptr);
    Application->ProcessMessages();
    const std::string log = OperationLog()->Text();
    EXPECT_NE(log.find(row.Testable ? " There were no errors in the archive: "
                                    : "Invalid or unsupported archive type for this operation"),
              std::string::npos)
        << log;
    MsgForm()->Close();
    Application->ProcessMessages();

    // View with the Viewer program: it gets the entry taken out.
    ShowViewDialog = 0;
    LastViewMode = 2;
    Viewer = "c:\\tools\\myview.exe";
    Opened.clear();
    SelectOnly(r);
    Form->ViewClick(nullptr);
    Application->ProcessMessages();
    ASSERT_EQ(Opened.size(), 1u);
    EXPECT_EQ(Opened[0].File, Viewer);
    const std::string viewed = Opened[0].Params.size() > 2 ? Opened[0].Params.substr(1, Opened[0].Params.size() - 2) : "";
    EXPECT_EQ(AnsiLowerCase(ExtractFileName(viewed)), AnsiLowerCase(name));
    EXPECT_EQ(Crc(viewed), crc);
    ShowViewDialog = savedShow;
    LastViewMode = savedMode;

    Opened.clear();
    DoubleClickRow(r);
    ASSERT_EQ(Opened.size(), 1u);
    EXPECT_EQ(AnsiLowerCase(Opened[0].File), AnsiLowerCase(inTemp));
    EXPECT_EQ(Crc(inTemp), crc);
    EXPECT_EQ(ArchiveName, listed);
    EXPECT_TRUE(Form->FileList->Enabled());

    // Dragged out: the file taken out again, not the copy the open left.
    DeleteFile(inTemp);
    SelectOnly(r);
    Dragged.clear();
    Form->FileListMouseMove(ssLeft);
    ASSERT_EQ(Dragged.size(), 1u);
    ASSERT_EQ(Dragged[0].size(), 1u);
    EXPECT_EQ(AnsiLowerCase(Dragged[0][0]), AnsiLowerCase(inTemp));
    EXPECT_EQ(Crc(inTemp), crc);

    // A nested archive opens in the window.
    if (archive == "t.zip") {
      DoubleClickRow(RowOf("inner.zip"));
      EXPECT_EQ(ArchiveName, FDir + "\\tmp\\inner.zip");
      EXPECT_GE(RowOf("e.txt"), 0);
      EXPECT_EQ(Opened.size(), 1u);
      EXPECT_EQ(ActiveFile1, listed);
    }
    Form->CloseArchiveClick(nullptr);
    EXPECT_FALSE(FileExists(inTemp));
    EXPECT_FALSE(FileExists(FDir + "\\tmp\\inner.zip"));
    // A .tgz was listed through a TAR of its own; it goes with the archive.
    if (archive == tgz) {
      EXPECT_NE(AnsiLowerCase(listed), AnsiLowerCase(path));
      EXPECT_FALSE(FileExists(listed));
    }
  }
  if (missing.Any()) GTEST_SKIP() << missing.Text();
}

// Enter opens the entry; in the web-page style a single click on a selected
// row does; a folder row changes the folder instead.
TEST_F(OpenEntryTest, EnterAndTheWebStylesClickOpenTheEntry) {
  ASSERT_EQ(RunPeer("cd '" + FHost + "/src' && mkdir -p sub && cp notes.txt sub/deep.txt && "
                    "zip -q -r ../t.zip notes.txt sub"),
            0);
  Open(FDir + "\\t.zip");
  PressEnterOn(RowOf("notes.txt"));
  ASSERT_EQ(Opened.size(), 1u);
  EXPECT_EQ(Opened[0].File, FDir + "\\tmp\\notes.txt");

  AsWebPage = 0;
  UiDriver::ClickMenu(Form.get(), TMainForm::UiFind(TMainForm::UiFind(Form->MainMenu1->Items(), "View1"), "asWebPage"));
  ASSERT_EQ(AsWebPage, 1);
  Form->SetExplorerStyle(true);
  const int sub = RowOf("sub\\");
  ASSERT_GE(sub, 0);
  PressEnterOn(sub);
  EXPECT_EQ(CurrentFolder, "sub\\");
  SelectOnly(RowOf("deep.txt"));
  const LPARAM at = RowPoint(Form.get(), RowOf("deep.txt"));
  SendMessageW(List(), WM_LBUTTONDOWN, MK_LBUTTON, at);
  SendMessageW(List(), WM_LBUTTONUP, 0, at);
  Application->ProcessMessages();
  ASSERT_GE(Opened.size(), 2u);
  EXPECT_EQ(Opened.back().File, FDir + "\\tmp\\deep.txt");
  Form->SetExplorerStyle(false);
}

// A file no program takes goes to the Viewer program, and without one to
// the text viewer; View with "Associated program" does the same.
TEST_F(OpenEntryTest, UnassociatedFilesReachTheViewer) {
  ASSERT_EQ(RunPeer("cd '" + FHost + "/src' && cp notes.txt data.qqq && zip -q ../t.zip data.qqq"), 0);
  Open(FDir + "\\t.zip");
  const std::string file = FDir + "\\tmp\\data.qqq";
  Viewer = "c:\\tools\\myview.exe";
  DoubleClickRow(RowOf("data.qqq"));
  ASSERT_EQ(Opened.size(), 2u);
  EXPECT_EQ(Opened[0].File, file);
  EXPECT_EQ(Opened[1].File, Viewer);
  EXPECT_EQ(Opened[1].Params, "\"" + file + "\"");

  Viewer = "";
  Opened.clear();
  DoubleClickRow(RowOf("data.qqq"));
  ASSERT_EQ(Opened.size(), 1u);
  ASSERT_NE(Form->ViewForm, nullptr);
  TAsciview* text = Form->ViewForm->Asciview;
  ASSERT_TRUE(text->Visible());
  EXPECT_NE(text->ViewPort->Text().find("2999\r\n3000"), std::string::npos);
  text->Close();
  Application->ProcessMessages();

  // The View command with "Associated program" chosen.
  const uint8_t savedShow = ShowViewDialog, savedMode = LastViewMode;
  ShowViewDialog = 0;
  LastViewMode = 0;
  Viewer = "c:\\tools\\myview.exe";
  Opened.clear();
  SelectOnly(RowOf("data.qqq"));
  Form->ViewClick(nullptr);
  Application->ProcessMessages();
  ASSERT_EQ(Opened.size(), 2u);
  EXPECT_EQ(Opened[1].File, Viewer);
  ShowViewDialog = savedShow;
  LastViewMode = savedMode;
}

// Every name the Open dialog offers is opened alike when a single one is
// dropped on the empty window and when it is an entry of the open archive;
// a program inside an archive goes to the shell, and a drop of anything
// else, or of two archives, opens nothing.
TEST_F(OpenEntryTest, EveryOfferedTypeOpensFromADropAndFromInsideAnArchive) {
  EXPECT_EQ(Form->OpenBox->Filter,
            "Archives|*.zip;*.jar;*.pk3;*.exe;*.rar;*.arj;*.arc;*.ace;*.lha;*.lzh;*.tar;*.gz;*.tgz;*.cab;*.zoo;*.bh;"
            "*.uue;*.xxe;*.z|All files|*.*");
  ASSERT_EQ(RunPeer("cd '" + FHost + "/src' && tar czf n.tgz notes.txt && gzip -c notes.txt > n.z && "
                    "zip -q n.jar notes.txt && zip -q n.pk3 notes.txt && cp notes.txt prog.exe && "
                    "zip -q ../outer.zip n.tgz n.z n.jar n.pk3 prog.exe"),
            0);
  for (const char* name : {"n.tgz", "n.z", "n.jar", "n.pk3"}) {
    SCOPED_TRACE(name);
    Form->FileDrag1Drop({FDir + "\\src\\" + name});
    Application->ProcessMessages();
    EXPECT_TRUE(SameText(ActiveFile1, FDir + "\\src\\" + name)) << ActiveFile1;
    EXPECT_GE(RowOf("notes.txt"), 0);
    Form->CloseArchiveClick(nullptr);

    Open(FDir + "\\outer.zip");
    Opened.clear();
    DoubleClickRow(RowOf(name));
    EXPECT_TRUE(Opened.empty()) << Opened.front().File;
    EXPECT_FALSE(SameText(ArchiveName, FDir + "\\outer.zip"));
    EXPECT_GE(RowOf("notes.txt"), 0);
    Form->CloseArchiveClick(nullptr);
  }
  Open(FDir + "\\outer.zip");
  Opened.clear();
  DoubleClickRow(RowOf("prog.exe"));
  ASSERT_EQ(Opened.size(), 1u);
  EXPECT_EQ(Opened[0].File, FDir + "\\tmp\\prog.exe");
  EXPECT_TRUE(SameText(ArchiveName, FDir + "\\outer.zip"));
  Form->CloseArchiveClick(nullptr);

  for (const std::vector<std::string>& drop :
       {std::vector<std::string>{FDir + "\\src\\notes.txt"},
        std::vector<std::string>{FDir + "\\src\\n.jar", FDir + "\\src\\n.pk3"}}) {
    Form->FileDrag1Drop(drop);
    Application->ProcessMessages();
    EXPECT_TRUE(ArchiveName.empty()) << ArchiveName;
  }
}

// An entry that does not come out opens nothing, shows why, and never hands
// over a copy an earlier open left in Temp; Check-out makes no group then.
TEST_F(OpenEntryTest, FailedExtractionsAreShownAsFailures) {
  ASSERT_EQ(RunPeer("cd '" + FHost + "/src' && zip -q -0 ../t.zip notes.txt && cd .. && "
                    "python3 -c \"d=bytearray(open('t.zip','rb').read());i=d.find(b'1\\n2\\n3');d[i]^=0x55;"
                    "open('t.zip','wb').write(d)\""),
            0);
  RunPeer("printf 'older copy' > '" + FHost + "/tmp/notes.txt'");
  Open(FDir + "\\t.zip");
  {
    TBoxes boxes(mrOk);
    DoubleClickRow(RowOf("notes.txt"));
    ASSERT_FALSE(boxes.Texts.empty());
    EXPECT_NE(boxes.Texts.back().find("notes.txt could not be extracted"), std::string::npos) << boxes.Texts.back();
  }
  EXPECT_TRUE(Opened.empty());
  EXPECT_TRUE(Form->ViewLastOutput->Enabled());

  // Dragging it out hands nothing over.
  {
    TBoxes boxes(mrOk);
    SelectOnly(RowOf("notes.txt"));
    Form->FileListMouseMove(ssLeft);
    EXPECT_EQ(boxes.Texts.size(), 1u);
  }
  EXPECT_TRUE(Dragged.empty());

  // Check-out: no shortcuts to missing files, no group opened.
  const std::string shellFolders = "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";
  apptest::TValueBackup programs(shellFolders, "Programs");
  ASSERT_TRUE(apptest::SetString(shellFolders, "Programs", FDir + "\\Programs"));
  Form->CheckoutFClick(nullptr);
  Application->ProcessMessages();
  TCheckOut* c = Form->CheckOutForm;
  UiDriver::SetValue(c->FolderName, FDir + "\\co");
  {
    TBoxes boxes(mrOk);
    UiDriver::Click(c->OK);
    Application->ProcessMessages();
    ASSERT_EQ(boxes.Texts.size(), 1u);
    EXPECT_NE(boxes.Texts[0].find("no program group was made"), std::string::npos) << boxes.Texts[0];
  }
  EXPECT_TRUE(Opened.empty());
  EXPECT_FALSE(FileExists(FDir + "\\Programs\\t\\notes.txt.lnk"));
  EXPECT_FALSE(DirectoryExists(FDir + "\\Programs\\t"));
  EXPECT_TRUE(Form->Enabled());
  // The folder made for it is still offered for deletion when closing.
  {
    TBoxes boxes(mrYes);
    Form->CloseArchiveClick(nullptr);
    EXPECT_EQ(boxes.Texts.size(), 1u);
  }
  EXPECT_FALSE(DirectoryExists(FDir + "\\co"));
}

// What the user did not open never enters the user's lists: a .tgz is
// remembered, titled and extracted beside under its own name (not the TAR
// it is listed through) and
// opens again from File > 1; an archive opened from inside another leaves
// the recent list, the favourite folders and the open dialog's folder; and
// a drag-out that failed for one entry still cleans up the others it took
// into Temp.
TEST_F(OpenEntryTest, TemporaryCopiesStayOutOfTheUsersLists) {
  const std::string tgz = FDir + "\\t.tgz";
  ASSERT_EQ(RunPeer("cd '" + FHost + "/src' && tar czf ../t.tgz notes.txt"), 0);
  Open(tgz);
  const std::string listedTar = ArchiveName;
  EXPECT_FALSE(SameText(listedTar, tgz));
  EXPECT_EQ(ActiveFile1, tgz);
  // The title names the .tgz, and Extract proposes the folder beside it.
  EXPECT_EQ(Form->Caption(), "Quillon 2000 - t.tgz");
  ResetExtractSettings();
  Form->ExtractButtonClick(nullptr);
  Application->ProcessMessages();
  ASSERT_TRUE(Form->ExtractForm && Form->ExtractForm->Visible());
  EXPECT_EQ(Form->ExtractForm->Destination->Text(), FDir + "\\t");
  Form->ExtractForm->Close();
  Application->ProcessMessages();
  Form->CloseArchiveClick(nullptr);
  ASSERT_TRUE(Form->HistoryItems[0]->Visible());
  Form->HistoryItems[0]->Click();
  Application->ProcessMessages();
  EXPECT_FALSE(ArchiveName.empty());
  EXPECT_GE(RowOf("notes.txt"), 0);
  EXPECT_EQ(ActiveFile1, tgz);
  Form->CloseArchiveClick(nullptr);

  ASSERT_EQ(RunPeer("cd '" + FHost + "/src' && zip -q inner.zip e.txt && zip -q ../t.zip notes.txt inner.zip"), 0);
  // Every folder opened from joins the favourites (0), or the user is asked
  // (1, answered Yes): the temporary folder is neither added nor offered.
  for (uint8_t policy : {uint8_t(0), uint8_t(1)}) {
    SCOPED_TRACE(int(policy));
    OtherFoldersPolicy = policy;
    FavoriteFolders.clear();
    FavoriteCount = 0;
    TBoxes boxes(mrYes);
    Open(FDir + "\\t.zip");
    ASSERT_EQ(boxes.Texts.size(), policy == 1 ? 1u : 0u) << boxes.All();
    ASSERT_EQ(FavoriteCount, 1);
    const std::vector<std::string> favourites(FavoriteFolders.begin(),
                                              FavoriteFolders.begin() + std::max(FavoriteCount, 0));
    const std::string lastOpenDir = LastOpenDir;
    EXPECT_TRUE(SameText(ExcludeTrailingBackslash(lastOpenDir), FDir));
    DoubleClickRow(RowOf("inner.zip"));
    ASSERT_TRUE(SameText(ArchiveName, Temp + "inner.zip"));
    EXPECT_EQ(boxes.Texts.size(), policy == 1 ? 1u : 0u) << boxes.All();
    EXPECT_EQ(std::vector<std::string>(FavoriteFolders.begin(), FavoriteFolders.begin() + std::max(FavoriteCount, 0)),
              favourites);
    EXPECT_EQ(LastOpenDir, lastOpenDir);
    EXPECT_EQ(ActiveFile1, FDir + "\\t.zip");
    Form->CloseArchiveClick(nullptr);
  }
  OtherFoldersPolicy = 0;

  // b.txt's stored data damaged: the drag of both takes a.txt into Temp
  // and fails on b.txt.
  ASSERT_EQ(RunPeer("cd '" + FHost + "/src' && yes alpha | head -200 > a.txt && seq 1 3000 > b.txt && "
                    "zip -q -0 ../d.zip a.txt b.txt && cd .. && python3 -c \""
                    "d=bytearray(open('d.zip','rb').read()); i=d.rfind(b'2999'); d[i+1]=0x58; "
                    "open('d.zip','wb').write(d)\""),
            0);
  Open(FDir + "\\d.zip");
  Form->SetRowSelected(-1, false);
  Form->SetRowSelected(RowOf("a.txt"), true);
  Form->SetRowSelected(RowOf("b.txt"), true);
  {
    TBoxes boxes(mrOk);
    Form->FileListMouseMove(ssLeft);
    EXPECT_EQ(boxes.Texts.size(), 1u);
  }
  EXPECT_TRUE(Dragged.empty());
  EXPECT_TRUE(FileExists(Temp + "a.txt"));
  EXPECT_FALSE(FileExists(Temp + "b.txt"));
  Form->CloseArchiveClick(nullptr);
  EXPECT_FALSE(FileExists(Temp + "a.txt"));
}

// The password question for an encrypted Zip entry opened or dragged out
// names that entry, not the one asked for before.
TEST_F(OpenEntryTest, PasswordQuestionNamesTheEntryOpenedOrDragged) {
  ASSERT_EQ(RunPeer("cd '" + FHost + "/src' && seq 1 500 > a.txt && seq 1 700 > b.txt && "
                    "zip -q -P secret ../p.zip a.txt b.txt"),
            0);
  // The Zip component's own password window: its question noted, then
  // answered.
  std::vector<std::string> prompts;
  UiDriver::TModalAnswerer answer;
  auto answerPassword = [&] {
    answer.Then(
        [&prompts](HWND, TCustomForm*) {
          HWND dlg = FindWindowA("TPasswordDlg", nullptr);
          if (!dlg || !IsWindowVisible(dlg)) return false;
          char prompt[256] = {};
          GetDlgItemTextA(dlg, 101, prompt, sizeof prompt);
          prompts.push_back(prompt);
          SetDlgItemTextA(dlg, 100, "secret");
          SendMessageA(dlg, WM_COMMAND, IDOK, 0);
          return true;
        },
        false);
  };
  Open(FDir + "\\p.zip");
  answerPassword();
  DoubleClickRow(RowOf("b.txt"));
  ASSERT_EQ(Opened.size(), 1u);
  EXPECT_TRUE(SameText(Opened[0].File, Temp + "b.txt"));
  Form->CloseArchiveClick(nullptr);

  Open(FDir + "\\p.zip");
  SelectOnly(RowOf("a.txt"));
  answerPassword();
  {
    // The drag says first that its password serves every drag.
    TBoxes boxes(mrOk);
    Form->FileListMouseMove(ssLeft);
    EXPECT_EQ(boxes.Texts.size(), 1u);
  }
  EXPECT_TRUE(answer.Done());
  EXPECT_EQ(prompts, (std::vector<std::string>{"Enter password for b.txt:", "Enter password for a.txt:"}));
  ASSERT_EQ(Dragged.size(), 1u);
  ASSERT_EQ(Dragged[0].size(), 1u);
  EXPECT_TRUE(SameText(Dragged[0][0], Temp + "a.txt"));
}

}  // namespace
