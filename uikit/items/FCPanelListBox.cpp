/*
 * Keeps the address of a row's record in the list box's own item data slot, and finds the template
 * tree and state of the row through it. WindowProc turns a mouse point into a row before the
 * shared routing takes over, and answers item data messages from the record. Code that needs the
 * raw slot therefore has to use Bypass. Painting runs the list box's own WM_PAINT into the buffer
 * DC, and the draw requests this causes come back to DrawReflectedItem.
 */
#include "FCPanelListBox.h"

#include <windowsx.h>

namespace {

// The range 0x0200 to 0x0209 holds the move and the left, right and middle buttons; the wheel at
// 0x020A stays with the control.
bool IsRoutedMouseMessage(UINT message) { return message >= WM_MOUSEMOVE && message <= WM_MBUTTONDBLCLK; }

}  // namespace

template <class T>
FCPanelWindowT_ListBox<T>::FCPanelWindowT_ListBox() : m_lastPoint(0, 0), m_hPaintDC(nullptr) {}

template <class T>
FCPanelWindowT_ListBox<T>::~FCPanelWindowT_ListBox() = default;

template <class T>
int FCPanelWindowT_ListBox<T>::InsertItem(int index, const wchar_t* text, const CString& xml) {
  const int row = this->InsertString(index, text);
  if (row < 0) return row;
  bool created = false;
  _LIST_TEMPLATE* tmpl = RegisterItemTemplate(xml, &created);
  if (!tmpl) return row;
  // SetItemData would end in the LB_SETITEMDATA case of WindowProc, which refuses a row that has
  // no record yet, so the slot is written through Bypass.
  this->Bypass(LB_SETITEMDATA, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(this->NewItemRecord(tmpl)));
  FCPanelItemBase* root = tmpl->pRoot.get();
  if (root->GetHeight() != this->GetItemHeight(row))
    this->SetItemHeight(row, static_cast<UINT>(root->GetHeight() & 0xFFFF));
  // The extent only grows: with 200 set, a root 300 wide makes it 300, and a later one of 250
  // leaves it there.
  if (root->GetResizeXMode() == 1 && root->GetWidth() > this->GetHorizontalExtent())
    this->SetHorizontalExtent(root->GetWidth());
  CRect rect;
  // Read after the height was set, so a new template gets the size the list box really gave the
  // row.
  if (created && this->GetItemRect(row, &rect) != LB_ERR) {
    root->SetSize(rect.Width(), rect.Height());
    root->SetPos(CPoint(0, 0));
  }
  return row;
}

template <class T>
_LIST_TEMPLATE* FCPanelWindowT_ListBox<T>::RegisterItemTemplate(const CString& xml, bool* created) {
  return this->m_rows.RegisterTemplate(xml, nullptr, 0, false, created);
}

template <class T>
typename FCPanelWindowT_ListBox<T>::_LIST_ITEM* FCPanelWindowT_ListBox<T>::GetItemRecord(int row) {
  if (row < 0) return nullptr;
  // GetItemData would recurse here, because WindowProc answers LB_GETITEMDATA by calling this
  // method.
  const LRESULT slot = this->Bypass(LB_GETITEMDATA, static_cast<WPARAM>(row), 0);
  return slot == LB_ERR ? nullptr : this->m_rows.FindRecord(slot);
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
LRESULT FCPanelWindowT_ListBox<T>::OnItemEvent(UINT message, WPARAM wParam, LPARAM lParam, const ItemEvent& event,
                                               int row, BOOL* result) {
  return FCPanelListModel::SendItemEvent(this, message, wParam, lParam, event, row, 0, result);
}

template <class T>
void FCPanelWindowT_ListBox<T>::DrawContent(CDC* dc, const CRect&) {
  // The DC is remembered just for this synchronous call; once it is null again, DrawReflectedItem
  // turns every request away.
  m_hPaintDC = dc->GetSafeHdc();
  this->DefWindowProc(WM_PAINT, reinterpret_cast<WPARAM>(m_hPaintDC), 0);
  m_hPaintDC = nullptr;
}

template <class T>
void FCPanelWindowT_ListBox<T>::OnSize() {
  CRect rect;
  // Row 0 supplies the common width, while each template keeps its own height.
  if (this->GetSafeHwnd() && this->GetItemRect(0, &rect) != LB_ERR && rect.Width() > 0)
    this->m_rows.ForEachTemplate(
        [&](_LIST_TEMPLATE& tmpl) { tmpl.pRoot->SetSize(rect.Width(), tmpl.pRoot->GetHeight()); });
  this->RefreshTooltip(this, FCOwnerDrawWndBaseImpl::kAnyTools);
  this->Invalidate(TRUE);
}

template <class T>
void FCPanelWindowT_ListBox<T>::LoadAttributes(FCAttrNode* node) {
  this->LoadRowFills(node);
  node->GetAttrInt(this->kItemHeight, &this->m_nItemHeight);
}

template <class T>
void FCPanelWindowT_ListBox<T>::PreSubclassWindow() {
  T::PreSubclassWindow();
  // With both owner-draw bits the list box keeps one height for all rows: the fixed one goes.
  this->ModifyStyle(LBS_OWNERDRAWFIXED, kAddedStyle);
}

template <class T>
void FCPanelWindowT_ListBox<T>::DrawReflectedItem(LPDRAWITEMSTRUCT draw) {
  if (!m_hPaintDC || draw->hDC != m_hPaintDC || !this->m_rgnUpdate.RectInRegion(&draw->rcItem)) return;
  this->DrawItem(draw);
  CRgn drawn;
  drawn.CreateRectRgnIndirect(&draw->rcItem);
  // A second request for the same row in this pass then fails the region test above.
  this->m_rgnUpdate.CombineRgn(&this->m_rgnUpdate, &drawn, RGN_DIFF);
}

template <class T>
LRESULT FCPanelWindowT_ListBox<T>::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (IsRoutedMouseMessage(message)) {
    const CPoint point(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
    int row = this->m_nHoverRow;
    // A click at the point of the last move keeps the hover row without a new hit test.
    if (point != m_lastPoint) {
      m_lastPoint = point;
      BOOL outside = TRUE;
      const UINT item = this->ItemFromPoint(point, outside);
      // ItemFromPoint names the nearest row even for a point beside the rows, so the flag decides.
      row = outside ? -1 : static_cast<int>(item);
    }
    return this->OnRowMouseMessage(message, wParam, lParam, point, row, 0);
  }
  switch (message) {
    case WM_SETCURSOR:
      if (this->m_nHoverRow >= 0) {
        BOOL result = FALSE;
        // WM_SETCURSOR carries no coordinates in lParam, hence the remembered row and point.
        RouteMouseToRow(message, wParam, lParam, this->m_nHoverRow, m_lastPoint, &result);
        if (result) return TRUE;
      }
      break;
    case LB_DELETESTRING: {
      // Fetched before the deletion, since afterwards the index belongs to the next row; it is
      // freed only if the row really went.
      _LIST_ITEM* record = GetItemRecord(static_cast<int>(wParam));
      const LRESULT result = this->Bypass(message, wParam, lParam);
      if (record && result != LB_ERR) this->m_rows.DeleteRecord(record);
      return result;
    }
    case LB_RESETCONTENT: {
      const LRESULT result = this->Bypass(message, wParam, lParam);
      this->m_rows.DeleteAllRecords();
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
      // Client area and background are taken out of the request, because rows are drawn only into
      // the paint's DC; the invalidation brings them at the next paint.
      return this->Bypass(message, wParam, lParam & ~static_cast<LPARAM>(PRF_CLIENT | PRF_ERASEBKGND));
    case WM_PRINTCLIENT:
      this->Invalidate(TRUE);
      return 0;
    default:
      break;
  }
  return this->Bypass(message, wParam, lParam);
}

// The member definitions are in this .cpp, so another base class needs its own instantiation here.
template class FCPanelWindowT_ListBox<CListBox>;
