#pragma once
// What the program's own controls share: their two fixed text colours, the one-line text, a
// picture blended or copied, fonts made from the window's font for one drawing, and the reading
// of their elements.
#include <FCObjImage.h>
#include <afxwin.h>
#include <comutil.h>

#include "FCAttrTree.h"

// The text of a disabled control.
constexpr COLORREF kControlGreyText = RGB(205, 205, 205);
// The dark blue-green of the guard items' and setting buttons' texts.
constexpr COLORREF kControlSlateText = RGB(70, 98, 106);
// One line, vertically centred.
constexpr UINT kSingleLine = DT_VCENTER | DT_SINGLELINE;

// The text on one line (kSingleLine with `extraFormat`) into the rectangle in the colour, on a
// transparent background, in the font (the DC's current font when null); the DC is as before
// afterwards.
void DrawSingleLine(CDC* dc, const wchar_t* text, const RECT& rect, COLORREF colour, CFont* font,
                    UINT extraFormat = 0);
inline void DrawSingleLine(CDC* dc, const _bstr_t& text, const RECT& rect, COLORREF colour, CFont* font,
                           UINT extraFormat = 0) {
  DrawSingleLine(dc, text.length() ? static_cast<const wchar_t*>(text) : L"", rect, colour, font, extraFormat);
}

// Makes `font` a copy of the window's font (WM_GETFONT; the stock GUI font when it has none) with
// the weight or the underline changed. FALSE, and `font` empty, when it cannot be made.
BOOL CreateBoldWindowFont(CWnd* wnd, CFont* font);
BOOL CreateUnderlinedWindowFont(CWnd* wnd, CFont* font);

// Whether the message being handled may carry a pointer of this process: it was not sent from
// another thread or process (InSendMessage). The controls read an element handed in
// FC_SKINUI_WM_RELOAD_ATTRIBUTE only then.
inline BOOL IsOwnThreadMessage() { return !::InSendMessage(); }

// The element's text attribute into `value` (a CString member of a control); an absent attribute
// leaves the value as it was.
void ReadStringAttribute(const FCAttrNode* node, const wchar_t* name, CString* value);
