// The viewer's skinned dialogs: an MFC dialog on the toolkit's panel template, built from its
// own skin file, with the program's icon, white static backgrounds and the show and hide calls
// on the skin's items and controls. A dialog that was not placed by its skin is centred on its
// parent.
#pragma once

#include <FCPanelWindowT.h>
#include <afxdlg.h>

class CRidadDialog : public FCPanelWindowT<CDialog> {
 public:
  CRidadDialog(UINT nIDTemplate, const wchar_t* skinFile, CWnd* pParentWnd);

  // Shows or hides a skin item by its id (its show flag; redrawn); nothing for an item the skin
  // lacks.
  void ShowSkinItem(int id, bool show);
  // Shows a control without activating it, or hides it; nothing for a control the skin lacks.
  void ShowControl(int id, bool show);
  // The item's rectangle in the window's client coordinates; false when the skin lacks it.
  bool SkinItemRect(int id, CRect* rect) const;

 protected:
  // Icons as large and small icon; with `centre`, centred on the parent.
  BOOL InitDialogWindow(bool centre);
  afx_msg HBRUSH OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor);
  DECLARE_MESSAGE_MAP()

  HICON m_hIcon;
};

// A text of the program's string table.
CString LoadText(UINT id);
