/*
 * Small helpers for the view controls. A static object registers the two extra cursors at load
 * time. Alongside it are integer and rectangle arithmetic, a gradient fill drawn in solid bands,
 * text shortened with a trailing ellipsis, a test of whether the active window belongs to the
 * calling thread, and word splitting on a set of delimiter characters. Apart from the Screen
 * cursor table they keep no shared state.
 */
#include "controls/views/viewutils.h"

#include <algorithm>
#include <vector>

namespace {

// Runs RegisterViewCursors during static initialisation. If Screen does not exist yet at that
// point, the call returns early and has to be made again later.
struct TCursorsInit {
  TCursorsInit() { RegisterViewCursors(); }
} cursorsInit;

}  // namespace

void RegisterViewCursors() {
  if (!Screen) return;
  // From the program's cursor resources; a program without them keeps the
  // arrow for both.
  Screen->SetCursors(crHandCursor, LoadCursorA(ModuleInstance(), "MV_HANDCUR"));
  Screen->SetCursors(crDragCursor, LoadCursorA(ModuleInstance(), "MV_DRAGCUR"));
}

int IntMax(int A, int B) { return A > B ? A : B; }
int IntMin(int A, int B) { return A < B ? A : B; }
int RectWidth(const TRect& R) { return R.right - R.left; }
int RectHeight(const TRect& R) { return R.bottom - R.top; }

void GradientFillRect(TCanvas* Canvas, const TRect& ARect, TColor BeginColor, TColor EndColor, int Direction,
                      int Colors) {
  // An empty rectangle draws nothing and leaves the brush untouched.
  if (IsRectEmpty(&ARect)) return;
  COLORREF b = ColorToRGB(BeginColor), e = ColorToRGB(EndColor);
  TBrush* brush = Canvas->Brush();
  TColor savedColor = brush->Color();
  TBrushStyle savedStyle = brush->Style();
  brush->SetStyle(bsSolid);
  if (Colors < 2) {
    brush->SetColor(static_cast<TColor>(b));
    Canvas->FillRect(ARect);
  } else {
    // Directions 1 and 3 swap the start and end colours rather than the band order, so bands are
    // always laid from the top or the left.
    const bool vertical = Direction == 0 || Direction == 1;
    const bool forward = Direction == 0 || Direction == 2;
    const COLORREF from = forward ? b : e, to = forward ? e : b;
    const int extent = vertical ? RectHeight(ARect) : RectWidth(ARect);
    // There are at least two bands and no more than one per pixel. For example, Colors 4 over a
    // height of 10 gives 4 bands of 2 pixels each, with 2 pixels left over.
    const int bands = std::max(2, std::min(Colors, extent));
    const int bandSize = extent / bands;
    auto channel = [&](int shift, int i) {
      int s = static_cast<int>((from >> shift) & 0xFF), t = static_cast<int>((to >> shift) & 0xFF);
      // MulDiv scales the step so band 0 gets the start colour and band bands-1 gets the end
      // colour exactly. Shifts 0, 8 and 16 pick the red, green and blue bytes of a COLORREF.
      return s + MulDiv(i, t - s, bands - 1);
    };
    auto fill = [&](int offset, int size, COLORREF c) {
      TRect r = ARect;
      if (vertical) {
        r.top = ARect.top + offset;
        r.bottom = r.top + size;
      } else {
        r.left = ARect.left + offset;
        r.right = r.left + size;
      }
      brush->SetColor(static_cast<TColor>(c));
      Canvas->FillRect(r);
    };
    for (int i = 0; i < bands; ++i)
      fill(i * bandSize, bandSize, RGB(channel(0, i), channel(8, i), channel(16, i)));
    // The pixels that don't divide evenly into bands go at the far end, in the end colour. In the
    // example above, rows 8 and 9 are filled with it.
    if (int rest = extent % bands) fill(bands * bandSize, rest, forward ? e : b);
  }
  // Restores the caller's brush, since the bands changed its colour and style.
  brush->SetColor(savedColor);
  brush->SetStyle(savedStyle);
}

std::string EllipsizeText(const std::string& Text, TCanvas* Canvas, int MaxWidth) {
  if (Canvas->TextWidth(Text) <= MaxWidth) return Text;
  const int len = static_cast<int>(Text.size());
  std::string s;
  // Drops characters from the end, two at first and then one more each round, adding "..." each
  // time. "abcdef" tries "abcd...", then "abc...", and so on down to "..." alone when i reaches
  // the length, even if that is still too wide.
  for (int i = 2;; ++i) {
    s = Text.substr(0, static_cast<size_t>(std::max(0, len - i))) + "...";
    if (Canvas->TextWidth(s) <= MaxWidth || i >= len) return s;
  }
}

namespace {
BOOL CALLBACK FindActive(HWND Window, LPARAM Param) {
  auto* found = reinterpret_cast<HWND*>(Param);
  // Returning FALSE stops the enumeration once the active window is found among the thread's
  // windows.
  if (Window == found[0]) {
    found[1] = Window;
    return FALSE;
  }
  return TRUE;
}
}  // namespace

// True only when the active window is one of the top-level windows of the calling thread, which is
// what EnumThreadWindows lists.
bool ActiveWindowInThread() {
  HWND data[2] = {GetActiveWindow(), nullptr};
  if (!data[0]) return false;
  EnumThreadWindows(GetCurrentThreadId(), FindActive, reinterpret_cast<LPARAM>(data));
  return data[1] != nullptr;
}

std::string ReplaceAllStr(const std::string& S, const std::string& Find, const std::string& Replace) {
  // An empty Find returns S unchanged. Without this check, searching for an empty string would
  // match at the same position forever.
  if (Find.empty()) return S;
  std::string out;
  size_t pos = 0;
  for (;;) {
    size_t hit = S.find(Find, pos);
    if (hit == std::string::npos) break;
    out.append(S, pos, hit - pos);
    out += Replace;
    // The search resumes after the match, so the inserted Replace text is never searched again.
    // Replacing "a" with "aa" in "aa" gives "aaaa".
    pos = hit + Find.size();
  }
  out.append(S, pos, std::string::npos);
  return out;
}

namespace {
// Runs of delimiters and leading or trailing delimiters produce no empty words. With "," as the
// delimiter, "a,,b," gives "a" and "b".
std::vector<std::string> Words(const std::string& S, const std::string& Delims) {
  std::vector<std::string> words;
  std::string cur;
  for (char c : S) {
    if (Delims.find(c) != std::string::npos) {
      if (!cur.empty()) words.push_back(cur);
      cur.clear();
    } else {
      cur += c;
    }
  }
  if (!cur.empty()) words.push_back(cur);
  return words;
}
}  // namespace

int CountWords(const std::string& S, const std::string& Delims) { return static_cast<int>(Words(S, Delims).size()); }

std::string ExtractNthWord(int N, const std::string& S, const std::string& Delims) {
  auto w = Words(S, Delims);
  // Any N outside 1 to the word count, including 0 and negative values, gives "".
  if (N < 1 || N > static_cast<int>(w.size())) return {};
  return w[static_cast<size_t>(N - 1)];
}

void LoadComboArrowGlyph(TBitmap& Glyph) {
  constexpr int kComboArrowBitmap = 32738;  // OBM_COMBO
  Glyph.SetHandle(LoadBitmapW(nullptr, MAKEINTRESOURCEW(kComboArrowBitmap)));
  if (!Glyph.Empty()) Glyph.SetTransparentColor(Glyph.Canvas()->Pixels(0, 0));
}
