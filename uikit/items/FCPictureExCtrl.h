#pragma once
// FCPictureExCtrl (control type "imglist"): an image-strip animation in a child window of its
// own: a window of the framework's default class that hosts an image-list item
// (FCPanelItemImageList, element attributes "image", "img_number", "img_width", "img_index",
// "img_crmask", "img_timer") at its top-left corner over the whole client area, painted
// through the owner-draw base. The item's timer steps the frames and repaints the control; the
// timer stops when the window goes.
#include <afxwin.h>

#include "FCOwnerDrawWndBase.h"
#include "FCPanelItemImageList.h"

class FCPictureExCtrl : public FCOwnerDrawWndBaseT<CWnd> {
 public:
  FCPictureExCtrl();

  // "imglist".
  static _bstr_t GetTypeName() { return _bstr_t(L"imglist"); }

  // A child window of the default class, without caption, with the style.
  BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);

  const FCPanelItemImageList& GetImageList() const { return m_imageList; }

  // The item's frame.
  void DrawContent(CDC* dc, const CRect& rect) override;
  void AddTooltipTools(CToolTipCtrl*, CWnd*, int) override {}
  // The item reads the element, then sits at (0, 0).
  void LoadAttributes(FCAttrNode* node) override;

  // WM_SIZE gives the item the client size, WM_DESTROY stops its timer; then as the owner-draw
  // base.
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  FCPanelItemImageList m_imageList;
};
