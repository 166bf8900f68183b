// CSize, CPoint and CRect: the Win32 SIZE, POINT and RECT with MFC's operations. They derive from
// the Win32 structures, so they pass wherever those are asked for.
//
// Unlike MFC's, CRect::TopLeft and BottomRight answer copies: a reference would alias two of
// the rectangle's fields as a POINT, which C++ does not allow.
#pragma once

#include <windows.h>

// Sizes, points and rectangles are combined by value on the fields inherited from Win32, with no
// data members added. The type of an operand selects the operation on a rectangle: a POINT or SIZE
// shifts it, a RECT pointer moves its edges outward or inward, and a RECT reference intersects,
// unites or compares. Compound operators change the object, while the binary ones return a new
// value. Edges are stored as given, so a rectangle can be inverted until NormalizeRect is called.
// Operators of CSize and CPoint that return a class declared later are defined at the end, where
// that class is complete.
class CPoint;
class CRect;

class CSize : public SIZE {
 public:
  CSize() { cx = cy = 0; }
  CSize(int initCX, int initCY) { cx = initCX; cy = initCY; }
  CSize(SIZE size) { cx = size.cx; cy = size.cy; }
  explicit CSize(POINT point) { cx = point.x; cy = point.y; }
  // The casts to short keep the sign of each half: 0xFFFF0005 gives cx = 5 and cy = -1, where the
  // bare words would give cy = 65535.
  explicit CSize(DWORD size) { cx = static_cast<short>(LOWORD(size)); cy = static_cast<short>(HIWORD(size)); }

  BOOL operator==(SIZE size) const { return cx == size.cx && cy == size.cy; }
  BOOL operator!=(SIZE size) const { return !(*this == size); }
  void operator+=(SIZE size) { cx += size.cx; cy += size.cy; }
  void operator-=(SIZE size) { cx -= size.cx; cy -= size.cy; }
  CSize operator+(SIZE size) const { return CSize(cx + size.cx, cy + size.cy); }
  CSize operator-(SIZE size) const { return CSize(cx - size.cx, cy - size.cy); }
  CSize operator-() const { return CSize(-cx, -cy); }
  inline CPoint operator+(POINT point) const;
  inline CPoint operator-(POINT point) const;
  inline CRect operator+(const RECT* rect) const;
  inline CRect operator-(const RECT* rect) const;
};

class CPoint : public POINT {
 public:
  CPoint() { x = y = 0; }
  CPoint(int initX, int initY) { x = initX; y = initY; }
  CPoint(POINT point) { x = point.x; y = point.y; }
  explicit CPoint(SIZE size) { x = size.cx; y = size.cy; }
  // A point packed as in a mouse message's lParam: signed 16-bit x and y.
  explicit CPoint(DWORD packed) { x = static_cast<short>(LOWORD(packed)); y = static_cast<short>(HIWORD(packed)); }

  void Offset(int xOffset, int yOffset) { x += xOffset; y += yOffset; }
  void Offset(POINT point) { Offset(point.x, point.y); }
  void Offset(SIZE size) { Offset(size.cx, size.cy); }

  BOOL operator==(POINT point) const { return x == point.x && y == point.y; }
  BOOL operator!=(POINT point) const { return !(*this == point); }
  void operator+=(SIZE size) { x += size.cx; y += size.cy; }
  void operator-=(SIZE size) { x -= size.cx; y -= size.cy; }
  void operator+=(POINT point) { x += point.x; y += point.y; }
  void operator-=(POINT point) { x -= point.x; y -= point.y; }
  CPoint operator+(SIZE size) const { return CPoint(x + size.cx, y + size.cy); }
  CPoint operator-(SIZE size) const { return CPoint(x - size.cx, y - size.cy); }
  CPoint operator-() const { return CPoint(-x, -y); }
  CPoint operator+(POINT point) const { return CPoint(x + point.x, y + point.y); }
  // The difference of two points is a distance, hence a CSize: (30, 40) - (10, 15) gives (20, 25).
  // Subtracting a SIZE instead gives another point.
  CSize operator-(POINT point) const { return CSize(x - point.x, y - point.y); }
  inline CRect operator+(const RECT* rect) const;
  inline CRect operator-(const RECT* rect) const;
};

class CRect : public RECT {
 public:
  CRect() { left = top = right = bottom = 0; }
  CRect(int l, int t, int r, int b) { left = l; top = t; right = r; bottom = b; }
  CRect(const RECT& rect) { ::CopyRect(this, &rect); }
  CRect(const RECT* rect) { ::CopyRect(this, rect); }
  // right and bottom are derived from the left and top just stored, so those come first: point
  // (10, 20) with size (30, 40) gives (10, 20, 40, 60).
  CRect(POINT point, SIZE size) { left = point.x; top = point.y; right = left + size.cx; bottom = top + size.cy; }
  CRect(POINT topLeft, POINT bottomRight) { left = topLeft.x; top = topLeft.y; right = bottomRight.x; bottom = bottomRight.y; }

  // Signed: the result is negative while right lies left of left.
  int Width() const { return right - left; }
  int Height() const { return bottom - top; }
  CSize Size() const { return CSize(Width(), Height()); }
  CPoint TopLeft() const { return CPoint(left, top); }
  CPoint BottomRight() const { return CPoint(right, bottom); }
  // The division truncates toward zero: edges 0 and 5 give 2, edges -5 and 0 give -2.
  CPoint CenterPoint() const { return CPoint((left + right) / 2, (top + bottom) / 2); }

  // Hands out this object itself, not a copy, so a function that writes through the pointer
  // changes this rectangle.
  operator LPRECT() { return this; }
  operator LPCRECT() const { return this; }

  // The :: is needed because the member hides the Win32 function of the same name. Zero or
  // negative width or height counts as empty, so (5, 5, 5, 9) is empty but not null.
  BOOL IsRectEmpty() const { return ::IsRectEmpty(this); }
  BOOL IsRectNull() const { return left == 0 && right == 0 && top == 0 && bottom == 0; }
  // The left and top edges belong to the rectangle, the right and bottom ones do not: (0, 0, 10,
  // 10) contains (0, 0) but not (10, 10).
  BOOL PtInRect(POINT point) const { return ::PtInRect(this, point); }

  void SetRect(int l, int t, int r, int b) { ::SetRect(this, l, t, r, b); }
  void SetRect(POINT topLeft, POINT bottomRight) { SetRect(topLeft.x, topLeft.y, bottomRight.x, bottomRight.y); }
  void SetRectEmpty() { ::SetRectEmpty(this); }
  void CopyRect(LPCRECT source) { ::CopyRect(this, source); }
  BOOL EqualRect(LPCRECT rect) const { return ::EqualRect(this, rect); }

  // Both sides move, so the width grows by 2 * x and the height by 2 * y: (10, 10, 20, 20) with 2,
  // 3 becomes (8, 7, 22, 23).
  void InflateRect(int x, int y) { ::InflateRect(this, x, y); }
  void InflateRect(SIZE size) { InflateRect(size.cx, size.cy); }
  // The fields of rect are amounts for each edge, not a position: {1, 2, 3, 4} turns (10, 10, 20,
  // 20) into (9, 8, 23, 24).
  void InflateRect(LPCRECT rect) { left -= rect->left; top -= rect->top; right += rect->right; bottom += rect->bottom; }
  void InflateRect(int l, int t, int r, int b) { left -= l; top -= t; right += r; bottom += b; }
  void DeflateRect(int x, int y) { ::InflateRect(this, -x, -y); }
  void DeflateRect(SIZE size) { DeflateRect(size.cx, size.cy); }
  void DeflateRect(LPCRECT rect) { left += rect->left; top += rect->top; right -= rect->right; bottom -= rect->bottom; }
  // Nothing stops the edges from crossing: (0, 0, 4, 4) with 3, 0, 3, 0 becomes (3, 0, 1, 4),
  // whose width is -2.
  void DeflateRect(int l, int t, int r, int b) { left += l; top += t; right -= r; bottom -= b; }
  void OffsetRect(int x, int y) { ::OffsetRect(this, x, y); }
  void OffsetRect(POINT point) { OffsetRect(point.x, point.y); }
  void OffsetRect(SIZE size) { OffsetRect(size.cx, size.cy); }
  // right is set first because Width() still needs the old left. Moving edges 10 and 30 to x = 100
  // gives right = 120, then left = 100.
  void MoveToX(int x) { right = Width() + x; left = x; }
  void MoveToY(int y) { bottom = Height() + y; top = y; }
  void MoveToXY(int x, int y) { MoveToX(x); MoveToY(y); }
  void MoveToXY(POINT point) { MoveToXY(point.x, point.y); }
  // Swaps the edges of a rectangle whose right lies left of its left or bottom above its top.
  void NormalizeRect();

  // Each answers whether the result is non-empty; an empty result is set to (0, 0, 0, 0).
  BOOL IntersectRect(LPCRECT rect1, LPCRECT rect2) { return ::IntersectRect(this, rect1, rect2); }
  // The result is the smallest rectangle around both, so it may cover area that neither has: (0,
  // 0, 2, 2) and (5, 5, 6, 6) give (0, 0, 6, 6). An empty source is ignored.
  BOOL UnionRect(LPCRECT rect1, LPCRECT rect2) { return ::UnionRect(this, rect1, rect2); }
  // The source is trimmed only where the other rectangle spans its full width or height. From (0,
  // 0, 10, 10), taking (6, 0, 10, 10) leaves (0, 0, 6, 10), but taking the corner (6, 6, 10, 10)
  // leaves it whole.
  BOOL SubtractRect(LPCRECT rectSource, LPCRECT rectSubtract) { return ::SubtractRect(this, rectSource, rectSubtract); }

  // Compares edges, not area, so two empty rectangles at different places are unequal.
  BOOL operator==(const RECT& rect) const { return ::EqualRect(this, &rect); }
  BOOL operator!=(const RECT& rect) const { return !::EqualRect(this, &rect); }
  void operator+=(POINT point) { OffsetRect(point); }
  void operator+=(SIZE size) { OffsetRect(size); }
  void operator+=(LPCRECT rect) { InflateRect(rect); }
  void operator-=(POINT point) { OffsetRect(-point.x, -point.y); }
  void operator-=(SIZE size) { OffsetRect(-size.cx, -size.cy); }
  void operator-=(LPCRECT rect) { DeflateRect(rect); }
  // Without an overlap this rectangle becomes (0, 0, 0, 0) and its former position is lost.
  void operator&=(const RECT& rect) { ::IntersectRect(this, this, &rect); }
  void operator|=(const RECT& rect) { ::UnionRect(this, this, &rect); }
  CRect operator+(POINT point) const { CRect rect(*this); rect.OffsetRect(point); return rect; }
  CRect operator-(POINT point) const { CRect rect(*this); rect.OffsetRect(-point.x, -point.y); return rect; }
  CRect operator+(SIZE size) const { CRect rect(*this); rect.OffsetRect(size); return rect; }
  CRect operator-(SIZE size) const { CRect rect(*this); rect.OffsetRect(-size.cx, -size.cy); return rect; }
  // Grows the copy rather than shifting it: (10, 10, 20, 20) + {1, 1, 1, 1} gives (9, 9, 21, 21).
  CRect operator+(LPCRECT rect) const { CRect result(*this); result.InflateRect(rect); return result; }
  CRect operator-(LPCRECT rect) const { CRect result(*this); result.DeflateRect(rect); return result; }
  CRect operator&(const RECT& rect2) const { CRect rect; ::IntersectRect(&rect, this, &rect2); return rect; }
  CRect operator|(const RECT& rect2) const { CRect rect; ::UnionRect(&rect, this, &rect2); return rect; }
};

inline CPoint CSize::operator+(POINT point) const { return CPoint(cx + point.x, cy + point.y); }
// The size is the left operand: CSize(10, 10) - (3, 4) gives the point (7, 6).
inline CPoint CSize::operator-(POINT point) const { return CPoint(cx - point.x, cy - point.y); }
// *this binds to the SIZE overload, which shifts a copy and leaves the caller's rectangle alone:
// {10, 20, 30, 40} with size (5, -5) gives (15, 15, 35, 35).
inline CRect CSize::operator+(const RECT* rect) const { return CRect(rect) + *this; }
inline CRect CSize::operator-(const RECT* rect) const { return CRect(rect) - *this; }
inline CRect CPoint::operator+(const RECT* rect) const { return CRect(rect) + *this; }
// The rectangle is the one moved, although it stands on the right: the point is subtracted from
// its edges.
inline CRect CPoint::operator-(const RECT* rect) const { return CRect(rect) - *this; }
