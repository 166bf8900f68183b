// CDialog, dialogs from .rc templates, and data exchange (CDataExchange, DDX_, DDV_).
//
// Create makes a modeless dialog; DoModal disables the owner, creates the dialog the same way
// and runs its own modal loop (CWnd::RunModalLoop) until EndDialog, then destroys the window and
// answers the result (-1 when the template is missing or the loop met WM_QUIT, which it posts
// again). Both attach the object at creation, so WindowProc sees WM_NCCREATE, WM_CREATE and then
// WM_INITDIALOG, which calls the virtual OnInitDialog. A dialog whose template lies at (0, 0)
// without DS_CENTER, DS_CENTERMOUSE or DS_ABSALIGN, hidden until WM_INITDIALOG and not moved by
// it, is centred on its owner afterwards when the owner is disabled (modal) or absent.
//
// Data exchange: DoDataExchange calls DDX_ functions, which move values between members and
// controls in both directions (pDX->m_bSaveAndValidate: controls to members). A control id the
// dialog lacks throws CNotSupportedException*; a text that does not parse shows a prompt
// (AfxMessageBox) and throws CUserException* (CDataExchange::Fail). UpdateData catches both:
// the CNotSupportedException is reported with a message box as MFC does, and it answers FALSE.
// Numbers out of their type's range count as texts that do not parse.
#pragma once

#include "afxwnd.h"

class CDialog : public CWnd {
 public:
  CDialog();
  explicit CDialog(LPCTSTR lpszTemplateName, CWnd* pParentWnd = nullptr);
  explicit CDialog(UINT nIDTemplate, CWnd* pParentWnd = nullptr);
  ~CDialog() override;

  // Modeless. A null parent becomes the application's main window, when it has one.
  virtual BOOL Create(LPCTSTR lpszTemplateName, CWnd* pParentWnd = nullptr);
  virtual BOOL Create(UINT nIDTemplate, CWnd* pParentWnd = nullptr);
  virtual BOOL CreateIndirect(LPCDLGTEMPLATE lpDialogTemplate, CWnd* pParentWnd = nullptr,
                              HINSTANCE hInst = nullptr);
  // Modal: IDOK, IDCANCEL or the value given to EndDialog; -1 on failure.
  virtual int DoModal();
  // Ends a modal dialog's loop (and hides a modeless one, as ::EndDialog does).
  void EndDialog(int nResult);

  virtual BOOL OnInitDialog();
  BOOL PreTranslateMessage(MSG* pMsg) override;
  BOOL CheckAutoCenter() override;

  void NextDlgCtrl() const;
  void PrevDlgCtrl() const;
  void GotoDlgCtrl(CWnd* pWndCtrl);
  void SetDefID(UINT nID);
  DWORD GetDefID() const;
  void MapDialogRect(LPRECT lpRect) const;

  CWnd* m_pParentWnd;
  LPCTSTR m_lpszTemplateName;
  UINT m_nIDHelp;

 protected:
  // IDOK: UpdateData(TRUE), and EndDialog(IDOK) when it succeeded. IDCANCEL: EndDialog(IDCANCEL).
  virtual void OnOK();
  virtual void OnCancel();

  afx_msg LRESULT HandleInitDialog(WPARAM wParam, LPARAM lParam);

  DECLARE_MESSAGE_MAP()

 private:
  // Loads the template from the resource module; null when it is missing.
  LPCDLGTEMPLATE LoadTemplate(HINSTANCE* hInst) const;
  BOOL CreateDlgIndirect(LPCDLGTEMPLATE lpDialogTemplate, CWnd* pParentWnd, HINSTANCE hInst);
  void SetTemplateName(LPCTSTR lpszTemplateName);

  CString m_strTemplateName;  // holds a template name given as text
  HWND m_hWndTop;             // the top-level window DoModal disabled, or null
};

class CDataExchange {
 public:
  CDataExchange(CWnd* pDlgWnd, BOOL bSaveAndValidate);

  // The control's window, remembered as the last control for Fail; throws
  // CNotSupportedException* when the dialog has no such control.
  HWND PrepareCtrl(int nIDC);
  // The same for an edit control (Fail then selects its text).
  HWND PrepareEditCtrl(int nIDC);
  // After a failed check: moves the focus to the last control and throws CUserException*.
  [[noreturn]] void Fail();

  BOOL m_bSaveAndValidate;
  CWnd* m_pDlgWnd;
  HWND m_hWndLastControl;
  BOOL m_bEditLastControl;
};

void DDX_Text(CDataExchange* pDX, int nIDC, CString& value);
void DDX_Text(CDataExchange* pDX, int nIDC, BYTE& value);
void DDX_Text(CDataExchange* pDX, int nIDC, short& value);
void DDX_Text(CDataExchange* pDX, int nIDC, int& value);
void DDX_Text(CDataExchange* pDX, int nIDC, UINT& value);
void DDX_Text(CDataExchange* pDX, int nIDC, long& value);
void DDX_Text(CDataExchange* pDX, int nIDC, DWORD& value);
void DDX_Text(CDataExchange* pDX, int nIDC, float& value);
void DDX_Text(CDataExchange* pDX, int nIDC, double& value);
// Check boxes: BM_GETCHECK / BM_SETCHECK (a value outside 0 to 2 sets 0).
void DDX_Check(CDataExchange* pDX, int nIDC, int& value);
// The radio buttons of the group that starts at nIDC: the index of the checked one, -1 for none.
void DDX_Radio(CDataExchange* pDX, int nIDC, int& value);
// List boxes: the selected item's text (empty when none); loading selects the first item that
// begins with the text (LBString) or equals it (LBStringExact).
void DDX_LBString(CDataExchange* pDX, int nIDC, CString& value);
void DDX_LBStringExact(CDataExchange* pDX, int nIDC, CString& value);
void DDX_LBIndex(CDataExchange* pDX, int nIDC, int& index);
// Combo boxes: the edit text (a drop list's selected text); loading selects the matching item,
// or sets the edit text when none matches.
void DDX_CBString(CDataExchange* pDX, int nIDC, CString& value);
void DDX_CBStringExact(CDataExchange* pDX, int nIDC, CString& value);
void DDX_CBIndex(CDataExchange* pDX, int nIDC, int& index);
void DDX_Scroll(CDataExchange* pDX, int nIDC, int& value);
void DDX_Slider(CDataExchange* pDX, int nIDC, int& value);
// Attaches the control object to the dialog's control the first time (SubclassWindow, so
// PreSubclassWindow runs); throws CNotSupportedException* when it cannot.
void DDX_Control(CDataExchange* pDX, int nIDC, CWnd& rControl);
// Saving: a text longer than nChars shows a prompt and fails. Loading: limits the last edit
// control to nChars.
void DDV_MaxChars(CDataExchange* pDX, const CString& value, int nChars);
