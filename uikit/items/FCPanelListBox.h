#pragma once
// FCPanelWindowT_ListBox<CListBox>: the list box twin of the skinned list control
// (FCPanelListCtrl.h): rows drawn by item templates over the row fills, mouse messages routed
// into the row under the mouse, item events sent to the parent as WM_NOTIFY -200 (column 0;
// the list box acts on no event itself). It has no columns; each row is as high as its
// template's root, and InsertItem does the whole job:
//
//   int row = listBox.InsertItem(-1, L"", L"<listitem_uninstall/>");
//   listBox.GetItemRecord(row)->data.Value(L"name") = _variant_t(L"...");
//   listBox.SetItemAttribute(row, "uninst", "1");
//
// The templates keep no default properties: a row's tree gets only the properties its data
// names, so a property one row sets stays in the shared tree for the next row drawn whose
// data lacks it.
//
// The window must be created through Create/CreateEx (PreSubclassWindow then runs before the
// list box reads its style, making it owner-drawn with variable rows); the program's factory
// creates it with 0x50000111. It draws only during its own buffered paint: what the list box
// draws through its own DC outside WM_PAINT (a selection change under Wine) is dropped and
// shows at the next paint. LB_GETITEMDATA and LB_SETITEMDATA reach the record's user data
// (LB_ERR for a row without a record).
#include <afxwin.h>

#include "FCOwnerDrawWndBase.h"
#include "FCPanelListModel.h"

template <class T>
class FCPanelWindowT_ListBox : public FCOwnerDrawWndBaseT<T> {
 public:
  typedef FCListItemRecord _LIST_ITEM;
  typedef FCOwnerDrawWndBaseT<T> Base;
  static constexpr const wchar_t* kItemHeight = L"item_height";
  // WS_CLIPSIBLINGS, WS_CLIPCHILDREN, LBS_WANTKEYBOARDINPUT, LBS_OWNERDRAWVARIABLE, LBS_NOTIFY,
  // added at creation (LBS_OWNERDRAWFIXED removed).
  static const DWORD kAddedStyle = 0x06000421;

  FCPanelWindowT_ListBox();
  ~FCPanelWindowT_ListBox() override;

  // Inserts a row at `index` (-1: at the end) with the template of `xml`: its record, its
  // height (the root's; the list box refuses heights above 255 and keeps its own then), the
  // horizontal extent widened for a root that keeps its width (resize_x_mode 1), and the
  // template laid out over the row when it is new. The new row's index, or the list box's
  // error (LB_ERR, LB_ERRSPACE) with nothing made.
  int InsertItem(int index, const wchar_t* text, const CString& xml);
  // The template of exactly this text; `created` tells whether it was made now.
  _LIST_TEMPLATE* RegisterItemTemplate(const CString& xml, bool* created);
  _LIST_ITEM* NewItemRecord(_LIST_TEMPLATE* tmpl) { return m_rows.NewRecord(tmpl); }
  // The row's record, or null.
  _LIST_ITEM* GetItemRecord(int row);
  // The row's switch `name` (ANSI texts), the row repainted; nothing for a row without a
  // record.
  void SetItemAttribute(int row, const char* name, const char* value);
  // Invalidates the row's rectangle (erasing).
  void InvalidateItem(int row);
  _LIST_ITEM* ApplyRowAttributes(int row, FCAttributeSet* applied = nullptr);
  void RouteMouseToRow(UINT message, WPARAM wParam, LPARAM lParam, int row, CPoint point, BOOL* result);
  size_t GetRecordCount() const { return m_rows.GetRecordCount(); }
  int GetHoverRow() const { return m_nHoverRow; }

  void DrawItem(LPDRAWITEMSTRUCT draw) override;
  // "item_height" above 0 becomes every row's measured height.
  void MeasureItem(LPMEASUREITEMSTRUCT measure) override;
  // Sends the event to the parent (column 0); the parent's answer.
  virtual LRESULT OnItemEvent(UINT message, WPARAM wParam, LPARAM lParam, const ItemEvent& event, int row,
                              BOOL* result);
  virtual void QueryItemAttribute(int row, int kind, const _bstr_t& name, VARIANT* value, BOOL* handled) {}

  void OnMouseLeave() override;
  void DrawContent(CDC* dc, const CRect& rect) override;
  void AddTooltipTools(CToolTipCtrl* tooltip, CWnd* wnd, int row) override;
  void OnScroll() override;
  void OnSize() override;
  // The fill and colour scheme, the row fills, "item_height" (kept when absent); nothing is
  // measured again.
  void LoadAttributes(FCAttrNode* node) override;

  // The base's, then kAddedStyle in place of LBS_OWNERDRAWFIXED.
  void PreSubclassWindow() override;
  // The reflected WM_DRAWITEM draws only into the buffered paint's DC, inside its update
  // region, which then loses the row's rectangle.
  BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 protected:
  FCController_2BK m_rowFills;

 private:
  LRESULT OnMouseMessage(UINT message, WPARAM wParam, LPARAM lParam);
  FCPanelListModel::RowQuery QueryFor(int row);
  LRESULT Bypass(UINT message, WPARAM wParam, LPARAM lParam) { return Base::WindowProc(message, wParam, lParam); }

  FCPanelListModel m_rows;
  int m_nItemHeight;
  int m_nHoverRow;
  CPoint m_lastPoint;
  HDC m_hPaintDC;
};

class FCPanelListBox : public FCPanelWindowT_ListBox<CListBox> {};
