// Texts posted to a window of this program as a heap CString* in wParam (0x8050 and 0x8056 to
// the main window). A posted message can come from any process, so the receiver takes only the
// pointers this process posted itself: PostText records each, TakePostedText hands back a
// recorded one (and forgets it) and null for anything else. Used on the user-interface thread.
#pragma once

#include <afx.h>

#include <memory>

// Posts `message` with a new heap copy of `text`; FALSE (nothing left behind) when it failed.
BOOL PostText(HWND window, UINT message, const CString& text);
// The text of a message that PostText posted, now the caller's; null for an unknown wParam.
std::unique_ptr<CString> TakePostedText(WPARAM wParam);
