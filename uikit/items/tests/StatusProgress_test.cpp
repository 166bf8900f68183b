// The status item's cases (values split at ",", the first case keeping a value, a value
// without a case changing nothing) driven by switch values and the "status" property, and the
// progress item's bar (the filled width not clamped) and text (the percent value only in %d,
// %i and %u, "%%" as "%", everything else drawn as written), drawn on canvases.
#include <memory>
#include <string>
#include <vector>

#include "FCPanelItemPanel.h"
#include "FCPanelItemProgress.h"
#include "FCPanelItemStatus.h"
#include "LeafItemsFixture.h"

using leafitems::CanvasDC;
using leafitems::LeafItems;
using uikittest::TestCanvas;

namespace {

// An empty _bstr_t may hold a null pointer, which a std::wstring can't be built from, so the
// length is tested before the conversion.
std::vector<std::wstring> Texts(const std::vector<_bstr_t>& values) {
  std::vector<std::wstring> texts;
  for (const _bstr_t& value : values) texts.push_back(value.length() ? static_cast<const wchar_t*>(value) : L"");
  return texts;
}

// Case items 1 to 3, an ordinary child 5, and a case without values whose item 4 is never made.
const char kStatusTree[] =
    "<panel width=\"120\" height=\"60\">"
    "  <status switch=\"state\" default=\"a\">"
    "    <case status=\"a\"><panel id=\"1\"/></case>"
    "    <case status=\"b,,c\"><panel id=\"2\"/></case>"
    "    <case status=\"a,d,\"><panel id=\"3\"/></case>"
    "    <case status=\"\"><panel id=\"4\"/></case>"
    "    <panel id=\"5\"/>"
    "  </status>"
    "</panel>";

}  // namespace

// A comma ends a piece, and only text left after the last comma adds one more. So "a,,b," gives
// "a", "" and "b", a lone "," gives one empty piece, and "" gives none.
TEST(SplitCaseValues, KeepsEmptyPiecesBetweenCommasButNotATrailingOne) {
  const struct {
    const wchar_t* text;
    std::vector<std::wstring> values;
  } cases[] = {
      {L"", {}},           {L"on", {L"on"}},         {L"a,,b,", {L"a", L"", L"b"}},
      {L",", {L""}},       {L",a", {L"", L"a"}},     {L"a,,", {L"a", L""}},
      {L"\u5F00,\u5173", {L"\u5F00", L"\u5173"}},
  };
  for (const auto& c : cases) EXPECT_EQ(Texts(SplitCaseValues(c.text)), c.values) << c.text;
}

TEST_F(LeafItems, StatusShowsTheCaseOfEachSwitchValue) {
  std::unique_ptr<FCPanelItemPanel> root = Load<FCPanelItemPanel>(kStatusTree);
  auto* status = dynamic_cast<FCPanelItemStatus*>(root->GetChild(0));
  ASSERT_NE(status, nullptr);
  EXPECT_EQ(status->GetSize(), CSize(120, 60));  // the parent's
  EXPECT_EQ(status->FindItemById(4), nullptr);
  EXPECT_EQ(status->GetChildCount(), 4);

  // One digit for each of items 1, 2, 3 and 5, in that order. Item 5 stands outside the cases, so
  // its digit is expected to stay 1 throughout.
  const auto shown = [&] {
    std::wstring flags;
    for (int id : {1, 2, 3, 5}) flags += root->FindItemById(id)->GetShow() ? L'1' : L'0';
    return flags;
  };
  const auto current = [&] {
    _bstr_t value(L"?");
    EXPECT_TRUE(root->GetSwitchValue(L"state", &value));
    return std::wstring(value.length() ? static_cast<const wchar_t*>(value) : L"");
  };
  // The default "a" shows item 1. Item 3 lists "a" too, but the first case keeps that value, so
  // item 3 is hidden.
  EXPECT_EQ(shown(), L"1001");  // the default
  EXPECT_EQ(current(), L"a");

  // Values through the tree or through the property; `shown` for items 1, 2, 3 and 5.
  const struct {
    // The steps build on each other. The empty value belongs to the case "b,,c" through its middle
    // piece, so item 2 stays shown. "x" has no case, so flags and value stay at those of "c". "d"
    // shows item 3 by the one value that case has to itself.
    const wchar_t* value;
    bool property;
    const wchar_t* shown;
    const wchar_t* current;
  } steps[] = {
      {L"b", false, L"0101", L"b"},  {L"", false, L"0101", L""},   {L"c", true, L"0101", L"c"},
      {L"x", false, L"0101", L"c"},  {L"d", true, L"0011", L"d"},  {L"a", false, L"1001", L"a"},
  };
  for (const auto& step : steps) {
    if (step.property)
      EXPECT_TRUE(status->SetPropertyString(L"status", step.value));
    else
      root->SetSwitchValue(L"state", step.value);
    EXPECT_EQ(shown(), step.shown) << step.value;
    EXPECT_EQ(current(), step.current) << step.value;
  }
  // Another switch, and a switch name in another case, change nothing.
  root->SetSwitchValue(L"other", L"b");
  root->SetSwitchValue(L"State", L"b");
  EXPECT_EQ(shown(), L"1001");
  _bstr_t value;
  EXPECT_FALSE(status->GetSwitchValue(L"other", &value));

  // A number given to the property is taken as its text; the getters answer strings.
  EXPECT_TRUE(status->SetPropertyValue(L"switch", _variant_t(7L)));
  _variant_t name;
  EXPECT_TRUE(status->GetProperty(L"switch", &name));
  EXPECT_EQ(V_VT(&name), VT_BSTR);
  EXPECT_EQ(std::wstring(V_BSTR(&name)), L"7");

  // The reset forgets the cases and the value; the children stay.
  status->ResetAttributes();
  EXPECT_EQ(std::wstring(status->GetCurrentValue()), L"");
  EXPECT_EQ(status->GetResizeXMode(), 0);
  EXPECT_EQ(status->GetResizeYMode(), 0);
  // The property made the name "7" and the reset followed, so "state" is set again before a case
  // is selected. Without cases "b" finds nothing to switch, and the flags stay as "a" left them.
  status->SetSwitchName(L"state");
  status->SelectCase(L"b");
  EXPECT_EQ(shown(), L"1001");
  EXPECT_EQ(status->GetChildCount(), 4);
}

// Without a default no case is chosen at load, and each item keeps its own show value until the
// first switch.
TEST_F(LeafItems, StatusWithoutDefaultShowsEveryCaseAndClonesAsAPlainComposite) {
  std::unique_ptr<FCPanelItemPanel> root = Load<FCPanelItemPanel>(
      "<panel width=\"50\" height=\"20\"><status switch=\"s\">"
      "<case status=\"on\"><panel id=\"1\"/></case><case status=\"off\"><panel id=\"2\" show=\"0\"/></case>"
      "<case status=\"on\"><panel id=\"3\"/></case>"
      "</status></panel>");
  EXPECT_TRUE(root->FindItemById(1)->GetShow());
  EXPECT_FALSE(root->FindItemById(2)->GetShow());
  // Choosing "off" overrides the show="0" of item 2 and hides item 1. Item 3 is left with no value
  // of its own, so the choice doesn't touch it.
  root->SetSwitchValue(L"s", L"off");
  EXPECT_FALSE(root->FindItemById(1)->GetShow());
  EXPECT_TRUE(root->FindItemById(2)->GetShow());
  EXPECT_TRUE(root->FindItemById(3)->GetShow());  // its value belongs to the first case

  std::unique_ptr<FCPanelItemBase> clone = root->GetChild(0)->Clone(&m_host, nullptr);
  EXPECT_EQ(dynamic_cast<FCPanelItemStatus*>(clone.get()), nullptr);
  auto* composite = dynamic_cast<FCPanelItemComposite*>(clone.get());
  ASSERT_NE(composite, nullptr);
  EXPECT_EQ(composite->GetChildCount(), 3);
  _bstr_t value;
  EXPECT_FALSE(clone->GetSwitchValue(L"s", &value));
}

// A conversion counts when only a width and flags such as "-", "+", "0" and space stand before d,
// i or u; a precision, "#" or a length prefix makes the whole piece plain text. "%%" is taken as a
// unit first, so "%%d" gives "%d" and no number.
TEST(FormatPercentValue, PutsTheValueOnlyIntoIntegerConversions) {
  const struct {
    const wchar_t* format;
    int value;
    // Null means that only the length is compared: "%999d" pads the value to 999 characters, while
    // the four-digit width in "%1000d" leaves the text as written.
    const wchar_t* text;
  } cases[] = {
      {L"%d%%", 50, L"50%"},          {L"%s", 50, L"%s"},           {L"%n%d", 50, L"%n50"},
      {L"%i/%u", 7, L"7/7"},          {L"%u", -1, L"4294967295"},   {L"[%5d]", 7, L"[    7]"},
      {L"[%-4i]", 7, L"[7   ]"},      {L"%+d", 5, L"+5"},           {L"%03d", 5, L"005"},
      {L"%%d", 5, L"%d"},             {L"100%", 1, L"100%"},        {L"%", 1, L"%"},
      {L"%1000d", 1, L"%1000d"},      {L"%.2d", 1, L"%.2d"},        {L"%ld %x %p", 1, L"%ld %x %p"},
      {L"%#d", 1, L"%#d"},            {L"%- 3d!", 4, L" 4 !"},
      {L"\u8FDB\u5EA6 %d%%", 30, L"\u8FDB\u5EA6 30%"},              {L"", 1, L""},
      {L"%999d", 1, nullptr},
  };
  for (const auto& c : cases) {
    const CString text = FormatPercentValue(c.format, c.value);
    if (c.text)
      EXPECT_EQ(std::wstring(text), c.text) << c.format;
    else
      EXPECT_EQ(text.GetLength(), 999) << c.format;
  }
}

// The filled width is width times percent over 100, cut to whole pixels: a width of 101 gives 50
// at 50 percent and 151 at 150 percent. A negative percent fills nothing. The element has
// show="0", yet Draw is expected to paint the bar.
TEST_F(LeafItems, ProgressFillsPercentOfItsWidthWithoutClamping) {
  std::unique_ptr<FCPanelItemProgress> progress =
      Load<FCPanelItemProgress>("<progress width=\"101\" height=\"10\" show=\"0\" image=\"images/items/bar_plain.bmp\"/>");
  const struct {
    int percent, filled;
  } cases[] = {{50, 50}, {150, 151}, {100, 101}, {1, 1}, {0, 0}, {-20, 0}};
  for (const auto& c : cases) {
    // Each case gets a new canvas, as the bar of an earlier one would still cover pixels expected
    // to be white. It is 200 wide to leave room for the 151 pixels at 150 percent.
    TestCanvas canvas(200, 12);
    CanvasDC dc(canvas);
    EXPECT_TRUE(progress->SetPropertyValue(L"percent", _variant_t(static_cast<long>(c.percent))));
    progress->Draw(&dc);
    if (c.filled) {
      EXPECT_EQ(canvas.Rgb(0, 0), leafitems::kSafe) << c.percent;
      EXPECT_EQ(canvas.Rgb(c.filled - 1, 9), leafitems::kSafe) << c.percent;
    }
    EXPECT_EQ(canvas.Rgb(c.filled, 5), leafitems::kWhite) << c.percent;
    EXPECT_EQ(canvas.Rgb(5, 10), leafitems::kWhite) << c.percent;
  }
  // A text value converts; the getter answers a number.
  EXPECT_TRUE(progress->SetPropertyString(L"percent", L"75"));
  _variant_t percent;
  EXPECT_TRUE(progress->GetProperty(L"percent", &percent));
  EXPECT_EQ(V_VT(&percent), VT_I4);
  EXPECT_EQ(V_I4(&percent), 75);
}

TEST_F(LeafItems, ProgressDrawsItsTextAsFormattedInsideTheFilledPart) {
  // Each text is drawn as the expected string would be by DrawText into the filled part.
  const struct {
    const char* text;
    int percent;
    const wchar_t* drawn;
  } cases[] = {{"%d%%", 50, L"50%"}, {"%s", 50, L"%s"}, {"%n%d", 80, L"%n80"}, {"%d%%", 0, L""}};
  for (const auto& c : cases) {
    // The alignment values 1 and 4 are those of DT_CENTER and DT_VCENTER, used for the expected
    // canvas, and 255 as a COLORREF is the red set there.
    const std::string xml = std::string("<progress width=\"120\" height=\"20\" txt_h_align=\"1\" txt_v_align=\"4\" text=\"") +
                            c.text + "\" percent=\"" + std::to_string(c.percent) + "\" txt_color=\"255\"/>";
    std::unique_ptr<FCPanelItemProgress> progress = Load<FCPanelItemProgress>(xml.c_str());
    TestCanvas drawn(140, 20), expected(140, 20);
    CanvasDC drawnDC(drawn), expectedDC(expected);
    progress->Draw(&drawnDC);
    expectedDC.SetBkMode(TRANSPARENT);
    expectedDC.SetTextColor(RGB(255, 0, 0));
    // At 50 percent the 120-pixel item gives a rectangle 60 wide; at 0 it is empty, so no text may
    // appear.
    RECT filled = {0, 0, progress->GetFilledWidth(), 20};
    expectedDC.DrawText(c.drawn, -1, &filled, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS);
    int differences = 0, ink = 0, outside = 0;
    for (int y = 0; y < 20; ++y)
      for (int x = 0; x < 140; ++x) {
        differences += drawn.Rgb(x, y) != expected.Rgb(x, y);
        const bool inked = drawn.Rgb(x, y) != leafitems::kWhite;
        ink += inked;
        outside += inked && x >= progress->GetFilledWidth();
      }
    EXPECT_EQ(differences, 0) << c.text;
    // Two blank canvases would have no differences either, so ink is required exactly when the
    // expected string isn't empty.
    EXPECT_EQ(ink > 0, *c.drawn != 0) << c.text;
    EXPECT_EQ(outside, 0) << c.text;
  }
}

TEST_F(LeafItems, ProgressDrawsARoundedBarAsNinePartsOverWhatLiesBehind) {
  std::unique_ptr<FCPanelItemProgress> progress = Load<FCPanelItemProgress>(
      "<progress width=\"100\" height=\"14\" image=\"images/items/bar.bmp\" img9part_left=\"4\" img9part_right=\"4\" "
      "img9part_top=\"4\" img9part_bottom=\"4\" percent=\"60\"/>");
  TestCanvas canvas(100, 14, leafitems::kHairline);
  CanvasDC dc(canvas);
  progress->Draw(&dc);
  EXPECT_EQ(canvas.Rgb(0, 0), leafitems::kHairline);   // the rounded corner lets the track through
  // 60 percent of 100 pixels ends at column 59, so this is the bar's bottom right corner, rounded
  // like the first.
  EXPECT_EQ(canvas.Rgb(59, 13), leafitems::kHairline);
  EXPECT_NE(canvas.Rgb(30, 7), leafitems::kHairline);  // the bar's body
  EXPECT_EQ(canvas.Rgb(60, 7), leafitems::kHairline);  // the part right of it is not painted

  std::unique_ptr<FCPanelItemBase> clone = progress->Clone(&m_host, nullptr);
  auto* copy = dynamic_cast<FCPanelItemProgress*>(clone.get());
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->GetPercent(), 60);
  EXPECT_EQ(copy->GetLeft(), 4);
  EXPECT_EQ(copy->GetParentItem(), nullptr);
}
