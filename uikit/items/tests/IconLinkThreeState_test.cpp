// The icon item's three kinds of icon and who owns them (resource icons at the system size
// shared and never destroyed, icons made at a size of the item's own destroyed when replaced
// and with the item, the caller's handles left alone), skin files found through the custom
// loader first and through a package; the link's defaults under the skin's attributes; and
// the three-state item's states from mouse messages and the "tristate" property, drawn on
// canvases.
#include <memory>
#include <string>

#include "FCPanelItem3State.h"
#include "FCPanelItemIcon.h"
#include "FCPanelItemLink.h"
#include "FCPanelItemPanel.h"
#include "FCSkinUIManager.h"
#include "LeafItemsFixture.h"

using leafitems::CanvasDC;
using leafitems::kResourceIconId;
using leafitems::LeafItems;
using uikittest::TestCanvas;

namespace {

bool IconAlive(HICON icon) {
  ICONINFO info = {};
  if (!icon || !::GetIconInfo(icon, &info)) return false;
  ::DeleteObject(info.hbmColor);
  ::DeleteObject(info.hbmMask);
  return true;
}

int IconWidth(HICON icon) {
  ICONINFO info = {};
  if (!::GetIconInfo(icon, &info)) return 0;
  BITMAP bitmap = {};
  ::GetObjectW(info.hbmColor ? info.hbmColor : info.hbmMask, sizeof bitmap, &bitmap);
  ::DeleteObject(info.hbmColor);
  ::DeleteObject(info.hbmMask);
  return bitmap.bmWidth;
}

// The colour of the shield's body (left of the tick, below the top edge) of an icon drawn at
// `size` pixels at (0, 0).
unsigned ShieldBody(const TestCanvas& canvas, int size) { return canvas.Rgb(size / 4, size / 4); }

unsigned DrawnShield(FCPanelItemBase* item, int size) {
  TestCanvas canvas(64, 64);
  CanvasDC dc(canvas);
  item->Draw(&dc);
  return ShieldBody(canvas, size);
}

}  // namespace

TEST_F(LeafItems, ResourceIconsAtTheSystemSizeAreSharedAndOwnSizesAreTheItemsOwn) {
  const HICON shared = ::LoadIconW(::GetModuleHandleW(nullptr), MAKEINTRESOURCEW(kResourceIconId));
  ASSERT_NE(shared, nullptr);
  HICON sized = nullptr, resized = nullptr;
  {
    // No "icontype": a resource item, "iconvalue" its id.
    std::unique_ptr<FCPanelItemIcon> icon = Load<FCPanelItemIcon>("<icon width=\"32\" height=\"32\" iconvalue=\"101\"/>");
    EXPECT_EQ(icon->GetIconType(), FCPanelItemIcon::kTypeResource);
    EXPECT_EQ(icon->GetResourceIcon(), shared);
    EXPECT_EQ(DrawnShield(icon.get(), ::GetSystemMetrics(SM_CXICON)), leafitems::kBrand);

    EXPECT_TRUE(icon->SetPropertyValue(L"iconsize", _variant_t(24L)));
    sized = icon->GetResourceIcon();
    EXPECT_NE(sized, shared);
    EXPECT_EQ(IconWidth(sized), 24);
    EXPECT_EQ(DrawnShield(icon.get(), 24), leafitems::kBrand);
    EXPECT_TRUE(icon->SetPropertyString(L"iconsize", L"40"));
    resized = icon->GetResourceIcon();
    EXPECT_EQ(IconWidth(resized), 40);
    EXPECT_FALSE(IconAlive(sized));  // replaced: destroyed
    EXPECT_TRUE(IconAlive(resized));

    // Back at the system size: the item's own icon goes, the shared one comes back.
    EXPECT_TRUE(icon->SetPropertyValue(L"iconsize", _variant_t(0L)));
    EXPECT_EQ(icon->GetResourceIcon(), shared);
    EXPECT_FALSE(IconAlive(resized));
    EXPECT_TRUE(icon->SetPropertyValue(L"iconsize", _variant_t(16L)));
    resized = icon->GetResourceIcon();
    // Another id, and an id of 0, replace it too.
    EXPECT_TRUE(icon->SetPropertyValue(L"iconid", _variant_t(0L)));
    EXPECT_EQ(icon->GetResourceIcon(), nullptr);
    EXPECT_FALSE(IconAlive(resized));
    EXPECT_TRUE(icon->SetPropertyValue(L"iconid", _variant_t(static_cast<long>(kResourceIconId))));
    resized = icon->GetResourceIcon();
    EXPECT_EQ(IconWidth(resized), 16);
    // "icontype" only switches what is drawn.
    EXPECT_TRUE(icon->SetPropertyValue(L"icontype", _variant_t(7L)));
    EXPECT_EQ(icon->GetResourceIcon(), resized);
    EXPECT_EQ(DrawnShield(icon.get(), 16), leafitems::kWhite);
  }
  EXPECT_FALSE(IconAlive(resized));  // with the item
  EXPECT_TRUE(IconAlive(shared));    // never
}

TEST_F(LeafItems, FileIconsComeFromTheCustomEntryFirstThenTheSkinOrItsPackage) {
  std::unique_ptr<FCPanelItemIcon> icon =
      Load<FCPanelItemIcon>("<icon icontype=\"2\" iconvalue=\"images/items/shield.ico\" iconsize=\"32\"/>");
  EXPECT_EQ(DrawnShield(icon.get(), 32), leafitems::kSafe);  // C1's
  const HICON custom = icon->GetFileIcon();

  // The same name again keeps the icon; a name no loader has keeps it too.
  EXPECT_TRUE(icon->SetPropertyString(L"iconfile", L"images/items/shield.ico"));
  EXPECT_EQ(icon->GetFileIcon(), custom);
  EXPECT_TRUE(icon->SetPropertyString(L"iconfile", L"images/items/missing.ico"));
  EXPECT_EQ(icon->GetFileIcon(), custom);
  EXPECT_TRUE(icon->SetPropertyString(L"iconfile", L"images/items/alert.ico"));  // only the skin has it
  EXPECT_FALSE(IconAlive(custom));
  EXPECT_EQ(DrawnShield(icon.get(), 32), leafitems::kDanger);
  // A new size loads the file again at that size.
  EXPECT_TRUE(icon->SetPropertyValue(L"iconsize", _variant_t(48L)));
  EXPECT_EQ(IconWidth(icon->GetFileIcon()), 48);
  EXPECT_EQ(DrawnShield(icon.get(), 48), leafitems::kDanger);
  // An empty name: no icon.
  EXPECT_TRUE(icon->SetPropertyString(L"iconfile", L""));
  EXPECT_EQ(icon->GetFileIcon(), nullptr);

  // From the package Pack.uiz (extracted to a file), which has no custom entry.
  ASSERT_TRUE(SelectSkin(L"Pack", 2052));
  std::unique_ptr<FCPanelItemIcon> packed =
      Load<FCPanelItemIcon>("<icon icontype=\"2\" iconvalue=\"images/items/shield.ico\" iconsize=\"32\"/>");
  EXPECT_EQ(DrawnShield(packed.get(), 32), leafitems::kWarning);
  ASSERT_TRUE(uikittest::SelectSampleSkin());
}

TEST_F(LeafItems, HandlesBelongToTheCallerAndClonesOwnCopiesOfTheItemsIcons) {
  const HICON mine = static_cast<HICON>(
      ::LoadImageW(::GetModuleHandleW(nullptr), MAKEINTRESOURCEW(kResourceIconId), IMAGE_ICON, 32, 32, 0));
  ASSERT_NE(mine, nullptr);
  std::unique_ptr<FCPanelItemBase> clone;
  {
    std::unique_ptr<FCPanelItemIcon> icon =
        Load<FCPanelItemIcon>("<icon icontype=\"2\" iconvalue=\"images/items/alert.ico\" iconsize=\"32\"/>");
    clone = icon->Clone(&m_host, nullptr);
    EXPECT_TRUE(icon->SetPropertyValue(L"iconhandle", _variant_t(static_cast<long>(reinterpret_cast<INT_PTR>(mine)))));
    EXPECT_TRUE(icon->SetPropertyValue(L"icontype", _variant_t(0L)));
    EXPECT_EQ(icon->GetDrawnIcon(), mine);
    TestCanvas canvas(40, 40);
    CanvasDC dc(canvas);
    icon->Draw(&dc);  // DrawIconEx at 32
    EXPECT_EQ(ShieldBody(canvas, 32), leafitems::kBrand);
  }
  EXPECT_TRUE(IconAlive(mine));
  ::DestroyIcon(mine);
  auto* copy = dynamic_cast<FCPanelItemIcon*>(clone.get());
  ASSERT_NE(copy, nullptr);
  EXPECT_TRUE(IconAlive(copy->GetFileIcon()));
  EXPECT_EQ(DrawnShield(copy, 32), leafitems::kDanger);
  EXPECT_EQ(std::wstring(copy->GetIconFile()), L"images/items/alert.ico");
}

TEST_F(LeafItems, LinksAreGreenUnderlinedFittedAndHandCursoredUntilTheSkinSaysOtherwise) {
  std::unique_ptr<FCPanelItemPanel> root = Load<FCPanelItemPanel>(
      "<panel width=\"300\" height=\"100\">"
      "<link x=\"10\" y=\"10\" width=\"200\" height=\"40\" text=\"\xE6\x9F\xA5\xE7\x9C\x8B\" event=\"open\"/>"
      "<link x=\"10\" y=\"60\" width=\"200\" height=\"30\" text=\"x\" txt_color=\"255\" cursor=\"0\" "
      "auto_fit=\"0\" font_underline=\"0\"/>"
      "</panel>");
  auto* link = dynamic_cast<FCPanelItemLink*>(root->GetChild(0));
  auto* plain = dynamic_cast<FCPanelItemLink*>(root->GetChild(1));
  ASSERT_NE(link, nullptr);
  ASSERT_NE(plain, nullptr);
  EXPECT_EQ(link->GetTextColor(), RGB(0, 128, 0));
  EXPECT_EQ(link->GetFontUnderline(), 1);
  EXPECT_EQ(link->GetCursor(), 1);
  EXPECT_EQ(link->GetAutoFit(), 1);
  // Fitted to its two characters, well inside the 200 x 40 it was given.
  EXPECT_GT(link->GetWidth(), 0);
  EXPECT_LT(link->GetWidth(), 60);
  EXPECT_LT(link->GetHeight(), 40);
  EXPECT_EQ(plain->GetTextColor(), RGB(255, 0, 0));
  EXPECT_EQ(plain->GetFontUnderline(), 0);
  EXPECT_EQ(plain->GetCursor(), 0);
  EXPECT_EQ(plain->GetSize(), CSize(200, 30));

  // The hand over the link: WM_SETCURSOR is handled there and not over the other one.
  const auto handledAt = [&](CPoint point) {
    BOOL handled = FALSE, changed = FALSE;
    ItemEventQueue events;
    root->OnMouseMessage(WM_SETCURSOR, 0, 0, point, &handled, &changed, &events);
    return handled != FALSE;
  };
  EXPECT_TRUE(handledAt(CPoint(12, 12)));
  EXPECT_FALSE(handledAt(CPoint(12, 62)));

  // The reset brings the defaults back; the clone is a link with the skin's values.
  plain->ResetAttributes();
  EXPECT_EQ(plain->GetTextColor(), RGB(0, 128, 0));
  EXPECT_EQ(plain->GetFontUnderline(), 1);
  EXPECT_EQ(plain->GetCursor(), 1);
  std::unique_ptr<FCPanelItemBase> clone = link->Clone(&m_host, nullptr);
  auto* copy = dynamic_cast<FCPanelItemLink*>(clone.get());
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(std::wstring(copy->GetText()), L"\u67E5\u770B");
  EXPECT_EQ(copy->GetSize(), link->GetSize());
  _variant_t colour;
  EXPECT_TRUE(copy->GetProperty(L"txt_color", &colour));
  EXPECT_EQ(V_I4(&colour), static_cast<long>(RGB(0, 128, 0)));
}

// A fitted link keeps to the extent of its text whatever its vertical alignment (which moves
// the text, not its extent): measured on the host window's DC, drawn in green inside the
// fitted rectangle and nowhere else.
TEST_F(LeafItems, FittedLinksTakeTheExtentOfTheirTextWhateverTheirVerticalAlignment) {
  CSize unaligned;
  for (const UINT align : {0u, static_cast<UINT>(DT_VCENTER), static_cast<UINT>(DT_BOTTOM)}) {
    SCOPED_TRACE(align);
    const std::string xml = "<panel width=\"300\" height=\"100\" filltype=\"1\" fillvalue=\"16777215\">"
                            "<link x=\"10\" y=\"10\" width=\"200\" height=\"20\" font_px=\"14\" txt_v_align=\"" +
                            std::to_string(align) + "\" text=\"\xE6\x9F\xA5\xE7\x9C\x8B\"/></panel>";
    std::unique_ptr<FCPanelItemPanel> root = Load<FCPanelItemPanel>(xml.c_str());
    auto* link = dynamic_cast<FCPanelItemLink*>(root->GetChild(0));
    ASSERT_NE(link, nullptr);
    const CSize size = link->GetSize();
    if (!align) unaligned = size;
    EXPECT_EQ(size, unaligned);
    EXPECT_GT(size.cx, 0);
    EXPECT_GT(size.cy, 0);
    EXPECT_LE(size.cy, 20);

    TestCanvas canvas(300, 100);
    CanvasDC dc(canvas);
    root->Draw(&dc);
    const RECT fitted = {10, 10, 10 + size.cx, 10 + size.cy};
    int inside = 0, outside = 0;
    for (int y = 0; y < 100; ++y)
      for (int x = 0; x < 300; ++x) {
        const unsigned pixel = canvas.Rgb(x, y);
        const int red = pixel >> 16, green = (pixel >> 8) & 0xFF, blue = pixel & 0xFF;
        if (green < red + 60 || green < blue + 60) continue;
        ++(::PtInRect(&fitted, POINT{x, y}) ? inside : outside);
      }
    EXPECT_GT(inside, 10) << "the link's green";
    EXPECT_EQ(outside, 0);
  }
}

namespace {

const char kButton[] =
    "<panel_3state x=\"20\" y=\"10\" width=\"60\" height=\"20\" three_state_bk=\"images/strip3.bmp\" "
    "text=\"\xE6\x89\xAB\xE6\x8F\x8F\" txt_cr_normal=\"16777215\" txt_cr_hover=\"0\" txt_cr_click=\"255\" event=\"scan\"/>";

}  // namespace

TEST_F(LeafItems, ThreeStateFollowsTheMouseAndDrawsItsStrip) {
  std::unique_ptr<FCPanelItem3State> button = Load<FCPanelItem3State>(kButton);
  const CPoint inside(30, 15), outside(5, 5);
  // (message, point, tristate after, changed, repainted, colour of the strip drawn)
  const struct {
    UINT message;
    CPoint point;
    int state;
    BOOL changed;
    bool repainted;
    unsigned strip;
  } steps[] = {
      {WM_MOUSEMOVE, inside, 1, TRUE, true, leafitems::kBrandHover},
      {WM_MOUSEMOVE, inside, 1, FALSE, false, leafitems::kBrandHover},
      {WM_LBUTTONDOWN, inside, 3, TRUE, true, leafitems::kBrandPressed},
      {WM_LBUTTONUP, inside, 1, TRUE, true, leafitems::kBrandHover},
      {WM_LBUTTONDOWN, inside, 3, TRUE, true, leafitems::kBrandPressed},
      {WM_MOUSEMOVE, outside, 2, TRUE, true, leafitems::kBrand},
      {WM_LBUTTONUP, outside, 0, TRUE, false, leafitems::kBrand},
      {WM_LBUTTONDOWN, outside, 0, FALSE, false, leafitems::kBrand},
  };
  TakeUpdate();
  for (size_t i = 0; i < sizeof steps / sizeof steps[0]; ++i) {
    const auto& step = steps[i];
    BOOL handled = FALSE, changed = FALSE;
    ItemEventQueue events;
    button->OnMouseMessage(step.message, 0, 0, step.point, &handled, &changed, &events);
    EXPECT_EQ(button->GetTriState(), step.state) << i;
    EXPECT_EQ(changed, step.changed) << i;
    EXPECT_EQ(TakeUpdate(), step.repainted) << i;
    // The base still queues the event of a message inside.
    EXPECT_EQ(events.size(), step.point == inside ? 1u : 0u) << i;
    TestCanvas canvas(60, 20);
    CanvasDC dc(canvas);
    button->Draw(&dc);
    EXPECT_EQ(canvas.Rgb(1, 1), step.strip) << i;
  }
  // "tristate" 3 is pressed; 2 alone (pressed without hover) draws the normal strip.
  const struct {
    int state;
    unsigned strip, text;
  } states[] = {{3, leafitems::kBrandPressed, 0xFF0000}, {2, leafitems::kBrand, 0xFFFFFF}, {1, leafitems::kBrandHover, 0}};
  for (const auto& s : states) {
    EXPECT_TRUE(button->SetPropertyValue(L"tristate", _variant_t(static_cast<long>(s.state))));
    _variant_t read;
    EXPECT_TRUE(button->GetProperty(L"tristate", &read));
    EXPECT_EQ(V_I4(&read), s.state);
    TestCanvas canvas(60, 20);
    CanvasDC dc(canvas);
    button->Draw(&dc);
    EXPECT_EQ(canvas.Rgb(1, 1), s.strip);
    // The text in the state's colour, centred: ink of that colour in the middle third only.
    int ink = 0, offCentre = 0;
    for (int y = 0; y < 20; ++y)
      for (int x = 0; x < 60; ++x)
        if (canvas.Rgb(x, y) == s.text) {
          ++ink;
          offCentre += x < 12 || x >= 48;
        }
    EXPECT_GT(ink, 10) << s.state;
    EXPECT_EQ(offCentre, 0) << s.state;
  }
  // The reset keeps the flags; hidden, nothing is drawn.
  button->ResetAttributes();
  EXPECT_EQ(button->GetTriState(), 1);
  std::unique_ptr<FCPanelItem3State> hidden = Load<FCPanelItem3State>(kButton);
  hidden->SetShow(0);
  TestCanvas canvas(60, 20);
  CanvasDC dc(canvas);
  hidden->Draw(&dc);
  EXPECT_EQ(canvas.Rgb(1, 1), leafitems::kWhite);
}
