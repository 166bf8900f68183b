#pragma once
// FCParseWndTextBaseImpl: translation of a dialog's "#" texts. A window text "#" + key (at
// least two characters, the second not "#") becomes the key's text in the current language;
// "##..." and "#" alone stay. The window template FCParseWndTextBaseT (uikit/items) translates
// a dialog and its descendants once, right after WM_INITDIALOG, so that a control made later
// keeps its key.
#include <afxwin.h>

class FCParseWndTextBaseImpl {
 public:
  // The window's own text, then every descendant's (EnumChildWindows).
  static void TranslateWindowTexts(HWND window);
  // One window's text by the "#" rule.
  static void TranslateWindowText(HWND window);
};
