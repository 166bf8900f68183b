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

class FCMemDC : public CDC {
 public:
  // A DC compatible with the target holding a compatible bitmap of the rectangle's size.
  FCMemDC(CDC* target, const RECT& rect);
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

  CBitmap m_bitmap;
  CRect m_rect;
  HGDIOBJ m_hOldBitmap;  // null once selected back
  CDC* m_pTarget;        // null once copied back
};
