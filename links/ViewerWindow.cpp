/*
 * Finds the viewer by its exact window title, so the window must carry this very text.
 */
#include "ViewerWindow.h"

const char kViewerMutexName[] = "ZynRidad";
const wchar_t kViewerWindowTitle[] = L"Zyn杀毒文件恢复区";

bool RaiseRunningViewer() {
  const HWND viewer = FindWindowW(nullptr, kViewerWindowTitle);
  if (viewer == nullptr)
    return false;
  // Bringing a minimised window to the foreground does not restore it, so that comes first.
  if (IsIconic(viewer))
    ShowWindow(viewer, SW_RESTORE);
  SetForegroundWindow(viewer);
  return true;
}
