// Drawing on device contexts, read back pixel by pixel from a 32-bit DIB section: copies at 1:1
// are exact, alpha drawing is source-over within 1, screen bitmaps hold the image, and the
// region from alpha holds exactly the pixels with alpha.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "FCObjImage.h"
#include "GdiOwners.h"
#include "ImageDraw.h"
#include "ImageFixtures.h"

namespace {

using imagingtest::PatternImage;

// A 32-bit top-down DIB section selected into a memory DC.
class Canvas {
 public:
  // The bitmap owns the memory behind m_pixels, so the pointer is good only as long as m_bitmap
  // lives. Every canvas of one size starts with the same pixels, which lets a second, untouched
  // canvas serve as the expected background.
  Canvas(int width, int height) : m_width(width), m_dc(CreateCompatibleDC(nullptr)) {
    BITMAPINFO info = {};
    // The negative height puts the top row first in memory, and 32-bit rows need no padding, so
    // Pixel can compute an address from y * width + x alone.
    info.bmiHeader = {sizeof(BITMAPINFOHEADER), width, -height, 1, 32, BI_RGB};
    void* bits = nullptr;
    m_bitmap.reset(CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0));
    m_pixels = static_cast<BYTE*>(bits);
    m_selected = std::make_unique<imaging::SelectedObject>(m_dc.get(), m_bitmap.get());
    for (int y = 0; y < height; ++y)  // a checkerboard of two greys
      for (int x = 0; x < width; ++x) {
        const BYTE v = (x / 4 + y / 4) % 2 ? 200 : 60;
        BYTE* p = Pixel(x, y);
        // Green also grows with x, so a background shifted sideways differs even inside one 4 x 4
        // square. A dark square at x = 0 gives blue 60, green 30, red 195.
        p[0] = v, p[1] = static_cast<BYTE>(v / 2 + x), p[2] = static_cast<BYTE>(255 - v), p[3] = 0;
      }
  }
  HDC Dc() const { return m_dc.get(); }
  BYTE* Pixel(int x, int y) {
    // GDI may hold drawing calls back in a batch; without the flush, a direct read of the
    // section's memory could see pixels from before the drawing.
    GdiFlush();
    return m_pixels + (static_cast<size_t>(y) * m_width + x) * 4;
  }

 private:
  int m_width;
  imaging::MemoryDC m_dc;
  imaging::BitmapOwner m_bitmap;
  // Declared after the DC and the bitmap, so it is destroyed before them. The selection has to end
  // first, because GDI does not delete a bitmap that is still selected into a DC.
  std::unique_ptr<imaging::SelectedObject> m_selected;
  BYTE* m_pixels = nullptr;
};

TEST(ImageDraw, DrawImageAtOneToOneIsExactForEveryDepth) {
  for (int bpp : {8, 24, 32}) {
    SCOPED_TRACE(bpp);
    FCObjImage image = PatternImage(9, 6, bpp);
    if (bpp == 8) {
      RGBQUAD colors[256];
      // All 256 entries differ and the three channels run differently (red wraps: entry 100 has
      // 300 - 256 = 44), so swapped channels or an ignored colour table would show.
      for (int i = 0; i < 256; ++i) colors[i] = {static_cast<BYTE>(i), static_cast<BYTE>(255 - i), static_cast<BYTE>(i * 3), 0};
      image.SetColorTable(0, 256, colors);
    }
    Canvas canvas(20, 12);
    Canvas untouched(20, 12);
    DrawImageAt(image, canvas.Dc(), 3, 2);
    for (int y = 0; y < 12; ++y)
      for (int x = 0; x < 20; ++x) {
        const BYTE* got = canvas.Pixel(x, y);
        // The 9 x 6 image drawn at (3, 2) covers columns 3 to 11 and rows 2 to 7; everything else
        // must still equal the untouched canvas.
        if (x >= 3 && x < 12 && y >= 2 && y < 8) {
          const RGBQUAD want = image.GetPixelColor(x - 3, y - 2);
          ASSERT_EQ(got[0], want.rgbBlue) << x << "," << y;
          ASSERT_EQ(got[1], want.rgbGreen) << x << "," << y;
          ASSERT_EQ(got[2], want.rgbRed) << x << "," << y;
        } else {
          ASSERT_EQ(memcmp(got, untouched.Pixel(x, y), 3), 0) << x << "," << y;
        }
      }
    EXPECT_EQ(GetStretchBltMode(canvas.Dc()), BLACKONWHITE);  // the DC's mode is restored
  }
}

TEST(ImageDraw, DrawImageStretchesIntoTheRectangle) {
  FCObjImage image;
  ASSERT_TRUE(image.Create(4, 4, 24));
  // One colour throughout makes the result independent of how the stretch filters, so only the
  // covered area is tested.
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) memset(image.GetBits(x, y), 0xC8, 3);
  Canvas canvas(30, 30);
  DrawImage(image, canvas.Dc(), 5, 6, 25, 16);  // 20 x 10
  for (const auto& p : {std::make_pair(5, 6), std::make_pair(24, 15), std::make_pair(15, 10)})
    EXPECT_EQ(canvas.Pixel(p.first, p.second)[0], 0xC8) << p.first << "," << p.second;
  // Red is compared here because the light squares of the background have blue 200, which is 0xC8
  // itself; background red is 195 or 55. Column 25 and row 16 are the first ones outside the
  // exclusive right and bottom edges.
  EXPECT_NE(canvas.Pixel(25, 10)[2], 0xC8);
  EXPECT_NE(canvas.Pixel(15, 16)[2], 0xC8);
}

TEST(ImageDraw, DrawImageReplicatesAOnePixelBandExactly) {
  // A vertical gradient one pixel wide stretched across, and a horizontal one stretched down:
  // every destination pixel is its source pixel (as in a skin's header band).
  const struct {
    // In each case an axis longer than one pixel keeps its length: 10 rows go to rows 1 to 10, 12
    // columns to columns 3 to 14. Only axes of one pixel are stretched, so an exact result can be
    // asked for.
    int width, height, left, top, right, bottom;
  } cases[] = {{1, 10, 2, 1, 30, 11}, {12, 1, 3, 2, 15, 20}, {1, 1, 0, 0, 9, 7}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.width * 100 + c.height);
    FCObjImage image = PatternImage(c.width, c.height, 24);
    Canvas canvas(32, 24);
    DrawImage(image, canvas.Dc(), c.left, c.top, c.right, c.bottom);
    for (int y = c.top; y < c.bottom; ++y)
      for (int x = c.left; x < c.right; ++x) {
        // Along a stretched axis the source position is always 0; along the other it is the
        // distance from the rectangle's edge.
        const RGBQUAD want = image.GetPixelColor(c.width == 1 ? 0 : x - c.left, c.height == 1 ? 0 : y - c.top);
        const BYTE* got = canvas.Pixel(x, y);
        ASSERT_EQ(got[0], want.rgbBlue) << x << "," << y;
        ASSERT_EQ(got[1], want.rgbGreen) << x << "," << y;
        ASSERT_EQ(got[2], want.rgbRed) << x << "," << y;
      }
    EXPECT_EQ(GetStretchBltMode(canvas.Dc()), BLACKONWHITE);
  }
}

// Source over, rounded: the image's pixel weighted by its alpha times opacity/100, over the
// background.
int SourceOver(int source, int alpha, int background, int opacity) {
  // With alpha 128 and opacity 50 the weight is about 0.251, so source 200 over background 60
  // gives 50.2 + 44.9 = 95.1, rounded to 95. Alpha up to 255 and opacity from 0 to 100 keep the
  // weight between 0 and 1.
  const double weight = alpha / 255.0 * opacity / 100.0;
  return static_cast<int>(std::floor(source * weight + background * (1 - weight) + 0.5));
}

TEST(ImageDraw, AlphaDrawImageIsSourceOverWithinOne) {
  constexpr int kSize = 48, kLeft = 4, kTop = 5, kCanvas = 56;
  FCObjImage image = PatternImage(kSize, kSize, 32);
  // Every row gets a fully transparent first pixel and a fully opaque last one, so both ends of
  // the weight are tested beside the varied alpha between them.
  for (int y = 0; y < kSize; ++y) image.GetBits(0, y)[3] = 0, image.GetBits(kSize - 1, y)[3] = 255;
  for (int opacity : {0, 50, 100, 37}) {
    SCOPED_TRACE(opacity);
    Canvas canvas(kCanvas, kCanvas), background(kCanvas, kCanvas);
    AlphaDrawImage(image, canvas.Dc(), kLeft, kTop, kLeft + kSize, kTop + kSize, opacity);
    int worst = 0;
    for (int y = 0; y < kCanvas; ++y)
      for (int x = 0; x < kCanvas; ++x) {
        const BYTE* got = canvas.Pixel(x, y);
        const BYTE* under = background.Pixel(x, y);
        const BYTE* source = image.GetBits(x - kLeft, y - kTop);  // null outside the image
        for (int c = 0; c < 3; ++c) {
          const int want = source ? SourceOver(source[c], source[3], under[c], opacity) : under[c];
          worst = std::max(worst, std::abs(got[c] - want));
        }
      }
    // At opacity 0 the background must come back untouched. Otherwise a difference of 1 is
    // allowed, since integer blending may round differently from the floating-point formula.
    EXPECT_LE(worst, opacity == 0 ? 0 : 1);
  }
}

TEST(ImageDraw, AlphaDrawImageOfAnOpaqueImageBlendsByOpacityAndClampsIt) {
  FCObjImage image = PatternImage(8, 8, 24);
  Canvas half(8, 8), over(8, 8), full(8, 8), background(8, 8);
  AlphaDrawImage(image, half.Dc(), 0, 0, 8, 8, 50);
  // Opacity 250 must act as 100, and at 100 an image without alpha replaces the background
  // exactly, with no rounding allowance.
  AlphaDrawImage(image, over.Dc(), 0, 0, 8, 8, 250);
  AlphaDrawImage(image, full.Dc(), 0, 0, 8, 8, 100);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x)
      for (int c = 0; c < 3; ++c) {
        const int source = image.GetBits(x, y)[c];
        EXPECT_LE(std::abs(half.Pixel(x, y)[c] - SourceOver(source, 255, background.Pixel(x, y)[c], 50)), 1);
        EXPECT_EQ(full.Pixel(x, y)[c], source);
        EXPECT_EQ(over.Pixel(x, y)[c], source);
      }
}

// The blend's copy of the image is kept between draws: images of other sizes and opacities in
// between, the same image draws the same pixels again, and each draws only itself.
TEST(ImageDraw, AlphaDrawImageGivesTheSamePixelsWhateverWasDrawnBefore) {
  FCObjImage large = PatternImage(48, 40, 32), small = PatternImage(8, 8, 32), flat = PatternImage(16, 16, 24);
  // Column 0 would otherwise have alpha 0 in every row; this gives it a ramp from 0 to 39 * 6 =
  // 234.
  for (int y = 0; y < 40; ++y) large.GetBits(0, y)[3] = static_cast<BYTE>(y * 6);
  Canvas first(56, 56), again(56, 56), smallAlone(56, 56), smallAfter(56, 56);
  // The order matters: each draw follows one of another size, and opacity goes 100, 60, 40, 60,
  // 100. Pixels, size or opacity left from the previous draw would make the second draw of large
  // or small differ from its first.
  AlphaDrawImage(large, first.Dc(), 2, 3, 50, 43, 100);
  AlphaDrawImage(small, smallAlone.Dc(), 1, 1, 9, 9, 60);
  AlphaDrawImage(flat, smallAfter.Dc(), 20, 20, 36, 36, 40);
  AlphaDrawImage(small, smallAfter.Dc(), 1, 1, 9, 9, 60);
  AlphaDrawImage(large, again.Dc(), 2, 3, 50, 43, 100);
  for (int y = 0; y < 56; ++y)
    for (int x = 0; x < 56; ++x) {
      ASSERT_EQ(memcmp(first.Pixel(x, y), again.Pixel(x, y), 3), 0) << x << "," << y;
      // The flat image covers columns and rows 20 to 35 of smallAfter only, so the quarter from
      // (20, 20) on is left out of the comparison.
      if (x < 20 || y < 20) ASSERT_EQ(memcmp(smallAlone.Pixel(x, y), smallAfter.Pixel(x, y), 3), 0) << x << "," << y;
    }
}

TEST(ImageDraw, NothingIsDrawnForEmptyRectanglesOrImages) {
  Canvas canvas(8, 8), background(8, 8);
  const FCObjImage image = PatternImage(4, 4, 32), empty;
  DrawImage(image, canvas.Dc(), 4, 4, 4, 8);
  // Right and bottom lie before left and top: such a rectangle counts as empty and is not drawn
  // mirrored.
  DrawImage(image, canvas.Dc(), 6, 6, 2, 2);
  DrawImage(empty, canvas.Dc(), 0, 0, 8, 8);
  AlphaDrawImage(image, canvas.Dc(), 0, 5, 8, 5, 100);
  AlphaDrawImage(empty, canvas.Dc(), 0, 0, 8, 8, 100);
  DrawImage(image, nullptr, 0, 0, 8, 8);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) ASSERT_EQ(memcmp(canvas.Pixel(x, y), background.Pixel(x, y), 3), 0);
  EXPECT_EQ(CreateDDBFromImage(empty), nullptr);
  EXPECT_EQ(CreateRegionFromAlpha(empty), nullptr);
}

TEST(ImageDraw, ScreenBitmapHoldsTheImage) {
  for (int bpp : {8, 24, 32}) {
    SCOPED_TRACE(bpp);
    const FCObjImage image = PatternImage(11, 7, bpp);
    imaging::BitmapOwner bitmap(CreateDDBFromImage(image));
    ASSERT_NE(bitmap, nullptr);
    BITMAP shape = {};
    ASSERT_TRUE(GetObjectW(bitmap.get(), sizeof(shape), &shape));
    EXPECT_EQ(shape.bmWidth, 11);
    EXPECT_EQ(shape.bmHeight, 7);
    imaging::ScreenDC screen(GetDC(nullptr));
    // The bitmap takes the screen's depth, not the image's. The exact colours compared below
    // therefore need a screen that keeps 8 bits per channel.
    EXPECT_EQ(shape.bmBitsPixel, GetDeviceCaps(screen.get(), BITSPIXEL));
    BITMAPINFO info = {};
    // Reading back with a negative height gives rows from the top, so the index (y * 11 + x) * 4
    // matches the image's coordinates.
    info.bmiHeader = {sizeof(BITMAPINFOHEADER), 11, -7, 1, 32, BI_RGB};
    std::vector<BYTE> pixels(11 * 7 * 4);
    ASSERT_EQ(GetDIBits(screen.get(), bitmap.get(), 0, 7, pixels.data(), &info, DIB_RGB_COLORS), 7);
    for (int y = 0; y < 7; ++y)
      for (int x = 0; x < 11; ++x) {
        const RGBQUAD want = image.GetPixelColor(x, y);
        const BYTE* got = &pixels[(y * 11 + x) * 4];
        ASSERT_EQ(got[0], want.rgbBlue) << x << "," << y;
        ASSERT_EQ(got[1], want.rgbGreen) << x << "," << y;
        ASSERT_EQ(got[2], want.rgbRed) << x << "," << y;
      }
  }
}

TEST(ImageDraw, RegionFromAlphaHoldsExactlyThePixelsWithAlpha) {
  constexpr int kW = 61, kH = 47;
  FCObjImage mask;
  ASSERT_TRUE(mask.Create(kW, kH, 32));
  // A fixed seed makes the noise rows repeat from run to run, so a failure can be reproduced.
  srand(7);
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) {
      const int dx = x - 30, dy = y - 20;
      BYTE alpha = dx * dx + dy * dy < 15 * 15 ? 255 : 0;      // a disc
      // Alpha 1 must count as set, as any value but 0 does. Rows 36 to 41 repeat runs of 4 pixels
      // in every 7, while rows 35 and 42 stay clear and separate this band from the disc and the
      // noise.
      if (y >= 36 && y < 42 && x % 7 < 4) alpha = 1;            // equal rows: one band
      if (y >= 43 && rand() % 3 == 0) alpha = static_cast<BYTE>(1 + rand() % 255);  // noise
      if (x == kW - 1 && y == 0) alpha = 9;                     // the top-right corner pixel
      mask.GetBits(x, y)[3] = alpha;
    }
  HRGN region = CreateRegionFromAlpha(mask);
  ASSERT_NE(region, nullptr);
  // The loops go one pixel beyond each side, so a region that spills over the image's edge is
  // caught.
  for (int y = -1; y <= kH; ++y)
    for (int x = -1; x <= kW; ++x) {
      // IsInside has to come first, because GetBits gives null for the positions outside and could
      // not be indexed.
      const bool set = mask.IsInside(x, y) && mask.GetBits(x, y)[3] != 0;
      ASSERT_EQ(PtInRegion(region, x, y) != 0, set) << x << "," << y;
    }
  DeleteObject(region);

  FCObjImage clear;
  ASSERT_TRUE(clear.Create(5, 5, 32));
  // An image whose alpha is all 0 gives a real but empty region that the caller must delete; null
  // is the answer for an image with no alpha channel or no pixels.
  region = CreateRegionFromAlpha(clear);
  ASSERT_NE(region, nullptr);
  RECT box;
  EXPECT_EQ(GetRgnBox(region, &box), NULLREGION);
  DeleteObject(region);
  EXPECT_EQ(CreateRegionFromAlpha(PatternImage(3, 3, 24)), nullptr);
}

}  // namespace
