#pragma once
// FCMemDC: an off-screen copy of a rectangle of a target DC. Whatever is drawn into it (with
// coordinates relative to the rectangle's top-left corner) reaches the target in one BitBlt,
// so a window that paints in layers never flickers. The memory bitmap is a CBitmap member,
// which is also the object that GetCurrentBitmap answers while it is selected: a caller that
// wants to keep the picture detaches the handle from it before the DC goes (the panel window
// keeps its last frame that way), and the destructor then deletes nothing. CDC's text and
// visibility operations (TextOut, DrawText, PtVisible, ...) work on m_hDC, which is the
// memory DC here: text drawn through an FCMemDC lands in its bitmap.
#include <afxwin.h>

// A memory bitmap that a window keeps between its paints (FCMemDC's third argument): painting
// into it again while the size is unchanged spares a new bitmap of the whole area per paint.
class FCMemBitmap {
 public:
  FCMemBitmap() = default;
  FCMemBitmap(const FCMemBitmap&) = delete;
  FCMemBitmap& operator=(const FCMemBitmap&) = delete;

  // The kept bitmap when it has the size, else a new one compatible with the target (null when
  // none can be made); *fresh tells which.
  CBitmap* Prepare(CDC* target, CSize size, bool* fresh);

 private:
  CBitmap m_bitmap;
  CSize m_size;
};

class FCMemDC : public CDC {
 public:
  // A DC compatible with the target holding a compatible bitmap of the rectangle's size.
  FCMemDC(CDC* target, const RECT& rect);
  // The same over the kept bitmap, which is made black first when reused: what is drawn starts
  // from the same pixels as on a new bitmap. The bitmap stays the keeper's.
  FCMemDC(CDC* target, const RECT& rect, FCMemBitmap* kept);
  FCMemDC(const FCMemDC&) = delete;
  FCMemDC& operator=(const FCMemDC&) = delete;
  // Selects the former bitmap back when BlitBack has not, deletes the memory bitmap (unless it
  // was detached) and then the DC.
  ~FCMemDC() override;

  // Copies the whole bitmap to the target at the rectangle's top-left corner (SRCCOPY), then
  // forgets the target and selects the former bitmap back. Once only; later calls do nothing.
  void BlitBack();

 private:
  void RestoreBitmap();

  void SelectMemoryBitmap(CBitmap* bitmap);

  CBitmap m_bitmap;  // the DC's own bitmap, unless a kept one is used
  CRect m_rect;
  HGDIOBJ m_hOldBitmap;  // null once selected back
  CDC* m_pTarget;        // null once copied back
};
