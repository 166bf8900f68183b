#pragma once
// Drawing helpers shared by the leaf items.
#include <FCObjImage.h>
#include <windows.h>

#include "FCColorScheme.h"

// The image stretched over `rect`: recoloured in a copy while the item's colour scheme is
// active, then blended by its alpha channel at full opacity when it has 32 bits per pixel,
// else stretched as it is. Nothing for an empty image.
void DrawItemImage(const FCObjImage& image, HDC dc, const RECT& rect, const FCController_ColorScheme& scheme);
