#pragma once
// The control factory of the toolkit's tests, derived from the toolkit's as a program derives
// its own: it makes two owner-drawn test controls and passes every other type name to the
// toolkit's factory.
//   "test_static": TestStatic, a static that draws nothing itself (SS_OWNERDRAW: its drawing is
//                  its parent's WM_DRAWITEM) and gets mouse messages (SS_NOTIFY), so it shows
//                  its fill over the panel behind it;
//   "test_edit":   TestEdit, a one-line edit with a one-pixel frame (WS_EX_STATICEDGE) that the
//                  element's "border", "color_lt" and "color_rb" paint;
//   "listctrl":    FCPanelListCtrl, the skinned report list, as the main program creates it;
//   "listbox":     FCPanelListBox, the skinned list box, likewise.
// Both read their element (FC_SKINUI_WM_RELOAD_ATTRIBUTE) before the factory returns them.
#include <afxwin.h>

#include "FCBorderWndBase.h"
#include "FCCtrlFactory.h"
#include "FCOwnerDrawWndBase.h"
#include "FCPanelListBox.h"
#include "FCPanelListCtrl.h"

namespace uikittest {

typedef FCOwnerDrawWndBaseT<CStatic> TestStatic;
typedef FCOwnerDrawWndBaseT<FCBorderWndBaseT<CEdit>> TestEdit;

class TestCtrlFactory : public FCPanelItemWIN32Ctrl::CtrlFactory {
 public:
  static constexpr const wchar_t* kStaticType = L"test_static";
  static constexpr const wchar_t* kEditType = L"test_edit";
  // The window styles the two types are created with.
  static const DWORD kStaticStyle = WS_CHILD | WS_VISIBLE | SS_OWNERDRAW | SS_NOTIFY;
  static const DWORD kEditStyle = WS_CHILD | WS_VISIBLE | WS_TABSTOP | ES_AUTOHSCROLL;
  static constexpr const wchar_t* kListCtrlType = L"listctrl";
  static constexpr const wchar_t* kListBoxType = L"listbox";
  // WS_CHILD, WS_VISIBLE, WS_CLIPSIBLINGS, WS_CLIPCHILDREN, LVS_OWNERDRAWFIXED, LVS_REPORT, with
  // LVS_EX_FULLROWSELECT; WS_CHILD, WS_VISIBLE, LBS_NOINTEGRALHEIGHT, LBS_OWNERDRAWFIXED,
  // LBS_NOTIFY.
  static const DWORD kListCtrlStyle = 0x56000401;
  static const DWORD kListBoxStyle = 0x50000111;

  CWnd* Create(FCAttrNode* node, const RECT& rect, CWnd* parent, const _bstr_t& type, int id) override;
};

// Makes a TestCtrlFactory the process's control factory.
void InstallTestCtrlFactory();

}  // namespace uikittest
