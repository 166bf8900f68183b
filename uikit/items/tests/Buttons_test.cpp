// The owner-drawn buttons on a shown panel, with the real pointer (SetCursorPos) for hover and
// the button's own WM_LBUTTONDOWN handling for the pushed state: the three-image button's state
// strips and text colours, its checked and disabled looks (a grey copy; the skin's image
// untouched), the hand cursor, the texts served from the skin text; the check box's box, mark
// and text places and its toggle before the parent's handler; the radio group walk.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "ControlPanel.h"
#include "FCButton3Image.h"
#include "FCButtonCheck.h"

using uikittest::ControlPanel;
using uikittest::CountColour;
using uikittest::Grey;
using uikittest::ImagePixel;
using uikittest::TestCanvas;

namespace {

const unsigned kWhite = 0xFFFFFF, kHoverText = 0xFFEE00, kClickText = 0x00FFCC;

class Buttons : public uikittest::ControlPanelTest {
 protected:
  // The BN_CLICKED notifications the panel got (its other notifications dropped).
  size_t Clicks() {
    std::vector<ControlPanel::Command>& all = m_panel.commands;
    all.erase(std::remove_if(all.begin(), all.end(), [](const ControlPanel::Command& c) { return c.code != BN_CLICKED; }),
              all.end());
    return all.size();
  }
};

// The 90 x 20 strip of brand, hover and pressed thirds, stretched; a text in each state colour.
const char kThreeImage[] =
    "<c three_state_bk=\"images/strip3.bmp\" text=\"扫描\" txt_h_align=\"1\" txt_cr_normal=\"16777215\" "
    "txt_cr_hover=\"61183\" txt_cr_click=\"13434624\"/>";

// A window answering WM_GETDLGCODE with `code` that records the BM_SETCHECK it receives.
class Sibling : public CWnd {
 public:
  explicit Sibling(UINT code) : m_nCode(code) {}
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == WM_GETDLGCODE) return m_nCode;
    if (message == BM_SETCHECK) checks.push_back(static_cast<int>(wParam));
    return CWnd::WindowProc(message, wParam, lParam);
  }
  std::vector<int> checks;

 private:
  UINT m_nCode;
};

}  // namespace

TEST_F(Buttons, ThreeImageButtonShowsEachStateWithItsTextColour) {
  auto made = m_panel.Make(L"button_3image", kThreeImage, CRect(20, 20, 140, 52), 301);
  auto* button = dynamic_cast<FCButton3Image*>(made.get());
  ASSERT_NE(button, nullptr);
  EXPECT_EQ(button->GetStyle() & (BS_TYPEMASK | WS_TABSTOP | WS_CHILD),
            static_cast<DWORD>(BS_OWNERDRAW | WS_TABSTOP | WS_CHILD));
  const unsigned normal = ImagePixel(L"images/strip3.bmp", 5, 5), hover = ImagePixel(L"images/strip3.bmp", 35, 5),
                 pressed = ImagePixel(L"images/strip3.bmp", 65, 5);
  const CRect text(30, 4, 90, 28), corner(0, 0, 6, 6);

  // Each state: the strip at a corner, the text in the state's colour.
  auto look = [&](unsigned strip, unsigned ink) {
    const auto screen = m_panel.Capture(button);
    EXPECT_EQ(CountColour(*screen, corner, strip), corner.Width() * corner.Height())
        << std::hex << strip << " " << screen->Rgb(0, 0) << " " << screen->Rgb(3, 3);
    EXPECT_GT(CountColour(*screen, text, ink), 0) << std::hex << ink;
  };
  look(normal, kWhite);
  ASSERT_TRUE(ControlPanel::HoverAt(button, CPoint(60, 16), [&] { return button->IsMouseTracked() != FALSE; }));
  look(hover, kHoverText);
  // The button's own handling pushes it; releasing it clicks.
  button->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(60, 16));
  EXPECT_TRUE(button->IsPushed());
  look(pressed, kClickText);
  button->SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(60, 16));
  EXPECT_FALSE(button->IsPushed());
  ASSERT_EQ(Clicks(), 1u);
  EXPECT_EQ(m_panel.commands[0].id, 301);
  look(hover, kHoverText);
  m_panel.Unhover([&] { return !button->IsMouseTracked(); });
  EXPECT_FALSE(button->IsMouseTracked());
  look(normal, kWhite);

  // Checked looks pressed until cleared; disabled is a grey copy of the normal strip with a
  // light grey text, whatever the mouse does, and the skin's strip stays as it was.
  button->SetCheck(1);
  EXPECT_EQ(button->GetCheck(), 1);
  look(pressed, kClickText);
  button->SetCheck(0);
  look(normal, kWhite);
  ASSERT_TRUE(ControlPanel::HoverAt(button, CPoint(60, 16), [&] { return button->IsMouseTracked() != FALSE; }));
  button->EnableWindow(FALSE);
  look(Grey(normal), 0xC0C0C0);
  EXPECT_EQ(ImagePixel(L"images/strip3.bmp", 5, 5), normal);
  EXPECT_EQ(button->GetNormal().GetImage()->GetPixelColor(2, 2).rgbBlue, normal & 0xFF);
}

TEST_F(Buttons, ButtonsShowTheHandCursorUnlessTheSkinSaysNot) {
  const HCURSOR hand = ::LoadCursorW(nullptr, IDC_HAND);
  struct Case {
    const char* xml;
    bool hand;
  } cases[] = {{"<c/>", true}, {"<c cursor=\"0\"/>", false}, {"<c cursor=\"1\"/>", true}};
  for (const Case& c : cases) {
    auto button = m_panel.Make(L"button", c.xml, CRect(20, 80, 100, 108), 302);
    ASSERT_NE(dynamic_cast<FCButtonBase*>(button.get()), nullptr);
    ::SetCursor(nullptr);
    const LRESULT handled = button->SendMessage(WM_SETCURSOR, reinterpret_cast<WPARAM>(button->GetSafeHwnd()),
                                                MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
    EXPECT_EQ(handled == TRUE && ::GetCursor() == hand, c.hand) << c.xml;
  }
}

TEST_F(Buttons, TextMessagesServeTheSkinText) {
  auto threeImage = m_panel.Make(L"button_3image", kThreeImage, CRect(20, 120, 140, 152), 303);
  auto check = m_panel.Make(L"button_check", "<c text=\"开启\"/>", CRect(160, 120, 280, 144), 304);
  auto radio = m_panel.Make(L"button_radio", "<c text=\"关闭\"/>", CRect(300, 120, 420, 144), 305);
  for (CWnd* control : {threeImage.get(), check.get()}) {
    const std::wstring text = control == check.get() ? L"开启" : L"扫描";
    EXPECT_EQ(control->SendMessage(WM_GETTEXTLENGTH), static_cast<LRESULT>(text.size()));
    wchar_t buffer[8] = {L'x', L'x', L'x'};
    // A zero-sized buffer receives nothing; a small one the text cut with a terminator.
    EXPECT_EQ(control->SendMessage(WM_GETTEXT, 0, reinterpret_cast<LPARAM>(buffer)), 0);
    EXPECT_EQ(buffer[0], L'x');
    EXPECT_EQ(control->SendMessage(WM_GETTEXT, 2, reinterpret_cast<LPARAM>(buffer)), 1);
    EXPECT_EQ(std::wstring(buffer), text.substr(0, 1));
    control->SetWindowText(L"立即扫描");
    CString now;
    control->GetWindowText(now);
    EXPECT_EQ(std::wstring(now), L"立即扫描");
  }
  EXPECT_EQ(std::wstring(dynamic_cast<FCButton3Image*>(threeImage.get())->GetText()), L"立即扫描");
  // The radio button's window text is its own: what it draws stays the skin's.
  radio->SetWindowText(L"别的");
  EXPECT_EQ(std::wstring(dynamic_cast<FCButtonRadio*>(radio.get())->GetText()), L"关闭");
}

TEST_F(Buttons, CheckBoxDrawsBoxMarkAndTextAndTogglesBeforeTheParentsHandler) {
  const char xml[] =
      "<c filltype=\"0\" three_state_bk=\"images/ctrl/check_box.png\" image=\"images/ctrl/check_mark.png\" "
      "text=\"开机时自动启动\" "
      "txt_cr_normal=\"2696991\" txt_cr_hover=\"14249758\" txt_cr_click=\"14249758\" tooltip=\"提示\"/>";
  auto made = m_panel.Make(L"button_check", xml, CRect(20, 180, 220, 206), 306);
  auto* check = dynamic_cast<FCButtonCheck*>(made.get());
  ASSERT_NE(check, nullptr);
  EXPECT_EQ(std::wstring(check->GetTooltipText()), L"提示");
  EXPECT_EQ(check->GetStyle() & BS_NOTIFY, static_cast<DWORD>(BS_NOTIFY));
  const int top = (26 - 16) / 2;

  // Every opaque pixel of `path` (at strip offset `left`) where it belongs, through `colour`.
  auto shows = [&](const TestCanvas& screen, const wchar_t* path, int left, unsigned (*colour)(unsigned)) {
    int wrong = 0;
    for (int y = 0; y < 16; ++y)
      for (int x = 0; x < 16; ++x) {
        bool opaque = false;
        const unsigned want = ImagePixel(path, left + x, y, &opaque);
        if (opaque) wrong += screen.Rgb(x, top + y) != colour(want);
      }
    return wrong;
  };
  auto same = [](unsigned rgb) { return rgb; };
  auto screen = m_panel.Capture(check);
  EXPECT_EQ(shows(*screen, L"images/ctrl/check_box.png", 0, same), 0);
  // Between the box and the text (5 pixels) the panel shows; the text starts after them.
  EXPECT_EQ(CountColour(*screen, CRect(16, 0, 21, 26), uikittest::kPanelGround), 5 * 26);
  EXPECT_LT(CountColour(*screen, CRect(21, 0, 200, 26), uikittest::kPanelGround), 179 * 26);

  // A click toggles the state before the parent's handler runs; hovering shows the hover box.
  check->SendMessage(BM_CLICK);
  ASSERT_EQ(Clicks(), 1u);
  EXPECT_EQ(m_panel.commands.back().check, 1);
  EXPECT_EQ(check->GetCheck(), 1);
  screen = m_panel.Capture(check);
  EXPECT_EQ(shows(*screen, L"images/ctrl/check_mark.png", 0, same), 0);
  check->SendMessage(BM_CLICK);
  ASSERT_EQ(Clicks(), 2u);
  EXPECT_EQ(m_panel.commands.back().check, 0);
  ASSERT_TRUE(ControlPanel::HoverAt(check, CPoint(8, 13), [&] { return check->IsMouseTracked() != FALSE; }));
  screen = m_panel.Capture(check);
  EXPECT_EQ(shows(*screen, L"images/ctrl/check_box.png", 16, same), 0);
  // A double click toggles twice.
  m_panel.SendMessage(WM_COMMAND, MAKEWPARAM(306, BN_DOUBLECLICKED), reinterpret_cast<LPARAM>(check->GetSafeHwnd()));
  EXPECT_EQ(check->GetCheck(), 1);

  // Disabled: grey copies of the box and the mark.
  check->EnableWindow(FALSE);
  screen = m_panel.Capture(check);
  EXPECT_EQ(shows(*screen, L"images/ctrl/check_mark.png", 0, Grey), 0);
  check->SetCheck(0);
  screen = m_panel.Capture(check);
  EXPECT_EQ(shows(*screen, L"images/ctrl/check_box.png", 0, Grey), 0);
  EXPECT_EQ(ImagePixel(L"images/ctrl/check_box.png", 8, 8), 0xFFFFFFu) << "the skin's box stays white";
}

TEST_F(Buttons, RadioClickClearsItsGroupAndNeverTouchesOtherWindows) {
  // In sibling order: a window before the group, the group (R1 starts it), a window that
  // answers DLGC_RADIOBUTTON, one that does not, R3, and R4 starting the next group.
  Sibling before(DLGC_STATIC), radioLike(DLGC_RADIOBUTTON | DLGC_BUTTON), other(DLGC_STATIC);
  ASSERT_TRUE(before.Create(nullptr, L"", WS_CHILD, CRect(0, 0, 1, 1), &m_panel, 400));
  auto r1 = m_panel.Make(L"button_radio", "<c group=\"1\" text=\"一\"/>", CRect(20, 240, 100, 262), 401);
  auto r2 = m_panel.Make(L"button_radio", "<c text=\"二\"/>", CRect(100, 240, 180, 262), 402);
  ASSERT_TRUE(radioLike.Create(nullptr, L"", WS_CHILD, CRect(0, 0, 1, 1), &m_panel, 403));
  ASSERT_TRUE(other.Create(nullptr, L"", WS_CHILD, CRect(0, 0, 1, 1), &m_panel, 404));
  auto r3 = m_panel.Make(L"button_radio", "<c text=\"三\"/>", CRect(180, 240, 260, 262), 405);
  auto r4 = m_panel.Make(L"button_radio", "<c group=\"1\" text=\"四\"/>", CRect(260, 240, 340, 262), 406);
  ASSERT_TRUE(r1 && r2 && r3 && r4);
  EXPECT_TRUE(r1->GetStyle() & WS_GROUP);
  EXPECT_FALSE(r2->GetStyle() & WS_GROUP);
  EXPECT_EQ(r2->SendMessage(WM_GETDLGCODE) & DLGC_RADIOBUTTON, DLGC_RADIOBUTTON);
  auto checks = [&] {
    std::string state;
    for (CWnd* radio : {r1.get(), r2.get(), r3.get(), r4.get()}) state += radio->SendMessage(BM_GETCHECK) ? '1' : '0';
    return state;
  };
  r1->SendMessage(BM_SETCHECK, 1);
  r3->SendMessage(BM_SETCHECK, 1);
  r4->SendMessage(BM_SETCHECK, 1);

  // From R2: back to R1 (WS_GROUP), forward until the window that does not answer
  // DLGC_RADIOBUTTON; the radio-like window is cleared, the others untouched.
  r2->SendMessage(BM_CLICK);
  EXPECT_EQ(checks(), "0111");
  EXPECT_EQ(radioLike.checks, std::vector<int>({0}));
  EXPECT_TRUE(before.checks.empty());
  EXPECT_TRUE(other.checks.empty());
  ASSERT_EQ(Clicks(), 1u);
  EXPECT_EQ(m_panel.commands.back().check, 1);
  // From R3: the window before it does not answer, and R4 starts the next group.
  r3->SendMessage(BM_CLICK);
  EXPECT_EQ(checks(), "0111");
  r1->SendMessage(BM_CLICK);
  EXPECT_EQ(checks(), "1011");
  EXPECT_EQ(radioLike.checks, std::vector<int>({0, 0}));
  EXPECT_TRUE(other.checks.empty());
  before.DestroyWindow();
  radioLike.DestroyWindow();
  other.DestroyWindow();
}
