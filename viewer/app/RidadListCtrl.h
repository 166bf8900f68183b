// The quarantine list: a report list that draws its rows itself from the items the store's
// enumeration gives it, one row per item, newest first. Each row shows the former path, the
// threat and the quarantine time, and offers a "restore" and a "delete" link button; they are
// drawn as images, and a click on one brings a hidden button window over the image to take
// the press. The list owns the store access: the enumeration starts when the list is
// constructed, and a 100 ms timer shows its progress until it has ended, then fills the rows.
//
// Everything runs on the window thread; while the enumeration runs, only the item count is
// read.
#pragma once

#include <afxcmn.h>
#include <afxext.h>

#include <optional>

#include "QuarantineItem.h"
#include "QuarantineStore.h"
#include "RidadHeaderCtrl.h"

// What the list asks of the window it stands in.
class IRidadListHost {
 public:
  virtual ~IRidadListHost() = default;
  // The store is still being read: `count` items so far.
  virtual void ShowLoadingCount(int count) = 0;
  // The store was read: the count goes.
  virtual void EndLoading() = 0;
  // The rows came (`hasItems` when there are any), or the last row went (false): the search and
  // the whole-store buttons are shown or hidden with them.
  virtual void ShowListControls(bool hasItems) = 0;
};

class CRidadListCtrl : public CListCtrl {
 public:
  // The columns, left to right.
  enum Column { kPathColumn, kThreatColumn, kTimeColumn, kActionColumn, kColumnCount };

  // Opens the store and starts reading it.
  explicit CRidadListCtrl(IStowbinLib& library = IStowbinLib::Default());
  ~CRidadListCtrl() override;

  // Creates the list window (report view, the large font's row height) and takes over its
  // header; `host` must outlive the window.
  BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID, IRidadListHost* host);
  void SetupColumns();

  // The list's drawing, from the parent's NM_CUSTOMDRAW of this control.
  LRESULT OnCustomDraw(NMLVCUSTOMDRAW* draw);

  // The first row from `firstRow` on whose former path followed by its time text contains the
  // text: scrolled into view and marked (through a posted click); -1 when none, and for a text of
  // 2 characters or fewer.
  int Find(const CString& text, int firstRow);
  // The first index whose item Equals `item`, else -1.
  int IndexOf(const QuarantineItem& item) const { return IndexOfItem(m_items, item); }
  // Removes the item and its row (nothing for an index out of range); the host hides its
  // controls when it was the last.
  void RemoveRow(int index);
  // Deletes every item from the store (whatever the store answers) and empties the list.
  void DeleteAll();
  // Runs the restore-all dialog over every item.
  void OnRestoreAll();

  const QuarantineItems& Items() const { return m_items; }
  int MarkedRow() const { return m_nMarkedRow; }

 protected:
  afx_msg int OnCreate(LPCREATESTRUCT lpCreateStruct);
  afx_msg BOOL OnEraseBkgnd(CDC* pDC);
  afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
  afx_msg void OnDrawItem(int nIDCtl, LPDRAWITEMSTRUCT lpDrawItemStruct);
  afx_msg void OnTimer(UINT_PTR nIDEvent);
  afx_msg void OnRestoreClick();
  afx_msg void OnDeleteClick();
  DECLARE_MESSAGE_MAP()

 private:
  struct Hit {
    int row;
    int column;
  };
  Hit HitTestCell(CPoint point) const;
  CRect CellRect(int row, int column) const;
  void DrawRow(CDC& dc, int row);
  void DrawLinkButtons(CDC& dc, const CRect& cell);
  void MarkRow(int row);
  // Brings the hidden button over its image at `cell` and lets it take the press; returns when
  // the button has let the mouse go.
  void PressButton(CBitmapButton& button, const CRect& image, const CRect& cell, UINT nFlags, CPoint point);
  void ShowRows();
  void ForgetPressed();

  QuarantineItems m_items;  // written by the enumeration until it has ended
  std::optional<QuarantineItem> m_pressedItem;  // the item of the last pressed link button
  QuarantineStore m_store;  // after the items: it stops its thread before they go
  CRidadHeaderCtrl m_header;
  CBitmapButton m_restoreButton;
  CBitmapButton m_deleteButton;
  CBitmap m_restoreImage;
  CBitmap m_deleteImage;
  CRgn m_buttonRegion;
  CRect m_restoreRect;  // where the images were last drawn, from a cell's top-left corner
  CRect m_deleteRect;
  CFont m_largeFont;  // sets the row height
  CFont m_smallFont;  // draws the rows and the header
  int m_nMarkedRow = -1;
  IRidadListHost* m_pHost = nullptr;
};
