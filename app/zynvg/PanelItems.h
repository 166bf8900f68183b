// The skin items of a skinned window, changed by id: shown and hidden by moving them out of
// the window (9999 pixels, or 10000 for the "far" form), given texts and commands. A missing
// item is ignored.
#pragma once

#include <afxwin.h>

#include "FCPanelItemTop.h"

// Shows an item moved left and up by 9999 (x negative) by moving it back, or hides a shown one
// (x positive); FALSE for a missing item.
BOOL MovePanelItem(FCPanelItemTop* top, int id, BOOL show);
// Treats an item whose x or y is above 9999 as hidden: showing subtracts 10000 from both,
// hiding adds 10000 to both; the item is redrawn.
BOOL MovePanelItemFar(FCPanelItemTop* top, int id, BOOL show);
// The item's "text" property, then the item redrawn.
BOOL SetPanelItemText(FCPanelItemTop* top, int id, const CString& text);
// Any property of the item, then the item redrawn.
BOOL SetPanelItemValue(FCPanelItemTop* top, int id, LPCWSTR name, const _variant_t& value);

// A skinned button: a three-state item whose event is "command" posts its id as WM_COMMAND to
// its window when the left button is released over it; TRUE when one was posted.
constexpr const wchar_t* kCommandEvent = L"command";
BOOL PostItemCommand(CWnd* window, UINT message, int itemId, const _bstr_t& event);
