// The kit's helpers: HLS conversions, the owning composite and temporary file names.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <vector>

#include "FCColor.h"
#include "FCTempFile.h"
#include "PCL_Interface_Composite.h"

namespace {

TEST(FCColor, KnownColoursHaveTheirHueLightnessAndSaturation) {
  // Hue is a fraction of the colour circle: red 0, green 1/3, blue 2/3; greys have hue and
  // saturation 0. For the dark red, lightness is (128 + 64) / 2 / 255 and saturation (128 - 64) /
  // (128 + 64).
  const struct {
    RGBQUAD rgb;  // blue, green, red
    double h, l, s;
  } cases[] = {
      {{0, 0, 255, 0}, 0, 0.5, 1},          {{0, 255, 0, 0}, 1.0 / 3, 0.5, 1}, {{255, 0, 0, 0}, 2.0 / 3, 0.5, 1},
      {{0, 255, 255, 0}, 1.0 / 6, 0.5, 1},  {{255, 0, 255, 0}, 5.0 / 6, 0.5, 1}, {{255, 255, 255, 0}, 0, 1, 0},
      {{0, 0, 0, 0}, 0, 0, 0},              {{128, 128, 128, 0}, 0, 128 / 255.0, 0},
      {{64, 64, 128, 0}, 0, 96 / 255.0, 64 / 192.0},  // dark red: saturation below one half
  };
  for (const auto& c : cases) {
    double h, l, s;
    FCColor::RGBtoHLS(c.rgb, &h, &l, &s);
    EXPECT_NEAR(h, c.h, 1e-9);
    EXPECT_NEAR(l, c.l, 1e-9);
    EXPECT_NEAR(s, c.s, 1e-9);
    // The way back starts from the table's values, not from the computed ones, so an error in one
    // direction cannot hide an error in the other.
    const RGBQUAD back = FCColor::HLStoRGB(c.h, c.l, c.s);
    EXPECT_EQ(back.rgbRed, c.rgb.rgbRed);
    EXPECT_EQ(back.rgbGreen, c.rgb.rgbGreen);
    EXPECT_EQ(back.rgbBlue, c.rgb.rgbBlue);
  }
  // Hue 4/3 wraps round to 1/3, pure green, while lightness 2 is clamped to 1 and saturation -1 to
  // 0, which gives white.
  const RGBQUAD wrapped = FCColor::HLStoRGB(1 + 1.0 / 3, 0.5, 1), clamped = FCColor::HLStoRGB(0, 2, -1);
  EXPECT_EQ(wrapped.rgbGreen, 255);
  EXPECT_EQ(wrapped.rgbRed, 0);
  EXPECT_EQ(clamped.rgbRed, 255);
}

TEST(FCColor, RoundTripStaysWithinOne) {
  int worst = 0;
  for (int r = 0; r < 256; r += 3)
    for (int g = 0; g < 256; g += 5)
      for (int b = 0; b < 256; b += 7) {
        const RGBQUAD rgb = {static_cast<BYTE>(b), static_cast<BYTE>(g), static_cast<BYTE>(r), 0};
        double h, l, s;
        FCColor::RGBtoHLS(rgb, &h, &l, &s);
        // Hue stays below 1, because 1 would be a second name for red, which is 0.
        ASSERT_TRUE(h >= 0 && h < 1 && l >= 0 && l <= 1 && s >= 0 && s <= 1) << r << "," << g << "," << b;
        const RGBQUAD back = FCColor::HLStoRGB(h, l, s);
        worst = std::max({worst, std::abs(back.rgbRed - r), std::abs(back.rgbGreen - g), std::abs(back.rgbBlue - b)});
      }
  EXPECT_LE(worst, 1);
}

// Records its own destruction.
struct Tracked {
  // The vector is only pointed to, so it must outlive each Tracked object that writes to it.
  Tracked(int id, std::vector<int>* deleted) : id(id), deleted(deleted) {}
  ~Tracked() { deleted->push_back(id); }
  int id;
  std::vector<int>* deleted;
};

TEST(PCL_Interface_Composite, OwnsItsObjectsOnceAndDeletesTheLastFirst) {
  std::vector<int> deleted;
  {
    PCL_Interface_Composite<Tracked> list;
    Tracked* objects[4];
    for (int i = 0; i < 4; ++i) {
      objects[i] = new Tracked(i, &deleted);
      // A successful push hands the object over to the list; deleting it here as well would
      // destroy it twice.
      ASSERT_TRUE(list.PCL_PushObject(objects[i]));
    }
    EXPECT_FALSE(list.PCL_PushObject(objects[2]));  // held already: one entry
    EXPECT_FALSE(list.PCL_PushObject(nullptr));
    EXPECT_EQ(list.PCL_GetObjectCount(), 4);
    EXPECT_EQ(list.PCL_GetObject(3), objects[3]);
    EXPECT_EQ(list.PCL_GetObject(4), nullptr);
    EXPECT_EQ(list.PCL_GetObject(-1), nullptr);
    EXPECT_EQ(list.PCL_FindObject(objects[2]), 2);

    // The object is deleted at once and the gap closes, so the later ones move down by one:
    // objects[2] goes from index 2 to 1.
    EXPECT_TRUE(list.PCL_DeleteObject(objects[1]));
    EXPECT_EQ(deleted, std::vector<int>({1}));
    // This object is on the stack and was never pushed, so the list must refuse it without
    // deleting it. Declared after the list, it is destroyed before it, which puts 9 ahead of 3, 2,
    // 0.
    Tracked stranger(9, &deleted);
    EXPECT_FALSE(list.PCL_DeleteObject(&stranger));
    EXPECT_EQ(list.PCL_FindObject(objects[1]), -1);
    EXPECT_EQ(list.PCL_GetObject(1), objects[2]);
  }
  EXPECT_EQ(deleted, std::vector<int>({1, 9, 3, 2, 0}));  // the stranger goes first

  deleted.clear();
  PCL_Interface_Composite<Tracked> list;
  list.PCL_PushObject(new Tracked(5, &deleted));
  list.PCL_PushObject(new Tracked(6, &deleted));
  list.PCL_DeleteAllObjects();
  EXPECT_EQ(deleted, std::vector<int>({6, 5}));
  EXPECT_EQ(list.PCL_GetObjectCount(), 0);
}

TEST(CreateTempFileName, MakesANewEmptyFileInTheTemporaryFolder) {
  wchar_t folder[MAX_PATH];
  ASSERT_GT(GetTempPathW(MAX_PATH, folder), 0u);
  // Each call leaves a file behind, so the first name is taken when the second is chosen; the test
  // has to delete both.
  const std::wstring first = CreateTempFileName(L"foo"), second = CreateTempFileName(L"foo");
  ASSERT_FALSE(first.empty());
  ASSERT_NE(first, second);
  for (const std::wstring& path : {first, second}) {
    EXPECT_EQ(path.compare(0, wcslen(folder), folder), 0) << path;
    // The folder from GetTempPathW ends in a backslash, so the prefix starts right after it.
    EXPECT_EQ(path.compare(wcslen(folder), 3, L"foo"), 0) << path;
    WIN32_FILE_ATTRIBUTE_DATA data;
    ASSERT_TRUE(GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data)) << path;
    EXPECT_EQ(data.nFileSizeLow, 0u);
    EXPECT_TRUE(DeleteFileW(path.c_str()));
  }
}

}  // namespace
