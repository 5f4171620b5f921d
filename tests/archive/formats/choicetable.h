// The table of a user's choices of rows, shared by every path that extracts,
// deletes or adds by them (the library's readers, UNZENG.DLL, ZIPENG.DLL, the
// Zip component): sets of names, the choices made on them and the files each
// takes, the files' bytes, and the peers that make the archives and read
// back what a run left in a Zip.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "tests/support/testsupport.h"

namespace choicetable {

using TNames = std::vector<std::string>;

// The i-th file's bytes; the generator script makes the same.
std::vector<uint8_t> DataOf(size_t i);

// One choice of rows: the FileSpec lines and the files they take; Folders,
// the folder entries they take where the archive holds some (Info-ZIP's).
struct TChoice {
  const char* What;
  std::vector<std::string> Lines;
  TNames Takes;
  TNames Folders = {};
};

// A set of names of one kind, with the choices made on them.
struct TNameSet {
  const char* What;
  TNames Names;
  bool Oem;
  std::vector<TChoice> Choices;
};

// A row the user chose, handed over by its real name.
std::string Row(const std::string& Utf8Name);

// Folder "d" holds a file and a sub-folder with a file; "e" beside it; the
// choices: a file row, a folder row with a sub-folder, a folder row and a
// file row, a typed mask matching one folder, all.
TNameSet Ascii();
// The same tree under names beyond ANSI stored in code page 437 (d╔, x╗),
// and under UTF-8 names (dЖ, xЖ).
TNameSet Oem();
TNameSet Utf8();
// Twins by letter case are two entries: a row takes its own, never its
// twin (masks fold case, and on Windows twins are one file: rows only).
TNameSet CaseTwins();

// A name of Oem() as code page 437 stores it.
std::string OemBytes(std::string Name);

// Work (program path form) gets src/ (the files under their real names),
// raw/ (the same under the bytes the archive stores) and, for each of
// Formats, the archive its peer makes from raw/ in the order of the names:
// t.tar, t.tgz, t.lzh, t.arj, t.arc, t.cab, t.gz, t.zip (Python's zipfile;
// names beyond ASCII flagged UTF-8, or plain code page 437 for an OEM set)
// and infozip.zip (Info-ZIP's zip -r, with folder entries). False, with the
// peer's words in Said, when the peer failed.
bool MakeArchives(const std::string& Work, const TNameSet& Set, const std::vector<std::string>& Formats,
                  std::string* Said);

// Whether each of Names under Dir holds the bytes of its file in Work's
// src/; Said gets what differs.
bool SameAsSources(const std::string& Work, const std::string& Dir, const TNames& Names, std::string* Said);

// What Python's zipfile reads in the Zip After, made by a run from Before:
// one line per entry, sorted, "name" (its real name; code page 437 unless
// flagged UTF-8) and a tab and
//   "kept"  the entry of Before under the same stored name, flags and CRC,
//           and its data are the bytes of its file in src/,
//   "new"   its data are the bytes of the file of that name in Work's new/,
//   or what differs. A folder entry is "name/" and "kept" when Before
// holds it.
std::vector<std::string> PeerView(const std::string& Work, const std::string& Before, const std::string& After);

// The lines PeerView gives for an archive holding Names (files and folder
// entries) as Before held them, and New as the files of new/.
std::vector<std::string> KeptView(const TNames& Names, const TNames& New = {});

// The folder entries Info-ZIP stores for Names: each folder on the way,
// "d/" and "d/sub/" for "d/sub/y.bin".
TNames FoldersOf(const TNames& Names);

// One Zip of the table: a set of names in an archive made by one peer.
struct TZipCase {
  std::string Work, Archive;  // program path form
  const TNameSet* Set;
  bool InfoZip;
  TNames Entries;  // every entry, folder entries ending in "/"
};
// The entries a choice takes in the case's Zip: its files, and its folder
// entries where the Zip holds some.
TNames Taken(const TZipCase& Z, const TChoice& C);
// The entries a choice leaves.
TNames Left(const TZipCase& Z, const TChoice& C);
// The names of All that Taken does not hold, in All's order.
TNames Except(const TNames& All, const TNames& Taken);

// Makes below Root the Zips of every set (ASCII, case twins, OEM, UTF-8) by
// Python's zipfile and, with zip there and names in ASCII, by Info-ZIP's
// zip -r, which stores folder entries, and runs Run on each. What is missing is noted in Missing.
void ForEachZip(const std::string& Root, morvtest::TMissingPeers& Missing,
                const std::function<void(const TZipCase&)>& Run);

// The names of Set a file on disk can be added under: the zip library finds
// files by their ANSI names, so a name beyond ANSI is none.
TNames AddableNames(const TNameSet& Set);

// Work's BH archive Archive, made by the library's BH writer from src/ (no
// peer writes BH).
void MakeBh(const std::string& Work, const std::string& Archive);

// Extracts Archive into Dir by the peer that reads its format, by Ext:
// "tar" (tar), "tgz" (tar z), "lzh" (jlha), "cab" (cabextract). False,
// with the peer's words in Said, when it failed.
bool PeerExtract(const std::string& Ext, const std::string& Archive, const std::string& Dir, std::string* Said);

// The files a reader wrote below Dir, as lines of KeptView: each name (the
// bytes on disk read as code page 437 for an OEM set, else as UTF-8) and
// "kept" when it holds the bytes of its file in Work's src/, "new" those of
// its file in new/, else what differs.
std::vector<std::string> FilesView(const std::string& Work, const std::string& Dir, bool Oem);

// Clears Work's new/ and puts there the file Name (UTF-8, "/" separated)
// with bytes no source file holds.
bool MakeNewFile(const std::string& Work, const std::string& Name, std::string* Said);

}  // namespace choicetable
