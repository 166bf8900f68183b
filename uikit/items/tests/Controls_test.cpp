// The toolkit's other controls on a shown panel: the factory's table of type names; the
// static over the panel and its texts; the progress bar's width and its missing sunken edge;
// the header's divider bands, pressed look and layout height (also inside a list view that
// lays it out); the tab's states and frame; the edit's mode switch; the combo box's strips
// (pressed while dropped and hovered) and frame.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "ControlPanel.h"
#include "FCButton3Image.h"
#include "FCButtonCheck.h"
#include "FCCtrlCombobox.h"
#include "FCEditCtrl.h"
#include "FCHeaderCtrl3Image.h"
#include "FCPictureExCtrl.h"
#include "FCProgressCtrl.h"
#include "FCStatic.h"
#include "FCTabCtrl3Image.h"

using uikittest::ControlPanel;
using uikittest::CountColour;
using uikittest::Grey;
using uikittest::ImagePixel;
using uikittest::kPanelGround;

namespace {

// An alias rather than a subclass: it gives the tests their suite name while they use the shared
// panel fixture as it is.
typedef uikittest::ControlPanelTest Controls;

// The colours expected from the strip's normal, hover and pressed thirds.
const unsigned kBrand = 0x1E6FD9, kBrandHover = 0x3580E0, kBrandPressed = 0x1B64C3;

// Each instantiation has the same signature, so its address fits the `is` column of the factory
// table. A class derived from T passes too.
template <class T>
bool Is(CWnd* wnd) {
  return dynamic_cast<T*>(wnd) != nullptr;
}

}  // namespace

// Makes one control per type name and checks its class, its style bits and its id, then checks
// that near misses of a name make nothing.
TEST_F(Controls, FactoryKnowsEveryTypeByItsExactName) {
  struct Case {
    const wchar_t* type;
    bool (*is)(CWnd*);
    DWORD style;  // bits the window must have
  } cases[] = {
      {L"button", Is<FCButtonBase>, 0x14010000 | BS_OWNERDRAW},
      {L"button_check", Is<FCButtonCheck>, 0x14014000 | BS_OWNERDRAW},
      {L"button_radio", Is<FCButtonRadio>, 0x14014000 | BS_OWNERDRAW},
      {L"button_3image", Is<FCButton3Image>, 0x14010000 | BS_OWNERDRAW},
      {L"button_hyperlink", Is<FCButtonHyperlink>, 0x14010000 | BS_OWNERDRAW},
      {L"static", Is<FCStatic>, 0x54010000},
      {L"tab_3image", Is<FCTabCtrl3Image>, 0x10010000},
      // The combo box hands WS_VSCROLL to its list.
      {L"uis_combobox", Is<FCCtrlCombobox>, 0x10010000 | CBS_DROPDOWN},
      {L"edit", Is<FCEditCtrl>, 0x50010080},
      {L"header_3image", Is<FCHeaderCtrl3Image>, 0x50010006},
      {L"progress", Is<FCProgressCtrl>, 0x50010000},
      {L"imglist", Is<FCPictureExCtrl>, 0x50010000},
  };
  // The control is destroyed at the end of each round, so the next one can take the same place and
  // the same id 500.
  for (const Case& c : cases) {
    auto control = m_panel.Make(c.type, "<c/>", CRect(10, 10, 110, 40), 500);
    ASSERT_NE(control, nullptr) << std::wstring(c.type).c_str();
    EXPECT_TRUE(c.is(control.get())) << std::wstring(c.type).c_str();
    // Only the listed bits are compared, so a control may have more. WS_CHILD is added here
    // because not every row contains it.
    EXPECT_EQ(control->GetStyle() & (c.style | WS_CHILD), c.style | WS_CHILD) << std::wstring(c.type).c_str();
    EXPECT_EQ(control->GetDlgCtrlID(), 500);
  }
  // The button types are distinct classes: a three-image button must not pass for a hyperlink. The
  // temporary control lives until the end of this statement.
  EXPECT_EQ(dynamic_cast<FCButtonHyperlink*>(m_panel.Make(L"button_3image", "<c/>", CRect(0, 0, 9, 9), 501).get()),
            nullptr);
  // Wrong case, a trailing space and a missing prefix must each fail, so names are matched without
  // any normalising.
  for (const wchar_t* type : {L"Button", L"Static", L"edit ", L"combobox"})
    EXPECT_EQ(m_panel.Make(type, "<c/>", CRect(0, 0, 9, 9), 502), nullptr) << std::wstring(type).c_str();
  // The combo box takes its style from "type".
  auto list = m_panel.Make(L"uis_combobox", "<c type=\"3\"/>", CRect(10, 10, 110, 40), 503);
  // The mask 3 covers the combo box's type bits, and CBS_DROPDOWNLIST is 3, the value given in the
  // element.
  EXPECT_EQ(list->GetStyle() & 3, static_cast<DWORD>(CBS_DROPDOWNLIST));
}

// Follows one label through a short text, a longer one and none, telling the panel's ground from
// the ink by counting pixels over its 200 x 24 area.
TEST_F(Controls, StaticShowsThePanelBehindItsTextAndServesItsText) {
  auto made = m_panel.Make(L"static", "<c text=\"病毒库版本\" txt_color=\"255\" txt_v_align=\"4\"/>",
                           CRect(20, 20, 220, 44), 510);
  auto* label = dynamic_cast<FCStatic*>(made.get());
  ASSERT_NE(label, nullptr);
  EXPECT_EQ(label->GetFillType(), 0);
  const CRect all(0, 0, 200, 24);
  auto screen = m_panel.Capture(label);
  // The element's 255 is a COLORREF with red in the low byte, so the screen shows it as 0xFF0000.
  const int ground = CountColour(*screen, all, kPanelGround), red = CountColour(*screen, all, 0xFF0000);
  EXPECT_GT(red, 0);
  // More than half of the 4800 pixels must still be the panel's colour, so the label has not
  // filled its own background.
  EXPECT_GT(ground, 200 * 24 / 2);
  // Everything is the panel or the text's ink.
  int other = 0;
  for (int y = 0; y < 24; ++y)
    for (int x = 0; x < 200; ++x) {
      const unsigned c = screen->Rgb(x, y);
      // Smoothed glyph edges blend red with the ground, which can only lower green and blue. A
      // green and blue part above the ground's 0xF6F9 would therefore come from something else.
      other += c != kPanelGround && ((c & 0xFFFF) > (kPanelGround & 0xFFFF));
    }
  EXPECT_EQ(other, 0);

  label->SetWindowText(L"已是最新版本，无需升级");
  CString text;
  label->GetWindowText(text);
  EXPECT_EQ(std::wstring(text), L"已是最新版本，无需升级");
  // No buffer and a size of 0 must be answered with 0 characters.
  EXPECT_EQ(label->SendMessage(WM_GETTEXT, 0, 0), 0);
  screen = m_panel.Capture(label);
  EXPECT_GT(CountColour(*screen, all, 0xFF0000), red) << "the longer text shows";
  label->SetWindowText(L"");
  screen = m_panel.Capture(label);
  // With an empty text all 4800 pixels are ground again, so no ink of the earlier text is left
  // behind.
  EXPECT_EQ(CountColour(*screen, all, kPanelGround), 200 * 24);
}

// Checks the computed bar width and then the screen on both sides of the bar's end, for ordinary,
// empty and shifted ranges.
TEST_F(Controls, ProgressBarCoversThePositionsShareWithoutASunkenEdge) {
  const char xml[] =
      "<c filltype=\"1\" fillvalue=\"15525602\" image=\"images/ctrl/progress.png\" img9part_left=\"4\" "
      "img9part_right=\"4\" img9part_top=\"4\" img9part_bottom=\"4\"/>";
  auto made = m_panel.Make(L"progress", xml, CRect(20, 80, 221, 92), 520);
  auto* bar = dynamic_cast<FCProgressCtrl*>(made.get());
  ASSERT_NE(bar, nullptr);
  EXPECT_EQ(bar->GetExStyle() & WS_EX_STATICEDGE, 0u);
  CRect client;
  bar->GetClientRect(&client);
  // The window is 221 - 20 = 201 wide, and the client area must be just as wide: an edge would
  // take pixels from it.
  ASSERT_EQ(client.Width(), 201);
  // The fill value 15525602 is 0xECE6E2 as a COLORREF, which reads 0xE2E6EC on the screen.
  const unsigned track = 0xE2E6EC;
  struct Case {
    int lower, upper, position, width;
  } cases[] = {{0, 100, 50, 100}, {0, 100, 0, 0}, {0, 100, 100, 201}, {0, 0, 0, 201}, {20, 220, 120, 100}};
  // Half of 201 is 100.5 and is cut to 100. The range 20 to 220 at 120 gives the same share, (120
  // - 20) / 200, so the lower bound is subtracted. The empty range 0 to 0 counts as full.
  for (const Case& c : cases) {
    bar->SetRange32(c.lower, c.upper);
    bar->SetPos(c.position);
    EXPECT_EQ(bar->GetBarWidth(201), c.width) << c.lower << ".." << c.upper << " at " << c.position;
    const auto screen = m_panel.Capture(bar);
    // Column `width - 1` is the bar's last and column `width` the first of the track: for a width
    // of 100 these are 99 and 100. The guards skip the side that does not exist at widths 0 and
    // 201.
    if (c.width > 0) EXPECT_NE(screen->Rgb(c.width - 1, 6), track) << c.position;
    if (c.width < 201) EXPECT_EQ(screen->Rgb(c.width, 6), track) << c.position;
  }
}

// Walks a header of three 100-pixel columns through hovering, hit testing, pressing and layout.
// The dividers therefore lie at x = 100, 200 and 300.
TEST_F(Controls, HeaderBandsPressedLookAndLayoutHeight) {
  const char xml[] =
      "<c three_state_bk=\"images/strip3.bmp\" txt_cr_normal=\"16777215\" txt_cr_hover=\"16777215\" "
      "txt_cr_click=\"16777215\" item_height=\"36\"/>";
  auto made = m_panel.Make(L"header_3image", xml, CRect(20, 120, 320, 148), 530);
  auto* header = dynamic_cast<FCHeaderCtrl3Image*>(made.get());
  ASSERT_NE(header, nullptr);
  for (int column = 0; column < 3; ++column) {
    HDITEMW item = {};
    item.mask = HDI_TEXT | HDI_WIDTH | HDI_FORMAT;
    item.cxy = 100;
    item.fmt = HDF_CENTER | HDF_STRING;
    // HDITEM takes a pointer to writable text, so a local array is passed instead of the literal.
    wchar_t text[] = L"名称";
    item.pszText = text;
    header->InsertItem(column, &item);
  }
  // Captures anew on each call, so every check sees the header's present look.
  auto at = [&](int x, int y) {
    const auto screen = m_panel.Capture(header);
    return screen->Rgb(x, y);
  };
  EXPECT_EQ(at(50, 3), kBrand);

  // The hot column, and the 8-pixel bands around the divider that show neither column hot.
  struct Hover {
    int x, hot;
  } hovers[] = {{150, 1}, {191, 1}, {192, -1}, {199, -1}, {200, -1}, {207, -1}, {208, 2}, {250, 2}, {30, 0}, {3, 0}};
  // Around the divider at 200 the band runs from 192 to 207: 191 still belongs to column 1 and 208
  // already to column 2. The header's left edge has no band, so x = 3 is hot for column 0.
  for (const Hover& h : hovers) {
    ASSERT_TRUE(ControlPanel::HoverAt(header, CPoint(h.x, 14), [&] { return header->GetHotItem() == h.hot; }))
        << h.x << " hot " << header->GetHotItem();
    if (h.hot >= 0) EXPECT_EQ(at(h.hot * 100 + 50, 3), kBrandHover) << h.x;
  }
  int item = 0, divider = 0;
  // Hit testing still names a column inside the band. Divider 1 is the right edge of column 1, so
  // 195 gives item 1 and 203 item 2, both with divider 1. At 304, past the last column, there is
  // no item but still divider 2.
  header->HitTest(CPoint(195, 5), &item, &divider);
  EXPECT_EQ(item, 1);
  EXPECT_EQ(divider, 1);
  header->HitTest(CPoint(203, 5), &item, &divider);
  EXPECT_EQ(item, 2);
  EXPECT_EQ(divider, 1);
  header->HitTest(CPoint(304, 5), &item, &divider);
  EXPECT_EQ(item, -1);
  EXPECT_EQ(divider, 2);

  // Pressed while the mouse stays on it; normal while it is elsewhere; released clears it.
  ASSERT_TRUE(ControlPanel::HoverAt(header, CPoint(50, 14), [&] { return header->GetHotItem() == 0; }));
  // The button messages are sent directly while the real pointer supplies the hovering, so each
  // can be changed on its own.
  header->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(50, 14));
  EXPECT_EQ(header->GetPressedItem(), 0);
  EXPECT_EQ(at(50, 3), kBrandPressed);
  // Column 0 stays the pressed one although the pointer has moved to column 2; only its pressed
  // look is suspended.
  ASSERT_TRUE(ControlPanel::HoverAt(header, CPoint(250, 14), [&] { return header->GetHotItem() == 2; }));
  EXPECT_EQ(at(50, 3), kBrand);
  EXPECT_EQ(at(250, 3), kBrand) << "no hot look while a column is pressed";
  header->SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(250, 14));
  EXPECT_EQ(header->GetPressedItem(), -1);
  // The pointer still rests on column 2, so its hot look returns as soon as the press ends.
  EXPECT_EQ(at(250, 3), kBrandHover);

  // HDM_LAYOUT gives the header "item_height" and starts the list below it.
  RECT area = {0, 0, 300, 200};
  WINDOWPOS position = {};
  HDLAYOUT layout = {&area, &position};
  // The header writes its own place into `position` and shrinks `area` from the top: 36 of the 200
  // pixels go to the header.
  ASSERT_TRUE(header->SendMessage(HDM_LAYOUT, 0, reinterpret_cast<LPARAM>(&layout)));
  EXPECT_EQ(position.cy, 36);
  EXPECT_EQ(area.top, 36);
}

// A header that refuses the hot look of column 1 and the pressed look of column 2.
class PickyHeader : public FCHeaderCtrl3Image {
 public:
  // The two answers are independent: column 1 may still be pressed and column 2 may still be hot.
  void QueryItemStates(int item, BOOL* mayHover, BOOL* mayPress) override {
    *mayHover = item != 1;
    *mayPress = item != 2;
  }
};

// Checks that a refused look is not merely left undrawn: the header must not report the column as
// hot or pressed either.
TEST_F(Controls, HeaderAsksWhichColumnsMayLookHotOrPressed) {
  PickyHeader header;
  ASSERT_TRUE(
      header.Create(WS_CHILD | WS_VISIBLE | HDS_BUTTONS | HDS_HOTTRACK, CRect(20, 120, 320, 148), &m_panel, 531));
  for (int column = 0; column < 3; ++column) {
    HDITEMW item = {};
    item.mask = HDI_WIDTH;
    item.cxy = 100;
    header.InsertItem(column, &item);
  }
  ASSERT_TRUE(ControlPanel::HoverAt(&header, CPoint(50, 14), [&] { return header.GetHotItem() == 0; }));
  // Waits only until column 0 is left, because column 1 can never become hot here; the next check
  // settles that the result is -1 and not another column.
  ASSERT_TRUE(ControlPanel::HoverAt(&header, CPoint(150, 14), [&] { return header.GetHotItem() != 0; }));
  EXPECT_EQ(header.GetHotItem(), -1) << "column 1 may not look hot";
  header.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(150, 14));
  // Refusing the hot look does not stop column 1 from being pressed.
  EXPECT_EQ(header.GetPressedItem(), 1);
  header.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(150, 14));
  header.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(250, 14));
  EXPECT_EQ(header.GetPressedItem(), -1) << "column 2 may not look pressed";
  header.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(250, 14));
}

// Compares the header's height after a resize with the height the list view gave it: 40 is taken
// over, while 0 and a missing value leave the standard height.
TEST_F(Controls, HeaderOfAListViewTakesItsHeightWhenTheListIsSized) {
  for (const char* xml : {"<c item_height=\"40\"/>", "<c item_height=\"0\"/>", "<c/>"}) {
    CListCtrl list;
    ASSERT_TRUE(list.Create(WS_CHILD | WS_VISIBLE | LVS_REPORT, CRect(20, 160, 320, 300), &m_panel, 540));
    list.InsertColumn(0, L"文件", LVCFMT_LEFT, 120);
    // Measured before subclassing, so it is the common control's own height. The header is taken
    // to be the list view's first child here and below.
    CRect standard;
    ::GetWindowRect(::GetWindow(list.GetSafeHwnd(), GW_CHILD), &standard);
    FCHeaderCtrl3Image header;
    ASSERT_TRUE(header.SubclassWindow(::GetWindow(list.GetSafeHwnd(), GW_CHILD)));
    uikittest::TestElement element(xml);
    FCOwnerDrawWndBaseImpl::SendReloadAttribute(&header, element.Node());
    // Sizing the list makes it ask its header for a new layout, which is when the height set by
    // the element takes effect.
    list.MoveWindow(20, 160, 310, 150);
    CRect now;
    header.GetWindowRect(&now);
    EXPECT_EQ(now.Height(), std::string(xml).find("40") != std::string::npos ? 40 : standard.Height()) << xml;
    // Detaches the object before the list destroys the header window, so each window is destroyed
    // once and by its parent.
    header.UnsubclassWindow();
    list.DestroyWindow();
  }
}

// Reads one pixel near the corner of each tab for its state, then single pixels along the page's
// frame.
TEST_F(Controls, TabShowsSelectedAndHotTabsAndItsFrame) {
  const char xml[] =
      "<c three_state_bk=\"images/strip3.bmp\" border=\"1\" color_lt=\"255\" color_rb=\"65280\" "
      "txt_cr_normal=\"16777215\" txt_cr_hover=\"16777215\" txt_cr_click=\"16777215\"/>";
  auto made = m_panel.Make(L"tab_3image", xml, CRect(20, 200, 420, 320), 550);
  auto* tab = dynamic_cast<FCTabCtrl3Image*>(made.get());
  ASSERT_NE(tab, nullptr);
  EXPECT_EQ(tab->GetFillType(), 0);
  for (const wchar_t* text : {L"常规设置", L"病毒查杀", L"实时防护"}) tab->InsertItem(tab->GetItemCount(), text);
  tab->SetCurSel(1);
  CRect tabs[3];
  // The tab sizes follow from the texts and the font, so the places to probe are asked for rather
  // than fixed.
  for (int i = 0; i < 3; ++i) tab->GetItemRect(i, &tabs[i]);
  auto at = [&](const CRect& rect) { return m_panel.Capture(tab)->Rgb(rect.left + 3, rect.top + 3); };
  EXPECT_EQ(at(tabs[0]), kBrand);
  EXPECT_EQ(at(tabs[1]), kBrandPressed);
  ASSERT_TRUE(ControlPanel::HoverAt(tab, tabs[2].CenterPoint(), [&] { return tab->GetHotItem() == 2; }));
  EXPECT_EQ(at(tabs[2]), kBrandHover);
  ASSERT_TRUE(ControlPanel::HoverAt(tab, tabs[1].CenterPoint(), [&] { return tab->GetHotItem() == 1; }));
  EXPECT_EQ(at(tabs[1]), kBrandPressed) << "a selected tab that is hot stays pressed";
  m_panel.Unhover([&] { return tab->GetHotItem() == -1; });
  EXPECT_EQ(tab->GetHotItem(), -1);

  // The frame runs from the tabs' bottom edge around the page; without "border" there is none.
  auto screen = m_panel.Capture(tab);
  // The frame's upper line shares the last pixel row of the tabs, hence the 1 taken off the
  // exclusive bottom.
  const int top = tabs[0].bottom - 1;
  EXPECT_EQ(screen->Rgb(0, top + 20), 0xFF0000u);
  EXPECT_EQ(screen->Rgb(200, top), 0xFF0000u);
  // The control is 400 x 120, so column 399 and row 119 are its last. Left and top take
  // `color_lt`, right and bottom `color_rb`.
  EXPECT_EQ(screen->Rgb(399, top + 20), 0x00FF00u);
  EXPECT_EQ(screen->Rgb(200, 119), 0x00FF00u);
  // Inside the frame the page shows the panel, in keeping with the fill type 0 checked above.
  EXPECT_EQ(screen->Rgb(200, top + 20), kPanelGround);
  // Takes the same place as the first tab, which is destroyed below before the capture so that its
  // frame cannot show in these pixels.
  auto plain = m_panel.Make(L"tab_3image", "<c three_state_bk=\"images/strip3.bmp\"/>", CRect(20, 200, 420, 320), 551);
  made.reset();
  dynamic_cast<CTabCtrl*>(plain.get())->InsertItem(0, L"常规设置");
  screen = m_panel.Capture(plain.get());
  EXPECT_EQ(screen->Rgb(0, top + 20), kPanelGround);
  EXPECT_EQ(screen->Rgb(399, top + 20), kPanelGround);
}

// Switches one edit control between single and multiple lines and checks that text, font, place,
// id and the C++ object survive each step.
TEST_F(Controls, EditSwitchesItsModeKeepingItsText) {
  auto made = m_panel.Make(L"edit", "<c/>", CRect(20, 20, 220, 80), 560);
  auto* edit = dynamic_cast<FCEditCtrl*>(made.get());
  ASSERT_NE(edit, nullptr);
  EXPECT_TRUE(edit->IsSingleLine());
  edit->SetWindowText(L"D:\\下载\\文件");
  // The font and the place are noted before the first switch and compared after every step.
  const HFONT font = reinterpret_cast<HFONT>(edit->SendMessage(WM_GETFONT));
  CRect place;
  edit->GetWindowRect(&place);

  struct Step {
    const char* xml;
    // The steps build on one another: an element without `singleline` keeps the mode reached
    // before, and 5 counts as single just as 1 does.
    bool singleLine;
  } steps[] = {{"<c singleline=\"0\"/>", false},
               {"<c/>", false},
               {"<c singleline=\"5\"/>", true},
               {"<c singleline=\"1\"/>", true},
               {"<c singleline=\"0\" border=\"1\"/>", false}};
  for (const Step& step : steps) {
    uikittest::TestElement element(step.xml);
    FCOwnerDrawWndBaseImpl::SendReloadAttribute(edit, element.Node());
    EXPECT_EQ(edit->IsSingleLine() != FALSE, step.singleLine) << step.xml;
    const DWORD style = edit->GetStyle();
    if (step.singleLine) {
      // A single line scrolls sideways and has none of the multi-line styles; several lines have
      // all of those and no ES_AUTOHSCROLL.
      EXPECT_EQ(style & (FCEditCtrl::kMultiLineStyles | ES_AUTOHSCROLL), static_cast<DWORD>(ES_AUTOHSCROLL))
          << step.xml;
    } else {
      EXPECT_EQ(style & (FCEditCtrl::kMultiLineStyles | ES_AUTOHSCROLL), FCEditCtrl::kMultiLineStyles) << step.xml;
    }
    CString text;
    edit->GetWindowText(text);
    EXPECT_EQ(std::wstring(text), L"D:\\下载\\文件") << step.xml;
    // The handle is looked up anew from the panel by id, since it need not be the one the control
    // began with.
    EXPECT_EQ(::GetDlgItem(m_panel.GetSafeHwnd(), 560), edit->GetSafeHwnd());
    // The permanent map must lead from the present handle to the same object, or messages would
    // not reach FCEditCtrl.
    EXPECT_EQ(CWnd::FromHandlePermanent(edit->GetSafeHwnd()), edit);
    EXPECT_EQ(reinterpret_cast<HFONT>(edit->SendMessage(WM_GETFONT)), font);
    CRect now;
    edit->GetWindowRect(&now);
    EXPECT_EQ(now, place);
  }
  EXPECT_EQ(edit->GetBorder(), 1);
  // The new window behaves as several lines.
  edit->SetWindowText(L"第一行\r\n第二行");
  // A line break yields a second line only in a multi-line edit, so this tests behaviour and not
  // just style bits.
  EXPECT_EQ(edit->GetLineCount(), 2);
}

// Follows the button's strip through normal, hovered, dropped, closed and disabled by reading the
// same pixel each time.
TEST_F(Controls, ComboBoxDrawsItsFrameAndButtonStrips) {
  const char xml[] =
      "<c three_state_bk=\"images/strip3.bmp\" border=\"0\" color_lt=\"255\" color_rb=\"65280\" type=\"3\"/>";
  auto made = m_panel.Make(L"uis_combobox", xml, CRect(20, 20, 220, 220), 570);
  auto* combo = dynamic_cast<FCCtrlCombobox*>(made.get());
  ASSERT_NE(combo, nullptr);
  combo->AddString(L"快速扫描");
  combo->AddString(L"全盘扫描");
  combo->SetCurSel(0);
  CRect client, button = combo->GetButtonRect();
  combo->GetClientRect(&client);
  // Two pixels inside the button's corner, which keeps the probe off the button's edge.
  const CPoint inside(button.left + 2, button.top + 2);
  auto screen = m_panel.Capture(combo);
  // The frame is drawn although the element says `border="0"`: left and top in the first colour,
  // right and bottom in the second, with white just inside.
  EXPECT_EQ(screen->Rgb(0, 0), 0xFF0000u);
  EXPECT_EQ(screen->Rgb(client.right - 1, client.bottom - 1), 0x00FF00u);
  EXPECT_EQ(screen->Rgb(1, 1), 0xFFFFFFu);
  EXPECT_EQ(screen->Rgb(inside.x, inside.y), kBrand);

  ASSERT_TRUE(ControlPanel::HoverAt(combo, button.CenterPoint(), [&] { return combo->IsMouseTracked() != FALSE; }));
  EXPECT_EQ(m_panel.Capture(combo)->Rgb(inside.x, inside.y), kBrandHover);
  combo->ShowDropDown(TRUE);
  // Dispatches what opening the list has queued before the state is read.
  ControlPanel::Pump();
  EXPECT_TRUE(combo->GetDroppedState());
  EXPECT_EQ(m_panel.Capture(combo)->Rgb(inside.x, inside.y), kBrandPressed) << "dropped and hovered";
  combo->ShowDropDown(FALSE);
  ControlPanel::Pump();
  m_panel.Unhover([&] { return !combo->IsMouseTracked(); });
  EXPECT_EQ(m_panel.Capture(combo)->Rgb(inside.x, inside.y), kBrand);
  combo->EnableWindow(FALSE);
  EXPECT_EQ(m_panel.Capture(combo)->Rgb(inside.x, inside.y), Grey(kBrand));
  // The grey look must come from a copy: the strip held for the skin, which other controls share,
  // keeps its colour.
  EXPECT_EQ(ImagePixel(L"images/strip3.bmp", 2, 2), kBrand);

  // Its look is read once: a reload of its element changes nothing.
  uikittest::TestElement other("<c three_state_bk=\"images/strip3_91.bmp\" color_lt=\"0\"/>");
  FCOwnerDrawWndBaseImpl::SendReloadAttribute(combo, other.Node());
  EXPECT_EQ(std::wstring(combo->GetThreeStatePath()), L"images/strip3.bmp");
  EXPECT_EQ(combo->GetColorLT(), RGB(255, 0, 0));
}

// Checks the window class, the frame size, the order of the frames on the screen and that the
// animation ends with the window.
TEST_F(Controls, PictureControlAnimatesItsImageListAndStopsWithItsWindow) {
  // The sample's spinner: 4 frames of 30 x 30 on magenta, frame k's quarter k blue.
  const char xml[] =
      "<c image=\"images/items/spinner.bmp\" img_number=\"4\" img_crmask=\"16711935\" img_timer=\"60\" x=\"99\" "
      "y=\"77\"/>";
  auto made = m_panel.Make(L"imglist", xml, CRect(20, 20, 50, 50), 580);
  auto* picture = dynamic_cast<FCPictureExCtrl*>(made.get());
  ASSERT_NE(picture, nullptr);
  // A window of the framework's default class, as a plain CWnd's.
  CWnd plain;
  ASSERT_TRUE(plain.Create(nullptr, L"", WS_CHILD, CRect(0, 0, 1, 1), &m_panel, 581));
  wchar_t className[64] = {}, plainName[64] = {};
  ::GetClassNameW(picture->GetSafeHwnd(), className, 64);
  ::GetClassNameW(plain.GetSafeHwnd(), plainName, 64);
  EXPECT_EQ(std::wstring(className), std::wstring(plainName));
  const FCPanelItemImageList& frames = picture->GetImageList();
  // The element's x and y of 99 and 77 are ignored: the pictures start at the window's own corner.
  EXPECT_EQ(frames.GetPos(), CPoint(0, 0));
  EXPECT_EQ(frames.GetSize(), CSize(30, 30));
  picture->MoveWindow(20, 20, 60, 60);
  EXPECT_EQ(frames.GetSize(), CSize(60, 60));
  // Back to 30 x 30, because the probe points below are measured for that size.
  picture->MoveWindow(20, 20, 30, 30);

  // The frames follow one another on the screen: each shows its blue quarter.
  const CPoint probes[] = {{23, 6}, {23, 23}, {6, 23}, {6, 6}};
  // Probe k lies in the quarter that is blue in frame k, clockwise from the upper right. The loop
  // may begin at any frame, as it looks up the probe by the present index.
  for (int step = 0; step < 4; ++step) {
    // Read just before the capture, which repaints without dispatching queued messages, so index
    // and picture belong together.
    const int index = frames.GetFrameIndex();
    const auto screen = m_panel.Capture(picture);
    EXPECT_EQ(screen->Rgb(probes[index].x, probes[index].y), kBrand) << "frame " << index;
    // The 2 seconds leave ample room for a 60 ms timer; a stalled animation fails here instead of
    // hanging.
    ASSERT_TRUE(uikittest::PumpMessagesUntil([&] { return frames.GetFrameIndex() != index; }, 2000));
  }
  // Its window gone, the item's timer no longer runs.
  picture->DestroyWindow();
  const int last = frames.GetFrameIndex();
  // 200 ms would cover three periods of the 60 ms timer, so a timer still running would show as a
  // changed index.
  ControlPanel::Pump(200);
  EXPECT_EQ(frames.GetFrameIndex(), last);
}
