// TMainForm: the program's main window (window class "TMainForm"), with the
// open archive's state, the entry list and its folder tree, the status line
// and its two LEDs, and the routines the whole program shares.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "app/appstate.h"
#include "app/entrytable.h"
#include "app/maintoolbar.h"
#include "app/rowcache.h"
#include "controls/views/advled.h"
#include "controls/views/advsplitter.h"
#include "controls/views/extlistview.h"
#include "framework/ui/comctrls.h"
#include "framework/ui/dialogs.h"
#include "framework/ui/extctrls.h"
#include "framework/ui/forms.h"
#include "framework/ui/menus.h"
#include "framework/ui/stdctrls.h"

class TArcLister;
class TFlatButton;
class TFormStorage;
class TGradientCaption;
class TUnBase;
class TZipCommon;
class TExtractForm;
class TFavoriteForm;
class TViewForm;
class TCheckOut;
class TDragForm;
class TFileDrag;
class TUnGZIP;
class TAddForm;
class TCompBase;
class TUUDecode;
class TZipBridge;
class TConfigurationForm;
class TTipForm;
class TAboutForm;
class TSelButtForm;
class TZipCheck;
class TDeleteForm;
class TRenameForm;
class TZipPropForm;
class TPasswordForm;
class TInstallForm;
class TCommentForm;
class TSelDirForm;
struct TSystemFonts;

// Which archive commands an open archive allows, by its extension key, its
// own file extension, whether it is a spanned Zip set, whether the file is
// read-only, and whether a virus scanner is set up.
struct TFormatCommands {
  bool Add = true, Delete = true, Drop = true, Extract = true, View = true, Test = true, Comment = true,
       RenameEntry = true, MakeExe = false, ExeToZip = false, VirusScan = false, UUencode = true, MoveArchive = true,
       DeleteArchive = true, RenameArchive = true;
};
TFormatCommands FormatCommands(const std::string& Ext, const std::string& FileName, bool Spanned, bool ReadOnlyFile,
                               bool VirusScanner);

// Sort codes of the column headers "Name", "Modified", "Size", "Ratio",
// "Packed", "Path".
constexpr int ColumnSortCodes[6] = {1, 7, 4, 6, 5, 2};
// The next SortOrder when the command for code K runs: K, or K + 9 when K is
// already the order (8 never reverses).
int NextSortOrder(int Current, int K);
// "Selected 3 files, 2 kB" or "No file(s) selected." for the selected rows.
std::string SelectionStatusText(const std::vector<int>& SelectedRows);
// "Total 1 file, 1 kB [1 kB]" (with "; n dirs" in the Explorer style).
std::string TotalsStatusText(bool ExplorerStyle, bool Cab);
// The window the user answers while Main is disabled under it (a modal box
// or dialog it owns); nullptr while Main itself takes input.
HWND FrontQuestion(HWND Main);
// Deletes the original of a moved archive (DeleteFile). Tests stand in for
// a system whose delete reports success and leaves the file.
extern std::function<bool(const std::string& File)> MovedOriginalDelete;
// "C:\Doc...\Arc...\Old\x.zip" for a path with four or more backslashes.
std::string ShortenHistoryPath(const std::string& Name);

class TListExport;
class TMainForm : public TForm {
 public:
  explicit TMainForm(TComponent* AOwner);
  ~TMainForm() override;

  // Opens Name with the engine its extension and type choose; does not
  // fill the list (FillFileList does). False when it cannot be read: the
  // reason was shown and the archive open before stays open.
  bool OpenArchiveFile(const std::string& Name);
  void FillFileList();
  void CloseArchiveClick(TObject* Sender);
  void RefreshClick(TObject* Sender);
  void ShowSelectionStatus();
  // The entry list's pop-up menu for the selection that SelectionText
  // (SelectionStatusText) tells: the sort menu without one.
  TPopupMenu* EntryListPopup(const std::string& SelectionText);
  void UpdateHistoryMenu();
  // A sort command for code K (1..7, 8 original order).
  void SortClick(int K);
  // Explorer-style navigation to a folder ("\" is the root). Real, when a
  // folder record chose it, is its real name (the record's FullName): the
  // view then holds that folder alone, not all of its ANSI form.
  void ChangeFolder(const std::string& Folder, const std::string& Real = {});
  // One level up from the folder the view shows.
  void OpenParentFolder();
  void SetExplorerStyle(bool Value);
  void FormResize(TObject* Sender);
  // The start-up routine, run by every activation of the application
  // (app/startup.cpp); its one-shot flags let each step run once: the
  // system fonts and the archive of the command line, the install offer,
  // the file type and the association offer, the tip of the day and the
  // open dialog.
  void StartUpForms(TObject* Sender);
  // The system's icon-title font on the lists, its message font on the
  // dialogs made so far, its caption font on the title.
  void ApplyFonts(const TSystemFonts& Fonts);
  // The open dialog, then the chosen archive opened and listed.
  void OpenArchiveClick(TObject* Sender);
  // The UUE/XXE path of opening: offers to decode a listed archive into the
  // system's temporary folder and opens it; False lists the encoded file.
  bool DecodeAndOpen();
  // The extension key of the type Name holds by its content (".gz" for a
  // ".Z" file, ".enc" for UUE/XXE...), as opening reads it; '' when unknown.
  std::string DetectedArchiveExt(const std::string& Name);

  // Rows of the entry list selected now, in list order, and one row's
  // selected state.
  std::vector<int> SelectedRows();
  void SetRowSelected(int Row, bool Value);
  // The folder pane (pane 1 of the splitter) with the tree, shown or hidden.
  void ShowFolderPane(bool Value);

  // The readers of the formats the lister lists, bound to the handlers of
  // the engine events.
  void CreateReaders();
  void BindReaderEvents(TUnBase* Reader);
  // The readers outlive this class's members; their events must not reach them.
  void UnbindReaderEvents();
  // The reader of an extension key, made for one extraction; ReleaseReader
  // ends it.
  TUnBase* ExtractorFor(const std::string& Ext);
  void ReleaseReader(TUnBase* Reader);
  // OnNextVolume of the lister, the readers and the tester: the next volume
  // is taken without a question when it exists and AutoVolume is set;
  // otherwise the user is asked to insert it, and Cancel stops the run.
  void BindNextVolume(TZipCommon* Engine);
  void ArcNextVolume(TObject* Sender, std::string& VolumeName, const std::string& VolumeID, bool FExists,
                     bool& Cancel);
  // A click while an engine runs: stops it and asks whether to go on; false
  // when nothing runs.
  bool InterruptRunningOperation();
  // Whether an engine of the window (or of a dialog it runs) works now.
  bool OperationRunning() const;
  // Sets the running engines' cancel flags without asking.
  void StopRunningOperation();
  TTimer* CloseWhenIdle = nullptr;
  void ExtractButtonClick(TObject* Sender);
  void ViewLastOutputClick(TObject* Sender);
  // The archive commands beside extracting and adding
  // (app/archivefileactions.cpp), bound by WireArchiveActions.
  void WireArchiveActions();
  void DeleteClick(TObject* Sender);
  void TestClick(TObject* Sender);
  void CommentClick(TObject* Sender);
  void PropertiesClick(TObject* Sender);
  void RenameArchiveClick(TObject* Sender);
  void DeleteArchiveClick(TObject* Sender);
  // Copies the archive file into a chosen folder and makes the copy the open
  // archive; Move deletes the source then.
  void MoveCopyArchive(bool Move);
  // The open archive's file now goes by Name (moved, copied or renamed):
  // the engines, the entries' volumes and the recent list follow it.
  void FollowArchiveFile(const std::string& Name);
  // The title bar, the caption bar and the task bar name the open archive.
  void ShowArchiveTitle();
  // The in-place rename of row Row of a Zip to NewName (UTF-8, as edited);
  // true when the entry was renamed.
  bool RenameEntryTo(int Row, std::string NewName);
  // Lists the archive again after a dialog changed it.
  void ReloadAfterChange();
  TDeleteForm* DeleteForm = nullptr;
  TRenameForm* RenameForm = nullptr;
  TZipPropForm* ZipPropForm = nullptr;
  TPasswordForm* PasswordForm1 = nullptr;
  TInstallForm* InstallForm = nullptr;
  TCommentForm* CommentForm = nullptr;
  TSelDirForm* SelDirForm = nullptr;
  TMenuItem *MoveArchiveItem = nullptr, *RenameArchiveItem = nullptr, *DeleteArchiveItem = nullptr;
  TZipCheck* ZipCheck1 = nullptr;
  int TestErrorCount = 0;
  bool FTestRunning = false;
  int EditIndex = -1;

  // Favourites, view, check-out and dragging entries out (app/entryactions.cpp).
  void FavoritesButtonClick(TObject* Sender);
  void ViewClick(TObject* Sender);
  void CheckoutFClick(TObject* Sender);
  void WireEntryCommands();
  // Open entry on a file record: taken out into Temp; a nested archive then
  // opens in the window, any other file goes to the shell's "open" (the
  // Viewer program or the text viewer when nothing takes it).
  void OpenFileEntry(const TFile& F);
  // Before a change to the open archive: true unless it is the copy in Temp
  // of an archive opened from inside another and the user, told that the
  // change reaches only that copy, declines.
  bool ConfirmNestedEdit();
  // Lays out the entry list's icons again in the icon styles.
  void ArrangeIcons();
  // Dragging the selected file entries out (app/dragout.cpp).
  void FileListMouseMove(TShiftState Shift);
  void DragExtractSelected();
  TFavoriteForm* FavoriteForm = nullptr;
  TViewForm* ViewForm = nullptr;
  TCheckOut* CheckOutForm = nullptr;
  TMenuItem *Favorites1 = nullptr, *CheckoutF = nullptr;
  // Files dropped on the window: an archive opens, with one open they are
  // added through the drag-and-drop dialog.
  TFileDrag* FileDrag1 = nullptr;
  TDragForm* DragForm = nullptr;
  void FileDrag1Drop(const std::vector<std::string>& Names);
  // Set while the extract dialog's Zip component works; a click sets Cancel.
  bool FZipRunning = false;
  bool FZipCancel = false;

  // The View style, Options and Help commands and their windows, made on
  // first use (viewactions.cpp).
  void AddViewOptionItems(TMenuItem* View, TMenuItem* Options, TMenuItem* Help);
  void ListStyleClick(int Index);  // 0 Large Icons, 1 List, 2 Details
  void CheckStyleItems();
  // The style checks, flat buttons and tool tips as the settings say.
  void ApplyViewOptions();
  void DefaultColumnsWidthsClick(TObject* Sender);
  void ConfigurationClick(TObject* Sender);
  void TipoftheDayClick(TObject* Sender);
  void AboutClick(TObject* Sender);
  void SelectButtonsClick(TObject* Sender);
  static TMenuItem* UiFind(TMenuItem* Parent, const std::string& Name);
  TMenuItem* StyleItems[3] = {};
  TConfigurationForm* ConfigurationForm = nullptr;
  TTipForm* TipForm = nullptr;
  TAboutForm* AboutForm = nullptr;
  TSelButtForm* SelButtForm = nullptr;

  // The Find and Tools commands, the properties pop-ups and the
  // self-extractor conversion (toolactions.cpp).
  void FindFiles2Click(TObject* Sender);
  void Archiveconverter1Click(TObject* Sender);
  void ReadDiskSpanClick(TObject* Sender);
  void WriteDiskSpanClick(TObject* Sender);
  void PPropertiesClick(TObject* Sender);
  void PFilePropertiesClick(TObject* Sender);
  void ExeToZipClick(TObject* Sender);
  // The file pop-up's twins of the Edit and Actions commands, enabled as
  // their twins are when it opens.
  void AddFilePopUpItems();
  // A shortcut to the open archive on the desktop.
  void CreateShortcutClick(TObject* Sender);
  // Actions "&Rename...": the rename window for the first selected file.
  void RenameClick(TObject* Sender);
  // F2 in the list: the first selected file's name edited in place, where
  // Rename is enabled (nothing where the archive's type cannot rename).
  void EditSelectedName();
  // A character in the list selects the next entry that starts with it.
  void FileListTypeAhead(char& Key);
  TMenuItem* CreateShortcutItem = nullptr;
  TMenuItem* ReuseQuillonWindows1 = nullptr;
  // Cleared while Shift or Ctrl is held in the list: in the web-page style a
  // single click then selects without opening.
  bool NoModifierKeys = true;
  // The folder pane's header with its close button.
  TPanel* FolderHeader = nullptr;
  TFlatButton* SpeedButton1 = nullptr;
  void AddFolderPaneHeader();

  TArcLister* ArcLister1 = nullptr;
  TUnBase *UnACE1 = nullptr, *UnARC1 = nullptr, *UnARJ1 = nullptr, *UnBH = nullptr, *UnCAB1 = nullptr, *UnLHA1 = nullptr,
          *UnRAR1 = nullptr, *UnTAR1 = nullptr, *UnZOO1 = nullptr;
  std::vector<TUnBase*> Readers;
  TExtractForm* ExtractForm = nullptr;
  // Adding (app/addactions.cpp): the Add command, its dialog, and the
  // writers of the LZH, CAB and BH formats, made on first use.
  void AddButtonClick(TObject* Sender);
  TCompBase* CompressorFor(const std::string& Ext);
  // New archive: the save dialog, then CreateNewArchive with its answer
  // (FilterIndex 1 ".zip", 2 ".lzh", 3 ".cab", 4 ".bh", 5 any).
  void NewButtonClick(TObject* Sender);
  void CreateNewArchive(std::string Name, int FilterIndex);
  TSaveDialog* NewBox = nullptr;
  TAddForm* AddForm = nullptr;
  // The writers; CompressorFor(".uue") is the encoder UUEncode1.
  TCompBase *Lha = nullptr, *MakeCAB = nullptr, *Bh = nullptr, *UUEncode1 = nullptr;
  TUnGZIP* UnGZIP1 = nullptr;
  TUUDecode* UUDecode1 = nullptr;
  TZipBridge* ZipBridge = nullptr;
  TListExport* ListExport = nullptr;  // the File menu's listing export and printing

  TMainMenu* MainMenu1 = nullptr;
  TMenuItem *File1 = nullptr, *Actions1 = nullptr, *ViewLastOutput = nullptr;
  TFormStorage* FormStorage1 = nullptr;
  TGradientCaption* GradientCaption1 = nullptr;
  TControl* ToolbarPanel = nullptr;  // the toolbar
  TPanel* StatusLine = nullptr;
  TPanel* SPanel1 = nullptr;
  TPanel* SPanel2 = nullptr;
  TProgressBar* ProgressBar1 = nullptr;
  TAdvLed* LedOn = nullptr;
  TAdvLed* LedOff = nullptr;
  TAdvSplitter* AdvSplitter1 = nullptr;
  TTreeView* TreeView1 = nullptr;
  TExtListView* FileList = nullptr;
  TImageList* SmallSysImages = nullptr;
  TImageList* LargeSysImages = nullptr;
  TPopupMenu* SortPopUp = nullptr;
  TPopupMenu* FilePopUp = nullptr;
  TOpenDialog* OpenBox = nullptr;
  TControl* ToolButtons[14] = {};
  TMainToolbar MainToolbar;
  TMenuItem* HistoryItems[5] = {};
  TMenuItem* HistorySeparator = nullptr;
  TMenuItem* SortItems[8] = {};
  TMenuItem* PSortItems[8] = {};
  TMenuItem* ClassicItem = nullptr;
  TMenuItem* ExplorerItem = nullptr;
  TMenuItem* FoldersBarItem = nullptr;
  TMenuItem* IncDeskTop = nullptr;
  TMenuItem* IncStartMenu = nullptr;
  // Set by a first start (no stored settings): the start-up routine asks
  // whether to put Quillon on the Desktop and in the Start menu.
  bool ShortcutOfferPending = false;
  void OfferShortcuts();
  // Commands enabled while an archive is open.
  std::vector<TMenuItem*> ArchiveItems;
  std::vector<TControl*> ArchiveButtons;
  // The folder bar above the panes: "Go One Level Up" (the archive's parent
  // folder, or the disk browser's), and the disk browser's "List" and
  // "Details". The disk browser fills the window while no archive is open.
  TPanel* FolderBar = nullptr;
  TFlatButton* UpOneFolderButt = nullptr;
  TFlatButton* SpeedButton3 = nullptr;
  TFlatButton* SpeedButton4 = nullptr;
  TBevel* BrowserBevel = nullptr;
  TCustomListView* ArchiveList = nullptr;
  // The disk browser's folder tree combo.
  TCustomEdit* DirTreeCombo = nullptr;
  void UpOneFolderButtClick(TObject* Sender);
  // The disk browser and its buttons, or the panes of the open archive.
  void ShowArchiveBrowser(bool Value);
  // The prepared rows of the entry list; reset by every fill.
  TRowCache RowCache{[this](int Row) { return PrepareRow(Row); }};
  TListRow PrepareRow(int Row);

  TMenuItem *AddFiles = nullptr, *DeleteFiles = nullptr, *ExtractFiles = nullptr, *ViewFiles = nullptr,
            *TestArchive = nullptr, *CommentItem = nullptr, *RenameEntry = nullptr, *MakeExeFile = nullptr,
            *ExeToZip = nullptr, *VirusScan = nullptr, *UUencode = nullptr, *InstallItem = nullptr;
  // The package install of the open archive (Actions "&Install...").
  void InstallClick(TObject* Sender);
  // Enables Install for a listing with a setup program at its root and,
  // once per archive, offers the install window.
  void OfferPackageInstall();
  // Shows the install window; "&Install" runs InstallClick.
  void ShowInstallOffer();

 private:
  void BuildControls();
  void BuildMenus();
  TMenuItem* AddItem(TMenuItem* Parent, const std::string& Name, const std::string& Caption,
                     TNotifyEvent OnClick = nullptr);
  void SetNoArchiveState();
  void SetOpenArchiveState();
  void ResolveIcons();
  void ShowFolderTree();
  void OpenEntryClick(TObject* Sender);
  void HistoryClick(int K);
  // Closes the open archive and opens and lists Name; when Name cannot be
  // read, the archive open before is opened again.
  bool ReplaceArchive(const std::string& Name);
  // Empties the folder tree without the change handler running.
  void ClearFolderTree();
  // The Options items that put "Quillon.lnk" on the desktop or into the
  // Start menu, or take it away; the settings loader flips Present first.
  void ToggleShortcut(TMenuItem* Item, uint8_t& Present, const std::string& FolderValue);
  void MarkSortColumn();
  void SetWebStyle(bool Value);
  void CheckSortItems();
  // Entries: how many the archive holds, 0 when the listing stopped short.
  void RefuseOverflow(int Entries);
  void ForwardedCommandLine(TMessage& Message);
  // Whether a line handed over by a later start is taken now: not while a
  // dialog or box is up, nor while a command runs.
  bool TakesForwardedLine();
  // Runs a handed-over line (a job in a process of its own, or an archive to
  // open); the reply for the start that handed it over.
  LRESULT RunForwardedLine(const std::string& Line, DWORD CallerPid);
  // A cell of the entry list, in UTF-8.
  std::string ListRowText(int Row, int Column, int& Image);
  // Lists the lister's archive once; the name of the last entry reported.
  std::string ListedEntryName();
  // '' when the lister can walk its archive, else the lister's message;
  // Entries: how many of them the list would take.
  std::string ListerReadError(int& Entries);

  // Favourite folders and LastOpenDir take the folder of an opened archive.
  void NoteArchiveFolder(const std::string& Name);
  // The recent list (unless reopened from it), the favourite folders and
  // LastOpenDir take an archive opened or newly made.
  void NoteOpenedArchive(const std::string& Name);
  bool FOpeningTgz = false;
  std::vector<TFolderNode> FFolderTree;
  std::vector<TTreeNode*> FTreeNodes;
  bool FTreeBuilt = false;
  std::string FUueEntryName;
  // The archive last opened from inside another: its copy in Temp and the
  // archive it was taken from.
  std::string FNestedCopy, FNestedParent;
  // The archive whose listing shortfall was told already.
  std::string FListWarnedFor;
  bool FChangingTree = false;
  // Set while the form itself changes many rows' selection.
  bool FQuietSelection = false;
};

extern TMainForm* MainForm;

