// Owners of the GDI objects the kit makes for a moment: memory and screen device contexts, an
// object selected into a DC, and bitmaps.
#pragma once

#include <windows.h>

#include <memory>
#include <type_traits>

namespace imaging {

struct DeleteMemoryDC {
  void operator()(HDC dc) const { DeleteDC(dc); }
};
struct ReleaseScreenDC {
  void operator()(HDC dc) const { ReleaseDC(nullptr, dc); }
};
struct DeleteGdiObject {
  void operator()(HGDIOBJ object) const { DeleteObject(object); }
};

// MemoryDC(CreateCompatibleDC(...)), ScreenDC(GetDC(nullptr)), BitmapOwner(CreateDIBSection(...)).
using MemoryDC = std::unique_ptr<std::remove_pointer_t<HDC>, DeleteMemoryDC>;
using ScreenDC = std::unique_ptr<std::remove_pointer_t<HDC>, ReleaseScreenDC>;
using BitmapOwner = std::unique_ptr<std::remove_pointer_t<HBITMAP>, DeleteGdiObject>;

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

}  // namespace imaging
