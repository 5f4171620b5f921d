// The View style commands, the Options and Help commands, and the windows
// they show: configuration, tip of the day, about and the button chooser.
#include "app/mainform.h"
#include "app/settings.h"
#include "controls/commands/flatbutton.h"
#include "app/utils.h"
#include "dialogs/aboutform.h"
#include "dialogs/configform.h"
#include "dialogs/selbuttform.h"
#include "dialogs/tipform.h"

namespace {

// Large Icons, List, Details: the ViewStyle each sets and the list's style.
const uint8_t StyleValues[3] = {0, 2, 3};
const TViewStyle ListStyles[3] = {vsIcon, vsList, vsReport};

// The window in Slot, made on first use.
template <class T>
T* MadeOnce(T*& Slot, TComponent* Owner) {
  // Slot is taken by reference, so the member pointer itself keeps the window. The first call
  // creates it with Owner, and every later call returns that same instance.
  if (!Slot) Slot = new T(Owner);
  return Slot;
}

}  // namespace

void TMainForm::AddViewOptionItems(TMenuItem* View, TMenuItem* Options, TMenuItem* Help) {
  // An item placed at Index of Parent.
  auto insert = [this](TMenuItem* Parent, int Index, const char* Name, const char* Caption, TNotifyEvent OnClick) {
    // AddItem appends the item to Parent. Removing it and inserting it again moves it to Index.
    TMenuItem* item = AddItem(Parent, Name, Caption, std::move(OnClick));
    Parent->Remove(item);
    Parent->Insert(Index, item);
    return item;
  };
  // After "as Web Page" and its separator.
  int at = View->IndexOf(UiFind(View, "asWebPage")) + 2;
  // Worked example: if "asWebPage" is at index 4 and its separator at 5, the three style items
  // take indexes 6, 7 and 8, and the separator added after them takes 9.
  static const char* const Names[3] = {"LargeIcons", "List1", "Details1"};
  static const char* const Captions[3] = {"Lar&ge Icons", "&List", "&Details"};
  for (int i = 0; i < 3; ++i) {
    // i is captured by value, so each item's click passes its own index into StyleValues and
    // ListStyles.
    StyleItems[i] = insert(View, at++, Names[i], Captions[i], [this, i](TObject*) { ListStyleClick(i); });
    StyleItems[i]->SetRadioItem(true);
  }
  insert(View, at, "", "-", nullptr);
  // The index is looked up only after the style items are in place, so the new item lands directly
  // after "ArrangeIcons" wherever that item has moved.
  insert(View, View->IndexOf(UiFind(View, "ArrangeIcons")) + 1, "DefaultColumnsWidths", "Default Columns Widths",
         [this](TObject* S) { DefaultColumnsWidthsClick(S); });
  // Sets the checks from the ViewStyle already loaded, because the new items start unchecked.
  CheckStyleItems();

  insert(Options, 0, "Configuration", "&Configuration...", [this](TObject* S) { ConfigurationClick(S); });
  insert(Options, 1, "", "-", nullptr);
  // Whether a later start hands its archive to this window; saved on exit.
  ReuseQuillonWindows1 = AddItem(Options, "ReuseQuillonWindows1", "&Reuse Quillon Windows", [this](TObject*) {
    // Toggles between 0 and 1. Any other stored value becomes 1.
    ReuseWindows = ReuseWindows == 1 ? 0 : 1;
    ReuseQuillonWindows1->SetChecked(ReuseWindows == 1);
  });
  ReuseQuillonWindows1->SetChecked(ReuseWindows == 1);
  AddFolderPaneHeader();

  AddItem(Help, "BriefTutorial", "&Brief Tutorial", [](TObject*) { OpenHelpTopic("tutor.html"); });
  AddItem(Help, "FrequentlyAskedQuestions", "&Frequently Asked Questions", [](TObject*) { OpenHelpTopic("faq.html"); });
  AddItem(Help, "", "-");
  AddItem(Help, "TipoftheDay", "&Tip of the Day", [this](TObject* S) { TipoftheDayClick(S); });
  AddItem(Help, "QuillonHomePage", "&Quillon's Home Page", [](TObject*) { OpenHomePage(SW_SHOWMAXIMIZED); });
  AddItem(Help, "", "-");
  AddItem(Help, "About1", "&About Quillon...", [this](TObject* S) { AboutClick(S); });

  MainToolbar.SelectItem->OnClick = [this](TObject* S) { SelectButtonsClick(S); };
  for (TAdvLed* led : {LedOn, LedOff})
    led->OnClick = [](TObject*) {
      AppMessageBox(std::string("The red light on the right of the Quillon's status ") + "\r" +
                        "line is on when Quillon is busy (for example " + "\r" +
                        "while busy archiving files). The green light is " + "\r" +
                        "on when Quillon is not busy, and ready for action.",
                    mtInformation, mbOK);
    };
}

void TMainForm::ApplyViewOptions() {
  CheckStyleItems();
  ApplyMainToolbarLook(MainToolbar);
  // The item exists only once AddViewOptionItems has run. Before that, only the style checks and
  // the toolbar look are applied.
  if (ReuseQuillonWindows1) ReuseQuillonWindows1->SetChecked(ReuseWindows == 1);
}

// Searches only the direct children of Parent, by Name, and returns nullptr when no child matches.
TMenuItem* TMainForm::UiFind(TMenuItem* Parent, const std::string& Name) {
  for (int i = 0; i < Parent->Count(); ++i)
    if (Parent->Items(i)->Name() == Name) return Parent->Items(i);
  return nullptr;
}

void TMainForm::CheckStyleItems() {
  // StyleItems entries are skipped while still unset, so this can run before the menu items exist.
  for (int i = 0; i < 3; ++i)
    if (StyleItems[i]) StyleItems[i]->SetChecked(ViewStyle == StyleValues[i]);
}

void TMainForm::ListStyleClick(int Index) {
  // A click on the style already checked does nothing, so the list is not rearranged for no
  // change.
  if (StyleItems[Index]->Checked()) return;
  ViewStyle = StyleValues[Index];
  CheckStyleItems();
  FileList->SetViewStyle(ListStyles[Index]);
  // After the list's style changes, the icons are rearranged. In Details, the sort column's mark
  // is drawn again.
  ArrangeIcons();
  if (ListStyles[Index] == vsReport) MarkSortColumn();
}

void TMainForm::DefaultColumnsWidthsClick(TObject*) {
  // The five fixed widths sum to 380. Column 5 gets the list width minus 400; for example, a list
  // 700 wide gives it 300.
  static const int widths[5] = {100, 110, 65, 40, 65};
  for (int i = 0; i < 5; ++i) FileList->Columns()->Items(i)->SetWidth(widths[i]);
  FileList->Columns()->Items(5)->SetWidth(FileList->Width() - 400);
  // The list is refilled only when an archive is open.
  if (!ArchiveName.empty()) FillFileList();
}

// The configuration window is shown modeless. The tip, about and button chooser windows below are
// modal. All four are created once and then reused.
void TMainForm::ConfigurationClick(TObject*) { MadeOnce(ConfigurationForm, this)->Show(); }

void TMainForm::TipoftheDayClick(TObject*) { MadeOnce(TipForm, this)->ShowModal(); }

void TMainForm::AboutClick(TObject*) { MadeOnce(AboutForm, this)->ShowModal(); }

void TMainForm::SelectButtonsClick(TObject*) { MadeOnce(SelButtForm, this)->ShowModal(); }

void TMainForm::AddFolderPaneHeader() {
  FolderHeader = new TPanel(this);
  FolderHeader->SetName("FolderHeader");
  FolderHeader->SetCaption(" Folders");
  FolderHeader->SetAlignment(taLeftJustify);
  FolderHeader->SetBevelOuter(bvNone);
  FolderHeader->SetHeight(20);
  // The header sits at the top of splitter pane 1, above the folder tree.
  FolderHeader->SetParent(AdvSplitter1->GetPane(1));
  FolderHeader->SetAlign(alTop);
  SpeedButton1 = new TFlatButton(this);
  SpeedButton1->SetName("SpeedButton1");
  SpeedButton1->SetCaption("x");
  SpeedButton1->SetHint("Close");
  SpeedButton1->SetShowHint(true);
  SpeedButton1->SetParent(FolderHeader);
  // The close button is 18 wide, with its left edge 23 from the header's right edge, leaving a
  // 5-pixel margin. For example, a header 200 wide puts the button at 177.
  SpeedButton1->SetBounds(FolderHeader->Width() - 23, 2, 18, 16);
  // The same toggle as View "Archive Folders Bar": the pane goes and the
  // item loses its check.
  SpeedButton1->OnClick = [this](TObject*) {
    if (FoldersBarItem->OnClick) FoldersBarItem->OnClick(FoldersBarItem);
  };
  // Keeps the button the same distance from the right edge when the pane is resized.
  FolderHeader->OnResize = [this](TObject*) { SpeedButton1->SetLeft(FolderHeader->Width() - 23); };
}
