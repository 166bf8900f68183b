#pragma once
// The host of the controls' tests: a shown top-level window standing for a skinned panel. It
// paints itself in the ground colour and answers FC_SKINUI_WM_PARENTDRAW with that colour, as
// a panel copies its last frame under a child; it reflects its children's notifications (an
// MFC window) and records every WM_COMMAND it gets with the sender's check state at that
// moment. Helpers make controls on it from elements, move the real pointer over them and read
// back what the screen shows.
#include <afxwin.h>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "FCCtrlFactory.h"
#include "TestHelpers.h"

namespace uikittest {

// The panel's colour, 0xRRGGBB.
const unsigned kPanelGround = 0xF4F6F9;

class ControlPanel : public CWnd {
 public:
  static const int kX = 100, kY = 80, kWidth = 560, kHeight = 400;

  struct Command {
    int id;
    int code;
    LRESULT check;  // BM_GETCHECK of the sender when the panel's handler ran
  };

  bool Open();
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

  // A control of the current factory, made from the element at `rect` (panel coordinates), with
  // the skin's font.
  std::unique_ptr<CWnd> Make(const wchar_t* type, const char* xml, const RECT& rect, int id);

  // Repaints the panel and its children now.
  void Repaint();
  // The control's client area as the screen shows it, 0xRRGGBB per pixel.
  std::unique_ptr<TestCanvas> Capture(CWnd* control);

  // Moves the real pointer to the control's client point and waits until `hovered` holds.
  static bool HoverAt(CWnd* control, POINT point, const std::function<bool()>& hovered);
  // Moves the real pointer off every control (the panel's far corner) and dispatches until
  // `left` holds (given), or for a while.
  void Unhover(const std::function<bool()>& left = nullptr);
  // Dispatches the queued messages for a while.
  static void Pump(DWORD ms = 60);

  std::vector<Command> commands;
};

// The fixture of a suite of control tests: the sample skin, one panel for the whole suite (a
// shown top-level window takes Wine a while to take down), the pointer off it before each test.
class ControlPanelTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite();
  static void TearDownTestSuite();
  void SetUp() override;

  static ControlPanel* s_panel;
  ControlPanel& m_panel = *s_panel;
};

// The pixel of a skin image as 0xRRGGBB, and whether it is opaque.
unsigned ImagePixel(const wchar_t* path, int x, int y, bool* opaque = nullptr);
// The colour made grey as FCPixelGrayscale makes it.
unsigned Grey(unsigned rgb);
// How many pixels of the rectangle have exactly the colour.
int CountColour(const TestCanvas& canvas, const RECT& rect, unsigned rgb);

}  // namespace uikittest
