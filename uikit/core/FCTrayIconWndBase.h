#pragma once
// FCTrayIconWndBaseImpl: a window's icon in the taskbar's notification area. It adds, changes
// and removes the icon, shows balloon tips, turns the icon's callback messages into six
// operations of the window class, and lets the window add the icon again when the shell's
// taskbar is created again (after the shell restarted). The window template
// FCTrayIconWndBaseT (uikit/items) passes every message of a skinned dialog to OnWndMsg first.
//
//   class CDlg_Main : public FCTrayIconWndBaseT<...> {
//     BOOL OnInitDialog() override { AddIcon(this, IDI_SHIELD, L"..."); ... }
//     LRESULT OnTaskbarCreated() override { AddIcon(this, IDI_SHIELD, L"..."); return 0; }
//   };
//
// Every record goes through the notification-area system (GetNotifyIconSystem), which tests
// replace to read the records. The icon's id is one value for the whole process (the tick
// count at its first use), renewed when the taskbar is created again. UI thread only.
#include <afxwin.h>
#include <shellapi.h>

#include <cstddef>

// The notification record as this toolkit fills it: NOTIFYICONDATAW up to dwInfoFlags, without
// the GUID and the balloon icon of later systems.
enum { kNotifyIconDataSize = 936 };
static_assert(offsetof(NOTIFYICONDATAW, guidItem) == kNotifyIconDataSize, "the record ends before guidItem");

// What the tray icon asks of the shell. Tests install one that records the records.
class IFCNotifyIconSystem {
 public:
  virtual ~IFCNotifyIconSystem() = default;
  // Shell_NotifyIconW.
  virtual BOOL NotifyIcon(DWORD message, NOTIFYICONDATAW* data) = 0;

  // The running system (FCNotifyIconSystem).
  static IFCNotifyIconSystem& Default();
};

class FCNotifyIconSystem : public IFCNotifyIconSystem {
 public:
  BOOL NotifyIcon(DWORD message, NOTIFYICONDATAW* data) override;
};

// The system the tray icons use, and the one they used before; null puts the default back.
IFCNotifyIconSystem& GetNotifyIconSystem();
IFCNotifyIconSystem* SetNotifyIconSystem(IFCNotifyIconSystem* system);

class FCTrayIconWndBaseImpl {
 public:
  // The lengths of the record's texts, their terminating zero included: longer texts are cut.
  enum { kTipLength = 128, kBalloonTextLength = 256, kBalloonTitleLength = 64 };

  virtual ~FCTrayIconWndBaseImpl() = default;

  // The window class's answers to the icon's callback message; each returns the message's
  // result.
  virtual LRESULT OnTrayLButtonDown() = 0;
  virtual LRESULT OnTrayLButtonDblClk() = 0;
  virtual LRESULT OnTrayRButtonUp() = 0;
  // The taskbar was created again: the icon must be added again.
  virtual LRESULT OnTaskbarCreated() = 0;
  virtual LRESULT OnBalloonClick() = 0;
  // The balloon went away by time-out or was closed.
  virtual LRESULT OnBalloonTimeout() = 0;

  // The record of the window's icon: cbSize kNotifyIconDataSize, the window, the current icon
  // id, every other field 0.
  static void InitNotifyData(NOTIFYICONDATAW* data, CWnd* window);
  // NIM_ADD with the toolkit's callback message (FC_SKINUI_WM_TRAYICON), the icon resource
  // (low 16 bits of the id, from the module that holds it) and the tip. The shell's answer.
  BOOL AddIcon(CWnd* window, UINT iconId, LPCWSTR tip);
  // NIM_DELETE.
  void DeleteIcon(CWnd* window);
  BOOL SetTip(CWnd* window, LPCWSTR tip);
  BOOL SetIcon(CWnd* window, HICON icon);
  BOOL SetIconResource(CWnd* window, UINT iconId);
  // NIM_MODIFY with NIF_INFO and the information icon; an empty text removes a shown balloon.
  BOOL ShowBalloon(CWnd* window, LPCWSTR text, LPCWSTR title, UINT timeoutMs);

  // The hook: the callback message's five notifications (1, with the operation's result),
  // WM_DESTROY (the icon is deleted; 0) and the shell's "TaskbarCreated" (the icon is deleted,
  // the id renewed, then OnTaskbarCreated: 1). Anything else: 0.
  BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, CWnd* window, LRESULT* result);

  // The process's icon id: the tick count at the first call.
  static UINT GetTrayIconId();

 private:
  // The icon resource from the module that holds it; shared, never destroyed.
  static HICON LoadIconResource(UINT iconId);
  static void RenewTrayIconId();
};
