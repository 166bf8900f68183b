#include "FCControlText.h"

#include <algorithm>
#include <cwchar>

#include "FCController_Basic.h"
#include "FCDCState.h"

namespace {

const UINT_PTR kClientAreaToolId = 100;

}  // namespace

BOOL FCServeTextMessage(CWnd* wnd, _bstr_t* text, UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  switch (message) {
    case WM_GETTEXTLENGTH:
      *result = static_cast<LRESULT>(text->length());
      return TRUE;
    case WM_GETTEXT: {
      auto* buffer = reinterpret_cast<wchar_t*>(lParam);
      const size_t size = static_cast<size_t>(wParam);
      if (!buffer || size == 0) {
        *result = 0;
        return TRUE;
      }
      const size_t copied = std::min<size_t>(text->length(), size - 1);
      if (copied) std::wmemcpy(buffer, static_cast<const wchar_t*>(*text), copied);
      buffer[copied] = L'\0';
      *result = static_cast<LRESULT>(copied);
      return TRUE;
    }
    case WM_SETTEXT: {
      const auto* newText = reinterpret_cast<const wchar_t*>(lParam);
      *text = newText ? newText : L"";
      wnd->Invalidate(TRUE);
      *result = TRUE;
      return TRUE;
    }
    default:
      return FALSE;
  }
}

void FCDrawControlText(CDC* dc, const wchar_t* text, int length, RECT rect, UINT format, COLORREF colour, CFont* font) {
  FCDCState state(dc);
  dc->SetTextColor(colour);
  dc->SetBkMode(TRANSPARENT);
  if (font) dc->SelectObject(font);
  dc->DrawText(text, length, &rect, format);
}

CString FCReadTooltipText(const FCAttrNode* node) {
  _bstr_t text(L"");
  if (node) FCAttrAccessor(node).GetString(FCController_Tooltip::kTooltip, &text);
  return CString(text.length() ? static_cast<const wchar_t*>(text) : L"");
}

void FCAddClientAreaTool(CToolTipCtrl* tooltip, CWnd* wnd, const CString& text) {
  if (text.IsEmpty()) return;
  CRect client;
  wnd->GetClientRect(&client);
  tooltip->AddTool(wnd, text, &client, kClientAreaToolId);
}
