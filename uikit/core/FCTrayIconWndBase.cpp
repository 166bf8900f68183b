/*
 * Builds one notification record per request and hands it to the installed notification system,
 * the shell's unless another was set. The record names the icon by window and by an id shared
 * across the process, so later changes find the icon only while that id stays the same. In the
 * other direction, OnWndMsg turns the icon's callback message into calls of the window class's
 * virtual operations and handles the end of the window or of the taskbar.
 */
#include "FCTrayIconWndBase.h"

#include "FCSkinUIManager.h"

namespace {

IFCNotifyIconSystem* g_pNotifyIconSystem = nullptr;

// 0 until the first use.
UINT g_nTrayIconId = 0;

}  // namespace

// --- the notification-area system -------------------------------------------------------------

IFCNotifyIconSystem& IFCNotifyIconSystem::Default() {
  static FCNotifyIconSystem system;
  return system;
}

BOOL FCNotifyIconSystem::NotifyIcon(DWORD message, NOTIFYICONDATAW* data) { return ::Shell_NotifyIconW(message, data); }

IFCNotifyIconSystem& GetNotifyIconSystem() {
  return g_pNotifyIconSystem ? *g_pNotifyIconSystem : IFCNotifyIconSystem::Default();
}

IFCNotifyIconSystem* SetNotifyIconSystem(IFCNotifyIconSystem* system) {
  // Taken through the getter, so it is the default system rather than null when none was
  // installed, and can be passed back later to restore it.
  IFCNotifyIconSystem* previous = &GetNotifyIconSystem();
  g_pNotifyIconSystem = system;
  return previous;
}

// --- FCTrayIconWndBaseImpl --------------------------------------------------------------------

UINT FCTrayIconWndBaseImpl::GetTrayIconId() {
  if (!g_nTrayIconId) g_nTrayIconId = ::GetTickCount();
  return g_nTrayIconId;
}

// The added 1 keeps the new id apart from one taken within the same tick: with 5000 in use and the
// count still at 5000, the new id is 5001.
void FCTrayIconWndBaseImpl::RenewTrayIconId() { g_nTrayIconId = ::GetTickCount() + 1; }

void FCTrayIconWndBaseImpl::InitNotifyData(NOTIFYICONDATAW* data, CWnd* window) {
  *data = NOTIFYICONDATAW();
  data->cbSize = kNotifyIconDataSize;
  data->hWnd = AfxGetSafeHwnd(window);
  data->uID = GetTrayIconId();
}

HICON FCTrayIconWndBaseImpl::LoadIconResource(UINT iconId) {
  LPCWSTR name = MAKEINTRESOURCEW(LOWORD(iconId));
  return ::LoadIconW(AfxFindResourceHandle(name, RT_GROUP_ICON), name);
}

BOOL FCTrayIconWndBaseImpl::AddIcon(CWnd* window, UINT iconId, LPCWSTR tip) {
  NOTIFYICONDATAW data;
  InitNotifyData(&data, window);
  // The shell reads only the fields whose flags are set here, so a flag and its field must be
  // changed together.
  data.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
  data.uCallbackMessage = GetSkinUIManager()->GetMessages().FC_SKINUI_WM_TRAYICON;
  data.hIcon = LoadIconResource(iconId);
  ::lstrcpynW(data.szTip, tip ? tip : L"", kTipLength);
  return GetNotifyIconSystem().NotifyIcon(NIM_ADD, &data);
}

void FCTrayIconWndBaseImpl::DeleteIcon(CWnd* window) {
  NOTIFYICONDATAW data;
  InitNotifyData(&data, window);
  GetNotifyIconSystem().NotifyIcon(NIM_DELETE, &data);
}

BOOL FCTrayIconWndBaseImpl::SetTip(CWnd* window, LPCWSTR tip) {
  NOTIFYICONDATAW data;
  InitNotifyData(&data, window);
  data.uFlags = NIF_TIP;
  ::lstrcpynW(data.szTip, tip ? tip : L"", kTipLength);
  return GetNotifyIconSystem().NotifyIcon(NIM_MODIFY, &data);
}

BOOL FCTrayIconWndBaseImpl::SetIcon(CWnd* window, HICON icon) {
  NOTIFYICONDATAW data;
  InitNotifyData(&data, window);
  // With NIF_ICON alone, the tip and the callback message set by AddIcon stay as they are.
  data.uFlags = NIF_ICON;
  data.hIcon = icon;
  return GetNotifyIconSystem().NotifyIcon(NIM_MODIFY, &data);
}

BOOL FCTrayIconWndBaseImpl::SetIconResource(CWnd* window, UINT iconId) {
  return SetIcon(window, LoadIconResource(iconId));
}

BOOL FCTrayIconWndBaseImpl::ShowBalloon(CWnd* window, LPCWSTR text, LPCWSTR title, UINT timeoutMs) {
  NOTIFYICONDATAW data;
  InitNotifyData(&data, window);
  data.uFlags = NIF_INFO;
  ::lstrcpynW(data.szInfo, text ? text : L"", kBalloonTextLength);
  ::lstrcpynW(data.szInfoTitle, title ? title : L"", kBalloonTitleLength);
  data.uTimeout = timeoutMs;
  data.dwInfoFlags = NIIF_INFO;
  return GetNotifyIconSystem().NotifyIcon(NIM_MODIFY, &data);
}

BOOL FCTrayIconWndBaseImpl::OnWndMsg(UINT message, WPARAM, LPARAM lParam, CWnd* window, LRESULT* result) {
  const FCSkinUIMessages& messages = GetSkinUIManager()->GetMessages();
  // The message numbers come from the manager at run time and cannot be case labels, hence the
  // comparisons.
  if (message == messages.FC_SKINUI_WM_TRAYICON) {
    switch (static_cast<UINT>(lParam)) {
      case WM_LBUTTONDOWN:
        *result = OnTrayLButtonDown();
        return TRUE;
      case WM_LBUTTONDBLCLK:
        *result = OnTrayLButtonDblClk();
        return TRUE;
      case WM_RBUTTONUP:
        *result = OnTrayRButtonUp();
        return TRUE;
      case NIN_BALLOONUSERCLICK:
        *result = OnBalloonClick();
        return TRUE;
      case NIN_BALLOONTIMEOUT:
        *result = OnBalloonTimeout();
        return TRUE;
      default:
        // Other notifications, such as mouse moves, stay unhandled and leave the result unwritten.
        return FALSE;
    }
  }
  if (message == WM_DESTROY) {
    DeleteIcon(window);
    // Answering FALSE lets the window's own destroy handling go on.
    return FALSE;
  }
  if (message == messages.WM_TASKBARCREATED) {
    // The deletion must come before the renewal: its record carries the current id, and with the
    // new one it would name an icon that was not yet added.
    DeleteIcon(window);
    RenewTrayIconId();
    *result = OnTaskbarCreated();
    return TRUE;
  }
  return FALSE;
}
