// The text items and the markup static in a real (hidden) host window: the item factory's
// "string_item" and "string_item_ex", the control factory's "staticex"; auto fit measured on
// the host's DC within the room each position mode leaves, "text" re-measuring, the markup
// item's text from the element's content and the shared renderer's line spacing ("linespacing"
// the attribute, "linespace" the property), items sharing the renderer, and the static's
// element, fill and window-text messages.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "FCCtrlFactory.h"
#include "FCPanelItemText.h"
#include "FCPanelItemTextEx.h"
#include "FCStaticEx.h"
#include "TestHelpers.h"

using uikittest::TestCanvas;
using uikittest::TestElement;

namespace {

const int kParentWidth = 300, kParentHeight = 100;

// Gives each test a real host window, whose DC the items measure on, and a parent item of fixed
// size for the room they may take. m_host is declared first because m_parent is built with its
// address.
class TextItems : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(m_host.CreateEx(0, L"STATIC", L"", WS_POPUP, 0, 0, 400, 300, nullptr, nullptr));
    static_cast<FCController_Dimention&>(m_parent).SetSize(SIZE{kParentWidth, kParentHeight});
  }
  // One test destroys the window itself; DestroyWindow then finds no handle and just returns
  // FALSE.
  void TearDown() override { m_host.DestroyWindow(); }

  // The item factory's item of the element, of class Item, inside the parent item, loaded.
  template <class Item>
  std::unique_ptr<Item> Load(const char* xml, FCPanelItemBase* parent) {
    TestElement element(xml);
    std::unique_ptr<FCPanelItemBase> made(GetPanelItemFactory()->CreateItem(&m_host, element.Node()));
    // After a successful cast both pointers hold the same item, so made must let go before the
    // function returns. When the cast fails, made still deletes the item and the caller gets null.
    std::unique_ptr<Item> item(dynamic_cast<Item*>(made.get()));
    if (!item) return item;
    made.release();
    // The parent comes before the attributes: loading already fits the text, and without a parent
    // it doesn't measure.
    item->SetParentItem(parent);
    item->LoadAttributes(element.Node());
    return item;
  }

  // The extent of one line of text in the font, on a DC of the host window.
  CSize Extent(CFont* font, const wchar_t* text) {
    CDC* dc = m_host.GetDC();
    CFont* old = dc->SelectObject(font);
    SIZE extent = {};
    ::GetTextExtentPoint32W(dc->GetSafeHdc(), text, lstrlenW(text), &extent);
    // The old font goes back before the DC is released, so the DC doesn't keep a font owned by the
    // item.
    dc->SelectObject(old);
    m_host.ReleaseDC(dc);
    return CSize(extent);
  }

  CWnd m_host;
  FCPanelItemBase m_parent{&m_host};
};

TEST_F(TextItems, AutoFitLimitsTheItemToItsMeasuredTextWithinTheRoomOfItsPosition) {
  const std::wstring longText(120, L'W');
  struct Case {
    int positionXMode;
    int newParentWidth;  // the layout after loading, from kParentWidth
    // With x = 20 and the parent going from 300 to 350, the rooms are 330, 280 and 350.
    int expectedRoom;    // with x = 20
  } cases[] = {
      {1, 350, 350 - 20},          // a fixed position: up to the new parent edge
      {0, 350, kParentWidth - 20},  // following the far edge: up to the old one
      {2, 350, 350},               // centred: the whole parent
  };
  for (const Case& c : cases) {
    const std::string xml = "<string_item x=\"20\" y=\"5\" width=\"900\" height=\"60\" font_px=\"16\" auto_fit=\"1\" "
                            "resize_x_mode=\"1\" position_x_mode=\"" +
                            std::to_string(c.positionXMode) + "\" text=\"" + std::string(longText.begin(), longText.end()) + "\"/>";
    std::unique_ptr<FCPanelItemText> item = Load<FCPanelItemText>(xml.c_str(), &m_parent);
    ASSERT_TRUE(item);
    const CSize text = Extent(item->GetFont(), longText.c_str());
    // The text has to be wider than the largest room, 350, or the limit would not show.
    ASSERT_GT(text.cx, 400);
    EXPECT_EQ(text, item->GetMeasuredSize()) << "measured on the host's DC in the item's font";
    item->Layout(c.newParentWidth, kParentHeight, kParentWidth, kParentHeight);
    EXPECT_EQ(c.expectedRoom, item->GetWidth()) << "position_x_mode " << c.positionXMode;
    // The height comes from the text as well, not from the 60 in the element.
    EXPECT_EQ(text.cy, item->GetHeight());
  }

  // A short text fits: the item takes its extent, and "text" measures again.
  std::unique_ptr<FCPanelItemText> item =
      Load<FCPanelItemText>("<string_item x=\"20\" y=\"5\" width=\"250\" height=\"60\" auto_fit=\"1\" text=\"Hi\"/>", &m_parent);
  EXPECT_EQ(Extent(item->GetFont(), L"Hi"), item->GetSize());
  item->SetPropertyString(L"text", L"Hello there");
  EXPECT_EQ(Extent(item->GetFont(), L"Hello there"), item->GetSize());
  // Storing auto_fit measures nothing.
  item->SetPropertyValue(L"auto_fit", _variant_t(0L));
  // With fitting off, the shorter text leaves the size at the last measured one; it doesn't go
  // back to the element's 250 by 60.
  item->SetPropertyString(L"text", L"x");
  EXPECT_EQ(Extent(item->GetFont(), L"Hello there"), item->GetSize());
}

TEST_F(TextItems, SettingTheTextWithoutParentOrWindowChangesNoSize) {
  std::unique_ptr<FCPanelItemText> orphan =
      Load<FCPanelItemText>("<string_item width=\"250\" height=\"40\" auto_fit=\"1\" text=\"Hi\"/>", nullptr);
  ASSERT_TRUE(orphan);
  EXPECT_EQ(CSize(250, 40), orphan->GetSize()) << "no parent: not measured at load either";
  orphan->SetPropertyString(L"text", L"Hello");
  EXPECT_EQ(CSize(250, 40), orphan->GetSize());
  _variant_t text;
  // The new text is stored even though nothing was measured.
  ASSERT_TRUE(orphan->GetProperty(L"text", &text));
  EXPECT_EQ(_bstr_t(L"Hello"), _bstr_t(text));

  std::unique_ptr<FCPanelItemText> item =
      Load<FCPanelItemText>("<string_item width=\"250\" height=\"40\" auto_fit=\"1\" text=\"Hi\"/>", &m_parent);
  const CSize fitted = item->GetSize();
  // The item still points to the CWnd object, which lives on in the fixture, but there is no
  // window left to give a DC.
  m_host.DestroyWindow();
  item->SetPropertyString(L"text", L"A much longer text than before");
  EXPECT_EQ(fitted, item->GetSize()) << "the window is gone";
}

TEST_F(TextItems, AStringItemDrawsItsTextInItsColour) {
  std::unique_ptr<FCPanelItemText> item = Load<FCPanelItemText>(
      "<string_item width=\"120\" height=\"30\" text=\"MMMM\" font_px=\"20\" txt_color=\"255\" color_scheme=\"0\"/>",
      &m_parent);
  // The canvas is larger than the 120 by 30 item so that ink outside it can be caught.
  TestCanvas canvas(160, 40);
  CDC* dc = CDC::FromHandle(canvas.GetDC());
  const COLORREF before = dc->GetTextColor();
  item->Draw(dc);
  EXPECT_EQ(before, dc->GetTextColor()) << "the DC is restored";
  int red = 0;
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 160; ++x) {
      const unsigned c = canvas.Rgb(x, y);
      // The attribute 255 is red in a COLORREF, while the canvas gives red as 0xFF0000. Only pure
      // red is counted, as smoothed glyph edges may have mixed colours; a pixel that isn't white
      // still has to lie inside the item.
      if (c == 0xFF0000) ++red;
      if (c != 0xFFFFFF) {
        ASSERT_TRUE(x < 120 && y < 30) << "ink outside the item at " << x << "," << y;
      }
    }
  EXPECT_GT(red, 20);

  item->SetPropertyValue(L"show", _variant_t(0L));
  TestCanvas hidden(160, 40);
  item->Draw(CDC::FromHandle(hidden.GetDC()));
  EXPECT_EQ(0xFFFFFFu, hidden.Rgb(5, 15));
}

TEST_F(TextItems, TheMarkupItemTakesItsTextFromTheContentAndSetsTheSharedLineSpacing) {
  // The CDATA section keeps the tags as text; without it <b> would be a child element.
  std::unique_ptr<FCPanelItemTextEx> spaced = Load<FCPanelItemTextEx>(
      "<string_item_ex width=\"200\" height=\"40\" text=\"ignored\" linespacing=\"18\"><![CDATA[<b>bold</b>]]></string_item_ex>",
      &m_parent);
  ASSERT_TRUE(spaced);
  EXPECT_EQ(_bstr_t(L"<b>bold</b>"), spaced->GetText());
  // Loading alone writes the line spacing to the shared renderer; no draw is needed.
  EXPECT_EQ(18, GetSharedDrawTextEx()->GetLineSpace());
  _variant_t value;
  ASSERT_TRUE(spaced->GetProperty(L"linespace", &value));
  EXPECT_EQ(18, static_cast<long>(value));
  EXPECT_FALSE(spaced->GetProperty(L"linespacing", &value)) << "the attribute's name is not a property";

  // The item loaded last decides, -1 without the attribute, for every markup item.
  std::unique_ptr<FCPanelItemTextEx> plain =
      Load<FCPanelItemTextEx>("<string_item_ex width=\"200\" height=\"40\">plain</string_item_ex>", &m_parent);
  EXPECT_EQ(-1, GetSharedDrawTextEx()->GetLineSpace());
  // Set through one item and read through the other: the property has no value of its own per
  // item.
  spaced->SetPropertyValue(L"linespace", _variant_t(7L));
  EXPECT_EQ(7, GetSharedDrawTextEx()->GetLineSpace());
  ASSERT_TRUE(plain->GetProperty(L"linespace", &value));
  EXPECT_EQ(7, static_cast<long>(value));

  plain->SetPropertyString(L"text", L"<i>new</i>");
  EXPECT_EQ(_bstr_t(L"<i>new</i>"), plain->GetText());
}

TEST_F(TextItems, MarkupItemsShareOneRendererThatEachDrawRefills) {
  std::unique_ptr<FCPanelItemTextEx> first =
      Load<FCPanelItemTextEx>("<string_item_ex width=\"200\" height=\"40\">first</string_item_ex>", &m_parent);
  std::unique_ptr<FCPanelItemTextEx> second = Load<FCPanelItemTextEx>(
      "<string_item_ex width=\"200\" height=\"40\"><![CDATA[<font color=#0000FF>second</font>]]></string_item_ex>",
      &m_parent);
  TestCanvas canvas(200, 40);
  CDC* dc = CDC::FromHandle(canvas.GetDC());
  FCDrawTextEx* shared = GetSharedDrawTextEx();
  // Reads the first block of the document the renderer holds, which tells whose text was parsed
  // last.
  auto drawn = [shared]() { return shared->GetDocument()->GetGroup(0).GetBlock(0).GetText(); };
  first->Draw(dc);
  EXPECT_EQ(L"first", drawn());
  const CSMLDoc* parsed = shared->GetDocument();
  first->Draw(dc);
  EXPECT_EQ(parsed, shared->GetDocument()) << "the same text is not parsed again";
  second->Draw(dc);
  EXPECT_EQ(L"second", drawn());
  // The markup writes the colour red first, so #0000FF is blue.
  EXPECT_EQ(RGB(0, 0, 0xFF), shared->GetDocument()->GetGroup(0).GetBlock(0).GetColor());
  // The second item's draw replaced the document, so the first has to have its unchanged text
  // parsed again.
  first->Draw(dc);
  EXPECT_EQ(L"first", drawn());
}

class StaticEx : public TextItems {
 protected:
  // Makes the control from the XML and keeps it in m_control, which deletes the one from an
  // earlier call; a pointer returned before is then no longer valid. Returns null when the factory
  // makes nothing or another class.
  FCStaticEx* Create(const char* xml, const wchar_t* type = L"staticex") {
    TestElement element(xml);
    m_control.reset(GetCtrlFactory()->CreateControl(element.Node(), CRect(10, 10, 210, 50), &m_host, type, 1201));
    return dynamic_cast<FCStaticEx*>(m_control.get());
  }
  void TearDown() override {
    // The control goes first, while its parent window still exists.
    m_control.reset();
    TextItems::TearDown();
  }
  std::unique_ptr<CWnd> m_control;
};

TEST_F(StaticEx, TheFactoryMakesItFromItsElement) {
  FCStaticEx* control =
      Create("<win32_ctrl text=\"&lt;b&gt;bold&lt;/b&gt;\" linespace=\"12\" tooltip=\"Tip\"/>");
  ASSERT_TRUE(control);
  // The mask asks for each bit of kStyle and lets other styles pass.
  EXPECT_EQ(FCStaticEx::kStyle, control->GetStyle() & FCStaticEx::kStyle);
  EXPECT_EQ(1201, control->GetDlgCtrlID());
  EXPECT_EQ(_bstr_t(L"<b>bold</b>"), control->GetMarkupText());
  EXPECT_EQ(12, control->GetRenderer().GetLineSpace());
  EXPECT_EQ(_bstr_t(L"Tip"), control->GetTooltip());
  EXPECT_EQ(0, control->GetFillType()) << "transparent over the panel unless the skin fills it";

  FCStaticEx* defaults = Create("<win32_ctrl filltype=\"1\" fillvalue=\"255\"/>");
  ASSERT_TRUE(defaults);
  EXPECT_EQ(_bstr_t(L""), defaults->GetMarkupText());
  EXPECT_EQ(-1, defaults->GetRenderer().GetLineSpace());
  EXPECT_EQ(1, defaults->GetFillType());

  EXPECT_FALSE(Create("<win32_ctrl/>", L"StaticEx")) << "type names compare exactly";
  EXPECT_EQ(_bstr_t(L"staticex"), FCStaticEx::GetTypeName());
}

TEST_F(StaticEx, ServesTheWindowTextFromItsMarkup) {
  FCStaticEx* control = Create("<win32_ctrl text=\"abc\"/>");
  ASSERT_TRUE(control);
  EXPECT_EQ(3, control->GetWindowTextLength());
  control->SetWindowText(L"<b>new</b> text");
  EXPECT_EQ(_bstr_t(L"<b>new</b> text"), control->GetMarkupText());
  // The tags count too: 3 + 3 + 4 + 5 characters make 15.
  EXPECT_EQ(15, control->SendMessage(WM_GETTEXTLENGTH));

  wchar_t buffer[8] = {L'?', L'?', L'?', L'?', L'?', L'?', L'?', L'?'};
  EXPECT_EQ(0, control->SendMessage(WM_GETTEXT, 0, reinterpret_cast<LPARAM>(buffer)));
  EXPECT_EQ(L'?', buffer[0]) << "a zero-sized buffer receives nothing";
  // The size of 5 includes the terminator: four characters are copied, the null goes to buffer[4],
  // and buffer[5] keeps its mark.
  EXPECT_EQ(4, control->SendMessage(WM_GETTEXT, 5, reinterpret_cast<LPARAM>(buffer)));
  EXPECT_EQ(std::wstring(L"<b>n"), std::wstring(buffer));
  EXPECT_EQ(L'?', buffer[5]);
  CString all;
  control->GetWindowText(all);
  EXPECT_EQ(CString(L"<b>new</b> text"), all);

  // A null text is taken as an empty one.
  control->SetWindowText(nullptr);
  EXPECT_EQ(0, control->GetWindowTextLength());
}

}  // namespace
