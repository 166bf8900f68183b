// The gallery's own control classes: each shows one way a control takes part in its parent's
// messages.
#pragma once

#include <afxwin.h>

#include <string>
#include <vector>

// A button that draws itself in DrawItem (the parent reflects WM_DRAWITEM to it).
class COwnerButton : public CButton {
 public:
  int m_drawCount = 0;
  void DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct) override;
};

// A list box that makes itself owner-drawn with rows of their own heights in PreSubclassWindow,
// before the window exists (the list box is created with neither style).
class COwnerList : public CListBox {
 public:
  int m_measureCount = 0;
  int m_drawCount = 0;
  void MeasureItem(LPMEASUREITEMSTRUCT lpMeasureItemStruct) override;
  void DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct) override;

 protected:
  void PreSubclassWindow() override;
};

// A button that handles its own click notification (ON_CONTROL_REFLECT_EX): when m_handle is
// FALSE it declines, and the parent's handler runs after it. Each call is noted in *m_trace.
class CReflectButton : public CButton {
 public:
  BOOL m_handle = FALSE;
  std::vector<std::wstring>* m_trace = nullptr;

 protected:
  afx_msg BOOL OnReflectedClicked();
  DECLARE_MESSAGE_MAP()
};

// A static that gives its own background through the reflected WM_CTLCOLOR.
class CColoredStatic : public CStatic {
 public:
  CColoredStatic();
  int m_colorCount = 0;

 protected:
  afx_msg HBRUSH CtlColor(CDC* pDC, UINT nCtlColor);
  DECLARE_MESSAGE_MAP()

 private:
  CBrush m_brush;
};

// A dialog without the system's caption that paints the product's header band (the brand
// gradient with the window's title) over its top kBandDialogUnits dialog units, and a hairline
// frame. The dialogs of the gallery derive from it, so its map is their base map.
class CBandDialog : public CDialog {
 public:
  static constexpr int kBandDialogUnits = 20;
  CBandDialog(UINT nIDTemplate, CWnd* pParent) : CDialog(nIDTemplate, pParent) {}

 protected:
  afx_msg BOOL OnEraseBkgnd(CDC* pDC);
  DECLARE_MESSAGE_MAP()

 private:
  CFont m_titleFont;
};

// A memory DC that holds its bitmap as a member, as the toolkit's memory DC does.
class CBitmapDC : public CDC {
 public:
  CBitmapDC(CDC* target, int width, int height);
  ~CBitmapDC() override;
  CBitmap m_bitmap;
  CBitmap* m_pOldBitmap = nullptr;  // what SelectObject answered (a temporary)
  HGDIOBJ m_hOldBitmap = nullptr;   // its handle, selected back at the end
};
