// Compiled and run on the build machine by the build of the setup program:
// writes the NSIS macro QuillonExtensions, which applies the macro it is
// given to every extension the program associates, from the program's own
// table (so no row can be missed by reading the source's text).
//   list_extensions <out.nsh>
#include <cstdio>
#include <string>

#include "archive/core/readerformats.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: list_extensions <out.nsh>\n");
    return 2;
  }
  std::string text = "!macro QuillonExtensions Use\n";
  int count = 0;
  for (const TReaderFormat& F : ReaderFormats)
    if (F.Association > 0) {
      text += std::string("  !insertmacro ${Use} \"") + F.Ext + "\"\n";
      ++count;
    }
  text += "!macroend\n";
  if (count == 0) {
    std::fprintf(stderr, "list_extensions: the table associates no extension\n");
    return 1;
  }
  std::FILE* f = std::fopen(argv[1], "wb");
  if (!f) {
    std::perror(argv[1]);
    return 1;
  }
  const bool written = std::fwrite(text.data(), 1, text.size(), f) == text.size();
  if (std::fclose(f) != 0 || !written) {
    std::remove(argv[1]);
    std::fprintf(stderr, "list_extensions: %s could not be written\n", argv[1]);
    return 1;
  }
  return 0;
}
