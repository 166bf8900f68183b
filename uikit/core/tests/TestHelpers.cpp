/*
 * Supplies the parts the tests lean on: parsed attribute elements, a pixel-readable drawing
 * surface, a shell that only records, and a bounded message pump. A canvas is drawn on through its
 * DC and read back from the bitmap's own memory, so each read flushes GDI's batched calls first.
 * The shell returns preset results and keeps its calls as strings that ExplorerCall can rebuild
 * for comparison.
 */
#include "TestHelpers.h"

namespace uikittest {

TestElement::TestElement(const char* utf8) : m_tree(CreateAttrTree()), m_node(m_tree.get()) {
  FCMemorySource source = {const_cast<char*>(utf8), FALSE, CP_UTF8};
  if (m_tree && m_tree->Load(FC_ATTRTREE_MEMORY, &source)) m_tree->GetRoot(&m_node.m_hNode);
}

TestCanvas::TestCanvas(int width, int height, unsigned background)
    : m_width(width), m_height(height), m_dc(::CreateCompatibleDC(nullptr)), m_bitmap(nullptr), m_old(nullptr),
      m_bits(nullptr) {
  BITMAPINFO info = {};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = -height;  // rows from the top
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  void* bits = nullptr;
  m_bitmap = ::CreateDIBSection(m_dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  m_bits = static_cast<const BYTE*>(bits);
  m_old = ::SelectObject(m_dc, m_bitmap);
  // The background is 0xRRGGBB while a COLORREF holds red in its low byte, so the channels are
  // taken apart: 0xFF8000 becomes RGB(0xFF, 0x80, 0).
  HBRUSH brush = ::CreateSolidBrush(RGB(background >> 16, (background >> 8) & 0xFF, background & 0xFF));
  const RECT all = {0, 0, width, height};
  ::FillRect(m_dc, &all, brush);
  ::DeleteObject(brush);
}

TestCanvas::~TestCanvas() {
  ::SelectObject(m_dc, m_old);
  ::DeleteObject(m_bitmap);
  ::DeleteDC(m_dc);
}

unsigned TestCanvas::Rgb(int x, int y) const {
  ::GdiFlush();
  // The 0 for a point outside the canvas equals a black pixel, so a test cannot tell the two
  // apart.
  if (!m_bits || x < 0 || y < 0 || x >= m_width || y >= m_height) return 0;
  // Rows of 32-bit pixels need no padding, so the stride is width * 4. At width 200, pixel (3, 2)
  // starts at byte (2 * 200 + 3) * 4 = 1612.
  const BYTE* pixel = m_bits + (static_cast<size_t>(y) * m_width + x) * 4;
  return static_cast<unsigned>(pixel[2]) << 16 | static_cast<unsigned>(pixel[1]) << 8 | pixel[0];
}

std::vector<BYTE> TestCanvas::Snapshot() const {
  ::GdiFlush();
  if (!m_bits) return {};
  return std::vector<BYTE>(m_bits, m_bits + static_cast<size_t>(m_width) * m_height * 4);
}

INT_PTR RecordingShell::Execute(LPCWSTR file, LPCWSTR parameters, int show) {
  executed.push_back(std::wstring(file) + L"|" + parameters + L"|" + std::to_wstring(show));
  return executeResult;
}

bool RecordingShell::BrowseWithInternetExplorer(LPCWSTR address) {
  browsed.push_back(address);
  return browseResult;
}

std::wstring ExplorerCall(const std::wstring& address) {
  return L"Explorer|\"" + address + L"\"|" + std::to_wstring(SW_SHOW);
}

bool PumpMessagesUntil(const std::function<bool()>& done, DWORD timeoutMs) {
  const DWORD start = ::GetTickCount();
  while (!done()) {
    // Unsigned subtraction stays right when the tick count wraps to zero.
    const DWORD elapsed = ::GetTickCount() - start;
    if (elapsed >= timeoutMs) return false;
    ::MsgWaitForMultipleObjects(0, nullptr, FALSE, timeoutMs - elapsed, QS_ALLINPUT);
    MSG message;
    // The queue is emptied before waiting again, because the wait wakes only for newly arrived
    // input, not for messages already seen there.
    while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
      ::TranslateMessage(&message);
      ::DispatchMessageW(&message);
    }
  }
  return true;
}

}  // namespace uikittest
