// Adding to the open archive from the main window: the Add command and the
// writers of the LZH, CAB and BH formats, bound to the window's handlers.
#pragma once
#include <string>
#include <vector>

#include "app/appstate.h"

// Sets the method (and Deflate type) of Writer for the Add dialog's
// compression index of the format Ext (".lzh", ".cab" or ".bh").
void SetCompressorLevel(TCompBase* Writer, const std::string& Ext, int Index);
// The Zip level of a compression index (0 the best, 4 stored); a ".pk3"
// archive is always stored.
int ZipLevelFor(int Index, const std::string& ArchiveName);
// The choices the adding dialogs offer for a target of extension Ext: the
// actions, and the compression levels in the order SetCompressorLevel and
// ZipLevelFor read their index (LZH's with their method names when
// MethodNames).
struct TAddChoices {
  std::vector<const char*> Actions, Levels;
};
TAddChoices AddChoices(const std::string& Ext, bool MethodNames = false);
// Whether Ext (".lzh", ".cab", ".bh") is written by a main-window writer
// rather than by the Zip component.
bool IsCompressorFormat(const std::string& Ext);

// Two files that one add would store under one name, the later silently
// replacing the earlier: Picked are files and folders; a folder's files are
// stored below it with their sub-folders when KeepSubfolders, else, like
// every picked file, under their bare names. Hidden and system files count
// only when IncludeHidden; Skip (the archive itself) never. The first two
// such files ("a\\x.txt\rb\\x.txt"), or '' when all names differ.
std::string SameStoredName(const std::vector<std::string>& Picked, bool KeepSubfolders, bool IncludeHidden = true,
                           const std::string& Skip = "");

// The one run of a main-window writer, whoever starts it (a dialog, a drop,
// a job): it is the ActiveCompressor while CompressorRunning is 1, so a
// click or key interrupts it; the window shows the operation; a failure is
// logged. The entries written, or -1 when anything failed or it was stopped;
// Reason, when given, takes the text of the failure that ended the run. The
// encoder (CompressorFor(".uue")) runs here too, on its ArchiveFile.
int RunCompressor(TCompBase* Writer, std::string* Reason = nullptr);
// An engine's percent on the main window's bar and on the job's progress
// window, at most once per refresh period and always at 100, with pending
// messages let through now and then so both repaint and a click or key can
// interrupt.
void ShowEnginePercent(int Percent);
