#include "FCPanelListCtrl.h"

#include <windowsx.h>

#include <algorithm>
#include <string>

namespace {

// Where a row's tree is told the mouse has gone.
const int kNowhere = -2009;
const wchar_t kSelectEvent[] = L"select";
const wchar_t kCheckEvent[] = L"check";
const wchar_t kSelectSwitch[] = L"select";
const wchar_t kCheckSwitch[] = L"check";
// What WM_WINDOWPOSCHANGED carries when the list is asked to measure its rows again:
// SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOOWNERZORDER.
const UINT kRemeasureFlags = SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOOWNERZORDER;
static_assert(kRemeasureFlags == 0x216, "the list view's re-measuring path");

bool IsRoutedMouseMessage(UINT message) { return message >= WM_MOUSEMOVE && message <= WM_MBUTTONDBLCLK; }

// "name:value" with at least one character behind the first ":".
bool SplitNameValue(const _bstr_t& event, _bstr_t* name, _bstr_t* value) {
  const std::wstring text(event.length() ? static_cast<const wchar_t*>(event) : L"");
  const size_t colon = text.find(L':');
  if (colon == std::wstring::npos || colon + 1 >= text.size()) return false;
  *name = text.substr(0, colon).c_str();
  *value = text.substr(colon + 1).c_str();
  return true;
}

}  // namespace

template <class T>
FCPanelWindowT_ListCtrl<T>::FCPanelWindowT_ListCtrl() : m_rows(this), m_nItemHeight(-1), m_hit(), m_nHoverRow(-1) {
  m_hit.iItem = m_hit.iSubItem = 0;
  m_rowFills.Reset();
}

template <class T>
FCPanelWindowT_ListCtrl<T>::~FCPanelWindowT_ListCtrl() = default;

template <class T>
_LIST_TEMPLATE* FCPanelWindowT_ListCtrl<T>::RegisterItemTemplate(const CString& xml, const int* columnIds, int count) {
  bool created = false;
  _LIST_TEMPLATE* tmpl = m_rows.RegisterTemplate(xml, columnIds, count, true, &created);
  CRect rect;
  if (created && GetLayoutRect(&rect)) LayoutTemplate(tmpl, rect);
  return tmpl;
}

template <class T>
BOOL FCPanelWindowT_ListCtrl<T>::SetItemRecord(int row, _LIST_ITEM* record) {
  LVITEMW item = {};
  item.mask = LVIF_PARAM;
  item.iItem = row;
  item.lParam = reinterpret_cast<LPARAM>(record);
  return static_cast<BOOL>(Bypass(LVM_SETITEMW, 0, reinterpret_cast<LPARAM>(&item)));
}

template <class T>
typename FCPanelWindowT_ListCtrl<T>::_LIST_ITEM* FCPanelWindowT_ListCtrl<T>::GetItemRecord(int row) {
  LVITEMW item = {};
  item.mask = LVIF_PARAM;
  item.iItem = row;
  if (row < 0 || !Bypass(LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item))) return nullptr;
  return m_rows.FindRecord(item.lParam);
}

template <class T>
void FCPanelWindowT_ListCtrl<T>::SetItemAttribute(int row, const wchar_t* name, const wchar_t* value) {
  SetItemAttributeValue(row, _bstr_t(name), _bstr_t(value));
}

template <class T>
void FCPanelWindowT_ListCtrl<T>::SetItemAttributeValue(int row, const _bstr_t& name, const _bstr_t& value) {
  _LIST_ITEM* record = GetItemRecord(row);
  if (!record) return;
  FCPanelListModel::SetRecordSwitch(record, name, value);
  InvalidateRow(row);
}

template <class T>
void FCPanelWindowT_ListCtrl<T>::SetItemSelectAttribute(int row, BOOL selected) {
  SetItemAttribute(row, kSelectSwitch, selected ? L"1" : L"0");
}

template <class T>
FCPanelListModel::RowQuery FCPanelWindowT_ListCtrl<T>::QueryFor(int row) {
  return [this, row](int kind, const _bstr_t& name, VARIANT* value) {
    BOOL handled = FALSE;
    QueryItemAttribute(row, kind, name, value, &handled);
    return handled;
  };
}

template <class T>
typename FCPanelWindowT_ListCtrl<T>::_LIST_ITEM* FCPanelWindowT_ListCtrl<T>::ApplyRowAttributes(
    int row, FCAttributeSet* applied) {
  _LIST_ITEM* record = GetItemRecord(row);
  if (record) m_rows.ApplyRecord(record, QueryFor(row), applied);
  return record;
}

template <class T>
void FCPanelWindowT_ListCtrl<T>::RouteMouseToRow(UINT message, WPARAM wParam, LPARAM lParam, int row, int column,
                                                 CPoint point, BOOL* result) {
  _LIST_ITEM* record = GetItemRecord(row);
  if (!record) return;
  FCAttributeSet applied;
  m_rows.ApplyRecord(record, QueryFor(row), &applied);
  CRect rect;
  if (!this->GetItemRect(row, &rect, LVIR_BOUNDS)) return;
  record->pTemplate->pRoot->SetPos(rect.TopLeft());
  ItemEventQueue events;
  m_rows.RouteMouse(record, applied, message, wParam, lParam, point, result, &events);
  for (const ItemEvent& event : events) OnItemEvent(message, wParam, lParam, event, row, column, result);
}

template <class T>
void FCPanelWindowT_ListCtrl<T>::LayoutTemplate(_LIST_TEMPLATE* tmpl, const CRect& rect) {
  FCPanelItemBase* root = tmpl->pRoot.get();
  root->SetSize(rect.Width(), rect.Height());
  root->SetPos(rect.TopLeft());
  CHeaderCtrl* header = this->GetHeaderCtrl();
  const int columns = header ? header->GetItemCount() : 0;
  int left = rect.left;
  for (size_t column = 0; column < tmpl->columnIds.size(); ++column) {
    const int index = static_cast<int>(column);
    const int right = index < columns ? left + this->GetColumnWidth(index) : left;
    if (FCPanelItemBase* item = root->FindItemById(tmpl->columnIds[column])) {
      item->SetSize(right - left, rect.Height());
      item->SetPos(CPoint(left, rect.top));
    }
    left = right;
  }
}

template <class T>
BOOL FCPanelWindowT_ListCtrl<T>::GetLayoutRect(CRect* rect) {
  if (!this->GetSafeHwnd() || !this->GetItemRect(0, rect, LVIR_BOUNDS)) return FALSE;
  rect->MoveToXY(0, 0);
  return TRUE;
}

template <class T>
void FCPanelWindowT_ListCtrl<T>::InvalidateRow(int row) {
  CRect rect, client;
  if (row < 0 || !this->GetItemRect(row, &rect, LVIR_BOUNDS)) return;
  this->GetClientRect(&client);
  rect.left = client.left;
  rect.right = client.right;
  this->InvalidateRect(&rect, TRUE);
}

template <class T>
void FCPanelWindowT_ListCtrl<T>::DrawItem(LPDRAWITEMSTRUCT draw) {
  const int row = static_cast<int>(draw->itemID);
  CDC dc;
  dc.Attach(draw->hDC);
  const bool selected = (draw->itemState & (ODS_SELECTED | ODS_FOCUS)) != 0;
  FCPanelListModel::DrawRowBackground(&dc, draw->rcItem, row, selected, row == m_nHoverRow, m_rowFills, this);
  if (_LIST_ITEM* record = ApplyRowAttributes(row))
    FCPanelListModel::DrawRowTree(&dc, draw->rcItem, record->pTemplate->pRoot.get());
  dc.Detach();
}

template <class T>
void FCPanelWindowT_ListCtrl<T>::MeasureItem(LPMEASUREITEMSTRUCT measure) {
  // A height of 0 (a skin without "item_height") would give rows nobody sees: the list view's
  // own height stays then.
  if (m_nItemHeight > 0) measure->itemHeight = static_cast<UINT>(m_nItemHeight);
}

template <class T>
LRESULT FCPanelWindowT_ListCtrl<T>::OnItemEvent(UINT message, WPARAM wParam, LPARAM lParam, const ItemEvent& event,
                                                int row, int column, BOOL* result) {
  if (message == WM_LBUTTONDOWN) {
    _bstr_t name, value;
    if (event.event == _bstr_t(kSelectEvent)) {
      const int selected = this->GetNextItem(-1, LVNI_SELECTED);
      if (selected >= 0) {
        this->SetItemState(selected, 0, LVIS_SELECTED | LVIS_FOCUSED);
        SetItemSelectAttribute(selected, FALSE);
      }
      if (row >= 0) {
        this->SetItemState(row, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
        SetItemSelectAttribute(row, TRUE);
      }
    } else if (event.event == _bstr_t(kCheckEvent)) {
      // A row without a check state yet (GetCheck -1) counts as unchecked.
      const bool checked = this->GetCheck(row) > 0;
      if (this->SetCheck(row, !checked)) SetItemAttribute(row, kCheckSwitch, checked ? L"0" : L"1");
    } else if (SplitNameValue(event.event, &name, &value)) {
      SetItemAttributeValue(row, name, value);
    }
  }
  return FCPanelListModel::SendItemEvent(this, message, wParam, lParam, event, row, column, result);
}

template <class T>
void FCPanelWindowT_ListCtrl<T>::OnMouseLeave() {
  if (m_nHoverRow < 0) return;
  const int old = m_nHoverRow;
  m_nHoverRow = -1;
  m_hit.iItem = -1;
  m_hit.pt = CPoint(kNowhere, kNowhere);
  if (m_rowFills.GetEnableHover()) InvalidateRow(old);
  BOOL result = FALSE;
  RouteMouseToRow(WM_MOUSEMOVE, 0, MAKELPARAM(kNowhere, kNowhere), old, -1, CPoint(kNowhere, kNowhere), &result);
}

template <class T>
void FCPanelWindowT_ListCtrl<T>::AddTooltipTools(CToolTipCtrl* tooltip, CWnd*, int row) {
  CRect client;
  this->GetClientRect(&client);
  const auto addRow = [&](int index) {
    CRect rect;
    if (!this->GetItemRect(index, &rect, LVIR_BOUNDS) || rect.top >= client.bottom) return false;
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
  const int count = this->GetItemCount();
  for (int index = std::max(this->GetTopIndex(), 0); index < count; ++index)
    if (!addRow(index)) break;
}

template <class T>
void FCPanelWindowT_ListCtrl<T>::OnScroll() {
  this->CreateTooltip(this, FCOwnerDrawWndBaseImpl::kAnyTools);
  this->Invalidate(TRUE);
}

template <class T>
void FCPanelWindowT_ListCtrl<T>::OnSize() {
  CRect rect;
  if (GetLayoutRect(&rect)) m_rows.ForEachTemplate([&](_LIST_TEMPLATE& tmpl) { LayoutTemplate(&tmpl, rect); });
  this->CreateTooltip(this, FCOwnerDrawWndBaseImpl::kAnyTools);
  this->Invalidate(TRUE);
}

template <class T>
void FCPanelWindowT_ListCtrl<T>::LoadAttributes(FCAttrNode* node) {
  this->LoadFillAttributes(node);
  m_rowFills.LoadAttrib(node);
  int height = 0;
  node->GetAttrInt(kItemHeight, &height);
  if (height == m_nItemHeight) return;
  m_nItemHeight = height;
  if (!this->GetSafeHwnd()) return;
  CRect rect;
  this->GetWindowRect(&rect);
  WINDOWPOS position = {this->GetSafeHwnd(), nullptr, 0, 0, rect.Width(), rect.Height(), kRemeasureFlags};
  this->SendMessage(WM_WINDOWPOSCHANGED, 0, reinterpret_cast<LPARAM>(&position));
}

template <class T>
void FCPanelWindowT_ListCtrl<T>::PreSubclassWindow() {
  T::PreSubclassWindow();
  this->ModifyStyle(0, WS_CLIPSIBLINGS | WS_CLIPCHILDREN);
}

template <class T>
BOOL FCPanelWindowT_ListCtrl<T>::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
  if (message == WM_DRAWITEM) {
    auto* draw = reinterpret_cast<LPDRAWITEMSTRUCT>(lParam);
    if (this->m_rgnUpdate.RectInRegion(&draw->rcItem)) DrawItem(draw);
    return TRUE;
  }
  if (message == WM_MEASUREITEM) {
    MeasureItem(reinterpret_cast<LPMEASUREITEMSTRUCT>(lParam));
    return TRUE;
  }
  return T::OnChildNotify(message, wParam, lParam, pResult);
}

template <class T>
LRESULT FCPanelWindowT_ListCtrl<T>::OnMouseMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  const CPoint point(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
  if (point != CPoint(m_hit.pt)) {
    m_hit.pt = point;
    m_hit.flags = 0;
    Bypass(LVM_SUBITEMHITTEST, 0, reinterpret_cast<LPARAM>(&m_hit));
  }
  if (message == WM_LBUTTONDOWN) this->SetCapture();
  if (message == WM_LBUTTONUP) ::ReleaseCapture();
  if (message == WM_MOUSEMOVE && m_hit.iItem != m_nHoverRow) {
    const int old = m_nHoverRow;
    m_nHoverRow = m_hit.iItem;
    if (m_rowFills.GetEnableHover()) {
      InvalidateRow(old);
      InvalidateRow(m_nHoverRow);
    }
    BOOL oldResult = FALSE;
    RouteMouseToRow(message, wParam, lParam, old, m_hit.iSubItem, point, &oldResult);
  }
  BOOL result = FALSE;
  RouteMouseToRow(message, wParam, lParam, m_nHoverRow, m_hit.iSubItem, point, &result);
  return Bypass(message, wParam, lParam);
}

template <class T>
LRESULT FCPanelWindowT_ListCtrl<T>::GetItemMapped(WPARAM wParam, LVITEMW* item) {
  const UINT mask = item->mask;
  if (mask & ~LVIF_PARAM) {
    item->mask = mask & ~LVIF_PARAM;
    Bypass(LVM_GETITEMW, wParam, reinterpret_cast<LPARAM>(item));
    item->mask = mask;
  }
  _LIST_ITEM* record = GetItemRecord(item->iItem);
  if (!record) return FALSE;
  item->lParam = static_cast<LPARAM>(record->userData);
  return TRUE;
}

template <class T>
LRESULT FCPanelWindowT_ListCtrl<T>::SetItemMapped(WPARAM wParam, LVITEMW* item) {
  const UINT mask = item->mask;
  if (mask & ~LVIF_PARAM) {
    item->mask = mask & ~LVIF_PARAM;
    Bypass(LVM_SETITEMW, wParam, reinterpret_cast<LPARAM>(item));
    item->mask = mask;
  }
  _LIST_ITEM* record = GetItemRecord(item->iItem);
  if (!record) return FALSE;
  record->userData = static_cast<DWORD_PTR>(item->lParam);
  return TRUE;
}

template <class T>
LRESULT FCPanelWindowT_ListCtrl<T>::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (IsRoutedMouseMessage(message)) return OnMouseMessage(message, wParam, lParam);
  switch (message) {
    case WM_ERASEBKGND:
      return 1;
    case WM_SETCURSOR:
      if (m_hit.iItem >= 0 && m_hit.iSubItem >= 0) {
        BOOL result = FALSE;
        RouteMouseToRow(message, wParam, lParam, m_hit.iItem, m_hit.iSubItem, m_hit.pt, &result);
        if (result) return TRUE;
      }
      break;
    case WM_NOTIFY: {
      const LRESULT result = Bypass(message, wParam, lParam);
      const UINT code = reinterpret_cast<const NMHDR*>(lParam)->code;
      if (code == HDN_ITEMCHANGEDW || code == HDN_ITEMCHANGEDA) OnSize();
      return result;
    }
    case LVM_DELETEITEM: {
      _LIST_ITEM* record = GetItemRecord(static_cast<int>(wParam));
      const LRESULT result = Bypass(message, wParam, lParam);
      if (result) m_rows.DeleteRecord(record);
      return result;
    }
    case LVM_DELETEALLITEMS: {
      const LRESULT result = Bypass(message, wParam, lParam);
      if (result) m_rows.DeleteAllRecords();
      return result;
    }
    case LVM_GETITEMW:
      if (lParam && (reinterpret_cast<const LVITEMW*>(lParam)->mask & LVIF_PARAM))
        return GetItemMapped(wParam, reinterpret_cast<LVITEMW*>(lParam));
      break;
    case LVM_SETITEMW:
      if (lParam && (reinterpret_cast<const LVITEMW*>(lParam)->mask & LVIF_PARAM))
        return SetItemMapped(wParam, reinterpret_cast<LVITEMW*>(lParam));
      break;
    default:
      break;
  }
  return Bypass(message, wParam, lParam);
}

template class FCPanelWindowT_ListCtrl<CListCtrl>;
