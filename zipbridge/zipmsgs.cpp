/*
 * Maps message numbers to their English texts by binary search over a constant table kept in
 * ascending number order. The table is file-local, so FindZipMsg is its only reader: it copies the
 * matching text into the caller's string and reports whether the number was found. Texts holding
 * %s or %d are format strings that callers fill in themselves.
 */
#include "zipbridge/zipmsgs.h"

#include <algorithm>
#include <iterator>

namespace {

// One table row. Rows are looked up by Id alone, and the row order in the array is what makes the
// search work.
struct TZipMsg {
  // Must be unique and in ascending order. If two rows shared an Id, the search would always
  // return the first of them and the second could never be reached.
  int Id;
  // Points at a string literal of static storage, so the table owns no memory and needs no
  // cleanup.
  const char* Text;
};

// Sorted by number.
const TZipMsg ZipMsgs[] = {
    {10102, "Error - no zip file specified!"},
    {10103, "Requested memory not available"},
    {10104, "Error - passwords do NOT match\nPassword ignored"},
    {10105, "Copying: "},
    {10140, "Error while copying the SFX header"},
    {10141, "Rename is not implemented for a spanned zip file"},
    {10142, "Processing: "},
    {10143, " renamed to: "},
    {10150, "Error - no add password given"},
    {10151, "Error - no extract password given"},
    {10152, "&Ok"},
    {10153, "&Cancel"},
    {10154, "Password"},
    {10155, "Enter Password "},
    {10156, "Confirm Password "},
    {10201, "Seek error reading Zip archive!"},
    {10202, "Unknown error in List() function\n"},
    {10203, "Warning - Error in zip structure!"},
    {10204, "Warning - Garbage at the end of the zipfile!"},
    {10205, "Error - the archive comment is longer than 65535 bytes"},
    {10301, "Error - no files to zip!"},
    {10302, "Unattended action not possible without a password"},
    {10303, "AddFreshen or AddUpdate not possible on a spanned archive"},
    {10304, "Error %.1d occurred during Auto SFX creation."},
    {10401, "Error - no files selected for deletion"},
    {10501, "Error - the extract folder does not exist: "},
    {10502, "Warning - Unattended Extract: possible not all files extracted"},
    {10503, "Error - your UnzEng.dll can not use streams, please update to version >= 1.60"},
    {10601, "ZIP ENG Loaded"},
    {10602, "ZipEngExec function not found in ZIPENG.DLL!"},
    {10603, "GetZipEngVersion function not found in ZIPENG.DLL!"},
    {10604, "ZIPENG.DLL not found!"},
    {10701, "UNZENG Loaded!"},
    {10702, "UnzEngExec function not found in UNZENG.DLL!"},
    {10703, "GetUnzEngVersion function not found in UNZENG.DLL!"},
    {10704, "UNZENG.DLL not found!"},
    {10801, "Error - On or more of the 4 property strings mentioned below exceeds 255 characters!"},
    {10802, "Error - SFXSTUB.BIN not found!"},
    {10803, "Error: input file is not a zip file"},
    {10804, "Error - the icon could not be put into the SFX program"},
    {10901, "Error - no .EXE file specified"},
    {10902, "Error: input file is not an .EXE file"},
    {10903, "Error determining the type of SFX archive"},
    {11001, "Input file does not exist"},
    {11002, "Zip file could not be opened"},
    {11003, "Not a valid drive: %s"},
    {11004, "Drive %s is NOT defined"},
    {11005, "Volume label could not be set"},
    {11006, "Error - the disk could not be formatted"},
    {11007, "User canceled operation"},
    {11008, "Seek error in input file"},
    {11009, "Creation of output file failed"},
    {11010, "Write error in output file"},
    {11011, "Error while reading the End Of Central Directory"},
    {11012, "Error while reading a local header"},
    {11013, "Error while reading a central header"},
    {11014, "A local header signature is wrong"},
    {11015, "A central header signature is wrong"},
    {11016, "Error while reading a local file name"},
    {11017, "Error while reading a central file name"},
    {11018, "Error while copying a local extra field"},
    {11019, "Error while copying a central extra field"},
    {11020, "Error while copying a data descriptor"},
    {11021, "Error while copying compressed data"},
    {11022, "Error while reading a file comment"},
    {11023, "Error while copying the archive comment"},
    {11024, "UnKnown error in function ReadSpan(), WriteSpan(), Rename() or CopyZippedFiles()\n"},
    {11025, "Unattended disk spanning not implemented"},
    {11027, "Temporary file could not be created"},
    {11029, "Error while writing a central header"},
    {11030, "Error while writing the End Of Central Directory"},
    {11031, "Error while reading a Extended Local signature"},
    {11032, "This disk has not enough free space available"},
    {11033, "Please insert last disk"},
    {11034, "Please insert disk volume %.1d of %.1d"},
    {11035, "\nin drive: %s"},
    {11036, "This archive is not a valid Zip archive"},
    {11037, "This is the first disk in a backup set,\nplease insert the last disk of this set"},
    {11038, "This is disk %d of a backup set,\nplease insert the last disk of this set"},
    {11039, "There is already a file %s\nDo you want to overwrite this file"},
    {11040, "ATTENTION: This is previous disk no %d!!!\nAre you sure you want to overwrite the contents"},
    {11041, "Error - Self extracting archives(.exe) can not be spanned"},
    {11042, "Error while copying a filename of a CEH structure"},
    {11043, "Seek error while skipping a EOC structure"},
    {11044, "Error while copying the zip archive comment"},
    {11045, "This is the first file in a backup set,\nplease choose the last file of this set"},
    {11046, "Please insert disk volume %.1d"},
    {11047, "Central directory"},
    {11048, "Error - no entry of that name to rename"},
    {11049, "Error - a new name is empty or names a folder for a file; nothing was renamed"},
    {11050, "Error - no file can have this name (a drive, a folder above, a device or a character Windows refuses); nothing was renamed"},
    {11051, "Error - another entry of the archive already has this name; nothing was renamed"},
    {11052, "Error - more than one entry has this name, the one to rename is not known; nothing was renamed"},
};

}  // namespace

// Returns false and leaves Text exactly as it was when Id has no row, so a caller can preset a
// fallback text before the call.
bool FindZipMsg(int Id, std::string& Text) {
  // lower_bound needs the rows sorted by Id; a row out of place can hide itself or its neighbours
  // from the search. The lambda compares a row with the bare Id, the comparator shape lower_bound
  // takes when the searched value is not a row.
  auto It = std::lower_bound(std::begin(ZipMsgs), std::end(ZipMsgs), Id,
                             [](const TZipMsg& M, int V) { return M.Id < V; });
  // lower_bound yields the first row whose Id is not below the one asked for, which may be a
  // different number. For example, 11026 has no row, so the search lands on 11027, the Id test
  // fails and false comes back. Any Id above 11052 reaches the end.
  if (It == std::end(ZipMsgs) || It->Id != Id) return false;
  // The text is copied into the caller's string, which then no longer depends on the table.
  Text = It->Text;
  return true;
}
