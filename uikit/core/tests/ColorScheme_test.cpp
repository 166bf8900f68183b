// Colour schemes: the toolkit's scheme changes nothing; the hue, saturation, brightness and
// contrast steps by their tables; the scheme controller's switch and byte order.
#include <gtest/gtest.h>

#include <FCColor.h>

#include <cmath>
#include <memory>

#include "FCColorScheme.h"
#include "Samples.h"

using uikittest::Rgb;

namespace {

// Drives one process-wide current colour scheme and compares the colours that come out of it with
// values worked out by hand. Use installs a scheme with four step values, Adjusted sends a
// 0xRRGGBB value through whatever scheme is current, and HueOf and LightnessOf measure colours in
// HLS terms. FCController_ColorScheme reads the same shared scheme but has its own on/off switch.
// Because the scheme outlives a test body, TearDown must put a default one back.
class ColorScheme : public ::testing::Test {
 protected:
  // A default-constructed scheme is inactive, so the settings of one test cannot colour the
  // results of the next.
  void TearDown() override { SetCurrentColorScheme(std::make_unique<FCColorScheme_BasicAdjust>()); }

  static void Use(int hue, int saturation, int brightness, int contrast) {
    SetCurrentColorScheme(std::make_unique<FCColorScheme_BasicAdjust>(hue, saturation, brightness, contrast));
  }
  static unsigned Adjusted(unsigned rgb) {
    // RGBQUAD is ordered blue, green, red, reserved, so the low byte goes first: 0x1E6FD9 becomes
    // {0xD9, 0x6F, 0x1E, 77}.
    const RGBQUAD in = {static_cast<BYTE>(rgb), static_cast<BYTE>(rgb >> 8), static_cast<BYTE>(rgb >> 16), 77};
    const RGBQUAD out = GetCurrentColorScheme()->AdjustColor(in);
    EXPECT_EQ(out.rgbReserved, 77) << "alpha is not touched";
    return static_cast<unsigned>(out.rgbRed) << 16 | static_cast<unsigned>(out.rgbGreen) << 8 | out.rgbBlue;
  }
  static double HueOf(unsigned rgb) {
    const RGBQUAD quad = {static_cast<BYTE>(rgb), static_cast<BYTE>(rgb >> 8), static_cast<BYTE>(rgb >> 16), 0};
    double hue, lightness, saturation;
    FCColor::RGBtoHLS(quad, &hue, &lightness, &saturation);
    return hue;
  }
  static double LightnessOf(unsigned rgb) {
    const RGBQUAD quad = {static_cast<BYTE>(rgb), static_cast<BYTE>(rgb >> 8), static_cast<BYTE>(rgb >> 16), 0};
    double hue, lightness, saturation;
    FCColor::RGBtoHLS(quad, &hue, &lightness, &saturation);
    return lightness;
  }
};

const unsigned kColours[] = {0xFF0000, 0x00FF00, 0x0000FF, 0x1E6FD9, 0xE8A33D, 0x808080, 0x000000, 0xFFFFFF};

}  // namespace

TEST_F(ColorScheme, TheToolkitsSchemeChangesNothing) {
  FCColorScheme_Base* scheme = GetCurrentColorScheme();
  ASSERT_NE(dynamic_cast<FCColorScheme_BasicAdjust*>(scheme), nullptr);
  EXPECT_FALSE(scheme->IsActive());
  // Null does not leave the toolkit without a scheme: the Adjusted calls below still dereference
  // the current one.
  EXPECT_EQ(SetCurrentColorScheme(nullptr), scheme) << "without a scheme nothing changes";
  for (unsigned colour : kColours) EXPECT_EQ(Adjusted(colour), colour) << std::hex << colour;
  FCController_ColorScheme controller;
  EXPECT_FALSE(controller.IsSchemeActive());
  EXPECT_EQ(controller.AdjustColor(RGB(0xFF, 0, 0)), RGB(0xFF, 0, 0)) << "red stays red";
}

TEST_F(ColorScheme, HueShiftsByTheTableAndClamps) {
  // Hue 200 turns the circle by 127/255, hue 0 by -127/255 (wrapping to +128/255); 250 acts
  // like 200. Red sits at 0, green at 85/255 of the table.
  const struct {
    int hue;
    unsigned colour;
    // The expected hue in 255ths of the circle. Green at hue 200 gives 85 + 127 = 212, and at hue
    // 0 it gives 85 + 128 = 213.
    int tableEntry;
  } cases[] = {{200, 0xFF0000, 127}, {0, 0xFF0000, 128}, {250, 0xFF0000, 127}, {200, 0x00FF00, 212},
               {0, 0x00FF00, 213},   {150, 0xFF0000, 63}};
  for (const auto& c : cases) {
    Use(c.hue, 100, 100, 100);
    EXPECT_TRUE(GetCurrentColorScheme()->IsActive());
    // The adjusted colour is rounded to 8-bit channels before its hue is measured, hence a
    // tolerance of one and a half table steps.
    EXPECT_NEAR(HueOf(Adjusted(c.colour)), c.tableEntry / 255.0, 1.5 / 255) << c.hue << " " << std::hex << c.colour;
  }
}

TEST_F(ColorScheme, SaturationScalesAndZeroKeepsTheLightness) {
  Use(100, 0, 100, 100);
  for (unsigned colour : kColours) {
    const unsigned grey = Adjusted(colour);
    EXPECT_EQ(grey >> 16, grey & 0xFF) << std::hex << colour;
    EXPECT_EQ((grey >> 8) & 0xFF, grey & 0xFF) << std::hex << colour;
    // The grey level is the HLS lightness: pure red has lightness 0.5, so 127.5 is expected and
    // both 127 and 128 pass.
    EXPECT_LE(std::fabs(LightnessOf(colour) * 255 - (grey & 0xFF)), 1.0) << std::hex << colour;
  }
  Use(100, 200, 100, 100);
  // In blue, green, red order the largest channel is 160 and the smallest 96, which gives 64 /
  // (510 - 256), about 0.25.
  const RGBQUAD muted = {0x80, 0x60, 0xA0, 0};  // saturation 0.25
  double hue, lightness, saturation;
  const RGBQUAD out = GetCurrentColorScheme()->AdjustColor(muted);
  FCColor::RGBtoHLS(out, &hue, &lightness, &saturation);
  EXPECT_NEAR(saturation, 0.5, 0.01) << "doubled";
}

TEST_F(ColorScheme, BrightnessAndContrastWorkPerChannel) {
  const struct {
    int brightness, contrast;
    unsigned in, out;
  } cases[] = {
      {150, 100, 0xC8E600, 0xFAFF32},  // +50, limited to 255
      {100, 0, 0xFF0080, 0x808080},    // every channel to 128
      {100, 50, 0xE41C80, 0xB24E80},  // half the distance to 128 (in integers 50/100 would be 0)
      {100, 150, 0xC80050, 0xEC0038},  // 1.5 times the distance
      {-10, 100, 0x64C8FF, 0x00649B},  // like brightness 0: -100
      {110, 100, 0xC86432, 0xD26E3C},  // each channel in its own byte
  };
  for (const auto& c : cases) {
    // Contrast scales the distance to 128, then the result is limited to a byte. At 150, 200
    // becomes 128 + 108 = 236, 80 becomes 56, and 0 would become -64 and ends as 0.
    Use(100, 100, c.brightness, c.contrast);
    EXPECT_EQ(Adjusted(c.in), c.out) << c.brightness << " " << c.contrast;
  }
}

TEST_F(ColorScheme, TheControllerFollowsItsSwitch) {
  Use(100, 100, 110, 100);
  FCController_ColorScheme controller;
  EXPECT_TRUE(controller.IsSchemeActive());
  EXPECT_EQ(controller.AdjustColor(RGB(200, 100, 50)), RGB(210, 110, 60));
  FCObjImage image;
  ASSERT_TRUE(image.Create(2, 1, 32));
  image.GetBits(0, 0)[2] = 200;  // red
  image.GetBits(0, 0)[3] = 9;    // alpha
  controller.AdjustImage(&image);
  // Brightness 110 adds 10 to each colour channel, so red 200 becomes 0xD2 and the two zero
  // channels become 0x0A.
  EXPECT_EQ(Rgb(image, 0, 0), 0xD20A0Au);
  EXPECT_EQ(image.GetBits(0, 0)[3], 9);

  // The switch belongs to this controller. The shared scheme is still active, yet a second
  // AdjustImage must not add another 10.
  controller.SetColorScheme(0);
  EXPECT_FALSE(controller.IsSchemeActive());
  EXPECT_EQ(controller.AdjustColor(RGB(200, 100, 50)), RGB(200, 100, 50));
  controller.AdjustImage(&image);
  EXPECT_EQ(Rgb(image, 0, 0), 0xD20A0Au);
  controller.Reset();
  EXPECT_EQ(controller.GetColorScheme(), 1);
}
