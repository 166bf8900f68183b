// Colour conversions of the imaging kit: RGB and hue-lightness-saturation, each on 0..1.
#pragma once

#include <windows.h>

class FCColor {
 public:
  // Hue as a fraction of the colour circle (0 red, 1/3 green, 2/3 blue; below 1), lightness and
  // saturation from 0 to 1. Grey colours have hue 0 and saturation 0.
  static void RGBtoHLS(const RGBQUAD& rgb, double* hue, double* lightness, double* saturation);
  // The colour of a hue (any value: it wraps around the circle), lightness and saturation
  // (clamped to 0..1), each channel rounded to 0..255; alpha 0.
  static RGBQUAD HLStoRGB(double hue, double lightness, double saturation);
};
