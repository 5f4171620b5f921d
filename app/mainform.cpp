/*
 * The main window of the archive program. Its constructor builds the toolbar, status line, folder
 * bar, a splitter holding the folder tree and an owner-data entry list, the menus, and hooks that
 * apply saved settings. Opening and listing are two steps: OpenArchiveFile checks a file and sets
 * ArchiveName, ArchiveExt and CurrentFolder, then FillFileList reads the archive into FileTable
 * through a TEntryFill. Zip files go through the Zip bridge, a .tgz is unpacked to a TAR and
 * opened in its place, and other formats go through the lister. The list never copies rows: it
 * asks for each row's texts, which PrepareRow builds from FileTable and RowCache keeps.
 * CloseArchiveClick empties everything, and ReplaceArchive runs close, open and fill, reopening
 * the previous archive when the new one fails; command lines handed over by another start end
 * there too.
 */
#include "app/mainform.h"

#include "app/mainmenus.h"
#include "controls/commands/mxmenubar.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "app/addactions.h"
#include "app/associations.h"
#include "app/dragout.h"
#include "app/entryextract.h"
#include "app/diskbrowser.h"
#include "app/favorites.h"
#include "app/listexport.h"
#include "app/operation.h"
#include "app/settings.h"
#include "app/startup.h"
#include "app/tgzunpack.h"
#include "app/toolactions.h"
#include "app/utils.h"
#include "app/zipaccess.h"
#include "archive/core/arcerrors.h"
#include "archive/core/readerformats.h"
#include "archive/lister/arclister.h"
#include "archive/formats/gzip/ungzip.h"
#include "archive/formats/uue/uudecode.h"
#include "controls/commands/flatbutton.h"
#include "controls/views/gradcaption.h"
#include "controls/views/placement.h"
#include "controls/views/shelllink.h"
#include "dialogs/aboutform.h"
#include "dialogs/checkoutform.h"
#include "dialogs/controltable.h"
#include "dialogs/exeform.h"
#include "dialogs/installform.h"
#include "dialogs/lneform.h"
#include "framework/core/os.h"
#include "framework/core/sysutils.h"
#include "framework/ui/winapi.h"

#include <shlobj.h>

// The file the window lists, or empty when no archive is open; many methods treat an empty name as
// "no archive". For a .tgz it is the TAR in the temporary folder, and OpenedTgzName holds the
// .tgz.
std::string ArchiveName;
// Lower-cased and normalised by OpenArchiveFile: ".jar" and ".pk3" become ".zip", a type the
// lister recognises takes that engine's extension, and ".lha" becomes ".lzh". FormatCommands and
// FillFileList choose their path by it.
std::string ArchiveExt;
// "\" at the root, else a path with a trailing backslash such as "a\b\", in the ANSI form that
// entries are selected by.
std::string CurrentFolder = "\\";
namespace {
// The real name of the folder the view shows, kept only while CurrentFolder
// is the folder it was chosen as (whoever sets CurrentFolder otherwise
// leaves the view to the ANSI form).
std::string CurrentRealFolder, CurrentRealFor;
// Example: ChangeFolder("a\", "X\") sets CurrentFolder, CurrentRealFolder and CurrentRealFor
// together, so "X\" is returned. SetExplorerStyle or OpenArchiveFile later sets CurrentFolder to
// "\" without touching the pair; CurrentRealFor is still "a\", so this returns empty and the view
// goes by the ANSI form.
std::string ShownRealFolder() { return CurrentRealFor == CurrentFolder ? CurrentRealFolder : std::string(); }
}  // namespace
// Non-zero while HistoryClick or ReplaceArchive reopens an archive: NoteOpenedArchive then leaves
// the order of the history slots as the caller arranged it.
int HistoryOpening = 0;
// Set to UnGZIP1 while a .tgz is unpacked; the destructor clears it when it still points at that
// component.
TUnBase* ActiveExtractor = nullptr;
// Non-zero while an engine runs: item activation is ignored, and a click on the list or any key
// offers an interruption instead.
int CompressorRunning = 0;
int ExtractorRunning = 0;
// Start-up flags, set by the constructor: a command-line job and an association check still
// pending, no install offer made yet, start-up not finished.
uint8_t CommandLineJobPending = 0, AutoInstallOffered = 0, AssociationCheckPending = 0, StartupDone = 0;
// Filled from Tips by the constructor; TipCount says how many are in use.
std::string TipTexts[TipCountMax];
uint8_t TipCount = 0;
// System image-list indices of the header's sort arrows, or -1 when the icon files are missing or
// the shell gives both the same picture.
int UpIconIndex = -1, DownIconIndex = -1;
TMainForm* MainForm = nullptr;

namespace {

// The tip-of-the-day texts, copied into TipTexts when the window is made.
const char* const Tips[TipCountMax] = {
    "The Tip of the Day dialog box is normally displayed when you start Quillon but are not automatically opening a Zip file. You can change this option so tips are never displayed, or always displayed when Quillon is started.",
    "If you turn the Tip of the Day off and later want to restore it, select \"Tip of the Day\" from the Quillon Help pull-down menu, then select from the combo box at the bottom of the dialog box.",
    "Quillon's toolbar buttons look much better if your display if in high-color mode. ",
    "For a Brief Tutorial on Quillon, select \"Brief Tutorial\" from the Quillon Help pull-down menu.",
    "Quillon completely supports the ZIP, CAB, LHA and BH format and both internet file formats: XXE and UUE. It can also read and extract from the following: RAR, ARJ, ARC, ACE, ZOO, GZIP and TAR.",
    "For quick zipping and unzipping, you can right-click on a file listed in Explorer and choose \"Compress to Zip + options\" or \"Extract to...\" from Explorer's context menu.",
    "You can unzip all the files from a Zip without leaving Explorer. Right click on the Zip file and select \"Extract to...\" from the pop-up menu.",
    "You can create Zip files in the Explorer: right click in the Contents pane, then select \"New\" and \"Quillon File\". An empty Zip file will be created in the current folder.",
    "You can directly add selected files to a Zip while in Explorer with complete control of options. Right click on any file (or highlighted group of files) and select \"Compress to Zip + options.\" from the pop-up menu",
    "For answers to Frequently Asked Questions (FAQ), select Frequently Asked Questions from the Quillon Help pull-down menu.",
    "If you like more Explorer style buttons, right click on toolbar and uncheck \"Large buttons\".",
    "With Quillon you can view files in archive with folders like in Windows Explorer. Click on \"Explorer Display Style\" from Quillon View pull-down menu.",
    "To display details about the open Zip file (for example, the date the Zip file was last modified or the name of the folder containing the Zip file), click on the Quillon status line or select \"Properties\" from the Quillon File menu.",
    "You can interrupt an archive operation by clicking anywhere in the Quillon window. This will activate the \"Operation Interrupted\" dialog box.",
    "You can quickly extract files from a Zip file by dragging the files from Quillon to any folder or Explorer window (or even to the desktop).",
    "You can quickly add files to a Zip file by dragging the files from any folder or Explorer window to Quillon.",
    "Quillon supports Zip files that span multiple disks, so you can store a single file on more than one diskette.",
    "If you need to send files to a user who may not have an unzip utility, try \"Quillon's Self-Extractor\". The self-extractor makes files that unzip themselves. First create a zip file, then select \"Make .EXE\" from the Actions menu.",
    "You can open files with a single click like Active Desktop by choosing \"As a Web Page\" from the View menu.",
    "Add a reminder of the contents of your ZIP file to the file itself (like a Postit Note). Select \"Comments\" from the Actions menu.",
    "If you have lots of files in a ZIP it might be easier to find the one(s) you want by listing them in a different order. Click on the labels at the top of the column to arrange the contents by that category or choose Arrange Icons under the View menu.",
    "Quickly select similar files using \"Find File(s)\" under the Edit menu.",
    "If you can't remember where you put your Zip files, you can use the Favorite Zip Folders feature to find them. Select \"Favorite Zip Folders\" from the Quillon File menu.",
    "If you usually use the same folder when opening, extracting or adding files, specify those folders in the Folder tab in the Options -> Configuration dialog box.",
    "Columns can be arranged in any order you prefer. Just drag the column you want to move and drop it where you like.",
    "Zip files opened with Quillon are added to Start menus's Document list. To quickly open Zips that you have recently worked with, select \"Documents\" from the Start menu.",
    "You can easly print a list of files in Zip by selecting \"Print File listing\" and \"...to Printer\" from the File menu.",
    "Test the integrity of ZIP archives once you have created them to ensure that the data IS correctly stored and that errors will not occur on extraction. Choose \"Test\" under the Actions menu.",
};

// Item k of the View menu's Arrange Icons list; BuildMenus wires it to SortClick(k + 1), so entry
// 0 is sort code 1 and entry 7 the original order (code 8).
const char* const SortCaptions[8] = {"by &Name", "by &Path", "by &Type", "by &Size", "by P&acked Size",
                                     "by &Compression Ratio", "by &Date", "by &Orginal Order"};
// The same eight sort codes for the list's right-click menu shown when nothing is selected.
const char* const PSortCaptions[8] = {"Sort by &Name", "Sort by &Path", "Sort by &Type", "Sort by &Size",
                                      "Sort by P&acked Size", "Sort by &Compression Ratio", "Sort by &Date",
                                      "Sort by &Orginal Order"};
// Decimal digits with the locale's group separators inserted.
std::string Thousands(int64_t V) { return InsertThousandSeparators(std::to_string(V)); }

// Numbers with separators; folder markers and "?" as they are.
std::string SizeColumn(const std::string& S) {
  // A value that does not start with a digit ("SUB-DIR", "UP---DIR", "?") passes unchanged;
  // "1234567" gets group separators.
  if (S.empty() || S[0] < '0' || S[0] > '9') return S;
  return InsertThousandSeparators(S);
}

}  // namespace

// Points the lister at Name (the lister's archive changes as a side effect) and returns the
// extension of the engine for the type it detects; OpenArchiveFile treats an empty result as a
// type the lister does not know.
std::string TMainForm::DetectedArchiveExt(const std::string& Name) {
  ArcLister1->SetArchiveFile(Name);
  return EngineOfType(ArcLister1->ArcType());
}

// The date sits in the high word and the time in the low word; the result is the user's short date
// and time without seconds, or empty when the value is not a valid DOS date.
std::string DosDateText(int32_t DosDate) {
  FILETIME local, ft;
  if (!DosDateTimeToFileTime(WORD(uint32_t(DosDate) >> 16), WORD(DosDate & 0xFFFF), &local)) return {};
  (void)ft;
  SYSTEMTIME st;
  if (!FileTimeToSystemTime(&local, &st)) return {};
  wchar_t d[64] = {}, t[64] = {};
  GetDateFormatW(LOCALE_USER_DEFAULT, DATE_SHORTDATE, &st, nullptr, d, 64);
  GetTimeFormatW(LOCALE_USER_DEFAULT, TIME_NOSECONDS, &st, nullptr, t, 64);
  // The wide text is narrowed; ListRowText turns it into UTF-8 for the list.
  return Narrow(std::wstring(d) + L" " + t);
}

namespace {

// Icons by attributes only: the shell never sees a file named after an
// archive's entry.
int ShellIconIndex(const std::string& Name, DWORD Attributes, bool UseAttributes) {
  // With UseAttributes the shell goes only by Name's extension and Attributes and never opens a
  // file, which is how entry names are looked up; without it the shell reads the file itself, as
  // for the program's own icon files. Returns -1 when the shell gives nothing.
  SHFILEINFOA info = {};
  UINT flags = SHGFI_SYSICONINDEX | SHGFI_SMALLICON;
  if (UseAttributes) flags |= SHGFI_USEFILEATTRIBUTES;
  if (!SHGetFileInfoA(Name.c_str(), Attributes, &info, sizeof info, flags)) return -1;
  return info.iIcon;
}

// The icon file beside the program when it exists and the shell reads it, else the shell's icon
// for a file of Fallback's kind (such as "x.exe"); never below 0, so a row always has an image
// index.
int ProgramIcon(const std::string& File, const std::string& Fallback) {
  const std::string path = ProgramFolder() + File;
  int i = FileExists(path) ? ShellIconIndex(path, 0, false) : -1;
  if (i < 0) i = ShellIconIndex(Fallback, FILE_ATTRIBUTE_NORMAL, true);
  return std::max(i, 0);
}

// Only S's head is lower-cased, so Prefix must already be lower case: "README.TXT" with "readme"
// matches, while a prefix "ReadMe" never would.
bool StartsWithNoCase(const std::string& S, const std::string& Prefix) {
  return S.size() >= Prefix.size() && AnsiLowerCase(S.substr(0, Prefix.size())) == Prefix;
}

// A command whose work is not there yet stays greyed out whatever the state.
void EnableCommand(TMenuItem* Item, bool On) { Item->SetEnabled(On && (Item->OnClick || Item->Count() > 0)); }
// A button without a click handler stays disabled whatever the archive's state.
void EnableCommand(TControl* Button, bool On) { Button->SetEnabled(On && bool(Button->OnClick)); }

// Walks the menu tree: separators are skipped, submenus are searched but left enabled, and a leaf
// item without a handler is disabled.
void GreyOutIdleItems(TMenuItem* Parent) {
  for (int i = 0; i < Parent->Count(); ++i) {
    TMenuItem* item = Parent->Items(i);
    if (item->Caption() == "-") continue;
    if (item->Count() > 0) GreyOutIdleItems(item);
    else if (!item->OnClick) item->SetEnabled(false);
  }
}

}  // namespace

// An unset or missing Temp falls back to a TEMP folder beside the program, made if needed; an
// existing one only gains its trailing backslash. The result is also stored back in Temp.
std::string EnsureTempFolder() {
  if (Temp.empty() || !DirectoryExists(Temp)) {
    Temp = ProgramFolder() + "TEMP\\";
    ForceDirectories(Temp);
  } else {
    Temp = IncludeTrailingBackslash(Temp);
  }
  return Temp;
}

// Which commands the open archive allows. A format the readers open but no compressor writes gets
// no Add, Drop or Delete; a .cab never deletes; Comment and entry renaming only for formats the
// readers do not handle; Test for all but .cab and .enc. A read-only file then switches off every
// command that would write it or move it.
TFormatCommands FormatCommands(const std::string& Ext, const std::string& FileName, bool Spanned, bool ReadOnlyFile,
                               bool VirusScanner) {
  auto in = [&](std::initializer_list<const char*> List) {
    return std::any_of(List.begin(), List.end(), [&](const char* e) { return Ext == e; });
  };
  // Judged by the file's own name rather than by Ext, so an .exe listed as a Zip still counts as
  // one.
  const bool ownExe = AnsiLowerCase(ExtractFileExt(FileName)) == ".exe";
  TFormatCommands c;
  const bool readOnlyFormat = IsReaderFormat(Ext) && !IsCompressorFormat(Ext);
  c.Add = c.Drop = c.Delete = !readOnlyFormat;
  if (Ext == ".cab") c.Delete = false;
  c.VirusScan = VirusScanner;
  c.MakeExe = Ext == ".zip" && !Spanned && !ownExe;
  c.ExeToZip = (Ext == ".zip" || Ext == ".exe") && ownExe;
  c.Comment = c.RenameEntry = !IsReaderFormat(Ext);
  c.Test = !in({".cab", ".enc"});
  c.UUencode = Ext != ".enc";
  if (ReadOnlyFile) c.MoveArchive = c.Add = c.Delete = c.DeleteArchive = c.RenameArchive = c.RenameEntry = false;
  return c;
}

// Codes 1-7 sort one way and 10-16 the same columns the other way. Example: current 3 and K 3
// gives 12; current 12 and K 3 gives 3 again. Code 8, the original order, has no reverse.
int NextSortOrder(int Current, int K) {
  if (K == 8) return 8;
  return Current == K ? K + 9 : K;
}

// Also marks TFile.Selected on every row, cleared first, for whoever reads it later. Rows outside
// the table are skipped. The count takes every selected row, folders included, but only file rows
// add their size: two files of 1536 and 512 bytes give 2048 bytes, RoundKB 2, "Selected 2 files, 2
// kB".
std::string SelectionStatusText(const std::vector<int>& SelectedRows) {
  for (TFile& f : FileTable) f.Selected = 0;
  std::string last;
  for (int r : SelectedRows) {
    if (r < 0 || r >= int(FileTable.size())) continue;
    FileTable[size_t(r)].Selected = 1;
    last = FileTable[size_t(r)].Name;
  }
  // last is the name of the last valid row, so a single selected row that is the parent record
  // counts as no selection; the exact text returned here is what EntryListPopup tests.
  if (SelectedRows.empty() || (SelectedRows.size() == 1 && last == "..\\")) return "No file(s) selected.";
  int64_t bytes = 0;
  for (const TFile& f : FileTable)
    if (f.Selected && !IsFolderRecord(f)) bytes += std::strtoll(f.SizeText.c_str(), nullptr, 10);
  const size_t n = SelectedRows.size();
  return "Selected " + Thousands(int64_t(n)) + (n == 1 ? " file" : " files") + ", " + Thousands(RoundKB(bytes)) +
         " kB";
}

// Also stores the kB texts and TotalRatio in the shared totals. Example: 300 bytes packed of 1000
// unpacked gives (1 - 0.3) * 100 = 70. When the unpacked total is 0 or partly unknown, TotalRatio
// keeps its previous value and the unpacked text is "?".
std::string TotalsStatusText(bool ExplorerStyle, bool Cab) {
  TotalUnpackedKB = SomeUnpackedUnknown ? "?" : Thousands(RoundKB(TotalUnpacked));
  TotalPackedKB = Cab ? "?" : Thousands(RoundKB(TotalPacked));
  if (TotalUnpacked > 0 && !SomeUnpackedUnknown)
    TotalRatio = int(std::nearbyint((1.0 - double(TotalPacked) / double(TotalUnpacked)) * 100.0));
  std::string s = "Total " + Thousands(ArchiveFileCount) + (ArchiveFileCount == 1 ? " file" : " files");
  // The folder count is shown only in the Explorer style, where FolderList is what the tree shows.
  if (ExplorerStyle) s += "; " + Thousands(FolderCount) + (FolderCount == 1 ? " dir" : " dirs");
  return s + ", " + TotalUnpackedKB + " kB [" + TotalPackedKB + " kB]";
}

// Folder parts longer than three characters are cut to three plus "..." once the folder part has
// at least four backslashes. Example: "C:\Program Files\Archives\Work\a.zip" becomes
// "C:\Pro...\Arc...\Wor...\a.zip"; "C:\Work\a.zip" stays whole.
std::string ShortenHistoryPath(const std::string& Name) {
  const size_t slash = Name.rfind('\\');
  if (slash == std::string::npos) return Name;
  const std::string folder = Name.substr(0, slash + 1);
  if (std::count(folder.begin(), folder.end(), '\\') < 4) return Name;
  std::string out;
  size_t start = 0;
  for (size_t p; (p = folder.find('\\', start)) != std::string::npos; start = p + 1) {
    std::string part = folder.substr(start, p - start);
    if (part.size() > 3) part = part.substr(0, 3) + "...";
    out += part + "\\";
  }
  return out + Name.substr(slash + 1);
}

// ---- TMainForm ----

namespace {

// Owner is the main window; Found becomes the first visible, enabled window owned by it directly
// or through a chain of owners.
struct TQuestionSearch {
  HWND Owner;
  HWND Found = nullptr;
};

// Returning FALSE ends EnumThreadWindows as soon as a window is found; the owner itself and hidden
// or disabled windows are passed over.
BOOL CALLBACK FindQuestion(HWND Wnd, LPARAM Param) {
  auto* s = reinterpret_cast<TQuestionSearch*>(Param);
  if (Wnd == s->Owner || !IsWindowVisible(Wnd) || !IsWindowEnabled(Wnd)) return TRUE;
  for (HWND o = GetWindow(Wnd, GW_OWNER); o; o = GetWindow(o, GW_OWNER))
    if (o == s->Owner) {
      s->Found = Wnd;
      return FALSE;
    }
  return TRUE;
}

}  // namespace

// Only a disabled main window has a question over it; returns nullptr when the window is enabled
// or none is found. The last active popup is tried first, then every window of the window's
// thread.
HWND FrontQuestion(HWND Main) {
  if (!Main || IsWindowEnabled(Main)) return nullptr;
  HWND last = GetLastActivePopup(Main);
  if (last && last != Main && IsWindowVisible(last) && IsWindowEnabled(last)) return last;
  TQuestionSearch search{Main};
  EnumThreadWindows(GetWindowThreadProcessId(Main, nullptr), FindQuestion, reinterpret_cast<LPARAM>(&search));
  return search.Found;
}

// Centres Dlg on the main window, or during a job on the visible progress window, and keeps it on
// top only during a job.
void PlaceQuestion(TCustomForm* Dlg) {
  // A job hides the main window: its questions stand over the job's
  // progress window, and in front of any other program's window, since a
  // job is often started from another program.
  const bool job = MainForm && !MainForm->Visible();
  TCustomForm* over = MainForm;
  if (job && LnEForm && LnEForm->Visible()) over = LnEForm;
  if (over) CentreOnForm(Dlg, over);
  Dlg->SetFormStyle(job ? fsStayOnTop : fsNormal);
}

// Installed as AppMessageBoxHandler by the constructor, so other code's boxes are placed and
// titled alike; returns the modal result (mrYes, mrNo, mrOK).
int AppMessageBox(const std::string& Text, TMsgDlgType DlgType, TMsgDlgButtons Buttons) {
  std::unique_ptr<TForm> dlg = CreateMessageDialog(Text, DlgType, Buttons);
  PlaceQuestion(dlg.get());
  dlg->SetCaption("Quillon 2000");
  return dlg->ShowModal();
}

// Order matters here: the components and controls exist before the settings hooks use them, the
// hooks are set before LoadSettings, the image lists before the list is given them, and
// CloseArchiveClick last leaves the window in its no-archive state.
TMainForm::TMainForm(TComponent* AOwner) : TForm(AOwner, MainWindowClassName) {
  MainForm = this;
  SetName("MainForm");
  SetCaption("Quillon 2000");
  SetBounds(100, 100, 640, 440);
  Constraints.MinWidth = 259;
  Constraints.MinHeight = 200;
  // The same minimum as Constraints, also given to the system while the user drags the frame.
  SetMessageHandler(WM_GETMINMAXINFO, [this](TMessage& M) {
    Inherited(M);
    auto* info = reinterpret_cast<MINMAXINFO*>(M.LParam);
    info->ptMinTrackSize.x = 259;
    info->ptMinTrackSize.y = 200;
  });
  // A hidden window (a job's, or one closing) never takes a later start: the
  // start would show nothing. One that shows a dialog or box, or runs a
  // command, takes it once that is over, never into the middle of it.
  SetMessageHandler(WM_INSTANCEPROBE, [this](TMessage& M) {
    // A hidden window answers 0 (no taker); a ready answer becomes the busy reply when a dialog,
    // box or command currently rules out a handed-over line.
    const LRESULT answer = IsWindowVisible(Handle()) ? InstanceProbeAnswer() : 0;
    M.Result = answer == InstanceProbeReply && !TakesForwardedLine() ? InstanceProbeBusyReply : answer;
  });
  SetMessageHandler(WM_INSTANCEACTIVATE, [this](TMessage& M) {
    if (WindowState() == wsMinimized) SetWindowState(wsNormal);
    // A question already up over the window (a box about the archive handed
    // over with this request) is what the user must see and answer: it comes
    // to front with the window right below it, never behind the frozen window
    // even for a moment, and the disabled window is never made active.
    if (HWND question = FrontQuestion(Handle())) {
      // The question goes on top first, then the main window is placed directly below it, with no
      // activation in between.
      SetWindowPos(question, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
      SetWindowPos(Handle(), question, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
      SetForegroundWindow(question);
    } else {
      BringToFront();
    }
    M.Result = 0;
  });
  // The menu bar serves the keyboard's menus. The system's keyboard menu of a
  // window without a menu is a modal loop over its system menu that nothing
  // shows: a command chosen on the bar meanwhile (Exit) could not end the run.
  SetMessageHandler(WM_SYSCOMMAND, [this](TMessage& M) {
    // SC_KEYMENU with lParam ' ' is Alt+Space, the system menu, which still goes through; every
    // other keyboard-menu request is swallowed so the menu bar handles it.
    if ((M.WParam & 0xFFF0) == SC_KEYMENU && M.LParam != ' ') {
      M.Result = 0;
      return;
    }
    Inherited(M);
  });
  SetMessageHandler(WM_INSTANCECOMMANDLINE, [this](TMessage& M) { ForwardedCommandLine(M); });
  // A line longer than an atom holds comes as data (wParam: the sender's
  // process, as lParam of WM_INSTANCECOMMANDLINE).
  SetMessageHandler(WM_COPYDATA, [this](TMessage& M) {
    // Only data tagged HandOverDataTag is a handed-over line; anything else goes to the default
    // handling.
    const auto* data = reinterpret_cast<const COPYDATASTRUCT*>(M.LParam);
    if (!data || data->dwData != HandOverDataTag || !data->lpData) {
      Inherited(M);
      return;
    }
    // Busy: the sender is told to try again later rather than having the line dropped.
    if (!TakesForwardedLine()) {
      M.Result = InstanceLineDeferred;
      return;
    }
    // The line is built from cbData bytes, so it needs no terminating zero.
    M.Result = RunForwardedLine(std::string(static_cast<const char*>(data->lpData), data->cbData), DWORD(M.WParam));
  });
  // Boxes raised by other code come through AppMessageBox while this window exists; the destructor
  // removes the handler.
  AppMessageBoxHandler = AppMessageBox;
  OnApplySystemFonts = [this](const TSystemFonts& Fonts) { ApplyFonts(Fonts); };

  // A command-line job and the association check are pending, so the start-up routine still has
  // them to do.
  CommandLineJobPending = 1;
  AutoInstallOffered = 0;
  AssociationCheckPending = 1;
  StartupDone = 0;
  HistoryOpening = 0;
  CompressorRunning = 0;
  ExtractorRunning = 0;
  for (int i = 0; i < TipCountMax; ++i) TipTexts[i] = Tips[i];
  TipCount = TipCountMax;
  // The arrow icons come from the program's own files, read by the shell.
  UpIconIndex = FileExists(ProgramFolder() + "up.ico") ? ShellIconIndex(ProgramFolder() + "up.ico", 0, false) : -1;
  DownIconIndex =
      FileExists(ProgramFolder() + "down.ico") ? ShellIconIndex(ProgramFolder() + "down.ico", 0, false) : -1;
  // A shell that shows no icon file's own picture gives both files one icon,
  // which cannot tell the directions apart; the header marks the sort then.
  if (UpIconIndex == DownIconIndex) UpIconIndex = DownIconIndex = -1;

  ArcLister1 = new TArcLister(this);
  ArcLister1->SetName("ArcLister1");
  BindNextVolume(ArcLister1);
  UnGZIP1 = new TUnGZIP(this);
  UnGZIP1->SetName("UnGZIP1");
  UUDecode1 = new TUUDecode(this);
  UUDecode1->SetName("UUDecode1");
  BindNextVolume(UUDecode1);
  // Earlier decodes stay in the temporary folder; a new one replaces them.
  UUDecode1->ConfirmOverwrites = false;
  // The Zip components' password windows are modal to this window.
  SetZipAppWindow(Handle());
  // The bridge's errors and messages go to ZipBridgeMessage, which receives the bridge itself.
  ZipBridge = CreateZipBridge(
      this, [this](int ErrCode, const std::string& Message) { ZipBridgeMessage(ZipBridge, ErrCode, Message); });
  // A wrong password is forgotten, so that the next command asks again.
  SetZipPasswordRetry(ZipBridge, 1, [](std::string&) { ZipPassword.clear(); });

  BuildControls();
  BuildMenus();
  CreateReaders();
  FormStorage1 = new TFormStorage(this);
  FormStorage1->SetName("FormStorage1");
  FormStorage1->UseRegistry = true;
  GradientCaption1 = new TGradientCaption(this);
  GradientCaption1->SetName("GradientCaption1");
  // Part 0 holds the program name and part 1 the " - archive" suffix that ShowArchiveTitle sets
  // and SetNoArchiveState clears.
  TCaptionPart* title = GradientCaption1->Captions()->Add();
  title->SetCaption("Quillon 2000");
  GradientCaption1->Captions()->Add();
  // The two parts carry the whole title; the form's caption, which the
  // component took over when it was made, would repeat it after them.
  GradientCaption1->SetFormCaption("");
  SetCaption("Quillon 2000");

  SettingsHooks.ApplyViewSettings = [this] {
    // Only the grid-line and full-row bits are replaced; every other extended style of the list
    // stays as it was.
    TLVExtendedStyles ex = FileList->ExtendedStyles() & ~(LVXBit(lvxGridLines) | LVXBit(lvxFullRowSelect));
    if (GridLines == 1) ex |= LVXBit(lvxGridLines);
    if (FullRow == 1) ex |= LVXBit(lvxFullRowSelect);
    FileList->SetExtendedStyles(ex);
    StatusLine->SetVisible(ViewStatusLine == 1);
    ToolbarPanel->SetVisible(ViewToolbar == 1);
    SetWebStyle(AsWebPage == 1);
    const std::pair<const char*, bool> checks[] = {
        {"Toolbar1", ViewToolbar == 1}, {"StatusBar1", ViewStatusLine == 1}, {"asWebPage", AsWebPage == 1}};
    // The View menu's check items are found by component name, so their names in BuildMenus must
    // match these strings.
    for (int i = 0; i < ComponentCount(); ++i)
      for (const auto& [name, on] : checks)
        if (Components(i)->Name() == name)
          if (auto* item = dynamic_cast<TMenuItem*>(Components(i))) item->SetChecked(on);
    // A scanner set up in Configuration serves the archive open now.
    if (!ArchiveName.empty()) {
      const bool scanner = !VirusScanProgram.empty() && FileExists(VirusScanProgram);
      EnableCommand(VirusScan, scanner);
      EnableCommand(ToolButtons[9], scanner);
    }
    static const TViewStyle styles[4] = {vsIcon, vsSmallIcon, vsList, vsReport};
    // Settings 0-3 choose icon, small icon, list or details; a larger value leaves the style
    // alone.
    if (ViewStyle <= 3) FileList->SetViewStyle(styles[ViewStyle]);
    ApplyViewOptions();
    CheckSortItems();
    FormResize(this);
  };
  // A PanelSize below 0 keeps the splitter where it is.
  SettingsHooks.ApplyWindowLayout = [this](int PanelSize) {
    if (PanelSize >= 0) AdvSplitter1->SetPosition(PanelSize);
    DockMainToolbar(MainToolbar, AlignToolbar);
    LayoutMainToolbar(MainToolbar, LargeButtons == 1, ShowToolbarText == 1, Buttons);
    const bool explorer = ExplorerStyle == 1;
    // SetExplorerStyle returns at once when the value already matches, so the setting is flipped
    // first; the call then applies menus, bars and the folder pane and sets it back.
    ExplorerStyle = explorer ? 0 : 1;
    SetExplorerStyle(explorer);
    FoldersBarItem->SetChecked(ViewFolders == 1);
    FileList->SetEnabled(true);
    MarkSortColumn();
  };
  SettingsHooks.PanelSize = [this] { return AdvSplitter1->Position(); };
  // Centres a 477 by 350 window on the screen: with a 1024-pixel-wide screen the left edge is 512
  // - 238 = 274.
  SettingsHooks.ApplyFirstRun = [this] {
    SetBounds(Screen->Width() / 2 - 477 / 2, Screen->Height() / 2 - 350 / 2, 477, 350);
    // The shortcuts are offered once the window is up; nothing is made unasked.
    ShortcutOfferPending = true;
  };
  LoadSettings();
  UpdateHistoryMenu();
  IncDeskTop->SetChecked(DesktopShortcutPresent == 1);
  IncStartMenu->SetChecked(StartMenuShortcutPresent == 1);

  // Both lists take the system image lists through SHGetFileInfo and share them, so the indices
  // from ShellIconIndex and ProgramIcon point into them and the lists do not destroy the system's
  // images.
  SmallSysImages = new TImageList(this);
  SmallSysImages->SetShareImages(true);
  SHFILEINFOA info = {};
  SmallSysImages->SetHandle(reinterpret_cast<HIMAGELIST>(SHGetFileInfoA(
      (ProgramFolder() + "*.*").c_str(), FILE_ATTRIBUTE_DIRECTORY, &info, sizeof info,
      SHGFI_SYSICONINDEX | SHGFI_SMALLICON | SHGFI_USEFILEATTRIBUTES)));
  LargeSysImages = new TImageList(this);
  LargeSysImages->SetShareImages(true);
  LargeSysImages->SetWidth(32);
  LargeSysImages->SetHeight(32);
  LargeSysImages->SetHandle(reinterpret_cast<HIMAGELIST>(
      SHGetFileInfoA((ProgramFolder() + "*.*").c_str(), FILE_ATTRIBUTE_DIRECTORY, &info, sizeof info,
                     SHGFI_SYSICONINDEX | SHGFI_USEFILEATTRIBUTES)));
  FileList->SetSmallImages(SmallSysImages);
  FileList->SetLargeImages(LargeSysImages);
  MarkSortColumn();
  // Saved whenever the list's window goes, once what was stored is shown.
  FileList->LoadSettings();
  FileList->SaveSettings()->AutoSave = true;
  // Placement is restored at every show and saved at closing.
  FormStorage1->Loaded();

  // The no-archive state: disk browser shown, archive commands disabled, status line prompting for
  // New or Open.
  CloseArchiveClick(this);
}

// Settings were saved in OnClose; here only links out of this object are cut.
TMainForm::~TMainForm() {
  SetZipAppWindow(nullptr);
  // The caption's hook leaves while the window is still there.
  delete GradientCaption1;
  GradientCaption1 = nullptr;
  UnbindReaderEvents();
  // The controls outlive this class's members; their events must not reach them.
  OnResize = nullptr;
  OnClose = nullptr;
  TreeView1->OnChange = nullptr;
  AdvSplitter1->OnPaneResize = nullptr;
  FileList->OnVMGetItemInfo = nullptr;
  FileList->OnVMCacheHint = nullptr;
  for (TFlatButton* b : {UpOneFolderButt, SpeedButton3, SpeedButton4}) b->OnClick = nullptr;
  FileList->OnSelectItem = nullptr;
  FileList->OnVMStateChanged = nullptr;
  FileList->OnItemActivate = nullptr;
  FileList->OnColumnClick = nullptr;
  FileList->OnMouseDown = nullptr;
  OnKeyPress = nullptr;
  OnCloseQuery = nullptr;
  if (CloseWhenIdle) CloseWhenIdle->OnTimer = nullptr;
  FileList->OnMouseMove = nullptr;
  FileList->OnKeyDown = nullptr;
  FileList->OnKeyUp = nullptr;
  FileList->OnKeyPress = nullptr;
  for (TPanel* p : {SPanel1, SPanel2, FolderHeader}) p->OnClick = nullptr;
  FolderHeader->OnResize = nullptr;
  SpeedButton1->OnClick = nullptr;
  // Global pointers and handlers are cleared only when they still point at this window or its
  // parts.
  if (MainForm == this) MainForm = nullptr;
  if (ActiveExtractor == UnGZIP1) ActiveExtractor = nullptr;
  AppMessageBoxHandler = nullptr;
  OnApplySystemFonts = nullptr;
  // The screen's font face setting is released, so no later call reaches this window.
  if (Screen) Screen->SetFormFontFace("", nullptr);
  SettingsHooks = TSettingsHooks();
}

// Items are owned by the form. An empty Name leaves the item unnamed (separators); an empty
// OnClick is allowed, and GreyOutIdleItems later disables such a leaf.
TMenuItem* TMainForm::AddItem(TMenuItem* Parent, const std::string& Name, const std::string& Caption,
                              TNotifyEvent OnClick) {
  auto* item = new TMenuItemX(this);
  if (!Name.empty()) item->SetName(Name);
  item->SetCaption(Caption);
  item->OnClick = std::move(OnClick);
  Parent->Add(item);
  return item;
}

void TMainForm::BuildControls() {
  MainToolbar = BuildMainToolbar(this, AlignToolbar);
  LayoutMainToolbar(MainToolbar, LargeButtons == 1, ShowToolbarText == 1, Buttons);
  BuildMainToolbarMenu(this, MainToolbar);
  ToolbarPanel = MainToolbar.Bar;
  // All fourteen buttons are copied. Wired here: 0 New, 1 Open, 4 print to printer, 5 Add, 7
  // Extract, 12 Help, 13 Exit; WireEntryCommands may give others a handler.
  for (int i = 0; i < 14; ++i) ToolButtons[i] = MainToolbar.Buttons[i];
  auto button = [this](int i) { return ToolButtons[i]; };
  button(0)->OnClick = [this](TObject* S) { NewButtonClick(S); };
  button(1)->OnClick = [this](TObject* S) { OpenArchiveClick(S); };
  button(5)->OnClick = [this](TObject* S) { AddButtonClick(S); };
  button(7)->OnClick = [this](TObject* S) { ExtractButtonClick(S); };
  button(12)->OnClick = [](TObject*) { OpenHelpTopic("index.html"); };
  button(4)->OnClick = [this](TObject* S) { ListExport->toPrinterClick(S); };
  button(13)->OnClick = [this](TObject*) { Close(); };
  WireEntryCommands();
  // Buttons left without any handler stay disabled for good.
  for (TControl* b : ToolButtons) EnableCommand(b, true);
  // Buttons 3 to 11 follow the archive's state through SetNoArchiveState and SetOpenArchiveState.
  for (int i : {3, 4, 5, 6, 7, 8, 9, 10, 11}) ArchiveButtons.push_back(button(i));

  StatusLine = new TPanel(this);
  StatusLine->SetName("StatusLine");
  StatusLine->SetCaption("");
  StatusLine->SetBevelOuter(bvNone);
  StatusLine->SetParent(this);
  StatusLine->SetHeight(22);
  StatusLine->SetAlign(alBottom);
  SPanel1 = new TPanel(this);
  SPanel1->SetName("SPanel1");
  SPanel1->SetBevelOuter(bvLowered);
  SPanel1->SetParent(StatusLine);
  SPanel2 = new TPanel(this);
  SPanel2->SetName("SPanel2");
  SPanel2->SetBevelOuter(bvLowered);
  SPanel2->SetParent(StatusLine);
  ProgressBar1 = new TProgressBar(this);
  ProgressBar1->SetName("ProgressBar1");
  ProgressBar1->SetVisible(false);
  ProgressBar1->SetParent(StatusLine);
  // Green: ready; red: busy.
  LedOn = new TAdvLed(this);
  LedOn->SetName("LedOn");
  LedOn->SetParent(StatusLine);
  LedOff = new TAdvLed(this);
  LedOff->SetName("LedOff");
  LedOff->SetColorOn(clRed);
  LedOff->SetColorOff(clMaroon);
  LedOff->SetParent(StatusLine);

  FolderBar = new TPanel(this);
  FolderBar->SetName("FolderBar");
  FolderBar->SetCaption("");
  FolderBar->SetBevelOuter(bvNone);
  FolderBar->SetParent(this);
  FolderBar->SetHeight(26);
  FolderBar->SetAlign(alTop);
  auto barButton = [this](const char* Name, const char* Caption, const char* Hint, int Left, int Width,
                          TNotifyEvent Click) {
    auto* b = new TFlatButton(this);
    b->SetName(Name);
    b->SetCaption(Caption);
    b->SetHint(Hint);
    b->SetShowHint(true);
    b->SetBounds(Left, 2, Width, 22);
    b->SetParent(FolderBar);
    b->OnClick = std::move(Click);
    return b;
  };
  UpOneFolderButt = barButton("UpOneFolderButt", "Up", "Go One Level Up", 4, 40,
                              [this](TObject* S) { UpOneFolderButtClick(S); });
  // A line that separates the Up button from the view buttons.
  BrowserBevel = new TBevel(this);
  BrowserBevel->SetName("BrowserBevel");
  BrowserBevel->SetShape(bsLeftLine);
  BrowserBevel->SetBounds(48, 3, 2, 20);
  BrowserBevel->SetParent(FolderBar);
  // The List and Details buttons act on the disk browser, which only shows while no archive is
  // open.
  SpeedButton3 = barButton("SpeedButton3", "List", "List", 52, 44,
                           [this](TObject*) { ArchiveList->SetViewStyle(vsList); });
  SpeedButton4 = barButton("SpeedButton4", "Details", "Details", 98, 52,
                           [this](TObject*) { ArchiveList->SetViewStyle(vsReport); });

  // Pane 1 holds the folder tree and pane 2 the entry list; neither shrinks below 30 pixels.
  AdvSplitter1 = new TAdvSplitter(this);
  AdvSplitter1->SetName("AdvSplitter1");
  AdvSplitter1->SetParent(this);
  AdvSplitter1->SetAlign(alClient);
  AdvSplitter1->SetThickness(4);
  AdvSplitter1->SetPosition(160);
  for (int i : {1, 2}) {
    AdvSplitter1->GetPane(i)->SetFrameStyle(ftNone);
    AdvSplitter1->GetPane(i)->SetMinSize(30);
  }
  AdvSplitter1->OnPaneResize = [this](TObject* S) { FormResize(S); };

  TreeView1 = new TTreeView(this);
  TreeView1->SetName("TreeView1");
  TreeView1->SetParent(AdvSplitter1->GetPane(1));
  TreeView1->SetAlign(alClient);
  TreeView1->SetHideSelection(false);
  TreeView1->SetReadOnly(true);
  TreeView1->OnChange = [this](TObject*, TTreeNode* Node) {
    // FChangingTree is set while the code itself rebuilds or selects nodes, so only the user's
    // choices move the view.
    if (FChangingTree || !Node || ArchiveName.empty() || !TreeView1->Visible()) return;
    // Node->Data holds the node's index in FFolderTree, as ShowFolderTree stored it.
    const int index = static_cast<int>(reinterpret_cast<intptr_t>(Node->Data));
    if (index < 0 || index >= int(FFolderTree.size())) return;
    UpOneFolderButt->SetEnabled(index != 0);
    const TFolderNode& node = FFolderTree[size_t(index)];
    // A view of a folder by its ANSI form shows all folders of that form:
    // their node shows its own.
    const std::string real = ShownRealFolder();
    // The root counts as shown only when CurrentFolder is "\". Another node counts only when a
    // real name is held and it is the node that name resolves to; any other choice calls
    // ChangeFolder with the node's Path and real FullPath.
    const bool shown = index == 0 ? CurrentFolder == "\\"
                                  : !real.empty() && FindFolderNode(FFolderTree, CurrentFolder, real) == index;
    if (!shown) ChangeFolder(node.Path, node.FullPath);
  };
  ShowFolderPane(false);

  FileList = new TExtListView(this);
  FileList->SetName("FileList");
  // In virtual mode the list stores no rows: it asks OnVMGetItemInfo for each text and image, and
  // SetItemCountEx sets how many there are.
  FileList->SetVirtualMode(true);
  FileList->SetViewStyle(vsReport);
  FileList->SetMultiSelect(true);
  FileList->SetReadOnly(true);
  FileList->SetHideSelection(false);
  FileList->SetTabStop(true);
  FileList->SetExtendedStyles(LVXBit(lvxFullRowSelect) | LVXBit(lvxHeaderDragDrop));
  FileList->SetParent(AdvSplitter1->GetPane(2));
  FileList->SetAlign(alClient);
  // Column order is Name, Modified, Size, Ratio, Packed, Path; ListRowText's switch and
  // ColumnSortCodes follow it.
  static const char* const captions[6] = {"Name", "Modified", "Size", "Ratio", "Packed", "Path"};
  static const int widths[6] = {150, 110, 75, 45, 75, 150};
  static const TAlignment aligns[6] = {taLeftJustify, taLeftJustify, taRightJustify,
                                       taRightJustify, taRightJustify, taLeftJustify};
  for (int i = 0; i < 6; ++i) {
    TListColumn* c = FileList->Columns()->Add();
    c->SetCaption(captions[i]);
    c->SetWidth(widths[i]);
    c->SetAlignment(aligns[i]);
    // The sort mark sits left of the caption, where a narrow column keeps it.
    FileList->ColumnsFormat()->Add()->SetImageAlignment(ciaLeftOfText);
  }
  // Widths and dragged order are kept beside the panel size; the sort is the
  // window's own setting, not the list's.
  FileList->SaveSettings()->RegistryKey = "Software\\MORV";
  FileList->SaveSettings()->SaveCurrentSort = false;
  // Texts are passed to the list as UTF-8, as ListRowText gives them.
  FileList->Utf8Texts = true;
  FileList->OnVMGetItemInfo = [this](TObject*, int Item, int SubItem, TLVVMMaskItems& Mask, int& Image, LPARAM&,
                                     UINT&, UINT&, int&, std::string& Text) {
    // SubItem is the column index, 0 to 5; rows outside the table give nothing.
    if (Item < 0 || Item >= int(FileTable.size()) || SubItem < 0 || SubItem > 5) return;
    const TFile& f = FileTable[size_t(Item)];
    const TListRow* row = &RowCache.Row(Item);
    // A record changed in place (a renamed entry) is prepared again.
    if (row->Key.size() != f.Path.size() + f.Name.size() || row->Key.compare(0, f.Path.size(), f.Path) != 0 ||
        row->Key.compare(f.Path.size(), std::string::npos, f.Name) != 0) {
      RowCache.Reset();
      row = &RowCache.Row(Item);
    }
    if (Mask & (1u << lvifText)) Text = row->Texts[size_t(SubItem)];
    // Only the Name column carries an image.
    if ((Mask & (1u << lvifImage)) && SubItem == 0) Image = row->Image;
  };
  FileList->OnVMCacheHint = [this](TObject*, NMLVCACHEHINT& Hint) {
    // The list says which rows it is about to show, so the cache can prepare them together.
    RowCache.Hint(Hint.iFrom, Hint.iTo, int(FileTable.size()));
  };
  FileList->OnColumnClick = [this](TObject*, TListColumn* Column) {
    const int i = Column ? Column->Index() : -1;
    if (i < 0 || i > 5 || ArchiveName.empty()) return;
    // ColumnSortCodes maps the column to its sort code; SortClick reverses it on a second click.
    SortClick(ColumnSortCodes[i]);
  };
  FileList->OnSelectItem = [this](TObject*, TListItem*, bool) {
    // FQuietSelection is set during bulk selection changes, so the status is worked out once
    // afterwards rather than for every row.
    if (!FQuietSelection) ShowSelectionStatus();
  };
  FileList->OnVMStateChanged = [this](TObject*, NMLVODSTATECHANGE& Info) {
    // Owner-data lists report a range change here; only a change of the selected bit updates the
    // status.
    if (!FQuietSelection && ((Info.uNewState ^ Info.uOldState) & LVIS_SELECTED)) ShowSelectionStatus();
  };
  FileList->OnItemActivate = [this](TObject* S) {
    // The click that offered to interrupt a running operation opens nothing.
    if (ExtractorRunning || CompressorRunning || FZipRunning) return;
    // In the web-page style a click with Shift or Ctrl held only selects.
    if (AsWebPage == 1 && !NoModifierKeys) return;
    // The Enter that opens the entry has already queued its character; read
    // while the entry is being taken out, it would stop that as a key press.
    MSG enter;
    // Only a queued Enter is removed; any other character stays in the queue.
    if (PeekMessageW(&enter, FileList->Handle(), WM_CHAR, WM_CHAR, PM_NOREMOVE) && enter.wParam == VK_RETURN)
      PeekMessageW(&enter, FileList->Handle(), WM_CHAR, WM_CHAR, PM_REMOVE);
    OpenEntryClick(S);
  };
  FileList->OnMouseDown = [this](TObject*, TMouseButton, TShiftState, int, int) {
    // A press on the list while an engine runs offers the interruption rather than selecting.
    if (ExtractorRunning || CompressorRunning || FZipRunning) InterruptRunningOperation();
  };
  // A key anywhere in the window interrupts as a click on the list does.
  SetKeyPreview(true);
  // With key preview on, the form sees every key first; Key = 0 keeps the key from reaching the
  // focused control.
  OnKeyPress = [this](TObject*, char& Key) {
    if (!(ExtractorRunning || CompressorRunning || FZipRunning)) return;
    Key = 0;
    InterruptRunningOperation();
  };
  FileList->OnMouseMove = [this](TObject*, TShiftState Shift, int, int) { FileListMouseMove(Shift); };

  // Opening a file or folder of the disk browser is the browser's own work.
  ArchiveList = CreateDiskBrowser(this, this, "ArchiveList");
  // The folder drop-down sits on the folder bar at x 156 and works on the disk browser.
  DirTreeCombo = CreateDiskBrowserTree(this, FolderBar, ArchiveList, "DirTreeCombo1", 156, 2);

  OpenBox = new TOpenDialog(this);
  OpenBox->SetName("OpenBox");
  // The filter lists the patterns of the formats the readers open, then every file.
  OpenBox->Filter = "Archives|" + ReaderFormatPatterns() + "|All files|*.*";
  OpenBox->Options |= ofFileMustExist;
  OnResize = [this](TObject* S) { FormResize(S); };
  // Closing the window while an engine works stops the engine; the window
  // closes, and the program ends, as soon as the engine has given up.
  CloseWhenIdle = new TTimer(this);
  // Checks ten times a second whether the engine has stopped.
  CloseWhenIdle->SetInterval(100);
  CloseWhenIdle->SetEnabled(false);
  CloseWhenIdle->OnTimer = [this](TObject*) {
    // The timer stays on until OperationRunning turns false; only then does Close run, and
    // OnCloseQuery now lets it through.
    if (OperationRunning()) return;
    CloseWhenIdle->SetEnabled(false);
    Close();
  };
  OnCloseQuery = [this](TObject*, bool& CanClose) {
    // Refusing the close here keeps the window while the engine stops; CloseWhenIdle retries the
    // close.
    if (!OperationRunning()) return;
    CanClose = false;
    StopRunningOperation();
    CloseWhenIdle->SetEnabled(true);
  };
  // The archive is closed, which removes its temporary files, before the settings are saved.
  OnClose = [this](TObject*, TCloseAction&) {
    LedOff->SetLedOn(true);
    LedOn->SetLedOn(false);
    CloseArchiveClick(this);
    SaveSettings();
  };
}

// Handlers are set only where the work exists; WireArchiveActions and InstallToolActions run
// before GreyOutIdleItems, so items they wire stay enabled.
void TMainForm::BuildMenus() {
  MainMenu1 = new TCustomMainMenuX(this);
  MainMenu1->SetName("MainMenu1");
  TMenuItem* root = MainMenu1->Items();
  TMenuItem* file = File1 = AddItem(root, "File1", "&File");
  AddItem(file, "NewArchive", "&New Archive...", [this](TObject* S) { NewButtonClick(S); });
  AddItem(file, "OpenArchive", "&Open Archive...", [this](TObject* S) { OpenArchiveClick(S); });
  // Items added to ArchiveItems are switched on and off with the open archive.
  ArchiveItems.push_back(AddItem(file, "CloseArchive", "&Close Archive", [this](TObject* S) { CloseArchiveClick(S); }));
  ArchiveItems.push_back(AddItem(file, "Properties", "P&roperties..."));
  ListExport = new TListExport(this);
  TMenuItem* printListing = AddItem(file, "PrintFileListing", "Print file listing ...");
  AddItem(printListing, "HTMLdocument", "... to HTML document", [this](TObject* S) { ListExport->HTMLdocumentClick(S); });
  AddItem(printListing, "TXTdocument", "... to TXT document", [this](TObject* S) { ListExport->TXTdocumentClick(S); });
  AddItem(printListing, "toPrinter", "... to Printer", [this](TObject* S) { ListExport->toPrinterClick(S); });
  ArchiveItems.push_back(printListing);
  Favorites1 = AddItem(file, "Favorites1", "Fa&vorite Zip Folders...", [this](TObject* S) { FavoritesButtonClick(S); });
  HistorySeparator = AddItem(file, "HistorySeparator", "-");
  for (int k = 0; k < 5; ++k)
    HistoryItems[k] = AddItem(file, "F" + std::to_string(k + 1), "", [this, k](TObject*) { HistoryClick(k + 1); });
  AddItem(file, "", "-");
  AddItem(file, "ExitQuillon", "E&xit", [this](TObject*) { Close(); });

  TMenuItem* edit = AddItem(root, "Edit1", "&Edit");
  ArchiveItems.push_back(AddItem(edit, "SelectAll", "&Select All", [this](TObject*) {
    SetRowSelected(-1, true);
    ShowSelectionStatus();
  }));
  ArchiveItems.push_back(AddItem(edit, "InvertSelection", "&Invert Selection", [this](TObject*) {
    // was holds one flag per row and marks the rows selected before the change; every row is then
    // set to the opposite, quietly, and the status updated once.
    std::vector<uint8_t> was(size_t(FileCount), 0);
    for (int r : SelectedRows()) was[size_t(r)] = 1;
    FQuietSelection = true;
    for (int r = 0; r < FileCount; ++r) SetRowSelected(r, !was[size_t(r)]);
    FQuietSelection = false;
    ShowSelectionStatus();
  }));
  ArchiveItems.push_back(AddItem(edit, "UnselectAll", "&Unselect All", [this](TObject*) {
    SetRowSelected(-1, false);
    ShowSelectionStatus();
  }));
  AddItem(edit, "", "-");
  ArchiveItems.push_back(AddItem(edit, "FindFiles2", "&Find File(s) ", [this](TObject* S) { FindFiles2Click(S); }));

  TMenuItem* view = AddItem(root, "View1", "&View");
  AddItem(view, "Toolbar1", "&Toolbar", [this](TObject* S) {
    // 0 and 1 are the only values these view settings take here; a non-zero value toggles to 0.
    ViewToolbar = ViewToolbar ? 0 : 1;
    ToolbarPanel->SetVisible(ViewToolbar == 1);
    static_cast<TMenuItem*>(S)->SetChecked(ViewToolbar == 1);
  })->SetChecked(true);
  AddItem(view, "StatusBar1", "&Status Bar", [this](TObject* S) {
    ViewStatusLine = ViewStatusLine ? 0 : 1;
    StatusLine->SetVisible(ViewStatusLine == 1);
    static_cast<TMenuItem*>(S)->SetChecked(ViewStatusLine == 1);
  })->SetChecked(true);
  AddItem(view, "asWebPage", "as &Web Page", [this](TObject* S) {
    AsWebPage = AsWebPage ? 0 : 1;
    SetWebStyle(AsWebPage == 1);
    static_cast<TMenuItem*>(S)->SetChecked(AsWebPage == 1);
  });
  AddItem(view, "", "-");
  TMenuItem* arrange = AddItem(view, "ArrangeIcons", "Arrange &Icons");
  for (int k = 0; k < 8; ++k)
    SortItems[k] = AddItem(arrange, "by" + std::to_string(k + 1), SortCaptions[k], [this, k](TObject*) {
      SortClick(k + 1);
    });
  ArchiveItems.push_back(arrange);
  AddItem(view, "", "-");
  ClassicItem = AddItem(view, "N9", "&Classic Display Style", [this](TObject*) { SetExplorerStyle(false); });
  ExplorerItem =
      AddItem(view, "ExplorerDisplayStyle1", "&Explorer Display Style", [this](TObject*) { SetExplorerStyle(true); });
  FoldersBarItem = AddItem(view, "ArchiveFoldersBar1", "&Archive Folders Bar", [this](TObject* S) {
    ViewFolders = ViewFolders ? 0 : 1;
    static_cast<TMenuItem*>(S)->SetChecked(ViewFolders == 1);
    // The folder pane shows only in the Explorer style with an archive open.
    ShowFolderPane(ExplorerStyle == 1 && ViewFolders == 1 && !ArchiveName.empty());
  });
  AddItem(view, "", "-");
  ArchiveItems.push_back(AddItem(view, "Refresh", "&Refresh", [this](TObject* S) { RefreshClick(S); }));

  TMenuItem* actions = Actions1 = AddItem(root, "Actions1", "&Actions");
  // The commands' dialogs come with the operation dialogs; until then the
  // items only follow the archive's state.
  AddFiles = AddItem(actions, "AddFiles", "&Add...", [this](TObject* S) { AddButtonClick(S); });
  // Left without a handler here; unless a later wiring call gives one, GreyOutIdleItems disables
  // it.
  DeleteFiles = AddItem(actions, "DeleteFiles", "&Delete...");
  ExtractFiles = AddItem(actions, "ExtractFiles", "&Extract...", [this](TObject* S) { ExtractButtonClick(S); });
  ViewFiles = AddItem(actions, "ViewFiles", "&View...", [this](TObject* S) { ViewClick(S); });
  RenameEntry = AddItem(actions, "RenameEntry", "&Rename...");
  AddItem(actions, "", "-");
  TestArchive = AddItem(actions, "TestArchive", "&Test");
  CommentItem = AddItem(actions, "Comment", "Co&mment...");
  VirusScan = AddItem(actions, "VirusScan", "Virus &Scan");
  InstallItem = AddItem(actions, "Install", "&Install...", [this](TObject* S) { InstallClick(S); });
  MakeExeFile = AddItem(actions, "MakeExeFile", "Make .&EXE File...", [](TObject*) { MakeExeFileClick(); });
  ExeToZip = AddItem(actions, "ExeToZip", ".EXE --> .ZIP", [this](TObject* S) { ExeToZipClick(S); });
  UUencode = AddItem(actions, "UUencode", "&UUencode...");
  ArchiveItems.push_back(CheckoutF = AddItem(actions, "CheckoutF", "C&heck Out...", [this](TObject* S) {
    CheckoutFClick(S);
  }));
  AddItem(actions, "", "-");
  ViewLastOutput = AddItem(actions, "ViewLastOutput", "View &Last Output...",
                           [this](TObject* S) { ViewLastOutputClick(S); });
  TMenuItem* tools = AddItem(root, "Tools1", "&Tools");
  AddItem(tools, "Archiveconverter1", "&Archive Converter...", [this](TObject* S) { Archiveconverter1Click(S); });
  AddItem(tools, "", "-");
  AddItem(tools, "ReadDiskSpan", "Read ZIP disk span...", [this](TObject* S) { ReadDiskSpanClick(S); });
  AddItem(tools, "WriteDiskSpan", "Write ZIP disk span...", [this](TObject* S) { WriteDiskSpanClick(S); });
  TMenuItem* options = AddItem(root, "Options1", "&Options");
  AddItem(options, "ClearHistory1", "C&lear History...", [this](TObject*) {
    // Empties all five history slots; UpdateHistoryMenu then hides the items and the separator.
    ActiveFile1 = ActiveFile2 = ActiveFile3 = ActiveFile4 = ActiveFile5 = "";
    UpdateHistoryMenu();
  });
  AddItem(options, "", "-");
  IncDeskTop = AddItem(options, "IncDeskTop", "Include Quillon on the &Desktop",
                       [this](TObject*) { ToggleShortcut(IncDeskTop, DesktopShortcutPresent, "Desktop"); });
  IncStartMenu = AddItem(options, "IncStartMenu", "Include Quillon in the &Start menu",
                         [this](TObject*) { ToggleShortcut(IncStartMenu, StartMenuShortcutPresent, "Start Menu"); });
  TMenuItem* help = AddItem(root, "Help1", "&Help");
  // Help opens in the same page from the menu, from F1 and from toolbar button 12.
  TMenuItem* contents = AddItem(help, "Contents", "&Contents", [](TObject*) { OpenHelpTopic("index.html"); });
  // F1 anywhere in the window opens the help at its first page.
  contents->SetShortCut(ShortCut(VK_F1, 0));
  AddViewOptionItems(view, options, help);
  SetMenu(MainMenu1);

  SortPopUp = new TPopupMenuX(this);
  SortPopUp->SetName("SortPopUp");
  for (int k = 0; k < 8; ++k)
    PSortItems[k] = AddItem(SortPopUp->Items(), "PSortby" + std::to_string(k + 1), PSortCaptions[k],
                            [this, k](TObject*) { SortClick(k + 1); });
  AddItem(SortPopUp->Items(), "", "-");
  AddItem(SortPopUp->Items(), "PProperties", "Properties...", [this](TObject* S) { PPropertiesClick(S); });
  // The popup's checks are set each time it opens, as the sort may have changed since.
  SortPopUp->OnPopup = [this](TObject*) { CheckSortItems(); };
  FilePopUp = new TPopupMenuX(this);
  FilePopUp->SetName("FilePopUp");
  AddItem(FilePopUp->Items(), "PSelectAll", "&Select All", [this](TObject*) {
    SetRowSelected(-1, true);
    ShowSelectionStatus();
  });
  AddFilePopUpItems();
  WireArchiveActions();
  InstallToolActions(this);
  // Runs after all wiring, so only items still without a handler, and not submenus, are greyed.
  for (TMenu* menu : std::initializer_list<TMenu*>{MainMenu1, SortPopUp, FilePopUp}) GreyOutIdleItems(menu->Items());
  InstallMainMenus(this);
}

// Runs once, after ApplyFirstRun has set the flag. Cases: Desktop link present and no Start-menu
// offer ends here; otherwise the question names only the links that would be made.
void TMainForm::OfferShortcuts() {
  if (!ShortcutOfferPending) return;
  ShortcutOfferPending = false;
  // The setup program of an installed copy made its Start-menu group: a
  // second entry is not offered.
  const bool startMenu = StartMenuShortcutPresent != 1 && !InstalledBySetup();
  if (DesktopShortcutPresent == 1 && !startMenu) return;
  const std::string where = DesktopShortcutPresent == 1 ? "in the Start menu"
                            : startMenu                 ? "on the Desktop and in the Start menu"
                                                        : "on the Desktop";
  if (AppMessageBox("Include Quillon " + where + "?\r\rThe Options menu adds or removes either shortcut later.",
                    mtConfirmation, mbYes | mbNo) != mrYes)
    return;
  // Only missing links are made; ToggleShortcut reports a failure itself.
  if (DesktopShortcutPresent != 1) ToggleShortcut(IncDeskTop, DesktopShortcutPresent, "Desktop");
  if (startMenu) ToggleShortcut(IncStartMenu, StartMenuShortcutPresent, "Start Menu");
}

// The mark and the check follow the link on disk: they change only when
// the link was really made or removed, and a failure is told.
void TMainForm::ToggleShortcut(TMenuItem* Item, uint8_t& Present, const std::string& FolderValue) {
  // An empty shortcut name means the shell folder could not be read; nothing is marked then.
  const std::string where = FolderValue == "Desktop" ? "on the Desktop" : "in the Start menu";
  const std::string link = ShortcutFileName(FolderValue);
  if (link.empty()) {
    AppMessageBox("Can't find the folder of the shortcut " + where + ": the value \"" + FolderValue +
                      "\" under \"Shell Folders\" cannot be read.",
                  mtError, mbOK);
    return;
  }
  if (Present == 1) {
    // A link already gone from disk counts as removed; only a failed deletion keeps the mark.
    if (FileExists(link) && !DeleteFile(link)) {
      AppMessageBox("Can't remove the shortcut " + link + ".", mtError, mbOK);
      return;
    }
    Present = 0;
    Item->SetChecked(false);
    return;
  }
  // A new link targets the running program itself.
  if (!CreateShellLinkWithIcon(Application->ExeName(), link, "")) {
    AppMessageBox("Can't create the shortcut " + link + ".", mtError, mbOK);
    return;
  }
  Present = 1;
  Item->SetChecked(true);
}

// Lays out the status line from the right. Example with width 600: LedOff at 581, LedOn at 563,
// half = max(563 / 2 - 8, 10) = 273, so SPanel1 spans 0-273 and SPanel2 starts at 283. Without an
// archive SPanel1 takes the whole width left of the lights.
void TMainForm::FormResize(TObject*) {
  if (!StatusLine || !FileList) return;
  const int w = StatusLine->ClientWidth();
  LedOff->SetBounds(w - 19, 4, TAdvLed::LedSize, TAdvLed::LedSize);
  LedOn->SetBounds(LedOff->Left() - 18, 4, TAdvLed::LedSize, TAdvLed::LedSize);
  if (!ArchiveName.empty()) {
    const int half = std::max(LedOn->Left() / 2 - 8, 10);
    SPanel1->SetBounds(0, 1, half, 20);
    SPanel2->SetBounds(half + 10, 1, half, 20);
  } else {
    SPanel1->SetBounds(0, 1, std::max(LedOn->Left() - 10, 10), 20);
  }
  // The progress bar lies exactly over SPanel2, which FillFileList hides while it reads.
  ProgressBar1->SetBounds(SPanel2->Left(), SPanel2->Top(), SPanel2->Width(), SPanel2->Height());
  if (FileList->HandleAllocated()) {
    int others = 0;
    for (int i = 0; i < 5; ++i) others += FileList->Columns()->Items(i)->Width();
    // The Path column takes the width the first five leave, 20 pixels kept for the scroll bar and
    // at least 50 pixels wide.
    FileList->Columns()->Items(5)->SetWidth(std::max(FileList->ClientWidth() - others - 20, 50));
  }
}

void TMainForm::SetNoArchiveState() {
  SetCaption("Quillon 2000");
  GradientCaption1->Captions()->Items(1)->SetCaption("");
  // The task bar button shows the bare program name, part 0 of the caption.
  Application->SetTitle(GradientCaption1->Captions()->Items(0)->Caption());
  SPanel1->SetAlignment(taLeftJustify);
  SPanel1->SetCaption("Choose \"New\" to create or \"Open\" to open an archive.");
  SPanel2->SetVisible(false);
  LedOn->SetLedOn(true);
  LedOff->SetLedOn(false);
  for (TMenuItem* i : ArchiveItems) EnableCommand(i, false);
  for (TControl* b : ArchiveButtons) EnableCommand(b, false);
  // These action items are set apart from ArchiveItems, as SetOpenArchiveState decides each of
  // them by format.
  for (TMenuItem* i : {AddFiles, DeleteFiles, ExtractFiles, ViewFiles, RenameEntry, TestArchive, CommentItem,
                       VirusScan, MakeExeFile, ExeToZip, UUencode, ViewLastOutput, InstallItem})
    EnableCommand(i, false);
  FileList->SetEnabled(false);
  FormResize(this);
}

void TMainForm::ShowArchiveTitle() {
  // The archive by its real long name, as its boxes and log lines name it,
  // never by the short name the program may hold it by.
  const std::string real = Utf8LowerCase(ExtractFileName(LongPathNameUtf8(UserArchiveName())));
  // The title is built in UTF-8 so characters outside the ANSI code page show in the window's
  // title, while the caption part and the application title take ANSI forms.
  const std::string title = AnsiToUtf8(GradientCaption1->Captions()->Items(0)->Caption()) + " - " + real;
  SetTextUtf8(title);
  GradientCaption1->Captions()->Items(1)->SetCaption(" - " + Utf8ToAnsiSpelled(real));
  Application->SetTitle(Utf8ToAnsi(title));
  // The task bar button's window gets the wide text, so it shows the same characters as the
  // window's title.
  SetWindowTextW(Application->Handle(), WidenUtf8(title).c_str());
}

void TMainForm::SetOpenArchiveState() {
  ShowArchiveTitle();
  SPanel1->SetCaption("");
  SPanel2->SetCaption("");
  SPanel1->SetAlignment(taCenter);
  SPanel2->SetVisible(true);
  LedOn->SetLedOn(false);
  LedOff->SetLedOn(true);
  for (TMenuItem* i : ArchiveItems) EnableCommand(i, true);
  ShowArchiveBrowser(false);
  FileList->SetEnabled(true);
  ShowFolderPane(ExplorerStyle == 1 && ViewFolders == 1);
  // A file that cannot be queried counts as writable.
  const DWORD attr = GetFileAttributesA(ArchiveName.c_str());
  const bool readOnly = attr != INVALID_FILE_ATTRIBUTES && (attr & FILE_ATTRIBUTE_READONLY);
  const bool scanner = !VirusScanProgram.empty() && FileExists(VirusScanProgram);
  // Whether the Zip spans disks is asked only of a Zip; every other format passes false.
  const TFormatCommands c = FormatCommands(ArchiveExt, ArchiveName, ArchiveExt == ".zip" && ZipSpanned(ZipBridge),
                                           readOnly, scanner);
  const std::pair<TMenuItem*, bool> items[] = {
      {AddFiles, c.Add},        {DeleteFiles, c.Delete}, {ExtractFiles, c.Extract}, {ViewFiles, c.View},
      {RenameEntry, c.RenameEntry}, {TestArchive, c.Test}, {CommentItem, c.Comment}, {VirusScan, c.VirusScan},
      {MakeExeFile, c.MakeExe}, {ExeToZip, c.ExeToZip},  {UUencode, c.UUencode},
      {MoveArchiveItem, c.MoveArchive}, {RenameArchiveItem, c.RenameArchive}, {DeleteArchiveItem, c.DeleteArchive}};
  for (const auto& [item, on] : items) EnableCommand(item, on);
  // Buttons 3, 4 and 11 are enabled whenever an archive is open; the rest follow FormatCommands.
  const std::pair<int, bool> buttons[] = {{3, true}, {4, true}, {5, c.Add},   {6, c.Delete},   {7, c.Extract},
                                          {8, c.View}, {9, c.VirusScan}, {10, c.Test}, {11, true}};
  for (const auto& [i, on] : buttons) EnableCommand(ToolButtons[i], on);
  FormResize(this);
}

void TMainForm::CloseArchiveClick(TObject*) {
  // Taken before ClearOpenArchive empties ArchiveName, for the recent-documents entry below.
  const std::string closed = ArchiveName;
  // The next archive is warned about afresh; ReplaceArchive restores this when the same archive
  // comes back.
  FListWarnedFor.clear();
  FNestedCopy.clear();
  FNestedParent.clear();
  ZipPassword.clear();
  ClearOpenArchive();
  RowCache.Reset();
  // The list is told it has no rows before the folder tree goes.
  FileList->SetItemCountEx(0, 0);
  ClearFolderTree();
  ShowFolderPane(false);
  AutoInstallOffered = 0;
  // The disk browser returns to the folder the last archive was opened from.
  if (!LastOpenDir.empty()) SetDiskBrowserDirectory(ArchiveList, LastOpenDir);
  ShowArchiveBrowser(true);
  OfferCheckoutCleanup();
  DeleteExtractedTempFiles();
  // The shell's recent documents list the archive for a quick reopen.
  if (!closed.empty() && FileExists(closed)) SHAddToRecentDocs(SHARD_PATHA, closed.c_str());
  // Last, so the no-archive state covers whatever the steps above changed.
  SetNoArchiveState();
  // Focus goes to the disk browser only when it can take it and the window shows.
  if (ExplorerStyle == 1 && ViewFolders == 1 && ArchiveList->Visible() && ArchiveList->Enabled() && Visible())
    ArchiveList->SetFocus();
}

void TMainForm::ClearFolderTree() {
  // Clearing the tree fires OnChange; the flag keeps it from changing folders.
  FChangingTree = true;
  TreeView1->Items()->Clear();
  FChangingTree = false;
  FTreeNodes.clear();
  FFolderTree.clear();
  // The next Explorer-style fill rebuilds the tree from the new folder list.
  FTreeBuilt = false;
}

void TMainForm::RefreshClick(TObject*) {
  // The archive is read again from disk with the current folder and sort.
  FillFileList();
  ShowSelectionStatus();
}

namespace {

// Entries: how many the archive holds, 0 when the listing stopped short (a
// reader's walk stops at the table's end; the Zip directory is read whole).
std::string OverflowText(int Entries) {
  // Entries 0 means the count is unknown: "more than 50,000 entries"; Entries 60000 gives "60,000
  // entries", each number shown with the locale's separator.
  const std::string Held =
      Entries > MaxFileCount ? Thousands(Entries) + " entries" : "more than " + Thousands(MaxFileCount) + " entries";
  return "This archive holds " + Held + "; Quillon 2000 lists at most " + Thousands(MaxFileCount) + ".";
}

}  // namespace

// Returns true once the archive is set and checked; it does not list it, so callers follow with
// FillFileList. A refusal restores the previous name, extension, folder and .tgz name and points
// the bridge and lister back at the previous archive.
bool TMainForm::OpenArchiveFile(const std::string& Name) {
  if (Name.empty()) return false;
  const std::string previousName = ArchiveName, previousExt = ArchiveExt, previousFolder = CurrentFolder;
  const std::string previousTgz = OpenedTgzName;
  // A start of the program that handed the archive over waits for the
  // outcome; it learns of the failure before the box, never after it.
  const auto failed = [] {
    // When the call came in a message sent by another start, ReplyMessage(0) lets that sender go
    // with a failure before the modal box, rather than after the user closes it.
    if (InSendMessage()) ReplyMessage(0);
  };
  // The user knows a .tgz by its own name, never by its TAR in Temp.
  const std::string shownName = FOpeningTgz && !OpenedTgzName.empty() ? OpenedTgzName : Name;
  // An archive that cannot be read says why and leaves the open one as it was.
  auto refuseWith = [&](const std::string& Text) {
    // The sender is released before the box is shown.
    failed();
    AppMessageBox(Text, mtError, mbOK);
    ArchiveName = previousName;
    OpenedTgzName = previousTgz;
    ArchiveExt = previousExt;
    CurrentFolder = previousFolder;
    if (!ArchiveName.empty() && (ArchiveExt == ".zip" || ArchiveExt == ".exe")) SetZipArchive(ZipBridge, ArchiveName);
    if (!ArchiveName.empty()) ArcLister1->SetArchiveFile(ArchiveName);
    UpdateHistoryMenu();
    return false;
  };
  auto refuse = [&](const std::string& Why) { return refuseWith(shownName + "\r\r" + Why); };
  // Set early because the bridge, lister and boxes below work on the new name.
  ArchiveName = Name;
  ArchiveExt = AnsiLowerCase(ExtractFileExt(Name));
  // A recursive call for a .tgz's TAR keeps the .tgz name.
  if (!FOpeningTgz) OpenedTgzName.clear();

  std::string tar, tgzDamage;
  if (ArchiveExt == ".zip" || ArchiveExt == ".jar" || ArchiveExt == ".pk3") {
    ArchiveExt = ".zip";
    SetZipArchive(ZipBridge, Name);
    // A spanned Zip that shows no entries was opened from a disk other than the last.
    if (FileExists(Name) && ZipEntryCount(ZipBridge) == 0 && ZipSpanned(ZipBridge))
      return refuseWith("If this Zip file is part of a backup set, please insert the last disk of the backup set and "
                        "try again (this is required by the standard Zip multi-disk format). ");
    if (!FileExists(Name)) return refuse(ArcMessage(errFileNotFound));
    if (ZipReadFailed(ZipBridge))
      return refuse(
          UnreadableZipText(ZipErrorText(ZipBridge).empty() ? ArcMessage(errReadFile) : ZipErrorText(ZipBridge)));
    // More than the list holds is refused as any unreadable archive is: the
    // open one stays, and a start that handed it over learns it failed.
    if (ZipFileEntryCount(ZipBridge) > MaxFileCount) return refuse(OverflowText(ZipFileEntryCount(ZipBridge)));
  } else if (ArchiveExt == ".tgz" && !(tar = UnpackTgz(UnGZIP1, Name, GetTempDir(), &tgzDamage)).empty()) {
    ActiveExtractor = UnGZIP1;
    // The TAR replaces the open archive; a failure keeps that one.
    ArchiveName = previousName;
    ArchiveExt = previousExt;
    // The title and the Extract dialog's folder take the .tgz.
    OpenedTgzName = Name;
    FOpeningTgz = true;
    // The TAR goes through the same checks as any archive, with FOpeningTgz set so boxes and the
    // title name the .tgz.
    const bool opened = OpenArchiveFile(tar);
    FOpeningTgz = false;
    // The TAR is ours: it goes when the archive is closed, or now when it
    // cannot be listed.
    if (!opened) {
      OpenedTgzName = previousTgz;
      DeleteFile(tar);
      return false;
    }
    // The TAR is listed as a temporary file of the program.
    RememberTempFile(tar);
    // History and favourite folders take the .tgz, never the TAR.
    NoteOpenedArchive(Name);
    return true;
  } else if (!tgzDamage.empty()) {
    return refuse(tgzDamage);
  } else {
    ArcLister1->SetArchiveFile(Name);
    const TArcType type = ArcLister1->ArcType();
    const std::string ext = EngineOfType(type);
    int entries = 0;
    if (!ext.empty()) {
      ArchiveExt = ext;
      // Also counts the entries, so that an oversize archive is refused while the open one is
      // still there.
      const std::string why = ListerReadError(entries);
      if (!why.empty()) return refuse(why);
      // Refused before anything of the open archive is given up, as a Zip.
      if (entries > MaxFileCount) return refuse(OverflowText(entries));
      // A UUE file holding an archive may be decoded and opened in its place, but only when the
      // program was started with exactly one parameter; when that happens the decoded archive is
      // already open and the encoded file is not.
      if (type == atUue) {
        FUueEntryName = ListedEntryName();
        if (Application->ParamCount() == 1 && DecodeAndOpen()) return true;
      }
    } else if (!FileExists(Name)) {
      return refuse(ArcMessage(errFileNotFound));
    } else if (ArchiveExt == ".lha") {
      ArchiveExt = ".lzh";
      const std::string why = ListerReadError(entries);
      if (!why.empty()) return refuse(why);
      if (entries > MaxFileCount) return refuse(OverflowText(entries));
    } else {
      return refuse(UnreadableArchiveText(shownName));
    }
  }
  // Success: the old tree goes and the view starts at the root.
  ClearFolderTree();
  CurrentFolder = "\\";
  SetOpenArchiveState();

  // A .tgz is listed through its TAR in the temporary folder; the .tgz is
  // the one the user's lists take.
  if (FOpeningTgz) UpdateHistoryMenu();
  else NoteOpenedArchive(Name);
  // The archive is open but not listed yet.
  return true;
}

// Keeps the five most recent archives, case ignored. A new name pushes the others down and drops
// slot 5; a known one swaps with slot 1: slots A B C D E and opening D give D B C A E. While
// HistoryOpening is set the slots are left alone.
void TMainForm::NoteOpenedArchive(const std::string& Name) {
  if (!HistoryOpening) {
    std::string* slots[5] = {&ActiveFile1, &ActiveFile2, &ActiveFile3, &ActiveFile4, &ActiveFile5};
    int found = -1;
    for (int k = 0; k < 5; ++k)
      if (SameText(*slots[k], Name)) found = k;
    if (found < 0) {
      for (int k = 4; k > 0; --k) *slots[k] = *slots[k - 1];
      ActiveFile1 = Name;
    } else if (found > 0) {
      std::swap(*slots[0], *slots[found]);
    }
  }
  UpdateHistoryMenu();
  NoteArchiveFolder(Name);
}

// Offers the archive's folder as a favourite when it is not among the first FavoriteCount entries:
// OtherFoldersPolicy 0 adds it without asking, 1 asks, any other value never adds. LastOpenDir
// always becomes the folder.
void TMainForm::NoteArchiveFolder(const std::string& Name) {
  const std::string folder = ExtractFilePath(Name);
  const std::string key = AnsiLowerCase(ExcludeTrailingBackslash(folder));
  const bool known = std::any_of(FavoriteFolders.begin(), FavoriteFolders.begin() + std::min<size_t>(
                                                                 size_t(std::max(FavoriteCount, 0)), FavoriteFolders.size()),
                                 [&](const std::string& F) { return AnsiLowerCase(ExcludeTrailingBackslash(F)) == key; });
  // An archive opened from inside another lives in a temporary folder, which
  // is gone (or emptied) by the next start: never a favourite.
  auto under = [&](const std::string& Temporary) {
    // Example: key "c:\temp\x" and Temporary "C:\Temp" give t "c:\temp\", which "c:\temp\x\"
    // starts with. An empty or one-character Temporary never matches.
    const std::string t = AnsiLowerCase(IncludeTrailingBackslash(Temporary));
    return Temporary.size() > 1 && (key + "\\").compare(0, t.size(), t) == 0;
  };
  const bool temporary = under(Temp) || under(GetTempDir());
  if (!known && !temporary && FavoriteCount < MaxFavoriteFolders &&
      (OtherFoldersPolicy == 0 ||
       (OtherFoldersPolicy == 1 && AppMessageBox("Add \"" + AnsiLowerCase(folder) + "\" TO favorite Zip Folders?",
                                                 mtConfirmation, mbYes | mbNo) == mrYes))) {
    // Entries beyond FavoriteCount are dropped before the new folder is added, so the count and
    // the list agree.
    FavoriteFolders.resize(size_t(std::max(FavoriteCount, 0)));
    FavoriteFolders.push_back(folder);
    FavoriteCount = int32_t(FavoriteFolders.size());
  }
  LastOpenDir = folder;
}

// The lister lets no name through an empty file mask: the walks that
// look at the whole archive, before the list is ever filled, ask for all.
static void ListEveryName(TArcLister* Lister) {
  // The mask "*.*" lets every name through.
  TStringList spec;
  spec.Add("*.*");
  Lister->SetFileSpec(&spec);
}

// Returns empty when the walk finished, stopped at a missing volume, or read at least one entry;
// otherwise the first error's reason, or a general read error when none was given. Entries gets
// the count of entries the fill would take.
std::string TMainForm::ListerReadError(int& Entries) {
  std::string why;
  Entries = 0;
  bool read = false;
  ListEveryName(ArcLister1);
  ArcLister1->Cancel = false;
  // Only the first error is kept; later ones follow from it.
  ArcLister1->OnError = [&why](TObject*, const std::string&, const std::string& MsgEx, const std::string&, int Code) {
    if (why.empty()) why = ArcReason(Code, MsgEx);
  };
  // The first entry shows the walk works; the fill reads the rest, and says
  // what stops it later. The walk goes on only to count, so that an archive
  // beyond the list is refused while the open one is still there. Entries
  // continued in further volumes read those beside the first without a
  // question, and stop at one that is not there: the fill asks for each
  // volume, once.
  ArcLister1->OnRead = [this, &Entries, &read](TObject*, int, int) {
    read = true;
    if (ListerEntryCounts(ArcLister1->Entry)) ++Entries;
  };
  // The window's own volume handling is put aside for the walk and restored after it.
  const TOnNextVolume asking = ArcLister1->OnNextVolume;
  bool stoppedAtVolume = false;
  ArcLister1->OnNextVolume = [&stoppedAtVolume](TObject*, std::string&, const std::string&, bool FExists,
                                                bool& Cancel) {
    // A volume that exists is read without a question; a missing one cancels the walk, and that
    // stop does not count as a read error.
    Cancel = !FExists;
    stoppedAtVolume = stoppedAtVolume || !FExists;
  };
  const bool walked = ArcLister1->Activate();
  ArcLister1->OnNextVolume = asking;
  ArcLister1->OnRead = nullptr;
  ArcLister1->OnError = nullptr;
  // Cancel is cleared so the next walk is not stopped before it starts.
  ArcLister1->Cancel = false;
  if (walked || stoppedAtVolume || read) return {};
  return why.empty() ? ArcMessage(errReadFile) : why;
}

// Each entry overwrites name, so the result is the last entry's name, or empty when the walk read
// none.
std::string TMainForm::ListedEntryName() {
  std::string name;
  ListEveryName(ArcLister1);
  ArcLister1->Cancel = false;
  ArcLister1->OnRead = [this, &name](TObject*, int, int) { name = ArcLister1->Entry.FileName; };
  ArcLister1->Activate();
  ArcLister1->OnRead = nullptr;
  ArcLister1->Cancel = false;
  return name;
}

// Returns true only when the decoded archive was opened. The entry's extension must be one the Zip
// components know; the user is asked; the file is decoded into the temporary folder.
bool TMainForm::DecodeAndOpen() {
  const std::string& entry = FUueEntryName;
  if (entry.empty() || TZipCommon::GetArcExtIndex(ExtractFileExt(entry)) < 0) return false;
  if (AppMessageBox("Decode archive TO a temp folder AND open it?", mtConfirmation, mbYes | mbNo) != mrYes)
    return false;
  const std::string source = ArcLister1->ArchiveFile();
  const std::string dir = IncludeTrailingBackslash(GetTempDir());
  // An encoded file that would decode onto itself stays as it is.
  if (SameText(ExtractFilePath(source), dir) && SameText(ExtractFileName(source), ExtractFileName(entry)))
    return false;
  TStringList spec;
  spec.Add("*.*");
  UUDecode1->SetFileSpec(&spec);
  UUDecode1->SetArchiveFile(source);
  UUDecode1->SetExtractDir(dir);
  int written = 0;
  try {
    written = UUDecode1->Extract();
  } catch (const std::exception&) {
    // A decoder exception counts as nothing written, so the encoded file is listed instead.
    written = 0;
  }
  const std::string decoded = UUDecode1->FileName();
  // A failed decode lists the encoded file instead of opening a broken one.
  if (written < 1 || decoded.empty() || !FileExists(decoded)) return false;
  return OpenArchiveFile(decoded);
}

// Unlike a refusal in OpenArchiveFile, the fill has already replaced the table, so the archive is
// closed.
void TMainForm::RefuseOverflow(int Entries) {
  if (InSendMessage()) ReplyMessage(0);
  AppMessageBox(ShownArchiveName() + "\r\r" + OverflowText(Entries), mtError, mbOK);
  CloseArchiveClick(this);
}

// Reads the open archive into FileTable. Reader formats go through the lister, each entry passed
// to the fill during the walk; anything else goes through the Zip bridge, read again from disk. An
// overflow closes the archive. Otherwise the table is sorted, the tree shown in the Explorer
// style, icons resolved and totals written, and the list is told its new row count with nothing
// selected.
void TMainForm::FillFileList() {
  if (ArchiveName.empty()) return;
  EnsureTempFolder();
  Screen->SetCursor(crHourGlass);
  SPanel1->SetCaption("Reading directory...");
  SPanel2->SetCaption("");
  SPanel2->SetVisible(false);
  ProgressBar1->SetPosition(0);
  ProgressBar1->SetVisible(true);
  LedOn->SetLedOn(false);
  LedOff->SetLedOn(true);

  TFillOptions opt;
  opt.ExplorerStyle = ExplorerStyle == 1;
  opt.CurrentFolder = CurrentFolder;
  // Empty unless CurrentFolder is still the folder the real name was chosen for.
  opt.CurrentReal = ShownRealFolder();
  opt.DownCase = DownCaseFileNames == 1;
  opt.Cab = ArchiveExt == ".cab";
  // Constructing the fill empties the table and totals before the first entry is added.
  TEntryFill fill(opt);
  std::string listError;
  if (IsReaderFormat(ArchiveExt)) {
    ArcLister1->SetArchiveFile(ArchiveName);
    ListEveryName(ArcLister1);
    ArcLister1->Cancel = false;
    ArcLister1->OnRead = [this, &fill](TObject*, int, int) {
      // A false Add means the table is full; Cancel stops the walk early.
      if (!fill.AddListerEntry(ArcLister1->Entry, ArcLister1->UnpackedUnknown())) ArcLister1->Cancel = true;
    };
    ArcLister1->OnError = [&listError](TObject*, const std::string&, const std::string& MsgEx, const std::string&,
                                       int Code) {
      if (listError.empty()) listError = ArcReason(Code, MsgEx);
    };
    ArcLister1->Activate();
    ArcLister1->OnRead = nullptr;
    ArcLister1->OnError = nullptr;
    ArcLister1->Cancel = false;
  } else {
    RefreshZipArchive(ZipBridge, ArchiveName);
    // At least 1, so an empty Zip still gives the bar a valid range.
    ProgressBar1->SetMax(std::max(ZipEntryCount(ZipBridge), 1));
    int step = 0;
    FillFromZip(ZipBridge, fill, [&] {
      // The bar moves every 1024 entries, at 1024, 2048 and so on, not for every entry.
      if ((++step & 1023) == 0) ProgressBar1->SetPosition(step);
    });
    // An entry the list cannot show is named, never lost without a word.
    listError = ZipUnlistedText(ZipBridge);
  }
  Screen->SetCursor(crDefault);
  if (fill.Overflow()) {
    ProgressBar1->SetVisible(false);
    // A reader's walk stops at the table's end, so its total is unknown and 0 is passed; the Zip's
    // own count is known.
    RefuseOverflow(IsReaderFormat(ArchiveExt) ? 0 : ZipEntryCount(ZipBridge));
    return;
  }
  SPanel1->SetCaption("Sorting files...");
  // The parent record and folder records come first, then the rest in the order of SortOrder.
  fill.Finish(SortOrder);

  if (opt.ExplorerStyle) ShowFolderTree();
  ResolveIcons();
  SPanel1->SetCaption("Loading file list...");
  SPanel2->SetCaption(TotalsStatusText(opt.ExplorerStyle, opt.Cab));

  SetWebStyle(AsWebPage == 1);
  LedOn->SetLedOn(true);
  LedOff->SetLedOn(false);
  ProgressBar1->SetPosition(ProgressBar1->Max());
  ProgressBar1->SetVisible(false);
  SPanel2->SetVisible(true);
  MarkSortColumn();
  CheckSortItems();
  // In the Explorer style Up works only off the root.
  if (opt.ExplorerStyle) UpOneFolderButt->SetEnabled(CurrentFolder != "\\");
  // Deselecting quietly keeps each row's change from redrawing the status.
  FQuietSelection = true;
  SetRowSelected(-1, false);
  FQuietSelection = false;
  // The cache is emptied before the list learns the new count, so no row from the old table is
  // shown.
  RowCache.Reset();
  FileList->SetItemCountEx(FileCount, 0);
  ArrangeIcons();
  FileList->Invalidate();
  ShowSelectionStatus();
  // An archive cut short, or damaged after its first entries, lists what
  // was read and says so, once per archive opened. A .tgz cut where its TAR
  // has a whole entry's end says so too.
  // Bytes after a .tgz's whole data leave every entry read.
  bool everyEntry = false;
  // A .tgz with no listing error may still carry a note from its unpacking.
  if (listError.empty() && !OpenedTgzName.empty()) {
    listError = UnpackedTgzNote(ArchiveName);
    everyEntry = !UnpackedFromCutTgz(ArchiveName);
  }
  // Warned once per archive, case ignored; CloseArchiveClick clears FListWarnedFor.
  if (!listError.empty() && !SameText(FListWarnedFor, ArchiveName)) {
    FListWarnedFor = ArchiveName;
    // The sender of a handed-over line learns the archive opened before the warning box.
    if (InSendMessage()) ReplyMessage(1);
    AppMessageBox(ShownArchiveName() + "\r\r" + listError +
                      (everyEntry ? ".\rThe archive's data is whole: the list shows every entry."
                                  : ".\rThe list shows the entries that could be read."),
                  mtWarning, mbOK);
  }
  // Runs last, as it reads the finished table.
  OfferPackageInstall();
}

// Only the icon styles place icons, and only once the list's window exists.
void TMainForm::ArrangeIcons() {
  // The list places the icons of its owner-data rows only when asked: rows
  // counted while it stood hidden, or in another style, all share the first
  // place otherwise.
  const TViewStyle style = FileList->ViewStyle();
  if ((style == vsIcon || style == vsSmallIcon) && FileList->HandleAllocated())
    SendMessageW(FileList->Handle(), LVM_ARRANGE, LVA_DEFAULT, 0);
}

// Install is enabled when the archive's root holds setup.exe or install.exe. The automatic offer
// is made at most once: when the program was started with the archive itself as first parameter
// the start-up routine makes it and the flag is left; a first parameter that is an option ends the
// offer; otherwise it follows AutomaticPackageInstallation.
void TMainForm::OfferPackageInstall() {
  bool setup = false;
  for (const TFile& e : FileTable) {
    const std::string name = AnsiLowerCase(e.Name);
    if (e.Path.empty() && (name == "setup.exe" || name == "install.exe")) setup = true;
  }
  EnableCommand(InstallItem, setup);
  if (AutoInstallOffered) return;
  if (Application->ParamCount() > 0) {
    const std::string first = Application->ParamStr(1);
    // The archive the program was started with is offered by the start-up
    // routine once it is listed; the flag is left to it.
    if (!first.empty() && first[0] != '-' && SameText(ExpandFileName(first), ExpandFileName(ArchiveName))) return;
    // Started with another archive, which was listed already: later archives are not offered.
    AutoInstallOffered = 1;
    if (first.empty() || first[0] == '-') return;
  }
  AutoInstallOffered = 1;
  if (setup && AutomaticPackageInstallation == 1) ShowInstallOffer();
}

void TMainForm::ShowInstallOffer() {
  // The form is made once and kept.
  if (!InstallForm) {
    InstallForm = new TInstallForm(this);
    InstallForm->OnInstall = [this](TObject* S) { InstallClick(S); };
    InstallForm->OnHomePage = [](TObject*) { OpenHomePage(SW_SHOW); };
  }
  InstallForm->Execute();
}

// Builds the tree once per folder list (FTreeBuilt), then selects the node of the current folder.
// Each node's Data is its index into FFolderTree, read back in OnChange; the root shows the
// archive's file name.
void TMainForm::ShowFolderTree() {
  if (!FTreeBuilt) {
    FChangingTree = true;
    TreeView1->Items()->BeginUpdate();
    TreeView1->Items()->Clear();
    FFolderTree = BuildFolderTreeModel();
    FTreeNodes.assign(FFolderTree.size(), nullptr);
    FTreeNodes[0] = TreeView1->Items()->AddObject(nullptr, AnsiLowerCase(ExtractFileName(ArchiveName)),
                                                  reinterpret_cast<void*>(intptr_t(0)));
    for (size_t i = 1; i < FFolderTree.size(); ++i) {
      // The model lists a parent before its children, so the parent's node already exists.
      TTreeNode* parent = FTreeNodes[size_t(FFolderTree[i].Parent)];
      FTreeNodes[i] = TreeView1->Items()->AddChildObject(parent, FFolderTree[i].Text,
                                                         reinterpret_cast<void*>(intptr_t(i)));
      if (!FFolderTree[i].RealText.empty()) FTreeNodes[i]->SetRealText(FFolderTree[i].RealText);
      // Image 1 normally, 2 when the node is selected.
      FTreeNodes[i]->SetImageIndex(1);
      FTreeNodes[i]->SetSelectedIndex(2);
    }
    TreeView1->Items()->EndUpdate();
    FChangingTree = false;
    FTreeBuilt = true;
  }
  // A folder past the tree's limits marks its nearest ancestor in the tree.
  std::string folder = CurrentFolder, real = ShownRealFolder();
  // FindFolderNode gives 0 for a folder not in the tree, and the root's Path "\" differs from it,
  // so the loop climbs. Example: "a\b\c\" past the tree's limits goes to "a\b\", found, and that
  // node is marked.
  int node = FindFolderNode(FFolderTree, folder, real);
  while (folder != "\\" && node >= 0 && size_t(node) < FFolderTree.size() &&
         !SameText(FFolderTree[size_t(node)].Path, folder)) {
    folder = ParentFolder(folder);
    if (!real.empty()) real = ParentFolder(real);
    // A parent of "\" means the root, where an empty real name is what ShownRealFolder gives too.
    if (real == "\\") real.clear();
    node = FindFolderNode(FFolderTree, folder, real);
  }
  if (node >= 0 && size_t(node) < FTreeNodes.size() && FTreeNodes[size_t(node)]) {
    // Selecting the node fires OnChange; the flag keeps it from changing folders.
    FChangingTree = true;
    FTreeNodes[size_t(node)]->SetExpanded(true);
    TreeView1->SetSelected(FTreeNodes[size_t(node)]);
    FTreeNodes[size_t(node)]->MakeVisible();
    FChangingTree = false;
  }
}

// Gives every row an image index, asking the shell once per kind: folders, runnable types, names
// starting with "readme", and each other extension. Later checks override earlier ones:
// "README.EXE" takes the runnable icon, "setup.exe" the install icon, "file_id.diz" the readme
// icon.
void TMainForm::ResolveIcons() {
  std::unordered_map<std::string, int> byExt;
  int folderIcon = -1, exeIcon = -1, readmeIcon = -1, installIcon = -1;
  for (TFile& f : FileTable) f.IconResolved = 0;
  for (TFile& f : FileTable) {
    if (IsFolderRecord(f)) {
      if (folderIcon < 0) folderIcon = std::max(ShellIconIndex("folder", FILE_ATTRIBUTE_DIRECTORY, true), 0);
      f.IconIndex = folderIcon;
    } else {
      // The override below compares the whole name, case ignored.
      const std::string lower = AnsiLowerCase(f.Name);
      const std::string ext = AnsiLowerCase(ExtractFileExt(f.Name));
      if (ext == ".exe" || ext == ".com" || ext == ".pif" || ext == ".bat") {
        if (exeIcon < 0) exeIcon = ProgramIcon("exe.ico", "x.exe");
        f.IconIndex = exeIcon;
      } else if (StartsWithNoCase(lower, "readme")) {
        if (readmeIcon < 0) readmeIcon = ProgramIcon("readme.ico", "x.txt");
        f.IconIndex = readmeIcon;
      } else {
        auto it = byExt.find(ext);
        // An invented name with the entry's extension; with file attributes the shell never looks
        // at a file.
        if (it == byExt.end())
          it = byExt.emplace(ext, std::max(ShellIconIndex("morvtmp" + ext, FILE_ATTRIBUTE_NORMAL, true), 0)).first;
        f.IconIndex = it->second;
      }
      if (lower == "setup.exe" || lower == "install.exe") {
        if (installIcon < 0) installIcon = ProgramIcon("INSTALL.ico", "x.exe");
        f.IconIndex = installIcon;
      } else if (ext == ".diz") {
        if (readmeIcon < 0) readmeIcon = ProgramIcon("readme.ico", "x.txt");
        f.IconIndex = readmeIcon;
      }
    }
    f.IconResolved = 1;
  }
}

// Example: folder record "docs\" shows "docs" with no date; an encrypted file "a.txt" shows
// "a.txt+". Image gets the row's icon index whatever the column.
std::string TMainForm::ListRowText(int Row, int Column, int& Image) {
  if (Row < 0 || Row >= int(FileTable.size())) return {};
  const TFile& f = FileTable[size_t(Row)];
  Image = f.IconIndex;
  const bool folder = IsFolderRecord(f);
  // The list takes UTF-8, so that a name shows also the characters its ANSI
  // form lost.
  switch (Column) {
    case 0: {
      std::string name = f.RealName.empty() ? AnsiToUtf8(f.Name) : f.RealName;
      // Folder records end in a backslash, which the name column drops.
      if (folder) name.pop_back();
      if (f.Encrypted && !folder) name += "+";
      return name;
    }
    case 1: return folder ? std::string() : AnsiToUtf8(DosDateText(f.FileDate));
    case 2: return AnsiToUtf8(SizeColumn(f.SizeText));  // the separator may be beyond ASCII
    // Ratio texts hold only digits and "%", which need no conversion.
    case 3: return f.RatioText;
    case 4: return AnsiToUtf8(SizeColumn(f.PackedText));
    case 5: return f.RealPath.empty() ? AnsiToUtf8(f.Path) : f.RealPath;
  }
  return {};
}

// The Key ties the cached texts to the row's Path and Name; OnVMGetItemInfo rebuilds the cache
// when they no longer match.
TListRow TMainForm::PrepareRow(int Row) {
  TListRow r;
  for (int c = 0; c < 6; ++c) r.Texts[size_t(c)] = ListRowText(Row, c, r.Image);
  if (Row >= 0 && Row < int(FileTable.size())) r.Key = FileTable[size_t(Row)].Path + FileTable[size_t(Row)].Name;
  return r;
}

// True shows the disk browser and hides the archive's splitter; false does the reverse. The folder
// bar stays when the browser shows or in the Explorer style, where Up works on the archive's
// folders.
void TMainForm::ShowArchiveBrowser(bool Value) {
  for (TControl* c :
       std::initializer_list<TControl*>{ArchiveList, SpeedButton3, SpeedButton4, BrowserBevel, DirTreeCombo})
    c->SetVisible(Value);
  AdvSplitter1->SetVisible(!Value);
  FolderBar->SetVisible(Value || ExplorerStyle == 1);
  if (Value)
    for (TControl* c : std::initializer_list<TControl*>{ArchiveList, UpOneFolderButt, SpeedButton3, SpeedButton4})
      c->SetEnabled(true);
}

// Without an archive Up works on the disk browser's folder.
void TMainForm::UpOneFolderButtClick(TObject*) {
  if (ArchiveName.empty()) {
    DiskBrowserOneLevelUp(ArchiveList);
    return;
  }
  if (CurrentFolder != "\\") OpenParentFolder();
}

void TMainForm::ShowSelectionStatus() {
  if (ArchiveName.empty()) {
    // Without an archive the list has no right-click menu.
    FileList->SetPopupMenu(nullptr);
    return;
  }
  const std::string text = SelectionStatusText(SelectedRows());
  SPanel1->SetCaption(text);
  FileList->SetPopupMenu(EntryListPopup(text));
}

TPopupMenu* TMainForm::EntryListPopup(const std::string& SelectionText) {
  // Compared with the exact text SelectionStatusText returns for no selection; the sort menu
  // appears then, the file menu otherwise.
  return SelectionText == "No file(s) selected." ? SortPopUp : FilePopUp;
}

void TMainForm::SortClick(int K) {
  // The list already in its original order stays as it is, selection too.
  if (K == 8 && SortOrder == 8) return;
  // Any other click refills the list in the new order, which also clears the selection.
  SortOrder = uint8_t(NextSortOrder(SortOrder, K));
  FillFileList();
  ShowSelectionStatus();
}

// Reversed codes check the same item as their forward code: 12 checks item 3.
void TMainForm::CheckSortItems() {
  int k = SortOrder;
  if (k >= 10 && k <= 16) k -= 9;
  for (int i = 0; i < 8; ++i) {
    SortItems[i]->SetChecked(k == i + 1);
    PSortItems[i]->SetChecked(k == i + 1);
  }
}

// SortMarkColumn gives the column and the direction. With arrow icons the column takes one;
// without them the header's own sort flag is set instead, and stale flags are cleared from every
// column. The header is written only where its format changes.
void TMainForm::MarkSortColumn() {
  for (int i = 0; i < 6; ++i) FileList->ColumnsFormat()->Items(i)->SetImageIndex(-1);
  bool up = false;
  const int column = SortMarkColumn(SortOrder, up);
  const int image = up ? UpIconIndex : DownIconIndex;
  if (column >= 0 && column < 6 && image >= 0) FileList->ColumnsFormat()->Items(column)->SetImageIndex(image);
  // A recreated list window has lost the header images.
  FileList->UpdateColumnImages();
  if (!FileList->HandleAllocated()) return;
  // Without arrow icons the header draws its own sort mark.
  const HWND header = reinterpret_cast<HWND>(SendMessageW(FileList->Handle(), LVM_GETHEADER, 0, 0));
  for (int i = 0; header && i < 6; ++i) {
    HDITEMW item = {};
    item.mask = HDI_FORMAT;
    if (!SendMessageW(header, HDM_GETITEMW, WPARAM(i), LPARAM(&item))) continue;
    const int was = item.fmt;
    item.fmt &= ~(HDF_SORTUP | HDF_SORTDOWN);
    if (i == column && image < 0) item.fmt |= up ? HDF_SORTUP : HDF_SORTDOWN;
    if (item.fmt != was) SendMessageW(header, HDM_SETITEMW, WPARAM(i), LPARAM(&item));
  }
}

// Ascending row order, as the list's next-selected search gives it.
std::vector<int> TMainForm::SelectedRows() {
  std::vector<int> rows;
  for (int i = FileList->GetNextItemIndex(-1, lvnaAll, LVISBit(lvisSelected)); i >= 0;
       i = FileList->GetNextItemIndex(i, lvnaAll, LVISBit(lvisSelected)))
    rows.push_back(i);
  return rows;
}

void TMainForm::SetRowSelected(int Row, bool Value) {
  // Row -1 applies the state to every row, as Select All uses it.
  FileList->SetItemStateByIndex(Row, LVISBit(lvisSelected), Value);
}

void TMainForm::SetWebStyle(bool Value) {
  const TLVExtendedStyles web = LVXBit(lvxOneClickActivate) | LVXBit(lvxUnderlineHot);
  // Header drag is always kept, so dragged column order works in both styles.
  TLVExtendedStyles styles = (FileList->ExtendedStyles() & ~web) | LVXBit(lvxHeaderDragDrop);
  if (Value) styles |= web;
  FileList->SetExtendedStyles(styles);
}

void TMainForm::ShowFolderPane(bool Value) {
  TreeView1->SetVisible(Value);
  AdvSplitter1->GetPane(1)->SetVisible(Value);
  AdvSplitter1->UpdatePanes();
  // The splitter lays out and redraws its panes at once.
  AdvSplitter1->Invalidate();
}

void TMainForm::OpenParentFolder() {
  const std::string real = ShownRealFolder();
  // Example: "a\b\" with real "X\Y\" goes to "a\" and "X\"; a real "X\" gives "\", which
  // ChangeFolder stores as empty.
  ChangeFolder(ParentFolder(CurrentFolder), real.empty() ? std::string() : ParentFolder(real));
}

void TMainForm::ChangeFolder(const std::string& Folder, const std::string& Real) {
  // An empty folder means the root; the real name is tied to this folder until someone else sets
  // CurrentFolder.
  CurrentFolder = Folder.empty() ? "\\" : Folder;
  CurrentRealFolder = Real == "\\" ? std::string() : Real;
  CurrentRealFor = CurrentFolder;
  // The tree takes no clicks while the list is refilled.
  TreeView1->SetEnabled(false);
  FillFileList();
  TreeView1->SetEnabled(true);
  // A tree disabled while its selection moved shows the old or no mark
  // until it is painted again.
  TreeView1->Invalidate();
  // The refill cleared the selection; the status line follows.
  ShowSelectionStatus();
}

void TMainForm::OpenEntryClick(TObject*) {
  const std::vector<int> rows = SelectedRows();
  if (rows.empty() || ArchiveName.empty()) return;
  // A copy, as the refill below replaces the table.
  const TFile f = FileTable[size_t(rows.front())];
  if (IsParentRecord(f)) {
    OpenParentFolder();
  } else if (IsFolderRecord(f)) {
    // Example: at the root "docs\" gives "docs\"; in "a\" it gives "a\docs\". The real name goes
    // by the record's FullName.
    std::string folder = (CurrentFolder == "\\" ? std::string() : CurrentFolder) + f.Name;
    while (!folder.empty() && folder.front() == '\\') folder.erase(0, 1);
    ChangeFolder(folder, f.FullName);
  } else {
    OpenFileEntry(f);
    if (FileList->Visible() && FileList->CanFocus()) FileList->SetFocus();
    ShowSelectionStatus();
    return;
  }
  // After a folder change the first row takes the selection, so the keyboard can move on at once.
  if (FileCount > 0) SetRowSelected(0, true);
  FileList->SetFocus();
  ShowSelectionStatus();
}

void TMainForm::OpenArchiveClick(TObject*) {
  // StartUpBaseFolder 0 starts in the program's folder, 2 in StartUpFolder, any other value in the
  // folder last opened from.
  OpenBox->InitialDir = StartUpBaseFolder == 0 ? ProgramFolder()
                        : StartUpBaseFolder == 2 ? StartUpFolder
                                                 : LastOpenDir;
  if (!OpenBox->Execute()) return;
  // The newly chosen archive may be offered for installation again.
  AutoInstallOffered = 0;
  if (OpenArchiveFile(OpenBox->FileName)) FillFileList();
  if (FileList->Visible() && FileList->Enabled()) FileList->SetFocus();
}

// K is a slot from 1 to 5. A missing file leaves the list; otherwise its name is swapped into slot
// 1 and opened, and a failure then drops slot 1. Example: slots A B C with C present give C B A,
// and a failed open leaves B A.
void TMainForm::HistoryClick(int K) {
  std::string* slots[5] = {&ActiveFile1, &ActiveFile2, &ActiveFile3, &ActiveFile4, &ActiveFile5};
  if (K < 1 || K > 5) return;
  bool drop = !FileExists(*slots[K - 1]);
  if (!drop) {
    // Keeps NoteOpenedArchive from reordering slots already arranged here.
    HistoryOpening = 1;
    if (K > 1) std::swap(*slots[0], *slots[K - 1]);
    drop = !ReplaceArchive(ActiveFile1);
    HistoryOpening = 0;
    K = 1;
  }
  // A file gone or unreadable leaves the list.
  if (drop) {
    // The slots below move up and the last is emptied.
    for (int k = K - 1; k < 4; ++k) *slots[k] = *slots[k + 1];
    *slots[4] = "";
  }
  UpdateHistoryMenu();
}

// Closes the open archive and opens Name; true only when Name opened. On failure the previous
// archive, its .tgz name, folder, nested-archive links and warning state come back, and the result
// is still false.
bool TMainForm::ReplaceArchive(const std::string& Name) {
  // The file the window lists may be one of its own in Temp (the TAR of a
  // .tgz, a copy opened from inside another archive), which the close
  // deletes: it stays until the new archive is open, to come back to.
  const std::string previous = ArchiveName, previousTgz = OpenedTgzName;
  const std::string nestedCopy = FNestedCopy, nestedParent = FNestedParent;
  const std::string folder = CurrentFolder, realFolder = ShownRealFolder();
  // The archive that comes back was told of already: not told again.
  const std::string warned = FListWarnedFor;
  // ForgetTempFile takes the previous file off the list of temporary files, so the close below
  // leaves it on disk.
  const bool ours = !previous.empty() && ForgetTempFile(previous);
  CloseArchiveClick(this);
  if (OpenArchiveFile(Name)) {
    FillFileList();
    // A .tgz handed over again is unpacked into the same file: that stays.
    if (ours && !SameText(previous, ArchiveName) && FileExists(previous)) {
      // A read-only mark would keep the file from being deleted.
      SetFileAttributesA(previous.c_str(), FILE_ATTRIBUTE_NORMAL);
      DeleteFile(previous);
    }
    return true;
  }
  if (!previous.empty()) {
    const int was = HistoryOpening;
    // The reopen goes through NoteArchiveFolder, which would move LastOpenDir to the temporary
    // folder.
    const std::string lastOpenDir = LastOpenDir;
    HistoryOpening = 1;
    bool reopened, same = false;
    if (!previousTgz.empty() && !FileExists(previous)) {
      // A damaged .tgz of the same name took the TAR with it: unpacked again.
      reopened = OpenArchiveFile(previousTgz);
    } else {
      // The TAR is still there: it is opened directly under the .tgz's name, without unpacking
      // again.
      OpenedTgzName = previousTgz;
      FOpeningTgz = !previousTgz.empty();
      reopened = same = OpenArchiveFile(previous);
      FOpeningTgz = false;
    }
    // The same archive comes back as the user left it, in the folder open then.
    if (same) {
      CurrentFolder = folder;
      CurrentRealFolder = realFolder;
      CurrentRealFor = folder;
    }
    HistoryOpening = was;
    if (ours) {
      LastOpenDir = lastOpenDir;
      // The temporary file goes back on the list, to be deleted when that archive closes.
      RememberTempFile(previous);
    }
    if (reopened) {
      FNestedCopy = nestedCopy;
      FNestedParent = nestedParent;
      FListWarnedFor = warned;
      FillFileList();
    }
  }
  return false;
}

// Item k shows "&k" before the shortened path, so the digit is its access key; the separator shows
// only when a slot is in use.
void TMainForm::UpdateHistoryMenu() {
  const std::string* slots[5] = {&ActiveFile1, &ActiveFile2, &ActiveFile3, &ActiveFile4, &ActiveFile5};
  bool any = false;
  for (int k = 0; k < 5; ++k) {
    const bool on = !slots[k]->empty();
    any = any || on;
    HistoryItems[k]->SetVisible(on);
    if (on) HistoryItems[k]->SetCaption("&" + std::to_string(k + 1) + " " + ShortenHistoryPath(*slots[k]));
  }
  HistorySeparator->SetVisible(any);
  UpdateRecentDropdown(this);
}

// Switching style resets the view to the root, refills and marks the tree for a rebuild, as the
// folder list differs between styles.
void TMainForm::SetExplorerStyle(bool Value) {
  if ((ExplorerStyle == 1) == Value) return;
  ExplorerStyle = Value ? 1 : 0;
  ClassicItem->SetChecked(!Value);
  ExplorerItem->SetChecked(Value);
  FoldersBarItem->SetEnabled(Value);
  FolderBar->SetVisible(Value || ArchiveName.empty());
  ShowFolderPane(Value && ViewFolders == 1 && !ArchiveName.empty());
  if (!ArchiveName.empty()) {
    CurrentFolder = "\\";
    FTreeBuilt = false;
    FillFileList();
  }
  MarkSortColumn();
}

bool TMainForm::TakesForwardedLine() {
  // A name being typed in a list's own editor is an edit of the archive (or
  // folder) shown: it ends on that one before another replaces it.
  for (TCustomListView* list : std::initializer_list<TCustomListView*>{FileList, ArchiveList})
    if (list && list->HandleAllocated() && SendMessageW(list->Handle(), LVM_GETEDITCONTROL, 0, 0)) return false;
  // A disabled window has a modal dialog over it.
  return IsWindowEnabled(Handle()) && !BusyState() && !OperationRunning();
}

void TMainForm::ForwardedCommandLine(TMessage& Message) {
  // A dialog, box or command came up since the probe: the start hands the
  // line over again once that is over, never into the middle of it (a
  // dialog's command runs on the archive it was opened on).
  if (!TakesForwardedLine()) {
    // The other start hands the line over again later.
    Message.Result = InstanceLineDeferred;
    return;
  }
  std::string line;
  try {
    // The line is read by the value in WParam, the atom that carries it.
    line = ReadForwardedLine(Message.WParam);
  } catch (const std::exception& E) {
    // The sender is let go first: it must not wait on the box.
    ReplyMessage(0);
    // The box reports the reader's own error text.
    AppMessageBox(std::string("Another start of Quillon handed over a command line that cannot be read.\r") + E.what(),
                  mtError, mbOK);
    // 1 tells the sender the line was taken, even though it could not be read.
    Message.Result = 1;
    return;
  }
  Message.Result = RunForwardedLine(line, DWORD(Message.LParam));
}

LRESULT TMainForm::RunForwardedLine(const std::string& Line, DWORD CallerPid) {
  // A line that starts with "-" is a job: it runs in a separate process, and the caller's answer
  // comes from that process.
  if (!Line.empty() && Line[0] == '-') {
    HANDLE process = nullptr;
    if (!StartJobProcess(Line, &process)) {
      const std::string why = SysErrorMessage(int(GetLastError()));
      // The sender is let go before the box, as with other failures.
      ReplyMessage(0);
      AppMessageBox("Can't start Quillon for the command line\r" + Line + "\r" + why, mtError, mbOK);
      return 0;
    }
    const LRESULT result = JobProcessForCaller(process, CallerPid);
    CloseHandle(process);
    return result;
  }
  const std::string name = ForwardedArchiveName(Line);
  // A line that names no archive counts as done; it opens nothing.
  if (name.empty()) return 1;
  const LRESULT result = ReplaceArchive(name) ? 1 : 0;
  // The list takes the focus so the keyboard works on the archive that was handed over.
  if (FileList->Enabled()) SetActiveControl(FileList);
  return result;
}
