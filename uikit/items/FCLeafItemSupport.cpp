/*
 * Draws skin images for items and compares their texts.
 */
#include "FCLeafItemSupport.h"

#include <cwchar>

#include <ImageDraw.h>

#include "FCImageCache.h"

void DrawItemImage(const FCObjImage& image, HDC dc, const RECT& rect, const FCController_ColorScheme& scheme) {
  if (!image.IsValidImage()) return;
  FCImageHolder picture;
  // CreateOwned comes before Set, so that AdjustImage recolours the holder's copy and not the
  // caller's image.
  if (scheme.IsSchemeActive()) {
    picture.CreateOwned();
    picture.Set(&image);
    scheme.AdjustImage(picture.GetImage());
  } else {
    picture.Set(&image);
  }
  DrawImageBlendedOrCopied(*picture.GetImage(), dc, rect);
}

bool FCSameText(const _bstr_t& a, const _bstr_t& b) { return std::wcscmp(FCTextOf(a), FCTextOf(b)) == 0; }
