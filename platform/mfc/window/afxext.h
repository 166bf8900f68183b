// CBitmapButton: an owner-drawn button (BS_OWNERDRAW) that shows one of up to four bitmaps: the
// normal one, and when loaded the pressed, focused and disabled ones, copied to the button's
// rectangle from their top-left corner.
#pragma once

#include "afxwin.h"

class CBitmapButton : public CButton {
 public:
  // The normal bitmap is required; FALSE when any named bitmap did not load.
  BOOL LoadBitmaps(LPCTSTR lpszBitmapResource, LPCTSTR lpszBitmapResourceSel = nullptr,
                   LPCTSTR lpszBitmapResourceFocus = nullptr, LPCTSTR lpszBitmapResourceDisabled = nullptr);
  BOOL LoadBitmaps(UINT nIDBitmapResource, UINT nIDBitmapResourceSel = 0, UINT nIDBitmapResourceFocus = 0,
                   UINT nIDBitmapResourceDisabled = 0);
  // Attaches the dialog's button nID and loads the bitmaps named after its text with "U", "D",
  // "F" and "X" appended; the button takes the normal bitmap's size.
  BOOL AutoLoad(UINT nID, CWnd* pParent);
  // Gives the button the normal bitmap's size.
  void SizeToContent();

  void DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct) override;

  CBitmap m_bitmap;
  CBitmap m_bitmapSel;
  CBitmap m_bitmapFocus;
  CBitmap m_bitmapDisabled;
};
