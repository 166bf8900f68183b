#include "FCDCState.h"

namespace {

// Selects the saved object again unless the DC still holds it: selecting an object costs
// GDI its realisation, and most drawing changes only the font.
void Reselect(HDC dc, UINT type, HGDIOBJ saved) {
  if (saved && ::GetCurrentObject(dc, type) != saved) ::SelectObject(dc, saved);
}

}  // namespace

FCDCState::FCDCState(CDC* dc)
    : m_pDC(dc),
      m_bRestored(FALSE),
      m_crText(dc->GetTextColor()),
      m_nBkMode(dc->GetBkMode()),
      m_hFont(::GetCurrentObject(dc->m_hDC, OBJ_FONT)),
      m_hPen(::GetCurrentObject(dc->m_hDC, OBJ_PEN)),
      m_hBrush(::GetCurrentObject(dc->m_hDC, OBJ_BRUSH)) {}

void FCDCState::Restore() {
  if (m_bRestored) return;
  m_bRestored = TRUE;
  const HDC dc = m_pDC->GetSafeHdc();
  Reselect(dc, OBJ_FONT, m_hFont);
  Reselect(dc, OBJ_PEN, m_hPen);
  Reselect(dc, OBJ_BRUSH, m_hBrush);
  m_pDC->SetBkMode(m_nBkMode);
  m_pDC->SetTextColor(m_crText);
}
