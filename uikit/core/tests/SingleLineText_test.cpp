// One line of text through FCSingleLineText against DrawText itself: for a table of fonts,
// texts, alignments, ellipsis, rectangle sizes around the text's extent and DC states, both
// must leave the same pixels and answer the same, at the first draw (the layout made) and at
// the second (the layout kept). One FCSingleLineText serves the whole table, so every change
// of font, text, width or flags must make a new layout. A wrong position, clip, ellipsis or
// kept layout shows as differing pixels.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "FCSingleLineText.h"
#include "FCSkinUIManager.h"
#include "Samples.h"
#include "TestHelpers.h"

using uikittest::TestCanvas;

namespace {

const int kCanvasWidth = 280, kCanvasHeight = 52;
const COLORREF kGround = RGB(0xF7, 0xF9, 0xFC);

// A DC state the line is drawn in; the odd ones, which the fast path must leave to DrawText,
// are tried with the first font only.
struct DCState {
  const char* name;
  int bkMode;
  POINT viewport;
  UINT textAlign;
  int characterExtra;
  bool odd;
};
const DCState kStates[] = {
    {"transparent", TRANSPARENT, {0, 0}, TA_LEFT | TA_TOP, 0, false},
    {"opaque, moved origin", OPAQUE, {9, 4}, TA_LEFT | TA_TOP, 0, false},
    {"character extra", TRANSPARENT, {0, 0}, TA_LEFT | TA_TOP, 2, true},
    {"right-aligned text", TRANSPARENT, {0, 0}, TA_RIGHT | TA_TOP, 0, true},
};

void Prepare(const TestCanvas& canvas, const DCState& state, HFONT font) {
  const HDC dc = canvas.GetDC();
  ::SetViewportOrgEx(dc, 0, 0, nullptr);
  const RECT all = {0, 0, kCanvasWidth, kCanvasHeight};
  ::SetDCBrushColor(dc, kGround);
  ::FillRect(dc, &all, static_cast<HBRUSH>(::GetStockObject(DC_BRUSH)));
  ::SetViewportOrgEx(dc, state.viewport.x, state.viewport.y, nullptr);
  ::SetBkMode(dc, state.bkMode);
  ::SetBkColor(dc, RGB(0xDC, 0xE8, 0xF8));
  ::SetTextColor(dc, RGB(0x1F, 0x29, 0x37));
  ::SetTextAlign(dc, state.textAlign);
  ::SetTextCharacterExtra(dc, state.characterExtra);
  ::SelectObject(dc, font);
}

std::string Describe(const DCState& state, const wchar_t* text, UINT flags, const RECT& rect, int font) {
  std::string out = std::string(state.name) + ", font " + std::to_string(font) + ", flags " + std::to_string(flags) +
                    ", rect " + std::to_string(rect.right - rect.left) + "x" + std::to_string(rect.bottom - rect.top) +
                    ", text ";
  for (const wchar_t* c = text; *c; ++c) out += *c < 0x80 ? static_cast<char>(*c) : '?';
  return out;
}

}  // namespace

TEST(SingleLineText, DrawsWhatDrawTextDraws) {
  ASSERT_TRUE(uikittest::SelectSampleSkin());
  FCFontCache& fonts = GetSkinUIManager()->GetFontCache();
  const HFONT faces[] = {
      static_cast<HFONT>(fonts.GetDefaultFont()->m_hObject),  // the skin's 12-pixel Song
      static_cast<HFONT>(fonts.GetFont(L"Tahoma", 11, FW_NORMAL, TRUE, FALSE, DEFAULT_CHARSET)->m_hObject),
      static_cast<HFONT>(
          fonts.GetFont(L"WenQuanYi Micro Hei", 15, FW_BOLD, FALSE, TRUE, DEFAULT_CHARSET)->m_hObject),
  };
  const wchar_t* const texts[] = {
      L"sample_1234.exe", L"C:\\Program Files\\Samples\\Downloads", L"\x5b89\x5168 ok \x5a01\x80c1", L"Wj",
      L"Tom & Jerry",  // a prefix character: DrawText's own
      L"tab\tstop", L"",
  };
  const UINT horizontal[] = {DT_LEFT, DT_CENTER, DT_RIGHT};
  const UINT vertical[] = {DT_TOP, DT_VCENTER, DT_BOTTOM};
  const UINT more[] = {DT_END_ELLIPSIS, 0, DT_END_ELLIPSIS | DT_NOPREFIX};

  TestCanvas expected(kCanvasWidth, kCanvasHeight), drawn(kCanvasWidth, kCanvasHeight);
  FCSingleLineText line;
  int cases = 0, failures = 0;
  for (const DCState& state : kStates) {
    const int fontCount = state.odd ? 1 : static_cast<int>(sizeof faces / sizeof faces[0]);
    for (int font = 0; font < fontCount; ++font) {
      ::SelectObject(expected.GetDC(), faces[font]);
      for (const wchar_t* text : texts) {
        const int length = static_cast<int>(std::wcslen(text));
        SIZE extent = {};
        ::SetTextCharacterExtra(expected.GetDC(), 0);
        ::GetTextExtentPoint32W(expected.GetDC(), text, length, &extent);
        const int widths[] = {static_cast<int>(extent.cx) - 1, static_cast<int>(extent.cx),
                              static_cast<int>(extent.cx) + 1, static_cast<int>(extent.cx) / 2, 4};
        const int heights[] = {static_cast<int>(extent.cy) - 1, static_cast<int>(extent.cy),
                               static_cast<int>(extent.cy) + 1, 32};
        for (UINT h : horizontal)
          for (UINT v : vertical)
            for (UINT extra : more)
              for (int width : widths)
                for (int height : heights) {
                  const UINT flags = h | v | extra | DT_SINGLELINE;
                  const RECT rect = {6, 3, 6 + width, 3 + height};
                  Prepare(expected, state, faces[font]);
                  RECT area = rect;
                  const int answer = ::DrawTextW(expected.GetDC(), text, length, &area, flags);
                  const std::vector<BYTE> want = expected.Snapshot();
                  for (int pass = 0; pass < 2; ++pass) {
                    Prepare(drawn, state, faces[font]);
                    const int got = line.Draw(drawn.GetDC(), text, length, rect, flags);
                    ++cases;
                    if (got != answer || drawn.Snapshot() != want) {
                      if (++failures <= 10)
                        ADD_FAILURE() << Describe(state, text, flags, rect, font) << ", pass " << pass << ": answered "
                                      << got << ", DrawText " << answer
                                      << (drawn.Snapshot() != want ? ", other pixels" : "");
                    }
                  }
                }
      }
    }
  }
  EXPECT_EQ(failures, 0) << "of " << cases;
}
