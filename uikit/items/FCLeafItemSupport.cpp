#include "FCLeafItemSupport.h"

#include <cwchar>

#include <ImageDraw.h>

#include "FCImageCache.h"

namespace {

const int kFullOpacity = 100;

}  // namespace

void DrawItemImage(const FCObjImage& image, HDC dc, const RECT& rect, const FCController_ColorScheme& scheme) {
  if (!image.IsValidImage()) return;
  FCImageHolder picture;
  if (scheme.IsSchemeActive()) {
    picture.CreateOwned();
    picture.Set(&image);
    scheme.AdjustImage(picture.GetImage());
  } else {
    picture.Set(&image);
  }
  const FCObjImage& drawn = *picture.GetImage();
  if (drawn.ColorBits() == 32)
    AlphaDrawImage(drawn, dc, rect.left, rect.top, rect.right, rect.bottom, kFullOpacity);
  else
    DrawImage(drawn, dc, rect.left, rect.top, rect.right, rect.bottom);
}

bool FCSameText(const _bstr_t& a, const _bstr_t& b) { return std::wcscmp(FCTextOf(a), FCTextOf(b)) == 0; }
