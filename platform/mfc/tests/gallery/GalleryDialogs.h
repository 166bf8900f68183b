// The gallery's dialogs: the main window with every wrapper, the modal data-exchange dialog
// with a tooltip, a hidden dialog for data-exchange faults, and the nested modal dialog.
#pragma once

#include <afxcmn.h>
#include <afxext.h>
#include <afxwin.h>

#include <string>
#include <vector>

#include "GalleryControls.h"
#include "gallery_ids.h"

// Posted messages of the gallery's course.
constexpr UINT WM_APP_FILEDIALOG = WM_APP + 1;
constexpr UINT WM_APP_EXCHANGE = WM_APP + 2;
constexpr UINT WM_APP_FINISH = WM_APP + 3;
constexpr UINT WM_APP_NESTED = WM_APP + 4;
constexpr UINT WM_APP_INNER = WM_APP + 5;
constexpr UINT WM_APP_THROW_MFC = WM_APP + 6;
constexpr UINT WM_APP_THROW_STD = WM_APP + 7;

class CExchangeDlg : public CBandDialog {
 public:
  explicit CExchangeDlg(CWnd* pParent);
  int m_threads = 42;
  CString m_library = L"病毒库";
  int m_cloud = 1;
  CString m_mode = L"隔离";
  // Types new values into the controls and presses OK.
  void Finish();

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnInitDialog() override;
  BOOL PreTranslateMessage(MSG* pMsg) override;
  afx_msg void OnTimer(UINT_PTR nIDEvent);
  afx_msg void OnTooltipShow(NMHDR* pNMHDR, LRESULT* pResult);
  DECLARE_MESSAGE_MAP()

 private:
  CToolTipCtrl m_tooltip;
  bool m_tooltipShown = false;
};

class CFaultsDlg : public CDialog {
 public:
  CFaultsDlg() : CDialog(IDD_FAULTS) {}
  int m_number = 0;
  CString m_text;
  BOOL m_withMissingControl = FALSE;

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
};

class CNestedDlg : public CDialog {
 public:
  CNestedDlg(CWnd* pParent, bool inner) : CDialog(IDD_NESTED, pParent), m_inner(inner) {}

 protected:
  BOOL OnInitDialog() override;
  afx_msg LRESULT OnInner(WPARAM wParam, LPARAM lParam);
  DECLARE_MESSAGE_MAP()

 private:
  bool m_inner;
};

class CGalleryDlg : public CBandDialog {
 public:
  CGalleryDlg() : CBandDialog(IDD_GALLERY, nullptr) {}

  // The first WM_NCCREATE, WM_NCCALCSIZE, WM_CREATE and WM_INITDIALOG, in the order they came.
  std::vector<UINT> m_creation;
  std::vector<std::wstring> m_clickTrace;
  CExchangeDlg* m_pExchange = nullptr;
  HWND m_temporaryProbe = nullptr;  // a window whose temporary object must go at idle

  CButton m_push;
  CButton m_check;
  COwnerButton m_ownerButton;
  CBitmapButton m_bitmapButton;
  CReflectButton m_reflect;
  CStatic m_version;
  CColoredStatic m_colored;
  CEdit m_path;
  CComboBox m_schedule;
  CListCtrl m_results;
  CTabCtrl m_tabs;
  CProgressCtrl m_progress;
  CSliderCtrl m_level;
  CTreeCtrl m_folders;
  COwnerList m_ownerList;
  int m_radio = 1;
  int m_autostart = 1;
  CString m_pathText = L"C:\\Program Files\\Zyn\\隔离区";

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnInitDialog() override;
  void OnCancel() override;
  afx_msg void OnReflectClicked();
  afx_msg LRESULT OnFileDialog(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnExchange(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnFinish(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnNested(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnThrowMfc(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnThrowStd(WPARAM wParam, LPARAM lParam);
  DECLARE_MESSAGE_MAP()

 private:
  void FillControls();
};
