/*
 * Draws a button from up to four bitmaps, one per state, of which only the normal one is required.
 * Loading comes first, since both the size and the drawing are taken from the loaded bitmaps.
 */
#include "afxext.h"

namespace {

// Loads an optional bitmap; an absent name counts as loaded.
bool LoadOptional(CBitmap& bitmap, LPCTSTR name) { return !name || bitmap.LoadBitmap(name); }

// Id 0 stands for no bitmap.
LPCTSTR ResourceName(UINT id) { return id ? MAKEINTRESOURCEW(id) : nullptr; }

}  // namespace

BOOL CBitmapButton::LoadBitmaps(LPCTSTR lpszBitmapResource, LPCTSTR lpszBitmapResourceSel,
                                LPCTSTR lpszBitmapResourceFocus, LPCTSTR lpszBitmapResourceDisabled) {
  // Frees the previous set, so a reload cannot mix old and new images.
  m_bitmap.DeleteObject();
  m_bitmapSel.DeleteObject();
  m_bitmapFocus.DeleteObject();
  m_bitmapDisabled.DeleteObject();
  if (!m_bitmap.LoadBitmap(lpszBitmapResource)) return FALSE;
  bool allLoaded = LoadOptional(m_bitmapSel, lpszBitmapResourceSel);
  // The load stands left of &&, so it is tried even after an earlier one failed.
  allLoaded = LoadOptional(m_bitmapFocus, lpszBitmapResourceFocus) && allLoaded;
  allLoaded = LoadOptional(m_bitmapDisabled, lpszBitmapResourceDisabled) && allLoaded;
  return allLoaded;
}

BOOL CBitmapButton::LoadBitmaps(UINT nIDBitmapResource, UINT nIDBitmapResourceSel, UINT nIDBitmapResourceFocus,
                                UINT nIDBitmapResourceDisabled) {
  return LoadBitmaps(MAKEINTRESOURCEW(nIDBitmapResource), ResourceName(nIDBitmapResourceSel),
                     ResourceName(nIDBitmapResourceFocus), ResourceName(nIDBitmapResourceDisabled));
}

BOOL CBitmapButton::AutoLoad(UINT nID, CWnd* pParent) {
  if (!SubclassDlgItem(nID, pParent)) return FALSE;
  CString name;
  GetWindowText(name);
  if (name.IsEmpty()) return FALSE;
  // The window text is the base name: SCAN loads SCANU, SCAND, SCANF and SCANX. The result is
  // ignored because only the first is essential.
  LoadBitmaps(name + L"U", name + L"D", name + L"F", name + L"X");
  if (!m_bitmap.m_hObject) return FALSE;
  SizeToContent();
  return TRUE;
}

void CBitmapButton::SizeToContent() {
  BITMAP info = {};
  if (m_bitmap.GetObject(sizeof(info), &info) != sizeof(info)) return;
  SetWindowPos(nullptr, -1, -1, info.bmWidth, info.bmHeight, SWP_NOMOVE | SWP_NOZORDER | SWP_NOREDRAW | SWP_NOACTIVATE);
}

void CBitmapButton::DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct) {
  CBitmap* bitmap = &m_bitmap;
  UINT state = lpDrawItemStruct->itemState;
  // Pressed wins over focused, focused over disabled. A state without a bitmap falls through to
  // the next test, and finally to the normal image.
  if ((state & ODS_SELECTED) && m_bitmapSel.m_hObject)
    bitmap = &m_bitmapSel;
  else if ((state & ODS_FOCUS) && m_bitmapFocus.m_hObject)
    bitmap = &m_bitmapFocus;
  else if ((state & ODS_DISABLED) && m_bitmapDisabled.m_hObject)
    bitmap = &m_bitmapDisabled;
  if (!bitmap->m_hObject) return;

  CDC* dc = CDC::FromHandle(lpDrawItemStruct->hDC);
  CDC memory;
  if (!memory.CreateCompatibleDC(dc)) return;
  CBitmap* old = memory.SelectObject(bitmap);
  if (!old) return;
  const RECT& rect = lpDrawItemStruct->rcItem;
  dc->BitBlt(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top, &memory, 0, 0, SRCCOPY);
  // A bitmap still selected into a DC cannot be deleted, so it is released before memory goes.
  memory.SelectObject(old);
}
