#include "FCMemDC.h"

FCMemDC::FCMemDC(CDC* target, const RECT& rect) : m_rect(rect), m_hOldBitmap(nullptr), m_pTarget(target) {
  if (!target || !CreateCompatibleDC(target)) {
    m_pTarget = nullptr;
    return;
  }
  if (m_bitmap.CreateCompatibleBitmap(target, m_rect.Width(), m_rect.Height())) SelectMemoryBitmap(&m_bitmap);
}

FCMemDC::FCMemDC(CDC* target, const RECT& rect, FCMemBitmap* kept)
    : m_rect(rect), m_hOldBitmap(nullptr), m_pTarget(target) {
  if (!target || !kept || !CreateCompatibleDC(target)) {
    m_pTarget = nullptr;
    return;
  }
  bool fresh = false;
  if (CBitmap* bitmap = kept->Prepare(target, m_rect.Size(), &fresh)) {
    SelectMemoryBitmap(bitmap);
    if (!fresh && m_hOldBitmap) PatBlt(0, 0, m_rect.Width(), m_rect.Height(), BLACKNESS);
  }
}

CBitmap* FCMemBitmap::Prepare(CDC* target, CSize size, bool* fresh) {
  *fresh = !m_bitmap.m_hObject || size != m_size;
  if (!*fresh) return &m_bitmap;
  m_bitmap.DeleteObject();
  m_size = CSize(0, 0);
  if (!m_bitmap.CreateCompatibleBitmap(target, size.cx, size.cy)) return nullptr;
  m_size = size;
  return &m_bitmap;
}

void FCMemDC::SelectMemoryBitmap(CBitmap* bitmap) { m_hOldBitmap = CDC::SelectObject(bitmap->m_hObject); }

FCMemDC::~FCMemDC() {
  RestoreBitmap();
  m_bitmap.DeleteObject();
  DeleteDC();
}

void FCMemDC::BlitBack() {
  if (m_pTarget && m_hOldBitmap)
    m_pTarget->BitBlt(m_rect.left, m_rect.top, m_rect.Width(), m_rect.Height(), this, 0, 0, SRCCOPY);
  m_pTarget = nullptr;
  RestoreBitmap();
}

void FCMemDC::RestoreBitmap() {
  if (m_hOldBitmap) CDC::SelectObject(m_hOldBitmap);
  m_hOldBitmap = nullptr;
}
