#pragma once
// CWndGuardItem (control type "guard_item"): one line of the protection page. An icon from the
// three-state strip "three_state_bk" (its normal image while the guard is on, its hover image
// while it is off), the "on" or "off" text beside it and the "title" from x = 80, in slate, or
// grey with a grey icon at half opacity while the item is disabled. The guard is off until the
// window that owns the item sets its state; the pointer over it stays an arrow.
//
//   auto* item = static_cast<CWndGuardItem*>(GetDlgItem(kFileGuardId));
//   item->SetGuardState(settings.IsProtectionOn());   // repaints it
#include "FCButtonBase.h"
#include "FCController_Image.h"

class CWndGuardItem : public FCButtonBase, public FCController_3StateBK {
 public:
  static constexpr const wchar_t* kTitle = L"title";
  static constexpr const wchar_t* kOnText = L"on";
  static constexpr const wchar_t* kOffText = L"off";
  // Where the title begins, from the item's left edge.
  static constexpr int kTitleLeft = 80;
  // The gap between the icon and the state text.
  static constexpr int kIconGap = 3;
  // The opacity of the disabled item's grey icon (of 100).
  static constexpr int kDisabledOpacity = 50;

  CWndGuardItem() = default;

  // "guard_item".
  static _bstr_t GetTypeName() { return _bstr_t(L"guard_item"); }

  // The guard's state; setting a changed one repaints the item.
  void SetGuardState(BOOL on);
  BOOL GetGuardState() const { return m_bState; }
  const CString& GetTitle() const { return m_strTitle; }
  const CString& GetOnText() const { return m_strOn; }
  const CString& GetOffText() const { return m_strOff; }

  void DrawButton(CDC* dc, CRect rect) override;
  // The button's attributes, the strip, then "title", "on" and "off" (from this thread only).
  void LoadAttributes(FCAttrNode* node) override;
  // The arrow cursor; everything else as the button.
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  CString m_strTitle;
  CString m_strOn;
  CString m_strOff;
  BOOL m_bState = FALSE;
};
