// A skinned dialog that takes part in the main program's broadcasts: it is in the process-wide
// window list from its attachment until its WM_DESTROY (or its destructor), and the seven
// broadcast messages become calls of the operations below, which do nothing here.
//
//   class CDlg_Main : public CEventWindowBaseT<FCTrayIconWndBaseT<...>> {
//     void OnSettingsApplied(WPARAM flag) override { ... }
//   };
//
// 0x8201 carries a pointer that is valid only while the sender waits: it is acted on only when
// this program's own thread sent it (InSendMessage false), never when another process did.
#pragma once

#include <afxwin.h>

#include "NotifyWindowList.h"

template <class T>
class CEventWindowBaseT : public T {
 public:
  explicit CEventWindowBaseT(UINT nIDTemplate, CWnd* pParentWnd = nullptr) : T(nIDTemplate, pParentWnd) {}
  ~CEventWindowBaseT() override {
    if (this->m_hWnd) UnregisterNotifyWindow(this->m_hWnd);
  }

  virtual void OnCustomEvent(WPARAM, LPARAM) {}
  virtual void OnUpdateState(const UpdateStateSnapshot*) {}
  virtual void OnSettingsApplied(WPARAM) {}
  virtual void OnUpdateEvent() {}
  virtual void OnGameModeChanged() {}
  virtual void OnScanPageEvent() {}
  virtual void OnScanEvent(WPARAM, LPARAM) {}

 protected:
  void PreSubclassWindow() override {
    T::PreSubclassWindow();
    RegisterNotifyWindow(this->m_hWnd);
  }

  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    switch (message) {
      case WM_DESTROY:
        UnregisterNotifyWindow(this->m_hWnd);
        break;
      case WM_ZYN_CUSTOM_EVENT:
        OnCustomEvent(wParam, lParam);
        return 0;
      case WM_ZYN_UPDATE_STATE:
        if (!InSendMessage()) OnUpdateState(reinterpret_cast<const UpdateStateSnapshot*>(lParam));
        return 0;
      case WM_ZYN_SETTINGS_APPLIED:
        OnSettingsApplied(wParam);
        return 0;
      case WM_ZYN_UPDATE_EVENT:
        OnUpdateEvent();
        return 0;
      case WM_ZYN_GAME_MODE:
        OnGameModeChanged();
        return 0;
      case WM_ZYN_SCAN_PAGE_EVENT:
        OnScanPageEvent();
        break;
      case WM_ZYN_SCAN_EVENT:
        OnScanEvent(wParam, lParam);
        break;
      default:
        break;
    }
    return T::WindowProc(message, wParam, lParam);
  }
};
