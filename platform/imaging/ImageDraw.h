// Drawing images on device contexts, and what windows make of images: screen bitmaps and
// window regions. Callers holding a CDC pass its HDC. None of the drawing functions reports
// failure: an invalid image or an empty rectangle draws nothing.
#pragma once

#include <windows.h>

class FCObjImage;

// The whole image stretched into (left, top, right, bottom): StretchDIBits with HALFTONE and
// SRCCOPY. The DC's stretch mode and brush origin are restored afterwards.
void DrawImage(const FCObjImage& image, HDC dc, int left, int top, int right, int bottom);
// The whole image at its own size with its top-left corner at (x, y).
void DrawImageAt(const FCObjImage& image, HDC dc, int x, int y);
// The image stretched into the rectangle and blended over what the DC holds there: each pixel
// by its alpha times opacity / 100 (0 to 100; outside values are clamped), source over. Images
// without an alpha channel blend as opaque ones, by the opacity alone.
void AlphaDrawImage(const FCObjImage& image, HDC dc, int left, int top, int right, int bottom, int opacity);
// The image into the rectangle as skins draw pictures: blended by its alpha channel at full
// opacity when it has 32 bits per pixel, else copied (DrawImage).
void DrawImageBlendedOrCopied(const FCObjImage& image, HDC dc, const RECT& rect);

// A new bitmap compatible with the screen, of the image's size, holding the image; the caller
// owns it (DeleteObject). Null for an invalid image.
HBITMAP CreateDDBFromImage(const FCObjImage& image);

// The region of the pixels of a 32-bit image whose alpha is not 0, in image coordinates (rows
// from the top); the caller owns it. Null for an image without an alpha channel.
HRGN CreateRegionFromAlpha(const FCObjImage& image);
