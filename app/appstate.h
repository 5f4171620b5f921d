// The program-wide state the main window and the dialogs share (the open
// archive, what is running, the running operation's answers) and the few
// things a dialog asks of the main window. Dialogs reach app/ through this
// header and app/operation.h; the main window itself stays behind
// mainform.h. Every request to the window does nothing (or answers empty)
// while no main window exists, as in the dialogs' own tests.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "framework/core/shownname.h"
#include "framework/ui/dialogs.h"

class TCompBase;
class TForm;
class TImageList;
class TPasswordForm;
class TSelDirForm;
class TUnBase;
class TZipBridge;

// The open archive.
extern std::string ArchiveName;   // full path, '' when none is open
extern std::string ArchiveExt;    // ".zip", ".exe", ".ace", ".arc", ".arj", ".bh", ".cab", ".gz", ".lzh", ".rar", ".tar", ".enc", ".zoo"
extern std::string CurrentFolder;  // "\" or "a\b\"
// The ".tgz" the user opened while ArchiveName is the TAR it is listed
// through, else ''.
extern std::string OpenedTgzName;
// The open archive as the user named it: the ".tgz" rather than its TAR.
std::string UserArchiveName();
// How a box or a log line names that archive: its full long name, in its
// own characters (spelt for ANSI where the code page lacks them), not the
// 8.3 short name an ANSI path may have to hold.
std::string ShownArchiveName();
extern int HistoryOpening;
// The password of the open Zip archive for dragging, asked once.
extern std::string ZipPassword;

// What is running. The reader of the main window at work for an
// extraction; the gzip reader after a ".tgz" was opened.
extern TUnBase* ActiveExtractor;
extern int CompressorRunning;
extern int ExtractorRunning;
// The main window's writer in use for an add (Lha, MakeCAB or Bh), and the
// failures it reported since its run began.
extern TCompBase* ActiveCompressor;
extern int CompressorFailures;
extern uint8_t DragOutRunning;
extern uint8_t CommandLineJobPending, AutoInstallOffered, AssociationCheckPending, StartupDone;

constexpr int TipCountMax = 28;
extern std::string TipTexts[TipCountMax];
extern uint8_t TipCount;
extern int UpIconIndex, DownIconIndex;

// The operation's shared flags: All answered to the overwrite question, a
// wrong password met, and the running extraction's folder (with "\\").
extern uint8_t OverwriteAll;
extern uint8_t OperationFailed;
// Failures of the running reader extraction (entries and errors reported).
extern int ReaderFailures;
extern std::string ExtractDestination;
// Around a reader's extraction: Begin clears the count; End logs a warning
// line naming Archive when anything failed and returns the count.
void BeginReaderRun();
int EndReaderRun(const TShownName& Archive);
// The closing box's text of a reader's extraction with Failures errors:
// the files it wrote that fail their check are named as written, and
// "could not be extracted" counts only the failures that left no file.
std::string ReaderRunFailureText(int Failures);
// Counts as the running extraction's one error that the open .tgz (Shown,
// its path) is cut, when every entry asked for came out whole; its log line
// and closing box say so.
void CountCutTgz(const std::string& Shown);
// The readers' OnGetPassword: the password window; an empty answer refuses.
void AskReaderPassword(std::string& Password, bool& Accept);
// A Zip entry skipped (OnExtractSkipped): for a wrong password (type 4), or
// none given (ZipSkipPasswordRefused), the error box; the remembered
// password goes and the operation failed.
void ZipEntrySkipped(const TShownName& File, int SkipType);
// A file the running extraction wrote though it fails its CRC check, for
// the closing box; and that box's words about every such file (empty when
// there is none).
void NoteKeptFailing(const TShownName& File);
std::string KeptFailingText();
// The overwrite question's text and its two file descriptions. RealName,
// where given, is the file's full name in UTF-8 when it stands under
// characters the ANSI FileName lost: the file is looked at under it, and
// shown by it as ANSI can spell it.
std::string OverwriteQuestion(const std::string& FileName, const std::string& Existing, const std::string& Entry);
std::string ExistingFileDescription(const std::string& FileName, const std::string& RealName = std::string());
// How the question names the file.
std::string OverwriteShownName(const std::string& FileName, const std::string& RealName = std::string());
// Whether FileName, which exists, is replaced by the entry EntryText
// describes: without a question while All was answered or "Extract
// overwrite" is set, else by the overwrite question, whose Cancel calls Stop.
bool AskOverwrite(const std::string& FileName, const std::string& EntryText, const std::function<void()>& Stop,
                  const std::string& RealName = std::string());
// The entry list's row written to FileName below Folder (by its real name
// where RealName is given).
std::string EntryDescription(const std::string& Folder, const std::string& FileName,
                             const std::string& RealName = std::string());

// Temp when it names an existing folder (with a trailing "\"), otherwise
// the program folder's "TEMP\", created and stored in Temp.
std::string EnsureTempFolder();
// A DOS date-time in the locale's short date and short time.
std::string DosDateText(int32_t DosDate);
// Centres a question of the program on the main window; during a job (the
// main window hidden) on the job's progress window, in front of other
// programs' windows.
void PlaceQuestion(TCustomForm* Dlg);
// The message box of the whole program, centred on the main window and kept
// on the screen, captioned "Quillon 2000".
int AppMessageBox(const std::string& Text, TMsgDlgType DlgType, TMsgDlgButtons Buttons);

// The main window as a form (owner of the windows it keeps, centring);
// null while none exists.
TForm* MainWindow();
// A modal dialog disables the main window while it shows.
void EnableMainWindow(bool Value);
void ShowMainSelectionStatus();
// Rows of the entry list selected now, in list order.
std::vector<int> SelectedEntryRows();
// Opens Name in the window without listing it; false when it cannot be read
// (the reason was shown and the archive open before stays open).
bool OpenArchive(const std::string& Name);
// Opens Name and lists it; false when it cannot be read.
bool OpenAndListArchive(const std::string& Name);
void ListOpenArchive();
// Lists the open archive again and shows the selection.
void RefreshArchiveList();
void CloseArchive();
// Lists the archive again after a dialog changed it.
void ReloadAfterChange();
// The open archive's file was renamed to Name: the engines, the recent
// list and the window's title follow it.
void ArchiveFileRenamed(const std::string& Name);
void UpdateHistoryMenu();
// The toolbar's button chooser.
void ShowSelectButtons();
// A logged operation begins: "View Last Output" is enabled and the log
// emptied.
void StartOperationLog();

// The window's engines: the writer of an extension key (".lzh", ".cab",
// ".bh"; null for the others), the same set to the method a job writes
// with, the Zip component, and the file the lister reads.
TCompBase* CompressorFor(const std::string& Ext);
TCompBase* WriterFor(const std::string& Ext);
TZipBridge* MainZipBridge();
std::string ListedArchiveFile();
// The system's small icons, and the toolbar's images.
TImageList* SystemSmallImages();
TImageList* ToolbarImages();
// The shared password and folder windows, made on first use and kept by the
// main window; null while none exists.
TPasswordForm* MainPasswordForm();
TSelDirForm* MainSelDirForm();

// A dialog's Zip component works: a click on the window then asks it to
// stop (ZipCancelRequested) instead of stopping a reader.
void SetZipRunning(bool Running);
bool ZipCancelRequested();
