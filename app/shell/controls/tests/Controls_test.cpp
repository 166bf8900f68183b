// The program's other controls on a shown panel: what the factory makes of each type name (the
// class, the window style, visible or hidden), the setting button's bold text, the icon-text
// button's cursor, the tab button that looks pressed only while checked and the slider's thumb
// that follows the position.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "ProgramPanel.h"
#include "ControlSupport.h"
#include "FCPanelListCtrl.h"
#include "ListBoxUninstall.h"
#include "MySliderCtrl.h"
#include "PictureEx.h"
#include "TabButton.h"
#include "WndGuardItem.h"
#include "WndIcoTextButton.h"
#include "WndLinkButton.h"
#include "WndSettingButton.h"
#include "WndUpdateButton.h"
#include "WndUpdateTypeShow.h"

using uikittest::ControlPanel;
using uikittest::CountColour;
using uikittest::ImagePixel;

namespace {

// Gives the suite its name; m_panel, the panel the controls are made on, comes from
// ProgramPanelTest.
class Controls : public ProgramPanelTest {};

// Each instantiation is a plain function, so its address can stand in a table of expected classes.
// A null pointer gives false.
template <class T>
bool Is(CWnd* wnd) {
  return dynamic_cast<T*>(wnd) != nullptr;
}

// The sample skin's strip: three 30 x 20 blocks, normal, hover, pressed.
const wchar_t kStrip[] = L"images/strip3.bmp";

}  // namespace

// Makes every type with the same attributes, rectangle and id, then compares class and styles. The
// upper half must match exactly apart from the masked bits, while the lower half may hold more
// bits than the table asks for.
TEST_F(Controls, EachTypeMakesItsClassWithItsStyle) {
  // The common controls add clipping styles of their own; the combo box hands WS_VSCROLL to its
  // list.
  const DWORD kStyleBits = 0xFFFF0000 & ~(WS_TABSTOP | WS_CLIPSIBLINGS | WS_CLIPCHILDREN | WS_VSCROLL);
  struct Case {
    const wchar_t* type;
    bool (*isClass)(CWnd*);
    DWORD style;  // the window style's upper half (of kStyleBits)
    DWORD low;    // the control style bits that must be set
  } cases[] = {
      {L"link_button", Is<CWndLinkButton>, WS_CHILD | WS_VISIBLE, BS_OWNERDRAW},
      {L"guard_item", Is<CWndGuardItem>, WS_CHILD | WS_VISIBLE, BS_OWNERDRAW},
      {L"setting_button", Is<CWndSettingButton>, WS_CHILD | WS_VISIBLE, BS_OWNERDRAW},
      {L"listctrl", Is<FCPanelListCtrl>, 0x56000000, 0x0401},
      {L"combo_box", Is<CComboBox>, 0x50200000, CBS_DROPDOWNLIST},
      {L"ico_txt_btn", Is<CWndIcoTextButton>, WS_CHILD | WS_VISIBLE, BS_OWNERDRAW},
      {L"update_btn", Is<CWndUpdateButton>, WS_CHILD | WS_VISIBLE, BS_OWNERDRAW},
      {L"safe_list_tree", Is<CListCtrl>, 0x50000000, 0x800D},
      {L"update_type_show", Is<WndUpdateTypeShow>, WS_CHILD, 0},
      {L"list_holder_dummy", Is<CButton>, WS_CHILD, 0},
      {L"gif", Is<CPictureEx>, WS_CHILD | WS_VISIBLE, 0},
      // The skinned list box draws its rows as variable-height owner-drawn items.
      {L"listbox_uninstall", Is<CListBoxUninstall>, 0x50000000, LBS_NOINTEGRALHEIGHT | LBS_NOTIFY},
      {L"slider", Is<CMySliderCtrl>, 0x50000000, TBS_VERT},
      {L"tab_btn", Is<CTabButton>, WS_CHILD | WS_VISIBLE, BS_OWNERDRAW},
  };
  for (const Case& c : cases) {
    auto control = m_panel.Make(c.type, "<c header=\"可信程序\"/>", CRect(20, 20, 220, 140), 500);
    ASSERT_NE(control, nullptr) << c.type;
    EXPECT_TRUE(c.isClass(control.get())) << c.type;
    // Both sides are masked, so the combo box's 0x50200000 loses WS_VSCROLL and is compared as
    // 0x50000000, and the list's 0x56000000 loses its two clipping bits.
    EXPECT_EQ(control->GetStyle() & kStyleBits, c.style & kStyleBits) << std::hex << c.type << " " << control->GetStyle();
    // An entry whose low is 0 passes here with any style.
    EXPECT_EQ(control->GetStyle() & c.low, c.low) << std::hex << c.type << " " << control->GetStyle();
    EXPECT_EQ(control->GetDlgCtrlID(), 500) << c.type;
  }
}

// The names differ from real ones by case or by a trailing space or tab, so a factory that folded
// case or trimmed names would fail here.
TEST_F(Controls, TypeNamesCompareExactly) {
  // The toolkit knows none of these: nothing is made.
  for (const wchar_t* type : {L"Link_Button", L"GUARD_ITEM", L"Gif", L"tab_btn ", L"slider\t", L"listCtrl"})
    EXPECT_EQ(m_panel.Make(type, "<c/>", CRect(20, 20, 120, 44), 501), nullptr) << type;
  // A toolkit type still reaches the toolkit.
  auto button = m_panel.Make(L"button_3image", "<c/>", CRect(20, 20, 120, 44), 502);
  EXPECT_TRUE(Is<FCButton3Image>(button.get()));
  // CWndSettingButton derives from FCButton3Image and would pass the check above too, so it is
  // ruled out separately.
  EXPECT_FALSE(Is<CWndSettingButton>(button.get()));
}

TEST_F(Controls, TheListHolderIsAHiddenPlainButtonThatKeepsItsId) {
  auto holder = m_panel.Make(L"list_holder_dummy", "<c text=\"不显示\"/>", CRect(20, 20, 220, 140), 503);
  ASSERT_NE(holder, nullptr);
  EXPECT_FALSE(holder->IsWindowVisible());
  // The panel finds the holder by its id, and the handles show that it is the same window.
  EXPECT_EQ(m_panel.GetDlgItem(503)->GetSafeHwnd(), holder->GetSafeHwnd());
  CString text;
  holder->GetWindowText(text);
  // The XML does give a text, but it must not reach the window.
  EXPECT_TRUE(text.IsEmpty());
}

TEST_F(Controls, TheSafeListHasOneColumnWithTheHeaderText) {
  auto made = m_panel.Make(L"safe_list_tree", "<c header=\"可信程序\"/>", CRect(20, 20, 320, 140), 504);
  auto* list = dynamic_cast<CListCtrl*>(made.get());
  ASSERT_NE(list, nullptr);
  EXPECT_NE(list->GetExtendedStyle() & LVS_EX_FULLROWSELECT, 0u);
  wchar_t text[32] = {};
  LVCOLUMNW column = {};
  column.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_FMT;
  // The list view writes the header into this buffer; cchTextMax counts the terminating null, so
  // 31 characters fit.
  column.pszText = text;
  column.cchTextMax = 32;
  ASSERT_TRUE(list->SendMessage(LVM_GETCOLUMNW, 0, reinterpret_cast<LPARAM>(&column)));
  EXPECT_STREQ(text, L"可信程序");
  // The list is 320 - 20 = 300 pixels wide, and the column is 10 narrower.
  EXPECT_EQ(column.cx, 290);
  EXPECT_EQ(column.fmt & LVCFMT_JUSTIFYMASK, LVCFMT_LEFT);
  // The message fails for a column that does not exist, which shows that column 0 is the last.
  EXPECT_FALSE(list->SendMessage(LVM_GETCOLUMNW, 1, reinterpret_cast<LPARAM>(&column)));
}

// Boldness is measured by counting pixels in the caption's colour, since heavier strokes cover
// more of them. The plain count is the baseline, and it must come back once the check is removed.
TEST_F(Controls, ACheckedOrPushedSettingButtonDrawsItsTextBold) {
  // The XML asks for white text (16777215 is 0xFFFFFF), yet the ink is counted in slate: this
  // button draws its caption in a fixed colour.
  auto made = m_panel.Make(L"setting_button",
                           "<c three_state_bk=\"images/strip3.bmp\" btn_str=\"常规设置\" txt_cr_normal=\"16777215\"/>",
                           CRect(20, 20, 160, 48), 505);
  auto* button = dynamic_cast<CWndSettingButton*>(made.get());
  ASSERT_NE(button, nullptr);
  EXPECT_EQ(button->GetButtonText(), CString(L"常规设置"));
  // In the button's own coordinates: it is 140 by 28 pixels and its caption starts at x = 20.
  const CRect text(20, 0, 140, 28);
  const unsigned slate = Rgb(kControlSlateText);
  // Each call captures the button again, so it measures the state at that moment.
  auto ink = [&] { return CountColour(*m_panel.Capture(button), text, slate); };
  const int plain = ink();
  ASSERT_GT(plain, 0);
  // Nothing of the text reaches the 20 pixels before it.
  EXPECT_EQ(CountColour(*m_panel.Capture(button), CRect(0, 0, 20, 28), slate), 0);
  button->SetCheck(1);
  const int checked = ink();
  // Asks for over a tenth more ink, in integer arithmetic: a plain count of 105 gives 1155 / 10 =
  // 115, so 116 is the least that passes.
  EXPECT_GT(checked, plain * 11 / 10) << plain << " " << checked;
  button->SetCheck(0);
  EXPECT_EQ(ink(), plain);
  button->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(60, 14));
  ASSERT_TRUE(button->IsPushed());
  // Pushed without being checked must give the very same count, as both states use the same bold
  // font.
  EXPECT_EQ(ink(), checked);
  // Ends the press, so that the button is not left holding the mouse.
  button->SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(60, 14));
  m_panel.Unhover();
}

TEST_F(Controls, ALinkKeepsItsUnderlinedColourWhateverTheMouseDoesAndTurnsGreyDisabled) {
  auto made = m_panel.Make(L"link_button", "<c text=\"查看升级日志\" txt_cr_normal=\"255\" txt_cr_hover=\"65280\"/>",
                           CRect(20, 20, 200, 44), 510);
  auto* link = dynamic_cast<CWndLinkButton*>(made.get());
  ASSERT_NE(link, nullptr);
  const CRect all(0, 0, 180, 24);
  // Captured colours have red in the high byte, while the XML's COLORREF values have it in the low
  // one: 255 there is 0xFF0000 here, and 65280 is 0x00FF00.
  const unsigned red = 0xFF0000, green = 0x00FF00, grey = Rgb(kControlGreyText);
  // The longest run of the colour along one row: the underline spans the text.
  auto longestRun = [&](const uikittest::TestCanvas& screen, unsigned colour) {
    int longest = 0;
    for (int y = 0; y < 24; ++y)
      for (int x = 0, run = 0; x < 180; ++x) {
        // Another colour resets the run, and so does a new row: red, red, other, red counts 1, 2,
        // 0, 1 and leaves 2 as the longest.
        run = screen.Rgb(x, y) == colour ? run + 1 : 0;
        longest = std::max(longest, run);
      }
    return longest;
  };
  auto screen = m_panel.Capture(link);
  EXPECT_GT(longestRun(*screen, red), 60);  // six characters of 12 pixels, underlined
  // Waits until the button really tracks the mouse; without that, finding no hover green below
  // would prove nothing.
  ASSERT_TRUE(ControlPanel::HoverAt(link, CPoint(30, 12), [&] { return link->IsMouseTracked() != FALSE; }));
  screen = m_panel.Capture(link);
  EXPECT_GT(CountColour(*screen, all, red), 0);
  EXPECT_EQ(CountColour(*screen, all, green), 0);
  link->EnableWindow(FALSE);
  screen = m_panel.Capture(link);
  // The disabled link must keep its underline, so the long run is looked for again in grey.
  EXPECT_GT(longestRun(*screen, grey), 60);
  EXPECT_EQ(CountColour(*screen, all, red), 0);
  m_panel.Unhover();
}

TEST_F(Controls, AnIconTextButtonThatCannotBeClickedShowsTheArrow) {
  const HCURSOR hand = ::LoadCursorW(nullptr, IDC_HAND), arrow = ::LoadCursorW(nullptr, IDC_ARROW);
  // The cases leave can_click out, set it to 0 and set it to 1; the first checks that the default
  // is clickable.
  struct Case {
    const char* xml;
    HCURSOR cursor;
  } cases[] = {
      {"<c image=\"images/badge32.bmp\" text=\"病毒库\"/>", hand},
      {"<c image=\"images/badge32.bmp\" text=\"病毒库\" can_click=\"0\"/>", arrow},
      {"<c image=\"images/badge32.bmp\" text=\"病毒库\" can_click=\"1\"/>", hand},
  };
  for (const Case& c : cases) {
    auto button = m_panel.Make(L"ico_txt_btn", c.xml, CRect(20, 20, 200, 44), 506);
    ASSERT_TRUE(Is<CWndIcoTextButton>(button.get())) << c.xml;
    ::SetCursor(nullptr);
    // The cursor was cleared just before, so one left by an earlier case cannot pass. The lParam
    // carries the hit-test code in its low word and the mouse message in its high word, as the
    // system sends it.
    const LRESULT handled = button->SendMessage(WM_SETCURSOR, reinterpret_cast<WPARAM>(button->GetSafeHwnd()),
                                                MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
    // Both cursors must be reported as handled, not the arrow alone.
    EXPECT_EQ(handled, TRUE) << c.xml;
    EXPECT_EQ(::GetCursor(), c.cursor) << c.xml;
  }
}

TEST_F(Controls, AnIconTextButtonDrawsItsIconAndTheTextBesideIt) {
  auto made = m_panel.Make(L"ico_txt_btn", "<c image=\"images/badge32.bmp\" text=\"病毒库\" txt_cr_normal=\"255\"/>",
                           CRect(20, 20, 200, 44), 507);
  auto* button = dynamic_cast<CWndIcoTextButton*>(made.get());
  ASSERT_NE(button, nullptr);
  // The expected colour is read from the picture itself at the same point, because the icon is
  // drawn unscaled from the button's corner.
  const unsigned badge = ImagePixel(L"images/badge32.bmp", 12, 12);
  const auto screen = m_panel.Capture(button);
  EXPECT_EQ(screen->Rgb(12, 12), badge);
  EXPECT_GT(CountColour(*screen, CRect(29, 0, 180, 24), 0xFF0000), 0);  // red text right of the icon + 5
  // The icon is 24 pixels wide and the gap 5, so red left of 24 + 5 = 29 would mean text drawn
  // over the icon.
  EXPECT_EQ(CountColour(*screen, CRect(0, 0, 29, 24), 0xFF0000), 0);
}

TEST_F(Controls, HoldingTheMouseOnAnUncheckedTabButtonShowsNoPressedImage) {
  auto made = m_panel.Make(L"tab_btn", "<c three_state_bk=\"images/strip3.bmp\" text=\"病毒查杀\"/>",
                           CRect(20, 20, 140, 48), 508);
  auto* tab = dynamic_cast<CTabButton*>(made.get());
  ASSERT_NE(tab, nullptr);
  // The blocks are 30 pixels wide, so x = 5, 35 and 65 are the same spot in the normal, hover and
  // pressed images.
  const unsigned normal = ImagePixel(kStrip, 5, 5), hover = ImagePixel(kStrip, 35, 5),
                 pressed = ImagePixel(kStrip, 65, 5);
  const CRect corner(0, 0, 6, 6);
  auto shows = [&](unsigned colour) {
    // All 6 x 6 = 36 pixels must have the colour, so a few matching pixels of another image are
    // not enough.
    return CountColour(*m_panel.Capture(tab), corner, colour) == corner.Width() * corner.Height();
  };
  // Hover is established before the press, so that the hover image is the one to expect while the
  // button is held.
  ASSERT_TRUE(ControlPanel::HoverAt(tab, CPoint(60, 14), [&] { return tab->IsMouseTracked() != FALSE; }));
  tab->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(60, 14));
  // Held down: pushed for the button's own logic, drawn as hovered.
  EXPECT_NE(tab->GetState() & BST_PUSHED, 0u);
  // GetState above was asked outside drawing and still says pushed; during DrawButton that bit is
  // removed, which leaves the hover image.
  EXPECT_TRUE(shows(hover));
  EXPECT_FALSE(shows(pressed));
  tab->SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(60, 14));
  // Waits for the tracking to end, otherwise the next capture could still show the hover image.
  m_panel.Unhover([&] { return !tab->IsMouseTracked(); });
  EXPECT_TRUE(shows(normal));
  // Checked: the pressed image, with or without the mouse.
  tab->SetCheck(1);
  EXPECT_TRUE(shows(pressed));
}

// Checks the thumb in two steps: GetThumbPlace against the channel's geometry, then the screen
// against GetThumbPlace. The keyboard part at the end goes through the scroll message, which
// SetPos in the loop does not exercise.
TEST_F(Controls, TheSliderThumbFollowsThePosition) {
  auto made = m_panel.Make(L"slider", "<c image=\"images/badge32.bmp\"/>", CRect(40, 20, 72, 220), 509);
  auto* slider = dynamic_cast<CMySliderCtrl*>(made.get());
  ASSERT_NE(slider, nullptr);
  slider->SetRange(0, 2, TRUE);
  const unsigned badge = ImagePixel(L"images/badge32.bmp", 12, 12);
  CRect channel;
  slider->GetChannelRect(&channel);
  // Where the screen shows the thumb: the rows of the badge's colour down the middle column.
  auto shownTop = [&] {
    // The bar is 32 by 200 pixels, so x = 16 is its middle; -1 means that the colour was not
    // found.
    const auto screen = m_panel.Capture(slider);
    for (int y = 0; y < 200; ++y)
      if (screen->Rgb(16, y) == badge) return y;
    return -1;
  };
  int lastTop = -1;
  for (int pos = 0; pos <= 2; ++pos) {
    slider->SetPos(pos);
    const CRect thumb = slider->GetThumbPlace();
    EXPECT_EQ(thumb.Width(), 24);
    // The 24 pixel thumb is centred in the 32 pixel bar, which leaves 4 on each side.
    EXPECT_EQ(thumb.left, (32 - 24) / 2);
    // Taking the smaller offset and the longer side works whether the channel is reported upright
    // or with its axes swapped.
    const int start = std::min(channel.left, channel.top), length = std::max(channel.Width(), channel.Height());
    // The thumb's top travels length - 24 over the two steps: with start 8 and length 184,
    // positions 0, 1 and 2 give 8, 88 and 168.
    EXPECT_EQ(thumb.top, start + pos * (length - 24) / 2) << pos;
    const int top = shownTop();
    EXPECT_NEAR(top, thumb.top, 1) << pos;
    // As lastTop begins at -1, a thumb that is not found fails even at position 0; after that each
    // position must lie lower than the one before.
    EXPECT_GT(top, lastTop);
    lastTop = top;
  }
  // The keyboard moves it: the reflected scroll repaints the thumb at its new place.
  slider->SetPos(0);
  // Paints the thumb at position 0 first, so that the key press has an old place to move it from.
  m_panel.Repaint();
  slider->SetFocus();
  // The down key moves a track bar by its line size, 1 by default, so the position goes from 0 to
  // 1.
  slider->SendMessage(WM_KEYDOWN, VK_DOWN, 0);
  // The lParam is that of a real key release: repeat count 1, with the previous-state and
  // transition bits set.
  slider->SendMessage(WM_KEYUP, VK_DOWN, 0xC0000001);
  ASSERT_EQ(slider->GetPos(), 1);
  // Lets the pending paint messages run before the screen is compared.
  ControlPanel::Pump();
  EXPECT_NEAR(shownTop(), slider->GetThumbPlace().top, 1);
}
