/*
 * Maps each readable archive type to the class that reads it, and each output type to the class
 * that writes it, using two fixed tables that are scanned in order. Each table line holds a
 * function pointer made from a template for one class, so supporting another class takes one line.
 * Cabinet, RAR and ACE lines exist only in Windows builds, so elsewhere those types find no line
 * and both factories return null.
 */
#include "archive/convert/handlers.h"

#include <initializer_list>

#include "archive/formats/arc/unarc.h"
#include "archive/formats/arj/unarj.h"
#include "archive/formats/bh/bhwriter.h"
#include "archive/formats/bh/unbh.h"
#include "archive/formats/gzip/ungzip.h"
#include "archive/formats/lha/lhawriter.h"
#include "archive/formats/lha/unlha.h"
#include "archive/formats/tar/tarwriter.h"
#include "archive/formats/tar/untar.h"
#include "archive/formats/uue/uudecode.h"
#include "archive/formats/zoo/unzoo.h"
#include "archive/formats/zip/unzip.h"
#include "archive/formats/zip/zipwriter.h"
#ifdef _WIN32
#include "archive/formats/ace/unace.h"
#include "archive/formats/cab/makecab.h"
#include "archive/formats/cab/uncab.h"
#include "archive/formats/rar/unrar.h"
#endif

namespace {

// Each instantiation yields a plain function pointer for one class, which a table line can store;
// the new object gets Owner as its owner.
template <class T>
TUnBase* MakeExtractor(TComponent* Owner) {
  return new T(Owner);
}
template <class T>
TCompBase* MakeWriter(TComponent* Owner) {
  return new T(Owner);
}

// One reader line: any type listed in Types selects Make, so one class serves a format and its
// self-extracting forms.
struct TExtractorLine {
  std::initializer_list<TArcType> Types;
  TUnBase* (*Make)(TComponent*);
};

// The libraries of cabinet, RAR and ACE exist only on Windows.
const TExtractorLine Extractors[] = {
    {{atZip, atZipExe, atJar}, MakeExtractor<TUnZIP>},
    {{atGZip}, MakeExtractor<TUnGZIP>},
    {{atTar}, MakeExtractor<TUnTAR>},
    {{atUue}, MakeExtractor<TUUDecode>},
    {{atArc, atArcExe, atPak, atPakExe}, MakeExtractor<TUnARC>},
    {{atArj, atArjExe}, MakeExtractor<TUnARJ>},
    {{atBh, atBhExe}, MakeExtractor<TUnBH>},
    {{atLha, atLhaExe, atLzh, atLzhExe}, MakeExtractor<TUnLHA>},
    {{atZoo}, MakeExtractor<TUnZOO>},
#ifdef _WIN32
    {{atCab}, MakeExtractor<TUnCAB>},
    {{atRar, atRarExe}, MakeExtractor<TUnRAR>},
    {{atACE}, MakeExtractor<TUnACE>},
#endif
};

struct TWriterLine {
  TOutArcType Type;
  TCompressMethod Method;
  TCompBase* (*Make)(TComponent*);
};

// Two lines may share a class: tyTar and tyGzipTar both make TTar and differ only in the method
// set on it.
const TWriterLine Writers[] = {
    {TOutArcType::tyZip, TCompressMethod::cmDeflate, MakeWriter<TZip>},
    {TOutArcType::tyJar, TCompressMethod::cmDeflate, MakeWriter<TJar>},
    {TOutArcType::tyTar, TCompressMethod::cmTarred, MakeWriter<TTar>},
    {TOutArcType::tyGzipTar, TCompressMethod::cmGzipTar, MakeWriter<TTar>},
    {TOutArcType::tyBh, TCompressMethod::cmFuse, MakeWriter<TBh>},
    {TOutArcType::tyLzh, TCompressMethod::cmFrozen5, MakeWriter<TLha>},
#ifdef _WIN32
    {TOutArcType::tyCab, TCompressMethod::cmMsZip, MakeWriter<TMakeCAB>},
#endif
};

}  // namespace

// The first line that lists Type wins; the result is null when no line does, as for atCab outside
// Windows.
TUnBase* CreateExtractor(TArcType Type, TComponent* Owner) {
  for (const TExtractorLine& L : Extractors)
    for (TArcType T : L.Types)
      if (T == Type) return L.Make(Owner);
  return nullptr;
}

// The line's method is set before the writer is returned, so it comes back ready for its output
// type; the result is null for a type with no line.
TCompBase* CreateWriter(TOutArcType Type, TComponent* Owner) {
  for (const TWriterLine& L : Writers) {
    if (L.Type != Type) continue;
    TCompBase* W = L.Make(Owner);
    W->SetCompressMethod(L.Method);
    return W;
  }
  return nullptr;
}
