/*
 * Turns the stored update mode into a language key and sets the text just before the base static
 * paints it. Changing the setting alone repaints nothing.
 */
#include "WndUpdateTypeShow.h"

#include "ControlSupport.h"
#include "FCSkinUIManager.h"
#include "RunValues.h"

const wchar_t* WndUpdateTypeShow::ModeTextKey(int mode) {
  static const wchar_t* const kKeys[] = {L"Update.Auto", L"Update.Manual", L"Update.Everyday"};
  // Modes 0 to 2 index the table; -1 and 3 give null.
  return mode >= 0 && mode < static_cast<int>(sizeof(kKeys) / sizeof(kKeys[0])) ? kKeys[mode] : nullptr;
}

void WndUpdateTypeShow::DrawContent(CDC* dc, const CRect& rect) {
  const wchar_t* key = ModeTextKey(GetAppSettings().m_nUpdateMode);
  SetText(key ? GetLanguageString(key) : _bstr_t(L""));
  FCStatic::DrawContent(dc, rect);
}

void WndUpdateTypeShow::LoadAttributes(FCAttrNode* node) {
  if (IsOwnThreadMessage()) FCStatic::LoadAttributes(node);
}
