/*
 * Wraps a Windows menu handle in an object that owns it. New menus, created or loaded, pass
 * through AttachNew into Attach, which stores the handle and records the object in the thread's
 * handle map; Detach undoes both, and DestroyMenu detaches before destroying. Handles that come
 * from elsewhere, such as submenus, are wrapped through FromHandle. The editing and query methods
 * act directly on m_hMenu and need a menu attached first.
 */
#include "afximpl.h"

namespace {

CHandleMap<HMENU, CMenu>& MenuMap() { return AfxGetThreadState()->m_mapHMENU; }

}  // namespace

// Destroys the menu still held, so call Detach first when something else, such as a window, is to
// keep it.
CMenu::~CMenu() { DestroyMenu(); }

CMenu* CMenu::FromHandle(HMENU hMenu) { return MenuMap().FromHandle<CMenu>(hMenu); }

CMenu* CMenu::FromHandlePermanent(HMENU hMenu) { return hMenu ? MenuMap().LookupPermanent(hMenu) : nullptr; }

void CMenu::DeleteTempMap() { MenuMap().DeleteTemp(); }

BOOL CMenu::Attach(HMENU hMenu) {
  // One object holds one menu: a second Attach fails and leaves the first in place.
  if (!hMenu || m_hMenu) return FALSE;
  m_hMenu = hMenu;
  MenuMap().SetPermanent(hMenu, this);
  return TRUE;
}

// The caller owns the returned menu; null means there was none.
HMENU CMenu::Detach() {
  HMENU hMenu = m_hMenu;
  if (hMenu) MenuMap().RemoveHandle(hMenu, this);
  m_hMenu = nullptr;
  return hMenu;
}

namespace {

// Attaches a menu just made, or destroys it when the object holds one already.
BOOL AttachNew(CMenu& menu, HMENU created) {
  if (!created) return FALSE;
  if (menu.m_hMenu) {
    ::DestroyMenu(created);
    return FALSE;
  }
  return menu.Attach(created);
}

}  // namespace

BOOL CMenu::CreateMenu() { return AttachNew(*this, ::CreateMenu()); }
BOOL CMenu::CreatePopupMenu() { return AttachNew(*this, ::CreatePopupMenu()); }

BOOL CMenu::LoadMenu(LPCTSTR lpszResourceName) {
  HINSTANCE module = AfxFindResourceHandle(lpszResourceName, RT_MENU);
  return AttachNew(*this, ::LoadMenuW(module, lpszResourceName));
}

BOOL CMenu::LoadMenu(UINT nIDResource) { return LoadMenu(MAKEINTRESOURCEW(nIDResource)); }

BOOL CMenu::LoadMenuIndirect(const void* lpMenuTemplate) {
  return AttachNew(*this, ::LoadMenuIndirectW(lpMenuTemplate));
}

BOOL CMenu::DestroyMenu() {
  if (!m_hMenu) return FALSE;
  // Detach runs before the API call, so neither the map nor the object refers to a dead handle.
  return ::DestroyMenu(Detach());
}

BOOL CMenu::AppendMenu(UINT nFlags, UINT_PTR nIDNewItem, LPCTSTR lpszNewItem) {
  return ::AppendMenuW(m_hMenu, nFlags, nIDNewItem, lpszNewItem);
}

BOOL CMenu::InsertMenu(UINT nPosition, UINT nFlags, UINT_PTR nIDNewItem, LPCTSTR lpszNewItem) {
  return ::InsertMenuW(m_hMenu, nPosition, nFlags, nIDNewItem, lpszNewItem);
}

BOOL CMenu::ModifyMenu(UINT nPosition, UINT nFlags, UINT_PTR nIDNewItem, LPCTSTR lpszNewItem) {
  return ::ModifyMenuW(m_hMenu, nPosition, nFlags, nIDNewItem, lpszNewItem);
}

// Takes a submenu off without destroying it, whereas DeleteMenu destroys the submenu too.
BOOL CMenu::RemoveMenu(UINT nPosition, UINT nFlags) { return ::RemoveMenu(m_hMenu, nPosition, nFlags); }

BOOL CMenu::DeleteMenu(UINT nPosition, UINT nFlags) { return ::DeleteMenu(m_hMenu, nPosition, nFlags); }

UINT CMenu::CheckMenuItem(UINT nIDCheckItem, UINT nCheck) {
  // A missing item comes back as 0xFFFFFFFF, not as a previous state.
  return static_cast<UINT>(::CheckMenuItem(m_hMenu, nIDCheckItem, nCheck));
}

BOOL CMenu::CheckMenuRadioItem(UINT nIDFirst, UINT nIDLast, UINT nIDItem, UINT nFlags) {
  return ::CheckMenuRadioItem(m_hMenu, nIDFirst, nIDLast, nIDItem, nFlags);
}

UINT CMenu::EnableMenuItem(UINT nIDEnableItem, UINT nEnable) {
  return static_cast<UINT>(::EnableMenuItem(m_hMenu, nIDEnableItem, nEnable));
}

BOOL CMenu::SetDefaultItem(UINT uItem, BOOL fByPos) { return ::SetMenuDefaultItem(m_hMenu, uItem, fByPos); }

UINT CMenu::GetMenuItemCount() const { return static_cast<UINT>(::GetMenuItemCount(m_hMenu)); }

UINT CMenu::GetMenuItemID(int nPos) const { return ::GetMenuItemID(m_hMenu, nPos); }

UINT CMenu::GetMenuState(UINT nID, UINT nFlags) const { return ::GetMenuState(m_hMenu, nID, nFlags); }

int CMenu::GetMenuString(UINT nIDItem, LPTSTR lpString, int nMaxCount, UINT nFlags) const {
  return ::GetMenuStringW(m_hMenu, nIDItem, lpString, nMaxCount, nFlags);
}

int CMenu::GetMenuString(UINT nIDItem, CString& rString, UINT nFlags) const {
  rString.Empty();
  // A null buffer asks for the length alone. For "Open" that is 4, and the second call passes 5
  // because its count includes the terminator.
  int length = ::GetMenuStringW(m_hMenu, nIDItem, nullptr, 0, nFlags);
  if (length <= 0) return 0;
  int copied = ::GetMenuStringW(m_hMenu, nIDItem, rString.GetBufferSetLength(length), length + 1, nFlags);
  rString.ReleaseBuffer(copied > 0 ? copied : 0);
  return rString.GetLength();
}

BOOL CMenu::GetMenuItemInfo(UINT uItem, LPMENUITEMINFO lpMenuItemInfo, BOOL fByPos) const {
  return ::GetMenuItemInfoW(m_hMenu, uItem, fByPos, lpMenuItemInfo);
}

BOOL CMenu::SetMenuItemInfo(UINT uItem, LPMENUITEMINFO lpMenuItemInfo, BOOL fByPos) {
  return ::SetMenuItemInfoW(m_hMenu, uItem, fByPos, lpMenuItemInfo);
}

// The wrapper may be temporary and vanish at DeleteTempMap, so use it at once.
CMenu* CMenu::GetSubMenu(int nPos) const { return FromHandle(::GetSubMenu(m_hMenu, nPos)); }

BOOL CMenu::TrackPopupMenu(UINT nFlags, int x, int y, CWnd* pWnd, LPCRECT lpRect) {
  // With TPM_RETURNCMD in nFlags the result is the chosen command id, not just TRUE or FALSE.
  return ::TrackPopupMenu(m_hMenu, nFlags, x, y, 0, AfxGetSafeHwnd(pWnd), lpRect);
}
