#pragma once
// Rectangles of the toolkit: skins give them as (x, y, width, height), Windows and the image
// cache take RECTs (left and top inclusive, right and bottom exclusive).
#include <windows.h>

inline RECT RectFromXYWH(int left, int top, int width, int height) {
  return RECT{left, top, left + width, top + height};
}
