// The owner-draw base and the bordered edit in visible windows under the session's display:
// the fills over a panel that paints a known pattern and answers FC_SKINUI_WM_PARENTDRAW from
// it (fill type 0 shows exactly the panel, a 32-bit image shows it through its transparent
// parts, a colour and a 24-bit image cover it), painting through a memory DC with erasing
// consumed, mouse tracking with the real pointer (SetCursorPos), the order of the hook and the
// control's own handling for scrolling and sizing, the wheel's re-posted mouse move, the
// element read on FC_SKINUI_WM_RELOAD_ATTRIBUTE, and the edit's two-colour frame.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "FCImageCache.h"
#include "FCSkinUIManager.h"
#include "Samples.h"
#include "TestCtrlFactory.h"
#include "TestHelpers.h"

using uikittest::PumpMessagesUntil;
using uikittest::TestCanvas;
using uikittest::TestCtrlFactory;
using uikittest::TestEdit;
using uikittest::TestElement;

namespace {

const int kPanelX = 120, kPanelY = 90, kPanelWidth = 320, kPanelHeight = 200;

// The panel's pixel at a client point, as 0xRRGGBB: every neighbour differs.
unsigned PatternAt(int x, int y) {
  return static_cast<unsigned>((x * 5) & 0xFF) << 16 | static_cast<unsigned>((y * 7) & 0xFF) << 8 |
         (0x80 | ((x ^ y) & 0x7F));
}

// A top-level window standing for a skinned panel: it paints the pattern from a bitmap of its
// client area and answers FC_SKINUI_WM_PARENTDRAW by copying the part under the child into
// the child's DC, as the panel window copies its last frame. It records the children that
// asked and the kind of DC each WM_DRAWITEM brought.
class PatternPanel : public CWnd {
 public:
  bool Open() {
    m_background.reset(new TestCanvas(kPanelWidth, kPanelHeight));
    for (int y = 0; y < kPanelHeight; ++y)
      for (int x = 0; x < kPanelWidth; ++x) {
        const unsigned c = PatternAt(x, y);
        ::SetPixelV(m_background->GetDC(), x, y, RGB(c >> 16, (c >> 8) & 0xFF, c & 0xFF));
      }
    return CreateEx(WS_EX_TOPMOST, nullptr, L"", WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, kPanelX, kPanelY,
                    kPanelWidth, kPanelHeight, nullptr, nullptr) != FALSE;
  }

  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == WM_PAINT) {
      CPaintDC dc(this);
      ::BitBlt(dc.GetSafeHdc(), 0, 0, kPanelWidth, kPanelHeight, m_background->GetDC(), 0, 0, SRCCOPY);
      return 0;
    }
    if (message == WM_ERASEBKGND) return 1;
    if (message == WM_DRAWITEM) drawItemDCs.push_back(::GetObjectType(reinterpret_cast<DRAWITEMSTRUCT*>(lParam)->hDC));
    if (message == GetSkinUIManager()->GetMessages().FC_SKINUI_WM_PARENTDRAW) {
      const HWND child = reinterpret_cast<HWND>(lParam);
      CRect rect;
      ::GetWindowRect(child, &rect);
      ScreenToClient(&rect);
      ::BitBlt(reinterpret_cast<HDC>(wParam), 0, 0, rect.Width(), rect.Height(), m_background->GetDC(), rect.left,
               rect.top, SRCCOPY);
      askedBy.push_back(child);
      return 0;
    }
    return CWnd::WindowProc(message, wParam, lParam);
  }

  std::vector<HWND> askedBy;
  std::vector<DWORD> drawItemDCs;

 private:
  std::unique_ptr<TestCanvas> m_background;
};

// What the owner-draw base tells a control, logged in order with the control's own handling
// of the messages under test ("T <message>").
class LoggingStatic : public CStatic {
 public:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == WM_KEYUP || message == WM_VSCROLL || message == WM_MOUSEWHEEL || message == WM_SIZE) {
      char text[16];
      std::snprintf(text, sizeof text, "T %#x", message);
      log.push_back(text);
    }
    return CStatic::WindowProc(message, wParam, lParam);
  }
  std::vector<std::string> log;
};

class Probe : public FCOwnerDrawWndBaseT<LoggingStatic> {
 public:
  typedef FCOwnerDrawWndBaseT<LoggingStatic> Base;
  void OnMouseEnter() override {
    log.push_back("enter");
    Base::OnMouseEnter();
  }
  void OnMouseLeave() override { log.push_back("leave"); }
  void OnScroll() override {
    log.push_back("scroll");
    Base::OnScroll();
  }
  void OnSize() override {
    log.push_back("size");
    Base::OnSize();
  }
  void AddTooltipTools(CToolTipCtrl*, CWnd* wnd, int extra) override {
    log.push_back(wnd == this ? "tools " + std::to_string(extra) : "tools elsewhere");
  }
  void LoadAttributes(FCAttrNode* node) override {
    log.push_back("load");
    Base::LoadAttributes(node);
  }
  BOOL IsTracked() const { return IsMouseTracked(); }
  HWND Tooltip() const { return m_tooltip.GetSafeHwnd(); }
};

// The pixels of a window's whole rectangle (its non-client frame included), read back from the
// window's own DC.
std::unique_ptr<TestCanvas> ReadWindow(HWND window) {
  CRect rect;
  ::GetWindowRect(window, &rect);
  std::unique_ptr<TestCanvas> canvas(new TestCanvas(rect.Width(), rect.Height(), 0));
  HDC dc = ::GetWindowDC(window);
  ::BitBlt(canvas->GetDC(), 0, 0, rect.Width(), rect.Height(), dc, 0, 0, SRCCOPY);
  ::ReleaseDC(window, dc);
  return canvas;
}

unsigned RgbOf(COLORREF colour) { return GetRValue(colour) << 16 | GetGValue(colour) << 8 | GetBValue(colour); }

// One panel for the whole suite (Wine takes a while to take a shown top-level window down); each
// test's controls go with the test.
class OwnerDraw : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    ASSERT_TRUE(uikittest::SelectSampleSkin());
    uikittest::InstallTestCtrlFactory();
    s_panel = new PatternPanel;
    ASSERT_TRUE(s_panel->Open());
  }
  static void TearDownTestSuite() {
    delete s_panel;
    s_panel = nullptr;
  }

  void SetUp() override {
    ASSERT_NE(s_panel->GetSafeHwnd(), nullptr);
    ::SetCursorPos(0, 0);
    m_panel.askedBy.clear();
    m_panel.drawItemDCs.clear();
  }

  // A control of the test factory on the panel, made from the element.
  std::unique_ptr<CWnd> Make(const wchar_t* type, const char* xml, const RECT& rect, int id = 100) {
    TestElement element(xml);
    return std::unique_ptr<CWnd>(GetCtrlFactory()->CreateControl(element.Node(), rect, &m_panel, type, id));
  }

  void Repaint() { m_panel.RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN | RDW_FRAME); }

  // Mouse messages the system posts wait in the queue until they are dispatched.
  static void Pump(DWORD ms = 50) {
    PumpMessagesUntil([] { return false; }, ms);
  }

  static PatternPanel* s_panel;
  PatternPanel& m_panel = *s_panel;
};

PatternPanel* OwnerDraw::s_panel = nullptr;

}  // namespace

TEST_F(OwnerDraw, PaintsItsFillOverThePanelBehindIt) {
  FCImageRef badge, palette;
  badge.SetPath(L"images/badge32.bmp");
  palette.SetPath(L"images/palette.bmp");
  ASSERT_EQ(badge.GetImage()->ColorBits(), 32);
  ASSERT_NE(palette.GetImage()->ColorBits(), 32);
  const int paletteWidth = palette.GetImage()->Width(), paletteHeight = palette.GetImage()->Height();

  // Each case: the element, the control's rectangle on the panel, whether the panel is asked
  // for what lies behind, and the pixel expected at a point of the control.
  struct Case {
    const char* xml;
    RECT rect;
    bool asks;
    std::function<unsigned(int x, int y)> expected;
  };
  const RECT badgeRect = {150, 40, 174, 64};
  const Case cases[] = {
      {"<c filltype=\"0\"/>", {30, 20, 110, 70}, true, [](int x, int y) { return PatternAt(30 + x, 20 + y); }},
      {"<c filltype=\"2\" fillvalue=\"images/badge32.bmp\"/>", badgeRect, true,
       [&](int x, int y) {
         const RGBQUAD c = badge.GetImage()->GetPixelColor(x, y);
         return c.rgbReserved ? RgbOf(RGB(c.rgbRed, c.rgbGreen, c.rgbBlue)) : PatternAt(150 + x, 40 + y);
       }},
      {"<c filltype=\"2\" fillvalue=\"images/missing.bmp\"/>", {200, 20, 240, 50}, true,
       [](int x, int y) { return PatternAt(200 + x, 20 + y); }},
      {"<c filltype=\"1\" fillvalue=\"3381708\"/>", {30, 100, 90, 130}, false, [](int, int) { return 0xCC9933u; }},
      {"<c filltype=\"2\" fillvalue=\"images/palette.bmp\"/>", {120, 100, 120 + paletteWidth, 100 + paletteHeight},
       false, [&](int x, int y) { return uikittest::Rgb(*palette.GetImage(), x, y); }},
  };
  std::vector<std::unique_ptr<CWnd>> controls;
  for (const Case& c : cases) {
    controls.push_back(Make(TestCtrlFactory::kStaticType, c.xml, c.rect, 100 + static_cast<int>(controls.size())));
    ASSERT_NE(controls.back(), nullptr) << c.xml;
  }
  Repaint();
  const std::unique_ptr<TestCanvas> screen = ReadWindow(m_panel.GetSafeHwnd());
  for (size_t i = 0; i < controls.size(); ++i) {
    const Case& c = cases[i];
    const HWND window = controls[i]->GetSafeHwnd();
    EXPECT_EQ(std::count(m_panel.askedBy.begin(), m_panel.askedBy.end(), window) > 0, c.asks) << c.xml;
    int wrong = 0;
    std::string first;
    for (int y = 0; y < c.rect.bottom - c.rect.top; ++y)
      for (int x = 0; x < c.rect.right - c.rect.left; ++x) {
        const unsigned got = screen->Rgb(c.rect.left + x, c.rect.top + y), want = c.expected(x, y);
        if (got != want && !wrong++) {
          char text[64];
          std::snprintf(text, sizeof text, "(%d, %d): %06X, not %06X", x, y, got, want);
          first = text;
        }
      }
    EXPECT_EQ(wrong, 0) << c.xml << " first at " << first;
  }
  // Around the controls the panel shows itself.
  EXPECT_EQ(screen->Rgb(5, 5), PatternAt(5, 5));
  // The static's own painting (its WM_DRAWITEM) went to the memory DC.
  ASSERT_FALSE(m_panel.drawItemDCs.empty());
  for (DWORD kind : m_panel.drawItemDCs) EXPECT_EQ(kind, static_cast<DWORD>(OBJ_MEMDC));
}

TEST_F(OwnerDraw, ConsumesErasingAndReadsItsElement) {
  Probe probe;
  ASSERT_TRUE(probe.Create(L"", TestCtrlFactory::kStaticStyle, CRect(10, 10, 60, 40), &m_panel, 7));
  probe.log.clear();
  TestCanvas canvas(8, 8, 0x123456);
  EXPECT_EQ(probe.SendMessage(WM_ERASEBKGND, reinterpret_cast<WPARAM>(canvas.GetDC())), 1);
  EXPECT_EQ(canvas.Rgb(3, 3), 0x123456u);

  TestElement element("<c filltype=\"2\" fillvalue=\"images/badge32.bmp\" color_scheme=\"0\"/>");
  FCOwnerDrawWndBaseImpl::SendReloadAttribute(&probe, element.Node());
  EXPECT_EQ(probe.GetFillType(), 2);
  EXPECT_EQ(std::wstring(probe.GetFillImagePath()), L"images/badge32.bmp");
  EXPECT_EQ(probe.GetColorScheme(), 0);
  FCOwnerDrawWndBaseImpl::SendReloadAttribute(&probe, nullptr);
  EXPECT_EQ(probe.log, std::vector<std::string>({"load"}));
}

TEST_F(OwnerDraw, TracksTheMouseFromNonNegativePointsUntilItLeaves) {
  Probe probe;
  ASSERT_TRUE(probe.Create(L"", TestCtrlFactory::kStaticStyle, CRect(40, 40, 140, 100), &m_panel, 7));
  Repaint();
  probe.log.clear();
  // A captured mouse outside the window moves at negative points: no tracking.
  probe.SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(-3, 4));
  probe.SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(4, -1));
  EXPECT_TRUE(probe.log.empty());
  EXPECT_FALSE(probe.IsTracked());

  ::SetCursorPos(kPanelX + 60, kPanelY + 60);
  ASSERT_TRUE(PumpMessagesUntil([&] { return !probe.log.empty(); }, 5000));
  EXPECT_TRUE(probe.IsTracked());
  // Entering builds the tooltip for the control.
  EXPECT_NE(probe.Tooltip(), nullptr);
  EXPECT_EQ(::SendMessageW(probe.Tooltip(), TTM_GETMAXTIPWIDTH, 0, 0), 500);
  EXPECT_EQ(::SendMessageW(probe.Tooltip(), TTM_GETDELAYTIME, TTDT_AUTOPOP, 0), 15000);
  ::SetCursorPos(kPanelX + 70, kPanelY + 65);
  Pump();
  EXPECT_EQ(probe.log, std::vector<std::string>({"enter", "tools -1"}));

  ::SetCursorPos(kPanelX + 250, kPanelY + 150);
  ASSERT_TRUE(PumpMessagesUntil([&] { return probe.log.size() == 3; }, 5000)) << probe.log.size();
  EXPECT_EQ(probe.log.back(), "leave");
  EXPECT_FALSE(probe.IsTracked());
}

TEST_F(OwnerDraw, ScrollsAfterTheControlAndSizesBeforeIt) {
  Probe probe;
  ASSERT_TRUE(probe.Create(L"", TestCtrlFactory::kStaticStyle, CRect(40, 40, 140, 100), &m_panel, 7));
  Pump();
  // Before the mouse first entered there is no tooltip to rebuild.
  probe.log.clear();
  probe.SendMessage(WM_SIZE, SIZE_RESTORED, MAKELPARAM(100, 60));
  probe.SendMessage(WM_VSCROLL, SB_LINEDOWN, 0);
  EXPECT_EQ(probe.log, std::vector<std::string>({"size", "T 0x5", "T 0x115", "scroll"}));
  EXPECT_EQ(probe.Tooltip(), nullptr);

  // Once it exists, scrolling and sizing rebuild it.
  probe.CreateTooltip(&probe, FCOwnerDrawWndBaseImpl::kAnyTools);
  ASSERT_NE(probe.Tooltip(), nullptr);
  const struct {
    WPARAM key;
    bool scrolls;
  } keys[] = {{VK_HOME, true}, {VK_END, true},   {VK_NEXT, true},  {VK_PRIOR, true},
              {VK_UP, true},   {VK_DOWN, true},  {VK_LEFT, false}, {VK_RIGHT, false}};
  for (const auto& key : keys) {
    probe.log.clear();
    probe.SendMessage(WM_KEYUP, key.key, 0);
    const std::vector<std::string> scrolled = {"T 0x101", "scroll", "tools -1"}, ignored = {"T 0x101"};
    EXPECT_EQ(probe.log, key.scrolls ? scrolled : ignored) << key.key;
  }
  probe.log.clear();
  probe.SendMessage(WM_VSCROLL, SB_LINEDOWN, 0);
  EXPECT_EQ(probe.log, std::vector<std::string>({"T 0x115", "scroll", "tools -1"}));
  probe.log.clear();
  probe.SendMessage(WM_SIZE, SIZE_RESTORED, MAKELPARAM(100, 60));
  EXPECT_EQ(probe.log, std::vector<std::string>({"size", "tools -1", "T 0x5"}));
  EXPECT_NE(probe.Tooltip(), nullptr);

  // The wheel scrolls, then moves the hover to the point under the pointer: WM_MOUSEMOVE with
  // the wheel's wParam at that point in client coordinates.
  probe.log.clear();
  const WPARAM wheel = MAKEWPARAM(MK_SHIFT, WHEEL_DELTA);
  probe.SendMessage(WM_MOUSEWHEEL, wheel, MAKELPARAM(kPanelX + 40 + 12, kPanelY + 40 + 9));
  EXPECT_EQ(probe.log, std::vector<std::string>({"T 0x20a", "scroll", "tools -1"}));
  MSG posted;
  ASSERT_TRUE(::PeekMessageW(&posted, probe.GetSafeHwnd(), WM_MOUSEMOVE, WM_MOUSEMOVE, PM_REMOVE));
  EXPECT_EQ(posted.wParam, wheel);
  EXPECT_EQ(posted.lParam, MAKELPARAM(12, 9));
}

TEST_F(OwnerDraw, AControlWithToolsShowsItsTipUnderThePointer) {
  // A control whose tooltip has one tool over its client area.
  class Tipped : public FCOwnerDrawWndBaseT<CStatic> {
   public:
    void AddTooltipTools(CToolTipCtrl* tooltip, CWnd* wnd, int) override {
      CRect client;
      wnd->GetClientRect(&client);
      tooltip->AddTool(wnd, kTip, &client, kToolId);
    }
    HWND Tooltip() const { return m_tooltip.GetSafeHwnd(); }
    const wchar_t* const kTip = L"文件已隔离";
    const UINT kToolId = 100;
  };
  // The thread's loop: the control sees its messages in PreTranslateMessage, which hands them
  // to its tooltip.
  const auto pumpUntil = [](Tipped& control, const std::function<bool()>& done) {
    return PumpMessagesUntil(
        [&] {
          MSG message;
          while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            if (message.hwnd == control.GetSafeHwnd() && control.PreTranslateMessage(&message)) continue;
            ::TranslateMessage(&message);
            ::DispatchMessageW(&message);
          }
          return done();
        },
        5000);
  };
  // The tool's text and rectangle in the control's current tooltip.
  const auto tipText = [](Tipped& control) {
    wchar_t text[80] = {};
    TOOLINFOW info = {};
    info.cbSize = TTTOOLINFOW_V2_SIZE;
    info.hwnd = control.GetSafeHwnd();
    info.uId = control.kToolId;
    info.lpszText = text;
    ::SendMessageW(control.Tooltip(), TTM_GETTEXTW, sizeof text / sizeof *text, reinterpret_cast<LPARAM>(&info));
    return std::wstring(text);
  };
  const auto toolRect = [](Tipped& control) {
    TOOLINFOW info = {};
    info.cbSize = TTTOOLINFOW_V2_SIZE;
    info.hwnd = control.GetSafeHwnd();
    info.uId = control.kToolId;
    ::SendMessageW(control.Tooltip(), TTM_GETTOOLINFOW, 0, reinterpret_cast<LPARAM>(&info));
    return CRect(info.rect);
  };

  Tipped control;
  ASSERT_TRUE(control.Create(L"", TestCtrlFactory::kStaticStyle, CRect(40, 40, 140, 100), &m_panel, 7));
  control.SetWindowPos(nullptr, 0, 0, 110, 70, SWP_NOMOVE | SWP_NOZORDER);
  Repaint();
  EXPECT_EQ(control.Tooltip(), nullptr);

  ::SetCursorPos(kPanelX + 60, kPanelY + 60);
  ASSERT_TRUE(pumpUntil(control, [&] { return control.Tooltip() != nullptr; }));
  EXPECT_EQ(tipText(control), control.kTip);
  ::SetCursorPos(kPanelX + 64, kPanelY + 62);
  EXPECT_TRUE(pumpUntil(control, [&] { return ::IsWindowVisible(control.Tooltip()) != FALSE; }));

  // Resized under the pointer, the control rebuilds its tooltip with its tools.
  const HWND first = control.Tooltip();
  control.SetWindowPos(nullptr, 0, 0, 120, 80, SWP_NOMOVE | SWP_NOZORDER);
  ASSERT_NE(control.Tooltip(), nullptr);
  EXPECT_NE(control.Tooltip(), first);
  EXPECT_EQ(tipText(control), control.kTip);
  EXPECT_EQ(toolRect(control), CRect(0, 0, 120, 80));
  ::SetCursorPos(kPanelX + 250, kPanelY + 150);
  Pump();
}

TEST_F(OwnerDraw, TheBorderedEditPaintsItsFrameInTheSkinColours) {
  const RECT rect = {20, 20, 140, 44};
  std::unique_ptr<CWnd> bordered =
      Make(TestCtrlFactory::kEditType, "<c border=\"1\" color_lt=\"255\" color_rb=\"16711680\"/>", rect, 200);
  std::unique_ptr<CWnd> plain = Make(TestCtrlFactory::kEditType, "<c color_lt=\"255\" color_rb=\"16711680\"/>",
                                     {20, 60, 140, 84}, 201);
  ASSERT_NE(bordered, nullptr);
  ASSERT_NE(plain, nullptr);
  bordered->SetWindowText(L"bordered");
  Repaint();
  const int width = rect.right - rect.left, height = rect.bottom - rect.top;

  // The outermost ring: red on the top and left edges, blue on the bottom and right ones.
  const std::unique_ptr<TestCanvas> frame = ReadWindow(bordered->GetSafeHwnd());
  for (int x = 1; x < width - 1; ++x) {
    EXPECT_EQ(frame->Rgb(x, 0), 0xFF0000u) << x;
    EXPECT_EQ(frame->Rgb(x, height - 1), 0x0000FFu) << x;
  }
  for (int y = 1; y < height - 1; ++y) {
    EXPECT_EQ(frame->Rgb(0, y), 0xFF0000u) << y;
    EXPECT_EQ(frame->Rgb(width - 1, y), 0x0000FFu) << y;
  }
  // Inside the frame the edit paints itself, and keeps its text.
  EXPECT_EQ(frame->Rgb(width - 4, height / 2), 0xFFFFFFu);
  CString text;
  bordered->GetWindowText(text);
  EXPECT_EQ(std::wstring(text), L"bordered");

  // Without "border" the standard frame stays.
  const std::unique_ptr<TestCanvas> standard = ReadWindow(plain->GetSafeHwnd());
  EXPECT_NE(standard->Rgb(width / 2, 0), 0xFF0000u);
  EXPECT_NE(standard->Rgb(width / 2, height - 1), 0x0000FFu);

  // Printing the frame draws the ring into the DC of WM_PRINT.
  TestCanvas printed(width, height, 0x00FF00);
  bordered->SendMessage(WM_PRINT, reinterpret_cast<WPARAM>(printed.GetDC()), PRF_NONCLIENT);
  EXPECT_EQ(printed.Rgb(width / 2, 0), 0xFF0000u);
  EXPECT_EQ(printed.Rgb(width - 1, height / 2), 0x0000FFu);
}

TEST_F(OwnerDraw, AWindowAttachedWithABorderGetsAFrame) {
  // A class that presets "border" and attaches an existing edit (as dialog controls are).
  class PresetEdit : public FCBorderWndBaseT<CEdit> {
   public:
    PresetEdit() { m_nBorder = 1; }
  };
  const auto makeEdit = [&](int id) {
    return ::CreateWindowExW(0, L"EDIT", L"", WS_CHILD | WS_VISIBLE, 10, 10 + 30 * id, 70, 20, m_panel.GetSafeHwnd(),
                             reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), nullptr, nullptr);
  };
  PresetEdit preset;
  FCBorderWndBaseT<CEdit> unset;
  ASSERT_TRUE(preset.SubclassWindow(makeEdit(1)));
  ASSERT_TRUE(unset.SubclassWindow(makeEdit(2)));
  EXPECT_TRUE(preset.GetExStyle() & WS_EX_STATICEDGE);
  EXPECT_FALSE(unset.GetExStyle() & WS_EX_STATICEDGE);
  CRect window, client;
  preset.GetWindowRect(&window);
  preset.GetClientRect(&client);
  EXPECT_LT(client.Width(), window.Width());
}
