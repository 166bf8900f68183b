/*
 * Recolours single colours and whole images through the current scheme. An element's controller
 * first checks its own switch, then asks the scheme, which builds lookup tables from its
 * percentages and runs them over the pixels. A single colour takes the same path as a one-pixel
 * image, so both get the same arithmetic. The scheme lives in one process-wide slot, filled on
 * first use.
 */
#include "FCColorScheme.h"

#include <FCColor.h>
#include <FCPixelProcess.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <utility>

namespace {

const int kUnchanged = 100;
const int kMaxPercent = 200;

int Clamp(int value, int low, int high) { return std::min(std::max(value, low), high); }

typedef std::array<BYTE, 256> Table;

// The hue shift: from -127 at 0 % to +127 at 200 % of the 0..255 circle, wrapped.
Table HueTable(int hue) {
  // At 150 % the shift is 90 * 17 / 24 = 63, so 200 becomes 263 and wraps to 8. Wrapping subtracts
  // 255, not 256, because 0 and 255 stand for the same point of the hue circle.
  const int shift = ((hue * 180 - 18000) / 100) * 17 / 24;
  Table table;
  for (int i = 0; i < 256; ++i) {
    int shifted = i + shift;
    if (shifted < 0) shifted += 255;
    if (shifted > 255) shifted -= 255;
    table[i] = static_cast<BYTE>(shifted);
  }
  return table;
}

// Saturation scaled: 0 % grey, 200 % doubled.
Table SaturationTable(int saturation) {
  // At 50 % the factor is -127, so 200 becomes 200 * 128 / 255 = 100; at 200 % it would be 400 and
  // is cut to 255.
  const int factor = Clamp((saturation - 100) * 255 / 100, -255, 255);
  Table table;
  for (int i = 0; i < 256; ++i) table[i] = static_cast<BYTE>(Clamp(i * (factor + 255) / 255, 0, 255));
  return table;
}

// Each channel around the middle grey: contrast as a factor (computed in floating point, so
// that 50 % and 150 % differ from 100 %), brightness as an offset.
Table BrightnessContrastTable(int brightness, int contrast) {
  Table table;
  for (int v = 0; v < 256; ++v) {
    // With brightness 110 and contrast 150, 200 becomes 1.5 * 72 + 10 + 128 + 0.5, cut to 246.
    const int value = static_cast<int>(contrast / 100.0 * (v - 128) + (brightness - 100) + 128 + 0.5);
    table[v] = static_cast<BYTE>(Clamp(value, 0, 255));
  }
  return table;
}

// Turns a share of 0 to 1 into a table index; the clamp keeps rounding errors from reaching
// outside the table.
int Scaled(double unit) { return Clamp(static_cast<int>(unit * 255), 0, 255); }

// Both steps, pixel by pixel; either may be off. Pixels are blue, green, red (alpha after).
class BasicAdjustProcess : public FCSinglePixelProcessBase {
 public:
  // Expects percentages from 0 to 200, since HueTable wraps only once. The tables are built once
  // per image, which leaves mostly lookups for each pixel.
  BasicAdjustProcess(int hue, int saturation, int brightness, int contrast)
      : m_bHueSaturation(hue != kUnchanged || saturation != kUnchanged),
        m_bBrightnessContrast(brightness != kUnchanged || contrast != kUnchanged),
        m_hue(HueTable(hue)),
        m_saturation(SaturationTable(saturation)),
        m_brightnessContrast(BrightnessContrastTable(brightness, contrast)) {}

  bool ChangesAnything() const { return m_bHueSaturation || m_bBrightnessContrast; }

  void ProcessPixel(BYTE* pixel) override {
    // Skipped when hue and saturation are both 100, because the trip through HLS and 255 steps can
    // itself alter a colour. Lightness passes through unscaled, and the result feeds the
    // brightness and contrast step.
    if (m_bHueSaturation) {
      const RGBQUAD colour = {pixel[0], pixel[1], pixel[2], 0};
      double hue, lightness, saturation;
      FCColor::RGBtoHLS(colour, &hue, &lightness, &saturation);
      const RGBQUAD shifted =
          FCColor::HLStoRGB(m_hue[Scaled(hue)] / 255.0, lightness, m_saturation[Scaled(saturation)] / 255.0);
      pixel[0] = shifted.rgbBlue, pixel[1] = shifted.rgbGreen, pixel[2] = shifted.rgbRed;
    }
    if (m_bBrightnessContrast)
      for (int channel = 0; channel < 3; ++channel) pixel[channel] = m_brightnessContrast[pixel[channel]];
  }

 private:
  bool m_bHueSaturation, m_bBrightnessContrast;
  Table m_hue, m_saturation, m_brightnessContrast;
};

// Returns a reference so that the getter can fill the slot and the setter can replace its content.
std::unique_ptr<FCColorScheme_Base>& CurrentScheme() {
  static std::unique_ptr<FCColorScheme_Base> scheme;
  return scheme;
}

}  // namespace

FCColorScheme_BasicAdjust::FCColorScheme_BasicAdjust(int hue, int saturation, int brightness, int contrast)
    : m_nHue(hue), m_nSaturation(saturation), m_nBrightness(brightness), m_nContrast(contrast) {
  m_bActive = hue != kUnchanged || saturation != kUnchanged || brightness != kUnchanged || contrast != kUnchanged;
}

RGBQUAD FCColorScheme_BasicAdjust::AdjustColor(RGBQUAD colour) {
  // At 100 % everywhere nothing changes: every colour of every drawing passes here.
  if (!m_bActive) return colour;
  FCObjImage pixel;
  // When the image cannot be created, the colour comes back unadjusted.
  if (!pixel.Create(1, 1, 32)) return colour;
  std::memcpy(pixel.GetBits(0, 0), &colour, sizeof colour);
  AdjustImage(&pixel);
  RGBQUAD adjusted;
  std::memcpy(&adjusted, pixel.GetBits(0, 0), sizeof adjusted);
  return adjusted;
}

void FCColorScheme_BasicAdjust::AdjustImage(FCObjImage* image) {
  if (!m_bActive || !image || !image->IsValidImage()) return;
  // Clamped at use, so the getters still answer the values given to the constructor.
  BasicAdjustProcess process(Clamp(m_nHue, 0, kMaxPercent), Clamp(m_nSaturation, 0, kMaxPercent),
                             Clamp(m_nBrightness, 0, kMaxPercent), Clamp(m_nContrast, 0, kMaxPercent));
  if (process.ChangesAnything()) image->SinglePixelProcessProc(process);
}

FCColorScheme_Base* GetCurrentColorScheme() {
  std::unique_ptr<FCColorScheme_Base>& scheme = CurrentScheme();
  if (!scheme) scheme.reset(new FCColorScheme_BasicAdjust());
  return scheme.get();
}

// Replacing the scheme invalidates pointers answered earlier by GetCurrentColorScheme, so callers
// should fetch it anew for each use.
FCColorScheme_Base* SetCurrentColorScheme(std::unique_ptr<FCColorScheme_Base> scheme) {
  if (scheme) CurrentScheme() = std::move(scheme);
  return GetCurrentColorScheme();
}

void FCController_ColorScheme::RegisterProperties(FCPropertyMap* map, ptrdiff_t offset) {
  FCRegisterFieldProperty<&FCController_ColorScheme::m_nColorScheme>(map, kColorScheme, offset);
}

RGBQUAD FCController_ColorScheme::AdjustRGBQuad(RGBQUAD colour) const {
  return m_nColorScheme ? GetCurrentColorScheme()->AdjustColor(colour) : colour;
}

COLORREF FCController_ColorScheme::AdjustColor(COLORREF colour) const {
  if (!m_nColorScheme) return colour;
  // COLORREF keeps red in its lowest byte while RGBQUAD starts with blue, so the channels are
  // moved by name rather than copied as four bytes.
  const RGBQUAD quad = {GetBValue(colour), GetGValue(colour), GetRValue(colour), 255};
  const RGBQUAD adjusted = GetCurrentColorScheme()->AdjustColor(quad);
  return RGB(adjusted.rgbRed, adjusted.rgbGreen, adjusted.rgbBlue);
}

void FCController_ColorScheme::AdjustImage(FCObjImage* image) const {
  if (m_nColorScheme) GetCurrentColorScheme()->AdjustImage(image);
}

// Evaluated on each call, since both the switch and the current scheme can change between
// drawings.
bool FCController_ColorScheme::IsSchemeActive() const {
  return m_nColorScheme && GetCurrentColorScheme()->IsActive();
}
