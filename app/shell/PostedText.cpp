/*
 * Keeps the address of each posted copy in one set from just before the post until the copy is
 * taken.
 */
#include "PostedText.h"

#include <set>

namespace {

std::set<CString*>& Pending() {
  static std::set<CString*> pending;
  return pending;
}

}  // namespace

BOOL PostText(HWND window, UINT message, const CString& text) {
  auto copy = std::make_unique<CString>(text);
  Pending().insert(copy.get());
  if (!PostMessageW(window, message, reinterpret_cast<WPARAM>(copy.get()), 0)) {
    Pending().erase(copy.get());
    return FALSE;
  }
  copy.release();
  return TRUE;
}

std::unique_ptr<CString> TakePostedText(WPARAM wParam) {
  CString* text = reinterpret_cast<CString*>(wParam);
  // The pointer is only looked up, not read through, before it is known.
  if (Pending().erase(text) == 0) return nullptr;
  return std::unique_ptr<CString>(text);
}
