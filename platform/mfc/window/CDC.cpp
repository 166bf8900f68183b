// Device contexts.
#include "afximpl.h"

namespace {

// The map is part of the thread's state, so a lookup finds the objects attached on the calling
// thread.
CHandleMap<HDC, CDC>& DcMap() { return AfxGetThreadState()->m_mapHDC; }

// A null object and an object without a handle both give null, so the callers below need one test
// for the two.
HGDIOBJ HandleOf(const CGdiObject* object) { return object ? object->m_hObject : nullptr; }

}  // namespace

// Deletes a DC that is still attached. DeleteDC is wrong for a DC obtained from a window, so the
// derived classes detach theirs before this destructor runs.
CDC::~CDC() {
  if (m_hDC) ::DeleteDC(Detach());
}

// Without an attached object for the handle the result is a temporary, which DeleteTempMap
// discards; keep the handle, not the pointer, for later use.
CDC* CDC::FromHandle(HDC hDC) { return DcMap().FromHandle<CDC>(hDC); }

void CDC::DeleteTempMap() { DcMap().DeleteTemp(); }

// Refuses null and refuses to replace a DC already held. On FALSE the handle still belongs to the
// caller.
BOOL CDC::Attach(HDC hDC) {
  if (!hDC || m_hDC) return FALSE;
  m_hDC = m_hAttribDC = hDC;
  DcMap().SetPermanent(hDC, this);
  return TRUE;
}

// Gives the handle up without deleting it: the caller has to delete or release it. The map entry
// goes first, so the handle no longer leads to this object.
HDC CDC::Detach() {
  HDC hDC = m_hDC;
  if (hDC) DcMap().RemoveHandle(hDC, this);
  m_hDC = m_hAttribDC = nullptr;
  return hDC;
}

// A null pDC makes a memory DC compatible with the screen. Until a bitmap is selected, its surface
// is a single monochrome pixel.
BOOL CDC::CreateCompatibleDC(CDC* pDC) {
  if (m_hDC) return FALSE;
  HDC created = ::CreateCompatibleDC(pDC ? pDC->m_hDC : nullptr);
  // Attach cannot refuse here, since m_hDC was tested above, so the new DC is not lost.
  return created && Attach(created);
}

BOOL CDC::DeleteDC() {
  if (!m_hDC) return FALSE;
  // Detach clears the member, so a second call returns FALSE and the destructor has nothing left
  // to delete.
  return ::DeleteDC(Detach());
}

// The number returned identifies the saved state for RestoreDC, which also accepts -1 for the
// latest one.
int CDC::SaveDC() { return ::SaveDC(m_hDC); }
BOOL CDC::RestoreDC(int nSavedDC) { return ::RestoreDC(m_hDC, nSavedDC); }
int CDC::GetDeviceCaps(int nIndex) const { return ::GetDeviceCaps(m_hDC, nIndex); }
CWnd* CDC::GetWindow() const { return CWnd::FromHandle(::WindowFromDC(m_hDC)); }

// Returns the object that was selected before, for the caller to select back.
CGdiObject* CDC::SelectStockObject(int nIndex) {
  HGDIOBJ stock = ::GetStockObject(nIndex);
  return stock ? CGdiObject::FromHandle(::SelectObject(m_hDC, stock)) : nullptr;
}

// This and the following overloads return the previously selected object. With nothing to select
// they return null and leave the DC as it was. The returned object may be temporary, so code that
// restores it much later should keep its handle.
CPen* CDC::SelectObject(CPen* pPen) {
  HGDIOBJ pen = HandleOf(pPen);
  return pen ? CPen::FromHandle(static_cast<HPEN>(::SelectObject(m_hDC, pen))) : nullptr;
}

CBrush* CDC::SelectObject(CBrush* pBrush) {
  HGDIOBJ brush = HandleOf(pBrush);
  return brush ? CBrush::FromHandle(static_cast<HBRUSH>(::SelectObject(m_hDC, brush))) : nullptr;
}

CFont* CDC::SelectObject(CFont* pFont) {
  HGDIOBJ font = HandleOf(pFont);
  return font ? CFont::FromHandle(static_cast<HFONT>(::SelectObject(m_hDC, font))) : nullptr;
}

// A bitmap can be selected into one memory DC at a time; otherwise the call fails.
CBitmap* CDC::SelectObject(CBitmap* pBitmap) {
  HGDIOBJ bitmap = HandleOf(pBitmap);
  return bitmap ? CBitmap::FromHandle(static_cast<HBITMAP>(::SelectObject(m_hDC, bitmap))) : nullptr;
}

CGdiObject* CDC::SelectObject(CGdiObject* pObject) {
  HGDIOBJ object = HandleOf(pObject);
  return object ? CGdiObject::FromHandle(::SelectObject(m_hDC, object)) : nullptr;
}

// For a region the result is its complexity, not a previous object, and null removes the clipping.
int CDC::SelectObject(CRgn* pRgn) { return SelectClipRgn(pRgn); }

HGDIOBJ CDC::SelectObject(HGDIOBJ hObject) { return hObject ? ::SelectObject(m_hDC, hObject) : nullptr; }

CPen* CDC::GetCurrentPen() const { return CPen::FromHandle(static_cast<HPEN>(::GetCurrentObject(m_hDC, OBJ_PEN))); }
CBrush* CDC::GetCurrentBrush() const {
  return CBrush::FromHandle(static_cast<HBRUSH>(::GetCurrentObject(m_hDC, OBJ_BRUSH)));
}
CFont* CDC::GetCurrentFont() const { return CFont::FromHandle(static_cast<HFONT>(::GetCurrentObject(m_hDC, OBJ_FONT))); }
CBitmap* CDC::GetCurrentBitmap() const {
  return CBitmap::FromHandle(static_cast<HBITMAP>(::GetCurrentObject(m_hDC, OBJ_BITMAP)));
}

COLORREF CDC::GetBkColor() const { return ::GetBkColor(m_hDC); }
COLORREF CDC::SetBkColor(COLORREF crColor) { return ::SetBkColor(m_hDC, crColor); }
int CDC::GetBkMode() const { return ::GetBkMode(m_hDC); }
int CDC::SetBkMode(int nBkMode) { return ::SetBkMode(m_hDC, nBkMode); }
COLORREF CDC::GetTextColor() const { return ::GetTextColor(m_hDC); }
COLORREF CDC::SetTextColor(COLORREF crColor) { return ::SetTextColor(m_hDC, crColor); }
int CDC::GetROP2() const { return ::GetROP2(m_hDC); }
int CDC::SetROP2(int nDrawMode) { return ::SetROP2(m_hDC, nDrawMode); }
int CDC::GetStretchBltMode() const { return ::GetStretchBltMode(m_hDC); }
int CDC::SetStretchBltMode(int nStretchMode) { return ::SetStretchBltMode(m_hDC, nStretchMode); }
int CDC::GetMapMode() const { return ::GetMapMode(m_hDC); }
int CDC::SetMapMode(int nMapMode) { return ::SetMapMode(m_hDC, nMapMode); }
UINT CDC::GetTextAlign() const { return ::GetTextAlign(m_hDC); }
UINT CDC::SetTextAlign(UINT nFlags) { return ::SetTextAlign(m_hDC, nFlags); }

// This and the origin setters below return the former value; if the call fails, that is the zeroed
// 0,0.
CPoint CDC::SetBrushOrg(int x, int y) {
  POINT old = {};
  ::SetBrushOrgEx(m_hDC, x, y, &old);
  return old;
}

CPoint CDC::GetViewportOrg() const {
  POINT origin = {};
  ::GetViewportOrgEx(m_hDC, &origin);
  return origin;
}

CPoint CDC::SetViewportOrg(int x, int y) {
  POINT old = {};
  ::SetViewportOrgEx(m_hDC, x, y, &old);
  return old;
}

CPoint CDC::SetViewportOrg(POINT point) { return SetViewportOrg(point.x, point.y); }

// With the origin at 10,5 an offset of 3,-2 moves it to 13,3 and returns 10,5.
CPoint CDC::OffsetViewportOrg(int nWidth, int nHeight) {
  POINT old = {};
  ::OffsetViewportOrgEx(m_hDC, nWidth, nHeight, &old);
  return old;
}

CPoint CDC::GetWindowOrg() const {
  POINT origin = {};
  ::GetWindowOrgEx(m_hDC, &origin);
  return origin;
}

CPoint CDC::SetWindowOrg(int x, int y) {
  POINT old = {};
  ::SetWindowOrgEx(m_hDC, x, y, &old);
  return old;
}

CPoint CDC::SetWindowOrg(POINT point) { return SetWindowOrg(point.x, point.y); }

void CDC::DPtoLP(LPPOINT lpPoints, int nCount) const { ::DPtoLP(m_hDC, lpPoints, nCount); }
// A RECT has the layout of two POINTs, left-top and right-bottom, so it is converted as an array
// of 2. Under a mapping mode with y upwards, top can end up greater than bottom.
void CDC::DPtoLP(LPRECT lpRect) const { ::DPtoLP(m_hDC, reinterpret_cast<LPPOINT>(lpRect), 2); }
void CDC::LPtoDP(LPPOINT lpPoints, int nCount) const { ::LPtoDP(m_hDC, lpPoints, nCount); }
void CDC::LPtoDP(LPRECT lpRect) const { ::LPtoDP(m_hDC, reinterpret_cast<LPPOINT>(lpRect), 2); }

int CDC::GetClipBox(LPRECT lpRect) const { return ::GetClipBox(m_hDC, lpRect); }
// GDI clips with a copy of the region, so the caller keeps its own and may delete it afterwards.
int CDC::SelectClipRgn(CRgn* pRgn) { return ::SelectClipRgn(m_hDC, static_cast<HRGN>(HandleOf(pRgn))); }
// A null region is valid only with RGN_COPY, which resets the clipping.
int CDC::SelectClipRgn(CRgn* pRgn, int nMode) {
  return ::ExtSelectClipRgn(m_hDC, static_cast<HRGN>(HandleOf(pRgn)), nMode);
}
int CDC::ExcludeClipRect(int x1, int y1, int x2, int y2) { return ::ExcludeClipRect(m_hDC, x1, y1, x2, y2); }
int CDC::ExcludeClipRect(LPCRECT lpRect) {
  return ExcludeClipRect(lpRect->left, lpRect->top, lpRect->right, lpRect->bottom);
}
int CDC::IntersectClipRect(int x1, int y1, int x2, int y2) { return ::IntersectClipRect(m_hDC, x1, y1, x2, y2); }
int CDC::IntersectClipRect(LPCRECT lpRect) {
  return IntersectClipRect(lpRect->left, lpRect->top, lpRect->right, lpRect->bottom);
}
int CDC::OffsetClipRgn(int x, int y) { return ::OffsetClipRgn(m_hDC, x, y); }
BOOL CDC::PtVisible(int x, int y) const { return ::PtVisible(m_hDC, x, y); }
BOOL CDC::RectVisible(LPCRECT lpRect) const { return ::RectVisible(m_hDC, lpRect); }

// Returns the former position; LineTo starts from the current one.
CPoint CDC::MoveTo(int x, int y) {
  POINT old = {};
  ::MoveToEx(m_hDC, x, y, &old);
  return old;
}

// The end point itself is not drawn, so joined lines do not paint it twice.
BOOL CDC::LineTo(int x, int y) { return ::LineTo(m_hDC, x, y); }
BOOL CDC::Polyline(const POINT* lpPoints, int nCount) { return ::Polyline(m_hDC, lpPoints, nCount); }
BOOL CDC::Polygon(const POINT* lpPoints, int nCount) { return ::Polygon(m_hDC, lpPoints, nCount); }
// Outlined with the current pen and filled with the current brush; the right and bottom edges are
// excluded.
BOOL CDC::Rectangle(int x1, int y1, int x2, int y2) { return ::Rectangle(m_hDC, x1, y1, x2, y2); }
BOOL CDC::Rectangle(LPCRECT lpRect) { return Rectangle(lpRect->left, lpRect->top, lpRect->right, lpRect->bottom); }
BOOL CDC::RoundRect(int x1, int y1, int x2, int y2, int x3, int y3) {
  return ::RoundRect(m_hDC, x1, y1, x2, y2, x3, y3);
}
BOOL CDC::Ellipse(int x1, int y1, int x2, int y2) { return ::Ellipse(m_hDC, x1, y1, x2, y2); }
BOOL CDC::Ellipse(LPCRECT lpRect) { return Ellipse(lpRect->left, lpRect->top, lpRect->right, lpRect->bottom); }

void CDC::FillRect(LPCRECT lpRect, CBrush* pBrush) { ::FillRect(m_hDC, lpRect, static_cast<HBRUSH>(HandleOf(pBrush))); }
void CDC::FrameRect(LPCRECT lpRect, CBrush* pBrush) {
  ::FrameRect(m_hDC, lpRect, static_cast<HBRUSH>(HandleOf(pBrush)));
}
// Inverting the same rectangle twice restores it.
void CDC::InvertRect(LPCRECT lpRect) { ::InvertRect(m_hDC, lpRect); }
BOOL CDC::FillRgn(CRgn* pRgn, CBrush* pBrush) {
  return ::FillRgn(m_hDC, static_cast<HRGN>(HandleOf(pRgn)), static_cast<HBRUSH>(HandleOf(pBrush)));
}
BOOL CDC::FrameRgn(CRgn* pRgn, CBrush* pBrush, int nWidth, int nHeight) {
  return ::FrameRgn(m_hDC, static_cast<HRGN>(HandleOf(pRgn)), static_cast<HBRUSH>(HandleOf(pBrush)), nWidth, nHeight);
}

// A solid colour fill without a brush: an opaque text output of nothing, in the colour as the
// background, which leaves the DC's background colour as it was.
void CDC::FillSolidRect(LPCRECT lpRect, COLORREF clr) {
  // ETO_OPAQUE fills with the background colour even in transparent mode, so the mode need not be
  // saved.
  COLORREF old = ::SetBkColor(m_hDC, clr);
  ::ExtTextOutW(m_hDC, 0, 0, ETO_OPAQUE, lpRect, nullptr, 0, nullptr);
  ::SetBkColor(m_hDC, old);
}

void CDC::FillSolidRect(int x, int y, int cx, int cy, COLORREF clr) {
  // The far edges are exclusive: x 10 with cx 5 gives right 15 and paints columns 10 to 14.
  RECT rect = {x, y, x + cx, y + cy};
  FillSolidRect(&rect, clr);
}

void CDC::Draw3dRect(LPCRECT lpRect, COLORREF clrTopLeft, COLORREF clrBottomRight) {
  Draw3dRect(lpRect->left, lpRect->top, lpRect->right - lpRect->left, lpRect->bottom - lpRect->top, clrTopLeft,
             clrBottomRight);
}

void CDC::Draw3dRect(int x, int y, int cx, int cy, COLORREF clrTopLeft, COLORREF clrBottomRight) {
  // The two light strips stop one pixel short and the dark ones run the full length, so the shared
  // corners get clrBottomRight. For 0,0 with size 10 by 6, the top covers columns 0 to 8 and the
  // right strip is column 9, rows 0 to 5.
  FillSolidRect(x, y, cx - 1, 1, clrTopLeft);
  FillSolidRect(x, y, 1, cy - 1, clrTopLeft);
  FillSolidRect(x + cx - 1, y, 1, cy, clrBottomRight);
  FillSolidRect(x, y + cy - 1, cx, 1, clrBottomRight);
}

// Drawn by XOR, so a second call with the same rectangle erases it.
void CDC::DrawFocusRect(LPCRECT lpRect) { ::DrawFocusRect(m_hDC, lpRect); }
BOOL CDC::DrawEdge(LPRECT lpRect, UINT nEdge, UINT nFlags) { return ::DrawEdge(m_hDC, lpRect, nEdge, nFlags); }
BOOL CDC::DrawFrameControl(LPRECT lpRect, UINT nType, UINT nState) {
  return ::DrawFrameControl(m_hDC, lpRect, nType, nState);
}
BOOL CDC::DrawIcon(int x, int y, HICON hIcon) { return ::DrawIcon(m_hDC, x, y, hIcon); }

BOOL CDC::BitBlt(int x, int y, int nWidth, int nHeight, CDC* pSrcDC, int xSrc, int ySrc, DWORD dwRop) {
  // The source may be null for raster operations that use none, such as BLACKNESS.
  return ::BitBlt(m_hDC, x, y, nWidth, nHeight, pSrcDC ? pSrcDC->m_hDC : nullptr, xSrc, ySrc, dwRop);
}

BOOL CDC::StretchBlt(int x, int y, int nWidth, int nHeight, CDC* pSrcDC, int xSrc, int ySrc, int nSrcWidth,
                     int nSrcHeight, DWORD dwRop) {
  return ::StretchBlt(m_hDC, x, y, nWidth, nHeight, pSrcDC ? pSrcDC->m_hDC : nullptr, xSrc, ySrc, nSrcWidth,
                      nSrcHeight, dwRop);
}

// Paints with the brush currently selected, combined as dwRop says.
BOOL CDC::PatBlt(int x, int y, int nWidth, int nHeight, DWORD dwRop) {
  return ::PatBlt(m_hDC, x, y, nWidth, nHeight, dwRop);
}
// Gives CLR_INVALID for a point outside the clipping region.
COLORREF CDC::GetPixel(int x, int y) const { return ::GetPixel(m_hDC, x, y); }
COLORREF CDC::SetPixel(int x, int y, COLORREF crColor) { return ::SetPixel(m_hDC, x, y, crColor); }

BOOL CDC::TextOut(int x, int y, LPCTSTR lpszString, int nCount) { return ::TextOutW(m_hDC, x, y, lpszString, nCount); }

BOOL CDC::ExtTextOut(int x, int y, UINT nOptions, LPCRECT lpRect, LPCTSTR lpszString, UINT nCount, LPINT lpDxWidths) {
  return ::ExtTextOutW(m_hDC, x, y, nOptions, lpRect, lpszString, nCount, lpDxWidths);
}

CSize CDC::TabbedTextOut(int x, int y, LPCTSTR lpszString, int nCount, int nTabPositions, LPINT lpnTabStopPositions,
                         int nTabOrigin) {
  // The result packs the width in the low word and the height in the high word: 0x00100040 is 64
  // wide and 16 high.
  return CSize(static_cast<DWORD>(
      ::TabbedTextOutW(m_hDC, x, y, lpszString, nCount, nTabPositions, lpnTabStopPositions, nTabOrigin)));
}

// With DT_CALCRECT nothing is drawn and lpRect is adjusted to the text instead.
int CDC::DrawText(LPCTSTR lpszString, int nCount, LPRECT lpRect, UINT nFormat) {
  return ::DrawTextW(m_hDC, lpszString, nCount, lpRect, nFormat);
}

BOOL CDC::GrayString(CBrush* pBrush, BOOL(CALLBACK* lpfnOutput)(HDC, LPARAM, int), LPARAM lpData, int nCount, int x,
                     int y, int nWidth, int nHeight) {
  return ::GrayStringW(m_hDC, static_cast<HBRUSH>(HandleOf(pBrush)), lpfnOutput, lpData, nCount, x, y, nWidth, nHeight);
}

int CDC::Escape(int nEscape, int nCount, LPCSTR lpszInData, LPVOID lpOutData) {
  return ::Escape(m_hDC, nEscape, nCount, lpszInData, lpOutData);
}

CSize CDC::GetTextExtent(LPCTSTR lpszString, int nCount) const {
  SIZE size = {};
  ::GetTextExtentPoint32W(m_hDC, lpszString, nCount, &size);
  return size;
}

CSize CDC::GetTabbedTextExtent(LPCTSTR lpszString, int nCount, int nTabPositions, LPINT lpnTabStopPositions) const {
  // Packed like the result of TabbedTextOut.
  return CSize(static_cast<DWORD>(
      ::GetTabbedTextExtentW(m_hDC, lpszString, nCount, nTabPositions, lpnTabStopPositions)));
}

BOOL CDC::GetTextMetrics(LPTEXTMETRIC lpMetrics) const { return ::GetTextMetricsW(m_hDC, lpMetrics); }

int CDC::GetTextFace(int nCount, LPTSTR lpszFacename) const { return ::GetTextFaceW(m_hDC, nCount, lpszFacename); }

CPaintDC::CPaintDC(CWnd* pWnd) : m_ps(), m_hWnd(AfxGetSafeHwnd(pWnd)) {
  // Without a window nothing is attached, and the destructor then skips EndPaint.
  if (m_hWnd) Attach(::BeginPaint(m_hWnd, &m_ps));
}

CPaintDC::~CPaintDC() {
  if (m_hDC) {
    ::EndPaint(m_hWnd, &m_ps);
    // Comes before the base destructor, which would otherwise call DeleteDC on a DC that EndPaint
    // has already given back.
    Detach();
  }
}

// A null window gives the DC of the whole screen.
CClientDC::CClientDC(CWnd* pWnd) : m_hWnd(AfxGetSafeHwnd(pWnd)) { Attach(::GetDC(m_hWnd)); }

CClientDC::~CClientDC() {
  // A DC from GetDC is released, not deleted; detaching it in the argument leaves the base
  // destructor nothing to do.
  if (m_hDC) ::ReleaseDC(m_hWnd, Detach());
}

// Covers the whole window, with caption and borders, and its origin is the window's corner rather
// than the client area's.
CWindowDC::CWindowDC(CWnd* pWnd) : m_hWnd(AfxGetSafeHwnd(pWnd)) { Attach(::GetWindowDC(m_hWnd)); }

CWindowDC::~CWindowDC() {
  // GetWindowDC is paired with ReleaseDC too, on the same window handle that was kept for it.
  if (m_hDC) ::ReleaseDC(m_hWnd, Detach());
}
