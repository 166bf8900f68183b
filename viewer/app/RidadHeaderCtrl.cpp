/*
 * Paints the header completely in OnPaint: background and border first, then each column's
 * separator and text, clipped to the area inside the border. Setup supplies the bitmap and the
 * font; without a loaded bitmap the background is plain white.
 */
#include "RidadHeaderCtrl.h"

namespace {

const COLORREF kBorderColour = RGB(212, 222, 230);
const COLORREF kSeparatorColour = RGB(200, 200, 200);
constexpr int kSeparatorInset = 5;   // from the top and the bottom
constexpr int kTextInset = 5;        // both sides of a column's text
constexpr int kLastTextIndent = 10;  // the last column's text from its left edge
constexpr int kNarrowColumn = 16;    // no text in a column this narrow

}  // namespace

BEGIN_MESSAGE_MAP(CRidadHeaderCtrl, CHeaderCtrl)
  ON_WM_ERASEBKGND()
  ON_WM_PAINT()
END_MESSAGE_MAP()

void CRidadHeaderCtrl::Setup(UINT bitmapId, CFont* font) {
  m_background.LoadBitmap(bitmapId);
  m_pFont = font;
}

// Claims the erase as done: OnPaint covers the whole client area, so a separate erase would only
// flicker.
BOOL CRidadHeaderCtrl::OnEraseBkgnd(CDC*) { return TRUE; }

void CRidadHeaderCtrl::OnPaint() {
  CPaintDC dc(this);
  CRect client;
  GetClientRect(&client);
  DrawBackground(dc, client);
  CRect inner(client);
  inner.DeflateRect(1, 1);
  const int saved = dc.SaveDC();
  dc.IntersectClipRect(&inner);
  if (m_pFont) dc.SelectObject(m_pFont);
  dc.SetBkMode(TRANSPARENT);
  for (int index = 0; index < GetItemCount(); ++index) DrawColumn(dc, index, inner);
  dc.RestoreDC(saved);
}

void CRidadHeaderCtrl::DrawBackground(CDC& dc, const CRect& client) {
  BITMAP info = {};
  if (m_background.GetSafeHandle() && m_background.GetBitmap(&info)) {
    CDC source;
    source.CreateCompatibleDC(&dc);
    CBitmap* old = source.SelectObject(&m_background);
    dc.SetStretchBltMode(COLORONCOLOR);
    dc.StretchBlt(client.left + 1, client.top + 1, client.Width() - 2, client.Height() - 2, &source, 0, 0,
                  info.bmWidth, info.bmHeight, SRCCOPY);
    // The bitmap is selected out again before the memory DC goes, as the next paint needs it.
    source.SelectObject(old);
  } else {
    dc.FillSolidRect(&client, RGB(255, 255, 255));
  }
  CBrush border(kBorderColour);
  dc.FrameRect(&client, &border);
}

void CRidadHeaderCtrl::DrawColumn(CDC& dc, int index, const CRect& inner) {
  CRect cell;
  if (!GetItemRect(index, &cell)) return;
  if (index > 0) {
    // Drawn before the width check, so a narrow column keeps its separator. In a cell 24 pixels
    // high the line is 14 long and starts 5 below the top.
    dc.FillSolidRect(cell.left, cell.top + kSeparatorInset, 1, cell.Height() - 2 * kSeparatorInset,
                     kSeparatorColour);
  }
  if (cell.Width() <= kNarrowColumn) return;
  wchar_t text[MAX_PATH] = {};
  HDITEM item = {};
  item.mask = HDI_TEXT;
  item.pszText = text;
  item.cchTextMax = MAX_PATH;
  if (!GetItem(index, &item)) return;
  cell.top = inner.top;
  cell.bottom = inner.bottom;
  UINT format = DT_SINGLELINE | DT_VCENTER;
  if (index == GetItemCount() - 1) {
    cell.left += kLastTextIndent;
    format |= DT_END_ELLIPSIS;
  } else {
    cell.DeflateRect(kTextInset, 0);
    // Measured against the width left after both insets: an 80-pixel column gets the ellipsis once
    // its text is wider than 70.
    if (dc.GetTextExtent(text, static_cast<int>(wcslen(text))).cx > cell.Width()) format |= DT_END_ELLIPSIS;
  }
  dc.SetTextColor(RGB(0x1F, 0x23, 0x29));
  dc.DrawText(text, -1, &cell, format);
}
