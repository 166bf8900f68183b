/*
 * Runs one window on the calling thread while a second thread listens to the host. The window
 * procedure reaches the caller's callbacks through a global pointer to the spec, so one window
 * runs at a time and the spec must outlive it. Closing the window destroys it, which posts the
 * quit message that ends the loop.
 */
#include "TestWindow.h"

#include <iostream>
#include <string>

namespace uikittest {

namespace {

const TestWindowSpec* g_pSpec = nullptr;

LRESULT CALLBACK TestWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_PAINT: {
      PAINTSTRUCT paint;
      HDC dc = ::BeginPaint(window, &paint);
      if (g_pSpec->paint) g_pSpec->paint(window, dc);
      ::EndPaint(window, &paint);
      if (g_pSpec->painted) g_pSpec->painted(window);
      return 0;
    }
    case WM_ERASEBKGND:
      // Claims the erase as done, so the spec's paint callback has to cover the whole client area
      // itself.
      return 1;
    case WM_DESTROY:
      ::PostQuitMessage(0);
      return 0;
  }
  if (g_pSpec && g_pSpec->message && g_pSpec->message(window, message, wParam, lParam)) return 0;
  return ::DefWindowProcW(window, message, wParam, lParam);
}

}  // namespace

int RunTestWindow(const TestWindowSpec& spec, LPTHREAD_START_ROUTINE reader) {
  const wchar_t kClassName[] = L"ZynUikitTestWindow";
  WNDCLASSW windowClass = {};
  windowClass.lpfnWndProc = TestWindowProc;
  windowClass.hInstance = ::GetModuleHandleW(nullptr);
  windowClass.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
  windowClass.lpszClassName = kClassName;
  ::RegisterClassW(&windowClass);
  RECT frame = {0, 0, spec.client.cx, spec.client.cy};
  const DWORD style = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
  ::AdjustWindowRect(&frame, style, spec.menu);
  // Set before creation, because CreateWindowExW already sends messages to the procedure.
  g_pSpec = &spec;
  // AdjustWindowRect moves left and top below zero, so the outer size is the difference of the
  // edges, not right and bottom alone.
  HWND window = ::CreateWindowExW(0, kClassName, spec.title, style, 40, 40, frame.right - frame.left,
                                  frame.bottom - frame.top, nullptr, nullptr, windowClass.hInstance, nullptr);
  if (!window) return 3;
  if (spec.created) spec.created(window);
  ::ShowWindow(window, SW_SHOWNORMAL);
  ::UpdateWindow(window);
  HANDLE thread = ::CreateThread(nullptr, 0, reader, window, 0, nullptr);

  MSG message;
  while (::GetMessageW(&message, nullptr, 0, 0) > 0) {
    ::TranslateMessage(&message);
    ::DispatchMessageW(&message);
  }
  // Gives the reader five seconds to finish; one still blocked on input does not hold up the
  // return.
  if (thread) {
    ::WaitForSingleObject(thread, 5000);
    ::CloseHandle(thread);
  }
  return 0;
}

DWORD WINAPI CloseWhenHostSays(void* window) {
  std::string line;
  std::getline(std::cin, line);
  ::PostMessageW(static_cast<HWND>(window), WM_CLOSE, 0, 0);
  return 0;
}

}  // namespace uikittest
