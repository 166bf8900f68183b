/*
 * Answers the window-text messages from a string the caller owns, handing the answer back through
 * `result` with TRUE. For other messages it returns FALSE and leaves `result` unset, so the caller
 * must pass them on.
 */
#include "FCWindowTextMessages.h"

#include <algorithm>
#include <cwchar>

BOOL FCServeWindowText(CWnd* wnd, _bstr_t* text, UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  const size_t length = text->length();
  switch (message) {
    case WM_SETTEXT: {
      const wchar_t* newText = reinterpret_cast<const wchar_t*>(lParam);
      *text = newText ? newText : L"";
      if (wnd && wnd->GetSafeHwnd()) wnd->Invalidate(TRUE);
      *result = TRUE;
      return TRUE;
    }
    case WM_GETTEXT: {
      wchar_t* buffer = reinterpret_cast<wchar_t*>(lParam);
      const size_t size = static_cast<size_t>(wParam);
      if (!buffer || size == 0) {
        *result = 0;
        return TRUE;
      }
      // The terminator takes one place: length 4 with size 2 copies 1 character. A size of 0 was
      // answered above, so `size - 1` cannot wrap.
      const size_t copied = std::min(length, size - 1);
      if (copied) std::wmemcpy(buffer, static_cast<const wchar_t*>(*text), copied);
      buffer[copied] = L'\0';
      *result = static_cast<LRESULT>(copied);
      return TRUE;
    }
    case WM_GETTEXTLENGTH:
      *result = static_cast<LRESULT>(length);
      return TRUE;
    default:
      return FALSE;
  }
}
