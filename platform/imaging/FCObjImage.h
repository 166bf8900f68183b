// FCObjImage: the image object of the imaging kit. A device-independent bitmap held in memory
// as Windows lays one out (bottom-up rows, each padded to 4 bytes, blue-green-red byte order,
// a colour table for 8 bits per pixel and less), so that GDI draws it directly.
//
// Coordinates count from the top-left corner: GetBits(0, 0) is the first pixel of the top row,
// which is the last row in memory. Depths: 1, 4 and 8 bits per pixel with a colour table, 24
// and 32 (the fourth byte is the alpha channel). Operations that edit pixels need at least 8
// bits per pixel and refuse smaller depths.
#pragma once

#include <windows.h>

#include <cstddef>
#include <memory>

class FCSinglePixelProcessBase;

enum IMAGE_TYPE {
  IMG_UNKNOWN,
  IMG_BMP,
  IMG_TGA,
  IMG_PNG,
  IMG_JPG,
  IMG_GIF,
};

class FCObjImage {
 public:
  // The largest pixel buffer an image may hold; bigger images (a damaged header, usually) are
  // refused rather than allocated.
  static constexpr size_t kMaxPixelBytes = 256u << 20;
  // The largest file Load reads.
  static constexpr size_t kMaxFileBytes = 256u << 20;

  FCObjImage() = default;
  FCObjImage(const FCObjImage& other);
  FCObjImage(FCObjImage&& other) noexcept;
  FCObjImage& operator=(const FCObjImage& other);
  FCObjImage& operator=(FCObjImage&& other) noexcept;
  ~FCObjImage() = default;

  // A width x height image of `bpp` bits per pixel (1, 4, 8, 24 or 32), every byte zero; the
  // colour table of 1 to 8 bits per pixel is a grey ramp from black to white. False (and the
  // image unchanged) for other depths, sizes below 1 or above kMaxPixelBytes, or no memory.
  bool Create(int width, int height, int bpp);
  void Destroy();

  bool IsValidImage() const { return m_bits != nullptr; }
  int Width() const { return m_width; }
  int Height() const { return m_height; }
  int ColorBits() const { return m_bpp; }
  // Bytes from one row to the next.
  int GetPitch() const { return m_pitch; }
  bool IsInside(int x, int y) const { return x >= 0 && y >= 0 && x < m_width && y < m_height; }

  // The first byte of pixel (x, y) counted from the top (for 1 and 4 bits per pixel the byte
  // that holds it); null outside the image.
  BYTE* GetBits(int x, int y);
  const BYTE* GetBits(int x, int y) const;
  // The pixel rows as they lie in memory, the bottom row first.
  BYTE* GetMemoryBits() { return m_bits.get(); }
  const BYTE* GetMemoryBits() const { return m_bits.get(); }
  // The header with the colour table behind it, as GDI takes them.
  const BITMAPINFO* GetBitmapInfo() const { return reinterpret_cast<const BITMAPINFO*>(&m_info); }

  // Colour-table entries (8 bits per pixel and less; first + count within 2^bpp).
  bool GetColorTable(int first, int count, RGBQUAD* colors) const;
  bool SetColorTable(int first, int count, const RGBQUAD* colors);
  // The colour of pixel (x, y), the colour table looked up; alpha 255 below 32 bits per pixel.
  // Black outside the image.
  RGBQUAD GetPixelColor(int x, int y) const;

  // Decodes a file, the codec chosen by the extension in any letter case: .bmp and .dib, .tga,
  // .png, .jpg, .jpeg and .jpe, .gif. False for other names, unreadable files and files the
  // codec rejects; the image is then unchanged.
  bool Load(const wchar_t* path);
  // Decodes `size` bytes as a file of the given type.
  bool Load(const void* data, size_t size, IMAGE_TYPE type);
  static IMAGE_TYPE GetImageTypeFromName(const wchar_t* path);

  // Copies the rectangle (left, top inclusive; right, bottom exclusive), clipped to this image,
  // into `sub` with this image's depth and colour table. False, and `sub` unchanged, when the
  // clipped rectangle is empty or the depth is below 8.
  bool GetSubBlock(FCObjImage* sub, const RECT& block) const;
  // Copies `image` onto this one with its top-left corner at (x, y), pixel for pixel (no
  // blending), clipped to this image. Both images need the same depth of at least 8 bits.
  bool CoverBlock(const FCObjImage& image, int x, int y);
  // Resizes to width x height by pixel replication: column i takes source column
  // i * Width() / width, row j source row j * Height() / height.
  bool Stretch(int width, int height);
  // Becomes a width x height image of `tile`'s depth and colour table, filled by repeating
  // `tile` from the top-left corner, the last copies cut at the right and bottom edges.
  bool Tile(const FCObjImage& tile, int width, int height);
  // The alpha channel of a 32-bit image as an 8-bit image (grey colour table, index = alpha).
  bool GetAlphaChannel(FCObjImage* alpha) const;
  // Runs the process over every pixel (24 and 32 bits) or every colour-table entry (8 bits and
  // less).
  void SinglePixelProcessProc(FCSinglePixelProcessBase& process);

 private:
  struct DibInfo {
    BITMAPINFOHEADER header;
    RGBQUAD colors[256];
  };

  // Makes the buffer; zero-fills it when asked (the decoders and Stretch write every byte).
  bool Allocate(int width, int height, int bpp, bool zero);
  BYTE* Row(int y) { return m_bits.get() + static_cast<size_t>(m_height - 1 - y) * m_pitch; }
  const BYTE* Row(int y) const { return m_bits.get() + static_cast<size_t>(m_height - 1 - y) * m_pitch; }
  int ColorCount() const { return m_bpp <= 8 ? 1 << m_bpp : 0; }

  int m_width = 0;
  int m_height = 0;
  int m_bpp = 0;
  int m_pitch = 0;
  DibInfo m_info = {};
  std::unique_ptr<BYTE[]> m_bits;
};
