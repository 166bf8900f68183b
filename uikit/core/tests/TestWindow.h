#pragma once
// The frame of the toolkit's window test programs, which a host script starts, reads over
// standard output and captures: one captioned top-level window at (40, 40) with the given
// client size, painted without erasing, and the message loop.
#include <windows.h>

#include <functional>

namespace uikittest {

struct TestWindowSpec {
  const wchar_t* title;
  SIZE client;
  bool menu;  // the client size leaves room for a menu bar
  // Called before the window is shown.
  std::function<void(HWND)> created;
  // Each WM_PAINT, between BeginPaint and EndPaint; then `painted`.
  std::function<void(HWND, HDC)> paint;
  std::function<void(HWND)> painted;
  // Other messages; true when handled (the result is then 0). May be empty.
  std::function<bool(HWND, UINT, WPARAM, LPARAM)> message;
};

// Creates the window and dispatches messages until it is destroyed, while `reader` (the host's
// commands) runs on a thread of its own with the window as its argument. Answers 0, or 3 when
// the window cannot be created.
int RunTestWindow(const TestWindowSpec& spec, LPTHREAD_START_ROUTINE reader);

// The usual reader: closes the window (WM_CLOSE) when the host's input ends or sends a line.
DWORD WINAPI CloseWhenHostSays(void* window);

}  // namespace uikittest
