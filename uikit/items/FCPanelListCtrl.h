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

#include "FCOwnerDrawWndBase.h"
#include "FCPanelListModel.h"

template <class T>
class FCPanelWindowT_ListCtrl : public FCOwnerDrawWndBaseT<T> {
 public:
  typedef FCListItemRecord _LIST_ITEM;
  typedef FCOwnerDrawWndBaseT<T> Base;
  static constexpr const wchar_t* kItemHeight = L"item_height";

  FCPanelWindowT_ListCtrl();
  ~FCPanelWindowT_ListCtrl() override;

  // The template of exactly this text (see FCPanelListModel::RegisterTemplate), made with the
  // column ids and the root's properties as its defaults, laid out over row 0 when there is
  // one.
  _LIST_TEMPLATE* RegisterItemTemplate(const CString& xml, const int* columnIds, int count);
  _LIST_ITEM* NewItemRecord(_LIST_TEMPLATE* tmpl) { return m_rows.NewRecord(tmpl); }
  // The record as the row's LPARAM, past the user-data mapping; the list view's answer.
  BOOL SetItemRecord(int row, _LIST_ITEM* record);
  // The row's record, or null.
  _LIST_ITEM* GetItemRecord(int row);
  // The row's switch `name` (repainting the row); nothing for a row without a record.
  void SetItemAttribute(int row, const wchar_t* name, const wchar_t* value);
  void SetItemAttributeValue(int row, const _bstr_t& name, const _bstr_t& value);
  void SetItemSelectAttribute(int row, BOOL selected);
  // The template's tree prepared for the row (FCPanelListModel::ApplyRecord); its record, or
  // null (nothing done) for a row without one.
  _LIST_ITEM* ApplyRowAttributes(int row, FCAttributeSet* applied = nullptr);
  // A mouse message (point in client coordinates) into the row's tree; its items' events to
  // OnItemEvent. Nothing for a row without a record or whose rectangle cannot be read.
  void RouteMouseToRow(UINT message, WPARAM wParam, LPARAM lParam, int row, int column, CPoint point, BOOL* result);
  // The template's root over the rectangle, and its column items over the columns.
  void LayoutTemplate(_LIST_TEMPLATE* tmpl, const CRect& rect);
  // How many row records the list holds.
  size_t GetRecordCount() const { return m_rows.GetRecordCount(); }
  int GetHoverRow() const { return m_nHoverRow; }
  int GetItemHeightSetting() const { return m_nItemHeight; }

  void DrawItem(LPDRAWITEMSTRUCT draw) override;
  virtual void MeasureItem(LPMEASUREITEMSTRUCT measure);
  // Acts on the event on WM_LBUTTONDOWN (see above), then sends it to the parent; the
  // parent's answer.
  virtual LRESULT OnItemEvent(UINT message, WPARAM wParam, LPARAM lParam, const ItemEvent& event, int row,
                              int column, BOOL* result);
  // A derived list's value of an asked property (kind 1) or switch (kind 0) of the row; the
  // default answers nothing.
  virtual void QueryItemAttribute(int row, int kind, const _bstr_t& name, VARIANT* value, BOOL* handled) {}

  void OnMouseLeave() override;
  void AddTooltipTools(CToolTipCtrl* tooltip, CWnd* wnd, int row) override;
  void OnScroll() override;
  void OnSize() override;
  // The fill and colour scheme, the row fills, then "item_height" (0 when absent): a new height
  // makes the list view measure its rows again.
  void LoadAttributes(FCAttrNode* node) override;

  // The base's, then WS_CLIPSIBLINGS and WS_CLIPCHILDREN.
  void PreSubclassWindow() override;
  // The reflected WM_DRAWITEM draws only a row that meets the paint's update region.
  BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 protected:
  FCController_2BK m_rowFills;

 private:
  LRESULT OnMouseMessage(UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT GetItemMapped(WPARAM wParam, LVITEMW* item);
  LRESULT SetItemMapped(WPARAM wParam, LVITEMW* item);
  // The row's bounds, widened to the whole client width.
  void InvalidateRow(int row);
  // Row 0's bounds at (0, 0); FALSE when the list has no row 0.
  BOOL GetLayoutRect(CRect* rect);
  FCPanelListModel::RowQuery QueryFor(int row);
  // The list view's own handling, past this class's mapping.
  LRESULT Bypass(UINT message, WPARAM wParam, LPARAM lParam) { return Base::WindowProc(message, wParam, lParam); }

  FCPanelListModel m_rows;
  int m_nItemHeight;
  LVHITTESTINFO m_hit;
  int m_nHoverRow;
};

class FCPanelListCtrl : public FCPanelWindowT_ListCtrl<CListCtrl> {};
