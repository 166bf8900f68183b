/*
 * Reads, shows and edits the quarantine list. A timer started with the window polls the store; its
 * last tick sorts the items and inserts one empty row for each, after which a row's number is its
 * index in m_items. Painting arrives through the parent's custom-draw notification, and DrawRow
 * leaves behind the button rectangles that a later click is tested against. A click marks its row,
 * remembers the item and runs the press in a nested message loop, from which the restore or delete
 * handler is called.
 */
#include "RidadListCtrl.h"

#include "Dlg_Restore.h"
#include "Dlg_RestoreAll.h"
#include "resource.h"

namespace {

constexpr UINT_PTR kLoadingTimer = 200;
constexpr UINT kLoadingPeriodMs = 100;
constexpr int kLargeFontHeight = -26;
constexpr int kSmallFontHeight = -12;
constexpr int kButtonWidth = 41;
constexpr int kButtonHeight = 19;
constexpr int kButtonIndent = 6;  // from the cell's left edge, and between the two images
constexpr int kTextMargin = 5;

const COLORREF kMarkedRowColour = RGB(255, 253, 208);
const COLORREF kOddRowColour = RGB(255, 255, 255);
const COLORREF kEvenRowColour = RGB(246, 246, 246);
const COLORREF kTextColour = RGB(0x1F, 0x23, 0x29);

struct ColumnSpec {
  const wchar_t* heading;
  int width;
};
const ColumnSpec kColumns[CRidadListCtrl::kColumnCount] = {
    {L"隔离内容", 168}, {L"隔离原因", 140}, {L"处理时间", 110}, {L"操作", 100}};

// The button shape: three pixels off each corner.
const RECT kCutCorners[] = {{0, 0, 1, 2},   {1, 0, 2, 1},   {39, 0, 41, 1}, {40, 1, 41, 2},
                            {40, 17, 41, 19}, {39, 18, 40, 19}, {0, 18, 2, 19}, {0, 17, 1, 18}};

void BuildButtonRegion(CRgn& region) {
  region.CreateRectRgn(0, 0, kButtonWidth, kButtonHeight);
  for (const RECT& corner : kCutCorners) {
    CRgn cut;
    cut.CreateRectRgnIndirect(&corner);
    region.CombineRgn(&region, &cut, RGN_DIFF);
  }
}

// Copies the system's GUI font and changes only the height. A negative height asks for the height
// of the characters, without the internal leading.
void CreateGuiFont(CFont& font, int height) {
  LOGFONTW description = {};
  GetObjectW(GetStockObject(DEFAULT_GUI_FONT), sizeof(description), &description);
  description.lfHeight = height;
  font.CreateFontIndirect(&description);
}

void BlitImage(CDC& dc, CBitmap& image, const CRect& at) {
  CDC source;
  source.CreateCompatibleDC(&dc);
  CBitmap* old = source.SelectObject(&image);
  dc.BitBlt(at.left, at.top, at.Width(), at.Height(), &source, 0, 0, SRCCOPY);
  source.SelectObject(old);
}

}  // namespace

BEGIN_MESSAGE_MAP(CRidadListCtrl, CListCtrl)
  ON_WM_CREATE()
  ON_WM_ERASEBKGND()
  ON_WM_LBUTTONDOWN()
  ON_WM_DRAWITEM()
  ON_WM_TIMER()
  ON_BN_CLICKED(IDC_ROW_RESTORE, OnRestoreClick)
  ON_BN_CLICKED(IDC_ROW_DELETE, OnDeleteClick)
END_MESSAGE_MAP()

CRidadListCtrl::CRidadListCtrl(IStowbinLib& library) : m_store(library) {
  CreateGuiFont(m_largeFont, kLargeFontHeight);
  CreateGuiFont(m_smallFont, kSmallFontHeight);
  m_restoreImage.LoadBitmap(IDB_RESTORE);
  m_deleteImage.LoadBitmap(IDB_DELETE);
  m_restoreButton.LoadBitmaps(IDB_RESTORE, IDB_RESTORE_PRESSED);
  m_deleteButton.LoadBitmaps(IDB_DELETE, IDB_DELETE_PRESSED);
  BuildButtonRegion(m_buttonRegion);
  m_store.StartEnumeration(m_items);
}

CRidadListCtrl::~CRidadListCtrl() = default;

BOOL CRidadListCtrl::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID, IRidadListHost* host) {
  // Set before the window exists, because OnCreate starts the timer whose ticks report to the
  // host.
  m_pHost = host;
  if (!CListCtrl::Create(dwStyle, rect, pParentWnd, nID)) return FALSE;
  const auto header = reinterpret_cast<HWND>(SendMessage(LVM_GETHEADER));
  if (header && m_header.SubclassWindow(header)) m_header.Setup(IDB_HEADER, &m_smallFont);
  return TRUE;
}

void CRidadListCtrl::SetupColumns() {
  for (int column = 0; column < kColumnCount; ++column)
    InsertColumn(column, kColumns[column].heading, LVCFMT_LEFT, kColumns[column].width);
}

int CRidadListCtrl::OnCreate(LPCREATESTRUCT lpCreateStruct) {
  const int result = CListCtrl::OnCreate(lpCreateStruct);
  if (result == -1) return result;
  ModifyStyle(LVS_TYPEMASK, LVS_REPORT);
  // The control takes its row height from this font, which gives the 19-pixel buttons room,
  // although DrawRow writes in the small one.
  SetFont(&m_largeFont);
  const CRect buttonRect(0, 0, kButtonWidth, kButtonHeight);
  const struct {
    CBitmapButton* button;
    UINT id;
  } buttons[] = {{&m_restoreButton, IDC_ROW_RESTORE}, {&m_deleteButton, IDC_ROW_DELETE}};
  for (const auto& entry : buttons) {
    // Created without WS_VISIBLE: the button stays hidden until PressButton puts it over an image.
    entry.button->Create(L"", WS_CHILD | BS_OWNERDRAW, buttonRect, this, entry.id);
    // The window takes its own copy of the shape (the system owns it once it was set).
    CRgn shape;
    // CopyRgn needs an existing region as its target, hence the empty one. After a successful
    // SetWindowRgn the handle is detached so that the destructor does not delete it; after a
    // failed one the destructor frees it.
    shape.CreateRectRgn(0, 0, 0, 0);
    shape.CopyRgn(&m_buttonRegion);
    if (entry.button->SetWindowRgn(static_cast<HRGN>(shape.GetSafeHandle()), FALSE)) shape.Detach();
  }
  SetTimer(kLoadingTimer, kLoadingPeriodMs, nullptr);
  return result;
}

BOOL CRidadListCtrl::OnEraseBkgnd(CDC* pDC) {
  CRect client;
  GetClientRect(&client);
  pDC->FillSolidRect(&client, kOddRowColour);
  return TRUE;
}

void CRidadListCtrl::OnTimer(UINT_PTR nIDEvent) {
  if (nIDEvent != kLoadingTimer) {
    CListCtrl::OnTimer(nIDEvent);
    return;
  }
  if (!m_store.IsEnumerationDone()) {
    if (m_pHost) m_pHost->ShowLoadingCount(m_store.EnumeratedCount());
    return;
  }
  // Stopped first, since another tick would insert all the rows a second time.
  KillTimer(kLoadingTimer);
  ShowRows();
}

void CRidadListCtrl::ShowRows() {
  // Sorted before the rows are inserted, so that row and item index agree. The rows get no text of
  // their own; DrawRow takes it from m_items.
  SortNewestFirst(m_items);
  SetRedraw(FALSE);
  for (size_t row = 0; row < m_items.size(); ++row) InsertItem(static_cast<int>(row), L"");
  SetRedraw(TRUE);
  if (m_pHost) {
    m_pHost->ShowListControls(!m_items.empty());
    m_pHost->EndLoading();
  }
  GetParent()->Invalidate(TRUE);
  Invalidate(TRUE);
}

LRESULT CRidadListCtrl::OnCustomDraw(NMLVCUSTOMDRAW* draw) {
  switch (draw->nmcd.dwDrawStage) {
    case CDDS_PREPAINT:
      return CDRF_NOTIFYITEMDRAW;
    case CDDS_ITEMPREPAINT: {
      CClientDC dc(this);
      DrawRow(dc, static_cast<int>(draw->nmcd.dwItemSpec));
      return CDRF_SKIPDEFAULT;
    }
    default:
      return CDRF_SKIPDEFAULT;
  }
}

// The list reports the bounds of column 0 as those of the whole row, so the path cell is cut off
// where the threat column begins. With the initial widths and no scrolling, 0 to 518 becomes 0 to
// 168.
CRect CRidadListCtrl::CellRect(int row, int column) const {
  CRect cell;
  if (column == kPathColumn) {
    GetItemRect(row, &cell, LVIR_BOUNDS);
    CRect next;
    GetSubItemRect(row, kThreatColumn, LVIR_BOUNDS, next);
    cell.right = next.left;
  } else {
    GetSubItemRect(row, column, LVIR_BOUNDS, cell);
  }
  return cell;
}

void CRidadListCtrl::DrawRow(CDC& dc, int row) {
  // RemoveRow drops the item before its row, so the control can briefly have one row more than
  // there are items.
  if (row < 0 || row >= static_cast<int>(m_items.size())) return;
  const QuarantineItem& item = m_items[row];
  CRect client;
  GetClientRect(&client);
  CRect bounds;
  GetItemRect(row, &bounds, LVIR_BOUNDS);
  bounds.right = client.right;
  // The mark wins over the stripes; otherwise row 0 is grey, row 1 white, and so on.
  const COLORREF fill = row == m_nMarkedRow ? kMarkedRowColour : (row % 2 ? kOddRowColour : kEvenRowColour);
  dc.FillSolidRect(&bounds, fill);

  DrawLinkButtons(dc, CellRect(row, kActionColumn));

  const int saved = dc.SaveDC();
  dc.SelectObject(&m_smallFont);
  dc.SetBkMode(TRANSPARENT);
  dc.SetTextColor(kTextColour);
  const CString texts[] = {item.formerPath, item.threat, item.TimeText()};
  for (int column = kPathColumn; column <= kTimeColumn; ++column) {
    CRect cell = CellRect(row, column);
    cell.left += kTextMargin;
    dc.DrawText(texts[column], &cell, DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS | DT_NOPREFIX);
  }
  dc.RestoreDC(saved);
}

// Draws both images and records where they lie. In a cell 30 pixels high they start 5 below its
// top; restore covers 6 to 47 from the cell's left edge and delete 53 to 94.
void CRidadListCtrl::DrawLinkButtons(CDC& dc, const CRect& cell) {
  const int top = cell.top + (cell.Height() - kButtonHeight) / 2;
  CRect restore(cell.left + kButtonIndent, top, cell.left + kButtonIndent + kButtonWidth, top + kButtonHeight);
  CRect remove(restore);
  remove.OffsetRect(kButtonWidth + kButtonIndent, 0);
  BlitImage(dc, m_restoreImage, restore);
  BlitImage(dc, m_deleteImage, remove);
  // Kept relative to the cell, so one pair of rectangles serves the click test in every row.
  restore.OffsetRect(-cell.left, -cell.top);
  remove.OffsetRect(-cell.left, -cell.top);
  m_restoreRect = restore;
  m_deleteRect = remove;
}

// Finds the row by arithmetic from the top of row 0, which is negative once the list is scrolled:
// with a top of -40 and rows of 26, y = 30 gives 70 / 26 = row 2. A point below the last row gives
// -1, and one to the right of all columns counts as the action column.
CRidadListCtrl::Hit CRidadListCtrl::HitTestCell(CPoint point) const {
  const int count = GetItemCount();
  if (point.x < 0 || point.y < 0 || count == 0) return {-1, -1};
  CRect first;
  GetItemRect(0, &first, LVIR_BOUNDS);
  const int height = first.Height();
  if (height <= 0 || point.y < first.top || (point.y - first.top) / height >= count) return {-1, -1};
  const int row = (point.y - first.top) / height;
  const CRect threat = CellRect(row, kThreatColumn);
  if (point.x < threat.left) return {row, kPathColumn};
  if (point.x < threat.right) return {row, kThreatColumn};
  for (int column = kTimeColumn; column < kColumnCount; ++column)
    if (CellRect(row, column).right > point.x) return {row, column};
  return {row, kActionColumn};
}

void CRidadListCtrl::MarkRow(int row) {
  if (row == m_nMarkedRow) return;
  const int old = m_nMarkedRow;
  m_nMarkedRow = row;
  for (int changed : {old, row})
    if (changed >= 0) RedrawItems(changed, changed);
  UpdateWindow();
}

// The base handler is not called, so the control does no selecting of its own. A click outside the
// rows arrives as row -1 and clears the mark.
void CRidadListCtrl::OnLButtonDown(UINT nFlags, CPoint point) {
  const Hit hit = HitTestCell(point);
  MarkRow(hit.row);
  if (hit.row < 0 || hit.column != kActionColumn || hit.row >= static_cast<int>(m_items.size())) return;
  const CRect cell = CellRect(hit.row, kActionColumn);
  const CPoint inCell(point.x - cell.left, point.y - cell.top);
  CBitmapButton* button = nullptr;
  CRect image;
  if (m_restoreRect.PtInRect(inCell)) {
    button = &m_restoreButton;
    image = m_restoreRect;
  } else if (m_deleteRect.PtInRect(inCell)) {
    button = &m_deleteButton;
    image = m_deleteRect;
  }
  if (!button) return;
  // A copy and not an index: indices shift when rows are removed, so OnDeleteClick looks the item
  // up again.
  m_pressedItem = m_items[hit.row];
  PressButton(*button, image, cell, nFlags, point);
}

void CRidadListCtrl::PressButton(CBitmapButton& button, const CRect& image, const CRect& cell, UINT nFlags,
                                 CPoint point) {
  CRect at(image);
  at.OffsetRect(cell.TopLeft());
  button.SetWindowPos(nullptr, at.left, at.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_SHOWWINDOW);
  // The click is passed on in the button's coordinates: x = 430 in the list is 6 in a button
  // placed at 424.
  const CPoint inButton(point.x - at.left, point.y - at.top);
  button.SendMessage(WM_LBUTTONDOWN, nFlags, MAKELPARAM(inButton.x, inButton.y));
  MSG message;
  // The button holds the capture while it is pressed. Its click notification is handled inside
  // DispatchMessage, so a restore dialog or a deletion has finished before this condition is
  // tested again, and the window may be gone by then.
  while (::IsWindow(button.m_hWnd) && ::GetCapture() == button.m_hWnd) {
    const BOOL got = ::GetMessageW(&message, nullptr, 0, 0);
    // WM_QUIT was taken from the queue here, so it is posted again for the outer loop.
    if (got == 0) {
      ::PostQuitMessage(static_cast<int>(message.wParam));
      break;
    }
    if (got == -1) break;
    ::TranslateMessage(&message);
    ::DispatchMessageW(&message);
  }
  if (!::IsWindow(button.m_hWnd)) return;
  button.ShowWindow(SW_HIDE);
  // The corners outside the button's shape are the list's: repaint them with what lies there now.
  InvalidateRect(&at, TRUE);
}

void CRidadListCtrl::OnDrawItem(int nIDCtl, LPDRAWITEMSTRUCT lpDrawItemStruct) {
  // Clips the owner-drawn bitmap to the button's shape, leaving the cut corners unpainted.
  if (nIDCtl == IDC_ROW_RESTORE || nIDCtl == IDC_ROW_DELETE)
    ::SelectClipRgn(lpDrawItemStruct->hDC, static_cast<HRGN>(m_buttonRegion.GetSafeHandle()));
  CListCtrl::OnDrawItem(nIDCtl, lpDrawItemStruct);
}

void CRidadListCtrl::OnRestoreClick() {
  if (!m_pressedItem) return;
  // A local copy, which outlasts a reset of m_pressedItem while the dialog is open.
  const QuarantineItem item = *m_pressedItem;
  CDlg_Restore dialog(m_store, item, this);
  dialog.DoModal();
}

void CRidadListCtrl::OnDeleteClick() {
  if (!m_pressedItem) return;
  const int index = IndexOf(*m_pressedItem);
  if (index < 0) return;
  m_store.Delete(m_items[index].storeName);  // the row goes even when the store refused
  RemoveRow(index);
}

void CRidadListCtrl::RemoveRow(int index) {
  if (index < 0 || index >= static_cast<int>(m_items.size())) return;
  m_items.erase(m_items.begin() + index);
  DeleteItem(index);
  // Keeps the mark on the same item: with row 4 marked, removing row 2 moves the mark to 3,
  // removing 4 clears it, and removing 6 changes nothing.
  if (m_nMarkedRow == index)
    m_nMarkedRow = -1;
  else if (m_nMarkedRow > index)
    --m_nMarkedRow;
  RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
  if (m_items.empty()) {
    ForgetPressed();
    if (m_pHost) m_pHost->ShowListControls(false);
  }
}

// The rows go first, while their items still exist. Unlike RemoveRow, this does not notify the
// host.
void CRidadListCtrl::DeleteAll() {
  DeleteAllItems();
  for (const QuarantineItem& item : m_items) m_store.Delete(item.storeName);
  m_items.clear();
  ForgetPressed();
}

void CRidadListCtrl::ForgetPressed() {
  m_pressedItem.reset();
  m_nMarkedRow = -1;
  // An empty rectangle contains no point, so no button can be hit until a row is drawn again.
  m_restoreRect.SetRectEmpty();
  m_deleteRect.SetRectEmpty();
}

int CRidadListCtrl::Find(const CString& text, int firstRow) {
  const int row = FindItemRow(m_items, text, firstRow);
  if (row < 0) return -1;
  EnsureVisible(row, FALSE);
  Invalidate();
  CRect bounds;
  GetItemRect(row, &bounds, LVIR_BOUNDS);
  // The point lies just inside the row's top-left corner, away from the buttons, so the click only
  // marks. It is posted, so MarkedRow still gives the old row when Find returns.
  PostMessage(WM_LBUTTONDOWN, 0, MAKELPARAM(bounds.left + 1, bounds.top + 1));
  return row;
}

void CRidadListCtrl::OnRestoreAll() {
  CDlg_RestoreAll dialog(m_items, *this, m_store, this);
  dialog.DoModal();
  // The button rectangles are emptied only when no rows are left; remaining rows still need them
  // for their clicks.
  if (m_items.empty()) ForgetPressed();
  m_pressedItem.reset();
  m_nMarkedRow = -1;
}
