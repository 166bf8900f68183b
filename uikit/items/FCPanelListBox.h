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

#include "FCPanelListBase.h"

template <class T>
class FCPanelWindowT_ListBox : public FCPanelListBaseT<T> {
 public:
  typedef FCListItemRecord _LIST_ITEM;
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
  _LIST_ITEM* GetItemRecord(int row) override;
  // The row's switch `name` (ANSI texts), the row repainted; nothing stored for a row without
  // a record.
  void SetItemAttribute(int row, const char* name, const char* value);
  // Invalidates the row's rectangle (erasing).
  void InvalidateItem(int row);
  void RouteMouseToRow(UINT message, WPARAM wParam, LPARAM lParam, int row, CPoint point, BOOL* result) {
    this->RouteToRow(message, wParam, lParam, row, 0, point, result);
  }

  // Sends the event to the parent (column 0); the parent's answer.
  virtual LRESULT OnItemEvent(UINT message, WPARAM wParam, LPARAM lParam, const ItemEvent& event, int row,
                              BOOL* result);

  void DrawContent(CDC* dc, const CRect& rect) override;
  void OnSize() override;
  // The fill and colour scheme, the row fills, "item_height" (kept when absent); nothing is
  // measured again.
  void LoadAttributes(FCAttrNode* node) override;

  // The base's, then kAddedStyle in place of LBS_OWNERDRAWFIXED.
  void PreSubclassWindow() override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 protected:
  BOOL GetRowRect(int row, CRect* rect) override { return this->GetItemRect(row, rect) != LB_ERR; }
  int GetRowCount() override { return this->GetCount(); }
  int GetTopRow() override { return this->GetTopIndex(); }
  void InvalidateRow(int row) override { InvalidateItem(row); }
  void ForgetMousePoint() override { m_lastPoint = CPoint(this->kNowhere, this->kNowhere); }
  LRESULT RaiseItemEvent(UINT message, WPARAM wParam, LPARAM lParam, const ItemEvent& event, int row, int,
                         BOOL* result) override {
    return OnItemEvent(message, wParam, lParam, event, row, result);
  }
  // Only into the buffered paint's DC, inside its update region, which then loses the row's
  // rectangle (nothing painted later in the pass covers it).
  void DrawReflectedItem(LPDRAWITEMSTRUCT draw) override;

 private:
  CPoint m_lastPoint;
  HDC m_hPaintDC;
};

class FCPanelListBox : public FCPanelWindowT_ListBox<CListBox> {};
