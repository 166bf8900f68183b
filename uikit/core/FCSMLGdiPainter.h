#pragma once
// The GDI drawing of a markup document, where the rich edit renders nothing. Lines are the
// document's text groups, broken again at the line breaks inside runs and wrapped at the
// rectangle's width (after a space where the line has one, else between characters). Each line
// is aligned as its first aligned run says (left when none), and is `lineSpace` pixels high
// when that is above 0, else as high as its tallest run (an empty line: the default font's
// height); runs share the line's baseline. Each run is drawn in the font cache's font of its
// size, face (the default font's when empty) and styles, in its colour, on a transparent
// background. Nothing is drawn outside the rectangle; lines below it are left out.
#include <windows.h>

#include "CSMLDoc.h"

void DrawSMLDocWithGdi(HDC dc, const CSMLDoc& document, const RECT& rect, int lineSpace);
