// The dialogs' flat buttons and flat edits are the toolbar library's own
// controls, placed as their tables say, and a click on a button still runs
// its dialog's handler.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/cmdline.h"
#include "app/mainform.h"
#include "app/settings.h"
#include "app/zipaccess.h"
#include "controls/commands/editx.h"
#include "controls/commands/flatbutton.h"
#include "controls/commands/tbbutton.h"
#include "controls/views/placement.h"
#include "dialogs/addform.h"
#include "dialogs/arcconvform.h"
#include "dialogs/checkoutform.h"
#include "dialogs/configform.h"
#include "dialogs/contaddform.h"
#include "dialogs/deleteform.h"
#include "dialogs/dragform.h"
#include "dialogs/exeform.h"
#include "dialogs/extractform.h"
#include "dialogs/findform.h"
#include "dialogs/foldertree.h"
#include "dialogs/nfolderform.h"
#include "dialogs/passwordform.h"
#include "dialogs/renamearcform.h"
#include "dialogs/renameform.h"
#include "dialogs/selgroupform.h"
#include "dialogs/spanform.h"
#include "dialogs/uuencodeform.h"
#include "dialogs/viewform.h"
#include "framework/core/sysutils.h"
#include "framework/ui/registry.h"
#include "framework/ui/testdriver.h"
#include "framework/ui/winapi.h"
#include "tests/app/mainform_fixture.h"
#include "tests/support/testsupport.h"

using namespace morvtest;

namespace {

// Picks which concrete class CheckRows casts a found control to, and so which checks it applies.
enum class TFlatClass { FlatButton, ToolButton, EditX };

// One expected control, looked up by component name on the dialog.
struct FlatRow {
  const char* Name;
  TFlatClass Class;
  const char* Caption;  // a button's caption, an edit's first text
  int Width, Height;    // an edit's height comes from its font instead
  const char* Glyph;    // the resource a tool button shows, or ""
  // Clicks the control and checks what its handler did; empty: no click.
  std::function<void(TControl*)> Click;
};

// Each test starts with t.zip, holding only two.txt, open in the main window.
class FlatControlsTest : public TMainFormFixture {
 protected:
  // Set before the main window is shown; the add dialog test relies on LastAddDir being the
  // browser's start folder.
  void BeforeShow() override {
    AddFolder = 1;
    LastAddDir = FDir + "\\src\\";
    SpanningMode = 2;
  }
  // Builds src/a/one.txt and src/two.txt on the peer host and zips two.txt alone. The archive is
  // then opened and listed, so every test starts from a filled file list.
  void SetUp() override {
    TMainFormFixture::SetUp();
    if (IsSkipped()) return;
    ASSERT_EQ(RunPeer("cd '" + FHost + "' && mkdir -p src/a && echo one > src/a/one.txt && echo two > src/two.txt"
                      " && cd src && zip -q ../t.zip two.txt"),
              0);
    ASSERT_TRUE(Form->OpenArchiveFile(FDir + "\\t.zip"));
    Form->FillFileList();
    Application->ProcessMessages();
  }
  // Clears the prompt hook, since tests install lambdas that capture their own locals by
  // reference. It also closes any add or drag dialog still visible before the base fixture tears
  // the window down.
  void TearDown() override {
    PasswordPrompt = nullptr;
    for (TForm* f : {static_cast<TForm*>(Form ? Form->AddForm : nullptr), static_cast<TForm*>(Form ? Form->DragForm : nullptr)})
      if (f && f->Visible()) f->Close();
    TMainFormFixture::TearDown();
  }
  // Checks every row's control on Dialog, clicking those that have a check.
  void CheckRows(TCustomForm* Dialog, const std::vector<FlatRow>& Rows) {
    // A failed ASSERT here returns from CheckRows only, skipping the remaining rows but not the
    // rest of the test.
    for (const FlatRow& r : Rows) {
      SCOPED_TRACE(r.Name);
      auto* c = dynamic_cast<TControl*>(UiDriver::FindComponent(Dialog, r.Name));
      ASSERT_NE(c, nullptr);
      EXPECT_EQ(c->Width(), r.Width);
      switch (r.Class) {
        case TFlatClass::FlatButton: {
          auto* b = dynamic_cast<TFlatButton*>(c);
          ASSERT_NE(b, nullptr) << "not a flat button";
          EXPECT_EQ(b->Caption(), r.Caption);
          EXPECT_EQ(b->Height(), r.Height);
          break;
        }
        case TFlatClass::ToolButton: {
          auto* b = dynamic_cast<TToolbarButtonX*>(c);
          ASSERT_NE(b, nullptr) << "not a toolbar button";
          EXPECT_EQ(b->Caption(), r.Caption);
          EXPECT_EQ(b->Height(), r.Height);
          EXPECT_TRUE(b->Flat());
          // The picture stands for the caption.
          EXPECT_EQ(b->Glyph()->Width(), 16);
          EXPECT_EQ(b->Glyph()->Height(), 16);
          EXPECT_EQ(b->DisplayMode(), dmGlyphOnly);
          break;
        }
        case TFlatClass::EditX: {
          auto* e = dynamic_cast<TEditX*>(c);
          ASSERT_NE(e, nullptr) << "not a flat edit";
          EXPECT_EQ(e->Text(), r.Caption);
          // The height is the font's tmHeight plus 6; a font 16 pixels high gives an edit 22 high.
          EXPECT_EQ(e->Height(), FontHeight(e) + 6);
          // Enabled edits use the window colour, disabled ones the button face; this is the
          // greying the drag dialog test relies on.
          EXPECT_EQ(e->Color(), e->Enabled() ? clWindow : clBtnFace);
          break;
        }
      }
      // The click runs after the static checks, so it sees the control as the dialog created it.
      if (r.Click) r.Click(c);
    }
  }
  // Measures the edit's font on a screen DC, which CheckRows compares against the edit's height.
  static int FontHeight(TEditX* E) {
    HDC dc = GetDC(nullptr);
    HGDIOBJ old = SelectObject(dc, E->Font()->Handle());
    TEXTMETRICW tm;
    GetTextMetricsW(dc, &tm);
    // The previous object is restored before release, so the DC does not keep the edit's font
    // selected.
    SelectObject(dc, old);
    ReleaseDC(nullptr, dc);
    return tm.tmHeight;
  }
};

void Shot(TCustomForm* F, const std::string& Name) { SaveScreenshot(F, Name); }

// The browser's five buttons: up a folder, the drive list, the desktop, and
// the list and details views.
TEST_F(FlatControlsTest, AddDialogBrowserButtons) {
  // Opens the add dialog through the main window's button handler, as a user would.
  Form->AddButtonClick(nullptr);
  Application->ProcessMessages();
  TAddForm* d = Form->AddForm;
  ASSERT_TRUE(d && d->Visible());
  // The browser starts at the LastAddDir set in BeforeShow.
  ASSERT_EQ(BrowserFolder, FDir + "\\src\\");
  Shot(d, "add-dialog-flat-buttons");
  const std::string src = FDir + "\\src\\";
  auto click = [](TControl* C) {
    UiDriver::Click(C);
    Application->ProcessMessages();
  };
  // Rows run in order and each click starts where the previous one left the browser. Up leaves
  // src, the drive list then disables Up, and the desktop enables it again.
  CheckRows(d, {
      {"Up", TFlatClass::ToolButton, "Up", 28, 23, "DLGUPFOLDER",
       [&](TControl* c) {
         click(c);
         // BrowserFolder keeps its trailing backslash; the folder edit shows the path without it.
         EXPECT_EQ(BrowserFolder, FDir + "\\");
         EXPECT_EQ(d->CurrentFolder->Text(), FDir);
       }},
      {"SpeedButton1", TFlatClass::ToolButton, "PC", 28, 23, "DLGDRIVES",
       [&](TControl* c) {
         click(c);
         // The drive list has an empty folder path, so there is nothing above it and Up is
         // disabled.
         EXPECT_EQ(BrowserFolder, "");
         EXPECT_EQ(d->CurrentFolder->Text(), "My Computer");
         EXPECT_FALSE(d->Up->Enabled());
       }},
      {"SpeedButton2", TFlatClass::ToolButton, "Dsk", 28, 23, "DLGDESKTOP",
       [&](TControl* c) {
         click(c);
         TRegistry reg;
         reg.SetRootKey(HKEY_CURRENT_USER);
         ASSERT_TRUE(reg.OpenKeyReadOnly("\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders"));
         // The expected desktop path comes from the user's Shell Folders key, with a trailing
         // backslash added to match BrowserFolder.
         EXPECT_EQ(BrowserFolder, IncludeTrailingBackslash(reg.ReadString("Desktop")));
         EXPECT_TRUE(d->Up->Enabled());
       }},
      {"BriefButt", TFlatClass::ToolButton, "L", 24, 23, "DLGLIST",
       [&](TControl* c) {
         click(c);
         EXPECT_EQ(d->FileList->ViewStyle(), vsList);
         EXPECT_EQ(c->Hint(), "List");
       }},
      {"DetailButt", TFlatClass::ToolButton, "D", 24, 23, "DLGDETAILS",
       [&](TControl* c) {
         click(c);
         EXPECT_EQ(d->FileList->ViewStyle(), vsReport);
         EXPECT_EQ(c->Hint(), "Details");
       }},
  });
  // A disabled tool button ignores the click.
  UiDriver::SetValue(d->CurrentFolder, src);
  // Typing a folder and then choosing the drive list puts the dialog back where Up is disabled.
  UiDriver::Click(d->SpeedButton1);
  Application->ProcessMessages();
  ASSERT_FALSE(d->Up->Enabled());
  UiDriver::Click(d->Up);
  Application->ProcessMessages();
  // Still the drive list: the disabled Up button changed nothing.
  EXPECT_EQ(BrowserFolder, "");
}

// The drag-and-drop dialog: the flat Password... button asks twice; the two
// spanning sizes are flat edits, greyed while spanning is not custom.
TEST_F(FlatControlsTest, DragDialogPasswordAndSpanningEdits) {
  std::vector<std::string> asked;
  // Replaces the password box: it records each caption asked and always answers "pw".
  PasswordPrompt = [&](const std::string& Caption) {
    asked.push_back(Caption);
    return std::string("pw");
  };
  Form->FileDrag1Drop({FDir + "\\src\\a\\one.txt"});
  Application->ProcessMessages();
  TDragForm* d = Form->DragForm;
  ASSERT_TRUE(d && d->Visible());
  CheckRows(d, {
      {"FlatButton1", TFlatClass::FlatButton, "&Password...", 90, 25, "",
       [&](TControl* c) {
         UiDriver::Click(c);
         // The button asks for the password and then its confirmation; since they match, the
         // dialog keeps it.
         EXPECT_EQ(asked, (std::vector<std::string>{"Enter password", "Re-enter password"}));
         EXPECT_EQ(d->Password(), "pw");
       }},
      {"EditX1", TFlatClass::EditX, "1400000", 130, 0, "", nullptr},
      {"EditX2", TFlatClass::EditX, "0", 130, 0, "", nullptr},
  });
  // The spanning sizes start disabled; choosing item 1 and running the change handler enables them
  // with the window colour.
  EXPECT_FALSE(d->EditX1->Enabled());
  d->ComboBox3->SetItemIndex(1);
  d->ComboBox3->OnChange(d->ComboBox3);
  EXPECT_TRUE(d->EditX1->Enabled());
  EXPECT_EQ(d->EditX1->Color(), clWindow);
}

// The drop and command-line add dialogs offer the actions and compression
// levels of the target's format; a remembered level the format lacks falls
// to its last one. Custom spanning alone makes the volume sizes editable.
TEST_F(FlatControlsTest, AddingDialogsOfferTheChoicesOfTheTargetFormat) {
  using Texts = std::vector<std::string>;
  // Returns the combo box's items in list order.
  auto items = [](TComboBox* Box) {
    Texts t;
    for (int i = 0; i < Box->Items()->Count(); ++i) t.push_back(Box->Items()->Strings(i));
    return t;
  };
  // Zip offers four actions; the other writable formats offer only add and move.
  const Texts zipActions = {"Add (and replace) files", "Freshen existing files", "Move files", "Update (and add) files"};
  const Texts writerActions = {"Add (and replace) files", "Move files"};
  const Texts zipLevels = {"Maximum (slowest)", "Normal", "Fast", "Super fast", "None"};
  const struct {
    const char* Ext;
    Texts Actions, Levels;
    int Level;
  } cases[] = {
      {".zip", zipActions, zipLevels, 4},
      {".bh", writerActions, zipLevels, 4},
      {".lzh", writerActions, {"Maximum (slowest)", "Normal", "None"}, 2},
      {".cab", writerActions, {"MsZIP type", "Quantum", "LZX", "None"}, 3},
  };
  // Both globals are changed in the loop and restored after it.
  const uint8_t savedLevel = DefaultCompression;
  const std::string savedName = ArchiveName;
  Form->FileDrag1Drop({FDir + "\\src\\a\\one.txt"});
  Application->ProcessMessages();
  TDragForm* drag = Form->DragForm;
  ASSERT_TRUE(drag && drag->Visible());
  TContAddForm cont(nullptr);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Ext);
    // A remembered level of 4 is "None" for Zip and BH. LZH has three levels, so it falls to its
    // last, index 2; CAB's last is index 3.
    DefaultCompression = 4;
    // The drag dialog takes the target path as an argument.
    drag->OpenTarget(FDir + "\\new" + c.Ext);
    EXPECT_EQ(items(drag->ComboBox1), c.Actions);
    EXPECT_EQ(items(drag->ComboBox2), c.Levels);
    EXPECT_EQ(drag->ComboBox2->ItemIndex(), c.Level);
    // Reset again, so the command-line dialog starts from the same remembered level as the drag
    // dialog did.
    DefaultCompression = 4;
    ArchiveName = FDir + "\\new" + c.Ext;
    // The command-line dialog reads its target from the global ArchiveName instead.
    cont.ApplyTargetFormat();
    EXPECT_EQ(items(cont.ComboBox1), c.Actions);
    EXPECT_EQ(items(cont.ComboBox2), c.Levels);
    EXPECT_EQ(cont.ComboBox2->ItemIndex(), c.Level);
  }
  DefaultCompression = savedLevel;
  ArchiveName = savedName;
  EXPECT_EQ(items(cont.ComboBox3), (Texts{"Automatic", "Custom", "No spanning..."}));
  // Only index 1, Custom, enables the two volume sizes.
  for (int choice : {0, 1, 2}) {
    cont.ComboBox3->SetItemIndex(choice);
    cont.ComboBox3->OnChange(cont.ComboBox3);
    EXPECT_EQ(cont.EditX1->Enabled(), choice == 1);
    EXPECT_EQ(cont.EditX2->Enabled(), choice == 1);
  }
  drag->Close();
  Application->ProcessMessages();
}

// The command-line add dialog's flat button and edits (not shown: showing
// reads the list of names a job leaves).
TEST_F(FlatControlsTest, CommandLineAddDialogControls) {
  // Not shown; CheckRows only needs the created components.
  TContAddForm d(nullptr);
  CheckRows(&d, {
      {"FlatButton1", TFlatClass::FlatButton, "&Password...", 110, 24, "", nullptr},
      {"EditX1", TFlatClass::EditX, "", 100, 0, "", nullptr},
      {"EditX2", TFlatClass::EditX, "", 100, 0, "", nullptr},
  });
}

// The command-line add dialog's Password... asks twice; a Zip is then
// written enciphered (unzip needs the password), a BH target keeps the
// password for its writer, and LZH and CAB targets offer no password.
TEST_F(FlatControlsTest, CommandLineAddPasswordEnciphersTheArchive) {
  {
    // Writes the list file: a count line and then one path per line, with CRLF endings. Closing
    // the stream at the end of the scope flushes it before the dialog reads it.
    std::ofstream list(ListFileName(), std::ios::binary);
    list << "1\r\n" << FDir << "\\src\\two.txt\r\n";
  }
  std::vector<std::string> answers = {"secret", "secret"}, asked;
  PasswordPrompt = [&](const std::string& Caption) {
    asked.push_back(Caption);
    // Each prompt takes the next queued answer; once the queue is empty, it answers an empty
    // string.
    const std::string a = answers.empty() ? std::string() : answers.front();
    if (!answers.empty()) answers.erase(answers.begin());
    return a;
  };
  // The destructor clears the hook and deletes the list file even when an ASSERT leaves the test
  // early.
  struct Reset {
    ~Reset() {
      PasswordPrompt = nullptr;
      DeleteFile(ListFileName());
    }
  } reset;
  TContAddForm d(nullptr);
  d.Show();
  Application->ProcessMessages();
  // The target is set through ArchiveName, and ApplyTargetFormat re-reads it; for Zip this enables
  // the password button.
  ArchiveName = FDir + "\\p.zip";
  d.ApplyTargetFormat();
  ASSERT_TRUE(d.FlatButton1->Enabled());
  UiDriver::Click(d.FlatButton1);
  EXPECT_EQ(asked, (std::vector<std::string>{"Enter password", "Re-enter password"}));
  EXPECT_EQ(d.ZipPassword, "secret");
  // OK writes p.zip with two.txt. unzip on the peer then exits 0 with the right password and fails
  // with a wrong one.
  d.OKClick();
  Application->ProcessMessages();
  std::string out;
  EXPECT_EQ(RunPeer("cd '" + FHost + "' && unzip -t -P secret p.zip", &out), 0) << out;
  EXPECT_NE(RunPeer("cd '" + FHost + "' && unzip -t -P wrong p.zip", &out), 0) << out;

  // Entries that differ change nothing.
  answers = {"one", "two"};
  // "one" and "two" differ, so the earlier password stays.
  UiDriver::Click(d.FlatButton1);
  EXPECT_EQ(d.ZipPassword, "secret");
  // A BH target keeps its password in its own field, apart from the Zip one.
  ArchiveName = FDir + "\\p.bh";
  d.ApplyTargetFormat();
  ASSERT_TRUE(d.FlatButton1->Enabled());
  answers = {"bhpw", "bhpw"};
  UiDriver::Click(d.FlatButton1);
  EXPECT_EQ(d.BhPassword, "bhpw");
  // LZH and CAB targets disable the button.
  for (const char* ext : {"\\p.lzh", "\\p.cab"}) {
    ArchiveName = FDir + ext;
    d.ApplyTargetFormat();
    EXPECT_FALSE(d.FlatButton1->Enabled()) << ext;
  }
  // An empty first entry clears the Zip password.
  ArchiveName = FDir + "\\p.zip";
  d.ApplyTargetFormat();
  // Only one answer is queued; a second prompt would also get "" from the empty queue.
  answers = {""};
  UiDriver::Click(d.FlatButton1);
  EXPECT_EQ(d.ZipPassword, "");
}

// The converter's two "..." flat buttons open the file and folder choosers.
TEST_F(FlatControlsTest, ConverterBrowseButtons) {
  TARCConvForm d(nullptr);
  d.Show();
  Application->ProcessMessages();
  const std::string other = FDir + "\\src\\other.zip";
  ASSERT_EQ(RunPeer("cp '" + FHost + "/t.zip' '" + FHost + "/src/other.zip'"), 0);
  CheckRows(&d, {
      {"FlatButton1", TFlatClass::FlatButton, "...", 22, 21, "",
       [&](TControl* c) {
         UiDriver::TModalAnswerer answer;
         // Answers only the system file dialog, which has no program form, by typing into
         // whichever of the two name-box ids is present and posting OK.
         answer.Then([&](HWND Dialog, TCustomForm* F) {
           if (F) return false;
           HWND name = GetDlgItem(Dialog, 0x47c);
           if (!name) name = GetDlgItem(Dialog, 0x480);
           if (!name) return false;
           SetWindowTextA(name, other.c_str());
           PostMessageW(Dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
           return true;
         });
         UiDriver::Click(c);
         EXPECT_TRUE(answer.Done());
         EXPECT_TRUE(SameText(d.Edit1->Text(), other)) << d.Edit1->Text();
         // Choosing the source also fills the output with the same folder and name and a .BH
         // extension.
         EXPECT_TRUE(SameText(d.Edit2->Text(), FDir + "\\src\\other.BH")) << d.Edit2->Text();
       }},
      {"FlatButton2", TFlatClass::FlatButton, "...", 22, 21, "",
       [&](TControl* c) {
         UiDriver::TModalAnswerer answer;
         answer.PressButton("Cancel");
         UiDriver::Click(c);
         EXPECT_TRUE(answer.Done());
         // Cancelling the folder chooser leaves the output path unchanged.
         EXPECT_TRUE(SameText(d.Edit2->Text(), FDir + "\\src\\other.BH")) << d.Edit2->Text();
       }},
  });
  d.Close();
  Application->ProcessMessages();
}

// Matches DialogCase's creator signature. The new-folder dialog's constructor takes two arguments,
// so it gets its own lambda.
template <class F>
std::unique_ptr<TForm> Make() {
  return std::make_unique<F>(nullptr);
}

// Every text field of the dialogs is a flat edit whose height follows its
// font; no plain edit is left among them.
TEST_F(FlatControlsTest, EveryDialogTextFieldIsAFlatEdit) {
  struct DialogCase {
    const char* Dialog;
    std::function<std::unique_ptr<TForm>()> Create;
    std::vector<const char*> Fields;
  };
  const DialogCase cases[] = {
      {"add", Make<TAddForm>, {"CurrentFolder", "MAXVSize", "FREEon1st"}},
      {"converter", Make<TARCConvForm>, {"Edit1", "Edit2"}},
      {"check-out", Make<TCheckOut>, {"FolderName", "GroupName", "MaxIcons"}},
      {"configuration", Make<TConfigurationForm>,
       {"TempEdit", "CheckoutEdit", "StartUpEdit", "AddFromEdit", "ViewerEdit", "ScanParams"}},
      {"command-line add", Make<TContAddForm>, {"Edit1", "EditX1", "EditX2"}},
      {"delete", Make<TDeleteForm>, {"FileSpec"}},
      {"drag-and-drop", Make<TDragForm>, {"Edit1", "EditX1", "EditX2"}},
      {"self-extractor", Make<TEXEForm>, {"ArchiveName", "UnZIPTo", "Caption", "CommandLine"}},
      {"extract", Make<TExtractForm>, {"FileSpec"}},
      {"find", Make<TFindForm>, {"ftype", "SelSize"}},
      {"new folder", [] { return std::unique_ptr<TForm>(std::make_unique<TNFolderForm1>(nullptr, nullptr)); },
       {"Edit1"}},
      {"password", Make<TPasswordForm>, {"Password"}},
      {"rename archive", Make<TRenameForm>, {"Edit1"}},
      {"rename", Make<TRenameFForm>, {"FileName"}},
      {"file group", Make<TSelGroupForm>, {"typee"}},
      {"read span", Make<TReadSpanForm>, {"FromArc", "ToArc"}},
      {"write span", Make<TWriteSpanForm>, {"FromArc", "ToArc"}},
      {"uuencode", Make<TUUEncodeForm>, {"SourceFile", "DestFile"}},
      {"view", Make<TViewForm>, {"ViewerPath"}},
  };
  // Each dialog is created but not shown. Every listed field must be a flat edit whose height
  // follows its font.
  for (const DialogCase& c : cases) {
    SCOPED_TRACE(c.Dialog);
    std::unique_ptr<TForm> d = c.Create();
    for (const char* name : c.Fields) {
      SCOPED_TRACE(name);
      auto* e = dynamic_cast<TEditX*>(UiDriver::FindComponent(d.get(), name));
      ASSERT_NE(e, nullptr);
      EXPECT_EQ(e->Height(), FontHeight(e) + 6);
    }
    // A scan of all components catches any edit class left out of the field lists.
    for (int i = 0; i < d->ComponentCount(); ++i) {
      auto* e = dynamic_cast<TCustomEdit*>(d->Components(i));
      // Memos are multi-line edits and are exempt from the flat-edit rule.
      if (e && !dynamic_cast<TMemo*>(e)) {
        EXPECT_NE(dynamic_cast<TEditX*>(e), nullptr) << e->Name();
      }
    }
  }
}

}  // namespace
