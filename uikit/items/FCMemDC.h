#pragma once
// FCMemDC: an off-screen copy of a rectangle of a target DC. Whatever is drawn into it (with
// coordinates relative to the rectangle's top-left corner) reaches the target in one BitBlt,
// so a window that paints in layers never flickers. The memory bitmap is a CBitmap member,
// which is also the object that GetCurrentBitmap answers while it is selected: a caller that
// wants to keep the picture detaches the handle from it before the DC goes (the panel window
// keeps its last frame that way), and the destructor then deletes nothing. CDC's text and
// visibility operations (TextOut, DrawText, PtVisible, ...) work on m_hDC, which is the
// memory DC here: text drawn through an FCMemDC lands in its bitmap.
#include <GdiOwners.h>
#include <afxwin.h>

#include <optional>

// A memory bitmap that a window keeps between its paints (FCMemDC's third argument), with the
// memory DC it stays selected into: painting again while the size is unchanged spares a new
// bitmap of the whole area, a new DC and selecting the bitmap into it (under Wine, selecting a
// window-sized bitmap costs a quarter of a millisecond, more than a page of list rows). Each
// paint gets the DC in the state of a new one: the state saved right after the bitmap was
// selected is restored when the paint gives the DC back.
class FCMemBitmap {
 public:
  FCMemBitmap() = default;
  FCMemBitmap(const FCMemBitmap&) = delete;
  FCMemBitmap& operator=(const FCMemBitmap&) = delete;

  // The kept DC with a bitmap of the size selected: the kept bitmap when it has the size, else
  // a new one compatible with the target; *fresh tells which. Null when none can be made, or
  // while the DC is lent to a paint that has not given it back.
  HDC Lend(CDC* target, CSize size, bool* fresh);
  // Takes the DC back and puts it in the state of a new one again.
  void GiveBack();

 private:
  void Destroy();

  // Declared in this order, so the bitmap is selected out before the DC goes, and the DC goes
  // before the bitmap.
  CBitmap m_bitmap;
  imaging::MemoryDC m_dc;
  std::optional<imaging::SelectedObject> m_selection;  // the bitmap in the DC
  CSize m_size;
  int m_nSavedState = 0;
  bool m_bLent = false;
};

class FCMemDC : public CDC {
 public:
  // A DC compatible with the target holding a compatible bitmap of the rectangle's size.
  FCMemDC(CDC* target, const RECT& rect);
  // The same over the kept bitmap and DC, the bitmap made black first when reused: what is
  // drawn starts from the same pixels and DC state as on a new bitmap in a new DC. Both stay the
  // keeper's. While the keeper's DC is in use (a paint within a paint), a DC and bitmap of its
  // own, as above.
  FCMemDC(CDC* target, const RECT& rect, FCMemBitmap* kept);
  FCMemDC(const FCMemDC&) = delete;
  FCMemDC& operator=(const FCMemDC&) = delete;
  // Selects the former bitmap back when BlitBack has not, deletes the memory bitmap (unless it
  // was detached) and then the DC; a kept DC goes back to its keeper instead.
  ~FCMemDC() override;

  // Copies the whole bitmap to the target at the rectangle's top-left corner (SRCCOPY), then
  // forgets the target and selects the former bitmap back (a kept bitmap stays selected in
  // its keeper's DC). Once only; later calls do nothing.
  void BlitBack();

 private:
  // A DC and bitmap of its own.
  void CreateOwn(CDC* target);
  void RestoreBitmap();
  void SelectMemoryBitmap(CBitmap* bitmap);

  CBitmap m_bitmap;  // the DC's own bitmap, unless a kept one is used
  CRect m_rect;
  HGDIOBJ m_hOldBitmap;  // null once selected back
  CDC* m_pTarget;        // null once copied back
  FCMemBitmap* m_pKept;  // the keeper of the DC while it is lent
};
