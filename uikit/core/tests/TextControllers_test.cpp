// The text controllers' DrawText formats and drawing, and the font controller's fonts from
// the cache: by face and height, through properties, and into a host that overrides SetFont.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "FCController_Font.h"
#include "FCController_Text.h"
#include "FCGeometry.h"
#include "FCSkinUIManager.h"
#include "Samples.h"
#include "TestHelpers.h"

using uikittest::TestCanvas;
using uikittest::TestElement;
using uikittest::Wide;

// Each row pairs a text and its attributes with the exact flags expected. Without a txt_format, a
// line break in the text selects DT_WORDBREAK and drops the vertical alignment; otherwise the text
// is a single line. A txt_format of 0 or more replaces that choice, yet the alignments are still
// added: 2048 is DT_NOPREFIX, and with alignments 1 and 8 it gains DT_CENTER and DT_BOTTOM even
// though the text has two lines. The negative -5 counts as no format given.
TEST(TextController, ChoosesItsDrawTextFormat) {
  const struct {
    const wchar_t* text;
    const char* attributes;
    UINT flags;
  } cases[] = {
      {L"a\nb", "txt_v_align=\"4\"", DT_WORDBREAK | DT_END_ELLIPSIS},  // lines: no vertical alignment
      {L"a\rb", "txt_h_align=\"2\" txt_v_align=\"8\"", DT_RIGHT | DT_WORDBREAK | DT_END_ELLIPSIS},
      {L"ab", "txt_h_align=\"1\" txt_v_align=\"4\"", DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS},
      {L"", "", DT_SINGLELINE | DT_END_ELLIPSIS},
      {L"ab", "txt_format=\"0\" txt_h_align=\"2\"", DT_RIGHT},  // a complete format: multi-line capable
      {L"a\nb", "txt_format=\"2048\" txt_h_align=\"1\" txt_v_align=\"8\"", DT_NOPREFIX | DT_CENTER | DT_BOTTOM},
      {L"ab", "txt_format=\"-5\"", DT_SINGLELINE | DT_END_ELLIPSIS},
  };
  for (const auto& c : cases) {
    const std::string xml = std::string("<e ") + c.attributes + "/>";
    TestElement element(xml.c_str());
    FCController_Text text;
    text.LoadAttrib(element.Node());
    // The text comes after the attributes, so the flags must be worked out from both rather than
    // fixed at load time.
    text.SetText(c.text);
    EXPECT_EQ(text.GetDrawTextFlags(), c.flags) << c.attributes;
  }
}

TEST(TextController, DrawsAndMeasuresWithItsFormat) {
  // The alignments are DrawText values, 2 for DT_RIGHT and 4 for DT_VCENTER. The colour is a
  // decimal COLORREF, so 255 is pure red.
  TestElement element("<e text=\"Wide text\" txt_h_align=\"2\" txt_v_align=\"4\" txt_color=\"255\"/>");
  FCController_Text text;
  text.LoadAttrib(element.Node());
  EXPECT_EQ(text.GetTextColor(), RGB(0xFF, 0, 0));
  TestCanvas canvas(200, 40);
  CDC* dc = CDC::FromHandle(canvas.GetDC());
  RECT measured;
  const int height = text.DrawText(dc, RectFromXYWH(0, 0, 200, 40), &measured);
  EXPECT_GT(height, 0);
  // Right-aligned and centred: the ink lies at the right, around the middle row.
  int leftmost = 200, top = 40, bottom = -1;
  // Finds the bounds of the ink by looking for pixels that differ from the white background. With
  // nothing drawn, top stays 40 and bottom -1, and the checks on both fail.
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 200; ++x)
      if (canvas.Rgb(x, y) != 0xFFFFFF) leftmost = std::min(leftmost, x), top = std::min(top, y), bottom = y;
  EXPECT_GT(leftmost, 100);
  // Ink both above and below row 20 shows that the text straddles the middle of the 40 rows.
  EXPECT_LT(top, 20);
  EXPECT_GT(bottom, 20);
  // The measured rectangle is the size of the text, not the 200 x 40 area it was given; 9 is the
  // number of characters in the text.
  EXPECT_EQ(measured.right - measured.left, dc->GetTextExtent(L"Wide text", 9).cx);
  EXPECT_EQ(measured.bottom - measured.top, height);
}

namespace {

// Selects the sample skin before each test, since the default font and the font cache both belong
// to the skin manager. The fatal assertion in SetUp keeps a test body from running without the
// skin.
class FontController : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(uikittest::SelectSampleSkin());
  }
  static FCFontCache& Fonts() { return GetSkinUIManager()->GetFontCache(); }
  static LOGFONTW Describe(CFont* font) {
    LOGFONTW description = {};
    font->GetLogFont(&description);
    return description;
  }
};

// A host that hands its font on, as the controls do.
struct FontHost : FCController_Font {
  // The base call comes first so that the controller holds the new font; the counter then shows
  // how often the override was reached.
  void SetFont(CFont* font) override {
    FCController_Font::SetFont(font);
    ++handed;
  }
  int handed = 0;
};

}  // namespace

// Fonts are compared by pointer: equal pointers mean that the cache handed out one shared font,
// which equal descriptions alone would not show.
TEST_F(FontController, TakesTheSkinFontAndMatchesFontsByFaceAndHeight) {
  const std::wstring song = Wide("宋体");
  FCController_Font font;
  EXPECT_EQ(font.GetFont(), Fonts().GetDefaultFont());
  EXPECT_EQ(std::wstring(font.GetFontName()), song) << "the skin's font_name";
  EXPECT_EQ(font.GetFontPx(), -12);

  // 12 and -12 in the skin are one character height: the same shared font.
  CFont* expected = Fonts().GetFont(L"Tahoma", 12, FW_NORMAL, FALSE, FALSE, DEFAULT_CHARSET);
  for (const char* xml : {"<e font_name=\"Tahoma\" font_px=\"12\"/>", "<e font_name=\"Tahoma\" font_px=\"-12\"/>"}) {
    TestElement element(xml);
    FCController_Font loaded;
    loaded.LoadAttrib(element.Node());
    EXPECT_EQ(loaded.GetFont(), expected) << xml;
  }

  // The property stores lfHeight as given: 12 is a cell height, another font.
  FCController_Font cell;
  FCPropertyMap map;
  // The offset is 0 because the object given to the map is the controller itself, not a host that
  // contains one.
  FCController_Font::RegisterProperties(&map, 0);
  ASSERT_TRUE(map.SetProperty(L"font_name", &cell, _variant_t(L"Tahoma")));
  ASSERT_TRUE(map.SetProperty(L"font_px", &cell, _variant_t(L"12")));
  EXPECT_NE(cell.GetFont(), expected);
  _variant_t value;
  ASSERT_TRUE(map.GetProperty(L"font_px", &cell, &value));
  // The text "12" comes back as a 32-bit integer with its sign kept, unlike the attribute, which
  // turns 12 into -12.
  EXPECT_EQ(V_I4(&value), 12);
  // A cell height: Wine rounds a 12-pixel cell to 11, so it is measured at 16.
  ASSERT_TRUE(map.SetProperty(L"font_px", &cell, FCIntToVariant(16)));
  TestCanvas canvas(10, 10);
  // The metrics describe the font selected into a DC. The old font goes back before the canvas
  // deletes its DC, so the cached font is not left selected.
  HGDIOBJ old = ::SelectObject(canvas.GetDC(), cell.GetFont()->GetSafeHandle());
  TEXTMETRICW metrics;
  ::GetTextMetricsW(canvas.GetDC(), &metrics);
  ::SelectObject(canvas.GetDC(), old);
  // tmHeight is the full cell including internal leading, so 16 here confirms that the positive
  // height was not taken as a character height.
  EXPECT_EQ(metrics.tmHeight, 16);
  // Going back to -12 yields the very font the attributes gave, so both routes share one cache
  // entry.
  ASSERT_TRUE(map.SetProperty(L"font_px", &cell, FCIntToVariant(-12)));
  EXPECT_EQ(cell.GetFont(), expected);
  ASSERT_TRUE(map.GetProperty(L"font_name", &cell, &value));
  EXPECT_EQ(V_VT(&value), VT_BSTR);
  EXPECT_EQ(std::wstring(_bstr_t(value)), L"Tahoma");
  // "bold" cannot be converted to a number. The conversion throws before anything is stored, and
  // the next check sees the font unchanged.
  EXPECT_THROW(map.SetProperty(L"font_weight", &cell, _variant_t(L"bold")), _com_error);
  EXPECT_EQ(cell.GetFont(), expected);
}

// The second element names only a height, so the face, weight, italic and underline of the first
// must survive its load. Its font_px of 20 arrives as lfHeight -20, a character height.
TEST_F(FontController, ChangesOnlyWhatTheElementGives) {
  TestElement first("<e font_name=\"Tahoma\" font_weight=\"700\" font_italic=\"3\" font_underline=\"1\"/>");
  TestElement second("<e font_px=\"20\"/>");
  FCController_Font font;
  font.LoadAttrib(first.Node());
  font.LoadAttrib(second.Node());
  const LOGFONTW description = Describe(font.GetFont());
  EXPECT_EQ(std::wstring(description.lfFaceName), L"Tahoma");
  EXPECT_EQ(description.lfHeight, -20);
  EXPECT_EQ(description.lfWeight, FW_BOLD);
  EXPECT_EQ(description.lfItalic, 1) << "a switch, on when non-zero";
  EXPECT_EQ(description.lfUnderline, 1);
  // A single setter also builds on the current font: the underline goes and the bold weight stays.
  font.SetUnderline(FALSE);
  EXPECT_EQ(Describe(font.GetFont()).lfUnderline, 0);
  EXPECT_EQ(Describe(font.GetFont()).lfWeight, FW_BOLD);

  // Faces are cut to the 31 characters a LOGFONT holds.
  const std::string face(40, 'F');
  const std::string xml = "<e font_name=\"" + face + "\"/>";
  TestElement longFace(xml.c_str());
  font.LoadAttrib(longFace.Node());
  EXPECT_EQ(std::wstring(Describe(font.GetFont()).lfFaceName), std::wstring(31, L'F'));
  // Properties take another route than attributes, so the cut from 40 to 31 is checked there too.
  // The letter G tells the new face from the F face loaded before.
  FCPropertyMap map;
  FCController_Font::RegisterProperties(&map, 0);
  ASSERT_TRUE(map.SetProperty(L"font_name", &font, _variant_t(std::wstring(40, L'G').c_str())));
  EXPECT_EQ(std::wstring(Describe(font.GetFont()).lfFaceName), std::wstring(31, L'G'));
}

// Setting a property must go through the virtual SetFont, or a host that overrides it would miss
// the change.
TEST_F(FontController, PropertiesReachTheHostsSetFont) {
  FontHost host;
  FCPropertyMap map;
  // The map is handed the host's address, so it needs the distance from there to the controller
  // part within the host.
  FCController_Font::RegisterProperties(&map, FCPartOffset(&host, static_cast<FCController_Font*>(&host)));
  // Counting restarts here, so the total covers only the calls that follow.
  host.handed = 0;
  ASSERT_TRUE(map.SetProperty(L"font_italic", &host, FCIntToVariant(1)));
  ASSERT_TRUE(map.SetProperty(L"font_underline", &host, FCIntToVariant(1)));
  EXPECT_EQ(host.handed, 2);
  EXPECT_EQ(Describe(host.GetFont()).lfItalic, 1);
  host.UseDefaultFont();
  // Returning to the default font goes through SetFont as well, which makes the third call.
  EXPECT_EQ(host.handed, 3);
  EXPECT_EQ(host.GetFont(), Fonts().GetDefaultFont());
}
