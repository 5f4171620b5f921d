/*
 * The About dialog and the code that opens the home page through the shortcut file in the
 * program's folder. The constructor builds the controls from a table, styles the title and the two
 * link labels, and wires the buttons and labels to close the dialog, open the home page, open help
 * topics or start a mail message. Mouse moves over either link label light it through
 * HighlightLink, and moves over the form's face darken both. OnShow resets that lighting every
 * time the dialog opens.
 */
#include "dialogs/aboutform.h"

#include "app/appstate.h"
#include "app/utils.h"
#include "dialogs/controltable.h"
#include "framework/core/os.h"
#include "framework/core/sysutils.h"
#include "framework/ui/winapi.h"

std::string HomePageShortcut() { return ProgramFolder() + "Visit Quillon'" + "s Home Page.url"; }

bool OpenHomePage(int ShowCmd) {
  const std::string link = HomePageShortcut();
  if (!FileExists(link)) {
    AppMessageBox("The home page shortcut " + link + " is missing.", mtError, mbOK);
    return false;
  }
  // ShellExecuteA returns an HINSTANCE that carries a number; it is cast so it can be compared
  // with 32.
  const auto run =
      reinterpret_cast<INT_PTR>(ShellExecuteA(nullptr, "open", link.c_str(), nullptr, ProgramFolder().c_str(), ShowCmd));
  // A value above 32 means the shell started the shortcut.
  if (run > 32) return true;
  // The shell's answers up to 32 are system error codes.
  AppMessageBox("Quillon's home page could not be opened:\r" + SysErrorMessage(int(run)), mtError, mbOK);
  return false;
}

TAboutForm::TAboutForm(TComponent* AOwner) : TForm(AOwner, "TAboutForm") {
  SetName("AboutForm");
  SetCaption("About Quillon 2000");
  SetBorderStyle(bsDialog);
  SetBounds(0, 0, 380, 250);
  SetKeyPreview(true);
  BuildControlTable(this, {
      {"ProductLabel", TControlKind::ShadowLabel, "Quillon 2000", 16, 12, 240, 24},
      {"VersionLabel", TControlKind::Label, "Version 2.0 for Windows (32-bit)", 16, 40, 240, 16},
      {"CreditLabel", TControlKind::Label,
       "An archive manager for ZIP, CAB, LHA, BH, TAR, GZIP, ARC, ARJ, ZOO, RAR, ACE and UUE files.", 16, 62, 240,
       44},
      {"WebLabel", TControlKind::Label, "http://www.quillon.example/", 16, 116, 240, 16},
      {"MailLabel", TControlKind::Label, "support@quillon.example", 16, 138, 240, 16},
      {"OKButt", TControlKind::DefaultButton, "OK", 280, 12, 84, 25},
      {"WebButt", TControlKind::Button, "&Web Site", 280, 44, 84, 25},
      {"FAQButt", TControlKind::Button, "&FAQ", 280, 76, 84, 25},
      {"AckButt", TControlKind::Button, "&Thanks to...", 280, 108, 84, 25},
  });
  ProductLabel = Ctl<TShadowLabel>(this, "ProductLabel");
  ProductLabel->Font()->SetSize(14);
  ProductLabel->Font()->SetStyle(fsBold);
  // A dark shadow down and right lifts the title off the face.
  ProductLabel->SetShadowColor(clBtnShadow);
  ProductLabel->SetShadowPos(spRightBottom);
  ProductLabel->SetShadowSize(2);
  // A fixed size with word wrap keeps the long description inside its 240 by 44 area instead of
  // growing into one long line.
  Ctl<TLabel>(this, "CreditLabel")->SetAutoSize(false);
  Ctl<TLabel>(this, "CreditLabel")->SetWordWrap(true);
  WebLabel = Ctl<TLabel>(this, "WebLabel");
  MailLabel = Ctl<TLabel>(this, "MailLabel");
  // The links keep their laid-out room when lit in bold; fitted to the
  // text, the last letter is cut off where it draws wider than it measures.
  WebLabel->SetAutoSize(false);
  MailLabel->SetAutoSize(false);
  OKButt = Ctl<TButton>(this, "OKButt");
  WebButt = Ctl<TButton>(this, "WebButt");
  FAQButt = Ctl<TButton>(this, "FAQButt");
  AckButt = Ctl<TButton>(this, "AckButt");
  // A label left lit when the dialog last closed is darkened again, and focus starts on OK each
  // time the dialog is shown.
  OnShow = [this](TObject*) {
    CentreOnMainWindow(this);
    HighlightLink(nullptr);
    SetActiveControl(OKButt);
  };
  OnKeyPress = [this](TObject*, char& Key) {
    // 27 is the Escape key. KeyPreview, set above, lets the form see it before the focused control
    // does.
    if (Key == 27) Close();
  };
  OKButt->OnClick = [this](TObject*) { Close(); };
  WebButt->OnClick = [](TObject*) { OpenHomePage(SW_SHOW); };
  WebLabel->OnClick = [](TObject*) { OpenHomePage(SW_SHOW); };
  FAQButt->OnClick = [](TObject*) { OpenHelpTopic("faq.html"); };
  AckButt->OnClick = [](TObject*) { OpenHelpTopic("startup2.html"); };
  MailLabel->OnClick = [this](TObject*) {
    // The mail address is taken from the label's own caption, so changing the caption also changes
    // the recipient.
    ShellExecuteA(nullptr, "open", ("mailto:" + MailLabel->Caption()).c_str(), nullptr, nullptr, SW_SHOW);
  };
  WebLabel->OnMouseMove = [this](TObject*, TShiftState, int, int) { HighlightLink(WebLabel); };
  MailLabel->OnMouseMove = [this](TObject*, TShiftState, int, int) { HighlightLink(MailLabel); };
  // Moving onto the form's face, off both labels, darkens them.
  OnMouseMove = [this](TObject*, TShiftState, int, int) { HighlightLink(nullptr); };
}

void TAboutForm::HighlightLink(TLabel* Link) {
  for (TLabel* l : {WebLabel, MailLabel}) {
    const bool lit = l == Link;
    // The font colour doubles as the lit flag. A label that is already in the right state is
    // skipped, so repeated mouse moves over a label don't restyle it each time.
    if (l->Font()->Color() == (lit ? clBlue : clBlack)) continue;
    l->Font()->SetColor(lit ? clBlue : clBlack);
    l->Font()->SetStyle(lit ? TFontStyles(fsBold | fsUnderline) : TFontStyles(0));
  }
}
