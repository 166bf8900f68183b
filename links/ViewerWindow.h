#pragma once

#include <windows.h>

// How the suite finds the running quarantine viewer: the single-instance name it holds ("Global\"
// is put before it) and its main window's title.
extern const char kViewerMutexName[];
extern const wchar_t kViewerWindowTitle[];

// Restores the running viewer's window when it is minimised and brings it to the foreground;
// false when no window of that title exists (the viewer is still starting).
bool RaiseRunningViewer();
