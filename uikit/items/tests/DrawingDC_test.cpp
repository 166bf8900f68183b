// The memory DC and the DC-state guard on memory canvases: what is drawn into an FCMemDC (text
// included) reaches the target only at BlitBack, once, at the rectangle; a bitmap detached from
// the member that GetCurrentBitmap answers outlives the DC, one left there does not; the guard
// puts the font, pen, brush, background mode and text colour back once. A kept bitmap serves
// the paints of one size, starting black each time as a new one does, in a DC lent in a new
// DC's state; a paint within a paint gets a DC of its own.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "FCDCState.h"
#include "FCMemDC.h"
#include "TestHelpers.h"

using uikittest::TestCanvas;

namespace {

// A CDC over a canvas's DC, without owning it.
class CanvasDC : public CDC {
 public:
  explicit CanvasDC(const TestCanvas& canvas) { Attach(canvas.GetDC()); }
  ~CanvasDC() override { Detach(); }
};

}  // namespace

TEST(FCMemDC, ReachesTheTargetOnceAtItsRectangle) {
  TestCanvas canvas(60, 40);
  CanvasDC target(canvas);
  const RECT rect = {10, 5, 50, 35};
  {
    FCMemDC memory(&target, rect);
    memory.FillSolidRect(0, 0, 40, 30, RGB(255, 0, 0));
    memory.SetBkMode(TRANSPARENT);
    memory.SetTextColor(RGB(0, 0, 0));
    RECT text = {0, 0, 40, 30};
    memory.DrawText(L"W", &text, DT_SINGLELINE | DT_CENTER | DT_VCENTER);
    EXPECT_EQ(canvas.Rgb(10, 5), 0xFFFFFFu);
    memory.BlitBack();
    memory.FillSolidRect(0, 0, 40, 30, RGB(0, 0, 255));
    memory.BlitBack();
  }
  EXPECT_EQ(canvas.Rgb(10, 5), 0xFF0000u);
  EXPECT_EQ(canvas.Rgb(49, 34), 0xFF0000u);
  EXPECT_EQ(canvas.Rgb(9, 5), 0xFFFFFFu);
  EXPECT_EQ(canvas.Rgb(50, 35), 0xFFFFFFu);
  // The text went into the memory bitmap: black ink among the red.
  int black = 0;
  for (int y = 5; y < 35; ++y)
    for (int x = 10; x < 50; ++x) black += canvas.Rgb(x, y) == 0;
  EXPECT_GT(black, 0);
}

TEST(FCMemDC, KeepsOnlyABitmapDetachedFromItsMember) {
  TestCanvas canvas(30, 20);
  CanvasDC target(canvas);
  const RECT rect = {0, 0, 30, 20};
  HBITMAP kept = nullptr, dropped = nullptr;
  {
    FCMemDC memory(&target, rect);
    memory.FillSolidRect(0, 0, 30, 20, RGB(0, 128, 0));
    dropped = static_cast<HBITMAP>(memory.GetCurrentBitmap()->m_hObject);
    memory.BlitBack();
  }
  EXPECT_EQ(::GetObjectType(dropped), 0u);
  {
    FCMemDC memory(&target, rect);
    memory.FillSolidRect(0, 0, 30, 20, RGB(0, 0, 128));
    kept = static_cast<HBITMAP>(memory.GetCurrentBitmap()->Detach());
    memory.BlitBack();
  }
  BITMAP info = {};
  ASSERT_EQ(::GetObjectW(kept, sizeof info, &info), static_cast<int>(sizeof info));
  EXPECT_EQ(info.bmWidth, 30);
  EXPECT_EQ(info.bmHeight, 20);
  EXPECT_EQ(canvas.Rgb(29, 19), 0x000080u);
  EXPECT_TRUE(::DeleteObject(kept));

  // Without a target there is no DC to draw on, and nothing to copy.
  FCMemDC nowhere(nullptr, rect);
  EXPECT_EQ(nowhere.GetSafeHdc(), nullptr);
  nowhere.BlitBack();
}

TEST(FCMemDC, ReusesAKeptBitmapOfTheSameSizeFromBlack) {
  TestCanvas canvas(40, 30);
  CanvasDC target(canvas);
  FCMemBitmap kept;
  const auto paint = [&](const RECT& rect, bool fill) {
    FCMemDC memory(&target, rect, &kept);
    if (fill) memory.FillSolidRect(0, 0, 10, 10, RGB(200, 10, 10));
    const HGDIOBJ bitmap = memory.GetCurrentBitmap()->m_hObject;
    memory.BlitBack();
    return bitmap;
  };
  const RECT rect = {0, 0, 20, 20}, wider = {0, 0, 40, 30};
  const HGDIOBJ once = paint(rect, true);
  EXPECT_EQ(canvas.Rgb(5, 5), 0xC80A0Au);
  EXPECT_EQ(paint(rect, false), once);
  EXPECT_EQ(canvas.Rgb(5, 5), 0u) << "the reused bitmap starts black";
  EXPECT_EQ(canvas.Rgb(15, 15), 0u);
  BITMAP info = {};
  ASSERT_EQ(::GetObjectW(paint(wider, false), sizeof info, &info), static_cast<int>(sizeof info));
  EXPECT_EQ(info.bmWidth, 40) << "another size, another bitmap";
  EXPECT_EQ(canvas.Rgb(39, 29), 0u);
}

TEST(FCMemDC, LendsTheKeptDCInANewDCsStateAndMakesItsOwnWhileItIsLent) {
  TestCanvas canvas(40, 30);
  CanvasDC target(canvas);
  FCMemBitmap kept;
  const RECT rect = {0, 0, 20, 20};
  CFont font;
  font.CreatePointFont(90, L"Tahoma");
  // What a new memory DC starts with.
  CDC fresh;
  ASSERT_TRUE(fresh.CreateCompatibleDC(&target));
  CBitmap freshBitmap;
  ASSERT_TRUE(freshBitmap.CreateCompatibleBitmap(&target, 20, 20));
  const HGDIOBJ freshOld = fresh.SelectObject(freshBitmap.m_hObject);
  const auto state = [](HDC dc) {
    POINT origin = {};
    ::GetViewportOrgEx(dc, &origin);
    RECT clip = {};
    ::GetClipBox(dc, &clip);
    return std::vector<intptr_t>{static_cast<intptr_t>(::GetTextColor(dc)), ::GetBkMode(dc),
                                 static_cast<intptr_t>(::GetBkColor(dc)), static_cast<intptr_t>(::GetTextAlign(dc)),
                                 ::GetROP2(dc), origin.x, origin.y,
                                 reinterpret_cast<intptr_t>(::GetCurrentObject(dc, OBJ_FONT)),
                                 reinterpret_cast<intptr_t>(::GetCurrentObject(dc, OBJ_BRUSH)),
                                 static_cast<intptr_t>(::GetDCBrushColor(dc)), clip.left, clip.top, clip.right,
                                 clip.bottom};
  };
  const std::vector<intptr_t> start = state(fresh.GetSafeHdc());
  fresh.SelectObject(freshOld);
  HDC lent = nullptr;
  {
    FCMemDC memory(&target, rect, &kept);
    lent = memory.GetSafeHdc();
    memory.SetTextColor(RGB(200, 0, 0));
    memory.SetBkMode(TRANSPARENT);
    memory.SetBkColor(RGB(1, 2, 3));
    memory.SetTextAlign(TA_RIGHT);
    memory.SetROP2(R2_XORPEN);
    memory.SetViewportOrg(5, 5);
    memory.SelectObject(&font);
    ::SetDCBrushColor(memory.GetSafeHdc(), RGB(9, 9, 9));
    memory.SelectObject(::GetStockObject(GRAY_BRUSH));
    memory.IntersectClipRect(2, 2, 8, 8);
    // A paint within the paint: the kept DC is in use, so a DC of its own, drawn and copied.
    {
      FCMemDC inner(&target, {20, 0, 40, 30}, &kept);
      ASSERT_NE(inner.GetSafeHdc(), nullptr);
      EXPECT_NE(inner.GetSafeHdc(), lent);
      inner.FillSolidRect(0, 0, 20, 30, RGB(0, 0, 200));
      inner.BlitBack();
    }
    EXPECT_EQ(canvas.Rgb(30, 15), 0x0000C8u);
    memory.BlitBack();
  }
  FCMemDC again(&target, rect, &kept);
  EXPECT_EQ(again.GetSafeHdc(), lent) << "the kept DC";
  EXPECT_EQ(state(again.GetSafeHdc()), start) << "in a new DC's state";
}

TEST(FCDCState, PutsTheDCBackOnce) {
  TestCanvas canvas(10, 10);
  CanvasDC dc(canvas);
  CFont font;
  font.CreatePointFont(90, L"Tahoma");
  CPen pen(PS_SOLID, 1, RGB(1, 2, 3));
  CBrush brush(RGB(4, 5, 6));
  dc.SelectObject(&font);
  dc.SelectObject(&pen);
  dc.SelectObject(&brush);
  dc.SetTextColor(RGB(7, 8, 9));
  dc.SetBkMode(OPAQUE);

  CPen otherPen(PS_SOLID, 1, RGB(9, 9, 9));
  CBrush otherBrush(RGB(8, 8, 8));
  const auto change = [&] {
    dc.SelectStockObject(DEFAULT_GUI_FONT);
    dc.SelectObject(&otherPen);
    dc.SelectObject(&otherBrush);
    dc.SetTextColor(RGB(200, 0, 0));
    dc.SetBkMode(TRANSPARENT);
  };
  const auto isSaved = [&] {
    return ::GetCurrentObject(dc, OBJ_FONT) == font.m_hObject && ::GetCurrentObject(dc, OBJ_PEN) == pen.m_hObject &&
           ::GetCurrentObject(dc, OBJ_BRUSH) == brush.m_hObject && dc.GetTextColor() == RGB(7, 8, 9) &&
           dc.GetBkMode() == OPAQUE;
  };
  {
    FCDCState state(&dc);
    change();
    state.Restore();
    EXPECT_TRUE(isSaved());
    change();
  }
  EXPECT_EQ(dc.GetBkMode(), TRANSPARENT);
  dc.SetBkMode(OPAQUE);
  dc.SetTextColor(RGB(7, 8, 9));
  dc.SelectObject(&font);
  dc.SelectObject(&pen);
  dc.SelectObject(&brush);
  {
    FCDCState state(&dc);
    change();
  }
  EXPECT_TRUE(isSaved());
  dc.SelectStockObject(SYSTEM_FONT);
  dc.SelectStockObject(BLACK_PEN);
  dc.SelectStockObject(WHITE_BRUSH);
}
