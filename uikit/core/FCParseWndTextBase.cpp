/*
 * Replaces "#" key texts of a window and its descendants with language texts.
 */
#include "FCParseWndTextBase.h"

#include <vector>

#include "FCSkinUIManager.h"

namespace {

// EnumChildWindows already visits nested children, so this must not recurse; returning TRUE keeps
// the enumeration going.
BOOL CALLBACK TranslateChild(HWND child, LPARAM) {
  FCParseWndTextBaseImpl::TranslateWindowText(child);
  return TRUE;
}

}  // namespace

void FCParseWndTextBaseImpl::TranslateWindowTexts(HWND window) {
  if (!::IsWindow(window)) return;
  TranslateWindowText(window);
  ::EnumChildWindows(window, TranslateChild, 0);
}

void FCParseWndTextBaseImpl::TranslateWindowText(HWND window) {
  const int length = ::GetWindowTextLengthW(window);
  // The shortest translatable text is "#" plus one character.
  if (length < 2) return;
  std::vector<wchar_t> text(length + 1);
  ::GetWindowTextW(window, text.data(), length + 1);
  if (LPCWSTR key = FCStringParser::WindowTextKey(text.data())) ::SetWindowTextW(window, GetLanguageCString(key));
}
