#pragma once
// FCSingleLineText: one line of text drawn exactly as DrawText draws it with DT_SINGLELINE, its
// alignments and DT_END_ELLIPSIS, but through a single ExtTextOutW at the aligned position,
// clipped to the rectangle as DrawText clips. The line's layout (the text as shown, with the
// end ellipsis when it does not fit, and its extent) is kept for the font, width and flags it
// was made for, so drawing the same text again measures nothing; lists draw the same column
// texts row after row, and DrawText measures the text more than once for every call.
//
// Whatever the fast path cannot promise to draw identically goes to DrawText unchanged: other
// flags, a DC with another mapping mode, graphics mode, layout, text alignment or character
// spacing, texts with control characters, prefix characters, or characters of scripts that are
// shaped or reordered, a line taller than its rectangle, and a shortened text whose shown form
// DrawText does not report as the start of the text followed by "...".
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

  static bool Eligible(HDC dc, const wchar_t* text, int length, UINT flags);
  bool Holds(HFONT font, const wchar_t* text, int length, int width, UINT flags) const;
  // A new layout for the text; answers DrawText's result when it already drew the text
  // (learning the shortened form), else -1.
  int Lay(HDC dc, HFONT font, const wchar_t* text, int length, const RECT& rect, UINT flags);
  // DrawText with DT_MODIFYSTRING: draws the line and keeps the shortened text it shows.
  int Shorten(HDC dc, const RECT& rect, UINT flags);
  int DrawShown(HDC dc, const RECT& rect, UINT flags) const;

  HFONT m_font = nullptr;
  UINT m_flags = 0;
  int m_width = -1;
  std::wstring m_text;   // the text the layout is for
  std::wstring m_shown;  // what the line shows
  SIZE m_extent = {};    // of m_shown
  Shown m_kind = Shown::kNothing;
};
