// Entry names stored in UTF-8: tars of today (GNU and pax headers) write
// their names so. The window lists them under their characters and the
// Extract dialog writes each file under its real name, also one whose
// characters the ANSI code page lacks.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/cmdline.h"
#include "app/dragout.h"
#include "app/mainform.h"
#include "app/settings.h"
#include "app/shellrun.h"
#include "app/startup.h"
#include "app/operation.h"
#include "controls/views/gradcaption.h"
#include "dialogs/arcconvform.h"
#include "dialogs/asciview.h"
#include "dialogs/msgform.h"
#include "dialogs/deleteform.h"
#include "dialogs/extractform.h"
#include "dialogs/findform.h"
#include "dialogs/lneform.h"
#include "dialogs/renameform.h"
#include "dialogs/seldirform.h"
#include "dialogs/viewform.h"
#include "framework/core/sysutils.h"
#include "framework/ui/forms.h"
#include "tests/app/mainform_fixture.h"
#include "tests/app/modalboxes.h"

using namespace morvtest;

namespace {

// A Python script that writes "a+.txt", "a\xC9.txt" and "a\xBB.txt" (OEM:
// "a╔.txt", "a╗.txt"), holding "plus", "double" and "single", as o.zip from
// a DOS host and as o.lzh; names holds them for what follows it.
constexpr const char* OemLookAlikes = R"PY(import os, struct, subprocess, zipfile
names = [(b'a+.txt', b'plus'), (b'a\xc9.txt', b'double'), (b'a\xbb.txt', b'single')]
def crc16(d):
    c = 0
    for b in d:
        c ^= b
        for _ in range(8):
            c = (c >> 1) ^ 0xA001 if c & 1 else c >> 1
    return c
z = zipfile.ZipFile('o.zip', 'w')
for i, (n, d) in enumerate(names):
    zi = zipfile.ZipInfo('n%d.txt' % i)
    zi.create_system = 0
    z.writestr(zi, d)
z.close()
b = open('o.zip', 'rb').read()
for i, (n, d) in enumerate(names):
    b = b.replace(b'n%d.txt' % i, n)
open('o.zip', 'wb').write(b)
out = b''
for n, d in names:
    body = b'-lh0-' + struct.pack('<IIIBBB', len(d), len(d), 0x50210000, 0x20, 0, len(n)) + n + struct.pack('<H', crc16(d))
    out += bytes([len(body), sum(body) & 0xFF]) + body + d
open('o.lzh', 'wb').write(out + b'\0')
)PY";

class EntryNamesTest : public TMainFormFixture {
 protected:
  void BeforeShow() override { ResetExtractSettings(); }
  bool Listed(const std::string& AnsiName) {
    for (int r = 0; r < FileCount; ++r)
      if (FileTable[size_t(r)].Name == AnsiName) return true;
    return false;
  }
  // The texts of a column of the entry list, as its rows give them to a
  // Unicode caller, in UTF-8 and sorted.
  std::vector<std::string> Shown(int Column = 0) {
    std::vector<std::string> Texts;
    const HWND List = HWND(Form->FileList->Handle());
    const int Rows = int(SendMessageW(List, LVM_GETITEMCOUNT, 0, 0));
    for (int r = 0; r < Rows; ++r) {
      wchar_t Text[260] = {};
      LVITEMW It = {};
      It.iSubItem = Column;
      It.pszText = Text;
      It.cchTextMax = 260;
      SendMessageW(List, LVM_GETITEMTEXTW, WPARAM(r), LPARAM(&It));
      Texts.push_back(NarrowUtf8(Text));
    }
    std::sort(Texts.begin(), Texts.end());
    return Texts;
  }
  // The real name of a file the program hands over by an ANSI path.
  static std::string RealNameOf(const std::wstring& File) {
    wchar_t Long[MAX_PATH] = {};
    return NarrowUtf8(GetLongPathNameW(File.c_str(), Long, MAX_PATH) ? Long : File.c_str());
  }
  // Drags out of the window end at once; Dragged gets the real names of the
  // files each one offered.
  static void CaptureDrags(std::vector<std::string>& Dragged) {
    DoDragDropHandler = [&Dragged](IDataObject* Data, IDropSource*, DWORD, DWORD* Effect) {
      FORMATETC fmt = {CF_HDROP, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
      STGMEDIUM medium = {};
      if (SUCCEEDED(Data->GetData(&fmt, &medium))) {
        HDROP drop = static_cast<HDROP>(GlobalLock(medium.hGlobal));
        for (UINT i = 0, n = DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0); i < n; ++i) {
          wchar_t name[MAX_PATH] = {};
          DragQueryFileW(drop, i, name, MAX_PATH);
          Dragged.push_back(RealNameOf(name));
        }
        GlobalUnlock(medium.hGlobal);
        ReleaseStgMedium(&medium);
      }
      *Effect = DROPEFFECT_NONE;
      return DRAGDROP_S_CANCEL;
    };
  }
  // Each file of a host folder as "name=content", emptying the folder ("-"
  // is a name here).
  static std::string Take(const std::string& Host) {
    std::string out;
    EXPECT_EQ(RunPeer("cd '" + Host + "' && for f in *; do [ -f \"$f\" ] && printf '%s=%s;' \"$f\" \"$(cat \"./$f\")\"; "
                      "rm -f \"$f\"; done; true", &out),
              0);
    return out;
  }
  // The row picked alone and extracted into Folder through the Extract
  // dialog, which offers the selection.
  void ExtractRowTo(int Row, const std::string& Folder) {
    SelectOnlyRow(Form.get(), Row);
    Form->ExtractButtonClick(nullptr);
    Application->ProcessMessages();
    TExtractForm* d = Form->ExtractForm;
    ASSERT_TRUE(d && d->Visible());
    EXPECT_TRUE(d->SelectedFiles->Checked());
    UiDriver::SetValue(d->Destination, Folder);
    UiDriver::Click(d->ExtractButt);
    Application->ProcessMessages();
  }
  // The row picked alone and deleted through the Delete dialog, which
  // offers the selection.
  void DeleteRow(int Row) {
    SelectOnlyRow(Form.get(), Row);
    Form->DeleteClick(nullptr);
    Application->ProcessMessages();
    TDeleteForm* d = Form->DeleteForm;
    ASSERT_TRUE(d && d->Visible());
    EXPECT_TRUE(d->SelectedFiles->Checked());
    UiDriver::Click(d->DeleteButt);
    Application->ProcessMessages();
  }
  // The row of the entry list that shows Text (UTF-8), -1 when none does.
  int RowShowing(const std::string& Text) {
    const HWND List = HWND(Form->FileList->Handle());
    const int Rows = int(SendMessageW(List, LVM_GETITEMCOUNT, 0, 0));
    for (int r = 0; r < Rows; ++r) {
      wchar_t Shown[260] = {};
      LVITEMW It = {};
      It.pszText = Shown;
      It.cchTextMax = 260;
      SendMessageW(List, LVM_GETITEMTEXTW, WPARAM(r), LPARAM(&It));
      if (NarrowUtf8(Shown) == Text) return r;
    }
    return -1;
  }
  // The short (8.3) name of the file Utf8 in FDir, which the program's ANSI
  // calls open it by; empty when the volume gives none ANSI can spell.
  std::string ShortNameIn(const std::string& Utf8) {
    const std::wstring real = Widen(FDir) + L"\\" + WidenUtf8(Utf8);
    wchar_t shortName[MAX_PATH] = {};
    if (!GetShortPathNameW(real.c_str(), shortName, MAX_PATH) || Widen(Narrow(shortName)) != shortName) return {};
    return FDir + "\\" + ExtractFileName(Narrow(shortName));
  }
  // The main window's title as the system holds it, and the title bar
  // the window draws over it, in UTF-8.
  std::string Title() {
    wchar_t text[MAX_PATH] = {};
    GetWindowTextW(HWND(Form->Handle()), text, MAX_PATH);
    return NarrowUtf8(text);
  }
  std::string TitleDrawn() {
    TCaptionPartList* parts = Form->GradientCaption1->Captions();
    return AnsiSpelledToUtf8(parts->Items(0)->Caption() + parts->Items(1)->Caption());
  }
  // Runs Test on the open archive; the log as drawn.
  std::string TestLog() {
    Form->TestClick(nullptr);
    Application->ProcessMessages();
    const std::string log = LogShown();
    MsgForm()->Close();
    Application->ProcessMessages();
    return log;
  }
  // The operation log as its window draws it, in UTF-8.
  static std::string LogShown() {
    FlushOperationLog();
    const HWND memo = HWND(MsgForm()->MessageMemo->Handle());
    std::wstring text(size_t(GetWindowTextLengthW(memo)) + 1, L'\0');
    text.resize(size_t(GetWindowTextW(memo, text.data(), int(text.size()))));
    return NarrowUtf8(text.c_str());
  }
  // The folders the tree shows below the archive's node, as the tree
  // control gives them to a Unicode caller, in UTF-8 and sorted.
  std::vector<std::string> TreeShown() {
    std::vector<std::string> Texts;
    TTreeNodes* Nodes = Form->TreeView1->Items();
    for (int i = 1; i < Nodes->Count(); ++i) {
      wchar_t Text[260] = {};
      TVITEMW It = {};
      It.mask = TVIF_TEXT;
      It.hItem = Nodes->Item(i)->ItemId();
      It.pszText = Text;
      It.cchTextMax = 260;
      SendMessageW(HWND(Form->TreeView1->Handle()), TVM_GETITEMW, 0, LPARAM(&It));
      Texts.push_back(NarrowUtf8(Text));
    }
    std::sort(Texts.begin(), Texts.end());
    return Texts;
  }
};

}  // namespace

TEST_F(EntryNamesTest, Utf8TarNamesAreListedAndWrittenUnderTheirCharacters) {
  // "café.txt" (é is in the ANSI code page), "Привет.txt" and "日本.txt"
  // (none of theirs is).
  const std::string python = "python3 -c \"\nimport tarfile,io\nt=tarfile.open('t.tar','w',format=tarfile.";
  const std::string entries = ",encoding='utf-8')\n"
                              "for n,d in [('caf\\u00e9.txt',b'latin'),('\\u041f\\u0440\\u0438\\u0432\\u0435\\u0442.txt',b'cyrillic'),"
                              "('\\u65e5\\u672c.txt',b'kanji')]:\n"
                              "  i=tarfile.TarInfo(n); i.size=len(d); t.addfile(i,io.BytesIO(d))\n"
                              "t.close()\n\"";
  struct TCase {
    const char* Name;
    std::string Make;  // run in the case's folder, makes t.tar
  };
  const TCase cases[] = {
      {"GNU_FORMAT", python + "GNU_FORMAT" + entries},
      {"PAX_FORMAT", python + "PAX_FORMAT" + entries},
      // GNU tar itself stores the names' bytes as they are.
      {"gnutar", "mkdir src && cd src && python3 -c \"\n"
                 "for n,d in [('caf\\u00e9.txt','latin'),('\\u041f\\u0440\\u0438\\u0432\\u0435\\u0442.txt','cyrillic'),"
                 "('\\u65e5\\u672c.txt','kanji')]:\n"
                 "  open(n,'w').write(d)\n\" && tar cf ../t.tar --format=gnu *"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::string host = FHost + "/" + c.Name;
    ASSERT_EQ(RunPeer("mkdir -p '" + host + "' && cd '" + host + "' && " + c.Make), 0);
    Open(FDir + "\\" + c.Name + "\\t.tar");
    EXPECT_EQ(FileCount, 3);
    EXPECT_TRUE(Listed("caf\xE9.txt"));
    // Down-cased as the setting has it.
    EXPECT_EQ(Shown(), (std::vector<std::string>{"caf\xC3\xA9.txt", "\xD0\xBF\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82.txt",
                                                 "\xE6\x97\xA5\xE6\x9C\xAC.txt"}));
    TBoxes boxes(mrOk);
    ExtractAllTo(Form.get(), FDir + "\\" + c.Name + "\\out");
    EXPECT_TRUE(boxes.Texts.empty()) << boxes.Texts.front();
    std::string out;
    ASSERT_EQ(RunPeer("export LC_ALL=C; cd '" + host + "/out' && for f in *; do printf '%s=' \"$f\"; cat \"$f\"; echo; done", &out), 0);
    EXPECT_EQ(out, "caf\xC3\xA9.txt=latin\n\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82.txt=cyrillic\n"
                   "\xE6\x97\xA5\xE6\x9C\xAC.txt=kanji\n");
    Form->CloseArchiveClick(nullptr);
  }
}

// Names of a Zip stored in UTF-8 and the Unicode names of a RAR: the list
// shows each under its real characters, also those the ANSI code page
// lacks, and the Extract dialog writes each file under its real name.
TEST_F(EntryNamesTest, UnicodeZipAndRarNamesAreListedAndWrittenUnderTheirCharacters) {
  // "café.txt", "Привет.txt" and "déjà/ü€.txt" (€ and ü are in the ANSI
  // code page too).
  ASSERT_EQ(RunPeer("cd '" + FHost + "' && python3 -c \"\nimport zipfile\n"
                    "z=zipfile.ZipFile('u.zip','w')\n"
                    "for n,d in [('caf\\u00e9.txt',b'latin'),('\\u041f\\u0440\\u0438\\u0432\\u0435\\u0442.txt',b'cyrillic'),"
                    "('d\\u00e9j\\u00e0/\\u00fc\\u20ac.txt',b'deep')]:\n"
                    "  z.writestr(n,d)\n"
                    "z.close()\n\""),
            0);
  Open(FDir + "\\u.zip");
  EXPECT_EQ(Shown(), (std::vector<std::string>{"caf\xC3\xA9.txt", "\xC3\xBC\xE2\x82\xAC.txt",
                                               "\xD0\xBF\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82.txt"}));
  EXPECT_EQ(Shown(5), (std::vector<std::string>{"", "", "d\xC3\xA9j\xC3\xA0\\"}));
  {
    TBoxes boxes(mrOk);
    ExtractAllTo(Form.get(), FDir + "\\zip");
    EXPECT_TRUE(boxes.Texts.empty()) << boxes.Texts.front();
  }
  std::string out;
  ASSERT_EQ(RunPeer("cd '" + FHost + "/zip' && find . -type f | LC_ALL=C sort | while read f; do printf '%s=' \"$f\"; cat \"$f\"; echo; done", &out), 0);
  EXPECT_EQ(out, "./caf\xC3\xA9.txt=latin\n./d\xC3\xA9j\xC3\xA0/\xC3\xBC\xE2\x82\xAC.txt=deep\n"
                 "./\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82.txt=cyrillic\n");
  Form->CloseArchiveClick(nullptr);

  // The third entry of this RAR has the Unicode name "тест.txt".
  ASSERT_EQ(RunPeer("cp '" + HostPath(SharedPath("fixtures/rar/sharpcompress/Rar.none.rar")) + "' '" + FHost + "/u.rar'"), 0);
  Open(FDir + "\\u.rar");
  EXPECT_EQ(Shown(), (std::vector<std::string>{"test.exe", "test.jpg", "\xD1\x82\xD0\xB5\xD1\x81\xD1\x82.txt"}));
  {
    TBoxes boxes(mrOk);
    ExtractAllTo(Form.get(), FDir + "\\rar");
    EXPECT_TRUE(boxes.Texts.empty()) << boxes.Texts.front();
  }
  ASSERT_EQ(RunPeer("cd '" + FHost + "/rar' && find . -type f -printf '%p %s\\n' | LC_ALL=C sort", &out), 0);
  EXPECT_EQ(out, "./exe/test.exe 45056\n./jpg/test.jpg 40372\n./\xD1\x82\xD0\xB5\xD1\x81\xD1\x82.txt 15498\n");
  Form->CloseArchiveClick(nullptr);
}

// Folders whose names the ANSI code page cannot hold: the folder tree and
// the list's folder rows show their real characters, and the list still
// goes into them.
TEST_F(EntryNamesTest, UnicodeFoldersShowInTheTreeAndTheList) {
  const std::string privet = "\xD0\xBF\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82";  // "привет", down-cased
  const std::string nihon = "\xE6\x97\xA5\xE6\x9C\xAC";                          // "日本"
  ExplorerStyle = 0;
  Form->SetExplorerStyle(true);
  // "Привет/日本/a.txt" and "b.txt", names flagged UTF-8.
  ASSERT_EQ(RunPeer("cd '" + FHost + "' && python3 -c \"\nimport zipfile\n"
                    "z=zipfile.ZipFile('f.zip','w')\n"
                    "z.writestr('\\u041f\\u0440\\u0438\\u0432\\u0435\\u0442/\\u65e5\\u672c/a.txt',b'a')\n"
                    "z.writestr('b.txt',b'b')\n"
                    "z.close()\n\""),
            0);
  Open(FDir + "\\f.zip");
  EXPECT_EQ(TreeShown(), (std::vector<std::string>{privet, nihon}));
  EXPECT_EQ(Shown(), (std::vector<std::string>{"b.txt", privet}));
  ASSERT_TRUE(IsFolderRecord(FileTable[0]));
  DoubleClickRow(Form.get(), 0);
  EXPECT_EQ(Shown(), (std::vector<std::string>{"..", nihon}));
  EXPECT_EQ(Shown(5), (std::vector<std::string>{privet + "\\", privet + "\\"}));
  ASSERT_TRUE(IsFolderRecord(FileTable[1]));
  DoubleClickRow(Form.get(), 1);
  EXPECT_EQ(Shown(), (std::vector<std::string>{"..", "a.txt"}));
  EXPECT_EQ(Shown(5), (std::vector<std::string>{privet + "\\" + nihon + "\\", privet + "\\" + nihon + "\\"}));
  Form->CloseArchiveClick(nullptr);

  // The Unicode names of a RAR: "表だよ/新しいフォルダ/..." and more.
  ASSERT_EQ(RunPeer("cp '" + HostPath(SharedPath("fixtures/rar/libarchive/test_read_format_rar_unicode.rar")) + "' '" +
                    FHost + "/u.rar'"),
            0);
  Open(FDir + "\\u.rar");
  EXPECT_EQ(TreeShown(), (std::vector<std::string>{"\xE6\x96\xB0\xE3\x81\x97\xE3\x81\x84\xE3\x83\x95\xE3\x82\xA9"
                                                   "\xE3\x83\xAB\xE3\x83\x80",
                                                   "\xE8\xA1\xA8\xE3\x81\xA0\xE3\x82\x88"}));
  Form->CloseArchiveClick(nullptr);

  // A tar of GNU tar: "папка/файл.txt".
  ASSERT_EQ(RunPeer("cd '" + FHost + "' && mkdir gnu && cd gnu && python3 -c \"\nimport os\n"
                    "os.mkdir('\\u043f\\u0430\\u043f\\u043a\\u0430')\n"
                    "open('\\u043f\\u0430\\u043f\\u043a\\u0430/\\u0444\\u0430\\u0439\\u043b.txt','w').write('x')\n\" && "
                    "tar cf ../t.tar --format=gnu *"),
            0);
  Open(FDir + "\\t.tar");
  const std::string papka = "\xD0\xBF\xD0\xB0\xD0\xBF\xD0\xBA\xD0\xB0";
  EXPECT_EQ(TreeShown(), (std::vector<std::string>{papka}));
  EXPECT_EQ(Shown(), (std::vector<std::string>{papka}));
  {
    TBoxes boxes(mrOk);
    ExtractAllTo(Form.get(), FDir + "\\tar");
    EXPECT_TRUE(boxes.Texts.empty()) << boxes.Texts.front();
  }
  std::string out;
  ASSERT_EQ(RunPeer("cd '" + FHost + "/tar' && find . -type f", &out), 0);
  EXPECT_EQ(out, "./" + papka + "/\xD1\x84\xD0\xB0\xD0\xB9\xD0\xBB.txt\n");  // "папка/файл.txt"
  Form->CloseArchiveClick(nullptr);
}

// A file already standing under an entry's real name, which the ANSI code
// page cannot hold: the overwrite question describes that file (its size
// and date, not those of the file of the name's ANSI form, nor none) and
// names it as ANSI can spell it; No keeps it. Through the readers (tar) and
// through the Zip component alike.
TEST_F(EntryNamesTest, TheOverwriteQuestionDescribesTheFileOfTheRealName) {
  const std::string test = "\xD1\x82\xD0\xB5\xD1\x81\xD1\x82.txt";  // "тест.txt"
  const std::string spelled = "#U0442#U0435#U0441#U0442.txt";
  ASSERT_EQ(RunPeer("cd '" + FHost + "' && python3 -c \"\nimport tarfile,io,zipfile\n"
                    "n='\\u0442\\u0435\\u0441\\u0442.txt'\n"
                    "t=tarfile.open('t.tar','w',format=tarfile.GNU_FORMAT,encoding='utf-8')\n"
                    "i=tarfile.TarInfo(n); i.size=3; t.addfile(i,io.BytesIO(b'new')); t.close()\n"
                    "z=zipfile.ZipFile('z.zip','w'); z.writestr(n,b'new'); z.close()\n\""),
            0);
  // 2004-05-06 12:00:00 in DOS form.
  const int32_t when = (2004 - 1980) << 25 | 5 << 21 | 6 << 16 | 12 << 11;
  for (const char* name : {"t.tar", "z.zip"}) {
    SCOPED_TRACE(name);
    const std::string out = std::string("out-") + name;
    // The file in the way, and one of the name's ANSI form beside it.
    ASSERT_EQ(RunPeer("cd '" + FHost + "' && mkdir " + out + " && cd " + out + " && head -c 777 /dev/zero > '" + test +
                      "' && touch -d '2004-05-06 12:00:00' '" + test + "' && printf decoy > ____.txt"),
              0);
    Open(FDir + "\\" + name);
    {
      TBoxes boxes(mrNo);
      ExtractAllTo(Form.get(), FDir + "\\" + out);
      ASSERT_EQ(boxes.Texts.size(), 1u) << boxes.All();
      const std::string& text = boxes.Texts[0];
      EXPECT_NE(text.find("777 bytes, " + DosDateText(when)), std::string::npos) << text;
      EXPECT_NE(text.find(out + "\\" + spelled), std::string::npos) << text;
      EXPECT_EQ(text.find("5 bytes"), std::string::npos) << text;
      EXPECT_EQ(text.find("____"), std::string::npos) << text;
      // Drawn in the name's own characters, both the file and the entry.
      const std::string& shown = boxes.Shown[0];
      EXPECT_NE(shown.find(AnsiToUtf8(FDir) + "\\" + out + "\\" + test + "\r"), std::string::npos) << shown;
      const size_t with = shown.find("With file:");
      ASSERT_NE(with, std::string::npos) << shown;
      EXPECT_NE(shown.find(test + "\r", with), std::string::npos) << shown;
      EXPECT_EQ(shown.find("#U"), std::string::npos) << shown;
    }
    std::string kept;
    ASSERT_EQ(RunPeer("cd '" + FHost + "/" + out + "' && wc -c < '" + test + "' && cat ____.txt", &kept), 0);
    EXPECT_EQ(kept, "777\ndecoy");
    Form->CloseArchiveClick(nullptr);
  }
}

// Entries that share the ANSI form of their names (UTF-8 "тест.txt" and
// "чест.txt"; OEM "a╔.txt" beside "a+.txt"; "A.TXT" beside "a.txt"): the
// overwrite question for the one replaced names it and describes that
// entry and the file in its way, never another entry's size or date.
TEST_F(EntryNamesTest, TheOverwriteQuestionDescribesTheEntryItReplaces) {
  ASSERT_EQ(RunPeer("cd '" + FHost + R"(' && python3 - <<'EOF'
import zipfile
for path, entries in [('u.zip', [('\u0442\u0435\u0441\u0442.txt', b'eleven byte'), ('\u0447\u0435\u0441\u0442.txt', b'some thirteen')]),
                      ('c.zip', [('A.TXT', b'eleven byte'), ('a.txt', b'some thirteen')])]:
    z = zipfile.ZipFile(path, 'w')
    for n, d in entries:
        z.writestr(zipfile.ZipInfo(n, (2004, 5, 6, 12, 0, 0)), d)
    z.close()
EOF
)" + DosZipCommand("d.zip", "[(b'a\\xc9.txt', b'eleven byte'), (b'a+.txt', b'some thirteen')]")),
            0);
  // 2004-05-06 12:00 and 2019-03-04 05:06 in DOS form.
  const int32_t entryDate = (2004 - 1980) << 25 | 5 << 21 | 6 << 16 | 12 << 11;
  const int32_t fileDate = (2019 - 1980) << 25 | 3 << 21 | 4 << 16 | 5 << 11 | 6 << 5;
  struct TCase {
    const char* Archive;
    std::string Existing;                   // UTF-8, in the way of the first entry
    std::vector<std::string> Shown;         // how each question names the file
    std::vector<std::string> Drawn;         // and as the box draws it (UTF-8)
  };
  const TCase Cases[] = {
      {"u.zip", "\xD1\x82\xD0\xB5\xD1\x81\xD1\x82.txt", {"#U0442#U0435#U0441#U0442.txt"}, {"\xD1\x82\xD0\xB5\xD1\x81\xD1\x82.txt"}},
      {"d.zip", "a\xE2\x95\x94.txt", {"a#U2554.txt"}, {"a\xE2\x95\x94.txt"}},
      {"c.zip", "a.txt", {"A.TXT", "a.txt"}, {"A.TXT", "a.txt"}},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Archive);
    const std::string out = std::string("out-") + C.Archive;
    ASSERT_EQ(RunPeer("cd '" + FHost + "' && mkdir " + out + " && head -c 27 /dev/zero > '" + out + "/" + C.Existing +
                      "' && touch -d '2019-03-04 05:06:00' '" + out + "/" + C.Existing + "'"),
              0);
    Open(FDir + "\\" + C.Archive);
    {
      TBoxes boxes(mrNo);
      ExtractAllTo(Form.get(), FDir + "\\" + out);
      ASSERT_EQ(boxes.Texts.size(), C.Shown.size()) << boxes.All();
      for (size_t i = 0; i < C.Shown.size(); ++i) {
        const std::string& text = boxes.Texts[i];
        const std::string existing = "27 bytes, " + DosDateText(fileDate);
        // The first entry holds 11 bytes, the second 13.
        const std::string entry = (i == 0 ? "11" : "13") + std::string(" bytes, ") + DosDateText(entryDate);
        EXPECT_NE(text.find(out + "\\" + C.Shown[i]), std::string::npos) << text;
        EXPECT_NE(text.find("With file:        " + C.Shown[i]), std::string::npos) << text;
        EXPECT_NE(text.find(existing), std::string::npos) << text;
        EXPECT_NE(text.find(entry), std::string::npos) << text;
        EXPECT_EQ(text.find(i == 0 ? "13 bytes" : "11 bytes"), std::string::npos) << text;
        EXPECT_EQ(text.find("____"), std::string::npos) << text;
        const std::string& shown = boxes.Shown[i];
        EXPECT_NE(shown.find(out + "\\" + C.Drawn[i] + "\r"), std::string::npos) << shown;
        EXPECT_NE(shown.find("With file:        " + C.Drawn[i] + "\r"), std::string::npos) << shown;
      }
    }
    // The file in the way stays, the other entry comes out beside it.
    std::string kept;
    ASSERT_EQ(RunPeer("cd '" + FHost + "/" + out + "' && wc -c < '" + C.Existing + "' && ls | wc -l", &kept), 0);
    EXPECT_EQ(kept, C.Shown.size() == 1 ? "27\n2\n" : "27\n1\n");
    Form->CloseArchiveClick(nullptr);
  }
}

// An entry whose name the ANSI code page cannot hold comes out into Temp
// under its real name, and opening or dragging it out hands over that file.
TEST_F(EntryNamesTest, AnEntryBeyondAnsiOpensAndDragsOutUnderItsRealName) {
  const std::string test = "\xD1\x82\xD0\xB5\xD1\x81\xD1\x82.txt";  // "тест.txt", the RAR's third entry
  ASSERT_EQ(RunPeer("cp '" + HostPath(SharedPath("fixtures/rar/sharpcompress/Rar.none.rar")) + "' '" + FHost + "/u.rar'"), 0);
  const std::string temp = Temp;
  Temp = FDir + "\\tmp\\";
  ForceDirectories(FDir + "\\tmp");
  Open(FDir + "\\u.rar");
  int row = -1;
  for (int r = 0; r < FileCount; ++r)
    if (FileTable[size_t(r)].Name == "____.txt") row = r;
  ASSERT_GE(row, 0);

  std::vector<std::string> opened;
  ShellOpenHandler = [&opened](const std::string& File, const std::string&, const std::string&, int) {
    opened.push_back(File);
    return true;
  };
  {
    TBoxes boxes(mrOk);
    PressEnterOn(Form.get(), row);
    EXPECT_TRUE(boxes.Texts.empty()) << boxes.Texts.front();
  }
  ShellOpenHandler = nullptr;
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(RealNameOf(Widen(opened[0])), AnsiToUtf8(FDir) + "\\tmp\\" + test);
  std::string out;
  ASSERT_EQ(RunPeer("cd '" + FHost + "/tmp' && find . -type f -printf '%p %s\\n'", &out), 0);
  EXPECT_EQ(out, "./" + test + " 15498\n");

  std::vector<std::string> dragged;
  CaptureDrags(dragged);
  SelectOnlyRow(Form.get(), row);
  {
    // The copy the opening left in Temp is a file of the entry's real name:
    // asked about, as an existing file is for every entry of a reader.
    TBoxes boxes(mrYes);
    Form->FileListMouseMove(ssLeft);
    ASSERT_EQ(boxes.Texts.size(), 1u);
    EXPECT_EQ(boxes.Texts[0].rfind("Confirm file Overwrite?", 0), 0u) << boxes.Texts[0];
  }
  DoDragDropHandler = nullptr;
  EXPECT_EQ(dragged, std::vector<std::string>{AnsiToUtf8(FDir) + "\\tmp\\" + test});
  Form->CloseArchiveClick(nullptr);
  // The copy goes with the archive.
  ASSERT_EQ(RunPeer("cd '" + FHost + "/tmp' && find . -type f", &out), 0);
  EXPECT_EQ(out, "");
  Temp = temp;
}

// Edited in place, a name whose characters ANSI lacks is offered under
// them, and the edited name comes back under them: the entry takes it.
TEST_F(EntryNamesTest, ANameEditedInPlaceIsOfferedUnderItsCharacters) {
  ASSERT_EQ(RunPeer("cd '" + FHost + "' && python3 -c \"\nimport zipfile\n"
                    "z=zipfile.ZipFile('r.zip','w')\n"
                    "z.writestr('\\u041f\\u0440\\u0438\\u0432\\u0435\\u0442.txt',b'cyrillic')\n"
                    "z.close()\n\""),
            0);
  Open(FDir + "\\r.zip");
  ASSERT_EQ(FileCount, 1);
  SelectOnlyRow(Form.get(), 0);
  const HWND List = HWND(Form->FileList->Handle());
  const HWND Edit = HWND(SendMessageW(List, LVM_EDITLABELW, 0, 0));
  ASSERT_NE(Edit, nullptr);
  wchar_t Text[64] = {};
  GetWindowTextW(Edit, Text, 64);
  // "Привет.txt", as stored: the list shows it lowered, but the editor
  // starts from the name the rename would otherwise change.
  EXPECT_EQ(NarrowUtf8(Text), "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82.txt");
  // What the list hands on, as the rename gets it.
  std::vector<std::string> edited;
  auto rename = Form->FileList->OnDataEdited;
  Form->FileList->OnDataEdited = [&](TObject* Sender, int Index, std::string& S) {
    edited.push_back(S);
    rename(Sender, Index, S);
  };
  SetWindowTextW(Edit, WidenUtf8("\xD0\xBF\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82" "2.txt").c_str());
  {
    TBoxes boxes(mrYes);
    SendMessageW(Edit, WM_KEYDOWN, VK_RETURN, 0);
    Application->ProcessMessages();
  }
  Form->FileList->OnDataEdited = rename;
  const std::string renamed = "\xD0\xBF\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82" "2.txt";
  EXPECT_EQ(edited, std::vector<std::string>{renamed});
  std::string out;
  EXPECT_EQ(RunPeer("cd '" + FHost + "' && unzip -tq r.zip >/dev/null && python3 -c \"import zipfile; "
                    "print(zipfile.ZipFile('r.zip').namelist()[0].encode().hex())\"",
                    &out),
            0);
  EXPECT_EQ(out, "d0bfd180d0b8d0b2d0b5d18232" "2e747874\n");
  Form->CloseArchiveClick(nullptr);
}

// Names stored in the OEM code page beyond ANSI ("a╔.txt", "a╗.txt", whose
// ANSI forms are both "a+.txt", the form of a third entry's own name) in a
// Zip from a DOS host, an LHA and an ARJ, and the same names in UTF-8 in a
// cabinet: each is its own row, and opening, viewing, dragging out or
// extracting it by selection hands over that entry alone, under its name.
TEST_F(EntryNamesTest, NamesOfOneAnsiFormAreEachTheirOwnEntry) {
  ASSERT_EQ(RunPeer("cd '" + FHost + "' && python3 - <<'EOF'\n" + OemLookAlikes + R"PY(os.makedirs('oem')
os.makedirs('utf8')
for n, d in names:
    open(os.path.join(b'oem', n), 'wb').write(d)
    open(os.path.join('utf8', n.decode('cp437')), 'wb').write(d)
subprocess.check_call('cd oem && arj a -y ../o.arj * >/dev/null && cd ../utf8 && gcab -c ../o.cab *', shell=True)
)PY" "EOF"),
            0);
  const std::string dbl = "a\xE2\x95\x94.txt", sgl = "a\xE2\x95\x97.txt";
  const std::vector<std::pair<std::string, std::string>> entries = {{"a+.txt", "plus"}, {dbl, "double"}, {sgl, "single"}};
  const std::string temp = Temp;
  Temp = FDir + "\\tmp\\";
  ForceDirectories(FDir + "\\tmp");
  const uint8_t savedShow = ShowViewDialog, savedMode = LastViewMode;
  ShowViewDialog = 0;
  LastViewMode = 1;
  std::vector<std::string> opened, dragged;
  ShellOpenHandler = [&](const std::string& File, const std::string&, const std::string&, int) {
    opened.push_back(RealNameOf(Widen(File)));
    return true;
  };
  CaptureDrags(dragged);
  const std::string tmp = AnsiToUtf8(FDir) + "\\tmp\\";
  for (const char* archive : {"o.zip", "o.lzh", "o.arj", "o.cab"}) {
    SCOPED_TRACE(archive);
    Open(FDir + "\\" + archive);
    ASSERT_EQ(Shown(), (std::vector<std::string>{"a+.txt", dbl, sgl}));
    for (const auto& [name, content] : entries) {
      SCOPED_TRACE(name);
      const int row = RowShowing(name);
      ASSERT_GE(row, 0);
      const std::string alone = name + "=" + content + ";";
      TBoxes boxes(mrOk);

      opened.clear();
      PressEnterOn(Form.get(), row);
      EXPECT_EQ(opened, std::vector<std::string>{tmp + name});
      EXPECT_EQ(Take(FHost + "/tmp"), alone);

      SelectOnlyRow(Form.get(), row);
      Form->ViewClick(nullptr);
      Application->ProcessMessages();
      ASSERT_NE(Form->ViewForm, nullptr);
      TAsciview* text = Form->ViewForm->Asciview;
      EXPECT_TRUE(text->Visible());
      EXPECT_NE(text->ViewPort->Text().find(content), std::string::npos);
      text->Close();
      Application->ProcessMessages();
      EXPECT_EQ(Take(FHost + "/tmp"), alone);

      dragged.clear();
      SelectOnlyRow(Form.get(), row);
      Form->FileListMouseMove(ssLeft);
      EXPECT_EQ(dragged, std::vector<std::string>{tmp + name});
      EXPECT_EQ(Take(FHost + "/tmp"), alone);

      ExtractRowTo(row, FDir + "\\out");
      EXPECT_EQ(Take(FHost + "/out"), alone);
      EXPECT_TRUE(boxes.Texts.empty()) << boxes.Texts.front();
    }
    Form->CloseArchiveClick(nullptr);
  }
  ShellOpenHandler = nullptr;
  DoDragDropHandler = nullptr;
  ShowViewDialog = savedShow;
  LastViewMode = savedMode;
  Temp = temp;
}

// Deleting one of the entries whose names share an ANSI form (OEM names
// beyond ANSI beside "a+.txt" in a Zip from a DOS host and in an LHA; UTF-8
// names of another script beside "____.txt" in a Zip) takes that entry
// alone: a peer reads the others back whole, the LHA's records unchanged.
TEST_F(EntryNamesTest, DeletingOneOfNamesOfOneAnsiFormKeepsTheOthers) {
  ASSERT_EQ(RunPeer("cd '" + FHost + "' && python3 - <<'EOF'\n" + OemLookAlikes + R"PY(with zipfile.ZipFile('u.zip', 'w', zipfile.ZIP_DEFLATED) as z:
    for n, d in [('____.txt', 'unders'), ('\u0442\u0435\u0441\u0442.txt', 'test'), ('\u0444\u0430\u0439\u043b.txt', 'file')]:
        z.writestr(n, d)
open('list.py', 'w').write(r'''import sys, zipfile
a, before = sys.argv[1], open(sys.argv[2], 'rb').read()
out = []
if a.endswith('.zip'):
    z = zipfile.ZipFile(a)
    assert z.testzip() is None
    out = ['%s=%s' % (i.filename, z.read(i).decode()) for i in z.infolist()]
else:
    b, p = open(a, 'rb').read(), 0
    while b[p]:
        size, packed, n = b[p], int.from_bytes(b[p + 7:p + 11], 'little'), b[p + 21]
        record = b[p:p + 2 + size + packed]
        assert record in before, record
        out.append('%s=%s' % (b[p + 22:p + 22 + n].decode('cp437'), record[2 + size:].decode()))
        p += len(record)
    assert p == len(b) - 1
print(';'.join(sorted(out)), end='')
''')
)PY" "EOF"),
            0);
  struct TCase {
    const char* Archive;
    std::vector<std::pair<std::string, std::string>> Entries;  // real name, content
  };
  const std::string dbl = "a\xE2\x95\x94.txt", sgl = "a\xE2\x95\x97.txt";
  const std::string test = "\xD1\x82\xD0\xB5\xD1\x81\xD1\x82.txt", file = "\xD1\x84\xD0\xB0\xD0\xB9\xD0\xBB.txt";
  const std::vector<TCase> cases = {
      {"o.zip", {{"a+.txt", "plus"}, {dbl, "double"}, {sgl, "single"}}},
      {"o.lzh", {{"a+.txt", "plus"}, {dbl, "double"}, {sgl, "single"}}},
      {"u.zip", {{"____.txt", "unders"}, {test, "test"}, {file, "file"}}},
  };
  for (const TCase& c : cases) {
    const std::string ext = std::string(c.Archive).substr(1);
    for (const auto& [victim, content] : c.Entries) {
      SCOPED_TRACE(std::string(c.Archive) + " " + victim);
      ASSERT_EQ(RunPeer("cd '" + FHost + "' && cp " + c.Archive + " w" + ext), 0);
      Open(FDir + "\\w" + ext);
      std::vector<std::string> rest, names;
      for (const auto& [name, data] : c.Entries) {
        names.push_back(name);
        if (name != victim) rest.push_back(name + "=" + data);
      }
      std::sort(names.begin(), names.end());
      ASSERT_EQ(Shown(), names);
      const int row = RowShowing(victim);
      ASSERT_GE(row, 0);
      TBoxes boxes(mrOk);
      DeleteRow(row);
      EXPECT_TRUE(boxes.Texts.empty()) << boxes.Texts.front();
      std::sort(rest.begin(), rest.end());
      std::string left;
      EXPECT_EQ(RunPeer("cd '" + FHost + "' && python3 list.py w" + ext + " " + c.Archive, &left), 0) << left;
      EXPECT_EQ(left, rest[0] + ";" + rest[1]);
      names.erase(std::find(names.begin(), names.end(), victim));
      EXPECT_EQ(Shown(), names);
      Form->CloseArchiveClick(nullptr);
      Application->ProcessMessages();
    }
  }
}

// Info-ZIP's Unicode path field names an entry whose stored bytes are
// "#Uxxxx" escapes; archives with a Zip64 end record come from zip -fz and
// from zip reading standard input. The window opens each and lists the
// entries by their real names; Extract and Delete of the row picked take
// that entry alone.
TEST_F(EntryNamesTest, UnicodePathAndZip64ArchivesOpenAndActOnTheRowPicked) {
  ASSERT_EQ(RunPeer("cd '" + FHost + "' && printf 'zip64 data' > a.txt && zip -q -fz fz.zip a.txt && "
                    "cat a.txt | zip -q pipe.zip - && python3 - <<'EOF'\n" R"PY(import struct, zipfile, zlib
raw = b'#U0442#U0435#U0441#U0442.txt'
real = '\u0442\u0435\u0441\u0442.txt'.encode()
field = struct.pack('<HHBI', 0x7075, 5 + len(real), 1, zlib.crc32(raw)) + real
with zipfile.ZipFile('up.zip', 'w') as z:
    zi = zipfile.ZipInfo(raw.decode())
    zi.create_system = 3
    zi.extra = field
    z.writestr(zi, b'unicode path')
    z.writestr('other.txt', b'other')
)PY" "EOF"),
            0);
  const std::string test = "\xD1\x82\xD0\xB5\xD1\x81\xD1\x82.txt";
  const auto extractRow = [&](const std::string& Name) {
    const int row = RowShowing(Name);
    ASSERT_GE(row, 0);
    ExtractRowTo(row, FDir + "\\out");
  };
  for (const auto& [archive, name] : std::vector<std::pair<std::string, std::string>>{{"fz.zip", "a.txt"}, {"pipe.zip", "-"}}) {
    SCOPED_TRACE(archive);
    TBoxes boxes(mrOk);
    Open(FDir + "\\" + archive);
    EXPECT_EQ(Shown(), std::vector<std::string>{name});
    extractRow(name);
    EXPECT_EQ(Take(FHost + "/out"), name + "=zip64 data;");
    EXPECT_TRUE(boxes.Texts.empty()) << boxes.Texts.front();
    Form->CloseArchiveClick(nullptr);
  }

  TBoxes boxes(mrOk);
  Open(FDir + "\\up.zip");
  ASSERT_EQ(Shown(), (std::vector<std::string>{"other.txt", test}));
  extractRow(test);
  EXPECT_EQ(Take(FHost + "/out"), test + "=unicode path;");
  const int row = RowShowing(test);
  ASSERT_GE(row, 0);
  DeleteRow(row);
  EXPECT_TRUE(boxes.Texts.empty()) << boxes.Texts.front();
  EXPECT_EQ(Shown(), std::vector<std::string>{"other.txt"});
  std::string left;
  EXPECT_EQ(RunPeer("cd '" + FHost + "' && unzip -Z1 up.zip && unzip -p up.zip other.txt", &left), 0) << left;
  EXPECT_EQ(left, "other.txt\nother");
  Form->CloseArchiveClick(nullptr);
}

// A row's own name is no mask: deleting the row "a?.txt" leaves "ab.txt",
// "A.TXT" leaves "a.txt" (a case pair as archives made on Unix hold) and
// "notes." leaves "notes"; extracting, opening or dragging out "A.TXT" or
// "a.txt" hands over that entry alone. The entries not chosen stay whole.
TEST_F(EntryNamesTest, ARowIsItsOwnNameNeverAMask) {
  const uint8_t savedDown = DownCaseFileNames;
  DownCaseFileNames = 0;
  ASSERT_EQ(RunPeer("cd '" + FHost + "' && mkdir m && cd m && printf 1 > ab.txt && printf 2 > 'a?.txt' && "
                    "printf 3 > A.TXT && printf 4 > a.txt && printf 5 > notes && printf 6 > notes. && "
                    "zip -q ../m.zip ab.txt 'a?.txt' A.TXT a.txt notes notes."),
            0);
  const std::vector<std::pair<std::string, std::string>> all = {{"A.TXT", "3"}, {"a.txt", "4"}, {"a?.txt", "2"},
                                                                {"ab.txt", "1"}, {"notes", "5"}, {"notes.", "6"}};
  // Each entry as "name=content;", sorted by name, as unzip writes them out.
  const auto left = [this] {
    std::string out;
    EXPECT_EQ(RunPeer("cd '" + FHost + "' && unzip -tq w.zip >/dev/null && rm -rf chk && mkdir chk && cd chk && "
                      "unzip -q ../w.zip && ls | LC_ALL=C sort | while read -r f; do printf '%s=%s;' \"$f\" \"$(cat \"$f\")\"; done",
                      &out),
              0)
        << out;
    return out;
  };
  for (const char* victim : {"a?.txt", "A.TXT", "notes."}) {
    SCOPED_TRACE(victim);
    ASSERT_EQ(RunPeer("cd '" + FHost + "' && cp m.zip w.zip"), 0);
    Open(FDir + "\\w.zip");
    const int row = RowShowing(victim);
    ASSERT_GE(row, 0);
    TBoxes boxes(mrOk);
    DeleteRow(row);
    EXPECT_TRUE(boxes.Texts.empty()) << boxes.Texts.front();
    std::string rest;
    for (const auto& [name, data] : all)
      if (name != victim) rest += name + "=" + data + ";";
    EXPECT_EQ(left(), rest);
    EXPECT_EQ(RowShowing(victim), -1);
    Form->CloseArchiveClick(nullptr);
    Application->ProcessMessages();
  }

  ASSERT_EQ(RunPeer("cd '" + FHost + "' && cp m.zip w.zip"), 0);
  Open(FDir + "\\w.zip");
  {
    TBoxes boxes(mrOk);
    ExtractRowTo(RowShowing("A.TXT"), FDir + "\\out");
    EXPECT_TRUE(boxes.Texts.empty()) << boxes.Texts.front();
  }
  std::string out;
  ASSERT_EQ(RunPeer("cd '" + FHost + "/out' && for f in *; do printf '%s=%s;' \"$f\" \"$(cat \"$f\")\"; done", &out), 0);
  EXPECT_EQ(out, "A.TXT=3;");

  // Opening or dragging out one of a case pair hands over that entry alone:
  // the other never comes out over it.
  const std::string temp = Temp;
  Temp = FDir + "\\tmp\\";
  ForceDirectories(FDir + "\\tmp");
  std::vector<std::string> opened, dragged;
  ShellOpenHandler = [&](const std::string& File, const std::string&, const std::string&, int) {
    opened.push_back(File);
    return true;
  };
  CaptureDrags(dragged);
  for (const auto& [name, content] : {std::pair{"A.TXT", "3"}, std::pair{"a.txt", "4"}}) {
    SCOPED_TRACE(name);
    TBoxes boxes(mrOk);
    opened.clear();
    PressEnterOn(Form.get(), RowShowing(name));
    ASSERT_EQ(opened.size(), 1u);
    ASSERT_EQ(RunPeer("cd '" + FHost + "/tmp' && for f in *; do printf '%s=%s;' \"$f\" \"$(cat \"$f\")\"; rm \"$f\"; done", &out), 0);
    EXPECT_EQ(out, std::string(name) + "=" + content + ";");
    dragged.clear();
    SelectOnlyRow(Form.get(), RowShowing(name));
    Form->FileListMouseMove(ssLeft);
    EXPECT_EQ(dragged.size(), 1u);
    ASSERT_EQ(RunPeer("cd '" + FHost + "/tmp' && for f in *; do printf '%s=%s;' \"$f\" \"$(cat \"$f\")\"; rm \"$f\"; done", &out), 0);
    EXPECT_EQ(out, std::string(name) + "=" + content + ";");
    EXPECT_TRUE(boxes.Texts.empty()) << boxes.All();
  }
  ShellOpenHandler = nullptr;
  DoDragDropHandler = nullptr;
  Temp = temp;
  Form->CloseArchiveClick(nullptr);
  DownCaseFileNames = savedDown;
}

// Rename, edited in the list or in the Rename window, takes the chosen entry
// by its real name: UTF-8 names ("é.txt", and "тест.txt" beyond ANSI) are
// renamed, and of names of one ANSI form from a DOS host ("a╔.txt",
// "a╗.txt", "a+.txt") the chosen one alone. A name with a folder part is
// refused by both ways alike, and the archive stays as it was; so it does
// when the entry has gone from the archive, which the user is told.
TEST_F(EntryNamesTest, RenameTakesTheChosenEntryByItsRealName) {
  ASSERT_EQ(RunPeer("cd '" + FHost + "' && python3 - <<'EOF'\n" + std::string(OemLookAlikes) + "EOF"), 0);
  const std::string e = "\xC3\xA9.txt", test = "\xD1\x82\xD0\xB5\xD1\x81\xD1\x82.txt";
  const std::string dbl = "a\xE2\x95\x94.txt", sgl = "a\xE2\x95\x97.txt";
  ASSERT_EQ(RunPeer("cd '" + FHost + "' && mkdir u && cd u && printf e > '" + e + "' && printf t > '" + test +
                    "' && printf x > x.txt && 7zz a -tzip -mcu=on ../u.zip . >/dev/null"),
            0);
  struct TCase {
    const char* Archive;
    std::string Victim;                // shown name of the row renamed
    std::vector<std::string> After;    // the names shown afterwards
    std::string Content;               // what new.txt holds
  };
  const TCase cases[] = {
      {"u.zip", e, {"new.txt", test, "x.txt"}, "e"},
      {"u.zip", test, {e, "new.txt", "x.txt"}, "t"},
      {"o.zip", dbl, {"a+.txt", sgl, "new.txt"}, "double"},
  };
  for (const TRenameWay& w : RenameWays) {
    for (const TCase& c : cases) {
      SCOPED_TRACE(std::string(w.Name) + " " + c.Archive + " " + c.Victim);
      ASSERT_EQ(RunPeer("cd '" + FHost + "' && cp " + c.Archive + " w.zip"), 0);
      Open(FDir + "\\w.zip");
      {
        TBoxes boxes(mrOk);
        RenameRow(Form.get(), w, RowShowing(c.Victim), "new.txt");
        EXPECT_TRUE(boxes.Texts.empty()) << boxes.All();
      }
      std::vector<std::string> after = c.After;
      std::sort(after.begin(), after.end());
      EXPECT_EQ(Shown(), after);
      std::string out;
      EXPECT_EQ(RunPeer("cd '" + FHost + "' && unzip -tq w.zip >/dev/null && unzip -p w.zip new.txt", &out), 0);
      EXPECT_EQ(out, c.Content);
      // The entries not renamed: the same records, data and names.
      EXPECT_EQ(RunPeer("cd '" + FHost + "' && bsdtar -xOf w.zip | md5sum > a && bsdtar -xOf " + c.Archive +
                        " | md5sum > b && cmp a b"),
                0);

      const std::string kept = Shown().front();
      ASSERT_EQ(RunPeer("cd '" + FHost + "' && cp w.zip v.zip"), 0);
      {
        TBoxes boxes(mrOk);
        RenameRow(Form.get(), w, RowShowing(kept), "..\\evil.txt");
        EXPECT_EQ(boxes.Texts, std::vector<std::string>{"The name ..\\evil.txt holds a folder part; type a file name only."});
      }
      EXPECT_EQ(RunPeer("cd '" + FHost + "' && cmp w.zip v.zip"), 0);
      Form->CloseArchiveClick(nullptr);
      Application->ProcessMessages();
    }

    // The entry gone from the archive since it was listed (another program
    // took it out): nothing is renamed, and the user is told so.
    SCOPED_TRACE(w.Name);
    ASSERT_EQ(RunPeer("cd '" + FHost + "' && cp u.zip w.zip"), 0);
    Open(FDir + "\\w.zip");
    const int row = RowShowing(e);
    ASSERT_GE(row, 0);
    ASSERT_EQ(RunPeer("cd '" + FHost + "' && cp u.zip v.zip && 7zz d v.zip '" + e + "' >/dev/null && cp v.zip w.zip"), 0);
    {
      TBoxes boxes(mrOk);
      RenameRow(Form.get(), w, row, "new.txt");
      EXPECT_EQ(boxes.Texts, std::vector<std::string>{"Error 11048 occurred renaming the Zip entries:\rError - no entry of that name to rename"});
    }
    EXPECT_EQ(RunPeer("cd '" + FHost + "' && cmp w.zip v.zip"), 0);
    EXPECT_EQ(RowShowing("new.txt"), -1);
    Form->CloseArchiveClick(nullptr);
    Application->ProcessMessages();
  }
}

// Folders whose names share an ANSI form ("тест\" and "чест\" are both
// "____\") are each their own row in the folder view: opened, extracted or
// deleted, each is itself alone.
TEST_F(EntryNamesTest, FoldersOfOneAnsiFormAreEachTheirOwnRow) {
  const std::string t = "\xD1\x82\xD0\xB5\xD1\x81\xD1\x82", c = "\xD1\x87\xD0\xB5\xD1\x81\xD1\x82";
  ExplorerStyle = 0;
  Form->SetExplorerStyle(true);
  ASSERT_EQ(RunPeer("cd '" + FHost + "' && mkdir -p f/" + t + " f/" + c + " && printf 1 > f/" + t + "/a.txt && printf 2 > f/" +
                    c + "/b.txt && printf 3 > f/top.txt && cd f && 7zz a -tzip -mcu=on ../f.zip . >/dev/null"),
            0);
  ASSERT_EQ(RunPeer("cd '" + FHost + "' && cp f.zip w.zip"), 0);
  Open(FDir + "\\w.zip");
  ASSERT_EQ(Shown(), (std::vector<std::string>{"top.txt", t, c}));
  DoubleClickRow(Form.get(), RowShowing(c));
  EXPECT_EQ(Shown(), (std::vector<std::string>{"..", "b.txt"}));
  EXPECT_EQ(Shown(5), (std::vector<std::string>{c + "\\", c + "\\"}));
  DoubleClickRow(Form.get(), RowShowing(".."));
  EXPECT_EQ(Shown(), (std::vector<std::string>{"top.txt", t, c}));
  // The folder tree too: a node each, and each node its own folder.
  EXPECT_EQ(TreeShown(), (std::vector<std::string>{t, c}));
  for (const auto& [folder, file] : {std::pair{t, "a.txt"}, std::pair{c, "b.txt"}}) {
    SCOPED_TRACE(folder);
    const HWND tree = HWND(Form->TreeView1->Handle());
    TTreeNodes* nodes = Form->TreeView1->Items();
    HTREEITEM item = nullptr;
    for (int i = 1; i < nodes->Count(); ++i) {
      wchar_t text[260] = {};
      TVITEMW it = {};
      it.mask = TVIF_TEXT;
      it.hItem = nodes->Item(i)->ItemId();
      it.pszText = text;
      it.cchTextMax = 260;
      SendMessageW(tree, TVM_GETITEMW, 0, LPARAM(&it));
      if (NarrowUtf8(text) == folder) item = it.hItem;
    }
    ASSERT_NE(item, nullptr);
    SendMessageW(tree, TVM_SELECTITEM, TVGN_CARET, LPARAM(item));
    Application->ProcessMessages();
    EXPECT_EQ(Shown(), (std::vector<std::string>{"..", file}));
  }
  DoubleClickRow(Form.get(), RowShowing(".."));
  ASSERT_EQ(Shown(), (std::vector<std::string>{"top.txt", t, c}));

  {
    TBoxes boxes(mrOk);
    ExtractRowTo(RowShowing(c), FDir + "\\out");
    EXPECT_TRUE(boxes.Texts.empty()) << boxes.Texts.front();
  }
  std::string out;
  ASSERT_EQ(RunPeer("cd '" + FHost + "/out' && find . -type f | LC_ALL=C sort", &out), 0);
  EXPECT_EQ(out, "./" + c + "/b.txt\n");

  {
    TBoxes boxes(mrOk);
    DeleteRow(RowShowing(t));
    EXPECT_TRUE(boxes.Texts.empty()) << boxes.Texts.front();
  }
  EXPECT_EQ(Shown(), (std::vector<std::string>{"top.txt", c}));
  ASSERT_EQ(RunPeer("cd '" + FHost + "' && unzip -tq w.zip >/dev/null && unzip -Z1 w.zip | grep -v '/$' | LC_ALL=C sort && "
                    "unzip -p w.zip " + c + "/b.txt && unzip -p w.zip top.txt",
                    &out),
            0);
  EXPECT_EQ(out, "top.txt\n" + c + "/b.txt\n23");
  Form->CloseArchiveClick(nullptr);
}

namespace {

// After OemLookAlikes: u.zip holding "readme.txt", "тест.txt", "чест.txt"
// and "____.txt" (UTF-8), and names.py, which prints a Zip's entries as
// "name=content" (sorted, ";" between) once a peer has tested it.
constexpr const char* Utf8LookAlikes = R"PY(with zipfile.ZipFile('u.zip', 'w') as z:
    for n, d in [('readme.txt', 'r'), ('\u0442\u0435\u0441\u0442.txt', 't'), ('\u0447\u0435\u0441\u0442.txt', 'c'), ('____.txt', 'u')]:
        z.writestr(n, d)
open('names.py', 'w').write("import sys, zipfile\nz = zipfile.ZipFile(sys.argv[1])\nassert z.testzip() is None\n"
                            "print(';'.join(sorted('%s=%s' % (i.filename, z.read(i).decode()) for i in z.infolist())), end='')\n")
)PY";

// Text typed into an edit as the user's keyboard gives it: every character,
// also those the ANSI code page lacks.
void TypeInto(TWinControl* Control, const std::string& Utf8) {
  SetWindowTextW(HWND(Control->Handle()), WidenUtf8(Utf8).c_str());
  Application->ProcessMessages();
}

}  // namespace

// A mask typed in the Files box of Delete and of Extract, or in Find, takes
// the entries whose real names it matches: "____.txt" is that entry alone, not every
// name whose ANSI form it is ("тест.txt", "чест.txt"), nor does "a+.txt"
// take "a╔.txt" of a DOS Zip; a mask typed in the names' own characters
// takes them. A peer reads what is left in the archive and the files
// written.
TEST_F(EntryNamesTest, ATypedMaskTakesEntriesByTheirRealNames) {
  const std::string test = "\xD1\x82\xD0\xB5\xD1\x81\xD1\x82.txt", chest = "\xD1\x87\xD0\xB5\xD1\x81\xD1\x82.txt";
  const std::string dbl = "a\xE2\x95\x94.txt", sgl = "a\xE2\x95\x97.txt";
  ASSERT_EQ(RunPeer("cd '" + FHost + "' && python3 - <<'EOF'\n" + std::string(OemLookAlikes) + Utf8LookAlikes + "EOF"),
            0);
  struct TCase {
    const char* Archive;
    std::string Mask;                 // as typed, UTF-8
    std::vector<std::string> Taken;   // "name=content"
    std::vector<std::string> Others;  // the rest
  };
  const TCase cases[] = {
      {"u.zip", "____.txt", {"____.txt=u"}, {"readme.txt=r", chest + "=c", test + "=t"}},
      {"u.zip", "\xD1\x82*", {test + "=t"}, {"____.txt=u", "readme.txt=r", chest + "=c"}},
      {"u.zip", "?\xD0\x95\xD0\xA1\xD0\xA2.TXT", {chest + "=c", test + "=t"}, {"____.txt=u", "readme.txt=r"}},
      {"o.zip", "a+.txt", {"a+.txt=plus"}, {dbl + "=double", sgl + "=single"}},
  };
  auto joined = [](std::vector<std::string> Parts) {
    std::sort(Parts.begin(), Parts.end());
    std::string all;
    for (const std::string& p : Parts) all += (all.empty() ? "" : ";") + p;
    return all;
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::string(c.Archive) + " " + c.Mask);
    ASSERT_EQ(RunPeer("cd '" + FHost + "' && cp " + c.Archive + " w.zip && rm -rf out"), 0);
    Open(FDir + "\\w.zip");
    {
      // Find selects the rows of those names.
      Form->SetRowSelected(-1, false);
      TFindForm find(nullptr);
      find.Show();
      Application->ProcessMessages();
      TypeInto(find.ftype, c.Mask);
      UiDriver::Click(find.OKButton);
      Application->ProcessMessages();
      std::vector<std::string> selected;
      for (const int r : Form->SelectedRows()) {
        const TFile& f = FileTable[size_t(r)];
        selected.push_back((f.RealName.empty() ? AnsiToUtf8(f.Name) : f.RealName) + "=");
      }
      std::vector<std::string> names;
      for (const std::string& t : c.Taken) names.push_back(t.substr(0, t.find('=') + 1));
      EXPECT_EQ(joined(selected), joined(names));
    }
    {
      TBoxes boxes(mrOk);
      Form->ExtractButtonClick(nullptr);
      Application->ProcessMessages();
      TExtractForm* d = Form->ExtractForm;
      ASSERT_TRUE(d && d->Visible());
      UiDriver::Click(d->CFiles);
      TypeInto(d->FileSpec, c.Mask);
      UiDriver::SetValue(d->Destination, FDir + "\\out");
      UiDriver::Click(d->ExtractButt);
      Application->ProcessMessages();
      EXPECT_TRUE(boxes.Texts.empty()) << boxes.All();
    }
    EXPECT_EQ(Take(FHost + "/out"), joined(c.Taken) + ";");
    {
      TBoxes boxes(mrOk);
      Form->DeleteClick(nullptr);
      Application->ProcessMessages();
      TDeleteForm* d = Form->DeleteForm;
      ASSERT_TRUE(d && d->Visible());
      TypeInto(d->FileSpec, c.Mask);
      EXPECT_TRUE(d->CFiles->Checked());
      UiDriver::Click(d->DeleteButt);
      Application->ProcessMessages();
      EXPECT_TRUE(boxes.Texts.empty()) << boxes.All();
    }
    std::string left;
    EXPECT_EQ(RunPeer("cd '" + FHost + "' && python3 names.py w.zip", &left), 0) << left;
    EXPECT_EQ(left, joined(c.Others));
    Form->CloseArchiveClick(nullptr);
    Application->ProcessMessages();
  }
}

// Rename shows and edits a name as the list shows it, every character of
// it, in the list's own editor and in the Rename window: a new extension
// keeps "╔" of "a╔.txt" (a DOS Zip) and "тест" of "тест.txt" (UTF-8), and
// no other entry changes. A name Windows could not extract ("what?.txt",
// "a*", "<b>", "c|d", "e\"f") is refused as a folder part is, the archive
// left as it was.
TEST_F(EntryNamesTest, RenameKeepsTheCharactersTheUserDidNotTouch) {
  const std::string test = "\xD1\x82\xD0\xB5\xD1\x81\xD1\x82", chest = "\xD1\x87\xD0\xB5\xD1\x81\xD1\x82.txt";
  const std::string dbl = "a\xE2\x95\x94", sgl = "a\xE2\x95\x97.txt";
  ASSERT_EQ(RunPeer("cd '" + FHost + "' && python3 - <<'EOF'\n" + std::string(OemLookAlikes) + Utf8LookAlikes + "EOF"),
            0);
  // Capitals the list shows lowered ("Down case file names", the default).
  ASSERT_EQ(RunPeer("cd '" + FHost + "' && python3 -c \"import zipfile\nwith zipfile.ZipFile('c.zip', 'w') as z:\n"
                    "    z.writestr('README.TXT', 'R')\n    z.writestr('Notes.txt', 'n')\""),
            0);
  struct TWay {
    const char* Name;
    // Shows the row's name for editing, and returns what the user sees.
    std::function<std::string(int Row)> Begin;
    std::function<void(const std::string& NewName)> Finish;
  };
  HWND edit = nullptr;
  std::unique_ptr<TRenameFForm> window;
  const TWay ways[] = {
      {"edited in the list",
       [&](int Row) {
         SelectOnlyRow(Form.get(), Row);
         edit = HWND(SendMessageW(HWND(Form->FileList->Handle()), LVM_EDITLABELW, WPARAM(Row), 0));
         wchar_t text[260] = {};
         if (edit) GetWindowTextW(edit, text, 260);
         return NarrowUtf8(text);
       },
       [&](const std::string& NewName) {
         SetWindowTextW(edit, WidenUtf8(NewName).c_str());
         SendMessageW(edit, WM_KEYDOWN, VK_RETURN, 0);
         Application->ProcessMessages();
       }},
      {"the Rename window",
       [&](int Row) {
         SelectOnlyRow(Form.get(), Row);
         window = std::make_unique<TRenameFForm>(nullptr);
         window->Show();
         Application->ProcessMessages();
         return window->FileName->TextUtf8();
       },
       [&](const std::string& NewName) {
         TypeInto(window->FileName, NewName);
         UiDriver::Click(window->OKButton);
         Application->ProcessMessages();
         window.reset();
       }},
  };
  struct TCase {
    const char* Archive;
    std::string Shown, NewName, After;  // "name=content" of all entries afterwards, sorted
    // The row's text in the list before and after, where it is not the name
    // being edited.
    std::string Listed = "", ListedAfter = "";
    std::string Row() const { return Listed.empty() ? Shown : Listed; }
    std::string RowAfter() const { return ListedAfter.empty() ? NewName : ListedAfter; }
  };
  const TCase cases[] = {
      {"o.zip", dbl + ".txt", dbl + ".bak", "a+.txt=plus;" + dbl + ".bak=double;" + sgl + "=single"},
      {"u.zip", test + ".txt", test + "2.txt", "____.txt=u;readme.txt=r;" + test + "2.txt=t;" + chest + "=c"},
      {"c.zip", "README.TXT", "README.bak", "Notes.txt=n;README.bak=R", "readme.txt", "readme.bak"},
  };
  for (const TWay& w : ways) {
    for (const TCase& c : cases) {
      SCOPED_TRACE(std::string(w.Name) + " " + c.Archive);
      ASSERT_EQ(RunPeer("cd '" + FHost + "' && cp " + c.Archive + " w.zip"), 0);
      Open(FDir + "\\w.zip");
      {
        TBoxes boxes(mrOk);
        EXPECT_EQ(w.Begin(RowShowing(c.Row())), c.Shown);
        w.Finish(c.NewName);
        EXPECT_TRUE(boxes.Texts.empty()) << boxes.All();
      }
      std::string after;
      EXPECT_EQ(RunPeer("cd '" + FHost + "' && python3 names.py w.zip", &after), 0) << after;
      EXPECT_EQ(after, c.After);
      EXPECT_GE(RowShowing(c.RowAfter()), 0);

      ASSERT_EQ(RunPeer("cd '" + FHost + "' && cp w.zip v.zip"), 0);
      for (const std::string bad : {"what?.txt", "a*", "<b>", "c|d", "e\"f"}) {
        SCOPED_TRACE(bad);
        TBoxes boxes(mrOk);
        w.Begin(RowShowing(c.RowAfter()));
        w.Finish(bad);
        ASSERT_EQ(boxes.Texts.size(), 1u) << boxes.All();
        EXPECT_EQ(boxes.Texts[0].rfind("The name " + bad + " holds a character no file name may hold", 0), 0u)
            << boxes.Texts[0];
        EXPECT_EQ(RunPeer("cd '" + FHost + "' && cmp w.zip v.zip"), 0);
      }
      window.reset();
      Form->CloseArchiveClick(nullptr);
      Application->ProcessMessages();
    }
  }
}

// A new name is refused where Windows would take it for another entry of
// the archive, whether the list shows that entry or not: a folder of that
// name, a name of another case or with a trailing dot. A name that another
// folder's file has is no such name.
TEST_F(EntryNamesTest, ARenameIsRefusedOnlyForANameTheArchiveHolds) {
  ASSERT_EQ(RunPeer("cd '" + FHost + "' && mkdir -p n/sub n/d && printf a > n/a.txt && printf b > n/b.txt && "
                    "printf x > n/d/x.txt && printf y > n/sub/y.txt && cd n && zip -qr ../n.zip a.txt b.txt d sub"),
            0);
  struct TCase {
    bool Explorer;
    std::string NewName;
    bool Refused;
  };
  const TCase cases[] = {
      {false, "x.txt", false}, {false, "SUB", true},  {false, "B.TXT", true},
      {true, "Sub", true},     {true, "b.txt.", true}, {true, "y.txt", false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::string(c.Explorer ? "folder view " : "flat view ") + c.NewName);
    ExplorerStyle = c.Explorer ? 0 : 1;
    Form->SetExplorerStyle(c.Explorer);
    ASSERT_EQ(RunPeer("cd '" + FHost + "' && cp n.zip w.zip"), 0);
    Open(FDir + "\\w.zip");
    std::string names;
    {
      TBoxes boxes(mrOk);
      Form->RenameEntryTo(RowShowing("a.txt"), c.NewName);
      if (c.Refused) EXPECT_EQ(boxes.Texts, std::vector<std::string>{"The file name " + c.NewName + " already exists."});
      else EXPECT_TRUE(boxes.Texts.empty()) << boxes.All();
    }
    EXPECT_EQ(RunPeer("cd '" + FHost + "' && unzip -tq w.zip >/dev/null && unzip -Z1 w.zip | grep -v '/$' | LC_ALL=C sort | tr '\\n' ' '",
                      &names),
              0);
    std::vector<std::string> want = {c.Refused ? std::string("a.txt") : c.NewName, "b.txt", "d/x.txt", "sub/y.txt"};
    std::sort(want.begin(), want.end());
    std::string wanted;
    for (const std::string& n : want) wanted += n + " ";
    EXPECT_EQ(names, wanted);
    Form->CloseArchiveClick(nullptr);
    Application->ProcessMessages();
  }
  ExplorerStyle = 1;
  Form->SetExplorerStyle(false);
}

// On a volume that makes no short names (stood for by a short-name call
// that hands the long name back) no ANSI name reaches a file whose name
// has characters the ANSI code page lacks. Started with "Čapek.zip" beside
// "Capek.zip", its nearest ANSI name, the window opens neither and its box
// names the file asked for; an entry "тест.txt" opened from the list is
// refused the same way, never exchanged for "____.txt" that an earlier open
// left in Temp.
TEST_F(EntryNamesTest, ANameNoAnsiNameCarriesIsRefusedNeverExchanged) {
  ShortPathNameSource = [](const std::wstring& Path) { return Path; };
  struct TRestore {
    std::string Temp;
    ~TRestore() {
      ShortPathNameSource = nullptr;
      ::Temp = Temp;
    }
  } restore{Temp};
  ASSERT_EQ(RunPeer("cd '" + FHost + "' && mkdir c && cd c && printf other > other.txt && zip -q ../Capek.zip other.txt && "
                    "python3 -c \"\nimport zipfile\nz = zipfile.ZipFile('../u.zip', 'w')\n"
                    "z.writestr('\\u0442\\u0435\\u0441\\u0442.txt', 't')\nz.writestr('____.txt', 'u')\nz.close()\n"
                    "open('../\\u010capek.zip', 'wb').write(open('../u.zip', 'rb').read())\n\""),
            0);
  const std::vector<std::string> args = StartArguments({Widen(FDir) + L"\\\x010C" L"apek.zip"});
  ASSERT_EQ(args.size(), 1u);
  {
    TBoxes boxes(mrOk);
    EXPECT_FALSE(Form->OpenArchiveFile(args[0]));
    ASSERT_EQ(boxes.Texts.size(), 1u) << boxes.All();
    EXPECT_NE(boxes.Texts[0].find(FDir + "\\|apek.zip"), std::string::npos) << boxes.Texts[0];
  }
  EXPECT_EQ(ArchiveName, "");

  Temp = FDir + "\\tmp\\";
  ForceDirectories(FDir + "\\tmp");
  Open(FDir + "\\u.zip");
  std::vector<std::string> opened;
  ShellOpenHandler = [&opened](const std::string& File, const std::string&, const std::string&, int) {
    opened.push_back(File);
    return true;
  };
  {
    TBoxes boxes(mrOk);
    PressEnterOn(Form.get(), RowShowing("____.txt"));
    EXPECT_TRUE(boxes.Texts.empty()) << boxes.All();
    PressEnterOn(Form.get(), RowShowing("\xD1\x82\xD0\xB5\xD1\x81\xD1\x82.txt"));
    ASSERT_EQ(boxes.Texts.size(), 1u) << boxes.All();
    EXPECT_EQ(boxes.Texts[0].rfind("#U0442#U0435#U0441#U0442.txt cannot be opened: ", 0), 0u) << boxes.Texts[0];
  }
  ShellOpenHandler = nullptr;
  EXPECT_EQ(opened, std::vector<std::string>{FDir + "\\tmp\\____.txt"});
  EXPECT_EQ(Take(FHost + "/tmp"), "____.txt=u;");
  // Nor is a folder of such a name, typed as the Extract dialog's target,
  // exchanged for "____": nothing is written, and the box says why.
  const std::string folder = "\xD0\xBF\xD0\xB0\xD0\xBF\xD0\xBA\xD0\xB0";  // "папка"
  ASSERT_EQ(RunPeer("cd '" + FHost + "' && mkdir ____"), 0);
  {
    TBoxes boxes(mrOk);
    Form->ExtractButtonClick(nullptr);
    Application->ProcessMessages();
    TExtractForm* d = Form->ExtractForm;
    ASSERT_TRUE(d && d->Visible());
    UiDriver::Click(d->AllFilesButt);
    TypeInto(d->Destination, AnsiToUtf8(FDir) + "\\" + folder);
    UiDriver::Click(d->ExtractButt);
    Application->ProcessMessages();
    ASSERT_EQ(boxes.Texts.size(), 1u) << boxes.All();
    EXPECT_NE(boxes.Texts[0].find("#U043F#U0430#U043F#U043A#U0430\" cannot be extracted to: "), std::string::npos)
        << boxes.Texts[0];
    d->Close();
    Application->ProcessMessages();
  }
  std::string made;
  ASSERT_EQ(RunPeer("cd '" + FHost + "' && find ____ '" + folder + "' 2>/dev/null; true", &made), 0);
  EXPECT_EQ(made, "____\n");
  Form->CloseArchiveClick(nullptr);
}

// What the list shows of a name: case twins ("A.TXT", "a.txt", made on
// Unix) keep their stored case under "Down case file names", where one
// lowered name would show twice, and the others are lowered still; a Zip
// made by bsdtar, whose names begin with the root's own "./", shows its
// folders and files at the root, no folder "."; and an archive opened by
// its short name proposes to extract into a folder of its real name.
TEST_F(EntryNamesTest, NamesShowAsTheArchiveHoldsThem) {
  ASSERT_EQ(RunPeer("cd '" + FHost + "' && mkdir -p t b/d && printf 1 > t/A.TXT && printf 2 > t/a.txt && printf 3 > t/Note.TXT && "
                    "cd t && zip -q ../twins.zip A.TXT a.txt Note.TXT && cd ../b && printf x > x.txt && printf y > d/y.txt && "
                    "bsdtar -c --format zip -f ../bsd.zip . && cd .. && cp bsd.zip '\xD0\xB0\xD1\x80\xD1\x85\xD0\xB8\xD0\xB2.zip'"),
            0);
  Open(FDir + "\\twins.zip");
  EXPECT_EQ(Shown(), (std::vector<std::string>{"A.TXT", "a.txt", "note.txt"}));
  Form->CloseArchiveClick(nullptr);

  ExplorerStyle = 0;
  Form->SetExplorerStyle(true);
  Open(FDir + "\\bsd.zip");
  EXPECT_EQ(Shown(), (std::vector<std::string>{"d", "x.txt"}));
  {
    TBoxes boxes(mrOk);
    ExtractRowTo(RowShowing("d"), FDir + "\\out");
    EXPECT_TRUE(boxes.Texts.empty()) << boxes.All();
  }
  std::string out;
  ASSERT_EQ(RunPeer("cd '" + FHost + "/out' && find . -type f | LC_ALL=C sort", &out), 0);
  EXPECT_EQ(out, "./d/y.txt\n");
  Form->CloseArchiveClick(nullptr);
  ExplorerStyle = 1;
  Form->SetExplorerStyle(false);

  const std::wstring real = Widen(FDir) + L"\\\x0430\x0440\x0445\x0438\x0432.zip";  // "архив.zip"
  wchar_t shortName[MAX_PATH] = {};
  const DWORD n = GetShortPathNameW(real.c_str(), shortName, MAX_PATH);
  ASSERT_GT(n, 0u);
  ASSERT_EQ(Widen(Narrow(shortName)), std::wstring(shortName)) << "the volume gives no short names";
  Open(FDir + "\\" + ExtractFileName(Narrow(shortName)));
  Form->ExtractButtonClick(nullptr);
  Application->ProcessMessages();
  TExtractForm* d = Form->ExtractForm;
  ASSERT_TRUE(d && d->Visible());
  EXPECT_EQ(d->Destination->TextUtf8(), AnsiToUtf8(FDir) + "\\\xD0\xB0\xD1\x80\xD1\x85\xD0\xB8\xD0\xB2");
  {
    TBoxes boxes(mrOk);
    UiDriver::Click(d->AllFilesButt);
    UiDriver::Click(d->ExtractButt);
    Application->ProcessMessages();
    EXPECT_TRUE(boxes.Texts.empty()) << boxes.All();
  }
  ASSERT_EQ(RunPeer("cd '" + FHost + "' && find '\xD0\xB0\xD1\x80\xD1\x85\xD0\xB8\xD0\xB2' -type f | LC_ALL=C sort", &out), 0);
  EXPECT_EQ(out, "\xD0\xB0\xD1\x80\xD1\x85\xD0\xB8\xD0\xB2/d/y.txt\n\xD0\xB0\xD1\x80\xD1\x85\xD0\xB8\xD0\xB2/x.txt\n");
  Form->CloseArchiveClick(nullptr);
}

namespace {

// "восемь" and "обрез" in UTF-8.
const std::string Vosem = "\xD0\xB2\xD0\xBE\xD1\x81\xD0\xB5\xD0\xBC\xD1\x8C";
const std::string Obrez = "\xD0\xBE\xD0\xB1\xD1\x80\xD0\xB5\xD0\xB7";

// A .tgz cut inside the data of its last entry, both named beyond ANSI and
// opened by the archive's short name: the warning and the Test log name the
// .tgz the user opened by its real name (not its short name, nor the TAR
// it was unpacked to) and the entry by its own characters.
TEST_F(EntryNamesTest, ACutTgzIsWarnedOfAndTestedUnderItsRealNames) {
  const std::string tgz = Obrez + ".tgz", last = "h8-" + Vosem + ".bin";
  ASSERT_EQ(RunPeer("cd '" + FHost + "' && python3 - <<'EOF'\n" R"PY(import io, random, tarfile
random.seed(9)
buf = io.BytesIO()
with tarfile.open(fileobj=buf, mode='w', format=tarfile.PAX_FORMAT, encoding='utf-8') as t:
    for i, size in enumerate([20000] * 7 + [60000]):
        name = 'h%d.bin' % (i + 1) if i < 7 else 'h8-\u0432\u043e\u0441\u0435\u043c\u044c.bin'
        info = tarfile.TarInfo(name)
        info.size = size
        t.addfile(info, io.BytesIO(random.randbytes(size)))
open('whole.tar', 'wb').write(buf.getvalue())
)PY" "EOF\ngzip -c whole.tar > whole.tgz && s=$(stat -c %s whole.tgz) && head -c $((s * 8 / 10)) whole.tgz > '" + tgz + "'"),
            0);
  const std::string shortName = ShortNameIn(tgz);
  ASSERT_FALSE(shortName.empty()) << "the volume gives no short names";
  const std::string real = AnsiToUtf8(FDir) + "\\" + tgz;
  {
    TBoxes boxes(mrOk);
    Open(shortName);
    ASSERT_EQ(boxes.Shown.size(), 1u) << boxes.All();
    EXPECT_EQ(boxes.Shown[0], real + "\r\rUnexpected end of file: the archive ends inside the data of " + last +
                                  ".\rThe list shows the entries that could be read.");
  }
  // The title names it as the box does, not by its short name.
  EXPECT_EQ(Title(), "Quillon 2000 - " + tgz);
  EXPECT_EQ(TitleDrawn(), "Quillon 2000 - " + tgz);
  {
    TBoxes boxes(mrOk);
    Form->TestClick(nullptr);
    Application->ProcessMessages();
    const std::string log = LogShown();
    EXPECT_NE(log.find(" Testing archive: " + tgz + " -- "), std::string::npos) << log;
    EXPECT_NE(log.find("Testing file: " + last + "\r\n"), std::string::npos) << log;
    EXPECT_NE(log.find(" error(s) found in the archive: " + tgz + "\r\n"), std::string::npos) << log;
    EXPECT_EQ(log.find(".tar"), std::string::npos) << log;
    EXPECT_EQ(log.find("__"), std::string::npos) << log;
    EXPECT_EQ(log.find(ExtractFileName(shortName)), std::string::npos) << log;
    MsgForm()->Close();
    Application->ProcessMessages();
  }
  Form->CloseArchiveClick(nullptr);
}

// An ARJ cut inside the data of its last entry, whose name is stored in the
// OEM code page with characters ANSI lacks ("h8-╗╔.bin"): the warning names
// that entry as the list shows it, not as its ANSI form with them lost.
TEST_F(EntryNamesTest, ACutArjIsWarnedOfByTheNameTheListShows) {
  if (!HavePeer("arj")) GTEST_SKIP() << "arj not installed";
  const std::string last = "h8-\xE2\x95\x97\xE2\x95\x94.bin";
  ASSERT_EQ(RunPeer("cd '" + FHost + "' && mkdir arjsrc && cd arjsrc && head -c 20000 /dev/urandom > a.bin && "
                    "head -c 60000 /dev/urandom > \"$(printf 'h8-\\273\\311.bin')\" && "
                    "arj a -y ../whole.arj a.bin h8-* >/dev/null && cd .. && s=$(stat -c %s whole.arj) && "
                    "head -c $((s * 8 / 10)) whole.arj > cut.arj"),
            0);
  TBoxes boxes(mrOk);
  Open(FDir + "\\cut.arj");
  EXPECT_GE(RowShowing(last), 0);
  ASSERT_EQ(boxes.Shown.size(), 1u) << boxes.All();
  EXPECT_EQ(boxes.Shown[0], AnsiToUtf8(FDir) + "\\cut.arj\r\rUnexpected end of file: the archive ends inside the data of " +
                                last + ".\rThe list shows the entries that could be read.");
  Form->CloseArchiveClick(nullptr);
}

// The Zip component refuses to rename one of two entries of one name
// ("a╗.txt" twice): its refusal names that entry in its own characters.
TEST_F(EntryNamesTest, TheZipComponentsRefusalNamesTheEntryAsTheListShowsIt) {
  const std::string name = "a\xE2\x95\x97.txt";
  ASSERT_EQ(RunPeer("cd '" + FHost + "' && python3 -W ignore - <<'EOF'\n" R"PY(import zipfile
with zipfile.ZipFile('twice.zip', 'w') as z:
    z.writestr('a\u2557.txt', b'one')
    z.writestr('a\u2557.txt', b'two')
)PY" "EOF"),
            0);
  Open(FDir + "\\twice.zip");
  const int row = RowShowing(name);
  ASSERT_GE(row, 0);
  {
    TBoxes boxes(mrOk);
    EXPECT_FALSE(Form->RenameEntryTo(row, "b.txt"));
    ASSERT_EQ(boxes.Shown.size(), 1u) << boxes.All();
    EXPECT_EQ(boxes.Shown[0], "Error 11052 occurred renaming the Zip entries:\rError - more than one entry has this "
                              "name, the one to rename is not known; nothing was renamed: " + name);
  }
  std::string names;
  ASSERT_EQ(RunPeer("cd '" + FHost + "' && unzip -Z1 twice.zip", &names), 0);
  EXPECT_EQ(names, name + "\n" + name + "\n");
  Form->CloseArchiveClick(nullptr);
}

// The converter opened on "архив.zip" (which the window holds by its short
// name) proposes that file and "архив.BH" beside it, converts into the file
// of that name, and its log names the archive and the entry "тест.txt" in
// their own characters.
TEST_F(EntryNamesTest, TheConverterProposesTheArchiveByItsRealName) {
  const std::string arxiv = "\xD0\xB0\xD1\x80\xD1\x85\xD0\xB8\xD0\xB2";
  const std::string test = "\xD1\x82\xD0\xB5\xD1\x81\xD1\x82.txt";
  ASSERT_EQ(RunPeer("cd '" + FHost + "' && python3 - <<'EOF'\n" R"PY(import zipfile
with zipfile.ZipFile('\u0430\u0440\u0445\u0438\u0432.zip', 'w') as z:
    z.writestr('d.txt', b'data')
    z.writestr('\u0442\u0435\u0441\u0442.txt', b'test')
)PY" "EOF"),
            0);
  const std::string shortName = ShortNameIn(arxiv + ".zip");
  ASSERT_FALSE(shortName.empty()) << "the volume gives no short names";
  Open(shortName);
  const std::string folder = AnsiToUtf8(FDir) + "\\";
  {
    TARCConvForm d(nullptr);
    d.Show();
    Application->ProcessMessages();
    EXPECT_EQ(d.Edit1->TextUtf8(), folder + arxiv + ".zip");
    EXPECT_EQ(d.Edit2->TextUtf8(), folder + arxiv + ".BH");
    UiDriver::SetValue(d.RadioGroup1, "3");
    EXPECT_EQ(d.Edit2->TextUtf8(), folder + arxiv + "_1.ZIP");
    UiDriver::SetValue(d.RadioGroup1, "4");
    // The output keeps the name it has, with the type's extension.
    EXPECT_EQ(d.Edit2->TextUtf8(), folder + arxiv + "_1.TAR");
    TBoxes boxes(mrOk);
    UiDriver::Click(d.btnOK);
    Application->ProcessMessages();
    EXPECT_TRUE(d.Converted()) << boxes.All();
    EXPECT_EQ(boxes.Texts, std::vector<std::string>{"Archive successfully converted."});
    std::string log;
    const HWND list = d.ListBox1->Handle();
    for (int i = 0, n = int(SendMessageW(list, LB_GETCOUNT, 0, 0)); i < n; ++i) {
      std::wstring line(size_t(SendMessageW(list, LB_GETTEXTLEN, WPARAM(i), 0)) + 1, L'\0');
      SendMessageW(list, LB_GETTEXT, WPARAM(i), LPARAM(line.data()));
      log += NarrowUtf8(line.c_str()) + "\n";
    }
    for (const std::string& line : {"ArchiveFile: " + folder + arxiv + ".zip", "\\" + test,
                                    "Compressing: " + test, "New Archive --> " + folder + arxiv + "_1.TAR"})
      EXPECT_NE(log.find(line + "\n"), std::string::npos) << line << " in\n" << log;
    EXPECT_EQ(log.find("#U"), std::string::npos) << log;
  }
  std::string out;
  ASSERT_EQ(RunPeer("cd '" + FHost + "' && ls | LC_ALL=C sort && tar xOf '" + arxiv + "_1.TAR' '" + test + "'", &out),
            0);
  EXPECT_EQ(out, arxiv + ".zip\n" + arxiv + "_1.TAR\ntest");
  Form->CloseArchiveClick(nullptr);
}

// Test through the Zip component names each entry it fails by its real
// characters: "тест.txt" (UTF-8) with a bad CRC, a folder "папка\" that
// holds data, and of the DOS look-alikes the damaged "a╔.txt", never the
// sound "a+.txt" whose ANSI form it shares.
TEST_F(EntryNamesTest, TheComponentsTestLogNamesEachEntryItFails) {
  const std::string test = "\xD1\x82\xD0\xB5\xD1\x81\xD1\x82.txt";
  const std::string folder = "\xD0\xBF\xD0\xB0\xD0\xBF\xD0\xBA\xD0\xB0\\";
  ASSERT_EQ(RunPeer("cd '" + FHost + "' && python3 - <<'EOF'\n" + std::string(OemLookAlikes) + R"PY(
d = bytearray(open('o.zip', 'rb').read())
d[d.find(b'double')] ^= 0x20
open('o.zip', 'wb').write(d)
z = zipfile.ZipFile('u.zip', 'w')
z.writestr('\u0442\u0435\u0441\u0442.txt', b'test')
z.writestr('ok.txt', b'ok')
z.writestr(zipfile.ZipInfo('\u043f\u0430\u043f\u043a\u0430/'), b'x' * 84)
z.close()
d = bytearray(open('u.zip', 'rb').read())
d[d.find(b'test')] ^= 0x20
open('u.zip', 'wb').write(d)
)PY" "EOF\nunzip -t o.zip >/dev/null; [ $? -ne 0 ] && { unzip -t u.zip >/dev/null; [ $? -ne 0 ]; }"),
            0);
  const std::string bad = "Bad entry (a folder entry that holds data): " + folder;
  {
    TBoxes boxes(mrOk);
    Open(FDir + "\\u.zip");
    EXPECT_TRUE(boxes.Showed("not listed: \"" + folder + "\"")) << boxes.All();
    const std::string log = TestLog();
    EXPECT_NE(log.find("File fails CRC check: " + test + "\r\n"), std::string::npos) << log;
    EXPECT_NE(log.find(bad + "\r\n"), std::string::npos) << log;
    EXPECT_TRUE(boxes.Showed("Error Msg: " + bad)) << boxes.All();
    EXPECT_NE(log.find(" Warning: 2 error(s) found in the archive: u.zip"), std::string::npos) << log;
    EXPECT_EQ(log.find("__"), std::string::npos) << log;
    Form->CloseArchiveClick(nullptr);
  }
  Open(FDir + "\\o.zip");
  TBoxes boxes(mrOk);
  const std::string log = TestLog();
  EXPECT_NE(log.find("File fails CRC check: a\xE2\x95\x94.txt\r\n"), std::string::npos) << log;
  EXPECT_EQ(log.find("a+.txt"), std::string::npos) << log;
  EXPECT_EQ(log.find("a\xE2\x95\x97.txt"), std::string::npos) << log;
  EXPECT_NE(log.find(" Warning: 1 error(s) found in the archive: o.zip"), std::string::npos) << log;
  EXPECT_TRUE(boxes.Texts.empty()) << boxes.All();
  Form->CloseArchiveClick(nullptr);
}

// Names that hold text of the "#U" spelling are names like any other:
// "#U0442.txt" beside "т.txt", and "invoice#U202Efdp.exe", are shown as
// stored in the overwrite question, the Test log (through the Zip component
// and the library's tester), the list and the title, never as the
// character the text spells (a right-to-left override would make the last
// one read "invoiceexe.pdf"). The list and title show names lower-cased,
// as the list's setting has it.
TEST_F(EntryNamesTest, ANameHoldingTheSpellingsTextIsShownAsItself) {
  const std::string spelt = "#U0442.txt", real = "\xD1\x82.txt", exe = "invoice#U202Efdp.exe";
  const std::string override = "\xE2\x80\xAE";
  ASSERT_EQ(RunPeer("cd '" + FHost + "' && python3 - <<'EOF'\n" R"PY(import io, tarfile, zipfile
with zipfile.ZipFile('#U0442.zip', 'w') as z:
    z.writestr('#U0442.txt', b'data-one')
    z.writestr('\u0442.txt', b'data-two')
    z.writestr('invoice#U202Efdp.exe', b'data-three')
open('dmg.zip', 'wb').write(open('#U0442.zip', 'rb').read().replace(b'data-', b'Data-'))
with tarfile.open('#U0442.tar', 'w', format=tarfile.PAX_FORMAT) as t:
    for name, data in [('#U0442.txt', b'one'), ('\u0442.txt', b'two')]:
        info = tarfile.TarInfo(name)
        info.size = len(data)
        t.addfile(info, io.BytesIO(data))
)PY" "EOF\nmkdir out && printf old1 > out/'#U0442.txt' && printf old2 > out/'invoice#U202Efdp.exe'"),
            0);
  Open(FDir + "\\#U0442.zip");
  EXPECT_EQ(Shown(), (std::vector<std::string>{"#u0442.txt", "invoice#u202efdp.exe", real}));
  EXPECT_EQ(Title(), "Quillon 2000 - #u0442.zip");
  EXPECT_EQ(TitleDrawn(), "Quillon 2000 - #u0442.zip");
  {
    TBoxes boxes(mrNo);
    ExtractAllTo(Form.get(), FDir + "\\out");
    ASSERT_EQ(boxes.Shown.size(), 2u) << boxes.All();
    const std::string folder = AnsiToUtf8(FDir) + "\\out\\";
    for (const std::string& name : {spelt, exe})
      EXPECT_EQ(std::count_if(boxes.Shown.begin(), boxes.Shown.end(),
                              [&](const std::string& t) {
                                const size_t with = t.find("With file:");
                                return with != std::string::npos &&
                                       t.find("Replace file:  " + folder + name + "\r") < with &&
                                       t.find(" " + name + "\r", with) != std::string::npos;
                              }),
                1)
          << name << " in " << boxes.All();
    for (const std::string& shown : boxes.Shown) {
      EXPECT_EQ(shown.find(real), std::string::npos) << shown;
      EXPECT_EQ(shown.find(override), std::string::npos) << shown;
    }
  }
  std::string files;
  ASSERT_EQ(RunPeer("cd '" + FHost + "/out' && cat '#U0442.txt' 'invoice#U202Efdp.exe' '" + real + "'", &files), 0);
  EXPECT_EQ(files, "old1old2data-two");
  Form->CloseArchiveClick(nullptr);

  Open(FDir + "\\dmg.zip");
  {
    TBoxes boxes(mrOk);
    const std::string log = TestLog();
    for (const std::string& name : {spelt, real, exe})
      EXPECT_NE(log.find("File fails CRC check: " + name + "\r\n"), std::string::npos) << name << " in\n" << log;
    EXPECT_EQ(log.find(real), log.rfind(real)) << log;
    EXPECT_EQ(log.find(override), std::string::npos) << log;
    EXPECT_NE(log.find(" Warning: 3 error(s) found in the archive: dmg.zip"), std::string::npos) << log;
  }
  Form->CloseArchiveClick(nullptr);

  Open(FDir + "\\#U0442.tar");
  EXPECT_EQ(Title(), "Quillon 2000 - #u0442.tar");
  const std::string log = TestLog();
  EXPECT_NE(log.find(" Testing archive: #U0442.tar -- "), std::string::npos) << log;
  for (const std::string& name : {spelt, real})
    EXPECT_NE(log.find("Testing file: " + name + "\r\n"), std::string::npos) << name << " in\n" << log;
  EXPECT_EQ(log.find(real), log.rfind(real)) << log;
  EXPECT_NE(log.find(" There were no errors in the archive: #U0442.tar"), std::string::npos) << log;
  {
    // Extract's log names each file written as itself, the library's path
    // as the component's.
    TBoxes boxes(mrOk);
    ExtractAllTo(Form.get(), FDir + "\\tout");
    const std::string drawn = LogShown();
    const std::string folder = AnsiToUtf8(FDir) + "\\tout\\";
    for (const std::string& name : {spelt, real}) {
      const std::string line = "Extracting: " + folder + name + "\r\n";
      const size_t at = drawn.find(line);
      EXPECT_NE(at, std::string::npos) << name << " in\n" << drawn;
      EXPECT_EQ(drawn.find(line, at + 1), std::string::npos) << name << " twice in\n" << drawn;
    }
    EXPECT_EQ(boxes.All(), "");
    MsgForm()->Close();
    Application->ProcessMessages();
  }
  Form->CloseArchiveClick(nullptr);
}

}  // namespace

namespace {

// The Zip component's password window (its class and its label's and
// edit's ids).
constexpr const char* PasswordDlgClass = "TPasswordDlg";
constexpr int PasswordDlgLabelId = 101, PasswordDlgEditId = 100;

// The "-e" job (Explorer's "Extract to <name>\") on "#U0442.tgz", cut in
// its last entry, and on "#U0442.zip" with a damaged entry, each into a
// folder whose letters ANSI lacks ("распаковка"), given as the shell gives
// it: the job makes that folder and writes the whole entries into it, and
// its closing box names the archive as itself and is drawn whole inside
// the box.
TEST_F(EntryNamesTest, TheExtractJobNamesItsArchiveAndWritesIntoItsRealFolder) {
  const std::string unpack = "\xD1\x80\xD0\xB0\xD1\x81\xD0\xBF\xD0\xB0\xD0\xBA\xD0\xBE\xD0\xB2\xD0\xBA\xD0\xB0";
  ASSERT_EQ(RunPeer("cd '" + FHost + "' && mkdir src && cd src && echo whole > a.txt && head -c 200000 /dev/urandom > "
                    "b.bin && tar cf - a.txt b.bin | gzip -c > ../full.tgz && head -c 100000 ../full.tgz > "
                    "'../#U0442.tgz' && python3 - <<'EOF'\n" R"PY(import zipfile
with zipfile.ZipFile('../#U0442.zip', 'w') as z:
    z.writestr('a.txt', b'whole\n')
    z.writestr('b.txt', b'data-two')
d = open('../#U0442.zip', 'rb').read()
open('../#U0442.zip', 'wb').write(d.replace(b'data-two', b'Data-two'))
)PY" "EOF"),
            0);
  for (const std::string archive : {"#U0442.tgz", "#U0442.zip"}) {
    SCOPED_TRACE(archive);
    const std::string folder = unpack + (archive.back() == 'z' ? "1" : "2");
    const std::vector<std::wstring> args = {L"-e", WidenUtf8(AnsiToUtf8(FDir) + "\\" + archive),
                                            WidenUtf8(AnsiToUtf8(FDir) + "\\" + folder)};
    JobRealParams = FullStartArguments(args);
    std::vector<std::string> drawn;
    bool inside = true;
    UiDriver::TModalAnswerer answer;
    for (int i = 0; i < 4; ++i)
      answer.Then([&](HWND, TCustomForm* F) {
        auto* message = F ? dynamic_cast<TLabel*>(UiDriver::FindComponent(F, "Message")) : nullptr;
        if (!message) return false;
        drawn.push_back(MessageDialogText(F));
        // Every line as the label draws it, within the label, and the label
        // within the box.
        const std::wstring text = WidenUtf8(drawn.back());
        HDC dc = GetDC(HWND(F->Handle()));
        HGDIOBJ old = SelectObject(dc, message->Font()->Handle());
        RECT r{0, 0, message->Width(), 0};
        DrawTextW(dc, text.c_str(), int(text.size()), &r, DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX);
        SelectObject(dc, old);
        ReleaseDC(HWND(F->Handle()), dc);
        if (r.right > message->Width() || r.bottom > message->Height() ||
            message->Left() + message->Width() > F->ClientWidth())
          inside = false;
        F->SetModalResult(mrOk);
        return true;
      });
    ArchiveName.clear();
    EXPECT_EQ(RunCommandLineJob(Form.get(), StartArguments(args)), 1);
    Application->ProcessMessages();
    if (LnEForm) LnEForm->Hide();
    ArchiveName.clear();
    Form->SetEnabled(true);
    JobRealParams.clear();
    std::string all;
    for (const std::string& t : drawn) all += t + "|";
    EXPECT_TRUE(inside) << all;
    const std::string named = AnsiToUtf8(FDir) + "\\" + archive;
    EXPECT_TRUE(std::any_of(drawn.begin(), drawn.end(),
                            [&](const std::string& t) { return t.find(named) != std::string::npos; }))
        << all;
    for (const std::string& t : drawn) EXPECT_EQ(t.find("\\\xD1\x82."), std::string::npos) << t;
    std::string out;
    EXPECT_EQ(RunPeer("cat '" + FHost + "/" + folder + "/a.txt'", &out), 0);
    EXPECT_EQ(out, "whole\n");
  }
}

// Every box and password prompt of one run, as drawn (UTF-8), answered by
// rule: a prompt naming Refuse is cancelled, any other gets a wrong
// password; a box gets Reply.
struct TDrawnAnswers {
  explicit TDrawnAnswers(int Reply, std::string Refuse = {}) {
    Answer.Then(
        [this, Reply, Refuse](HWND, TCustomForm* F) {
          HWND dlg = FindWindowA(PasswordDlgClass, nullptr);
          if (dlg && IsWindowVisible(dlg)) {
            wchar_t label[300] = {};
            GetWindowTextW(GetDlgItem(dlg, PasswordDlgLabelId), label, 300);
            Prompts.push_back(NarrowUtf8(label));
            const bool refuse = !Refuse.empty() && Prompts.back().find(Refuse) != std::string::npos;
            if (!refuse) SetWindowTextA(GetDlgItem(dlg, PasswordDlgEditId), "wrong");
            SendMessageA(dlg, WM_COMMAND, refuse ? IDCANCEL : IDOK, 0);
          } else if (F && F->Visible() && UiDriver::FindComponent(F, "Message")) {
            Boxes.push_back(MessageDialogText(F));
            F->SetModalResult(Reply);
          }
          return false;
        },
        false);
  }
  std::string All() const {
    std::string all;
    for (const auto& t : Prompts) all += "prompt: " + t + "|";
    for (const auto& t : Boxes) all += "box: " + t + "|";
    return all;
  }
  UiDriver::TModalAnswerer Answer;
  std::vector<std::string> Prompts, Boxes;
};

// The one destructive question names the file it deletes: "удалить.zip",
// which the window opened by its short name, and "#U0442.zip", whose name
// holds the spelling's text, each as the title shows it.
TEST_F(EntryNamesTest, DeleteArchiveAsksAboutTheFileItDeletes) {
  const std::string udalit = "\xD1\x83\xD0\xB4\xD0\xB0\xD0\xBB\xD0\xB8\xD1\x82\xD1\x8C.zip";
  ASSERT_EQ(RunPeer("cd '" + FHost + "' && echo a > a.txt && zip -q '" + udalit + "' a.txt && zip -q '#U0442.zip' a.txt"),
            0);
  const std::string shortName = ShortNameIn(udalit);
  ASSERT_FALSE(shortName.empty()) << "the volume gives no short names";
  const struct {
    std::string Opened, Real;
  } Cases[] = {{shortName, udalit}, {FDir + "\\#U0442.zip", "#U0442.zip"}};
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Real);
    Open(C.Opened);
    const std::string question =
        "Are you sure you want TO delete the entire archive " + AnsiToUtf8(FDir) + "\\" + C.Real + "?";
    {
      TBoxes boxes(mrNo);
      Form->DeleteArchiveClick(nullptr);
      EXPECT_EQ(boxes.Shown, std::vector<std::string>{question});
    }
    EXPECT_EQ(RunPeer("test -f '" + FHost + "/" + C.Real + "'"), 0);
    {
      TBoxes boxes(mrYes);
      Form->DeleteArchiveClick(nullptr);
      EXPECT_EQ(boxes.Shown, std::vector<std::string>{question});
    }
    EXPECT_NE(RunPeer("test -e '" + FHost + "/" + C.Real + "'"), 0);
    EXPECT_EQ(RunPeer("test -f '" + FHost + "/a.txt'"), 0);
  }
}

// The Zip component's password prompt and its skipped box name "секрет.txt"
// (Info-ZIP's Unicode name) and "#U0442.txt" as the list shows them; a
// prompt cancelled is told as the user's skip, not as a wrong password.
TEST_F(EntryNamesTest, PasswordPromptsAndSkippedBoxesNameTheEntry) {
  const std::string secret = "\xD1\x81\xD0\xB5\xD0\xBA\xD1\x80\xD0\xB5\xD1\x82.txt", spelt = "#U0442.txt";
  // Info-ZIP stores the names' bytes as given; the UTF-8 flag (bit 11) is
  // set as a zip of a UTF-8 locale sets it.
  ASSERT_EQ(RunPeer("cd '" + FHost + "' && mkdir src && cd src && printf one > '" + secret + "' && printf two > '" +
                    spelt + "' && zip -q -P secret ../p.zip '" + secret + "' '" + spelt +
                    "' && cd .. && python3 - <<'EOF'\n" R"PY(import struct, zipfile
d = bytearray(open('p.zip', 'rb').read())
z = zipfile.ZipFile('p.zip')
at = z.start_dir
for i in z.infolist():
    d[i.header_offset + 7] |= 0x08
    d[at + 9] |= 0x08
    n, e, c = struct.unpack('<HHH', d[at + 28:at + 34])
    at += 46 + n + e + c
open('p.zip', 'wb').write(d)
)PY" "EOF"),
            0);
  Open(FDir + "\\p.zip");
  // An enciphered entry's row marks it with "+".
  EXPECT_GE(RowShowing(secret + "+"), 0);
  {
    TDrawnAnswers answers(mrOk, secret);
    ExtractAllTo(Form.get(), FDir + "\\out");
    ASSERT_FALSE(answers.Prompts.empty()) << answers.All();
    EXPECT_EQ(answers.Prompts.front(), "Enter password for " + secret + ":") << answers.All();
    EXPECT_EQ(std::count(answers.Prompts.begin(), answers.Prompts.end(), "Enter password for " + spelt + ":") +
                  std::count(answers.Prompts.begin(), answers.Prompts.end(),
                             "Wrong password, please re-enter for " + spelt + ": "),
              int(answers.Prompts.size()) - 1)
        << answers.All();
    for (const std::string& box : {"File \"" + secret + "\" is skipped because\rno password was given for it.",
                                   "File \"" + spelt + "\" is skipped because\rentered password for this file is "
                                                       "incorrect."})
      EXPECT_EQ(std::count(answers.Boxes.begin(), answers.Boxes.end(), box), 1) << box << " in " << answers.All();
    for (const std::string& t : answers.Boxes) EXPECT_EQ(t.find("\"\xD1\x82.txt"), std::string::npos) << t;
  }
  EXPECT_NE(RunPeer("test -e '" + FHost + "/out/" + secret + "' || test -e '" + FHost + "/out/" + spelt + "'"), 0);
  Form->CloseArchiveClick(nullptr);
}

// The CRC question of an extraction through the Zip component names the
// damaged entry as the list does ("a╔.txt", never its sound ANSI twin
// "a+.txt"; "#U0442.txt" and "invoice#U202Efdp.exe" as themselves). Yes
// skips it: the log and the closing box say it was not extracted. No keeps
// it: the file is there, and the log and box say it was written and fails
// its CRC check; neither speaks of a file kept from before.
TEST_F(EntryNamesTest, TheZipCrcQuestionAndItsOutcomeNameTheDamagedEntry) {
  const std::string twin = "a\xE2\x95\x94.txt", exe = "invoice#U202Efdp.exe";
  ASSERT_EQ(RunPeer("cd '" + FHost + "' && python3 - <<'EOF'\n" + std::string(OemLookAlikes) + R"PY(
d = bytearray(open('o.zip', 'rb').read())
d[d.find(b'double')] ^= 0x20
open('o.zip', 'wb').write(d)
with zipfile.ZipFile('s.zip', 'w') as z:
    z.writestr('#U0442.txt', b'data-one')
    z.writestr('\u0442.txt', b'good-two')
    z.writestr('invoice#U202Efdp.exe', b'data-three')
d = open('s.zip', 'rb').read()
open('s.zip', 'wb').write(d.replace(b'data-', b'Data-'))
)PY" "EOF"),
            0);
  const struct {
    std::string Archive;
    std::vector<std::string> Damaged, Sound;
  } Cases[] = {{"o.zip", {twin}, {"a+.txt", "a\xE2\x95\x97.txt"}},
               {"s.zip", {"#U0442.txt", exe}, {"\xD1\x82.txt"}}};
  for (const auto& C : Cases)
    for (const int reply : {mrYes, mrNo}) {
      SCOPED_TRACE(C.Archive + (reply == mrYes ? " skipped" : " kept"));
      Open(FDir + "\\" + C.Archive);
      const std::string out = reply == mrYes ? "skip" : "keep";
      TDrawnAnswers answers(reply);
      ExtractAllTo(Form.get(), FDir + "\\" + out);
      const std::string log = LogShown();
      MsgForm()->Close();
      Application->ProcessMessages();
      ASSERT_EQ(answers.Boxes.size(), C.Damaged.size() + 1) << answers.All();
      for (size_t i = 0; i < C.Damaged.size(); ++i) {
        const std::string& name = C.Damaged[i];
        EXPECT_EQ(std::count(answers.Boxes.begin(), answers.Boxes.end(),
                             "There is CRC error on file: " + name + "\r\rDo you want to skip this file?"),
                  1)
            << answers.All();
        const std::string line = reply == mrYes ? name + ": not extracted -- CRC error\r\n"
                                                : name + ": extracted, but it fails its CRC check\r\n";
        EXPECT_NE(log.find(line), std::string::npos) << line << " in\n" << log;
        EXPECT_EQ(RunPeer("test -f '" + FHost + "/" + out + "/" + name + "'"), reply == mrYes ? 1 : 0) << name;
      }
      for (const std::string& name : C.Sound) EXPECT_EQ(RunPeer("test -f '" + FHost + "/" + out + "/" + name + "'"), 0);
      EXPECT_EQ(log.find("kept as it was"), std::string::npos) << log;
      const std::string& closing = answers.Boxes.back();
      if (reply == mrYes) {
        EXPECT_EQ(closing, std::to_string(C.Damaged.size()) +
                               " file(s) could not be extracted.\rSee View Last Output for the reasons.");
      } else {
        std::string kept = C.Damaged.size() == 1 ? C.Damaged[0] + " was extracted, but it fails its CRC check."
                                                 : std::to_string(C.Damaged.size()) +
                                                       " files were extracted, but they fail their CRC check:";
        EXPECT_EQ(closing.find(kept), 0u) << closing;
        EXPECT_EQ(closing.find("could not be extracted"), std::string::npos) << closing;
      }
      for (const std::string& t : answers.Boxes) {
        EXPECT_EQ(t.find("\xE2\x80\xAE"), std::string::npos) << t;
        if (C.Archive == "o.zip") {
          EXPECT_EQ(t.find("a+.txt"), std::string::npos) << t;
        }
      }
      Form->CloseArchiveClick(nullptr);
    }
}

// Open on an entry that does not come out ("тест.txt", damaged) says so by
// the name the list shows.
TEST_F(EntryNamesTest, OpenEntryNamesTheEntryThatDidNotComeOut) {
  const std::string test = "\xD1\x82\xD0\xB5\xD1\x81\xD1\x82.txt";
  ASSERT_EQ(RunPeer("cd '" + FHost + "' && python3 - <<'EOF'\n" R"PY(import zipfile
with zipfile.ZipFile('u.zip', 'w') as z:
    z.writestr('\u0442\u0435\u0441\u0442.txt', b'test-data')
d = open('u.zip', 'rb').read()
open('u.zip', 'wb').write(d.replace(b'test-data', b'Test-data'))
)PY" "EOF"),
            0);
  Open(FDir + "\\u.zip");
  const int row = RowShowing(test);
  ASSERT_GE(row, 0);
  TBoxes boxes(mrOk);
  Form->OpenFileEntry(FileTable[size_t(row)]);
  Application->ProcessMessages();
  EXPECT_EQ(boxes.Shown, std::vector<std::string>{test + " could not be extracted.\rSee View Last Output for the reason."});
  Form->CloseArchiveClick(nullptr);
}


// A cabinet damaged in "#U0444.txt" holds, after it, "#U0442.txt" and
// "тест.txt", which the library never reaches: the log names each of them,
// the file it stopped at and the cabinet "#U0442.cab" as the list shows
// them, never as "т.txt" or "____.txt".
TEST_F(EntryNamesTest, TheFilesACabinetNeverReachedAreNamedAsTheListShowsThem) {
  if (!HavePeer("gcab")) GTEST_SKIP() << "no gcab";
  const std::string test = "\xD1\x82\xD0\xB5\xD1\x81\xD1\x82.txt";
  ASSERT_EQ(RunPeer("cd '" + FHost + "' && mkdir cab && cd cab && seq 1 300 > t1.txt && seq 1 30000 > '#U0444.txt' && "
                    "echo one > '#U0442.txt' && echo two > '" + test + "' && gcab -c -n '../#U0442.cab' t1.txt "
                    "'#U0444.txt' '#U0442.txt' '" + test + "' && cd .. && python3 -c \""
                    "d = bytearray(open('#U0442.cab', 'rb').read())\n"
                    "d[d.index(b'\\n25000\\n') + 2] ^= 0x01\n"
                    "open('#U0442.cab', 'wb').write(d)\""),
            0);
  Open(FDir + "\\#U0442.cab");
  TBoxes boxes(mrOk);
  ExtractAllTo(Form.get(), FDir + "\\out");
  const std::string log = LogShown();
  MsgForm()->Close();
  Application->ProcessMessages();
  SCOPED_TRACE(log);
  EXPECT_EQ(boxes.All(), "Some files could not be extracted (3 error(s)).\rSee View Last Output for the reasons.|");
  EXPECT_NE(log.find("Extracting: " + AnsiToUtf8(FDir) + "\\out\\#U0444.txt\r\n"), std::string::npos);
  for (const std::string& name : {std::string("#U0442.txt"), test}) {
    const size_t at = log.find("\r\n" + name + ": ");
    ASSERT_NE(at, std::string::npos) << name;
    const std::string line = log.substr(at + 2, log.find("\r\n", at + 2) - at - 2);
    EXPECT_NE(line.find(": the cabinet library stopped before this file, at #U0444.txt"), std::string::npos) << line;
  }
  EXPECT_NE(log.find(" Warning: 3 error(s) in the extraction from #U0442.cab"), std::string::npos);
  EXPECT_EQ(log.find("\r\n\xD1\x82.txt"), std::string::npos);
  EXPECT_EQ(log.find("\xD1\x84.txt"), std::string::npos);
  EXPECT_EQ(log.find("__"), std::string::npos);
  Form->CloseArchiveClick(nullptr);
}

// The converter's boxes name the archives as the user gave them, also where
// it takes them by an ANSI form that lost characters or by a short name:
// the overwrite question for a target "#U0442.ZIP" or "тест.ZIP" that
// stands already, and the refusal of a source given as its own target.
TEST_F(EntryNamesTest, TheConvertersBoxesNameTheArchivesAsGiven) {
  const std::string test = "\xD1\x82\xD0\xB5\xD1\x81\xD1\x82";
  ASSERT_EQ(RunPeer("cd '" + FHost + "' && echo a > a.txt && zip -q src.zip a.txt && for n in '#U0442' '" + test +
                    "'; do cp src.zip \"$n.zip\" && printf old > \"$n.ZIP.old\"; done"),
            0);
  const std::string folder = AnsiToUtf8(FDir) + "\\";
  for (const std::string& name : {std::string("#U0442"), test}) {
    SCOPED_TRACE(name);
    {
      // A target that stands already: the question names it, No keeps it.
      ASSERT_EQ(RunPeer("cd '" + FHost + "' && mkdir -p t && cp '" + name + ".ZIP.old' 't/" + name + ".ZIP'"), 0);
      TARCConvForm d(nullptr);
      d.Show();
      Application->ProcessMessages();
      d.Edit1->SetTextUtf8(folder + "src.zip");
      UiDriver::SetValue(d.RadioGroup1, "3");
      d.Edit2->SetTextUtf8(folder + "t\\" + name + ".ZIP");
      TBoxes boxes(mrNo);
      UiDriver::Click(d.btnOK);
      Application->ProcessMessages();
      EXPECT_EQ(boxes.Shown, std::vector<std::string>{"Filename: " + folder + "t\\" + name +
                                                       ".ZIP\r\rFile already exists, overwrite?"});
      EXPECT_FALSE(d.Converted());
      std::string kept;
      EXPECT_EQ(RunPeer("cat '" + FHost + "/t/" + name + ".ZIP'", &kept), 0);
      EXPECT_EQ(kept, "old");
      d.Close();
    }
    {
      // The source as its own target is refused, named as given.
      TARCConvForm d(nullptr);
      d.Show();
      Application->ProcessMessages();
      d.Edit1->SetTextUtf8(folder + name + ".zip");
      UiDriver::SetValue(d.RadioGroup1, "3");
      d.Edit2->SetTextUtf8(folder + name + ".zip");
      TBoxes boxes(mrOk);
      UiDriver::Click(d.btnOK);
      Application->ProcessMessages();
      ASSERT_EQ(boxes.Shown.size(), 1u) << boxes.All();
      EXPECT_NE(boxes.Shown[0].find("\r\rFilename: " + folder + name + ".zip"), std::string::npos) << boxes.Shown[0];
      EXPECT_FALSE(d.Converted());
      d.Close();
    }
  }
}


// A Move refused because another holds the archive ("удалить.zip", opened by
// its short name, and "#U0442.zip") names it by its own name.
TEST_F(EntryNamesTest, ARefusedMoveNamesTheArchiveAsItself) {
  const std::string udalit = "\xD1\x83\xD0\xB4\xD0\xB0\xD0\xBB\xD0\xB8\xD1\x82\xD1\x8C.zip";
  ASSERT_EQ(RunPeer("cd '" + FHost + "' && echo a > a.txt && zip -q '" + udalit + "' a.txt && zip -q '#U0442.zip' a.txt"),
            0);
  const std::string shortName = ShortNameIn(udalit);
  ASSERT_FALSE(shortName.empty()) << "the volume gives no short names";
  const struct {
    std::string Opened, Real;
  } Cases[] = {{shortName, udalit}, {FDir + "\\#U0442.zip", "#U0442.zip"}};
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Real);
    Open(C.Opened);
    const std::string real = AnsiToUtf8(FDir) + "\\" + C.Real;
    const HANDLE held =
        CreateFileW(WidenUtf8(real).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    UiDriver::TModalAnswerer answer;
    answer.Then([this](HWND, TCustomForm* F) {
      auto* f = dynamic_cast<TSelDirForm*>(F);
      if (!f) return false;
      UiDriver::SetValue(f->Destination, FDir + "\\moved");
      UiDriver::Click(f->OKButt);
      return true;
    });
    TBoxes boxes(mrOk);
    Form->MoveCopyArchive(true);
    CloseHandle(held);
    EXPECT_EQ(boxes.Shown, std::vector<std::string>{"Cannot move " + C.Real +
                                                    ": the original cannot be deleted (it is in use or "
                                                    "write-protected).\r\rNothing was moved; " + real +
                                                    " stays the open archive."});
    EXPECT_EQ(RunPeer("test -f '" + FHost + "/" + C.Real + "'"), 0);
    Form->CloseArchiveClick(nullptr);
  }
}

}  // namespace
