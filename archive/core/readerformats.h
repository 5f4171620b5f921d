// The archive formats the program reads, one row per file extension. The
// window's Open filter, its start-up and drop, the opening of an entry, the
// associations, the shell extension's hand-over and the choice of engine
// all read this one table. Header-only, so that the shell extension, which
// links nothing of the program, reads it too.
#pragma once
#include <string>
#include <string_view>

#include "archive/core/arctypes.h"

struct TReaderFormat {
  const char* Ext;  // lower case, with the dot
  TArcType Type;    // what detection gives for such a file
  // The engine key the window reads it under (its ArchiveExt): ".zip" and
  // ".exe" the Zip component, any other the reader of that name.
  const char* Engine;
  // Whether an entry of this name inside an archive is opened by the window
  // as an archive; a program file is handed to the shell instead.
  bool OpensEntry;
  int Association;   // character of "Associated Archives"; 0: never associated
  const char* Kind;  // the name an unreadable file is called by; "" for the Zip family
};

// In the order of the Open dialog's filter.
inline constexpr TReaderFormat ReaderFormats[] = {
    {".zip", atZip, ".zip", true, 1, ""},
    {".jar", atJar, ".zip", true, 13, ""},
    {".pk3", atZip, ".zip", true, 0, ""},
    {".exe", atZipExe, ".exe", false, 0, ""},
    {".rar", atRar, ".rar", true, 2, "RAR"},
    {".arj", atArj, ".arj", true, 4, "ARJ"},
    {".arc", atArc, ".arc", true, 6, "ARC"},
    {".ace", atACE, ".ace", true, 7, "ACE"},
    {".lha", atLha, ".lzh", true, 5, "LHA"},
    {".lzh", atLzh, ".lzh", true, 5, "LHA"},
    {".tar", atTar, ".tar", true, 9, "TAR"},
    {".gz", atGZip, ".gz", true, 10, "GZIP"},
    {".tgz", atGZip, ".tar", true, 10, "TGZ (gzipped TAR)"},
    {".cab", atCab, ".cab", true, 3, "CAB"},
    {".zoo", atZoo, ".zoo", true, 8, "ZOO"},
    {".bh", atBh, ".bh", true, 14, "BH"},
    {".uue", atUue, ".enc", true, 11, "UUE"},
    {".xxe", atUue, ".enc", true, 12, "XXE"},
    {".z", atGZip, ".gz", true, 10, "GZIP (.Z)"},
};

constexpr bool IsZipFormat(const TReaderFormat& F) { return F.Type == atZip || F.Type == atJar || F.Type == atZipExe; }

// The row of a lower-case extension; nullptr when the program reads no such file.
constexpr const TReaderFormat* FindReaderFormat(std::string_view Ext) {
  for (const TReaderFormat& F : ReaderFormats)
    if (Ext == F.Ext) return &F;
  return nullptr;
}

// An engine key read by a reader of the lister's family rather than by the
// Zip component (".rar", ".lzh", ".enc", ...).
constexpr bool IsReaderFormat(std::string_view Engine) {
  for (const TReaderFormat& F : ReaderFormats)
    if (!IsZipFormat(F) && Engine == F.Engine) return true;
  return false;
}

// The Zip component's extensions: ".zip", ".jar", ".pk3" and ".exe".
constexpr bool IsZipFamily(std::string_view Ext) {
  const TReaderFormat* F = FindReaderFormat(Ext);
  return F && IsZipFormat(*F);
}

// The engine key of a detected type ("" for a type no engine reads); a
// self-extractor is read as its archive, a Zip one as ".exe".
constexpr const char* EngineOfType(TArcType T) {
  switch (T) {
    case atArcExe: T = atArc; break;
    case atArjExe: T = atArj; break;
    case atBhExe: T = atBh; break;
    case atLhaExe: T = atLha; break;
    case atLzhExe: T = atLzh; break;
    case atRarExe: T = atRar; break;
    default: break;
  }
  for (const TReaderFormat& F : ReaderFormats)
    if (F.Type == T) return F.Engine;
  return "";
}

// The "*.zip;*.jar;..." pattern list of every extension, in table order.
inline std::string ReaderFormatPatterns() {
  std::string s;
  for (const TReaderFormat& F : ReaderFormats) s += std::string(s.empty() ? "*" : ";*") + F.Ext;
  return s;
}
