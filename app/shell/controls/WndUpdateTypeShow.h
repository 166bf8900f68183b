#pragma once
// WndUpdateTypeShow (control type "update_type_show"): a static that always shows the current
// update mode (settings key "7"): the language text "Update.Auto" (0), "Update.Manual" (1) or
// "Update.Everyday" (2), nothing for any other value, read each time it paints. Created hidden;
// its page shows it.
#include "FCStatic.h"

class WndUpdateTypeShow : public FCStatic {
 public:
  WndUpdateTypeShow() = default;

  // "update_type_show".
  static _bstr_t GetTypeName() { return _bstr_t(L"update_type_show"); }

  // The language key of an update mode; null for an unknown mode.
  static const wchar_t* ModeTextKey(int mode);

  void DrawContent(CDC* dc, const CRect& rect) override;
  // The static's attributes (from this thread only).
  void LoadAttributes(FCAttrNode* node) override;
};
