// Owners of the GDI objects the kit makes for a moment: memory and screen device contexts, an
// object selected into a DC, and bitmaps.
#pragma once

#include <windows.h>

namespace imaging {

class MemoryDC {
 public:
  explicit MemoryDC(HDC compatibleWith) : m_dc(CreateCompatibleDC(compatibleWith)) {}
  ~MemoryDC() {
    if (m_dc) DeleteDC(m_dc);
  }
  MemoryDC(const MemoryDC&) = delete;
  MemoryDC& operator=(const MemoryDC&) = delete;
  HDC Get() const { return m_dc; }

 private:
  HDC m_dc;
};

class ScreenDC {
 public:
  ScreenDC() : m_dc(GetDC(nullptr)) {}
  ~ScreenDC() {
    if (m_dc) ReleaseDC(nullptr, m_dc);
  }
  ScreenDC(const ScreenDC&) = delete;
  ScreenDC& operator=(const ScreenDC&) = delete;
  HDC Get() const { return m_dc; }

 private:
  HDC m_dc;
};

// Selects an object into a DC and the previous one back when it goes.
class SelectedObject {
 public:
  SelectedObject(HDC dc, HGDIOBJ object) : m_dc(dc), m_previous(SelectObject(dc, object)) {}
  ~SelectedObject() {
    if (m_previous) SelectObject(m_dc, m_previous);
  }
  SelectedObject(const SelectedObject&) = delete;
  SelectedObject& operator=(const SelectedObject&) = delete;
  bool Selected() const { return m_previous != nullptr; }

 private:
  HDC m_dc;
  HGDIOBJ m_previous;
};

class BitmapOwner {
 public:
  explicit BitmapOwner(HBITMAP bitmap = nullptr) : m_bitmap(bitmap) {}
  ~BitmapOwner() {
    if (m_bitmap) DeleteObject(m_bitmap);
  }
  BitmapOwner(const BitmapOwner&) = delete;
  BitmapOwner& operator=(const BitmapOwner&) = delete;
  HBITMAP Get() const { return m_bitmap; }
  // Hands the bitmap to the caller.
  HBITMAP Release() {
    HBITMAP bitmap = m_bitmap;
    m_bitmap = nullptr;
    return bitmap;
  }

 private:
  HBITMAP m_bitmap;
};

}  // namespace imaging
