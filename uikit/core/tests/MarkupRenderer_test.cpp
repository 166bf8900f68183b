// The markup renderer: the rich edit's content read back after a fill (the paragraph's
// alignment and exact line spacing, the runs' heights, styles, colours and faces in twips at
// the DC's 96 DPI), a text parsed once however often it is drawn, and the GDI drawing that
// stands in where the rich edit renders nothing (Wine's EM_FORMATRANGE): ink only inside the
// rectangle, runs in their colours, lines by the line space, alignment.
#include <gtest/gtest.h>
#include <richedit.h>

#include <algorithm>
#include <string>
#include <vector>

#include "FCDrawTextEx.h"
#include "TestHelpers.h"

using uikittest::TestCanvas;

namespace {

// Draws markup through one renderer onto a small canvas and checks the outcome from two sides.
// Some tests put the selection on a known character of the renderer's rich edit and read that
// character's or paragraph's format. Others collect the canvas's non-white pixels and reason about
// where they lie and what colour they have. The fixture gives each test its own canvas and
// renderer, and selects the stock GUI font first, because the DC's font supplies the starting
// size.
const unsigned kWhite = 0xFFFFFF;
// At this resolution one pixel is 1440 / 96 = 15 twips. The literal twip values below depend on
// it, so SetUp stops a test on any other DPI.
const int kDpi = 96;

std::wstring RichEditText(CRichEditCtrl2& edit) {
  wchar_t text[256] = {};
  GETTEXTEX get = {};
  get.cb = sizeof(text);
  // GT_DEFAULT leaves paragraph marks untranslated, so each is a lone "\r" and takes one position.
  // That is what makes the character positions in the tests add up.
  get.flags = GT_DEFAULT;
  get.codepage = 1200;  // UTF-16
  edit.SendMessage(EM_GETTEXTEX, reinterpret_cast<WPARAM>(&get), reinterpret_cast<LPARAM>(text));
  return text;
}

void Select(CRichEditCtrl2& edit, LONG from, LONG to) {
  CHARRANGE range = {from, to};
  edit.SendMessage(EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&range));
}

PARAFORMAT2 ParagraphAt(CRichEditCtrl2& edit, LONG position) {
  // EM_GETPARAFORMAT answers for the selection, so an empty one at the position picks its
  // paragraph. The selection stays moved afterwards.
  Select(edit, position, position);
  PARAFORMAT2 format = {};
  format.cbSize = sizeof(format);
  edit.SendMessage(EM_GETPARAFORMAT, 0, reinterpret_cast<LPARAM>(&format));
  return format;
}

CHARFORMAT2W CharactersAt(CRichEditCtrl2& edit, LONG position) {
  // Exactly one character is selected, so the answer can't mix the formats of neighbouring runs.
  Select(edit, position, position + 1);
  CHARFORMAT2W format = {};
  format.cbSize = sizeof(format);
  edit.SendMessage(EM_GETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&format));
  return format;
}

int FontHeight(HGDIOBJ font) {
  LOGFONTW logFont = {};
  ::GetObjectW(font, sizeof(logFont), &logFont);
  // lfHeight is negative when it gives the character height and positive for the cell height; only
  // the magnitude matters here.
  return std::abs(static_cast<int>(logFont.lfHeight));
}

class MarkupRenderer : public ::testing::Test {
 protected:
  void SetUp() override {
    ::SelectObject(canvas.GetDC(), ::GetStockObject(DEFAULT_GUI_FONT));
    ASSERT_TRUE(renderer.GetRichEdit().GetSafeHwnd()) << "the rich edit was not created";
    ASSERT_EQ(kDpi, ::GetDeviceCaps(canvas.GetDC(), LOGPIXELSY));
  }

  // The canvas's pixels that are not white, as (x, y).
  std::vector<POINT> Ink(unsigned mask = 0xFFFFFF) const {
    // The mask is applied to the pixel and to white alike, so a mask of one channel would count
    // only the pixels lacking full strength in that channel.
    std::vector<POINT> ink;
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x)
        if ((canvas.Rgb(x, y) & mask) != (kWhite & mask)) ink.push_back(POINT{x, y});
    return ink;
  }

  static const int kWidth = 260, kHeight = 120;
  // Declared before the renderer, so the canvas and its DC are destroyed after it.
  TestCanvas canvas{kWidth, kHeight};
  FCDrawTextEx renderer;
};

TEST_F(MarkupRenderer, FillsTheRichEditWithOneParagraphPerLineAndOneFormatPerRun) {
  const wchar_t face[] = L"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijkl";  // 38 characters
  const std::wstring markup = std::wstring(L"a<center>b</center><right><font color=#FF0000>c</font></right><br>") +
                              L"<font size=12 face=\"" + face + L"\"><b><i><u>d</u></i></b></font>";
  renderer.SetLineSpace(3);
  renderer.Draw(canvas.GetDC(), markup.c_str(), RECT{0, 0, 200, 100});
  CRichEditCtrl2& edit = renderer.GetRichEdit();
  const std::wstring text = RichEditText(edit);
  // Only the start of the text is compared, so a further paragraph mark at the end does no harm.
  // The positions are a 0, b 1, c 2, "\r" 3 and d 4, which the checks below use.
  ASSERT_EQ(0u, text.find(L"abc\rd\r")) << "the rich edit holds the runs, a paragraph per line";

  const PARAFORMAT2 first = ParagraphAt(edit, 0);
  EXPECT_EQ(PFA_CENTER, first.wAlignment) << "the first aligned block decides, not the later right one";
  // Rule 4 means exact spacing in twips: 3 pixels * 15 = 45.
  EXPECT_EQ(4, first.bLineSpacingRule);
  EXPECT_EQ(45, first.dyLineSpacing) << "3 pixels at 96 DPI";
  EXPECT_EQ(PFA_LEFT, ParagraphAt(edit, 4).wAlignment);

  const int defaultSize = FontHeight(::GetStockObject(DEFAULT_GUI_FONT));
  const CHARFORMAT2W a = CharactersAt(edit, 0);
  EXPECT_EQ(defaultSize * 1440 / kDpi, a.yHeight) << "the DC's font gives the starting size";
  EXPECT_EQ(0u, a.dwEffects & (CFE_BOLD | CFE_ITALIC | CFE_UNDERLINE));
  EXPECT_EQ(::GetSysColor(COLOR_WINDOWTEXT), a.crTextColor);
  EXPECT_EQ(RGB(0xFF, 0, 0), CharactersAt(edit, 2).crTextColor);

  const CHARFORMAT2W d = CharactersAt(edit, 4);
  // 12 * 1440 / 96 = 180.
  EXPECT_EQ(180, d.yHeight) << "size 12 at 96 DPI";
  EXPECT_EQ(static_cast<DWORD>(CFE_BOLD | CFE_ITALIC | CFE_UNDERLINE), d.dwEffects & (CFE_BOLD | CFE_ITALIC | CFE_UNDERLINE));
  // A face name field holds 32 characters with its terminator, so 31 of the 38 survive, up to "e".
  EXPECT_EQ(std::wstring(face, 31), std::wstring(d.szFaceName)) << "faces are cut to 31 characters";

  // A negative line space returns to single spacing, and the same renderer is used so that a
  // leftover 45 would show.
  renderer.SetLineSpace(-1);
  renderer.Draw(canvas.GetDC(), L"single", RECT{0, 0, 200, 100});
  const PARAFORMAT2 single = ParagraphAt(edit, 0);
  EXPECT_EQ(0, single.bLineSpacingRule);
  EXPECT_EQ(0, single.dyLineSpacing);
  EXPECT_EQ(0u, RichEditText(edit).find(L"single\r"));
}

TEST_F(MarkupRenderer, ParsesATextOnceHoweverOftenItIsDrawn) {
  const RECT rect = {0, 0, 200, 100};
  renderer.Draw(canvas.GetDC(), L"<b>one</b>", rect);
  const CSMLDoc* parsed = renderer.GetDocument();
  ASSERT_TRUE(parsed);
  renderer.Draw(canvas.GetDC(), L"<b>one</b>", rect);
  // The same document address stands for "not parsed again".
  EXPECT_EQ(parsed, renderer.GetDocument());
  // Not even a new font makes the same text parse again.
  ::SelectObject(canvas.GetDC(), ::GetStockObject(SYSTEM_FONT));
  renderer.Draw(canvas.GetDC(), L"<b>one</b>", rect);
  EXPECT_EQ(parsed, renderer.GetDocument());

  // Another text, as another item sharing the renderer draws it: parsed and filled, and the
  // first one again after it.
  renderer.Draw(canvas.GetDC(), L"two", rect);
  EXPECT_NE(parsed, renderer.GetDocument());
  EXPECT_EQ(0u, RichEditText(renderer.GetRichEdit()).find(L"two\r"));
  renderer.Draw(canvas.GetDC(), L"<b>one</b>", rect);
  // The content is compared here, not the address: a document parsed anew would be as good as a
  // kept one.
  ASSERT_EQ(1, renderer.GetDocument()->GetGroupCount());
  EXPECT_EQ(std::wstring(L"one"), renderer.GetDocument()->GetGroup(0).GetBlock(0).GetText());
  EXPECT_EQ(0u, RichEditText(renderer.GetRichEdit()).find(L"one\r"));
}

TEST_F(MarkupRenderer, AnEmptyTextDrawsNothing) {
  renderer.Draw(canvas.GetDC(), L"", RECT{0, 0, 200, 100});
  // Tags and line breaks without a single character must leave no ink either.
  renderer.Draw(canvas.GetDC(), L"<b></b><br><br>", RECT{0, 0, 200, 100});
  EXPECT_TRUE(Ink().empty());
}

TEST_F(MarkupRenderer, DrawsRunsInTheirColoursOnlyInsideTheRectangle) {
  // Smaller than the canvas on all four sides, so that stray ink has somewhere to show.
  const RECT rect = {40, 30, 200, 70};
  renderer.Draw(canvas.GetDC(),
                L"<font color=#FF0000 size=20>RRRR</font><font color=#0000FF size=20>BBBB</font>"
                L"<font color=#00A000 size=40>a long green tail that runs far beyond the rectangle</font>",
                rect);
  const std::vector<POINT> ink = Ink();
  ASSERT_FALSE(ink.empty()) << "nothing drawn";
  // The starting values lie outside the rectangle. With no blue pixel, blueLeft would stay 260 and
  // pass the order check, hence the separate count.
  int redRight = -1, blueLeft = kWidth, blue = 0;
  for (const POINT& p : ink) {
    ASSERT_TRUE(::PtInRect(&rect, p)) << "ink outside the rectangle at " << p.x << "," << p.y;
    const unsigned c = canvas.Rgb(p.x, p.y);
    const int r = c >> 16, g = (c >> 8) & 0xFF, b = c & 0xFF;
    // Only strongly coloured pixels count; the paler blends at smoothed glyph edges belong to
    // neither run.
    if (r > 200 && g < 80 && b < 80) redRight = std::max<int>(redRight, p.x);
    if (b > 200 && r < 80 && g < 80) {
      blueLeft = std::min<int>(blueLeft, p.x);
      ++blue;
    }
  }
  EXPECT_GE(redRight, rect.left) << "no red run";
  EXPECT_GT(blue, 0) << "no blue run";
  EXPECT_LT(redRight, blueLeft) << "the red run comes first";
}

TEST_F(MarkupRenderer, GivesLinesTheLineSpaceAndTheirAlignment) {
  const RECT rect = {20, 10, 220, 110};
  renderer.SetLineSpace(30);
  renderer.Draw(canvas.GetDC(), L"<left>I</left><br><center>I</center><br><right>I</right>", rect);
  std::vector<int> left(3, kWidth), right(3, -1);
  for (const POINT& p : Ink()) {
    const int line = (p.y - rect.top) / 30;
    ASSERT_TRUE(line >= 0 && line < 3) << "ink outside the three 30-pixel lines at " << p.x << "," << p.y;
    left[line] = std::min<int>(left[line], p.x);
    right[line] = std::max<int>(right[line], p.x);
  }
  for (int line = 0; line < 3; ++line) ASSERT_GE(right[line], 0) << "line " << line << " has no ink";
  EXPECT_LE(left[0] - rect.left, 3);
  // The right edge is exclusive, so the last usable column is 219. Ink from 118 to 121 leaves 98
  // pixels on both sides. The 3 pixels of tolerance allow for the blank space around a glyph.
  EXPECT_LE(std::abs((left[1] - rect.left) - (rect.right - 1 - right[1])), 3) << "the middle line is centred";
  EXPECT_LE(rect.right - 1 - right[2], 3);
}

TEST_F(MarkupRenderer, WrapsLongLinesAtTheRectanglesWidth) {
  const RECT rect = {10, 10, 90, 110};
  renderer.Draw(canvas.GetDC(), L"<font color=#000000>one two three four five six</font>", rect);
  int bottom = -1;
  for (const POINT& p : Ink()) {
    ASSERT_TRUE(::PtInRect(&rect, p)) << "ink outside the rectangle at " << p.x << "," << p.y;
    bottom = std::max<int>(bottom, p.y);
  }
  // Ink reaching deeper than one font height is taken as the sign of a second line.
  EXPECT_GT(bottom - rect.top, FontHeight(::GetStockObject(DEFAULT_GUI_FONT))) << "wrapped onto a second line";
}

}  // namespace

namespace {

TEST_F(MarkupRenderer, AnOutsizedRunStaysInsideTheRectangle) {
  const RECT rect = {30, 20, 130, 60};
  // The first size doesn't fit in 32 bits and the second is zero. Only containment is checked, not
  // how much of either run appears.
  renderer.Draw(canvas.GetDC(), L"<font size=99999999999>W</font><font size=0>tiny</font>", rect);
  for (const POINT& p : Ink()) ASSERT_TRUE(::PtInRect(&rect, p)) << "ink outside the rectangle at " << p.x << "," << p.y;
}

}  // namespace
