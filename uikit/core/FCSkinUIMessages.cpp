/*
 * Registers the messages by name; the initializers run in declaration order, and WM_TASKBARCREATED
 * holds 0 until the constructor body registers it after the others. Programs share an id only
 * while they register the identical string.
 */
#include "FCSkinUIMessages.h"

FCSkinUIMessages::FCSkinUIMessages(RegisterFunction registerMessage)
    : FC_SKINUI_WM_MOUSEEVENT(registerMessage(L"FC_SKINUI_WM_MOUSEEVENT")),
      FC_SKINUI_WM_PANELWINDOWBASE_RELOAD_SKIN(registerMessage(L"FC_SKINUI_WM_PANELWINDOWBASE_RELOAD_SKIN")),
      FC_SKINUI_WM_RELOAD_ATTRIBUTE(registerMessage(L"FC_SKINUI_WM_RELOAD_ATTRIBUTE")),
      FC_SKINUI_WM_PANELWINDOWBASE_REDDX(registerMessage(L"FC_SKINUI_WM_PANELWINDOWBASE_REDDX")),
      WM_TASKBARCREATED(0),
      FC_SKINUI_WM_TRAYICON(registerMessage(L"FC_SKINUI_WM_TRAYICON")),
      FC_SKINUI_WM_PARENTDRAW(registerMessage(L"FC_SKINUI_WM_PARENTDRAW")) {
  WM_TASKBARCREATED = registerMessage(L"TaskbarCreated");  // the shell's own, registered last
}
