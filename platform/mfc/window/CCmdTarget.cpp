/*
 * Looks up handlers by walking message maps from the most derived class to the base, so a derived
 * entry hides a base one.
 */
#include "afximpl.h"

const AFX_MSGMAP* CCmdTarget::GetThisMessageMap() {
  static const AFX_MSGMAP_ENTRY entries[] = {{0, 0, 0, 0, nullptr, nullptr}};
  static const AFX_MSGMAP map = {nullptr, entries};
  return &map;
}

const AFX_MSGMAP* CCmdTarget::GetMessageMap() const { return GetThisMessageMap(); }

const AFX_MSGMAP_ENTRY* CCmdTarget::FindMessageEntry(UINT message, UINT code, UINT id) const {
  for (const AFX_MSGMAP* map = GetMessageMap(); map; map = map->pfnGetBaseMap ? map->pfnGetBaseMap() : nullptr) {
    for (const AFX_MSGMAP_ENTRY* entry = map->lpEntries; entry->pfn; ++entry) {
      // A registered message gets its number at run time, so the entry points to the variable
      // holding it.
      if (message >= AFX_REGISTERED_MESSAGE) {
        if (entry->pnRegistered && *entry->pnRegistered == message) return entry;
      } else if (entry->nMessage == message && entry->nCode == code && id >= entry->nID && id <= entry->nLastID) {
        return entry;
      }
    }
  }
  return nullptr;
}

BOOL CCmdTarget::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) {
  // The high word carries the message for notifications; zero means a plain command.
  UINT message = HIWORD(static_cast<DWORD>(nCode));
  if (message == 0) message = WM_COMMAND;
  const AFX_MSGMAP_ENTRY* entry = FindMessageEntry(message, LOWORD(static_cast<DWORD>(nCode)), nID);
  if (!entry) return FALSE;
  // With pHandlerInfo the caller is only asking who would handle it; nothing is called.
  if (pHandlerInfo) {
    pHandlerInfo->pTarget = this;
    pHandlerInfo->pEntry = entry;
    return TRUE;
  }
  auto* notify = static_cast<AFX_NOTIFY*>(pExtra);
  LRESULT unused = 0;
  AFX_MSGCALL call = {0, 0, nID, notify, notify && notify->pResult ? notify->pResult : &unused};
  return entry->pfn(this, call);
}
