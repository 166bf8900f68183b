/*
 * Paints the gallery's own controls and its banded dialog, and counts or traces the calls so that
 * the application can report whether the framework reached them. The owner-drawn controls are
 * called through DrawItem and MeasureItem, the colored static and the reflecting button through
 * their reflection maps. Painting code puts back the colors, modes and objects it changes in a DC
 * it was handed. CBitmapDC pairs a memory DC with a bitmap and undoes the selection when
 * destroyed.
 */
#include "GalleryControls.h"

namespace {

// The look of the product (the skin's palette).
constexpr COLORREF kBrand = RGB(0x1E, 0x6F, 0xD9);
constexpr COLORREF kBrandDeep = RGB(0x15, 0x57, 0xB0);
constexpr COLORREF kBrandPressed = RGB(0x1B, 0x64, 0xC3);
constexpr COLORREF kGround = RGB(0xF4, 0xF6, 0xF9);
constexpr COLORREF kPanel = RGB(0xFF, 0xFF, 0xFF);
constexpr COLORREF kText = RGB(0x1F, 0x23, 0x29);
constexpr COLORREF kSecondary = RGB(0x6B, 0x74, 0x80);
constexpr COLORREF kAttention = RGB(0xFD, 0xF3, 0xE1);
constexpr COLORREF kRowMarks[] = {RGB(0x2E, 0x9E, 0x5B), RGB(0xE8, 0xA3, 0x3D), RGB(0xD9, 0x3A, 0x3A)};
constexpr int kRowHeights[] = {22, 30, 38};

// The pen has the fill color, so no outline shows. Both old objects are selected back before the
// locals are destroyed, because a GDI object must not be deleted while a DC still holds it.
void DrawRoundedFill(CDC* dc, const RECT& rect, COLORREF fill) {
  CBrush brush(fill);
  CPen pen(PS_SOLID, 1, fill);
  CBrush* oldBrush = dc->SelectObject(&brush);
  CPen* oldPen = dc->SelectObject(&pen);
  dc->RoundRect(rect.left, rect.top, rect.right, rect.bottom, 8, 8);
  dc->SelectObject(oldPen);
  dc->SelectObject(oldBrush);
}

}  // namespace

void COwnerButton::DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct) {
  ++m_drawCount;
  CDC* dc = CDC::FromHandle(lpDrawItemStruct->hDC);
  CRect rect = lpDrawItemStruct->rcItem;
  // The corners outside the rounded shape stay visible, so they get the dialog's face color first.
  dc->FillSolidRect(&rect, ::GetSysColor(COLOR_BTNFACE));
  bool pressed = (lpDrawItemStruct->itemState & ODS_SELECTED) != 0;
  DrawRoundedFill(dc, rect, pressed ? kBrandPressed : kBrand);
  CString text;
  GetWindowText(text);
  int oldMode = dc->SetBkMode(TRANSPARENT);
  COLORREF oldColor = dc->SetTextColor(RGB(255, 255, 255));
  dc->DrawText(text, &rect, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
  dc->SetTextColor(oldColor);
  dc->SetBkMode(oldMode);
  if (lpDrawItemStruct->itemState & ODS_FOCUS) {
    CRect focus = rect;
    focus.DeflateRect(3, 3);
    dc->DrawFocusRect(&focus);
  }
}

void COwnerList::PreSubclassWindow() {
  CListBox::PreSubclassWindow();
  // LBS_HASSTRINGS makes the list keep the item texts itself, which DrawItem needs for GetText;
  // the variable style is what allows a height for each row.
  ModifyStyle(LBS_OWNERDRAWFIXED, LBS_OWNERDRAWVARIABLE | LBS_HASSTRINGS);
}

void COwnerList::MeasureItem(LPMEASUREITEMSTRUCT lpMeasureItemStruct) {
  ++m_measureCount;
  // Heights repeat every three rows: item 4 gives 4 % 3 = 1, so 30 pixels.
  lpMeasureItemStruct->itemHeight = static_cast<UINT>(kRowHeights[lpMeasureItemStruct->itemID % 3]);
}

void COwnerList::DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct) {
  // An empty list can ask for its focus to be drawn with item id -1; that is no row, so it is
  // neither counted nor painted.
  if (static_cast<int>(lpDrawItemStruct->itemID) < 0) return;
  ++m_drawCount;
  CDC* dc = CDC::FromHandle(lpDrawItemStruct->hDC);
  CRect rect = lpDrawItemStruct->rcItem;
  int row = static_cast<int>(lpDrawItemStruct->itemID);
  bool selected = (lpDrawItemStruct->itemState & ODS_SELECTED) != 0;
  dc->FillSolidRect(&rect, selected ? kBrand : (row % 2 ? kGround : kPanel));
  // The mark keeps 4 pixels clear above and below: in a row 22 high it is 14 high.
  dc->FillSolidRect(rect.left + 4, rect.top + 4, 4, rect.Height() - 8, kRowMarks[row % 3]);
  CString text;
  GetText(row, text);
  CRect textRect = rect;
  textRect.left += 14;
  int oldMode = dc->SetBkMode(TRANSPARENT);
  COLORREF oldColor = dc->SetTextColor(selected ? RGB(255, 255, 255) : kText);
  dc->DrawText(text, &textRect, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS);
  dc->SetTextColor(oldColor);
  dc->SetBkMode(oldMode);
}

// clang-format off
BEGIN_MESSAGE_MAP(CReflectButton, CButton)
  ON_CONTROL_REFLECT_EX(BN_CLICKED, OnReflectedClicked)
END_MESSAGE_MAP()
// clang-format on

BOOL CReflectButton::OnReflectedClicked() {
  if (m_trace) m_trace->push_back(L"child");
  // TRUE keeps the click from the parent, FALSE lets the parent's handler run after this one.
  return m_handle;
}

// clang-format off
BEGIN_MESSAGE_MAP(CColoredStatic, CStatic)
  ON_WM_CTLCOLOR_REFLECT()
END_MESSAGE_MAP()
// clang-format on

CColoredStatic::CColoredStatic() : m_brush(kAttention) {}

// The returned brush is used after this call ends, so it is a member and not a local. The text
// background gets the same color, or the letters would stand in differently colored boxes.
HBRUSH CColoredStatic::CtlColor(CDC* pDC, UINT) {
  ++m_colorCount;
  pDC->SetBkColor(kAttention);
  pDC->SetTextColor(kSecondary);
  return m_brush;
}

// clang-format off
BEGIN_MESSAGE_MAP(CBandDialog, CDialog)
  ON_WM_ERASEBKGND()
END_MESSAGE_MAP()
// clang-format on

BOOL CBandDialog::OnEraseBkgnd(CDC* pDC) {
  CRect client;
  GetClientRect(&client);
  pDC->FillSolidRect(&client, ::GetSysColor(COLOR_BTNFACE));
  // Only the height is given, in dialog units; MapDialogRect turns it into pixels for the dialog's
  // font, and the sides then come from the client area.
  CRect band(0, 0, 0, kBandDialogUnits);
  MapDialogRect(&band);
  band.left = client.left;
  band.right = client.right;
  // The gradient, one line at a time.
  for (int y = 0; y < band.bottom; ++y) {
    // The first line gets the start color and the last one the end color. For red from 30 to 21 in
    // a band of 31 lines, y = 15 gives 30 + (-135 / 30) = 26. A one-line band divides by 1 instead
    // of 0.
    auto mix = [&](int from, int to) { return from + (to - from) * y / (band.bottom > 1 ? band.bottom - 1 : 1); };
    COLORREF line = RGB(mix(GetRValue(kBrand), GetRValue(kBrandDeep)), mix(GetGValue(kBrand), GetGValue(kBrandDeep)),
                        mix(GetBValue(kBrand), GetBValue(kBrandDeep)));
    pDC->FillSolidRect(band.left, y, band.Width(), 1, line);
  }
  // Created at the first erase and kept, so later repaints reuse it.
  if (!m_titleFont.m_hObject)
    m_titleFont.CreateFont(-16, 0, 0, 0, FW_BOLD, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                           CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH, L"宋体");
  CString title;
  GetWindowText(title);
  CRect text = band;
  text.left += 16;
  CFont* oldFont = pDC->SelectObject(&m_titleFont);
  int oldMode = pDC->SetBkMode(TRANSPARENT);
  COLORREF oldColor = pDC->SetTextColor(RGB(255, 255, 255));
  pDC->DrawText(title, &text, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
  pDC->SetTextColor(oldColor);
  pDC->SetBkMode(oldMode);
  pDC->SelectObject(oldFont);
  pDC->Draw3dRect(&client, kBrandDeep, kBrandDeep);
  // Tells Windows that the background is done, so it is not erased again over the band.
  return TRUE;
}

// The bitmap is made compatible with the target, since a new memory DC holds only a monochrome
// one. The old bitmap is kept as a handle too, because the object SelectObject returns may be a
// temporary that idle processing deletes.
CBitmapDC::CBitmapDC(CDC* target, int width, int height) {
  CreateCompatibleDC(target);
  m_bitmap.CreateCompatibleBitmap(target, width, height);
  m_pOldBitmap = SelectObject(&m_bitmap);
  if (m_pOldBitmap) m_hOldBitmap = m_pOldBitmap->m_hObject;
}

CBitmapDC::~CBitmapDC() {
  // Runs before the members are destroyed, so m_bitmap is out of the DC when it is deleted. A
  // caller that has already restored the old bitmap sets the handle to null to skip this.
  if (m_hOldBitmap) SelectObject(m_hOldBitmap);
}
