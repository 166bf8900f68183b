#pragma once
// The texts of the toolkit's controls.
//
// The window-text messages of a control whose text is its skin text (a text controller's),
// not the window's own: WM_GETTEXTLENGTH answers the text's length; WM_GETTEXT copies at most
// the buffer's size - 1 characters and a terminator and answers the number copied (a buffer of
// size 0, or none, receives nothing and answers 0); WM_SETTEXT replaces the text (none: empty),
// invalidates the window with erasing and answers TRUE. So GetWindowText, SetWindowText and the
// translation of "#" texts (FCParseWndTextBaseImpl) reach what the control draws.
#include <afxcmn.h>
#include <afxwin.h>
#include <comutil.h>

#include "FCAttrTree.h"

// Nonzero when `message` is one of the three, with its answer in `result`.
BOOL FCServeTextMessage(CWnd* wnd, _bstr_t* text, UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result);

// Draws the text into the rectangle with the format, in the colour (through the colour scheme
// already) on a transparent background, in the font when there is one; the DC is as before
// afterwards.
void FCDrawControlText(CDC* dc, const wchar_t* text, int length, RECT rect, UINT format, COLORREF colour, CFont* font);

// The element's "tooltip" text (empty when absent).
CString FCReadTooltipText(const FCAttrNode* node);
// Adds one tool with the text over the window's client area (tool id 100), unless the text
// is empty.
void FCAddClientAreaTool(CToolTipCtrl* tooltip, CWnd* wnd, const CString& text);
