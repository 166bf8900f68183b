// Truevision TGA files, uncompressed and run-length encoded: colour-mapped (8-bit indices into a
// map of 15, 16, 24 or 32-bit entries), true colour (15 and 16 bits become 24; 24; 32 with its
// alpha) and grey (8 bits). The descriptor's origin bits say whether rows run from the bottom
// (the default) or the top, and columns from the left (the default) or the right.
#include <windows.h>

#include <utility>

#include "FCObjImage.h"
#include "ImageCodecs.h"

namespace imaging {
namespace {

constexpr size_t kHeaderBytes = 18;
enum TgaImageType : uint8_t {
  kColorMapped = 1,
  kTrueColor = 2,
  kGrey = 3,
  kRleColorMapped = 9,
  kRleTrueColor = 10,
  kRleGrey = 11,
};
constexpr uint8_t kRleFlag = 8;          // the image type's bit for run-length encoding
constexpr uint8_t kOriginRight = 0x10;   // descriptor: columns run from the right
constexpr uint8_t kOriginTop = 0x20;     // descriptor: rows run from the top
constexpr uint8_t kRunPacket = 0x80;     // RLE packet header: one pixel repeated

struct TgaHeader {
  uint8_t type = 0;
  int width = 0;
  int height = 0;
  int pixelBytes = 0;
  int pixelBits = 0;
  bool fromTop = false;
  bool fromRight = false;
  size_t mapOffset = 0;
  int mapFirst = 0;
  int mapLength = 0;
  int mapEntryBits = 0;
  size_t dataOffset = 0;
};

bool ParseHeader(const ByteView& file, TgaHeader* h) {
  if (!file.Has(0, kHeaderBytes)) return false;
  const uint8_t idLength = file.U8(0), mapType = file.U8(1);
  h->type = file.U8(2);
  h->mapFirst = file.U16(3);
  h->mapLength = file.U16(5);
  h->mapEntryBits = file.U8(7);
  h->width = file.U16(12);
  h->height = file.U16(14);
  h->pixelBits = file.U8(16);
  const uint8_t descriptor = file.U8(17);
  h->fromTop = descriptor & kOriginTop;
  h->fromRight = descriptor & kOriginRight;
  if (h->width < 1 || h->height < 1 || mapType > 1) return false;
  const uint8_t base = h->type & ~kRleFlag;
  switch (base) {
    case kColorMapped:
      if (mapType != 1 || h->pixelBits != 8) return false;
      break;
    case kTrueColor:
      if (h->pixelBits != 15 && h->pixelBits != 16 && h->pixelBits != 24 && h->pixelBits != 32) return false;
      break;
    case kGrey:
      if (h->pixelBits != 8) return false;
      break;
    default:
      return false;
  }
  if ((h->type & kRleFlag) && h->type != kRleColorMapped && h->type != kRleTrueColor && h->type != kRleGrey)
    return false;
  h->pixelBytes = (h->pixelBits + 7) / 8;
  h->mapOffset = kHeaderBytes + idLength;
  size_t mapBytes = 0;
  if (mapType == 1) {
    const int bits = h->mapEntryBits;
    if (bits != 15 && bits != 16 && bits != 24 && bits != 32) return false;
    if (base == kColorMapped && h->mapFirst + h->mapLength > 256) return false;
    mapBytes = static_cast<size_t>(h->mapLength) * ((bits + 7) / 8);
  }
  if (!file.Has(h->mapOffset, mapBytes)) return false;
  h->dataOffset = h->mapOffset + mapBytes;
  return true;
}

// A 15- or 16-bit pixel (x RRRRR GGGGG BBBBB, little-endian) in blue-green-red order.
void Expand555(const BYTE* from, BYTE* to) {
  const unsigned value = from[0] | from[1] << 8;
  const auto widen = [](unsigned five) { return static_cast<BYTE>(five << 3 | five >> 2); };
  to[0] = widen(value & 0x1F);
  to[1] = widen(value >> 5 & 0x1F);
  to[2] = widen(value >> 10 & 0x1F);
}

void SetColorMap(const ByteView& file, const TgaHeader& h, FCObjImage* image) {
  RGBQUAD colors[256] = {};
  const int entryBytes = (h.mapEntryBits + 7) / 8;
  for (int i = 0; i < h.mapLength; ++i) {
    const BYTE* entry = file.At(h.mapOffset + static_cast<size_t>(i) * entryBytes);
    BYTE* color = reinterpret_cast<BYTE*>(&colors[h.mapFirst + i]);
    if (entryBytes == 2) {
      Expand555(entry, color);
    } else {
      color[0] = entry[0];
      color[1] = entry[1];
      color[2] = entry[2];
    }
  }
  image->SetColorTable(0, 256, colors);
}

// Writes the file's pixels, in file order, into their places in the image.
class PixelPlacer {
 public:
  PixelPlacer(const TgaHeader& h, FCObjImage* image) : m_h(h), m_image(image), m_outBytes(image->ColorBits() / 8) {}

  void Put(const BYTE* pixel) {
    const int x = m_h.fromRight ? m_h.width - 1 - m_x : m_x;
    const int y = m_h.fromTop ? m_row : m_h.height - 1 - m_row;
    BYTE* to = m_image->GetBits(x, y);
    if (m_h.pixelBytes == 2) {
      Expand555(pixel, to);
    } else {
      memcpy(to, pixel, m_outBytes);
    }
    if (++m_x == m_h.width) {
      m_x = 0;
      ++m_row;
    }
  }

 private:
  const TgaHeader& m_h;
  FCObjImage* m_image;
  int m_outBytes;
  int m_x = 0;
  int m_row = 0;
};

bool ReadRaw(const ByteView& file, const TgaHeader& h, PixelPlacer* placer) {
  const uint64_t count = static_cast<uint64_t>(h.width) * h.height;
  if (count * h.pixelBytes > file.Size() - h.dataOffset) return false;
  const BYTE* pixel = file.At(h.dataOffset);
  for (uint64_t i = 0; i < count; ++i, pixel += h.pixelBytes) placer->Put(pixel);
  return true;
}

// Packets may run on from one row into the next, never past the last pixel.
bool ReadRle(const ByteView& file, const TgaHeader& h, PixelPlacer* placer) {
  uint64_t left = static_cast<uint64_t>(h.width) * h.height;
  size_t at = h.dataOffset;
  while (left > 0) {
    if (!file.Has(at, 1)) return false;
    const uint8_t packet = file.U8(at++);
    const unsigned count = (packet & ~kRunPacket) + 1u;
    if (count > left) return false;
    if (packet & kRunPacket) {
      if (!file.Has(at, h.pixelBytes)) return false;
      for (unsigned i = 0; i < count; ++i) placer->Put(file.At(at));
      at += h.pixelBytes;
    } else {
      if (!file.Has(at, static_cast<size_t>(count) * h.pixelBytes)) return false;
      for (unsigned i = 0; i < count; ++i, at += h.pixelBytes) placer->Put(file.At(at));
    }
    left -= count;
  }
  return true;
}

}  // namespace

bool DecodeTga(const BYTE* data, size_t size, FCObjImage* image) {
  const ByteView file(data, size);
  TgaHeader header;
  if (!ParseHeader(file, &header)) return false;
  const uint8_t base = header.type & ~kRleFlag;
  const int outBpp = base == kTrueColor ? (header.pixelBytes == 4 ? 32 : 24) : 8;
  FCObjImage made;
  if (!made.Create(header.width, header.height, outBpp)) return false;
  if (base == kColorMapped) SetColorMap(file, header, &made);  // grey images keep the grey ramp
  PixelPlacer placer(header, &made);
  if (!(header.type & kRleFlag ? ReadRle(file, header, &placer) : ReadRaw(file, header, &placer))) return false;
  *image = std::move(made);
  return true;
}

}  // namespace imaging
