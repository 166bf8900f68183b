#pragma once
// The texts of the toolkit's controls: their text drawn in a state's colour, and their tooltip.
#include <afxcmn.h>
#include <afxwin.h>

#include "FCAttrTree.h"

// Draws the text into the rectangle with the format, in the colour (through the colour scheme
// already) on a transparent background, in the font when there is one; the DC is as before
// afterwards.
void FCDrawControlText(CDC* dc, const wchar_t* text, int length, RECT rect, UINT format, COLORREF colour, CFont* font);

// The element's "tooltip" text (empty when absent).
CString FCReadTooltipText(const FCAttrNode* node);
// Adds one tool with the text over the window's client area (tool id 100), unless the text
// is empty.
void FCAddClientAreaTool(CToolTipCtrl* tooltip, CWnd* wnd, const CString& text);
