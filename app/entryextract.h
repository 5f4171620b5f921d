// Extracting entries of the open archive for the view, check-out and
// drag-out commands, and the temporary files those leave until the archive
// is closed.
#pragma once
#include "framework/core/shownname.h"
#include <string>
#include <vector>

class TZipBridge;
struct TFile;

// Files extracted into Temp for viewing or dragging; deleted when the
// archive is closed.
constexpr size_t MaxExtractedTempFiles = 10000;
extern std::vector<std::string> ExtractedTempFiles;
void RememberTempFile(const std::string& File);
void DeleteExtractedTempFiles();
// Takes File off the list (the file stays); false when it was not on it.
bool ForgetTempFile(const std::string& File);

struct TEntryExtract {
  std::vector<std::string> Specs;  // entry paths ("a\b.txt") or masks ("*.*")
  std::string Folder;              // the destination, created beforehand
  bool FolderNames = false;        // keep the stored folders below Folder
  bool Overwrite = true;           // replace existing files without a question
  std::string Password;            // for the Zip family
  // The volume of a set that holds the first selected entry: the reader
  // starts there ('' or a missing file: the archive itself).
  std::string Volume;
  const char* Verb = "Extracting";
};
// Extracts from the open archive with the main window's reader for its
// format, or with Zip (the Zip family), under the operation helper; progress
// and messages go to the main window and its log. -1 when nothing could be
// started, else the number of failures (0: every entry came out).
int ExtractEntries(TZipBridge* Zip, const TEntryExtract& Job);
// The FileSpec line that picks the entry of a row and nothing else (for a folder
// record, everything below it): by its real characters as stored, matched
// as they stand, as two names may share one ANSI form ("a╔.txt" and
// "a╗.txt" are both "a+.txt") and a name is no mask ("a?.txt", "A.TXT").
std::string EntrySpec(const TFile& F);
// The row's name as the list shows it, in UTF-8 (a folder record's with its
// trailing "\").
std::string ShownRowName(const TFile& F);
// A file row's name as the archive stores it (its case kept where the list
// shows it lowered), in UTF-8: what a rename starts from, so that letters
// the user never touched stay as they were.
std::string StoredRowName(const TFile& F);
// Whether a mask the user typed (UTF-8) takes the row: by the characters its
// name shows, case ignored; a folder record by its name with or without its
// "\". The parent record never.
bool RowMatchesMask(const TFile& F, const std::string& Mask);
// The paths ("a\\b.txt") of every file in the open archive of a reader
// format, in the archive's order, whatever part of it the list shows.
std::vector<std::string> ReaderEntryPaths();
// The file an entry extracted into Folder (without its folders) came out
// as: Folder + Name, or for a name that lost characters in ANSI (RealName,
// its UTF-8 form) the short form of the file written under the real name,
// through which the program's ANSI calls reach it; '' when the volume gives
// it none (then RefuseUncarriedName).
std::string ExtractedFile(const std::string& Folder, const std::string& Name, const std::string& RealName);
// The file of RealName in Folder, which the program cannot reach by any
// ANSI name, is deleted again, and the user told why it is not opened.
void RefuseUncarriedName(const std::string& Folder, const std::string& RealName);
// How a box names an entry the window holds by its ANSI name and, where
// that lost characters, its real one (UTF-8).
TShownName ShownEntryName(const std::string& Name, const std::string& RealName);
// The error box of an entry (or, with an empty Name, of several) that did not
// come out, pointing at the log, which it enables.
void ShowNotExtracted(const TShownName& Name);
// The log line of a Zip entry that did not come out (TZipExtractJob::Failed).
std::string NotExtractedLine(const TShownName& Name, const std::string& Reason, bool KeptOld);
