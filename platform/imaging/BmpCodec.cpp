// BMP files: the OS/2 core header and the Windows headers of 40, 52, 56, 108 and 124 bytes;
// 1, 4 and 8 bits per pixel with a colour table (uncompressed, or RLE4 and RLE8), 16, 24 and 32
// bits uncompressed or with BI_BITFIELDS masks. 1 to 8 bits stay palette images; 16 bits become
// 24 (32 with an alpha mask); 32 bits keep their fourth byte as the alpha channel, which is how
// packaged skins carry alpha.
#include <windows.h>

#include <climits>
#include <utility>

#include "FCObjImage.h"
#include "ImageCodecs.h"

namespace imaging {
namespace {

constexpr uint16_t kBmpMagic = 0x4D42;  // "BM"
constexpr size_t kFileHeaderBytes = 14;
constexpr size_t kCoreHeaderBytes = 12;
constexpr size_t kInfoHeaderBytes = 40;
constexpr size_t kMasksInV2Header = 52;  // BITMAPV2INFOHEADER: colour masks inside the header
constexpr size_t kMasksInV3Header = 56;  // BITMAPV3INFOHEADER and later: the alpha mask too
constexpr uint32_t kAlphaBitfields = 6;  // BI_ALPHABITFIELDS
constexpr int kMaskRed = 0, kMaskGreen = 1, kMaskBlue = 2, kMaskAlpha = 3;

// RLE escape codes (a run length of 0 followed by one of these).
constexpr BYTE kRleEndOfLine = 0, kRleEndOfBitmap = 1, kRleDelta = 2;

struct BmpHeader {
  int width = 0;
  int height = 0;  // rows, positive
  bool topDown = false;
  int bpp = 0;
  uint32_t compression = BI_RGB;
  uint32_t masks[4] = {};
  size_t paletteOffset = 0;
  size_t paletteEntryBytes = 4;
  uint32_t paletteCount = 0;
  size_t bitsOffset = 0;
};

bool IsKnownInfoHeader(size_t bytes) {
  return bytes == kInfoHeaderBytes || bytes == kMasksInV2Header || bytes == kMasksInV3Header ||
         bytes == sizeof(BITMAPV4HEADER) || bytes == sizeof(BITMAPV5HEADER);
}

bool ValidDepthAndCompression(int bpp, uint32_t compression) {
  switch (compression) {
    case BI_RGB:
      return bpp == 1 || bpp == 4 || bpp == 8 || bpp == 16 || bpp == 24 || bpp == 32;
    case BI_RLE8:
      return bpp == 8;
    case BI_RLE4:
      return bpp == 4;
    case BI_BITFIELDS:
    case kAlphaBitfields:
      return bpp == 16 || bpp == 32;
    default:
      return false;
  }
}

bool ParseHeader(const ByteView& file, BmpHeader* h) {
  if (!file.Has(0, kFileHeaderBytes + 4) || file.U16(0) != kBmpMagic) return false;
  h->bitsOffset = file.U32(10);
  const size_t headerBytes = file.U32(kFileHeaderBytes);
  if (!file.Has(kFileHeaderBytes, headerBytes)) return false;
  const size_t at = kFileHeaderBytes;
  size_t afterHeader = kFileHeaderBytes + headerBytes;
  if (headerBytes == kCoreHeaderBytes) {
    h->width = file.U16(at + 4);
    h->height = file.U16(at + 6);
    h->bpp = file.U16(at + 10);
    h->paletteEntryBytes = 3;
    if (h->bpp != 1 && h->bpp != 4 && h->bpp != 8 && h->bpp != 24) return false;
  } else if (IsKnownInfoHeader(headerBytes)) {
    h->width = file.S32(at + 4);
    const int32_t height = file.S32(at + 8);
    if (height == INT_MIN) return false;
    h->topDown = height < 0;
    h->height = height < 0 ? -height : height;
    h->bpp = file.U16(at + 14);
    h->compression = file.U32(at + 16);
    h->paletteCount = file.U32(at + 32);
    if (!ValidDepthAndCompression(h->bpp, h->compression)) return false;
    if (h->compression == BI_BITFIELDS || h->compression == kAlphaBitfields) {
      // A 40-byte header is followed by the masks; larger ones hold them.
      const size_t maskCount = h->compression == kAlphaBitfields ? 4 : 3;
      const size_t masksAt = headerBytes == kInfoHeaderBytes ? afterHeader : at + 40;
      if (headerBytes == kInfoHeaderBytes) afterHeader += maskCount * 4;
      if (!file.Has(masksAt, maskCount * 4)) return false;
      for (size_t i = 0; i < maskCount; ++i) h->masks[i] = file.U32(masksAt + i * 4);
      if (headerBytes >= kMasksInV3Header) h->masks[kMaskAlpha] = file.U32(at + 52);
    }
    if ((h->compression == BI_RLE8 || h->compression == BI_RLE4) && h->topDown) return false;
  } else {
    return false;
  }
  if (h->width < 1 || h->height < 1) return false;
  h->paletteOffset = afterHeader;
  if (h->bpp <= 8) {
    const uint32_t full = 1u << h->bpp;
    if (h->paletteCount == 0) h->paletteCount = full;
    if (h->paletteCount > full) return false;
    if (!file.Has(h->paletteOffset, h->paletteCount * h->paletteEntryBytes)) return false;
  }
  return h->bitsOffset >= afterHeader && h->bitsOffset <= file.Size();
}

// One colour channel of a 16- or 32-bit pixel, by its mask, widened or narrowed to 8 bits.
class MaskChannel {
 public:
  // False for a mask whose bits are not one contiguous run.
  bool Set(uint32_t mask) {
    m_mask = mask;
    if (!mask) return true;
    while (!(mask & 1)) {
      mask >>= 1;
      ++m_shift;
    }
    while (mask & 1) {
      mask >>= 1;
      ++m_bits;
    }
    if (mask) return false;
    const uint32_t top = (1u << (m_bits < 8 ? m_bits : 8)) - 1;
    for (uint32_t v = 0; v <= top; ++v) m_scale[v] = static_cast<BYTE>(m_bits < 8 ? (v * 255 + top / 2) / top : v);
    return true;
  }
  bool Empty() const { return m_mask == 0; }
  BYTE Extract(uint32_t pixel) const {
    uint32_t v = (pixel & m_mask) >> m_shift;
    if (m_bits > 8) v >>= m_bits - 8;
    return m_scale[v];
  }

 private:
  uint32_t m_mask = 0;
  int m_shift = 0;
  int m_bits = 0;
  BYTE m_scale[256] = {};
};

// The masks of a 16- or 32-bit file: the stated ones, or the defaults of BI_RGB.
bool MakeChannels(const BmpHeader& h, MaskChannel channels[4]) {
  uint32_t masks[4];
  if (h.compression == BI_RGB) {
    const uint32_t rgb16[4] = {0x7C00, 0x03E0, 0x001F, 0};
    const uint32_t rgb32[4] = {0xFF0000, 0xFF00, 0xFF, 0xFF000000};
    memcpy(masks, h.bpp == 16 ? rgb16 : rgb32, sizeof(masks));
  } else {
    memcpy(masks, h.masks, sizeof(masks));
    const uint32_t limit = h.bpp == 16 ? 0xFFFFu : 0xFFFFFFFFu;
    if (!masks[kMaskRed] || !masks[kMaskGreen] || !masks[kMaskBlue]) return false;
    uint32_t seen = 0;
    for (uint32_t mask : masks) {
      if ((mask & seen) || (mask & ~limit)) return false;  // overlapping or outside the pixel
      seen |= mask;
    }
  }
  for (int i = 0; i < 4; ++i)
    if (!channels[i].Set(masks[i])) return false;
  return true;
}

// The byte layout the image already has (B, G, R, A in 32 bits): rows are copied as they are.
bool IsNativeLayout(const BmpHeader& h) {
  if (h.bpp != 32) return h.compression == BI_RGB && h.bpp != 16;
  if (h.compression == BI_RGB) return true;
  return h.masks[kMaskRed] == 0xFF0000 && h.masks[kMaskGreen] == 0xFF00 && h.masks[kMaskBlue] == 0xFF &&
         (h.masks[kMaskAlpha] == 0 || h.masks[kMaskAlpha] == 0xFF000000);
}

bool DecodeRows(const ByteView& file, const BmpHeader& h, FCObjImage* image) {
  const uint64_t pitch = (static_cast<uint64_t>(h.width) * h.bpp + 31) / 32 * 4;
  if (pitch * static_cast<uint64_t>(h.height) > file.Size() - h.bitsOffset) return false;
  MaskChannel channels[4];
  const bool native = IsNativeLayout(h);
  if (!native && !MakeChannels(h, channels)) return false;
  const bool alpha = !channels[kMaskAlpha].Empty();
  const int outBpp = h.bpp <= 8 || native ? h.bpp : (alpha || h.bpp == 32 ? 32 : 24);
  if (!image->Create(h.width, h.height, outBpp)) return false;
  const size_t rowBytes = (static_cast<size_t>(h.width) * h.bpp + 7) / 8;
  for (int row = 0; row < h.height; ++row) {
    const BYTE* from = file.At(h.bitsOffset + static_cast<size_t>(row * pitch));
    BYTE* to = image->GetBits(0, h.topDown ? row : h.height - 1 - row);
    if (native) {
      memcpy(to, from, rowBytes);
      continue;
    }
    const int outBytes = outBpp / 8;
    for (int x = 0; x < h.width; ++x, to += outBytes) {
      uint32_t pixel;
      if (h.bpp == 16) {
        pixel = static_cast<uint32_t>(from[x * 2] | from[x * 2 + 1] << 8);
      } else {
        memcpy(&pixel, from + x * 4, 4);
      }
      to[0] = channels[kMaskBlue].Extract(pixel);
      to[1] = channels[kMaskGreen].Extract(pixel);
      to[2] = channels[kMaskRed].Extract(pixel);
      if (outBytes == 4) to[3] = alpha ? channels[kMaskAlpha].Extract(pixel) : 255;
    }
  }
  return true;
}

void SetIndex(FCObjImage* image, int bpp, int x, int y, BYTE index) {
  BYTE* byte = image->GetBits(x, y);
  if (bpp == 8) {
    *byte = index;
  } else {
    const int shift = x % 2 ? 0 : 4;
    *byte = static_cast<BYTE>((*byte & ~(0x0F << shift)) | (index & 0x0F) << shift);
  }
}

// RLE8 and RLE4: runs and absolute blocks, every one checked against the row and the rows left;
// the data must end with the end-of-bitmap code.
bool DecodeRle(const ByteView& file, const BmpHeader& h, FCObjImage* image) {
  FCObjImage made;
  if (!made.Create(h.width, h.height, h.bpp)) return false;
  const bool four = h.bpp == 4;
  size_t at = h.bitsOffset;
  int x = 0, row = 0;  // row 0 is the bottom row
  for (;;) {
    if (!file.Has(at, 2)) return false;
    const BYTE count = file.U8(at), value = file.U8(at + 1);
    at += 2;
    if (count > 0) {  // a run of `count` pixels
      if (row >= h.height || count > h.width - x) return false;
      for (int i = 0; i < count; ++i, ++x) {
        const BYTE index = four ? (i % 2 ? value & 0x0F : value >> 4) : value;
        SetIndex(&made, h.bpp, x, h.height - 1 - row, index);
      }
    } else if (value == kRleEndOfLine) {
      x = 0;
      ++row;
    } else if (value == kRleEndOfBitmap) {
      break;
    } else if (value == kRleDelta) {
      if (!file.Has(at, 2)) return false;
      x += file.U8(at);
      row += file.U8(at + 1);
      at += 2;
      if (x > h.width || row > h.height) return false;
    } else {  // an absolute block of `value` pixels, padded to a 16-bit boundary
      const size_t bytes = four ? (value + 1u) / 2 : value;
      if (row >= h.height || value > h.width - x || !file.Has(at, bytes)) return false;
      for (int i = 0; i < value; ++i, ++x) {
        const BYTE packed = file.U8(at + (four ? i / 2 : i));
        const BYTE index = four ? (i % 2 ? packed & 0x0F : packed >> 4) : packed;
        SetIndex(&made, h.bpp, x, h.height - 1 - row, index);
      }
      at += bytes + (bytes & 1);
    }
  }
  *image = std::move(made);
  return true;
}

void CopyPalette(const ByteView& file, const BmpHeader& h, FCObjImage* image) {
  RGBQUAD colors[256] = {};
  for (uint32_t i = 0; i < h.paletteCount; ++i) {
    const BYTE* entry = file.At(h.paletteOffset + i * h.paletteEntryBytes);
    colors[i] = {entry[0], entry[1], entry[2], 0};
  }
  image->SetColorTable(0, 1 << h.bpp, colors);
}

}  // namespace

bool DecodeBmp(const BYTE* data, size_t size, FCObjImage* image) {
  const ByteView file(data, size);
  BmpHeader header;
  if (!ParseHeader(file, &header)) return false;
  FCObjImage made;
  const bool rle = header.compression == BI_RLE8 || header.compression == BI_RLE4;
  if (!(rle ? DecodeRle(file, header, &made) : DecodeRows(file, header, &made))) return false;
  if (header.bpp <= 8) CopyPalette(file, header, &made);
  *image = std::move(made);
  return true;
}

}  // namespace imaging
