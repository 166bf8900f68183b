#pragma once
// Colour schemes recolour a whole skin: every element that carries FCController_ColorScheme
// passes its colours (and, while the scheme is active, copies of its images) through the
// process-wide current scheme before drawing. The toolkit's scheme is FCColorScheme_BasicAdjust
// at 100 % everywhere, which changes nothing; the program never replaces it, tests do.
#include <FCObjImage.h>
#include <windows.h>

#include <cstddef>
#include <memory>

#include "FCAttrTree.h"
#include "FCPropertyMap.h"

class FCColorScheme_Base {
 public:
  virtual ~FCColorScheme_Base() = default;
  // The base changes nothing.
  virtual RGBQUAD AdjustColor(RGBQUAD colour) { return colour; }
  virtual void AdjustImage(FCObjImage* image) {}
  // The scheme changes colours: images must be recoloured before they are drawn.
  BOOL IsActive() const { return m_bActive; }

 protected:
  BOOL m_bActive = FALSE;
};

// Hue shift and saturation, brightness and contrast changes, each a percentage where 100
// changes nothing (used from 0 to 200; values outside are clamped).
class FCColorScheme_BasicAdjust : public FCColorScheme_Base {
 public:
  explicit FCColorScheme_BasicAdjust(int hue = 100, int saturation = 100, int brightness = 100, int contrast = 100);

  // Through a 1 x 1 image of 32 bits per pixel; alpha is kept.
  RGBQUAD AdjustColor(RGBQUAD colour) override;
  // 24 and 32 bits per pixel change every pixel, smaller depths their colour table; alpha is
  // never touched.
  void AdjustImage(FCObjImage* image) override;

  int GetHue() const { return m_nHue; }
  int GetSaturation() const { return m_nSaturation; }
  int GetBrightness() const { return m_nBrightness; }
  int GetContrast() const { return m_nContrast; }

 private:
  int m_nHue, m_nSaturation, m_nBrightness, m_nContrast;
};

// The current scheme; the first call makes the toolkit's (all 100), deleted at exit.
FCColorScheme_Base* GetCurrentColorScheme();
// Makes the scheme current and owned (deleted at exit or at the next replacement); the one it
// replaces is deleted. Without a scheme nothing changes. Answers the current scheme.
FCColorScheme_Base* SetCurrentColorScheme(std::unique_ptr<FCColorScheme_Base> scheme);

// "color_scheme": non-zero passes the element's colours and images through the current
// scheme; 0 keeps them.
class FCController_ColorScheme {
 public:
  static constexpr const wchar_t* kColorScheme = L"color_scheme";

  FCController_ColorScheme() { Reset(); }
  void Reset() { m_nColorScheme = 1; }
  void LoadAttrib(const FCAttrNode* node) { FCAttrAccessor(node).GetInt(kColorScheme, &m_nColorScheme); }
  static void RegisterProperties(FCPropertyMap* map, ptrdiff_t offset);

  int GetColorScheme() const { return m_nColorScheme; }
  void SetColorScheme(int enabled) { m_nColorScheme = enabled; }

  RGBQUAD AdjustRGBQuad(RGBQUAD colour) const;
  // The colour as blue, green, red and alpha 255 through the scheme, alpha dropped again.
  COLORREF AdjustColor(COLORREF colour) const;
  // Recolours the image in place.
  void AdjustImage(FCObjImage* image) const;
  // Enabled, and the current scheme changes colours.
  bool IsSchemeActive() const;

 protected:
  int m_nColorScheme;
};
