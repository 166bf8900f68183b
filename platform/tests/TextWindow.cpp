// The program of the screenshot test: a top-level window at a fixed place on the screen that
// draws Chinese text with GDI in three rows of kRowHeight pixels:
//   row 0  kFirstText  in "WenQuanYi Micro Hei"
//   row 1  kFirstText  in "宋体" (which the prefix's font replacements map to the same face)
//   row 2  kSecondText in "WenQuanYi Micro Hei"
// It prints "ready" on stdout once it has painted the text, and closes when stdin ends.
#include <windows.h>

#include <cstdio>
#include <thread>

namespace {

constexpr int kLeft = 40, kTop = 40, kWidth = 640, kRowHeight = 64, kRows = 3;
constexpr wchar_t kFirstText[] = L"病毒已清除 实时防护已开启";
constexpr wchar_t kSecondText[] = L"文件已删除 访问被拒绝 隔离";

void DrawRow(HDC dc, int row, const wchar_t* face, const wchar_t* text) {
  HFONT font = CreateFontW(-40, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                           CLIP_DEFAULT_PRECIS, NONANTIALIASED_QUALITY, DEFAULT_PITCH, face);
  HGDIOBJ old = SelectObject(dc, font);
  RECT rect = {8, row * kRowHeight, kWidth, (row + 1) * kRowHeight};
  DrawTextW(dc, text, -1, &rect, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
  SelectObject(dc, old);
  DeleteObject(font);
}

LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_PAINT: {
      PAINTSTRUCT paint;
      HDC dc = BeginPaint(window, &paint);
      RECT client;
      GetClientRect(window, &client);
      FillRect(dc, &client, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
      SetBkMode(dc, TRANSPARENT);
      SetTextColor(dc, RGB(0, 0, 0));
      DrawRow(dc, 0, L"WenQuanYi Micro Hei", kFirstText);
      DrawRow(dc, 1, L"宋体", kFirstText);
      DrawRow(dc, 2, L"WenQuanYi Micro Hei", kSecondText);
      EndPaint(window, &paint);
      return 0;
    }
    case WM_DESTROY:
      PostQuitMessage(0);
      return 0;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, LPWSTR, int) {
  WNDCLASSW windowClass = {};
  windowClass.lpfnWndProc = WindowProc;
  windowClass.hInstance = instance;
  windowClass.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512));
  windowClass.lpszClassName = L"ZynTextWindow";
  if (!RegisterClassW(&windowClass)) return 2;
  HWND window = CreateWindowExW(WS_EX_TOPMOST, L"ZynTextWindow", L"中文文字", WS_POPUP | WS_VISIBLE, kLeft,
                                kTop, kWidth, kRows * kRowHeight, nullptr, nullptr, instance, nullptr);
  if (!window) return 3;
  UpdateWindow(window);
  GdiFlush();
  // Hands the drawing on towards the X server; the test still waits until it shows there.
  MSG message;
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
  fputs("ready\n", stdout);
  fflush(stdout);

  std::thread([window] {
    char buffer[64];
    DWORD read = 0;
    while (ReadFile(GetStdHandle(STD_INPUT_HANDLE), buffer, sizeof(buffer), &read, nullptr) && read > 0) {
    }
    PostMessageW(window, WM_CLOSE, 0, 0);
  }).detach();

  while (GetMessageW(&message, nullptr, 0, 0) > 0) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  return 0;
}
