// The codecs behind FCObjImage::Load. Each decodes a whole file held in memory into `image`,
// which it leaves as it found it on failure, and checks every count the file states (sizes,
// rows, colour tables, masks, runs) against the bytes it holds: a damaged file fails.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <cstring>

class FCObjImage;

namespace imaging {

bool DecodeBmp(const BYTE* data, size_t size, FCObjImage* image);
bool DecodeTga(const BYTE* data, size_t size, FCObjImage* image);
bool DecodePng(const BYTE* data, size_t size, FCObjImage* image);
// JPEG and GIF, through the system's picture loader (OleLoadPicture).
bool DecodePicture(const BYTE* data, size_t size, FCObjImage* image);

// Little-endian fields of a byte range, read only after the caller checked them with Has.
class ByteView {
 public:
  ByteView(const BYTE* data, size_t size) : m_data(data), m_size(size) {}
  size_t Size() const { return m_size; }
  const BYTE* At(size_t offset) const { return m_data + offset; }
  bool Has(size_t offset, size_t count) const { return offset <= m_size && count <= m_size - offset; }
  uint8_t U8(size_t offset) const { return m_data[offset]; }
  uint16_t U16(size_t offset) const { return static_cast<uint16_t>(m_data[offset] | m_data[offset + 1] << 8); }
  uint32_t U32(size_t offset) const {
    uint32_t value;
    memcpy(&value, m_data + offset, sizeof(value));
    return value;  // x86: little-endian already
  }
  int32_t S32(size_t offset) const { return static_cast<int32_t>(U32(offset)); }

 private:
  const BYTE* m_data;
  size_t m_size;
};

}  // namespace imaging
