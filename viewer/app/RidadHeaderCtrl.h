// The quarantine list's column header, drawn by itself: the header bitmap stretched over the
// client area inside a one-pixel border, a thin separator before every column but the first,
// and the column texts in the list's small font.
#pragma once

#include <afxcmn.h>

class CRidadHeaderCtrl : public CHeaderCtrl {
 public:
  // `font` is the list's small font; it must outlive the header.
  void Setup(UINT bitmapId, CFont* font);

 protected:
  afx_msg BOOL OnEraseBkgnd(CDC* pDC);
  afx_msg void OnPaint();
  DECLARE_MESSAGE_MAP()

 private:
  void DrawBackground(CDC& dc, const CRect& client);
  void DrawColumn(CDC& dc, int index, const CRect& inner);

  CBitmap m_background;
  CFont* m_pFont = nullptr;
};
