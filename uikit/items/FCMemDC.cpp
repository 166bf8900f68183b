/*
 * Lets a paint draw into memory and copies the result to the target in one step. The paint runs
 * either on a DC and bitmap of its own or on the pair lent by an FCMemBitmap; m_pKept records
 * which, and so decides whether the destructor deletes them or gives them back. BlitBack must be
 * called before destruction, which by itself copies nothing.
 */
#include "FCMemDC.h"

FCMemDC::FCMemDC(CDC* target, const RECT& rect)
    : m_rect(rect), m_hOldBitmap(nullptr), m_pTarget(target), m_pKept(nullptr) {
  CreateOwn(target);
}

FCMemDC::FCMemDC(CDC* target, const RECT& rect, FCMemBitmap* kept)
    : m_rect(rect), m_hOldBitmap(nullptr), m_pTarget(target), m_pKept(nullptr) {
  if (!target || !kept) {
    m_pTarget = nullptr;
    return;
  }
  bool fresh = false;
  const HDC lent = kept->Lend(target, m_rect.Size(), &fresh);
  if (!lent) {
    CreateOwn(target);
    return;
  }
  Attach(lent);
  m_pKept = kept;
  if (!fresh) PatBlt(0, 0, m_rect.Width(), m_rect.Height(), BLACKNESS);
}

void FCMemDC::CreateOwn(CDC* target) {
  if (!target || !CreateCompatibleDC(target)) {
    m_pTarget = nullptr;
    return;
  }
  if (m_bitmap.CreateCompatibleBitmap(target, m_rect.Width(), m_rect.Height())) SelectMemoryBitmap(&m_bitmap);
}

HDC FCMemBitmap::Lend(CDC* target, CSize size, bool* fresh) {
  *fresh = false;
  if (m_bLent) return nullptr;
  if (!m_dc || size != m_size) {
    Destroy();
    *fresh = true;
    imaging::MemoryDC dc(::CreateCompatibleDC(target->GetSafeHdc()));
    if (!dc || !m_bitmap.CreateCompatibleBitmap(target, size.cx, size.cy)) {
      Destroy();
      return nullptr;
    }
    m_dc = std::move(dc);
    m_selection.emplace(m_dc.get(), m_bitmap.m_hObject);
    // SaveDC answers 0 on failure, and without a saved state GiveBack could not reset the DC.
    if (!m_selection->Selected() || !(m_nSavedState = ::SaveDC(m_dc.get()))) {
      Destroy();
      return nullptr;
    }
    m_size = size;
  }
  m_bLent = true;
  return m_dc.get();
}

void FCMemBitmap::GiveBack() {
  if (!m_bLent) return;
  m_bLent = false;
  // Back to the state saved with the bitmap selected, and saved again for the next paint.
  if (!::RestoreDC(m_dc.get(), m_nSavedState) || !(m_nSavedState = ::SaveDC(m_dc.get()))) Destroy();
}

void FCMemBitmap::Destroy() {
  m_selection.reset();
  m_dc.reset();
  m_bitmap.DeleteObject();
  m_nSavedState = 0;
  m_size = CSize(0, 0);
  m_bLent = false;
}

void FCMemDC::SelectMemoryBitmap(CBitmap* bitmap) { m_hOldBitmap = CDC::SelectObject(bitmap->m_hObject); }

FCMemDC::~FCMemDC() {
  if (m_pKept) {
    // Detached first, so that CDC's destructor does not delete the keeper's DC.
    Detach();
    m_pKept->GiveBack();
    return;
  }
  // GDI does not delete a bitmap that is still selected into a DC, so it is selected out first.
  RestoreBitmap();
  m_bitmap.DeleteObject();
  DeleteDC();
}

void FCMemDC::BlitBack() {
  // Both are null when no bitmap of its own could be selected; the target then keeps its pixels.
  if (m_pTarget && (m_hOldBitmap || m_pKept))
    m_pTarget->BitBlt(m_rect.left, m_rect.top, m_rect.Width(), m_rect.Height(), this, 0, 0, SRCCOPY);
  m_pTarget = nullptr;
  RestoreBitmap();
}

void FCMemDC::RestoreBitmap() {
  if (m_hOldBitmap) CDC::SelectObject(m_hOldBitmap);
  m_hOldBitmap = nullptr;
}
