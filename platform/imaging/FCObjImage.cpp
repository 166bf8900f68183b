/*
 * Keeps a bitmap as one owned pixel buffer beside its header and colour table, and loads, copies,
 * cuts, tiles and resizes it. Load picks a decoder by type, after reading the file into memory
 * when it is given a path. Create, GetSubBlock, Stretch, Tile and GetAlphaChannel build their
 * result in a local image through Allocate and move it into place as the last step, so a failed
 * allocation leaves the target as it was, and source and target may be the same object. CoverBlock
 * and SinglePixelProcessProc edit the existing data in place instead.
 */
#include "FCObjImage.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <utility>
#include <vector>

#include "FCPixelProcess.h"
#include "ImageCodecs.h"
#include "afxfile.h"

namespace {

bool SupportedDepth(int bpp) { return bpp == 1 || bpp == 4 || bpp == 8 || bpp == 24 || bpp == 32; }

// The whole file, or false when it cannot be read or is larger than the kit takes.
bool ReadWholeFile(const wchar_t* path, std::vector<BYTE>* bytes) {
  CFile file;
  if (!file.Open(path, CFile::modeRead | CFile::shareDenyWrite | CFile::modeNoInherit)) return false;
  // Only file errors are handled here; a bad_alloc from the resize passes through to Load, which
  // turns it into false.
  try {
    const ULONGLONG length = file.GetLength();
    // Checked before the resize, so an oversized file costs no memory, and the narrowing casts
    // below cannot lose bits.
    if (length > FCObjImage::kMaxFileBytes) return false;
    bytes->resize(static_cast<size_t>(length));
    size_t done = 0;
    // One Read may deliver fewer bytes than asked for, so the loop goes on until the buffer is
    // full.
    while (done < bytes->size()) {
      const UINT read = file.Read(bytes->data() + done, static_cast<UINT>(bytes->size() - done));
      if (read == 0) return false;  // the file shrank under us
      done += read;
    }
  } catch (CFileException* error) {
    // MFC throws its exceptions as pointers; Delete releases the object.
    error->Delete();
    return false;
  }
  return true;
}

bool EndsWithNoCase(const wchar_t* text, size_t length, const wchar_t* suffix) {
  const size_t suffixLength = wcslen(suffix);
  // The length test comes first, because a name shorter than the suffix would put the pointer
  // before the start of the text.
  return length >= suffixLength && _wcsicmp(text + length - suffixLength, suffix) == 0;
}

}  // namespace

FCObjImage::FCObjImage(const FCObjImage& other)
    : m_width(other.m_width), m_height(other.m_height), m_bpp(other.m_bpp), m_pitch(other.m_pitch),
      m_info(other.m_info) {
  if (other.m_bits) {
    const size_t bytes = static_cast<size_t>(m_pitch) * m_height;
    // Unlike Allocate, a copy reports missing memory by throwing bad_alloc.
    m_bits.reset(new BYTE[bytes]);
    memcpy(m_bits.get(), other.m_bits.get(), bytes);
  }
}

FCObjImage::FCObjImage(FCObjImage&& other) noexcept
    : m_width(other.m_width), m_height(other.m_height), m_bpp(other.m_bpp), m_pitch(other.m_pitch),
      m_info(other.m_info), m_bits(std::move(other.m_bits)) {
  // The buffer has already moved; this clears the sizes too, so that the source does not report
  // dimensions without pixels.
  other.Destroy();
}

FCObjImage& FCObjImage::operator=(const FCObjImage& other) {
  // Copies into a temporary first and then moves, so if the copy throws, this image keeps its old
  // contents.
  if (this != &other) *this = FCObjImage(other);
  return *this;
}

FCObjImage& FCObjImage::operator=(FCObjImage&& other) noexcept {
  // Without this test a self-move would end in Destroy and lose the image.
  if (this != &other) {
    m_width = other.m_width;
    m_height = other.m_height;
    m_bpp = other.m_bpp;
    m_pitch = other.m_pitch;
    m_info = other.m_info;
    m_bits = std::move(other.m_bits);
    other.Destroy();
  }
  return *this;
}

bool FCObjImage::Allocate(int width, int height, int bpp, bool zero) {
  if (!SupportedDepth(bpp) || width < 1 || height < 1) return false;
  // Rounds the row up to whole 32-bit units: 5 pixels of 24 bits are 120 bits, (120 + 31) / 32 = 4
  // units, 16 bytes for 15 bytes of pixels. In 64 bits neither this nor the product with the
  // height overflows, even for the largest int sizes.
  const uint64_t pitch = (static_cast<uint64_t>(width) * bpp + 31) / 32 * 4;
  const uint64_t bytes = pitch * static_cast<uint64_t>(height);
  if (bytes > kMaxPixelBytes) return false;
  BYTE* bits = zero ? new (std::nothrow) BYTE[bytes]() : new (std::nothrow) BYTE[bytes];
  if (!bits) return false;
  // No member changes before this point, so each refusal above leaves the image intact.
  m_bits.reset(bits);
  m_width = width;
  m_height = height;
  m_bpp = bpp;
  m_pitch = static_cast<int>(pitch);
  m_info = {};
  BITMAPINFOHEADER& header = m_info.header;
  header.biSize = sizeof(BITMAPINFOHEADER);
  header.biWidth = width;
  header.biHeight = height;  // bottom-up
  header.biPlanes = 1;
  header.biBitCount = static_cast<WORD>(bpp);
  header.biCompression = BI_RGB;
  header.biSizeImage = static_cast<DWORD>(bytes);
  // ColorCount reads m_bpp, so the depth must be set by now. At 24 and 32 bits it is 0 and the
  // loop does not run; at 4 bits the 16 entries step by 255 / 15 = 17.
  const int colors = ColorCount();
  for (int i = 0; i < colors; ++i) {
    const BYTE grey = static_cast<BYTE>(i * 255 / (colors - 1));
    m_info.colors[i] = {grey, grey, grey, 0};
  }
  return true;
}

bool FCObjImage::Create(int width, int height, int bpp) {
  // Allocating in a fresh object keeps the old pixels until the new buffer exists, then the move
  // frees them.
  FCObjImage made;
  if (!made.Allocate(width, height, bpp, true)) return false;
  *this = std::move(made);
  return true;
}

void FCObjImage::Destroy() {
  m_bits.reset();
  m_width = m_height = m_bpp = m_pitch = 0;
  m_info = {};
}

BYTE* FCObjImage::GetBits(int x, int y) {
  // Shares the bounds check of the const overload; the cast back is valid because this object is
  // not const.
  return const_cast<BYTE*>(static_cast<const FCObjImage*>(this)->GetBits(x, y));
}

const BYTE* FCObjImage::GetBits(int x, int y) const {
  if (!IsValidImage() || !IsInside(x, y)) return nullptr;
  // Multiplies before dividing so that small depths find their byte: x = 10 at 1 bit per pixel
  // gives byte 1, at 4 bits byte 5.
  return Row(y) + static_cast<size_t>(x) * m_bpp / 8;
}

bool FCObjImage::GetColorTable(int first, int count, RGBQUAD* colors) const {
  // Subtracting first from the entry count avoids the overflow that first + count could have. With
  // no colour table only an empty range at 0 passes.
  if (first < 0 || count < 0 || count > ColorCount() - first) return false;
  std::copy_n(m_info.colors + first, count, colors);
  return true;
}

bool FCObjImage::SetColorTable(int first, int count, const RGBQUAD* colors) {
  if (first < 0 || count < 0 || count > ColorCount() - first) return false;
  std::copy_n(colors, count, m_info.colors + first);
  return true;
}

RGBQUAD FCObjImage::GetPixelColor(int x, int y) const {
  const BYTE* pixel = GetBits(x, y);
  if (!pixel) return {0, 0, 0, 0};
  switch (m_bpp) {
    case 32:
      return {pixel[0], pixel[1], pixel[2], pixel[3]};
    case 24:
      return {pixel[0], pixel[1], pixel[2], 255};
    default: {
      const int perByte = 8 / m_bpp;
      // The leftmost pixel lies in the highest bits: at 4 bits x = 0 shifts by 4 and x = 1 by 0;
      // at 1 bit x = 10 shifts by 7 - 2 = 5.
      const int shift = (perByte - 1 - x % perByte) * m_bpp;
      // A copy, so setting its alpha below does not alter the table.
      RGBQUAD color = m_info.colors[(*pixel >> shift) & ((1 << m_bpp) - 1)];
      color.rgbReserved = 255;
      return color;
    }
  }
}

// Judges by the end of the name alone; the file is neither opened nor checked.
IMAGE_TYPE FCObjImage::GetImageTypeFromName(const wchar_t* path) {
  if (!path) return IMG_UNKNOWN;
  const size_t length = wcslen(path);
  static const struct {
    const wchar_t* extension;
    IMAGE_TYPE type;
  } kTypes[] = {{L".bmp", IMG_BMP}, {L".dib", IMG_BMP},  {L".tga", IMG_TGA},  {L".png", IMG_PNG},
                {L".jpg", IMG_JPG}, {L".jpeg", IMG_JPG}, {L".jpe", IMG_JPG}, {L".gif", IMG_GIF}};
  for (const auto& entry : kTypes)
    if (EndsWithNoCase(path, length, entry.extension)) return entry.type;
  return IMG_UNKNOWN;
}

bool FCObjImage::Load(const wchar_t* path) {
  const IMAGE_TYPE type = GetImageTypeFromName(path);
  if (type == IMG_UNKNOWN) return false;
  std::vector<BYTE> bytes;
  try {
    if (!ReadWholeFile(path, &bytes)) return false;
  } catch (const std::bad_alloc&) {
    return false;
  }
  return Load(bytes.data(), bytes.size(), type);
}

bool FCObjImage::Load(const void* data, size_t size, IMAGE_TYPE type) {
  if (!data) return false;
  const BYTE* bytes = static_cast<const BYTE*>(data);
  try {
    switch (type) {
      case IMG_BMP:
        return imaging::DecodeBmp(bytes, size, this);
      case IMG_TGA:
        return imaging::DecodeTga(bytes, size, this);
      case IMG_PNG:
        return imaging::DecodePng(bytes, size, this);
      case IMG_JPG:
      case IMG_GIF:
        return imaging::DecodePicture(bytes, size, this);
      default:
        return false;
    }
  } catch (const std::bad_alloc&) {  // a file stating sizes the process cannot hold
    return false;
  }
}

bool FCObjImage::GetSubBlock(FCObjImage* sub, const RECT& block) const {
  if (!sub || !IsValidImage() || m_bpp < 8) return false;
  // Clips to the image: a block from -10 to 20 on an image 100 wide becomes columns 0 to 19.
  const int left = std::max<int>(block.left, 0), top = std::max<int>(block.top, 0);
  const int right = std::min<int>(block.right, m_width), bottom = std::min<int>(block.bottom, m_height);
  if (right <= left || bottom <= top) return false;
  FCObjImage made;
  if (!made.Allocate(right - left, bottom - top, m_bpp, true)) return false;
  std::copy_n(m_info.colors, 256, made.m_info.colors);
  // Counts pixel bytes only; the row padding stays zero from Allocate.
  const size_t rowBytes = static_cast<size_t>(made.m_width) * m_bpp / 8;
  for (int y = 0; y < made.m_height; ++y) memcpy(made.Row(y), GetBits(left, top + y), rowBytes);
  *sub = std::move(made);
  return true;
}

bool FCObjImage::CoverBlock(const FCObjImage& image, int x, int y) {
  if (!IsValidImage() || !image.IsValidImage() || m_bpp < 8 || image.m_bpp != m_bpp) return false;
  const int left = std::max(x, 0), top = std::max(y, 0);
  // Added in 64 bits, since x plus the width can exceed an int before the clipping brings it back
  // into range.
  const int right = static_cast<int>(std::min<int64_t>(static_cast<int64_t>(x) + image.m_width, m_width));
  const int bottom = static_cast<int>(std::min<int64_t>(static_cast<int64_t>(y) + image.m_height, m_height));
  if (right <= left || bottom <= top) return true;  // nothing of it lies on this image
  // Only the overlap is copied: with x = -3 the target starts at column 0 and the source at column
  // 3.
  const size_t rowBytes = static_cast<size_t>(right - left) * m_bpp / 8;
  // memmove: the two images may be one.
  for (int row = top; row < bottom; ++row)
    memmove(GetBits(left, row), image.GetBits(left - x, row - y), rowBytes);
  return true;
}

bool FCObjImage::Stretch(int width, int height) {
  if (!IsValidImage() || m_bpp < 8) return false;
  if (width == m_width && height == m_height) return true;
  FCObjImage made;
  if (!made.Allocate(width, height, m_bpp, false)) return false;
  std::copy_n(m_info.colors, 256, made.m_info.colors);
  const int bytesPerPixel = m_bpp / 8;
  std::vector<int> sourceOffset(width);
  // Looks up the byte offset of each source column once for all rows. Going from 2 to 4 columns
  // uses 0, 0, 1, 1; going from 5 to 2 uses 0 and 2. The product is formed in 64 bits because two
  // widths multiplied can overflow an int.
  for (int i = 0; i < width; ++i)
    sourceOffset[i] = static_cast<int>(static_cast<int64_t>(i) * m_width / width) * bytesPerPixel;
  const size_t padding = static_cast<size_t>(made.m_pitch) - static_cast<size_t>(width) * bytesPerPixel;
  int lastSource = -1;
  for (int j = 0; j < height; ++j) {
    const int source = static_cast<int>(static_cast<int64_t>(j) * m_height / height);
    BYTE* target = made.Row(j);
    if (source == lastSource) {  // the row above came from the same source row
      // Copies the full pitch, so the cleared padding comes along with the pixels.
      memcpy(target, made.Row(j - 1), made.m_pitch);
      continue;
    }
    lastSource = source;
    const BYTE* from = Row(source);
    switch (bytesPerPixel) {
      case 4: {
        uint32_t* out = reinterpret_cast<uint32_t*>(target);
        for (int i = 0; i < width; ++i) memcpy(out + i, from + sourceOffset[i], 4);
        break;
      }
      case 3:
        for (int i = 0; i < width; ++i) memcpy(target + i * 3, from + sourceOffset[i], 3);
        break;
      default:
        for (int i = 0; i < width; ++i) target[i] = from[sourceOffset[i]];
        break;
    }
    // The buffer was allocated without zeroing, so the padding has to be cleared here.
    memset(target + static_cast<size_t>(width) * bytesPerPixel, 0, padding);
  }
  *this = std::move(made);
  return true;
}

bool FCObjImage::Tile(const FCObjImage& tile, int width, int height) {
  if (!tile.IsValidImage() || tile.m_bpp < 8) return false;
  FCObjImage made;
  if (!made.Allocate(width, height, tile.m_bpp, true)) return false;
  std::copy_n(tile.m_info.colors, 256, made.m_info.colors);
  // Steps by whole tiles and leaves the cutting to CoverBlock: a tile 30 wide on a width of 100
  // lands at 0, 30, 60 and 90, the last one cut to 10 columns.
  for (int y = 0; y < height; y += tile.m_height)
    for (int x = 0; x < width; x += tile.m_width) made.CoverBlock(tile, x, y);
  *this = std::move(made);
  return true;
}

bool FCObjImage::GetAlphaChannel(FCObjImage* alpha) const {
  if (!alpha || !IsValidImage() || m_bpp != 32) return false;
  FCObjImage made;
  // The grey ramp Allocate makes for 256 entries maps index i to grey i, so alpha values serve
  // directly as indices.
  if (!made.Allocate(m_width, m_height, 8, true)) return false;
  for (int y = 0; y < m_height; ++y) {
    const BYTE* from = Row(y);
    BYTE* to = made.Row(y);
    for (int x = 0; x < m_width; ++x) to[x] = from[x * 4 + 3];
  }
  *alpha = std::move(made);
  return true;
}

void FCObjImage::SinglePixelProcessProc(FCSinglePixelProcessBase& process) {
  if (!IsValidImage()) return;
  if (m_bpp <= 8) {
    // Table entries begin with blue, green, red like the pixels, so the same process fits both.
    // Pixels sharing an index change together, and unused entries are processed as well.
    for (int i = 0; i < ColorCount(); ++i) process.ProcessPixel(reinterpret_cast<BYTE*>(&m_info.colors[i]));
    return;
  }
  const int bytesPerPixel = m_bpp / 8;
  for (int y = 0; y < m_height; ++y) {
    BYTE* pixel = Row(y);
    // The process gets only a pointer, without the depth; at 24 bits the byte after red is not
    // part of the pixel.
    for (int x = 0; x < m_width; ++x, pixel += bytesPerPixel) process.ProcessPixel(pixel);
  }
}
