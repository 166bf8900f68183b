// The image object: creation and layout, copies, sub-blocks, block copies, replication, tiling,
// the alpha channel and pixel processes, pixel by pixel.
#include <gtest/gtest.h>

#include "FCObjImage.h"
#include "FCPixelProcess.h"
#include "ImageFixtures.h"

namespace {

using imagingtest::PatternImage;

// The depth of a decides how many bytes are compared: 1, 3 or 4 at 8, 24 and 32 bits. Below 8 bits
// the count is 0 and any two pixels would match, so it suits only whole-byte depths. Both
// positions must lie inside their images, because GetBits gives null outside.
bool SamePixel(const FCObjImage& a, int ax, int ay, const FCObjImage& b, int bx, int by) {
  return memcmp(a.GetBits(ax, ay), b.GetBits(bx, by), a.ColorBits() / 8) == 0;
}

TEST(FCObjImage, CreateMakesAZeroedBottomUpImageOfEachDepth) {
  for (int bpp : {1, 4, 8, 24, 32}) {
    SCOPED_TRACE(bpp);
    FCObjImage image;
    ASSERT_TRUE(image.Create(5, 3, bpp));
    EXPECT_EQ(image.Width(), 5);
    EXPECT_EQ(image.Height(), 3);
    EXPECT_EQ(image.ColorBits(), bpp);
    // Rows are padded to a multiple of 4 bytes: 5 pixels at 24 bits are 120 bits, (120 + 31) / 32
    // * 4 = 16 bytes for 15 bytes of colour; at 1 bit the row still takes 4.
    const int pitch = (5 * bpp + 31) / 32 * 4;
    EXPECT_EQ(image.GetPitch(), pitch);
    for (int i = 0; i < pitch * 3; ++i) ASSERT_EQ(image.GetMemoryBits()[i], 0);
    // The top row is the last in memory; the header says bottom-up.
    EXPECT_EQ(image.GetBits(0, 0), image.GetMemoryBits() + 2 * pitch);
    EXPECT_EQ(image.GetBits(0, 2), image.GetMemoryBits());
    EXPECT_EQ(image.GetBitmapInfo()->bmiHeader.biHeight, 3);
    // Column 5 is one past the last of 5. Null for an outside position is a rule that callers may
    // use as a bounds test, as the alpha drawing test does.
    EXPECT_EQ(image.GetBits(5, 0), nullptr);
    EXPECT_EQ(image.GetBits(0, -1), nullptr);
    if (bpp <= 8) {  // a grey ramp
      RGBQUAD colors[256];
      ASSERT_TRUE(image.GetColorTable(0, 1 << bpp, colors));
      EXPECT_EQ(colors[0].rgbRed, 0);
      EXPECT_EQ(colors[(1 << bpp) - 1].rgbBlue, 255);
      // The table has 1 << bpp entries, so the same count starting at entry 1 runs one past its
      // end (entries 1 to 16 of 16 at 4 bits). The request is refused whole, not shortened.
      EXPECT_FALSE(image.GetColorTable(1, 1 << bpp, colors));
    }
  }
}

TEST(FCObjImage, CreateRefusesOtherDepthsSizesAndHugeImages) {
  FCObjImage image = PatternImage(2, 2, 24);
  // The last two cases are about arithmetic: 40000 x 40000 at 32 bits needs 6.4 billion bytes,
  // more than 32 bits can count, and 0x7FFFFFFF pixels of 8 bits overflow an int as soon as the
  // width is multiplied by the depth.
  const struct {
    int width, height, bpp;
  } cases[] = {{0, 1, 24}, {1, 0, 24}, {-4, 4, 32}, {4, 4, 16}, {4, 4, 2}, {4, 4, 0}, {40000, 40000, 32}, {0x7FFFFFFF, 2, 8}};
  for (const auto& c : cases) {
    EXPECT_FALSE(image.Create(c.width, c.height, c.bpp)) << c.width << "x" << c.height << "x" << c.bpp;
    EXPECT_EQ(image.Width(), 2);  // unchanged
  }
}

TEST(FCObjImage, CopiesAreDeepAndMovesEmptyTheSource) {
  FCObjImage original = PatternImage(4, 3, 32);
  FCObjImage copy(original);
  FCObjImage assigned;
  assigned = original;
  // The original changes only after both copies are made, so pixel memory shared with either of
  // them would show up as an equal pixel or as a difference between the copies.
  original.GetBits(1, 1)[0] ^= 0xFF;
  EXPECT_FALSE(SamePixel(copy, 1, 1, original, 1, 1));
  EXPECT_TRUE(SamePixel(copy, 1, 1, assigned, 1, 1));
  FCObjImage moved(std::move(copy));
  // A moved-from image has a defined state here, empty with width 0, so reading it after the move
  // is part of the contract.
  EXPECT_FALSE(copy.IsValidImage());
  EXPECT_EQ(copy.Width(), 0);
  EXPECT_EQ(moved.Width(), 4);
  // An assignment that released its own pixels before copying from the source would lose them
  // here.
  moved = moved;  // self-assignment keeps the image
  EXPECT_TRUE(moved.IsValidImage());
}

TEST(FCObjImage, SubBlockIsClippedToTheImage) {
  // Right and bottom are exclusive: {7, 5, 20, 20} on the 10 x 8 source leaves 3 x 3 pixels. The
  // refused blocks start at the right edge, have no width, lie wholly above and to the left, or
  // have left beyond right.
  const struct {
    RECT block;
    bool copied;
    RECT clipped;
  } cases[] = {
      {{2, 1, 6, 4}, true, {2, 1, 6, 4}},     {{-3, -2, 4, 3}, true, {0, 0, 4, 3}},
      {{7, 5, 20, 20}, true, {7, 5, 10, 8}},  {{0, 0, 10, 8}, true, {0, 0, 10, 8}},
      {{10, 0, 12, 3}, false, {}},            {{5, 5, 5, 9}, false, {}},
      {{-5, -5, -1, -1}, false, {}},          {{6, 2, 3, 5}, false, {}},
  };
  for (int bpp : {8, 24, 32}) {
    const FCObjImage source = PatternImage(10, 8, bpp);
    for (const auto& c : cases) {
      SCOPED_TRACE(testing::Message() << bpp << " bits, block " << c.block.left << "," << c.block.top << ","
                                      << c.block.right << "," << c.block.bottom);
      // The target already holds an image, so a refused call that cleared or resized it would be
      // noticed.
      FCObjImage sub = PatternImage(1, 1, 24);
      ASSERT_EQ(source.GetSubBlock(&sub, c.block), c.copied);
      if (!c.copied) {
        EXPECT_EQ(sub.Width(), 1);  // unchanged
        continue;
      }
      ASSERT_EQ(sub.Width(), c.clipped.right - c.clipped.left);
      ASSERT_EQ(sub.Height(), c.clipped.bottom - c.clipped.top);
      ASSERT_EQ(sub.ColorBits(), bpp);
      for (int y = 0; y < sub.Height(); ++y)
        for (int x = 0; x < sub.Width(); ++x)
          ASSERT_TRUE(SamePixel(sub, x, y, source, c.clipped.left + x, c.clipped.top + y)) << x << "," << y;
    }
  }
  FCObjImage four, sub;
  ASSERT_TRUE(four.Create(8, 8, 4));
  EXPECT_FALSE(four.GetSubBlock(&sub, {0, 0, 4, 4}));  // below 8 bits per pixel
  EXPECT_FALSE(sub.IsValidImage());
}

TEST(FCObjImage, SubBlockKeepsTheColourTable) {
  FCObjImage source = PatternImage(6, 6, 8);
  // RGBQUAD is ordered blue, green, red, so the third value makes this pure red, which no entry of
  // a fresh grey table holds.
  const RGBQUAD red = {0, 0, 255, 0};
  source.SetColorTable(7, 1, &red);
  FCObjImage sub;
  ASSERT_TRUE(source.GetSubBlock(&sub, {1, 1, 3, 3}));
  RGBQUAD color;
  ASSERT_TRUE(sub.GetColorTable(7, 1, &color));
  EXPECT_EQ(color.rgbRed, 255);
}

TEST(FCObjImage, StretchReplicatesSourceColumnsAndRows) {
  const struct {
    int width, height;
  } sizes[] = {{13, 7}, {2, 2}, {5, 3}, {1, 1}, {17, 2}, {4, 9}, {64, 64}};
  for (int bpp : {8, 24, 32}) {
    const FCObjImage source = PatternImage(5, 3, bpp);
    for (const auto& size : sizes) {
      SCOPED_TRACE(testing::Message() << bpp << " bits to " << size.width << "x" << size.height);
      // Stretch works in place, so each size starts from a new copy; otherwise the losses of one
      // size would carry into the next.
      FCObjImage image = source;
      ASSERT_TRUE(image.Stretch(size.width, size.height));
      ASSERT_EQ(image.Width(), size.width);
      ASSERT_EQ(image.Height(), size.height);
      // Each pixel comes from the source position rounded down, with no filtering. From 5 columns
      // to 13, columns 0 to 2 show source column 0 and column 3 shows 3 * 5 / 13 = 1; shrinking to
      // 2 columns keeps source columns 0 and 2.
      for (int j = 0; j < size.height; ++j)
        for (int i = 0; i < size.width; ++i)
          ASSERT_TRUE(SamePixel(image, i, j, source, i * 5 / size.width, j * 3 / size.height)) << i << "," << j;
    }
  }
  FCObjImage four;
  ASSERT_TRUE(four.Create(4, 4, 4));
  EXPECT_FALSE(four.Stretch(8, 8));
  EXPECT_EQ(four.Width(), 4);
  FCObjImage image = PatternImage(3, 3, 24);
  EXPECT_FALSE(image.Stretch(0, 5));
  EXPECT_EQ(image.Width(), 3);
}

TEST(FCObjImage, TileRepeatsFromTheTopLeftAndCutsAtTheEdges) {
  for (int bpp : {8, 24, 32}) {
    const FCObjImage tile = PatternImage(3, 2, bpp);
    // With a 3 x 2 tile, 8 x 5 cuts the last repeat on both axes (columns 6 and 7 show tile
    // columns 0 and 1), 2 x 1 is smaller than the tile, and 6 x 4 fits whole repeats.
    for (const auto& size : {std::make_pair(8, 5), std::make_pair(2, 1), std::make_pair(6, 4)}) {
      SCOPED_TRACE(testing::Message() << bpp << " bits to " << size.first << "x" << size.second);
      FCObjImage image;
      ASSERT_TRUE(image.Tile(tile, size.first, size.second));
      ASSERT_EQ(image.Width(), size.first);
      ASSERT_EQ(image.Height(), size.second);
      ASSERT_EQ(image.ColorBits(), bpp);
      for (int y = 0; y < size.second; ++y)
        for (int x = 0; x < size.first; ++x) ASSERT_TRUE(SamePixel(image, x, y, tile, x % 3, y % 2)) << x << "," << y;
    }
  }
  FCObjImage four, image;
  ASSERT_TRUE(four.Create(2, 2, 4));
  EXPECT_FALSE(image.Tile(four, 4, 4));
}

TEST(FCObjImage, CoverBlockCopiesPixelsClippedWithoutBlending) {
  const FCObjImage block = PatternImage(3, 3, 32);  // alpha varies: a blend would show
  FCObjImage target;
  ASSERT_TRUE(target.Create(6, 5, 32));
  // At (-1, 3) block column 0 falls off the left and row 2 falls below the 5 rows, so block
  // columns 1 and 2 of rows 0 and 1 land on target columns 0 and 1 of rows 3 and 4.
  ASSERT_TRUE(target.CoverBlock(block, -1, 3));
  for (int y = 0; y < 5; ++y) {
    for (int x = 0; x < 6; ++x) {
      if (x <= 1 && y >= 3) {
        EXPECT_TRUE(SamePixel(target, x, y, block, x + 1, y - 3)) << x << "," << y;
      } else {
        EXPECT_EQ(*reinterpret_cast<const DWORD*>(target.GetBits(x, y)), 0u) << x << "," << y;
      }
    }
  }
  EXPECT_TRUE(target.CoverBlock(block, 6, 0));  // wholly outside: nothing to do
  EXPECT_TRUE(target.CoverBlock(block, 4, -2));
  EXPECT_TRUE(SamePixel(target, 5, 0, block, 1, 2));
  // The depths must match, since pixels are copied as they are and not converted.
  EXPECT_FALSE(target.CoverBlock(PatternImage(2, 2, 24), 0, 0));  // another depth
}

TEST(FCObjImage, AlphaChannelIsAnEightBitImage) {
  const FCObjImage image = PatternImage(7, 4, 32);
  FCObjImage alpha;
  ASSERT_TRUE(image.GetAlphaChannel(&alpha));
  ASSERT_EQ(alpha.ColorBits(), 8);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 7; ++x) {
      // The alpha value becomes the index of the 8-bit pixel, and the grey table maps that index
      // to the same grey.
      EXPECT_EQ(*alpha.GetBits(x, y), image.GetBits(x, y)[3]);
      EXPECT_EQ(alpha.GetPixelColor(x, y).rgbGreen, image.GetBits(x, y)[3]);  // grey table
    }
  EXPECT_FALSE(PatternImage(2, 2, 24).GetAlphaChannel(&alpha));
}

TEST(FCObjImage, GrayscaleKeepsAlphaAndGreysColourTables) {
  FCObjImage image = PatternImage(2, 1, 32);
  // This pointer is read again after the process has run, so the process must change the pixels in
  // place and keep their memory.
  BYTE* pixel = image.GetBits(1, 0);
  pixel[0] = 50, pixel[1] = 100, pixel[2] = 200, pixel[3] = 77;  // blue, green, red, alpha
  FCPixelGrayscale grey;
  image.SinglePixelProcessProc(grey);
  // The weights are in thousandths and 500 rounds to nearest: (59800 + 58700 + 5700 + 500) / 1000
  // = 124.
  const BYTE expected = (200 * 299 + 100 * 587 + 50 * 114 + 500) / 1000;
  EXPECT_EQ(pixel[0], expected);
  EXPECT_EQ(pixel[1], expected);
  EXPECT_EQ(pixel[2], expected);
  EXPECT_EQ(pixel[3], 77);

  FCObjImage indexed = PatternImage(4, 1, 8);
  const RGBQUAD color = {50, 100, 200, 0};
  indexed.SetColorTable(9, 1, &color);
  *indexed.GetBits(0, 0) = 9;
  indexed.SinglePixelProcessProc(grey);
  EXPECT_EQ(*indexed.GetBits(0, 0), 9);  // the index stays, its colour turns grey
  EXPECT_EQ(indexed.GetPixelColor(0, 0).rgbRed, expected);
  EXPECT_EQ(indexed.GetPixelColor(0, 0).rgbBlue, expected);
}

}  // namespace
