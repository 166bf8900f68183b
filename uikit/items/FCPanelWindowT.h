#pragma once
// The window templates that make an MFC dialog a skinned window. Each adds one mix-in to the
// class it is given and overrides WindowProc so that the mix-in sees the messages in a fixed
// order; a dialog class derives from a stack of them and never calls the hooks itself:
//
//   FCPanelWindowT<CDialog>      the panel (FCPanelWindowImpl): skin file, item tree, painting,
//                                sizing, hit tests, region, frame commands
//   FCParseWndTextBaseT<T>       the "#" texts translated right after WM_INITDIALOG
//   FCTrayIconWndBaseT<T>        a notification-area icon and its callback message
//   FCTrackWndBaseT<T>           mouse enter and leave notifications
//
//   class CDlg_About : public FCParseWndTextBaseT<FCPanelWindowT<CDialog>> {
//    public:
//     CDlg_About() : FCParseWndTextBaseT(IDD_ABOUT) { SetSkinFile(L"about.xml"); }
//     void OnItemEvent(UINT message, WPARAM, LPARAM, int id, const _bstr_t& event, BOOL* handled) override;
//     void DoDataExchange(CDataExchange* pDX) override {
//       FCParseWndTextBaseT::DoDataExchange(pDX);          // counts the exchange first
//       DDX_Text(pDX, IDC_VERSION, m_version);             // the panel's wrapper
//     }
//   };
//
// The skin builds the window: at WM_CREATE (after the dialog's own WM_CREATE handler, before
// WM_INITDIALOG) the panel reads <language folder>/about.xml of the current skin, creates the
// items and the controls of its "win32_ctrl" elements (which DDX then finds by id), sizes the
// window to the skin and places it. Item events (a skin element's "event" text with its id)
// reach OnItemEvent with the mouse message that produced them.
#include <afxdlg.h>

#include "FCPanelWindowImpl.h"
#include "FCParseWndTextBase.h"
#include "FCTrackWndBaseImpl.h"
#include "FCTrayIconWndBase.h"

template <class T>
class FCPanelWindowT : public T, public FCPanelWindowImpl {
 public:
  explicit FCPanelWindowT(UINT nIDTemplate, CWnd* pParentWnd = nullptr) : T(nIDTemplate, pParentWnd) {}

  // Item events: none is acted on here; a window that wants them overrides this.
  void OnItemEvent(UINT, WPARAM, LPARAM, int, const _bstr_t&, BOOL*) override {}
  // The top item into the DC.
  void DrawPanel(CDC* dc, const RECT&) override {
    if (m_pTopItem) m_pTopItem->Draw(dc);
  }

  // Both bases have a hook of this name.
  using T::OnWndMsg;
  using FCPanelWindowImpl::OnWndMsg;

 protected:
  // Caption removed, children clipped, the update region emptied, before the first paint.
  void PreSubclassWindow() override {
    T::PreSubclassWindow();
    ResetWindowStyle(this);
  }
  // Counts the exchange; derived dialogs call this first, then exchange their controls.
  void DoDataExchange(CDataExchange*) override { CountDataExchange(); }
  // A window that its skin placed is not centred again after WM_INITDIALOG.
  BOOL CheckAutoCenter() override { return !IsPanelBuilt() && T::CheckAutoCenter(); }

  // WM_CREATE and WM_SIZE: the default first (the dialog's own handlers run before the panel
  // lays its items out), then the panel, the default's result kept. WM_NCACTIVATE without the
  // system frame: the default with WS_VISIBLE lifted, so that it paints no caption over the
  // skin. Anything else: the panel first, the default when the panel did not handle it.
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    LRESULT result = 0;
    if (message == WM_CREATE || message == WM_SIZE) {
      result = T::WindowProc(message, wParam, lParam);
      FCPanelWindowImpl::OnWndMsg(this, message, wParam, lParam, &result);
      return result;
    }
    if (message == WM_NCACTIVATE && !KeepsSystemFrame()) {
      const DWORD style = this->GetStyle();
      BeginNoRedraw(this->m_hWnd, style);
      result = T::WindowProc(message, wParam, lParam);
      EndNoRedraw(this->m_hWnd, style);
      return result;
    }
    if (FCPanelWindowImpl::OnWndMsg(this, message, wParam, lParam, &result)) return result;
    return T::WindowProc(message, wParam, lParam);
  }
};

template <class T>
class FCParseWndTextBaseT : public T, public FCParseWndTextBaseImpl {
 public:
  explicit FCParseWndTextBaseT(UINT nIDTemplate, CWnd* pParentWnd = nullptr) : T(nIDTemplate, pParentWnd) {}

 protected:
  // As T; after WM_INITDIALOG (the dialog's OnInitDialog, which binds its controls) the
  // dialog's and its descendants' "#" texts are translated.
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    const LRESULT result = T::WindowProc(message, wParam, lParam);
    if (message == WM_INITDIALOG) TranslateWindowTexts(this->m_hWnd);
    return result;
  }
};

template <class T>
class FCTrayIconWndBaseT : public T, public FCTrayIconWndBaseImpl {
 public:
  explicit FCTrayIconWndBaseT(UINT nIDTemplate, CWnd* pParentWnd = nullptr) : T(nIDTemplate, pParentWnd) {}
  // The icon goes with the object while its window still exists (the window's WM_DESTROY
  // comes too late for this class to see it).
  ~FCTrayIconWndBaseT() override {
    if (this->m_hWnd) DeleteIcon(this);
  }

  // The tray notifications do nothing by default.
  LRESULT OnTrayLButtonDown() override { return 0; }
  LRESULT OnTrayLButtonDblClk() override { return 0; }
  LRESULT OnTrayRButtonUp() override { return 0; }
  LRESULT OnTaskbarCreated() override { return 0; }
  LRESULT OnBalloonClick() override { return 0; }
  LRESULT OnBalloonTimeout() override { return 0; }

  // Both bases have operations of these names.
  using T::OnWndMsg;
  using FCTrayIconWndBaseImpl::OnWndMsg;
  using T::SetIcon;
  using FCTrayIconWndBaseImpl::SetIcon;

 protected:
  // The tray hook first (its callback message, WM_DESTROY, "TaskbarCreated"), then as T.
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    LRESULT result = 0;
    if (FCTrayIconWndBaseImpl::OnWndMsg(message, wParam, lParam, this, &result)) return result;
    return T::WindowProc(message, wParam, lParam);
  }
};

