// The small skinned dialogs of the main program: the plain base of some of them, the program's
// own message box, the about box and the count-down before the computer is shut down.
//
//   CDlg_Message box(this, LoadResString(IDS_STOP_SCAN));
//   box.m_bOkOnly = TRUE;                       // no Cancel button
//   if (box.DoModal() == IDOK) ...
//   CDlg_About::Show();                         // one at a time
//   CDlg_ClosePCNotify countdown(this);
//   if (countdown.DoModal() == IDOK) ShutdownComputer();
#pragma once

#include "FCPanelWindowT.h"
#include "PanelItems.h"
#include "resource.h"

class CCommonDialogBase : public FCParseWndTextBaseT<FCPanelWindowT<CDialog>> {
 public:
  typedef FCParseWndTextBaseT<FCPanelWindowT<CDialog>> Base;
  CCommonDialogBase(UINT nIDTemplate, CWnd* pParentWnd) : Base(nIDTemplate, pParentWnd) {}

  // Skinned buttons become commands.
  void OnItemEvent(UINT message, WPARAM wParam, LPARAM lParam, int itemId, const _bstr_t& event,
                   BOOL* handled) override;

 protected:
};

class CDlg_Message : public CCommonDialogBase {
 public:
  // The skin's close box.
  static constexpr int kCloseBox = 1200;

  CDlg_Message(CWnd* pParentWnd, const CString& text);

  CString m_strText;
  // Shown even while do-not-disturb mode was entered automatically.
  BOOL m_bForce;
  // Without the Cancel button.
  BOOL m_bOkOnly;

 protected:
  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange* pDX) override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
};

class CDlg_About : public CCommonDialogBase {
 public:
  // The home-page link.
  static constexpr int kHomePageLink = 1100;
  static constexpr int kVersionText = 1101;

  // The about box, modal, unless one is already open.
  static void Show();
  static BOOL IsOpen();

 protected:
  CDlg_About();
  BOOL OnInitDialog() override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
};

// What the count-down does when it ran out: ExitWindowsEx (shut down, forced if hung). Under
// Wine that ends every program of the prefix, so tests put a recorder in its place.
using ShutdownFunction = BOOL (*)();
BOOL ShutdownComputer();
ShutdownFunction SetShutdownFunction(ShutdownFunction function);

class CDlg_ClosePCNotify : public CCommonDialogBase {
 public:
  static constexpr int kSecondsText = 1001;
  static constexpr UINT_PTR kTimerId = 2000;
  static constexpr UINT kTimerMs = 1000;
  static constexpr int kSeconds = 20;
  static constexpr int kSecondsFontPx = 26;

  explicit CDlg_ClosePCNotify(CWnd* pParentWnd);
  int GetSecondsLeft() const { return m_nSecondsLeft; }

 protected:
  BOOL OnInitDialog() override;
  afx_msg void OnTimer(UINT_PTR id);
  DECLARE_MESSAGE_MAP()

 private:
  // Shows the seconds left ("%2d") and counts one down.
  void ShowSeconds();
  int m_nSecondsLeft;
};
