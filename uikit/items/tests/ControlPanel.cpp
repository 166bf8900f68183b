/*
 * Puts a real topmost window on the screen and lets tests compare what its controls draw with the
 * skin's own pixels. One panel is opened per suite and shared, so SetUp moves the pointer away and
 * empties the recorded commands before each test. A test makes a control, steers the pointer while
 * messages are dispatched, then captures the control's area and counts or reads colours. Colours
 * are plain 0xRRGGBB numbers throughout and are converted only where GDI or a pixel buffer needs
 * another order.
 */
#include "ControlPanel.h"

#include <FCPixelProcess.h>

#include "FCImageCache.h"
#include "FCSkinUIManager.h"
#include "Samples.h"

namespace uikittest {

namespace {

// COLORREF keeps red in the low byte, so 0xF4F6F9 becomes 0x00F9F6F4.
COLORREF Colorref(unsigned rgb) { return RGB(rgb >> 16, (rgb >> 8) & 0xFF, rgb & 0xFF); }

void FillGround(HDC dc, const RECT& rect) {
  HBRUSH brush = ::CreateSolidBrush(Colorref(kPanelGround));
  ::FillRect(dc, &rect, brush);
  ::DeleteObject(brush);
}

}  // namespace

bool ControlPanel::Open() {
  return CreateEx(WS_EX_TOPMOST, nullptr, L"", WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, kX, kY, kWidth, kHeight,
                  nullptr, nullptr) != FALSE;
}

LRESULT ControlPanel::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_PAINT) {
    CPaintDC dc(this);
    FillGround(dc.GetSafeHdc(), CRect(0, 0, kWidth, kHeight));
    return 0;
  }
  // Claims the erasing as done, because WM_PAINT fills the whole client area anyway.
  if (message == WM_ERASEBKGND) return 1;
  if (message == GetSkinUIManager()->GetMessages().FC_SKINUI_WM_PARENTDRAW) {
    CRect rect;
    ::GetClientRect(reinterpret_cast<HWND>(lParam), &rect);
    FillGround(reinterpret_cast<HDC>(wParam), rect);
    return 0;
  }
  if (message == WM_COMMAND) {
    // The reflection runs first: the control has handled its notification by now.
    const LRESULT result = CWnd::WindowProc(message, wParam, lParam);
    const HWND sender = reinterpret_cast<HWND>(lParam);
    // A command without a sender window, such as a menu's, is recorded with a check state of 0.
    commands.push_back({LOWORD(wParam), HIWORD(wParam), sender ? ::SendMessageW(sender, BM_GETCHECK, 0, 0) : 0});
    return result;
  }
  return CWnd::WindowProc(message, wParam, lParam);
}

std::unique_ptr<CWnd> ControlPanel::Make(const wchar_t* type, const char* xml, const RECT& rect, int id) {
  TestElement element(xml);
  std::unique_ptr<CWnd> control(GetCtrlFactory()->CreateControl(element.Node(), rect, this, type, id));
  // As the control item gives it the skin's font.
  if (control) control->SetFont(GetSkinUIManager()->GetFontCache().GetDefaultFont());
  return control;
}

void ControlPanel::Repaint() {
  RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN | RDW_FRAME);
}

std::unique_ptr<TestCanvas> ControlPanel::Capture(CWnd* control) {
  Repaint();
  CRect rect;
  control->GetClientRect(&rect);
  control->ClientToScreen(&rect);
  // The rectangle goes from the control's client area over screen coordinates to the panel's,
  // since the pixels are copied from the panel's DC.
  ScreenToClient(&rect);
  std::unique_ptr<TestCanvas> canvas(new TestCanvas(rect.Width(), rect.Height(), 0));
  HDC dc = ::GetDC(m_hWnd);
  ::BitBlt(canvas->GetDC(), 0, 0, rect.Width(), rect.Height(), dc, rect.left, rect.top, SRCCOPY);
  ::ReleaseDC(m_hWnd, dc);
  return canvas;
}

bool ControlPanel::HoverAt(CWnd* control, POINT point, const std::function<bool()>& hovered) {
  control->ClientToScreen(&point);
  ::SetCursorPos(point.x, point.y);
  // Gives up after 5 seconds and then returns false, so callers assert the result.
  return PumpMessagesUntil(hovered, 5000);
}

void ControlPanel::Unhover(const std::function<bool()>& left) {
  ::SetCursorPos(kX + kWidth - 2, kY + kHeight - 2);
  if (left)
    PumpMessagesUntil(left, 5000);
  else
    Pump(150);
}

void ControlPanel::Pump(DWORD ms) {
  // The condition never holds, so the full time is spent dispatching.
  PumpMessagesUntil([] { return false; }, ms);
}

ControlPanel* ControlPanelTest::s_panel = nullptr;

void ControlPanelTest::SetUpTestSuite() {
  ASSERT_TRUE(SelectSampleSkin());
  s_panel = new ControlPanel;
  ASSERT_TRUE(s_panel->Open());
}

void ControlPanelTest::TearDownTestSuite() {
  delete s_panel;
  s_panel = nullptr;
}

void ControlPanelTest::SetUp() {
  // The fixture binds `m_panel` when it is constructed, after SetUpTestSuite has set `s_panel`;
  // this stops the test if the window could not be opened.
  ASSERT_NE(s_panel->GetSafeHwnd(), nullptr);
  m_panel.Unhover();
  m_panel.commands.clear();
}

unsigned ImagePixel(const wchar_t* path, int x, int y, bool* opaque) {
  FCImageRef image;
  image.SetPath(path);
  const RGBQUAD c = image.GetImage()->GetPixelColor(x, y);
  // Only a 32-bit image carries alpha; at other depths every pixel counts as opaque.
  if (opaque) *opaque = image.GetImage()->ColorBits() != 32 || c.rgbReserved == 255;
  return static_cast<unsigned>(c.rgbRed) << 16 | static_cast<unsigned>(c.rgbGreen) << 8 | c.rgbBlue;
}

unsigned Grey(unsigned rgb) {
  // The bytes lie blue, green, red, alpha: 0x1E6FD9 is stored as D9, 6F, 1E, FF.
  BYTE pixel[4] = {static_cast<BYTE>(rgb), static_cast<BYTE>(rgb >> 8), static_cast<BYTE>(rgb >> 16), 255};
  FCPixelGrayscale().ProcessPixel(pixel);
  return static_cast<unsigned>(pixel[2]) << 16 | static_cast<unsigned>(pixel[1]) << 8 | pixel[0];
}

int CountColour(const TestCanvas& canvas, const RECT& rect, unsigned rgb) {
  int count = 0;
  for (int y = rect.top; y < rect.bottom; ++y)
    for (int x = rect.left; x < rect.right; ++x) count += canvas.Rgb(x, y) == rgb;
  return count;
}

}  // namespace uikittest
