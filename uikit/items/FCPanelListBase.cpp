/*
 * Gives a list control and a list box rows that are drawn and driven by item trees. Drawing, mouse
 * routing and tooltips first apply the row's attributes to its record and then use the root of the
 * record's template, so the tree shows that row's values. m_nHoverRow links the mouse methods with
 * drawing: a move sets it, leaving clears it, and DrawItem compares against it.
 */
#include "FCPanelListBase.h"

#include <afxcmn.h>

#include <algorithm>

template <class T>
FCPanelListBaseT<T>::FCPanelListBaseT() : m_rows(this), m_nItemHeight(-1), m_nHoverRow(-1) {
  m_rowFills.Reset();
}

template <class T>
FCPanelListModel::RowQuery FCPanelListBaseT<T>::QueryFor(int row) {
  // Holds the list's pointer and the row number by value, so the query must not outlive the list.
  // FALSE means that nobody supplied the attribute.
  return [this, row](int kind, const _bstr_t& name, VARIANT* value) {
    BOOL handled = FALSE;
    QueryItemAttribute(row, kind, name, value, &handled);
    return handled;
  };
}

template <class T>
typename FCPanelListBaseT<T>::_LIST_ITEM* FCPanelListBaseT<T>::ApplyRowAttributes(int row, FCAttributeSet* applied) {
  _LIST_ITEM* record = GetItemRecord(row);
  if (record) m_rows.ApplyRecord(record, QueryFor(row), applied);
  return record;
}

template <class T>
void FCPanelListBaseT<T>::RouteToRow(UINT message, WPARAM wParam, LPARAM lParam, int row, int column, CPoint point,
                                     BOOL* result) {
  _LIST_ITEM* record = GetItemRecord(row);
  if (!record) return;
  FCAttributeSet applied;
  m_rows.ApplyRecord(record, QueryFor(row), &applied);
  CRect rect;
  if (!GetRowRect(row, &rect)) return;
  // The mouse point is in the list's client coordinates, so the tree has to stand at the row's
  // corner before it is hit-tested.
  record->pTemplate->pRoot->SetPos(rect.TopLeft());
  ItemEventQueue events;
  m_rows.RouteMouse(record, applied, message, wParam, lParam, point, result, &events);
  // Raised only after RouteMouse has returned, so a handler that changes rows does not do so while
  // the tree is still being worked on.
  for (const ItemEvent& event : events) RaiseItemEvent(message, wParam, lParam, event, row, column, result);
}

template <class T>
LRESULT FCPanelListBaseT<T>::OnRowMouseMessage(UINT message, WPARAM wParam, LPARAM lParam, CPoint point, int row,
                                               int column) {
  // With the capture, the button's release arrives even when the mouse has left the list.
  if (message == WM_LBUTTONDOWN) this->SetCapture();
  if (message == WM_LBUTTONUP) ::ReleaseCapture();
  // Going from row 2 to row 3, both are invalidated if hover fills are on; row 2 then gets the
  // move with a point outside it, so its items can drop their hover state, and row 3 gets it
  // below.
  if (message == WM_MOUSEMOVE && row != m_nHoverRow) {
    const int old = m_nHoverRow;
    m_nHoverRow = row;
    if (m_rowFills.GetEnableHover()) {
      InvalidateRow(old);
      InvalidateRow(row);
    }
    BOOL oldResult = FALSE;
    RouteToRow(message, wParam, lParam, old, column, point, &oldResult);
  }
  BOOL result = FALSE;
  // Uses the row of the last move, which for other messages need not be the row argument.
  RouteToRow(message, wParam, lParam, m_nHoverRow, column, point, &result);
  return Bypass(message, wParam, lParam);
}

template <class T>
void FCPanelListBaseT<T>::DrawItem(LPDRAWITEMSTRUCT draw) {
  const int row = static_cast<int>(draw->itemID);
  // An empty list box sends an itemID of -1, which has no row to draw.
  if (row < 0) return;
  CDC dc;
  dc.Attach(draw->hDC);
  const bool selected = (draw->itemState & (ODS_SELECTED | ODS_FOCUS)) != 0;
  FCPanelListModel::DrawRowBackground(&dc, draw->rcItem, row, selected, row == m_nHoverRow, m_rowFills, this);
  if (_LIST_ITEM* record = ApplyRowAttributes(row))
    FCPanelListModel::DrawRowTree(&dc, draw->rcItem, record->pTemplate->pRoot.get());
  // The DC belongs to the sender; still attached, it would be deleted by the CDC's destructor.
  dc.Detach();
}

template <class T>
void FCPanelListBaseT<T>::MeasureItem(LPMEASUREITEMSTRUCT measure) {
  // Zero or less leaves the height that the control proposed.
  if (m_nItemHeight > 0) measure->itemHeight = static_cast<UINT>(m_nItemHeight);
}

template <class T>
void FCPanelListBaseT<T>::OnMouseLeave() {
  if (m_nHoverRow < 0) return;
  const int old = m_nHoverRow;
  // Cleared before the row is invalidated, so that its repaint no longer shows the hover fill. The
  // move to a point outside the items then goes to the saved row.
  m_nHoverRow = -1;
  ForgetMousePoint();
  if (m_rowFills.GetEnableHover()) InvalidateRow(old);
  BOOL result = FALSE;
  RouteToRow(WM_MOUSEMOVE, 0, MAKELPARAM(kNowhere, kNowhere), old, -1, CPoint(kNowhere, kNowhere), &result);
}

template <class T>
void FCPanelListBaseT<T>::AddTooltipTools(CToolTipCtrl* tooltip, CWnd*, int row) {
  CRect client;
  this->GetClientRect(&client);
  const auto addRow = [&](int index) {
    CRect rect;
    if (!GetRowRect(index, &rect) || rect.top >= client.bottom) return false;
    if (_LIST_ITEM* record = ApplyRowAttributes(index)) {
      record->pTemplate->pRoot->SetPos(rect.TopLeft());
      record->pTemplate->pRoot->AddTooltip(tooltip);
    }
    return true;
  };
  if (row != FCOwnerDrawWndBaseImpl::kAnyTools) {
    addRow(row);
    return;
  }
  const int count = GetRowCount();
  // Stops at the first row without a rectangle or starting below the client area. With 30-pixel
  // rows, a client height of 100 and top row 4, rows 4 to 7 (tops 0 to 90) get tools and row 8
  // (top 120) ends the loop.
  for (int index = std::max(GetTopRow(), 0); index < count; ++index)
    if (!addRow(index)) break;
}

template <class T>
void FCPanelListBaseT<T>::OnScroll() {
  // The tools were placed for the rows' old positions, so they are rebuilt after scrolling.
  this->RefreshTooltip(this, FCOwnerDrawWndBaseImpl::kAnyTools);
  this->Invalidate(TRUE);
}

template <class T>
void FCPanelListBaseT<T>::DrawReflectedItem(LPDRAWITEMSTRUCT draw) {
  if (this->m_rgnUpdate.RectInRegion(&draw->rcItem)) DrawItem(draw);
}

template <class T>
BOOL FCPanelListBaseT<T>::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
  // MFC reflects these owner-draw messages from the parent; TRUE marks them as handled here.
  if (message == WM_DRAWITEM) {
    DrawReflectedItem(reinterpret_cast<LPDRAWITEMSTRUCT>(lParam));
    return TRUE;
  }
  if (message == WM_MEASUREITEM) {
    MeasureItem(reinterpret_cast<LPMEASUREITEMSTRUCT>(lParam));
    return TRUE;
  }
  return T::OnChildNotify(message, wParam, lParam, pResult);
}

template <class T>
void FCPanelListBaseT<T>::LoadRowFills(FCAttrNode* node) {
  this->LoadFillAttributes(node);
  m_rowFills.LoadAttrib(node);
}

// The method bodies are in this source file, so a list built on another base class needs its own
// instantiation here to link.
template class FCPanelListBaseT<CListCtrl>;
template class FCPanelListBaseT<CListBox>;
