// A name as a box, a prompt or a log line shows it. The program's texts are
// ANSI in which a character the code page lacks is spelt ("#U0442", a "#"
// before "U" or "L" as "#U0023"); the window draws spellings back as the
// characters they stand for. A name that reached the program as bare ANSI
// text (a lossy "____" form, an 8.3 short name, an entry's ANSI form that
// several entries share, text of the spelling's shape) drawn so shows
// another name. A TShownName is made only from the name's real characters
// or from ANSI text that holds the whole name, each by its own explicit
// maker, so that a name joined into a box was converted on the way.
#pragma once
#include <string>

#include "framework/core/sysutils.h"

class TShownName {
 public:
  TShownName() = default;
  // The real name, UTF-8.
  static TShownName FromUtf8(const std::string& Utf8) { return TShownName(Utf8ToAnsiSpelled(Utf8)); }
  // ANSI text that holds the name whole (no character lost on the way).
  static TShownName FromAnsi(const std::string& Ansi) { return TShownName(AnsiToSpelled(Ansi)); }
  // Text already spelt for the window.
  static TShownName FromSpelt(const std::string& Spelt) { return TShownName(Spelt); }

  const std::string& Spelt() const { return FText; }
  std::string Utf8() const { return AnsiSpelledToUtf8(FText); }
  bool Empty() const { return FText.empty(); }
  // The file-name part (after the last "\").
  TShownName FilePart() const {
    const size_t at = FText.find_last_of("\\/:");
    return TShownName(at == std::string::npos ? FText : FText.substr(at + 1));
  }

  friend std::string operator+(const std::string& A, const TShownName& B) { return A + B.FText; }
  friend std::string operator+(const char* A, const TShownName& B) { return A + B.FText; }
  friend std::string operator+(const TShownName& A, const std::string& B) { return A.FText + B; }
  friend std::string operator+(const TShownName& A, const char* B) { return A.FText + B; }
  friend bool operator==(const TShownName& A, const TShownName& B) { return A.FText == B.FText; }

 private:
  explicit TShownName(std::string Spelt) : FText(std::move(Spelt)) {}
  std::string FText;
};
