#pragma once
// What the leaf items share: drawing a skin image over a rectangle, and comparing texts.
#include <FCObjImage.h>
#include <comutil.h>
#include <windows.h>

#include "FCColorScheme.h"

// The image stretched over `rect`: recoloured in a copy while the item's colour scheme is
// active, then blended by its alpha channel at full opacity when it has 32 bits per pixel,
// else stretched as it is. Nothing for an empty image.
void DrawItemImage(const FCObjImage& image, HDC dc, const RECT& rect, const FCController_ColorScheme& scheme);

// The texts are the same, character for character; a null text counts as empty.
bool FCSameText(const _bstr_t& a, const _bstr_t& b);
// The text itself, or "" for a null text.
inline const wchar_t* FCTextOf(const _bstr_t& text) { return text.length() ? static_cast<const wchar_t*>(text) : L""; }
