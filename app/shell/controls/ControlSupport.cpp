/*
 * Draws one-line control text, derives fonts from a window's own font and reads text attributes.
 * Both font makers start from the same description and alter one field, so face and height stay
 * those of the window.
 */
#include "ControlSupport.h"

#include <ImageDraw.h>

#include "FCControlText.h"

namespace {

// The window's font description; FALSE when there is none to read.
BOOL GetWindowLogFont(CWnd* wnd, LOGFONTW* logFont) {
  HGDIOBJ font = reinterpret_cast<HGDIOBJ>(wnd->SendMessage(WM_GETFONT));
  if (!font) font = ::GetStockObject(DEFAULT_GUI_FONT);
  return font && ::GetObjectW(font, sizeof(*logFont), logFont) == sizeof(*logFont);
}

}  // namespace

void DrawSingleLine(CDC* dc, const wchar_t* text, const RECT& rect, COLORREF colour, CFont* font, UINT extraFormat) {
  FCDrawControlText(dc, text, -1, rect, kSingleLine | extraFormat, colour, font);
}

BOOL CreateBoldWindowFont(CWnd* wnd, CFont* font) {
  LOGFONTW logFont;
  if (!GetWindowLogFont(wnd, &logFont)) return FALSE;
  logFont.lfWeight = FW_BOLD;
  // `font` must not hold a GDI font yet, as MFC attaches the new handle to it.
  return font->CreateFontIndirect(&logFont);
}

BOOL CreateUnderlinedWindowFont(CWnd* wnd, CFont* font) {
  LOGFONTW logFont;
  if (!GetWindowLogFont(wnd, &logFont)) return FALSE;
  logFont.lfUnderline = TRUE;
  return font->CreateFontIndirect(&logFont);
}

void ReadStringAttribute(const FCAttrNode* node, const wchar_t* name, CString* value) {
  _bstr_t text;
  // A present but empty attribute clears the value; the length test avoids assigning from a null
  // _bstr_t.
  if (node && node->GetAttrString(name, &text)) *value = text.length() ? static_cast<const wchar_t*>(text) : L"";
}
