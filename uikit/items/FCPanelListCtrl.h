#pragma once
// FCPanelWindowT_ListCtrl<CListCtrl>: the skinned report list. Its rows are drawn by item
// templates (FCPanelListModel.h) over row backgrounds from the skin's row fills
// ("item_filltype_1" / "_2" for even and odd rows, "_sel" and "_hover" with "item_enable_sel"
// and "item_enable_hover"), in the owner-draw base's memory DC. The creator gives the
// owner-draw-fixed report style (0x56000401 and LVS_EX_FULLROWSELECT in the program's control
// factory); "item_height" of the skin element sets the row height.
//
// The rows' mouse messages are routed into the tree of the row under the mouse, and the
// events its items raise on WM_LBUTTONDOWN act on the row: "select" selects it (alone),
// "check" toggles its check state and its "check" switch, "name:value" sets the switch `name`
// to `value`. Every event of every message then reaches the parent as WM_NOTIFY -200
// (FCListItemEventNotify). The template's items of the ids given to RegisterItemTemplate are
// laid out over the columns, again whenever the list is resized or a column's width changes.
//
// LVIF_PARAM: the list keeps each row's record in the list view's LPARAM. LVM_GETITEMW and
// LVM_SETITEMW with LVIF_PARAM read and write the record's user data instead (FALSE for a row
// without a record), so GetItemData and SetItemData work as usual for the list's users;
// SetItemRecord and GetItemRecord reach the record itself. Deleting rows frees their records.
#include <afxcmn.h>

#include "FCPanelListBase.h"

template <class T>
class FCPanelWindowT_ListCtrl : public FCPanelListBaseT<T> {
 public:
  typedef FCListItemRecord _LIST_ITEM;

  FCPanelWindowT_ListCtrl();
  ~FCPanelWindowT_ListCtrl() override;

  // The template of exactly this text (see FCPanelListModel::RegisterTemplate), made with the
  // column ids and the root's properties as its defaults, laid out over row 0 when there is
  // one.
  _LIST_TEMPLATE* RegisterItemTemplate(const CString& xml, const int* columnIds, int count);
  // The record as the row's LPARAM, past the user-data mapping; the list view's answer.
  BOOL SetItemRecord(int row, _LIST_ITEM* record);
  _LIST_ITEM* GetItemRecord(int row) override;
  // The row's switch `name` (repainting the row); nothing for a row without a record.
  void SetItemAttribute(int row, const wchar_t* name, const wchar_t* value);
  void SetItemAttributeValue(int row, const _bstr_t& name, const _bstr_t& value);
  void SetItemSelectAttribute(int row, BOOL selected);
  // A mouse message (point in client coordinates) into the row's tree; its items' events to
  // OnItemEvent. Nothing for a row without a record or whose rectangle cannot be read.
  void RouteMouseToRow(UINT message, WPARAM wParam, LPARAM lParam, int row, int column, CPoint point, BOOL* result) {
    this->RouteToRow(message, wParam, lParam, row, column, point, result);
  }
  // The template's root over the rectangle, and its column items over the columns.
  void LayoutTemplate(_LIST_TEMPLATE* tmpl, const CRect& rect);

  // Acts on the event on WM_LBUTTONDOWN (see above), then sends it to the parent; the
  // parent's answer.
  virtual LRESULT OnItemEvent(UINT message, WPARAM wParam, LPARAM lParam, const ItemEvent& event, int row,
                              int column, BOOL* result);

  void OnSize() override;
  // The fill and colour scheme, the row fills, then "item_height" (0 when absent): a new height
  // makes the list view measure its rows again.
  void LoadAttributes(FCAttrNode* node) override;

  // The base's, then WS_CLIPSIBLINGS and WS_CLIPCHILDREN.
  void PreSubclassWindow() override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 protected:
  BOOL GetRowRect(int row, CRect* rect) override { return this->GetItemRect(row, rect, LVIR_BOUNDS); }
  int GetRowCount() override { return this->GetItemCount(); }
  int GetTopRow() override { return this->GetTopIndex(); }
  // The row's bounds, widened to the whole client width.
  void InvalidateRow(int row) override;
  void ForgetMousePoint() override;
  LRESULT RaiseItemEvent(UINT message, WPARAM wParam, LPARAM lParam, const ItemEvent& event, int row, int column,
                         BOOL* result) override {
    return OnItemEvent(message, wParam, lParam, event, row, column, result);
  }

 private:
  // LVM_GETITEMW and LVM_SETITEMW with LVIF_PARAM: the other fields as usual, the record's user
  // data in place of LPARAM.
  LRESULT MapItemParam(UINT message, WPARAM wParam, LVITEMW* item);
  // Row 0's bounds at (0, 0); FALSE when the list has no row 0.
  BOOL GetLayoutRect(CRect* rect);

  LVHITTESTINFO m_hit;
};

class FCPanelListCtrl : public FCPanelWindowT_ListCtrl<CListCtrl> {};
