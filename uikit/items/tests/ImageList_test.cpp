// The image-list item: frame width and count from "img_width" and "img_number", the frame at
// the index drawn with the mask colour transparent (1:1 and stretched), the animation on the
// toolkit's timer stepping 0, 1, 2, 3, 0 at its interval, and clones without a timer.
#include <memory>
#include <string>
#include <vector>

#include "FCPanelItemImageList.h"
#include "LeafItemsFixture.h"

using leafitems::CanvasDC;
using leafitems::LeafItems;
using uikittest::PumpMessagesUntil;
using uikittest::TestCanvas;

namespace {

// images/items/spinner.bmp: 4 frames of 30 x 30 on magenta, frame k a hairline ring whose
// quarter k (clockwise from the top right) is brand blue; a point in each quarter.
const POINT kQuarterProbes[] = {{23, 6}, {23, 23}, {6, 23}, {6, 6}};

std::string Spinner(const std::string& attributes) {
  return "<panel_imglist image=\"images/items/spinner.bmp\" img_crmask=\"16711935\" " + attributes + "/>";
}

// Which quarters of the drawn frame are brand blue, as "0100"; the frame drawn `scale` times.
std::string BlueQuarters(const TestCanvas& canvas, int scale) {
  std::string quarters;
  for (const POINT& p : kQuarterProbes) quarters += canvas.Rgb(p.x * scale, p.y * scale) == leafitems::kBrand ? '1' : '0';
  return quarters;
}

}  // namespace

TEST_F(LeafItems, ImageListFramesComeFromTheirWidthOrTheirCount) {
  const struct {
    const char* attributes;
    int width, count;
  } cases[] = {
      {"img_number=\"4\"", 30, 4},
      {"img_width=\"40\"", 40, 3},
      {"img_width=\"40\" img_number=\"4\"", 40, 4},
      {"", 0, 0},
      {"img_width=\"-5\" img_number=\"0\"", 0, 0},
  };
  for (const auto& c : cases) {
    std::unique_ptr<FCPanelItemImageList> list = Load<FCPanelItemImageList>(Spinner(c.attributes).c_str());
    EXPECT_EQ(list->GetFrameWidth(), c.width) << c.attributes;
    EXPECT_EQ(list->GetFrameCount(), c.count) << c.attributes;
  }
}

TEST_F(LeafItems, ImageListDrawsTheFrameAtItsIndexWithTheMaskTransparent) {
  for (int index = 0; index < 5; ++index) {
    std::unique_ptr<FCPanelItemImageList> list = Load<FCPanelItemImageList>(
        Spinner("width=\"30\" height=\"30\" img_number=\"4\" img_index=\"" + std::to_string(index) + "\"").c_str());
    TestCanvas canvas(30, 30, leafitems::kHairline);
    CanvasDC dc(canvas);
    list->Draw(&dc);
    std::string expected = "0000";
    if (index < 4) expected[index] = '1';  // index 4 lies beyond the strip: nothing visible
    EXPECT_EQ(BlueQuarters(canvas, 1), expected) << index;
    EXPECT_EQ(canvas.Rgb(0, 0), leafitems::kHairline) << index;  // magenta left out
    EXPECT_EQ(canvas.Rgb(15, 15), leafitems::kHairline) << index;
  }
  // Stretched to twice the size; hidden, or without frames, nothing.
  std::unique_ptr<FCPanelItemImageList> big =
      Load<FCPanelItemImageList>(Spinner("width=\"60\" height=\"60\" img_number=\"4\" img_index=\"2\"").c_str());
  TestCanvas canvas(60, 60);
  CanvasDC dc(canvas);
  big->Draw(&dc);
  EXPECT_EQ(BlueQuarters(canvas, 2), "0010");
  EXPECT_EQ(canvas.Rgb(1, 1), leafitems::kWhite);
  for (const char* attributes : {"width=\"30\" height=\"30\" img_number=\"4\" show=\"0\"", "width=\"30\" height=\"30\""}) {
    std::unique_ptr<FCPanelItemImageList> none = Load<FCPanelItemImageList>(Spinner(attributes).c_str());
    TestCanvas empty(30, 30);
    CanvasDC emptyDC(empty);
    none->Draw(&emptyDC);
    EXPECT_EQ(BlueQuarters(empty, 1), "0000") << attributes;
    EXPECT_EQ(empty.Rgb(15, 2), leafitems::kWhite) << attributes;
  }
}

TEST_F(LeafItems, ImageListAnimatesOnItsTimerAndClonesStartWithout) {
  const int kInterval = 100;
  std::unique_ptr<FCPanelItemImageList> list = Load<FCPanelItemImageList>(
      Spinner("width=\"30\" height=\"30\" img_number=\"4\" img_timer=\"" + std::to_string(kInterval) + "\"").c_str());
  const UINT_PTR timer = list->GetTimerId();
  ASSERT_NE(timer, 0u);
  std::unique_ptr<FCPanelItemBase> clone = list->Clone(&m_host, nullptr);
  auto* copy = dynamic_cast<FCPanelItemImageList*>(clone.get());
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->GetTimerId(), 0u);
  EXPECT_NE(copy->GetFrameBitmap(), nullptr);
  EXPECT_NE(copy->GetFrameBitmap(), list->GetFrameBitmap());

  // The frames shown at each tick, with the time since the one before, and whether the tick
  // invalidated the item (only timer messages are dispatched, so nothing paints meanwhile).
  std::vector<int> frames = {list->GetFrameIndex()};
  std::vector<DWORD> gaps;
  DWORD last = ::GetTickCount();
  const DWORD start = last;
  TakeUpdate();
  bool repainted = true;
  while (frames.size() < 6 && ::GetTickCount() - start < 5000) {
    ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 100, QS_TIMER);
    MSG message;
    while (::PeekMessageW(&message, nullptr, WM_TIMER, WM_TIMER, PM_REMOVE)) {
      ::DispatchMessageW(&message);
      if (list->GetFrameIndex() == frames.back()) continue;
      const DWORD now = ::GetTickCount();
      frames.push_back(list->GetFrameIndex());
      gaps.push_back(now - last);
      last = now;
      repainted = repainted && TakeUpdate();
    }
  }
  EXPECT_EQ(frames, (std::vector<int>{0, 1, 2, 3, 0, 1}));
  EXPECT_TRUE(repainted);
  for (DWORD gap : gaps) EXPECT_GE(gap + 20, static_cast<DWORD>(kInterval));  // the tick count's grain
  EXPECT_EQ(copy->GetFrameIndex(), 0);  // its timer never ran

  // Destroyed, its timer is gone from the toolkit's map.
  list.reset();
  const FCController_Timer::TimerMap* timers = FCController_Timer::GetTimerMap();
  EXPECT_TRUE(!timers || timers->count(timer) == 0);
}

TEST_F(LeafItems, ImageListWithoutFramesCountsButStaysAtTheFirst) {
  std::unique_ptr<FCPanelItemImageList> list =
      Load<FCPanelItemImageList>("<panel_imglist width=\"30\" height=\"30\" img_index=\"2\" img_timer=\"20\"/>");
  EXPECT_EQ(list->GetFrameBitmap(), nullptr);
  EXPECT_TRUE(PumpMessagesUntil([&] { return list->GetFrameIndex() == 0; }, 2000));
  PumpMessagesUntil([] { return false; }, 100);
  EXPECT_EQ(list->GetFrameIndex(), 0);
}
