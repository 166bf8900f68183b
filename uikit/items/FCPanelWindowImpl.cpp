/*
 * Turns the messages of a skinned window into work on its item tree. OnWndMsg is the entry: it
 * answers a message itself, passes it to a handler, or returns FALSE so that default processing
 * runs. Mouse, cursor and hit-test messages meet in DispatchItemEvents, where the tree queues
 * events that are then handed to OnItemEvent. A paint through the memory DC leaves its frame in
 * m_background, and HandleParentDraw later copies pieces of it for child windows. There is no tree
 * until CreatePanel has run, so code that can be reached earlier tests m_pTopItem first. The DDX
 * wrappers at the end share RunExchange, which turns a thrown MFC exception into a report.
 */
#include "FCPanelWindowImpl.h"

#include <ImageDraw.h>
#include <windowsx.h>

#include "FCCtrlFactory.h"
#include "FCMemDC.h"
#include "FCSkinUIManager.h"

namespace {

// The signed macros matter: on a monitor left of the primary one x can be -10, which LOWORD would
// turn into 65526.
CPoint PointOf(LPARAM lParam) { return CPoint(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)); }

BOOL CALLBACK InvalidateChild(HWND child, LPARAM) {
  ::InvalidateRect(child, nullptr, FALSE);
  // FALSE would end the enumeration after the first child.
  return TRUE;
}

}  // namespace

FCPanelWindowImpl::FCPanelWindowImpl()
    : m_bKeepSystemFrame(0), m_skinFile(L""), m_bInDataExchangeReload(0), m_nDataExchangeCount(0),
      m_bPanelBuilt(FALSE) {
  // GetUpdateRgn copies into an existing region, so there must be one before the first WM_PAINT.
  m_updateRegion.CreateRectRgn(0, 0, 0, 0);
}

FCPanelWindowImpl::~FCPanelWindowImpl() = default;

BOOL FCPanelWindowImpl::CreatePanel(CWnd* window, const _bstr_t& skinFile) {
  if (!window || !::IsWindow(window->GetSafeHwnd())) return FALSE;
  // The separate reset destroys the old tree before the new top item is constructed; reset(new
  // ...) alone would build the new one while the old still existed.
  m_pTopItem.reset();
  m_pTopItem.reset(new FCPanelItemTop(window));
  // A failed load still leaves the new top item in place, so GetTopItem can be non-null while
  // IsPanelBuilt answers FALSE.
  m_bPanelBuilt = m_pTopItem->LoadSkin(skinFile);
  return m_bPanelBuilt;
}

void FCPanelWindowImpl::ResetWindowStyle(CWnd* window) {
  if (!m_bKeepSystemFrame) window->ModifyStyle(WS_CAPTION, 0);
  window->ModifyStyle(0, WS_CLIPCHILDREN);
  // The wrapper must be empty before CreateRectRgn attaches a new handle to it.
  m_updateRegion.DeleteObject();
  m_updateRegion.CreateRectRgn(0, 0, 0, 0);
}

void FCPanelWindowImpl::BeginNoRedraw(HWND window, DWORD style) {
  // Clearing the bit directly suppresses drawing without really hiding the window, as ShowWindow
  // would do. Nothing is invalidated here or in EndNoRedraw, so repainting is up to the caller.
  if (style & WS_VISIBLE) ::SetWindowLongW(window, GWL_STYLE, static_cast<LONG>(style & ~WS_VISIBLE));
}

void FCPanelWindowImpl::EndNoRedraw(HWND window, DWORD style) {
  // Writes back the whole saved style, not just the visible bit, so it needs the same value
  // BeginNoRedraw was given, and a style change made in between is overwritten.
  if (style & WS_VISIBLE) ::SetWindowLongW(window, GWL_STYLE, static_cast<LONG>(style));
}

void FCPanelWindowImpl::CountDataExchange() {
  if (m_nDataExchangeCount < 2) ++m_nDataExchangeCount;
}

BOOL FCPanelWindowImpl::OnWndMsg(CWnd* window, UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  const FCSkinUIMessages& messages = GetSkinUIManager()->GetMessages();
  const FCPanelItemTop* top = m_pTopItem.get();
  // A nonzero answer keeps the default processing from erasing the background, which would flicker
  // before WM_PAINT draws the panel.
  if (message == WM_ERASEBKGND) {
    *result = 1;
    return TRUE;
  }
  // The range covers moves and the left, right and middle buttons. The wheel lies just above it
  // and stays with the default processing; its point is in screen coordinates, which PointOf would
  // pass on as client ones.
  if (message >= WM_MOUSEMOVE && message <= WM_MBUTTONDBLCLK)
    return top && top->GetUseMouse() && HandleMouseMessage(message, wParam, lParam, result);
  if (message == WM_SETCURSOR) return top && top->GetUseCursor() && HandleSetCursor(window, wParam, lParam, result);
  if (message == WM_NCHITTEST) return top && top->GetUseHitTest() && HandleNcHitTest(window, wParam, lParam, result);
  // Windows can send this before WM_CREATE, when there is no tree yet.
  if (message == WM_GETMINMAXINFO) {
    if (!top) return FALSE;
    HandleGetMinMaxInfo(reinterpret_cast<MINMAXINFO*>(lParam));
    *result = 0;
    return TRUE;
  }
  if (message == WM_SIZE) {
    // A minimised window has no useful client size, so the layout of the last real size is kept.
    if (top && wParam != SIZE_MINIMIZED) HandleSize(window, wParam);
    return FALSE;
  }
  // Leaving the proposed rectangle as it is makes the client area cover the entire window.
  // WM_NCPAINT has to be swallowed as well, or the default frame would be drawn over the panel.
  if (message == WM_NCCALCSIZE || message == WM_NCPAINT) {
    if (m_bKeepSystemFrame) return FALSE;
    *result = message == WM_NCCALCSIZE ? 1 : 0;
    return TRUE;
  }
  if (message == WM_PAINT) {
    HandlePaint(window);
    *result = 0;
    return TRUE;
  }
  if (message == WM_COMMAND) {
    // The high word is 0 for menus and button clicks and 1 for accelerators, so an accelerator
    // with one of the panel ids does nothing here. The FALSE below lets the dialog's own command
    // handlers see the message too.
    if (HIWORD(wParam) == 0) HandleCommand(window, wParam);
    return FALSE;
  }
  if (message == messages.FC_SKINUI_WM_PARENTDRAW) {
    HandleParentDraw(window, reinterpret_cast<HDC>(wParam), reinterpret_cast<HWND>(lParam));
    return FALSE;
  }
  if (message == WM_CREATE) {
    GetSkinUIManager()->GetWindowList().Add(window);
    // Without a skin file name the window is listed with the manager but gets no tree.
    if (m_skinFile.length()) CreatePanel(window, m_skinFile);
    return TRUE;
  }
  if (message == WM_DESTROY) {
    // Pairs with the Add in WM_CREATE, so the manager's list does not keep a destroyed window.
    GetSkinUIManager()->GetWindowList().Remove(window);
    return FALSE;
  }
  if (message == messages.FC_SKINUI_WM_PANELWINDOWBASE_RELOAD_SKIN) {
    ReloadSkin(window);
    return TRUE;
  }
  if (message == messages.FC_SKINUI_WM_PANELWINDOWBASE_REDDX) {
    HandleReloadData(window);
    return FALSE;
  }
  return FALSE;
}

BOOL FCPanelWindowImpl::HandleMouseMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  BOOL handled = FALSE;
  DispatchItemEvents(message, wParam, lParam, PointOf(lParam), &handled);
  if (!handled) return FALSE;
  *result = 0;
  return TRUE;
}

BOOL FCPanelWindowImpl::HandleSetCursor(CWnd* window, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  // The lParam of WM_SETCURSOR carries a hit code and a message number, not a point, so the
  // position is asked for.
  CPoint point;
  ::GetCursorPos(&point);
  window->ScreenToClient(&point);
  BOOL handled = FALSE;
  DispatchItemEvents(WM_SETCURSOR, wParam, lParam, point, &handled);
  if (!handled) return FALSE;
  *result = TRUE;
  return TRUE;
}

BOOL FCPanelWindowImpl::HandleNcHitTest(CWnd* window, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  const CPoint screen = PointOf(lParam);
  // The frame is tested before the items, so a resizable window can still be sized where an item
  // reaches its edge. The top item has the last word on the code found.
  if (window->GetStyle() & WS_THICKFRAME) {
    if (const UINT hit = HitTestFrame(window, screen.x, screen.y)) {
      *result = m_pTopItem->FilterBorderHit(hit);
      return TRUE;
    }
  }
  CPoint point = screen;
  window->ScreenToClient(&point);
  BOOL handled = FALSE;
  DispatchItemEvents(WM_NCHITTEST, wParam, lParam, point, &handled);
  // A handled point becomes caption, so dragging there moves the window; an unhandled one goes to
  // the default hit test.
  if (!handled) return FALSE;
  *result = HTCAPTION;
  return TRUE;
}

// With a client area of (100,100)-(900,700) on the screen, (108,101) lies in the first corner
// square and gives HTTOPLEFT, (150,101) is above inner.top 104 and gives HTTOP, and (897,400) is
// past inner.right 896 and gives HTRIGHT.
UINT FCPanelWindowImpl::HitTestFrame(CWnd* window, int x, int y) const {
  CRect client;
  window->GetClientRect(&client);
  window->ClientToScreen(&client);
  const CPoint point(x, y);
  const struct {
    CRect square;
    UINT hit;
  } corners[] = {
      {CRect(client.left, client.top, client.left + kCornerSize, client.top + kCornerSize), HTTOPLEFT},
      {CRect(client.right - kCornerSize, client.top, client.right, client.top + kCornerSize), HTTOPRIGHT},
      {CRect(client.left, client.bottom - kCornerSize, client.left + kCornerSize, client.bottom), HTBOTTOMLEFT},
      {CRect(client.right - kCornerSize, client.bottom - kCornerSize, client.right, client.bottom), HTBOTTOMRIGHT},
  };
  // The first match wins, so in a client area under 20 pixels wide, where the squares overlap,
  // left beats right.
  for (const auto& corner : corners)
    if (corner.square.PtInRect(point)) return corner.hit;
  CRect inner = client;
  inner.DeflateRect(kBorderSize, kBorderSize);
  if (!client.PtInRect(point) || inner.PtInRect(point)) return 0;
  // The point is now known to be in the edge band, so whatever fails the three tests must be at
  // the bottom.
  if (x < inner.left) return HTLEFT;
  if (y < inner.top) return HTTOP;
  if (x >= inner.right) return HTRIGHT;
  return HTBOTTOM;
}

void FCPanelWindowImpl::DispatchItemEvents(UINT message, WPARAM wParam, LPARAM lParam, CPoint point, BOOL* handled) {
  if (!m_pTopItem) return;
  BOOL changed = FALSE;
  ItemEventQueue events;
  m_pTopItem->OnMouseMessage(message, wParam, lParam, point, handled, &changed, &events);
  // Events go out only after the tree has finished routing. All handlers share one handled flag,
  // which the tree may have set already and which is not reset between events.
  for (const ItemEvent& event : events) OnItemEvent(message, wParam, lParam, event.id, event.event, handled);
}

// A window without a caption would otherwise maximise over the taskbar. With a 40-pixel taskbar at
// the top, a work area of (0,40)-(1920,1080) gives position (0,40) and size 1920 by 1040. The
// caller has checked that the tree exists.
void FCPanelWindowImpl::HandleGetMinMaxInfo(MINMAXINFO* info) const {
  RECT work;
  ::SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
  info->ptMaxPosition = CPoint(work.left, work.top);
  info->ptMaxSize = CPoint(work.right - work.left, work.bottom - work.top);
  if (m_pTopItem->HasMinSize()) {
    const CSize minimum = m_pTopItem->GetMinSize();
    info->ptMinTrackSize = CPoint(minimum.cx, minimum.cy);
  }
}

void FCPanelWindowImpl::HandleSize(CWnd* window, WPARAM) {
  CRect client;
  window->GetClientRect(&client);
  m_pTopItem->Layout(client.Width(), client.Height(), m_pTopItem->GetWidth(), m_pTopItem->GetHeight());
  // Comes after Layout because the mask is painted from the items at their new places.
  if (m_pTopItem->GetUseRgn() && !client.IsRectEmpty()) UpdateRegion(window, client);
}

void FCPanelWindowImpl::UpdateRegion(CWnd* window, const CRect& client) {
  FCObjImage mask;
  // The mask needs 32 bits because the region is taken from its alpha channel. Its client
  // coordinates also suit SetWindowRgn, which counts from the window's corner, as long as
  // WM_NCCALCSIZE makes both areas the same. If the mask cannot be made, the former region stays.
  if (!mask.Create(client.Width(), client.Height(), 32)) return;
  m_pTopItem->PaintRegionMask(&mask);
  // The window owns the region once SetWindowRgn took it.
  HRGN region = CreateRegionFromAlpha(mask);
  if (region && !window->SetWindowRgn(region, TRUE)) ::DeleteObject(region);
}

void FCPanelWindowImpl::HandlePaint(CWnd* window) {
  // Must precede CPaintDC, whose BeginPaint validates the window and empties the update region.
  window->GetUpdateRgn(&m_updateRegion, FALSE);
  // Constructed before the early return on purpose: an empty or treeless window must be validated
  // too, or WM_PAINT would keep coming.
  CPaintDC dc(window);
  CRect client;
  window->GetClientRect(&client);
  if (client.IsRectEmpty() || !m_pTopItem) return;
  if (!m_pTopItem->GetUseMemDC()) {
    // This path leaves m_background as it was.
    DrawPanel(&dc, client);
    return;
  }
  FCMemDC memory(&dc, client);
  if (!memory.GetSafeHdc()) return;
  DrawPanel(&memory, client);
  // The frame stays as the background: its handle leaves the memory DC's bitmap member (the
  // object GetCurrentBitmap answers) before the memory DC goes.
  const HGDIOBJ frame = memory.GetCurrentBitmap()->Detach();
  // Detach only emptied the wrapper; the bitmap is still selected in the memory DC, so the frame
  // can be copied to the screen.
  memory.BlitBack();
  // Frees the previous frame, and Attach needs an empty wrapper.
  m_background.DeleteObject();
  m_background.Attach(frame);
}

void FCPanelWindowImpl::HandleCommand(CWnd* window, WPARAM wParam) {
  switch (LOWORD(wParam)) {
    case kPanelCommandMinimize:
      window->SendMessage(WM_SYSCOMMAND, SC_MINIMIZE);
      break;
    case kPanelCommandMaximize:
      window->PostMessage(WM_SYSCOMMAND, window->IsZoomed() ? SC_RESTORE : SC_MAXIMIZE);
      break;
    case kPanelCommandClose:
      // Posted, so the WM_COMMAND being handled finishes before the window can be destroyed.
      window->PostMessage(WM_CLOSE);
      break;
  }
}

void FCPanelWindowImpl::HandleParentDraw(CWnd* window, HDC dc, HWND child) {
  // Until a paint has gone through the memory DC there is no frame, and the child's DC is left
  // untouched.
  if (!m_background.GetSafeHandle() || !dc || !::IsWindow(child)) return;
  CRect rect;
  ::GetWindowRect(child, &rect);
  // The frame starts at the client origin, so the child's client position is its offset in the
  // bitmap: a child at (20,30) gets the pixels from (20,30) onwards at its own (0,0).
  window->ScreenToClient(&rect);
  HDC source = ::CreateCompatibleDC(dc);
  if (!source) return;
  // The old bitmap is selected back afterwards, since a bitmap still held by a DC could not be
  // deleted at the next paint.
  const HGDIOBJ old = ::SelectObject(source, m_background.GetSafeHandle());
  ::BitBlt(dc, 0, 0, rect.Width(), rect.Height(), source, rect.left, rect.top, SRCCOPY);
  ::SelectObject(source, old);
  ::DeleteDC(source);
}

void FCPanelWindowImpl::HandleReloadData(CWnd* window) {
  // The flag stands only around UpdateData, so the dialog's exchange code can tell this refill
  // from an ordinary one through IsReloadingData.
  m_bInDataExchangeReload = 1;
  window->UpdateData(FALSE);
  m_bInDataExchangeReload = 0;
}

void FCPanelWindowImpl::ReloadSkin(CWnd* window) {
  FCDetachedControlList controls;
  // The controls have to leave the old tree before CreatePanel destroys it. They are offered to
  // the factory between BeginReuse and EndReuse, and the new tree must be built inside that
  // bracket to pick them up.
  if (m_pTopItem) m_pTopItem->DetachControls(&controls);
  FCPanelItemWIN32Ctrl::CtrlFactory* factory = GetCtrlFactory();
  factory->BeginReuse();
  factory->AddReusable(controls);
  CreatePanel(window, m_skinFile);
  factory->EndReuse();
  window->Invalidate(TRUE);
}

template <class Function>
void FCPanelWindowImpl::RunExchange(const wchar_t* report, int nIDC, Function exchange) {
  try {
    exchange();
  } catch (CException* e) {
    // A _bstr_t holding no string converts to a null pointer, hence the length test. The record
    // lives on the stack, so it is valid only during Report.
    FCDataExchangeReport arguments = {0, m_skinFile.length() ? static_cast<LPCWSTR>(m_skinFile) : L"", nIDC};
    GetSkinUIManager()->GetErrorSink().Report(FC_SKINUI_ERROR_DDX, report, &arguments);
    e->Delete();
  }
}

// The leading :: is essential in every wrapper: without it the call would find the member itself
// and recurse without end.
void FCPanelWindowImpl::DDX_Text(CDataExchange* pDX, int nIDC, CString& value) {
  RunExchange(L"Error in DDX_Text(CDataExchange*, int, CString&);", nIDC, [&] { ::DDX_Text(pDX, nIDC, value); });
}

void FCPanelWindowImpl::DDX_Text(CDataExchange* pDX, int nIDC, BYTE& value) {
  RunExchange(L"Error in DDX_Text(CDataExchange*, int, BYTE&);", nIDC, [&] { ::DDX_Text(pDX, nIDC, value); });
}

void FCPanelWindowImpl::DDX_Text(CDataExchange* pDX, int nIDC, short& value) {
  RunExchange(L"Error in DDX_Text(CDataExchange*, int, short&);", nIDC, [&] { ::DDX_Text(pDX, nIDC, value); });
}

void FCPanelWindowImpl::DDX_Text(CDataExchange* pDX, int nIDC, int& value) {
  RunExchange(L"Error in DDX_Text(CDataExchange*, int, int&);", nIDC, [&] { ::DDX_Text(pDX, nIDC, value); });
}

void FCPanelWindowImpl::DDX_Text(CDataExchange* pDX, int nIDC, UINT& value) {
  RunExchange(L"Error in DDX_Text(CDataExchange*, int, UINT&);", nIDC, [&] { ::DDX_Text(pDX, nIDC, value); });
}

void FCPanelWindowImpl::DDX_Text(CDataExchange* pDX, int nIDC, long& value) {
  RunExchange(L"Error in DDX_Text(CDataExchange*, int, long&);", nIDC, [&] { ::DDX_Text(pDX, nIDC, value); });
}

void FCPanelWindowImpl::DDX_Text(CDataExchange* pDX, int nIDC, DWORD& value) {
  RunExchange(L"Error in DDX_Text(CDataExchange*, int, DWORD&);", nIDC, [&] { ::DDX_Text(pDX, nIDC, value); });
}

void FCPanelWindowImpl::DDX_Text(CDataExchange* pDX, int nIDC, float& value) {
  RunExchange(L"Error in DDX_Text(CDataExchange*, int, float&);", nIDC, [&] { ::DDX_Text(pDX, nIDC, value); });
}

void FCPanelWindowImpl::DDX_Text(CDataExchange* pDX, int nIDC, double& value) {
  RunExchange(L"Error in DDX_Text(CDataExchange*, int, double&);", nIDC, [&] { ::DDX_Text(pDX, nIDC, value); });
}

void FCPanelWindowImpl::DDX_Check(CDataExchange* pDX, int nIDC, int& value) {
  RunExchange(L"Error in DDX_Check(CDataExchange*, int, int&);", nIDC, [&] { ::DDX_Check(pDX, nIDC, value); });
}

// nIDC is the first button of the group; the value is the zero-based index of the checked one, or
// -1 for none.
void FCPanelWindowImpl::DDX_Radio(CDataExchange* pDX, int nIDC, int& value) {
  RunExchange(L"Error in DDX_Radio(CDataExchange*, int, int&);", nIDC, [&] { ::DDX_Radio(pDX, nIDC, value); });
}

// Filling the control selects by prefix, so "Rep" can pick "Report"; the Exact variant needs the
// whole text.
void FCPanelWindowImpl::DDX_LBString(CDataExchange* pDX, int nIDC, CString& value) {
  RunExchange(L"Error in DDX_LBString(CDataExchange*, int, CString&);", nIDC,
           [&] { ::DDX_LBString(pDX, nIDC, value); });
}

void FCPanelWindowImpl::DDX_LBStringExact(CDataExchange* pDX, int nIDC, CString& value) {
  RunExchange(L"Error in DDX_LBStringExact(CDataExchange*, int, CString&);", nIDC,
           [&] { ::DDX_LBStringExact(pDX, nIDC, value); });
}

// An index of -1 stands for no selection, as in DDX_CBIndex.
void FCPanelWindowImpl::DDX_LBIndex(CDataExchange* pDX, int nIDC, int& index) {
  RunExchange(L"Error in DDX_LBIndex(CDataExchange*, int, int&);", nIDC, [&] { ::DDX_LBIndex(pDX, nIDC, index); });
}

void FCPanelWindowImpl::DDX_CBString(CDataExchange* pDX, int nIDC, CString& value) {
  RunExchange(L"Error in DDX_CBString(CDataExchange*, int, CString&);", nIDC,
           [&] { ::DDX_CBString(pDX, nIDC, value); });
}

void FCPanelWindowImpl::DDX_CBStringExact(CDataExchange* pDX, int nIDC, CString& value) {
  RunExchange(L"Error in DDX_CBStringExact(CDataExchange*, int, CString&);", nIDC,
           [&] { ::DDX_CBStringExact(pDX, nIDC, value); });
}

void FCPanelWindowImpl::DDX_CBIndex(CDataExchange* pDX, int nIDC, int& index) {
  RunExchange(L"Error in DDX_CBIndex(CDataExchange*, int, int&);", nIDC, [&] { ::DDX_CBIndex(pDX, nIDC, index); });
}

void FCPanelWindowImpl::DDX_Scroll(CDataExchange* pDX, int nIDC, int& value) {
  RunExchange(L"Error in DDX_Scroll(CDataExchange*, int, int&);", nIDC, [&] { ::DDX_Scroll(pDX, nIDC, value); });
}

void FCPanelWindowImpl::DDX_Slider(CDataExchange* pDX, int nIDC, int& value) {
  RunExchange(L"Error in DDX_Slider(CDataExchange*, int, int&);", nIDC, [&] { ::DDX_Slider(pDX, nIDC, value); });
}

void InvalidateWindowTree(CWnd* window) {
  // A null or already destroyed window is ignored.
  if (!window || !::IsWindow(window->GetSafeHwnd())) return;
  window->Invalidate(TRUE);
  ::EnumChildWindows(window->GetSafeHwnd(), InvalidateChild, 0);
}
