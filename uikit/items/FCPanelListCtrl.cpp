/*
 * Ties a report list view to the shared row model. WindowProc hit-tests mouse messages and hands
 * them on with row and column; what the row's items raise returns through OnItemEvent, which
 * updates selection, check state or switches before the parent hears of it. Messages about a row's
 * LPARAM are answered from its record, so the code here reaches the record address itself through
 * Bypass. Template trees are laid out from the size of row 0 and the column widths, and OnSize
 * repeats this when either may have changed.
 */
#include "FCPanelListCtrl.h"

#include <windowsx.h>

#include <algorithm>
#include <string>

namespace {

const wchar_t kSelectEvent[] = L"select";
const wchar_t kCheckEvent[] = L"check";
const wchar_t kSelectSwitch[] = L"select";
const wchar_t kCheckSwitch[] = L"check";
// What WM_WINDOWPOSCHANGED carries when the list is asked to measure its rows again:
// SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOOWNERZORDER.
const UINT kRemeasureFlags = SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOOWNERZORDER;
// 0x0002 + 0x0004 + 0x0010 + 0x0200 = 0x0216. SWP_NOSIZE is not among them, so the message reads
// as a size change.
static_assert(kRemeasureFlags == 0x216, "the list view's re-measuring path");

bool IsRoutedMouseMessage(UINT message) { return message >= WM_MOUSEMOVE && message <= WM_MBUTTONDBLCLK; }

// "name:value" with at least one character behind the first ":".
bool SplitNameValue(const _bstr_t& event, _bstr_t* name, _bstr_t* value) {
  // An empty _bstr_t can hand out a null pointer, which std::wstring must not be given.
  const std::wstring text(event.length() ? static_cast<const wchar_t*>(event) : L"");
  const size_t colon = text.find(L':');
  // "a:b:c" gives the name "a" and the value "b:c"; "a:" is refused.
  if (colon == std::wstring::npos || colon + 1 >= text.size()) return false;
  *name = text.substr(0, colon).c_str();
  *value = text.substr(colon + 1).c_str();
  return true;
}

}  // namespace

template <class T>
FCPanelWindowT_ListCtrl<T>::FCPanelWindowT_ListCtrl() : m_hit() {}

template <class T>
FCPanelWindowT_ListCtrl<T>::~FCPanelWindowT_ListCtrl() = default;

template <class T>
_LIST_TEMPLATE* FCPanelWindowT_ListCtrl<T>::RegisterItemTemplate(const CString& xml, const int* columnIds, int count) {
  bool created = false;
  _LIST_TEMPLATE* tmpl = this->m_rows.RegisterTemplate(xml, columnIds, count, true, &created);
  CRect rect;
  // A template found again keeps its layout. In an empty list GetLayoutRect fails, and the layout
  // is left to a later OnSize.
  if (created && GetLayoutRect(&rect)) LayoutTemplate(tmpl, rect);
  return tmpl;
}

template <class T>
BOOL FCPanelWindowT_ListCtrl<T>::SetItemRecord(int row, _LIST_ITEM* record) {
  LVITEMW item = {};
  item.mask = LVIF_PARAM;
  item.iItem = row;
  item.lParam = reinterpret_cast<LPARAM>(record);
  // Sent as an ordinary message, the address would reach MapItemParam and be taken for user data.
  return static_cast<BOOL>(this->Bypass(LVM_SETITEMW, 0, reinterpret_cast<LPARAM>(&item)));
}

template <class T>
typename FCPanelWindowT_ListCtrl<T>::_LIST_ITEM* FCPanelWindowT_ListCtrl<T>::GetItemRecord(int row) {
  LVITEMW item = {};
  item.mask = LVIF_PARAM;
  item.iItem = row;
  // Bypass is needed here as well: MapItemParam calls this method, so a mapped LVM_GETITEMW would
  // recurse without end.
  if (row < 0 || !this->Bypass(LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item))) return nullptr;
  return this->m_rows.FindRecord(item.lParam);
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
  // Sets the switch the row's tree is drawn with; the list view's own LVIS_SELECTED state is left
  // to the caller, as in OnItemEvent.
  SetItemAttribute(row, kSelectSwitch, selected ? L"1" : L"0");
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
    // Ids pair with columns by index. With widths 100 and 50 from left 0, the items get 0 to 100
    // and 100 to 150, and a third id without a column gets width 0 at 150.
    const int right = index < columns ? left + this->GetColumnWidth(index) : left;
    if (FCPanelItemBase* item = root->FindItemById(tmpl->columnIds[column])) {
      item->SetSize(right - left, rect.Height());
      item->SetPos(CPoint(left, rect.top));
    }
    // Moves on even when no item has the id, so the following items stay under their columns.
    left = right;
  }
}

template <class T>
BOOL FCPanelWindowT_ListCtrl<T>::GetLayoutRect(CRect* rect) {
  if (!this->GetSafeHwnd() || !this->GetItemRect(0, rect, LVIR_BOUNDS)) return FALSE;
  // Drops the scroll position, so that the layout depends on the row's size alone.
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
LRESULT FCPanelWindowT_ListCtrl<T>::OnItemEvent(UINT message, WPARAM wParam, LPARAM lParam, const ItemEvent& event,
                                                int row, int column, BOOL* result) {
  // Events of other messages change nothing in the row and go straight to the parent.
  if (message == WM_LBUTTONDOWN) {
    _bstr_t name, value;
    if (event.event == _bstr_t(kSelectEvent)) {
      // The old row is cleared before the new one is set, so clicking the row that is already
      // selected leaves it selected.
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
      // The switch follows only when the list view accepted the new state, which keeps the drawn
      // mark and GetCheck in step.
      if (this->SetCheck(row, !checked)) SetItemAttribute(row, kCheckSwitch, checked ? L"0" : L"1");
    } else if (SplitNameValue(event.event, &name, &value)) {
      SetItemAttributeValue(row, name, value);
    }
  }
  // Sent last, so the parent's handler already finds the row in its new state.
  return FCPanelListModel::SendItemEvent(this, message, wParam, lParam, event, row, column, result);
}

template <class T>
void FCPanelWindowT_ListCtrl<T>::ForgetMousePoint() {
  // Row -1 stops the cursor routing, and the far point makes the next mouse message run a fresh
  // hit test.
  m_hit.iItem = -1;
  m_hit.pt = CPoint(this->kNowhere, this->kNowhere);
}

template <class T>
void FCPanelWindowT_ListCtrl<T>::OnSize() {
  CRect rect;
  if (GetLayoutRect(&rect)) this->m_rows.ForEachTemplate([&](_LIST_TEMPLATE& tmpl) { LayoutTemplate(&tmpl, rect); });
  this->RefreshTooltip(this, FCOwnerDrawWndBaseImpl::kAnyTools);
  this->Invalidate(TRUE);
}

template <class T>
void FCPanelWindowT_ListCtrl<T>::LoadAttributes(FCAttrNode* node) {
  this->LoadRowFills(node);
  int height = 0;
  node->GetAttrInt(this->kItemHeight, &height);
  if (height == this->m_nItemHeight) return;
  // Stored before the message below, because the row height is asked for while that message is
  // handled.
  this->m_nItemHeight = height;
  if (!this->GetSafeHwnd()) return;
  CRect rect;
  this->GetWindowRect(&rect);
  // An owner-draw list view asks for its row height again when it handles WM_WINDOWPOSCHANGED. The
  // size given is the present one, so the window itself does not change.
  WINDOWPOS position = {this->GetSafeHwnd(), nullptr, 0, 0, rect.Width(), rect.Height(), kRemeasureFlags};
  this->SendMessage(WM_WINDOWPOSCHANGED, 0, reinterpret_cast<LPARAM>(&position));
}

template <class T>
void FCPanelWindowT_ListCtrl<T>::PreSubclassWindow() {
  T::PreSubclassWindow();
  this->ModifyStyle(0, WS_CLIPSIBLINGS | WS_CLIPCHILDREN);
}

template <class T>
LRESULT FCPanelWindowT_ListCtrl<T>::MapItemParam(UINT message, WPARAM wParam, LVITEMW* item) {
  const UINT mask = item->mask;
  if (mask & ~LVIF_PARAM) {
    // The other fields go to the list view without the LPARAM bit, so it neither reveals nor
    // overwrites the record address. A mask of LVIF_TEXT | LVIF_PARAM (5) is sent as 1 and is 5
    // again for the caller.
    item->mask = mask & ~LVIF_PARAM;
    this->Bypass(message, wParam, reinterpret_cast<LPARAM>(item));
    item->mask = mask;
  }
  _LIST_ITEM* record = GetItemRecord(item->iItem);
  if (!record) return FALSE;
  if (message == LVM_GETITEMW)
    item->lParam = static_cast<LPARAM>(record->userData);
  else
    record->userData = static_cast<DWORD_PTR>(item->lParam);
  return TRUE;
}

template <class T>
LRESULT FCPanelWindowT_ListCtrl<T>::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (IsRoutedMouseMessage(message)) {
    const CPoint point(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
    // The hit test runs only for a new point; a click where the mouse already rests reuses the
    // stored row and column.
    if (point != CPoint(m_hit.pt)) {
      m_hit.pt = point;
      m_hit.flags = 0;
      this->Bypass(LVM_SUBITEMHITTEST, 0, reinterpret_cast<LPARAM>(&m_hit));
    }
    return this->OnRowMouseMessage(message, wParam, lParam, point, m_hit.iItem, m_hit.iSubItem);
  }
  switch (message) {
    case WM_ERASEBKGND:
      // Reports the background as erased, so the list view does not clear it on screen before the
      // buffered paint.
      return 1;
    case WM_SETCURSOR:
      if (m_hit.iItem >= 0 && m_hit.iSubItem >= 0) {
        BOOL result = FALSE;
        // The message has no point in lParam, so the last hit supplies row, column and position.
        // An item that sets the result keeps the list view from choosing the cursor.
        this->RouteToRow(message, wParam, lParam, m_hit.iItem, m_hit.iSubItem, m_hit.pt, &result);
        if (result) return TRUE;
      }
      break;
    case WM_NOTIFY: {
      // The list view handles the header's message first, so OnSize reads the new column widths.
      const LRESULT result = this->Bypass(message, wParam, lParam);
      const UINT code = reinterpret_cast<const NMHDR*>(lParam)->code;
      if (code == HDN_ITEMCHANGEDW || code == HDN_ITEMCHANGEDA) OnSize();
      return result;
    }
    case LVM_DELETEITEM: {
      // Looked up while the index still names this row; after the deletion the next row has moved
      // into it.
      _LIST_ITEM* record = GetItemRecord(static_cast<int>(wParam));
      const LRESULT result = this->Bypass(message, wParam, lParam);
      if (result) this->m_rows.DeleteRecord(record);
      return result;
    }
    case LVM_DELETEALLITEMS: {
      const LRESULT result = this->Bypass(message, wParam, lParam);
      if (result) this->m_rows.DeleteAllRecords();
      return result;
    }
    case LVM_GETITEMW:
    case LVM_SETITEMW:
      // LVM_INSERTITEMW is not mapped: its lParam goes into the slot as it is, and the row counts
      // as having no record until SetItemRecord is called.
      if (lParam && (reinterpret_cast<const LVITEMW*>(lParam)->mask & LVIF_PARAM))
        return MapItemParam(message, wParam, reinterpret_cast<LVITEMW*>(lParam));
      break;
    default:
      break;
  }
  return this->Bypass(message, wParam, lParam);
}

template class FCPanelWindowT_ListCtrl<CListCtrl>;
