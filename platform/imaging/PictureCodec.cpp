// JPEG and GIF files through the system's picture loader: OleLoadPicture reads the bytes from a
// stream and gives a bitmap, whose pixels are read back as a 24-bit image.
#include <windows.h>
#include <olectl.h>

#include <climits>
#include <cstring>
#include <memory>
#include <utility>

#include "FCObjImage.h"
#include "GdiOwners.h"
#include "ImageCodecs.h"

namespace imaging {
namespace {

struct ComRelease {
  void operator()(IUnknown* object) const { object->Release(); }
};
using StreamPtr = std::unique_ptr<IStream, ComRelease>;
using PicturePtr = std::unique_ptr<IPicture, ComRelease>;

// A stream over a copy of the bytes; the stream frees its memory.
StreamPtr MakeStream(const BYTE* data, size_t size) {
  HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, size);
  if (!memory) return nullptr;
  void* bytes = GlobalLock(memory);
  if (!bytes) {
    GlobalFree(memory);
    return nullptr;
  }
  memcpy(bytes, data, size);
  GlobalUnlock(memory);
  IStream* stream = nullptr;
  if (FAILED(CreateStreamOnHGlobal(memory, TRUE, &stream))) {
    GlobalFree(memory);
    return nullptr;
  }
  return StreamPtr(stream);
}

}  // namespace

bool DecodePicture(const BYTE* data, size_t size, FCObjImage* image) {
  if (size == 0 || size > LONG_MAX) return false;
  StreamPtr stream = MakeStream(data, size);
  if (!stream) return false;
  IPicture* loaded = nullptr;
  if (FAILED(OleLoadPicture(stream.get(), static_cast<LONG>(size), FALSE, IID_IPicture,
                            reinterpret_cast<void**>(&loaded))) ||
      !loaded)
    return false;
  PicturePtr picture(loaded);
  SHORT type = PICTYPE_UNINITIALIZED;
  OLE_HANDLE handle = 0;
  if (FAILED(picture->get_Type(&type)) || type != PICTYPE_BITMAP || FAILED(picture->get_Handle(&handle)))
    return false;
  HBITMAP bitmap = reinterpret_cast<HBITMAP>(static_cast<UINT_PTR>(handle));
  BITMAP shape = {};
  if (!GetObjectW(bitmap, sizeof(shape), &shape)) return false;
  FCObjImage made;
  const int height = shape.bmHeight < 0 ? -shape.bmHeight : shape.bmHeight;
  if (!made.Create(shape.bmWidth, height, 24)) return false;
  struct {
    BITMAPINFOHEADER header;
    RGBQUAD spare[3];  // GetDIBits may write masks behind the header
  } info = {made.GetBitmapInfo()->bmiHeader, {}};
  MemoryDC dc(CreateCompatibleDC(nullptr));
  if (!dc || GetDIBits(dc.get(), bitmap, 0, height, made.GetMemoryBits(),
                             reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS) != height)
    return false;
  *image = std::move(made);
  return true;
}

}  // namespace imaging
