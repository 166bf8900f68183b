#pragma once
// The window messages of the toolkit, registered with the system so that every window,
// control and tray icon of every program of the product agrees on their ids.
#include <windows.h>

class FCSkinUIMessages {
 public:
  typedef UINT(WINAPI* RegisterFunction)(LPCWSTR name);

  // Registers the seven messages through `registerMessage` (tests record the calls).
  explicit FCSkinUIMessages(RegisterFunction registerMessage = ::RegisterWindowMessageW);

  // Mouse notifications; registered, but nothing sends or handles it.
  UINT FC_SKINUI_WM_MOUSEEVENT;
  // A panel window rebuilds its panel from its skin file, keeping its controls.
  UINT FC_SKINUI_WM_PANELWINDOWBASE_RELOAD_SKIN;
  // Sent to a new owner-drawn control with wParam = its attribute node: read your attributes.
  UINT FC_SKINUI_WM_RELOAD_ATTRIBUTE;
  // A panel window moves its member values into its controls again.
  UINT FC_SKINUI_WM_PANELWINDOWBASE_REDDX;
  // The shell's "TaskbarCreated": the taskbar was created again.
  UINT WM_TASKBARCREATED;
  // The tray icon's callback message.
  UINT FC_SKINUI_WM_TRAYICON;
  // A child control asks its panel window to paint the background under it: wParam = the
  // child's device context, lParam = the child's window.
  UINT FC_SKINUI_WM_PARENTDRAW;
};
