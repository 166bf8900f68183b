/*
 * Turns picture bytes into OLE pictures and keeps what the window shows in an off-screen bitmap,
 * which painting only copies. Loading clears the old picture, then takes the still path or the
 * frame path; both need an existing window, since the bitmaps are made to match it. For an
 * animation a worker thread only keeps time: it waits, posts the next frame's index, and waits
 * again until the window's thread signals that it has handled it. The worker reads the frame list
 * without a lock, so it must be stopped before that list changes.
 */
#include "PictureEx.h"

#include <climits>

namespace {

const int kHimetricPerInch = 2540;
// The canvas under the picture: what a frame's transparent pixels and "restore to background"
// show.
const int kCanvasColour = COLOR_MENU;

UINT g_nextFrameMessage = RegisterWindowMessageW(L"ZynPictureExNextFrame");

// A picture from the bytes of a memory block; the stream does not own the block.
IPicture* LoadPicture(HGLOBAL block, DWORD size) {
  IStream* stream = nullptr;
  if (FAILED(CreateStreamOnHGlobal(block, FALSE, &stream)) || !stream) return nullptr;
  IPicture* picture = nullptr;
  if (FAILED(OleLoadPicture(stream, static_cast<LONG>(size), FALSE, IID_IPicture,
                            reinterpret_cast<void**>(&picture))))
    picture = nullptr;
  stream->Release();
  return picture;
}

// A picture from bytes copied into a block that the stream owns and frees.
IPicture* LoadPictureCopy(const std::vector<BYTE>& bytes) {
  if (bytes.empty() || bytes.size() > LONG_MAX) return nullptr;
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, bytes.size());
  if (!block) return nullptr;
  if (void* target = GlobalLock(block)) {
    memcpy(target, bytes.data(), bytes.size());
    GlobalUnlock(block);
  }
  IStream* stream = nullptr;
  // TRUE hands the block to the stream, whose release frees it. Until the stream exists the block
  // is still this function's to free.
  if (FAILED(CreateStreamOnHGlobal(block, TRUE, &stream)) || !stream) {
    GlobalFree(block);
    return nullptr;
  }
  IPicture* picture = nullptr;
  if (FAILED(OleLoadPicture(stream, static_cast<LONG>(bytes.size()), FALSE, IID_IPicture,
                            reinterpret_cast<void**>(&picture))))
    picture = nullptr;
  stream->Release();
  return picture;
}

// Draws the whole picture into (x, y, width, height).
void Render(IPicture* picture, HDC dc, int x, int y, int width, int height) {
  OLE_XSIZE_HIMETRIC himetricWidth = 0;
  OLE_YSIZE_HIMETRIC himetricHeight = 0;
  picture->get_Width(&himetricWidth);
  picture->get_Height(&himetricHeight);
  // OLE measures a picture from its bottom edge upwards, so the source starts at the full height
  // and runs by a negative height; with plain 0 and height the picture would come out upside down.
  picture->Render(dc, x, y, width, height, 0, himetricHeight, himetricWidth, -himetricHeight, nullptr);
}

// Locks a memory block while it lives.
class LockedBlock {
 public:
  explicit LockedBlock(HGLOBAL block) : m_block(block), m_data(static_cast<const BYTE*>(GlobalLock(block))) {}
  ~LockedBlock() { Unlock(); }
  LockedBlock(const LockedBlock&) = delete;
  LockedBlock& operator=(const LockedBlock&) = delete;
  const BYTE* Data() const { return m_data; }
  // May be called early and again by the destructor; the cleared pointer makes the second call do
  // nothing.
  void Unlock() {
    if (m_data) GlobalUnlock(m_block);
    m_data = nullptr;
  }

 private:
  HGLOBAL m_block;
  const BYTE* m_data;
};

}  // namespace

BEGIN_MESSAGE_MAP(CPictureEx, CStatic)
  ON_WM_PAINT()
  ON_WM_DESTROY()
  ON_REGISTERED_MESSAGE(g_nextFrameMessage, OnNextFrame)
END_MESSAGE_MAP()

CPictureEx::CPictureEx()
    : m_PictureSize{0, 0},
      m_clrBackground(RGB(255, 255, 255)),
      m_nDataSize(0),
      m_nGlobalTableSize(0),
      m_bIsGif(FALSE),
      m_bPlaying(FALSE),
      m_bExitThread(FALSE),
      m_bInitialized(FALSE),
      m_hMemDC(nullptr),
      m_hBitmap(nullptr),
      m_hOldBitmap(nullptr),
      m_hExitEvent(CreateEventW(nullptr, TRUE, FALSE, nullptr)),
      m_hFrameShown(CreateEventW(nullptr, FALSE, FALSE, nullptr)),
      m_pPicture(nullptr),
      m_nCurrentFrame(-1),
      m_hSavedDC(nullptr),
      m_hSavedBitmap(nullptr),
      m_hSavedOldBitmap(nullptr) {}

CPictureEx::~CPictureEx() { UnLoad(); }

BOOL CPictureEx::Load(LPCWSTR path) {
  const ZynKernelHandle file(
      CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  LARGE_INTEGER size = {};
  // OleLoadPicture takes the length as a LONG, hence the upper limit; an empty file is refused as
  // well.
  if (!file || !GetFileSizeEx(file.Get(), &size) || size.QuadPart <= 0 || size.QuadPart > LONG_MAX) return FALSE;
  const DWORD bytes = static_cast<DWORD>(size.QuadPart);
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, bytes);
  if (!block) return FALSE;
  BOOL read = FALSE;
  if (void* target = GlobalLock(block)) {
    DWORD got = 0;
    read = ReadFile(file.Get(), target, bytes, &got, nullptr) && got == bytes;
    GlobalUnlock(block);
  }
  const BOOL loaded = read && LoadFromMemory(block, bytes);
  GlobalFree(block);
  return loaded;
}

BOOL CPictureEx::LoadFromMemory(HGLOBAL block, DWORD size) {
  UnLoad();
  // The block may be larger than `size`, because GlobalAlloc can round up, but never smaller.
  if (!block || size == 0 || size > GlobalSize(block) || size > LONG_MAX) return FALSE;
  LockedBlock data(block);
  if (!data.Data()) return FALSE;
  m_nDataSize = size;
  if (!CGifReader::StartsWithGif(data.Data(), size)) {
    data.Unlock();
    return LoadStill(block, TRUE);
  }
  m_bIsGif = TRUE;
  const CGifReader reader(data.Data(), size);
  if (!reader.IsValid()) return FALSE;
  m_nGlobalTableSize = reader.GlobalTableSize();
  COLORREF background;
  if (reader.BackgroundColour(&background)) m_clrBackground = background;
  m_PictureSize = {reader.Width(), reader.Height()};
  const size_t frames = reader.CountFrames();
  if (frames == 0) return FALSE;
  // A single frame needs no thread. Its size is already known in pixels from the GIF header, so
  // the still path is told not to convert it.
  if (frames == 1) {
    data.Unlock();
    return LoadStill(block, FALSE);
  }
  return LoadFrames(reader);
}

BOOL CPictureEx::LoadStill(HGLOBAL block, BOOL convertSize) {
  m_pPicture = LoadPicture(block, m_nDataSize);
  if (!m_pPicture) return FALSE;
  if (convertSize) {
    OLE_XSIZE_HIMETRIC width = 0;
    OLE_YSIZE_HIMETRIC height = 0;
    m_pPicture->get_Width(&width);
    m_pPicture->get_Height(&height);
    HDC screen = ::GetDC(m_hWnd);
    if (!screen) return FALSE;
    // Himetric units are hundredths of a millimetre, 2540 to the inch: a width of 1270 at 96 dpi
    // gives 1270 * 96 / 2540 = 48 pixels.
    m_PictureSize.cx = MulDiv(width, GetDeviceCaps(screen, LOGPIXELSX), kHimetricPerInch);
    m_PictureSize.cy = MulDiv(height, GetDeviceCaps(screen, LOGPIXELSY), kHimetricPerInch);
    ::ReleaseDC(m_hWnd, screen);
  }
  if (!PrepareDC(m_PictureSize.cx, m_PictureSize.cy)) return FALSE;
  Render(m_pPicture, m_hMemDC, 0, 0, m_PictureSize.cx, m_PictureSize.cy);
  Invalidate(FALSE);
  return TRUE;
}

BOOL CPictureEx::LoadFrames(const CGifReader& reader) {
  GifFrameBlock block;
  for (size_t pos = reader.FirstBlock(); reader.GetNextFrame(pos, &block);) {
    if (!block.hasImage || block.width == 0 || block.height == 0) continue;  // nothing to draw
    IPicture* picture = LoadPictureCopy(reader.BuildFrameFile(block));
    if (!picture) continue;  // a frame that does not load is left out
    // The list holds the picture's reference from here on; UnLoad releases it.
    m_arrFrames.push_back({picture, {block.width, block.height}, {block.left, block.top}, block.delay, block.disposal});
  }
  // The canvas has the size of the whole GIF, not of a frame, since frames may cover only part of
  // it.
  if (m_arrFrames.empty() || !PrepareDC(m_PictureSize.cx, m_PictureSize.cy)) return FALSE;
  ShowFrame(0);
  if (m_arrFrames.size() > 1) Play();
  return TRUE;
}

BOOL CPictureEx::PrepareDC(int width, int height) {
  if (!m_hWnd || width <= 0 || height <= 0) return FALSE;
  SetWindowPos(nullptr, 0, 0, width, height, SWP_NOMOVE | SWP_NOZORDER);
  HDC window = ::GetDC(m_hWnd);
  if (!window) return FALSE;
  m_hMemDC = CreateCompatibleDC(window);
  m_hBitmap = m_hMemDC ? CreateCompatibleBitmap(window, width, height) : nullptr;
  // The chain stops at the first failure, and ReleaseDC then frees just the handles that were
  // made.
  const bool saved = m_hBitmap && (m_hSavedDC = CreateCompatibleDC(window)) != nullptr &&
                     (m_hSavedBitmap = CreateCompatibleBitmap(window, width, height)) != nullptr;
  ::ReleaseDC(m_hWnd, window);
  if (!saved) {
    ReleaseDC();
    return FALSE;
  }
  // The bitmaps the DCs came with are kept, because ReleaseDC must select them back: GDI does not
  // delete a bitmap that is still selected into a DC.
  m_hOldBitmap = SelectObject(m_hMemDC, m_hBitmap);
  m_hSavedOldBitmap = SelectObject(m_hSavedDC, m_hSavedBitmap);
  m_clrBackground = GetSysColor(COLOR_BTNFACE);
  const RECT all = {0, 0, width, height};
  FillCanvas(all);
  m_bInitialized = TRUE;
  return TRUE;
}

void CPictureEx::ReleaseDC() {
  if (m_hMemDC && m_hOldBitmap) SelectObject(m_hMemDC, m_hOldBitmap);
  if (m_hSavedDC && m_hSavedOldBitmap) SelectObject(m_hSavedDC, m_hSavedOldBitmap);
  for (HDC dc : {m_hMemDC, m_hSavedDC})
    if (dc) DeleteDC(dc);
  for (HBITMAP bitmap : {m_hBitmap, m_hSavedBitmap})
    if (bitmap) DeleteObject(bitmap);
  m_hMemDC = m_hSavedDC = nullptr;
  m_hBitmap = m_hSavedBitmap = nullptr;
  m_hOldBitmap = m_hSavedOldBitmap = nullptr;
  m_bInitialized = FALSE;
}

void CPictureEx::FillCanvas(const RECT& area) { FillRect(m_hMemDC, &area, GetSysColorBrush(kCanvasColour)); }

// Frames build on each other, so the order matters: first undo the shown frame as its disposal
// asks, then save the canvas if the new frame will want it back, then draw.
void CPictureEx::ShowFrame(int index) {
  if (!m_bInitialized || index < 0 || static_cast<size_t>(index) >= m_arrFrames.size()) return;
  if (index == 0) {
    // Each pass starts on an empty canvas.
    const RECT all = {0, 0, m_PictureSize.cx, m_PictureSize.cy};
    FillCanvas(all);
  } else if (m_nCurrentFrame >= 0) {
    // The disposal of the frame shown so far.
    const GifFrame& shown = m_arrFrames[m_nCurrentFrame];
    // A frame at offset (10, 5) of size 20 x 8 gives the rectangle (10, 5, 30, 13); right and
    // bottom are exclusive.
    const RECT area = {shown.frameOffset.cx, shown.frameOffset.cy, shown.frameOffset.cx + shown.frameSize.cx,
                       shown.frameOffset.cy + shown.frameSize.cy};
    if (shown.disposal == kDisposeToBackground) {
      FillCanvas(area);
    } else if (shown.disposal == kDisposeToPrevious) {
      BitBlt(m_hMemDC, area.left, area.top, area.right - area.left, area.bottom - area.top, m_hSavedDC, area.left,
             area.top, SRCCOPY);
    }
  }
  const GifFrame& frame = m_arrFrames[index];
  // Must come before the drawing, or the saved copy would already contain the frame that is to be
  // removed later.
  if (frame.disposal == kDisposeToPrevious)
    BitBlt(m_hSavedDC, 0, 0, m_PictureSize.cx, m_PictureSize.cy, m_hMemDC, 0, 0, SRCCOPY);
  Render(frame.picture, m_hMemDC, frame.frameOffset.cx, frame.frameOffset.cy, frame.frameSize.cx, frame.frameSize.cy);
  m_nCurrentFrame = index;
  if (m_hWnd) InvalidateRect(nullptr, FALSE);
}

DWORD CPictureEx::DelayMs(int index) const {
  const int delay = m_arrFrames[index].delay;
  // A delay of 5 gives 50 ms, while 1, 0 and -1 all give 100 ms.
  return delay < 2 ? kShortDelayMs : static_cast<DWORD>(delay) * 10;
}

// Does nothing while a thread is held or when an event could not be created. Both events are
// cleared first, so a signal left from an earlier run cannot end the new thread or pass for a
// drawn frame.
void CPictureEx::Play() {
  if (m_hThread || !m_hExitEvent || !m_hFrameShown) return;
  m_bExitThread = FALSE;
  ResetEvent(m_hExitEvent.Get());
  ResetEvent(m_hFrameShown.Get());
  m_hThread.Reset(CreateThread(nullptr, 0, FrameThreadProc, this, 0, nullptr));
  m_bPlaying = m_hThread.IsValid();
}

DWORD WINAPI CPictureEx::FrameThreadProc(LPVOID param) { return static_cast<CPictureEx*>(param)->FrameThread(); }

// Runs beside the window's thread and touches no GDI object: it waits out the shown frame's
// delay, asks the window for the next frame and waits until it has been drawn.
DWORD CPictureEx::FrameThread() {
  // The exit event comes first because WaitForMultipleObjects reports the lowest signalled index,
  // so a stop wins over a drawn frame.
  const HANDLE waits[2] = {m_hExitEvent.Get(), m_hFrameShown.Get()};
  const int count = static_cast<int>(m_arrFrames.size());
  const HWND window = m_hWnd;
  for (int index = 0; !m_bExitThread;) {
    // The exit event doubles as the timer: a timeout means the delay has passed, any other result
    // ends the thread at once.
    if (WaitForSingleObject(waits[0], DelayMs(index)) != WAIT_TIMEOUT) break;
    // Wraps round for the loop: with three frames the indexes run 0, 1, 2, 0.
    index = (index + 1) % count;
    if (!::PostMessageW(window, g_nextFrameMessage, static_cast<WPARAM>(index), 0)) break;
    // Keeps at most one request of this thread under way, so a busy window slows the animation
    // instead of filling its message queue.
    if (WaitForMultipleObjects(2, waits, FALSE, INFINITE) != WAIT_OBJECT_0 + 1) break;
  }
  return 0;
}

LRESULT CPictureEx::OnNextFrame(WPARAM wParam, LPARAM) {
  // A request still in the queue after Stop is not drawn, but the event is set all the same, so
  // that a waiting thread is not left hanging.
  if (m_bPlaying) ShowFrame(static_cast<int>(wParam));
  SetEvent(m_hFrameShown.Get());
  return 0;
}

// Can wait on the window's own thread because the frame thread posts its requests and never sends
// them; a sent message would leave the two waiting for each other. Calling it with no thread
// running is harmless.
void CPictureEx::Stop() {
  m_bPlaying = FALSE;
  m_bExitThread = TRUE;
  if (m_hExitEvent) SetEvent(m_hExitEvent.Get());
  if (m_hThread) {
    WaitForSingleObject(m_hThread.Get(), kStopWaitMs);
    m_hThread.Reset();
  }
  if (m_hExitEvent) ResetEvent(m_hExitEvent.Get());
  m_bExitThread = FALSE;
}

void CPictureEx::UnLoad() {
  // Comes first, since the frame thread still reads the delays in the list that is emptied below.
  Stop();
  if (m_pPicture) m_pPicture->Release();
  m_pPicture = nullptr;
  for (GifFrame& frame : m_arrFrames) frame.picture->Release();
  m_arrFrames.clear();
  ReleaseDC();
  m_PictureSize = {0, 0};
  m_clrBackground = RGB(255, 255, 255);
  m_nDataSize = 0;
  m_nGlobalTableSize = 0;
  m_bIsGif = FALSE;
  m_nCurrentFrame = -1;
}

void CPictureEx::OnPaint() {
  PAINTSTRUCT paint;
  // Needed even with nothing loaded: BeginPaint validates the window, and without it WM_PAINT
  // would keep coming.
  HDC dc = ::BeginPaint(m_hWnd, &paint);
  if (m_hMemDC) BitBlt(dc, 0, 0, m_PictureSize.cx, m_PictureSize.cy, m_hMemDC, 0, 0, SRCCOPY);
  ::EndPaint(m_hWnd, &paint);
}

void CPictureEx::OnDestroy() {
  // Ends the thread while the window it posts to still exists; the picture itself stays until
  // UnLoad.
  Stop();
  CStatic::OnDestroy();
}
