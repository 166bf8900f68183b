/*
 * Converts single colours between RGB bytes and hue, lightness and saturation, calculating in
 * doubles. The way back derives a low and a high level from lightness and saturation, then reads
 * the three channels off one hue curve at points a third of the circle apart.
 */
#include "FCColor.h"

#include <algorithm>
#include <cmath>

namespace {

// One channel of HLStoRGB: the value at hue h (in circle fractions) between m1 and m2.
double HueToChannel(double m1, double m2, double h) {
  // Wraps the hue into one turn: -1/3 has floor -1 and becomes 2/3.
  h -= std::floor(h);
  if (h < 1.0 / 6) return m1 + (m2 - m1) * h * 6;
  if (h < 1.0 / 2) return m2;
  if (h < 2.0 / 3) return m1 + (m2 - m1) * (2.0 / 3 - h) * 6;
  return m1;
}

BYTE ToByte(double value) { return static_cast<BYTE>(std::lround(std::clamp(value, 0.0, 1.0) * 255)); }

}  // namespace

void FCColor::RGBtoHLS(const RGBQUAD& rgb, double* hue, double* lightness, double* saturation) {
  const double r = rgb.rgbRed / 255.0, g = rgb.rgbGreen / 255.0, b = rgb.rgbBlue / 255.0;
  const double high = std::max({r, g, b}), low = std::min({r, g, b});
  const double l = (high + low) / 2;
  double h = 0, s = 0;
  if (high > low) {
    const double delta = high - low;
    // high > low keeps both divisors above zero.
    s = l <= 0.5 ? delta / (high + low) : delta / (2 - high - low);
    if (high == r) {
      h = (g - b) / delta;
    } else if (high == g) {
      h = 2 + (b - r) / delta;
    } else {
      h = 4 + (r - g) / delta;
    }
    h /= 6;
    // Magenta (red 1, green 0, blue 1) gives -1, then -1/6, and wraps to 5/6.
    if (h < 0) h += 1;
  }
  *hue = h;
  *lightness = l;
  *saturation = s;
}

RGBQUAD FCColor::HLStoRGB(double hue, double lightness, double saturation) {
  const double l = std::clamp(lightness, 0.0, 1.0), s = std::clamp(saturation, 0.0, 1.0);
  if (s == 0) {
    const BYTE grey = ToByte(l);
    return {grey, grey, grey, 0};
  }
  const double m2 = l <= 0.5 ? l * (1 + s) : l + s - l * s;
  const double m1 = 2 * l - m2;
  // RGBQUAD starts with blue, so the hue shifted by -1/3 comes first and red last.
  return {ToByte(HueToChannel(m1, m2, hue - 1.0 / 3)), ToByte(HueToChannel(m1, m2, hue)),
          ToByte(HueToChannel(m1, m2, hue + 1.0 / 3)), 0};
}
