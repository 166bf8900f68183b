#include "FCPanelListBox.h"

#include <windowsx.h>

#include <algorithm>

namespace {

const int kNowhere = -2009;
const wchar_t kResizeXMode[] = L"resize_x_mode";

bool IsRoutedMouseMessage(UINT message) { return message >= WM_MOUSEMOVE && message <= WM_MBUTTONDBLCLK; }

}  // namespace

template <class T>
FCPanelWindowT_ListBox<T>::FCPanelWindowT_ListBox()
    : m_rows(this), m_nItemHeight(-1), m_nHoverRow(-1), m_lastPoint(0, 0), m_hPaintDC(nullptr) {
  m_rowFills.Reset();
}

template <class T>
FCPanelWindowT_ListBox<T>::~FCPanelWindowT_ListBox() = default;

template <class T>
int FCPanelWindowT_ListBox<T>::InsertItem(int index, const wchar_t* text, const CString& xml) {
  const int row = this->InsertString(index, text);
  if (row < 0) return row;
  bool created = false;
  _LIST_TEMPLATE* tmpl = RegisterItemTemplate(xml, &created);
  if (!tmpl) return row;
  Bypass(LB_SETITEMDATA, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(NewItemRecord(tmpl)));
  FCPanelItemBase* root = tmpl->pRoot.get();
  if (root->GetHeight() != this->GetItemHeight(row)) this->SetItemHeight(row, static_cast<UINT>(root->GetHeight() & 0xFFFF));
  if (root->GetResizeXMode() == 1 && root->GetWidth() > this->GetHorizontalExtent())
    this->SetHorizontalExtent(root->GetWidth());
  CRect rect;
  if (created && this->GetItemRect(row, &rect) != LB_ERR) {
    root->SetSize(rect.Width(), rect.Height());
    root->SetPos(CPoint(0, 0));
  }
  return row;
}

template <class T>
_LIST_TEMPLATE* FCPanelWindowT_ListBox<T>::RegisterItemTemplate(const CString& xml, bool* created) {
  return m_rows.RegisterTemplate(xml, nullptr, 0, false, created);
}

template <class T>
typename FCPanelWindowT_ListBox<T>::_LIST_ITEM* FCPanelWindowT_ListBox<T>::GetItemRecord(int row) {
  if (row < 0) return nullptr;
  const LRESULT slot = Bypass(LB_GETITEMDATA, static_cast<WPARAM>(row), 0);
  return slot == LB_ERR ? nullptr : m_rows.FindRecord(slot);
}

template <class T>
void FCPanelWindowT_ListBox<T>::SetItemAttribute(int row, const char* name, const char* value) {
  const _bstr_t wideName(name), wideValue(value);
  if (_LIST_ITEM* record = GetItemRecord(row)) FCPanelListModel::SetRecordSwitch(record, wideName, wideValue);
  InvalidateItem(row);
}

template <class T>
void FCPanelWindowT_ListBox<T>::InvalidateItem(int row) {
  CRect rect;
  if (row >= 0 && this->GetItemRect(row, &rect) != LB_ERR) this->InvalidateRect(&rect, TRUE);
}

template <class T>
FCPanelListModel::RowQuery FCPanelWindowT_ListBox<T>::QueryFor(int row) {
  return [this, row](int kind, const _bstr_t& name, VARIANT* value) {
    BOOL handled = FALSE;
    QueryItemAttribute(row, kind, name, value, &handled);
    return handled;
  };
}

template <class T>
typename FCPanelWindowT_ListBox<T>::_LIST_ITEM* FCPanelWindowT_ListBox<T>::ApplyRowAttributes(
    int row, FCAttributeSet* applied) {
  _LIST_ITEM* record = GetItemRecord(row);
  if (record) m_rows.ApplyRecord(record, QueryFor(row), applied);
  return record;
}

template <class T>
void FCPanelWindowT_ListBox<T>::RouteMouseToRow(UINT message, WPARAM wParam, LPARAM lParam, int row, CPoint point,
                                                BOOL* result) {
  _LIST_ITEM* record = GetItemRecord(row);
  if (!record) return;
  FCAttributeSet applied;
  m_rows.ApplyRecord(record, QueryFor(row), &applied);
  CRect rect;
  if (this->GetItemRect(row, &rect) == LB_ERR) return;
  record->pTemplate->pRoot->SetPos(rect.TopLeft());
  ItemEventQueue events;
  m_rows.RouteMouse(record, applied, message, wParam, lParam, point, result, &events);
  for (const ItemEvent& event : events) OnItemEvent(message, wParam, lParam, event, row, result);
}

template <class T>
void FCPanelWindowT_ListBox<T>::DrawItem(LPDRAWITEMSTRUCT draw) {
  const int row = static_cast<int>(draw->itemID);
  if (row < 0) return;
  CDC dc;
  dc.Attach(draw->hDC);
  const bool selected = (draw->itemState & (ODS_SELECTED | ODS_FOCUS)) != 0;
  FCPanelListModel::DrawRowBackground(&dc, draw->rcItem, row, selected, row == m_nHoverRow, m_rowFills, this);
  if (_LIST_ITEM* record = ApplyRowAttributes(row))
    FCPanelListModel::DrawRowTree(&dc, draw->rcItem, record->pTemplate->pRoot.get());
  dc.Detach();
}

template <class T>
void FCPanelWindowT_ListBox<T>::MeasureItem(LPMEASUREITEMSTRUCT measure) {
  if (m_nItemHeight > 0) measure->itemHeight = static_cast<UINT>(m_nItemHeight);
}

template <class T>
LRESULT FCPanelWindowT_ListBox<T>::OnItemEvent(UINT message, WPARAM wParam, LPARAM lParam, const ItemEvent& event,
                                               int row, BOOL* result) {
  return FCPanelListModel::SendItemEvent(this, message, wParam, lParam, event, row, 0, result);
}

template <class T>
void FCPanelWindowT_ListBox<T>::OnMouseLeave() {
  if (m_nHoverRow < 0) return;
  const int old = m_nHoverRow;
  m_nHoverRow = -1;
  m_lastPoint = CPoint(kNowhere, kNowhere);
  if (m_rowFills.GetEnableHover()) InvalidateItem(old);
  BOOL result = FALSE;
  RouteMouseToRow(WM_MOUSEMOVE, 0, MAKELPARAM(kNowhere, kNowhere), old, m_lastPoint, &result);
}

template <class T>
void FCPanelWindowT_ListBox<T>::DrawContent(CDC* dc, const CRect&) {
  m_hPaintDC = dc->GetSafeHdc();
  this->DefWindowProc(WM_PAINT, reinterpret_cast<WPARAM>(m_hPaintDC), 0);
  m_hPaintDC = nullptr;
}

template <class T>
void FCPanelWindowT_ListBox<T>::AddTooltipTools(CToolTipCtrl* tooltip, CWnd*, int row) {
  CRect client;
  this->GetClientRect(&client);
  const auto addRow = [&](int index) {
    CRect rect;
    if (this->GetItemRect(index, &rect) == LB_ERR || rect.top >= client.bottom) return false;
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
  const int count = this->GetCount();
  for (int index = std::max(this->GetTopIndex(), 0); index < count; ++index)
    if (!addRow(index)) break;
}

template <class T>
void FCPanelWindowT_ListBox<T>::OnScroll() {
  this->CreateTooltip(this, FCOwnerDrawWndBaseImpl::kAnyTools);
  this->Invalidate(TRUE);
}

template <class T>
void FCPanelWindowT_ListBox<T>::OnSize() {
  CRect rect;
  if (this->GetSafeHwnd() && this->GetItemRect(0, &rect) != LB_ERR && rect.Width() > 0)
    m_rows.ForEachTemplate([&](_LIST_TEMPLATE& tmpl) { tmpl.pRoot->SetSize(rect.Width(), tmpl.pRoot->GetHeight()); });
  this->CreateTooltip(this, FCOwnerDrawWndBaseImpl::kAnyTools);
  this->Invalidate(TRUE);
}

template <class T>
void FCPanelWindowT_ListBox<T>::LoadAttributes(FCAttrNode* node) {
  this->LoadFillAttributes(node);
  m_rowFills.LoadAttrib(node);
  node->GetAttrInt(kItemHeight, &m_nItemHeight);
}

template <class T>
void FCPanelWindowT_ListBox<T>::PreSubclassWindow() {
  T::PreSubclassWindow();
  // With both owner-draw bits the list box keeps one height for all rows: the fixed one goes.
  this->ModifyStyle(LBS_OWNERDRAWFIXED, kAddedStyle);
}

template <class T>
BOOL FCPanelWindowT_ListBox<T>::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
  if (message == WM_DRAWITEM) {
    auto* draw = reinterpret_cast<LPDRAWITEMSTRUCT>(lParam);
    if (m_hPaintDC && draw->hDC == m_hPaintDC && this->m_rgnUpdate.RectInRegion(&draw->rcItem)) {
      DrawItem(draw);
      CRgn drawn;
      drawn.CreateRectRgnIndirect(&draw->rcItem);
      this->m_rgnUpdate.CombineRgn(&this->m_rgnUpdate, &drawn, RGN_DIFF);
    }
    return TRUE;
  }
  if (message == WM_MEASUREITEM) {
    MeasureItem(reinterpret_cast<LPMEASUREITEMSTRUCT>(lParam));
    return TRUE;
  }
  return T::OnChildNotify(message, wParam, lParam, pResult);
}

template <class T>
LRESULT FCPanelWindowT_ListBox<T>::OnMouseMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  const CPoint point(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
  int row = m_nHoverRow;
  if (point != m_lastPoint) {
    m_lastPoint = point;
    BOOL outside = TRUE;
    const UINT item = this->ItemFromPoint(point, outside);
    row = outside ? -1 : static_cast<int>(item);
  }
  if (message == WM_LBUTTONDOWN) this->SetCapture();
  if (message == WM_LBUTTONUP) ::ReleaseCapture();
  if (message == WM_MOUSEMOVE && row != m_nHoverRow) {
    const int old = m_nHoverRow;
    m_nHoverRow = row;
    if (m_rowFills.GetEnableHover()) {
      InvalidateItem(old);
      InvalidateItem(row);
    }
    BOOL oldResult = FALSE;
    RouteMouseToRow(message, wParam, lParam, old, point, &oldResult);
  }
  BOOL result = FALSE;
  RouteMouseToRow(message, wParam, lParam, m_nHoverRow, point, &result);
  return Bypass(message, wParam, lParam);
}

template <class T>
LRESULT FCPanelWindowT_ListBox<T>::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (IsRoutedMouseMessage(message)) return OnMouseMessage(message, wParam, lParam);
  switch (message) {
    case WM_SETCURSOR:
      if (m_nHoverRow >= 0) {
        BOOL result = FALSE;
        RouteMouseToRow(message, wParam, lParam, m_nHoverRow, m_lastPoint, &result);
        if (result) return TRUE;
      }
      break;
    case LB_DELETESTRING: {
      _LIST_ITEM* record = GetItemRecord(static_cast<int>(wParam));
      const LRESULT result = Bypass(message, wParam, lParam);
      if (record && result != LB_ERR) m_rows.DeleteRecord(record);
      return result;
    }
    case LB_RESETCONTENT: {
      const LRESULT result = Bypass(message, wParam, lParam);
      m_rows.DeleteAllRecords();
      return result;
    }
    case LB_GETITEMDATA: {
      _LIST_ITEM* record = GetItemRecord(static_cast<int>(wParam));
      return record ? static_cast<LRESULT>(record->userData) : LB_ERR;
    }
    case LB_SETITEMDATA: {
      _LIST_ITEM* record = GetItemRecord(static_cast<int>(wParam));
      if (!record) return LB_ERR;
      record->userData = static_cast<DWORD_PTR>(lParam);
      return 1;
    }
    case WM_PRINT:
      this->Invalidate(TRUE);
      return Bypass(message, wParam, lParam & ~static_cast<LPARAM>(PRF_CLIENT | PRF_ERASEBKGND));
    case WM_PRINTCLIENT:
      this->Invalidate(TRUE);
      return 0;
    default:
      break;
  }
  return Bypass(message, wParam, lParam);
}

template class FCPanelWindowT_ListBox<CListBox>;
