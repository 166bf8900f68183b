#pragma once
// FCPanelListBaseT<T>: what the skinned list control and list box (FCPanelListCtrl.h,
// FCPanelListBox.h) share over the owner-draw base: the row fills, the row model
// (FCPanelListModel.h), the row height from "item_height", the row under the mouse, and how a
// row is drawn, routed, given its tooltips and left by the mouse. The two lists say how a row's
// record and rectangle are found and where a row's item events go.
#include "FCOwnerDrawWndBase.h"
#include "FCPanelListModel.h"

template <class T>
class FCPanelListBaseT : public FCOwnerDrawWndBaseT<T> {
 public:
  typedef FCListItemRecord _LIST_ITEM;
  typedef FCOwnerDrawWndBaseT<T> Base;
  static constexpr const wchar_t* kItemHeight = L"item_height";

  _LIST_ITEM* NewItemRecord(_LIST_TEMPLATE* tmpl) { return m_rows.NewRecord(tmpl); }
  // The row's record, or null.
  virtual _LIST_ITEM* GetItemRecord(int row) = 0;
  // The template's tree prepared for the row (FCPanelListModel::ApplyRecord); its record, or
  // null (nothing done) for a row without one.
  _LIST_ITEM* ApplyRowAttributes(int row, FCAttributeSet* applied = nullptr);
  // How many row records the list holds.
  size_t GetRecordCount() const { return m_rows.GetRecordCount(); }
  int GetHoverRow() const { return m_nHoverRow; }
  int GetItemHeightSetting() const { return m_nItemHeight; }

  // A derived list's value of an asked property (kind 1) or switch (kind 0) of the row; the
  // default answers nothing.
  virtual void QueryItemAttribute(int row, int kind, const _bstr_t& name, VARIANT* value, BOOL* handled) {}
  // The row fill, then the row's tree over it; a negative row draws nothing.
  void DrawItem(LPDRAWITEMSTRUCT draw) override;
  // "item_height" above 0 becomes the measured row height; 0 (a skin without it) would give
  // rows nobody sees, so the list's own height stays then.
  virtual void MeasureItem(LPMEASUREITEMSTRUCT measure);

  // The hovered row's tree is told the mouse went (a move to (-2009, -2009)), the row repainted
  // when hover fills are on.
  void OnMouseLeave() override;
  // Each visible row's tools from the top (extra -1), or the one row's.
  void AddTooltipTools(CToolTipCtrl* tooltip, CWnd* wnd, int row) override;
  void OnScroll() override;

  // The reflected WM_DRAWITEM (through DrawReflectedItem) and WM_MEASUREITEM; TRUE for both.
  BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;

 protected:
  FCPanelListBaseT();

  // The row's rectangle in client coordinates; FALSE when it cannot be read.
  virtual BOOL GetRowRect(int row, CRect* rect) = 0;
  virtual int GetRowCount() = 0;
  virtual int GetTopRow() = 0;
  virtual void InvalidateRow(int row) = 0;
  // Forgets the last mouse point (the mouse left).
  virtual void ForgetMousePoint() = 0;
  // The row's item event to the list's OnItemEvent.
  virtual LRESULT RaiseItemEvent(UINT message, WPARAM wParam, LPARAM lParam, const ItemEvent& event, int row,
                                 int column, BOOL* result) = 0;
  // Draws the reflected row when it belongs to the paint: it meets the paint's update region.
  virtual void DrawReflectedItem(LPDRAWITEMSTRUCT draw);

  // A mouse message into the row's tree (nothing for a row without a record or rectangle);
  // the items' events to RaiseItemEvent.
  void RouteToRow(UINT message, WPARAM wParam, LPARAM lParam, int row, int column, CPoint point, BOOL* result);
  // The mouse messages of both lists once the row under `point` is known: the capture while
  // the left button is down, a new hover row on WM_MOUSEMOVE (both rows repainted with hover
  // fills, the old row's tree told), the message routed to the hover row, then the control.
  LRESULT OnRowMouseMessage(UINT message, WPARAM wParam, LPARAM lParam, CPoint point, int row, int column);
  // The fill and colour scheme, then the row fills.
  void LoadRowFills(FCAttrNode* node);
  FCPanelListModel::RowQuery QueryFor(int row);
  // The control's own handling, past the list's mapping.
  LRESULT Bypass(UINT message, WPARAM wParam, LPARAM lParam) { return Base::WindowProc(message, wParam, lParam); }

  FCController_2BK m_rowFills;
  FCPanelListModel m_rows;
  int m_nItemHeight;
  int m_nHoverRow;

  // Where a row's tree is told the mouse has gone.
  static const int kNowhere = -2009;
};
