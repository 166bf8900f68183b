/*
 * Common ground of the viewer's dialogs: the constructor picks the icon and the skin file, and
 * InitDialogWindow applies the icon once a window exists. The remaining calls look up a skin item
 * or child window by id.
 */
#include "RidadDialog.h"

#include "resource.h"

CRidadDialog::CRidadDialog(UINT nIDTemplate, const wchar_t* skinFile, CWnd* pParentWnd)
    : FCPanelWindowT<CDialog>(nIDTemplate, pParentWnd), m_hIcon(AfxGetApp()->LoadIcon(IDR_MAINFRAME)) {
  SetSkinFile(skinFile);
}

BEGIN_MESSAGE_MAP(CRidadDialog, FCPanelWindowT<CDialog>)
  ON_WM_CTLCOLOR()
END_MESSAGE_MAP()

BOOL CRidadDialog::InitDialogWindow(bool centre) {
  SetIcon(m_hIcon, TRUE);
  SetIcon(m_hIcon, FALSE);
  if (centre) CenterWindow();
  return TRUE;
}

HBRUSH CRidadDialog::OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor) {
  if (nCtlColor != CTLCOLOR_STATIC) return FCPanelWindowT<CDialog>::OnCtlColor(pDC, pWnd, nCtlColor);
  // The colour fills behind the letters and the brush fills the rest of the control, so the two
  // have to match.
  pDC->SetBkColor(RGB(255, 255, 255));
  return static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
}

void CRidadDialog::ShowSkinItem(int id, bool show) {
  FCPanelItemTop* top = GetTopItem();
  FCPanelItemBase* item = top ? top->FindItemById(id) : nullptr;
  if (!item) return;
  item->SetShow(show ? 1 : 0);
  InvalidateWindowTree(this);
}

void CRidadDialog::ShowControl(int id, bool show) {
  if (HWND control = ::GetDlgItem(m_hWnd, id)) ::ShowWindow(control, show ? SW_SHOWNA : SW_HIDE);
}

bool CRidadDialog::SkinItemRect(int id, CRect* rect) const {
  FCPanelItemTop* top = GetTopItem();
  FCPanelItemBase* item = top ? top->FindItemById(id) : nullptr;
  if (!item) return false;
  // The item's own corner is mapped into the window: a corner at (20, 40) and a size of 100 x 30
  // give (20, 40, 120, 70).
  const CPoint origin = item->ItemToWindow(CPoint(0, 0));
  *rect = CRect(origin, CSize(item->GetWidth(), item->GetHeight()));
  return true;
}

CString LoadText(UINT id) {
  CString text;
  text.LoadString(id);
  return text;
}
