// PNG files through libpng: every colour type and depth becomes 8 bits per channel in
// blue-green-red order; 32 bits per pixel when the file has an alpha channel or a tRNS chunk,
// else 24. No gamma correction: the pixels come out as stored.
//
// libpng reports errors by longjmp to the point its jump buffer was set. The two functions that
// set it hold no object with a destructor, so the jump skips no C++ clean-up; everything that
// owns memory lives in their caller.
#include <png.h>

#include <csetjmp>
#include <cstring>
#include <utility>
#include <vector>

#include "FCObjImage.h"
#include "ImageCodecs.h"

namespace imaging {
namespace {

// Beyond these libpng refuses the file before allocating anything for it.
constexpr png_uint_32 kMaxSide = 65536;

struct MemorySource {
  const BYTE* data;
  size_t size;
  size_t at;
};

void ReadFromMemory(png_structp png, png_bytep out, size_t count) {
  MemorySource* source = static_cast<MemorySource*>(png_get_io_ptr(png));
  if (count > source->size - source->at) png_error(png, "truncated");
  memcpy(out, source->data + source->at, count);
  source->at += count;
}

void OnError(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void OnWarning(png_structp, png_const_charp) {}

class PngReadStruct {
 public:
  PngReadStruct() {
    m_png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, OnError, OnWarning);
    if (m_png) m_info = png_create_info_struct(m_png);
  }
  ~PngReadStruct() {
    if (m_png) png_destroy_read_struct(&m_png, m_info ? &m_info : nullptr, nullptr);
  }
  PngReadStruct(const PngReadStruct&) = delete;
  PngReadStruct& operator=(const PngReadStruct&) = delete;

  bool Valid() const { return m_png && m_info; }
  png_structp Png() const { return m_png; }
  png_infop Info() const { return m_info; }

 private:
  png_structp m_png = nullptr;
  png_infop m_info = nullptr;
};

struct PngShape {
  png_uint_32 width;
  png_uint_32 height;
  int channels;
};

// Reads the header and sets up the transformations to 8-bit BGR or BGRA.
bool ReadHeader(png_structp png, png_infop info, PngShape* shape) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_read_info(png, info);
  png_uint_32 width, height;
  int bitDepth, colorType;
  png_get_IHDR(png, info, &width, &height, &bitDepth, &colorType, nullptr, nullptr, nullptr);
  if (bitDepth == 16) png_set_scale_16(png);
  if (colorType == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
  if (colorType == PNG_COLOR_TYPE_GRAY && bitDepth < 8) png_set_expand_gray_1_2_4_to_8(png);
  if (png_get_valid(png, info, PNG_INFO_tRNS)) png_set_tRNS_to_alpha(png);
  if (colorType == PNG_COLOR_TYPE_GRAY || colorType == PNG_COLOR_TYPE_GRAY_ALPHA) png_set_gray_to_rgb(png);
  png_set_bgr(png);
  png_set_interlace_handling(png);
  png_read_update_info(png, info);
  shape->width = width;
  shape->height = height;
  shape->channels = png_get_channels(png, info);
  return true;
}

bool ReadPixels(png_structp png, png_infop info, png_bytepp rows) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_read_image(png, rows);
  png_read_end(png, nullptr);
  return true;
}

}  // namespace

bool DecodePng(const BYTE* data, size_t size, FCObjImage* image) {
  PngReadStruct reader;
  if (!reader.Valid()) return false;
  MemorySource source = {data, size, 0};
  png_set_read_fn(reader.Png(), &source, ReadFromMemory);
  png_set_user_limits(reader.Png(), kMaxSide, kMaxSide);
  PngShape shape;
  if (!ReadHeader(reader.Png(), reader.Info(), &shape)) return false;
  if (shape.channels != 3 && shape.channels != 4) return false;
  FCObjImage made;
  if (!made.Create(static_cast<int>(shape.width), static_cast<int>(shape.height), shape.channels * 8)) return false;
  std::vector<png_bytep> rows(shape.height);
  for (png_uint_32 y = 0; y < shape.height; ++y) rows[y] = made.GetBits(0, static_cast<int>(y));
  if (!ReadPixels(reader.Png(), reader.Info(), rows.data())) return false;
  *image = std::move(made);
  return true;
}

}  // namespace imaging
