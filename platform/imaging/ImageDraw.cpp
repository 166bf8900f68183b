#include "ImageDraw.h"

#include <algorithm>
#include <mutex>
#include <utility>
#include <vector>

#include "FCObjImage.h"
#include "GdiOwners.h"

namespace {

constexpr int kMaxOpacity = 100;

bool Drawable(const FCObjImage& image, HDC dc, int left, int top, int right, int bottom) {
  return image.IsValidImage() && dc && right > left && bottom > top;
}

// c * a / 255, rounded.
BYTE Premultiply(BYTE c, BYTE a) {
  const unsigned product = c * a + 128u;
  return static_cast<BYTE>((product + (product >> 8)) >> 8);
}

// Where AlphaDrawImage puts its copy of the image: a 32-bit DIB section of the image's size kept
// selected into a memory DC, made again only when an image of another size comes. A list draws
// the same small glyphs on every row; a section and a DC made and deleted for each of them cost
// more than the blend itself. One per process, behind a lock (drawing is a UI-thread matter, the
// lock only keeps two threads from sharing the copy).
class BlendSource {
 public:
  BlendSource() = default;
  BlendSource(const BlendSource&) = delete;
  BlendSource& operator=(const BlendSource&) = delete;
  ~BlendSource() { Release(); }

  // The DC holding a section of the size, or null; `bits` its pixels, rows from the top.
  HDC Prepare(HDC compatible, int width, int height, BYTE** bits) {
    if (!m_dc || width != m_width || height != m_height) {
      Release();
      BITMAPINFO info = {};
      info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
      info.bmiHeader.biWidth = width;
      info.bmiHeader.biHeight = -height;  // top-down
      info.bmiHeader.biPlanes = 1;
      info.bmiHeader.biBitCount = 32;
      info.bmiHeader.biCompression = BI_RGB;
      void* memory = nullptr;
      imaging::BitmapOwner section(CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &memory, nullptr, 0));
      imaging::MemoryDC dc(CreateCompatibleDC(compatible));
      if (!section || !dc) return nullptr;
      m_previous = SelectObject(dc.get(), section.get());
      if (!m_previous) return nullptr;
      m_section = std::move(section);
      m_dc = std::move(dc);
      m_bits = static_cast<BYTE*>(memory);
      m_width = width;
      m_height = height;
    }
    GdiFlush();  // drawing queued on the section is done before its pixels are written
    *bits = m_bits;
    return m_dc.get();
  }

  std::mutex& Lock() { return m_lock; }

 private:
  void Release() {
    if (m_dc && m_previous) SelectObject(m_dc.get(), m_previous);
    m_dc.reset();
    m_section.reset();
    m_previous = nullptr;
    m_bits = nullptr;
    m_width = m_height = 0;
  }

  std::mutex m_lock;
  imaging::MemoryDC m_dc;
  imaging::BitmapOwner m_section;
  HGDIOBJ m_previous = nullptr;
  BYTE* m_bits = nullptr;
  int m_width = 0, m_height = 0;
};

BlendSource& TheBlendSource() {
  static BlendSource source;
  return source;
}

// The image with its alpha scaled by the opacity and its colours premultiplied by that alpha,
// as AlphaBlend takes them, into `out` (32 bits per pixel, rows from the top); images without
// alpha count as opaque. The opacity goes into the copy rather than into AlphaBlend's constant
// alpha: one rounding fewer keeps every channel within 1 of exact source-over.
void CopyPremultiplied(const FCObjImage& image, int opacity, BYTE* out) {
  const int width = image.Width(), height = image.Height();
  BYTE scaled[256];  // alpha * opacity / 100, rounded
  for (int a = 0; a < 256; ++a) scaled[a] = static_cast<BYTE>((a * opacity + kMaxOpacity / 2) / kMaxOpacity);
  for (int y = 0; y < height; ++y) {
    if (image.ColorBits() == 32) {
      const BYTE* in = image.GetBits(0, y);
      for (int x = 0; x < width; ++x, in += 4, out += 4) {
        const BYTE a = scaled[in[3]];
        out[0] = Premultiply(in[0], a);
        out[1] = Premultiply(in[1], a);
        out[2] = Premultiply(in[2], a);
        out[3] = a;
      }
    } else {
      for (int x = 0; x < width; ++x, out += 4) {
        const RGBQUAD color = image.GetPixelColor(x, y);
        const BYTE a = scaled[255];
        out[0] = Premultiply(color.rgbBlue, a);
        out[1] = Premultiply(color.rgbGreen, a);
        out[2] = Premultiply(color.rgbRed, a);
        out[3] = a;
      }
    }
  }
}

// HALFTONE averages the source pixels that fall into each destination block. Along an axis that
// the stretch keeps 1:1, or whose source is a single pixel, there is nothing to average and a
// plain copy gives the same pixels; Wine's halftone path costs about 10 ms for a one-pixel band
// stretched to 468 x 40 (a skin's usual header), the copy 20 us.
int StretchModeFor(const FCObjImage& image, int width, int height) {
  const auto averages = [](int source, int destination) { return source != 1 && source != destination; };
  return averages(image.Width(), width) || averages(image.Height(), height) ? HALFTONE : COLORONCOLOR;
}

using Runs = std::vector<std::pair<int, int>>;

// The runs [begin, end) of pixels with alpha in row y.
void AlphaRuns(const FCObjImage& image, int y, Runs* runs) {
  runs->clear();
  const BYTE* pixel = image.GetBits(0, y);
  const int width = image.Width();
  for (int x = 0; x < width;) {
    while (x < width && pixel[x * 4 + 3] == 0) ++x;
    const int begin = x;
    while (x < width && pixel[x * 4 + 3] != 0) ++x;
    if (x > begin) runs->emplace_back(begin, x);
  }
}

}  // namespace

void DrawImage(const FCObjImage& image, HDC dc, int left, int top, int right, int bottom) {
  if (!Drawable(image, dc, left, top, right, bottom)) return;
  const int oldMode = SetStretchBltMode(dc, StretchModeFor(image, right - left, bottom - top));
  POINT oldOrigin = {};
  SetBrushOrgEx(dc, 0, 0, &oldOrigin);  // HALFTONE wants the brush origin set after it
  StretchDIBits(dc, left, top, right - left, bottom - top, 0, 0, image.Width(), image.Height(),
                image.GetMemoryBits(), image.GetBitmapInfo(), DIB_RGB_COLORS, SRCCOPY);
  SetBrushOrgEx(dc, oldOrigin.x, oldOrigin.y, nullptr);
  if (oldMode) SetStretchBltMode(dc, oldMode);
}

void DrawImageAt(const FCObjImage& image, HDC dc, int x, int y) {
  DrawImage(image, dc, x, y, x + image.Width(), y + image.Height());
}

void DrawImageBlendedOrCopied(const FCObjImage& image, HDC dc, const RECT& rect) {
  if (image.ColorBits() == 32)
    AlphaDrawImage(image, dc, rect.left, rect.top, rect.right, rect.bottom, kMaxOpacity);
  else
    DrawImage(image, dc, rect.left, rect.top, rect.right, rect.bottom);
}

void AlphaDrawImage(const FCObjImage& image, HDC dc, int left, int top, int right, int bottom, int opacity) {
  opacity = std::clamp(opacity, 0, kMaxOpacity);
  if (!Drawable(image, dc, left, top, right, bottom) || opacity == 0) return;
  BlendSource& blendSource = TheBlendSource();
  std::lock_guard<std::mutex> hold(blendSource.Lock());
  BYTE* bits = nullptr;
  const HDC source = blendSource.Prepare(dc, image.Width(), image.Height(), &bits);
  if (!source) return;
  CopyPremultiplied(image, opacity, bits);
  const BLENDFUNCTION blend = {AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
  AlphaBlend(dc, left, top, right - left, bottom - top, source, 0, 0, image.Width(), image.Height(), blend);
}

HBITMAP CreateDDBFromImage(const FCObjImage& image) {
  if (!image.IsValidImage()) return nullptr;
  imaging::ScreenDC screen(GetDC(nullptr));
  if (!screen) return nullptr;
  imaging::BitmapOwner bitmap(CreateCompatibleBitmap(screen.get(), image.Width(), image.Height()));
  if (!bitmap || SetDIBits(screen.get(), bitmap.get(), 0, image.Height(), image.GetMemoryBits(),
                           image.GetBitmapInfo(), DIB_RGB_COLORS) != image.Height())
    return nullptr;
  return bitmap.release();
}

HRGN CreateRegionFromAlpha(const FCObjImage& image) {
  if (!image.IsValidImage() || image.ColorBits() != 32) return nullptr;
  // One rectangle per run; a row whose runs equal the row's above extends that band downwards.
  std::vector<RECT> rects;
  RECT bound = {image.Width(), image.Height(), 0, 0};
  Runs runs, above;
  size_t band = 0;
  for (int y = 0; y < image.Height(); ++y) {
    AlphaRuns(image, y, &runs);
    if (!runs.empty() && runs == above) {
      for (size_t i = band; i < rects.size(); ++i) rects[i].bottom = y + 1;
    } else {
      band = rects.size();
      for (const auto& run : runs) rects.push_back({run.first, y, run.second, y + 1});
    }
    if (!runs.empty()) {
      bound.left = std::min<LONG>(bound.left, runs.front().first);
      bound.right = std::max<LONG>(bound.right, runs.back().second);
      bound.top = std::min<LONG>(bound.top, y);
      bound.bottom = y + 1;
    }
    above.swap(runs);
  }
  if (rects.empty()) return CreateRectRgn(0, 0, 0, 0);
  const DWORD rectBytes = static_cast<DWORD>(rects.size() * sizeof(RECT));
  std::vector<BYTE> data(sizeof(RGNDATAHEADER) + rectBytes);
  RGNDATAHEADER header = {sizeof(RGNDATAHEADER), RDH_RECTANGLES, static_cast<DWORD>(rects.size()), rectBytes, bound};
  memcpy(data.data(), &header, sizeof(header));
  memcpy(data.data() + sizeof(header), rects.data(), rectBytes);
  return ExtCreateRegion(nullptr, static_cast<DWORD>(data.size()), reinterpret_cast<const RGNDATA*>(data.data()));
}
