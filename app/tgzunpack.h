// The ".tgz" path of opening an archive: the gzip reader unpacks the TAR file
// into a folder, where it is then listed like any TAR.
#pragma once
#include <string>

class TUnGZIP;

// Unpacks Archive with GZip into Folder and gives the result a ".tar"
// extension when it has another. Returns the TAR file's full name; empty when
// the file is no gzip file, is damaged or cannot be unpacked, and then nothing
// of it is left. A file cut short gives the TAR it still holds, whose whole
// entries can be listed and extracted. Why, when given, gets the reason of a
// gzip file that was refused, for the user: damage told as damage, anything
// else (a cut header, a write error) as it is ("" for no gzip file).
std::string UnpackTgz(TUnGZIP* GZip, const std::string& Archive, const std::string& Folder,
                      std::string* Why = nullptr);

// Whether the last unpacking into Tar came from a file cut short.
bool UnpackedFromCutTgz(const std::string& Tar);
// What the user is told once of the last unpacking into Tar: that its file
// was cut short, or the warning (starting "Warning: ") of bytes after its
// data, whose TAR is whole ("" for neither).
std::string UnpackedTgzNote(const std::string& Tar);

// What the user is told of a TAR unpacked from a file cut short: it ends
// after the entries it holds whole.
std::string CutTgzText();
