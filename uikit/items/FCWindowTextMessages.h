#pragma once
// Controls that keep their text themselves (the statics draw it, and the standard control
// never sees it) answer the window-text messages from it:
//   WM_SETTEXT        stores the text (none: empty), invalidates the window with erasing, TRUE;
//   WM_GETTEXT        copies at most buffer size - 1 characters and the terminator, answers
//                     the characters copied (a buffer size of 0, or no buffer, receives
//                     nothing and answers 0);
//   WM_GETTEXTLENGTH  the text's length.
//   LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
//     LRESULT result;
//     if (FCServeWindowText(this, &m_text, message, wParam, lParam, &result)) return result;
//     ...
//   }
#include <afxwin.h>
#include <comutil.h>

// TRUE, with the message's result, for the three messages; FALSE for every other one.
BOOL FCServeWindowText(CWnd* wnd, _bstr_t* text, UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result);
