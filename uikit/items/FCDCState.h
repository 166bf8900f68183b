#pragma once
// FCDCState: saves what text drawing changes on a DC (text colour, background mode, and the
// selected font, pen and brush) and puts it back once, in Restore or at the latest in the
// destructor. Every control wraps its text output in one:
//   FCDCState state(dc);
//   dc->SetBkMode(TRANSPARENT);
//   dc->SelectObject(font);
//   dc->DrawText(...);
#include <afxwin.h>

class FCDCState {
 public:
  explicit FCDCState(CDC* dc);
  FCDCState(const FCDCState&) = delete;
  FCDCState& operator=(const FCDCState&) = delete;
  ~FCDCState() { Restore(); }

  // Selects the saved font, pen and brush again (those the DC no longer holds), then sets the
  // saved background mode and text colour; later calls do nothing.
  void Restore();

 private:
  CDC* m_pDC;
  BOOL m_bRestored;
  COLORREF m_crText;
  int m_nBkMode;
  HGDIOBJ m_hFont, m_hPen, m_hBrush;
};
