#include "FCMemDC.h"

FCMemDC::FCMemDC(CDC* target, const RECT& rect) : m_rect(rect), m_hOldBitmap(nullptr), m_pTarget(target) {
  if (!target || !CreateCompatibleDC(target)) {
    m_pTarget = nullptr;
    return;
  }
  if (m_bitmap.CreateCompatibleBitmap(target, m_rect.Width(), m_rect.Height()))
    m_hOldBitmap = CDC::SelectObject(m_bitmap.m_hObject);
}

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
