#include "FCDCState.h"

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
  m_pDC->SelectObject(m_hFont);
  m_pDC->SelectObject(m_hPen);
  m_pDC->SelectObject(m_hBrush);
  m_pDC->SetBkMode(m_nBkMode);
  m_pDC->SetTextColor(m_crText);
}
