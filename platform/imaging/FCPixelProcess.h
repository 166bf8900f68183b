// Pixel processes: an operation applied to every pixel of an image in place
// (FCObjImage::SinglePixelProcessProc).
#pragma once

#include <windows.h>

class FCSinglePixelProcessBase {
 public:
  virtual ~FCSinglePixelProcessBase() = default;
  // `pixel` points at blue, green, red (and, for 32-bit images and colour-table entries, a
  // fourth byte that a colour process leaves alone).
  virtual void ProcessPixel(BYTE* pixel) = 0;
};

// Grey scale: each pixel becomes its luminance (0.299 red + 0.587 green + 0.114 blue, rounded)
// in all three channels; alpha stays.
class FCPixelGrayscale : public FCSinglePixelProcessBase {
 public:
  void ProcessPixel(BYTE* pixel) override {
    const int grey = (pixel[2] * 299 + pixel[1] * 587 + pixel[0] * 114 + 500) / 1000;
    pixel[0] = pixel[1] = pixel[2] = static_cast<BYTE>(grey);
  }
};
