#pragma once
// FCSingleLineText: one line of text drawn exactly as DrawText draws it with DT_SINGLELINE, a
// left or right alignment, a vertical alignment and DT_END_ELLIPSIS, but through a single
// ExtTextOutW at the aligned position, clipped to the rectangle as DrawText clips. The line's
// layout (the text as shown, with the end ellipsis when it does not fit, and its extent) is kept
// for the font, width and flags it was made for, so drawing the same text again measures
// nothing; lists draw the same column texts row after row, and DrawText measures a text more
// than once for every call. Nothing is assumed about where DrawText puts a line vertically: the
// first line drawn at a rectangle height is drawn by DrawText, whose answer (the offset from
// the top to the bottom of the line) gives the line's top for the later ones.
//
// Whatever the fast path cannot promise to draw identically goes to DrawText unchanged: other
// flags (DT_CENTER among them, whose halving DrawText rounds its own way), a DC with another
// mapping mode, graphics mode, layout, text alignment or character spacing, texts with control
// characters, prefix characters, or characters of scripts that are shaped or reordered, a line
// taller than its rectangle, and a shortened text whose shown form DrawText does not report as
// the start of the text followed by "...".
#include <windows.h>

#include <string>

class FCSingleLineText {
 public:
  // Draws text[0, length) into `rect` with the DrawText `flags` on `dc`; answers what DrawText
  // answers (the offset from rect.top to the bottom of the line).
  int Draw(HDC dc, const wchar_t* text, int length, const RECT& rect, UINT flags);

 private:
  // How the kept layout is drawn.
  enum class Shown { kNothing, kWhole, kShortened, kByDrawText };
  // Where DrawText put a line of a height in a rectangle of a height, with vertical flags.
  struct Placement {
    int lineHeight = -1, height = -1;
    UINT vertical = 0;
    int top = 0;  // from the rectangle's top
  };

  static bool Eligible(HDC dc, const wchar_t* text, int length, UINT flags);
  bool Holds(HFONT font, const wchar_t* text, int length, int width, UINT flags) const;
  // A new layout for the text; answers DrawText's result when it already drew the text
  // (learning the shortened form), else -1.
  int Lay(HDC dc, HFONT font, const wchar_t* text, int length, const RECT& rect, UINT flags);
  // DrawText with DT_MODIFYSTRING: draws the line and keeps the shortened text it shows.
  int Shorten(HDC dc, const RECT& rect, UINT flags);
  // Keeps where DrawText, answering `drawn`, put the kept line in the rectangle.
  void Learn(const RECT& rect, UINT flags, int drawn);
  bool Placed(const RECT& rect, UINT flags) const;
  int DrawShown(HDC dc, const RECT& rect, UINT flags) const;

  HFONT m_font = nullptr;
  UINT m_flags = 0;
  int m_width = -1;
  std::wstring m_text;   // the text the layout is for
  std::wstring m_shown;  // what the line shows
  SIZE m_extent = {};    // of m_shown
  Shown m_kind = Shown::kNothing;
  Placement m_placement;
};
