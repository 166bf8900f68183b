// The program of the imaging screenshot test: a top-level window at a fixed place on the screen
// that shows every good fixture over a checkerboard, enlarged three times by replication
// (Stretch) and drawn with DrawImageAt, or with AlphaDrawImage when it has alpha; then one
// 32-bit image at opacity 0, 50 and 100, a tiled sub-block, and a child window shaped by the
// region of a ring's alpha (CreateRegionFromAlpha).
//
// Before "ready" it prints "client X Y" (the client area's screen position), one line per drawn
// image, "cell NAME OPACITY X Y WIDTH HEIGHT", and "shape X Y" for the shaped child, in client
// coordinates, so that the test can check the screen. It closes when stdin ends.
#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "FCObjImage.h"
#include "GdiOwners.h"
#include "ImageDraw.h"
#include "ImageFixtures.h"

namespace {

constexpr int kLeft = 12, kTop = 12, kWidth = 1000, kHeight = 640;
constexpr int kScale = 3, kColumns = 8, kCellWidth = 124, kCellHeight = 100, kGridTop = 34, kMargin = 8;
constexpr int kChecker = 8, kLabelHeight = 16, kImageHeight = 69;
constexpr COLORREF kLight = RGB(235, 235, 235), kDark = RGB(150, 150, 150);
constexpr wchar_t kClassName[] = L"ZynImagingShowcase";

struct Cell {
  std::string name;
  std::string label;
  FCObjImage image;  // already enlarged, unless below 8 bits per pixel
  int opacity;       // -1: drawn without alpha
  int x, y;
};

std::vector<Cell> g_cells;
FCObjImage g_tiled;
FCObjImage g_shape;  // the image whose alpha shapes the child window: a ring

void PaintChecker(HDC dc, const RECT& area) {
  for (int y = area.top; y < area.bottom; y += kChecker)
    for (int x = area.left; x < area.right; x += kChecker) {
      const RECT square = {x, y, std::min<int>(x + kChecker, area.right), std::min<int>(y + kChecker, area.bottom)};
      SetBkColor(dc, (x / kChecker + y / kChecker) % 2 ? kDark : kLight);
      ExtTextOutW(dc, 0, 0, ETO_OPAQUE, &square, nullptr, 0, nullptr);
    }
}

// A caption on a white band under an image, cut to the cell's width.
void Label(HDC dc, int x, int y, const std::string& text) {
  const std::wstring wide(text.begin(), text.end());
  RECT band = {x, y, x + kCellWidth - 6, y + kLabelHeight};
  SetBkColor(dc, RGB(255, 255, 255));
  ExtTextOutW(dc, 0, 0, ETO_OPAQUE, &band, nullptr, 0, nullptr);
  band.left += 2;
  DrawTextW(dc, wide.c_str(), static_cast<int>(wide.size()), &band, DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS | DT_NOPREFIX);
}

// Stretch needs 8 bits per pixel: images of 1 and 4 bits are enlarged here, pixel by pixel
// with the colours GetPixelColor gives.
void DrawEnlarged(HDC dc, const FCObjImage& image, int left, int top) {
  for (int y = 0; y < image.Height(); ++y)
    for (int x = 0; x < image.Width(); ++x) {
      const RGBQUAD color = image.GetPixelColor(x, y);
      const RECT square = {left + x * kScale, top + y * kScale, left + (x + 1) * kScale, top + (y + 1) * kScale};
      SetBkColor(dc, RGB(color.rgbRed, color.rgbGreen, color.rgbBlue));
      ExtTextOutW(dc, 0, 0, ETO_OPAQUE, &square, nullptr, 0, nullptr);
    }
}

void Paint(HDC dc) {
  RECT client = {0, 0, kWidth, kHeight};
  PaintChecker(dc, client);
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, RGB(0, 0, 0));
  HGDIOBJ oldFont = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
  const std::string title = "Imaging kit: every fixture decoded, enlarged 3x by replication, over a checkerboard";
  RECT titleBand = {kMargin, 8, kWidth - kMargin, 8 + kLabelHeight};
  SetBkColor(dc, RGB(255, 255, 255));
  ExtTextOutW(dc, 0, 0, ETO_OPAQUE, &titleBand, nullptr, 0, nullptr);
  TextOutW(dc, kMargin + 2, 9, std::wstring(title.begin(), title.end()).c_str(), static_cast<int>(title.size()));
  for (const Cell& cell : g_cells) {
    const int width = cell.image.Width(), height = cell.image.Height();
    if (cell.opacity >= 0) {
      AlphaDrawImage(cell.image, dc, cell.x, cell.y, cell.x + width, cell.y + height, cell.opacity);
    } else if (cell.image.ColorBits() < 8) {
      DrawEnlarged(dc, cell.image, cell.x, cell.y);
    } else {
      DrawImageAt(cell.image, dc, cell.x, cell.y);
    }
    Label(dc, cell.x, cell.y + kImageHeight, cell.label);
  }
  const int tiledX = kMargin + 4 * kCellWidth, tiledY = kGridTop + 5 * kCellHeight;
  DrawImageAt(g_tiled, dc, tiledX, tiledY);
  Label(dc, tiledX, tiledY + kImageHeight, "sub-block 12x12 tiled");
  Label(dc, tiledX + kCellWidth, tiledY + kImageHeight, "region from alpha");
  SelectObject(dc, oldFont);
}

LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_PAINT: {
      PAINTSTRUCT paint;
      HDC dc = BeginPaint(window, &paint);
      if (GetParent(window)) {  // the shaped child: solid dark red inside its region
        RECT client;
        GetClientRect(window, &client);
        SetBkColor(dc, RGB(150, 20, 30));
        ExtTextOutW(dc, 0, 0, ETO_OPAQUE, &client, nullptr, 0, nullptr);
      } else {
        Paint(dc);
      }
      EndPaint(window, &paint);
      return 0;
    }
    case WM_DESTROY:
      if (!GetParent(window)) PostQuitMessage(0);
      return 0;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

void AddCell(const std::string& name, std::string label, FCObjImage image, int opacity, int index) {
  if (image.ColorBits() >= 8) image.Stretch(image.Width() * kScale, image.Height() * kScale);
  Cell cell = {name, std::move(label), std::move(image), opacity, kMargin + index % kColumns * kCellWidth,
               kGridTop + index / kColumns * kCellHeight};
  g_cells.push_back(std::move(cell));
}

// An ellipse of the cell's image size with a round hole, as alpha 255 (the rest 0); the test
// computes the same mask with the same integers.
bool MakeRing(FCObjImage* ring) {
  constexpr int kRingWidth = 111, kHole = 28;
  if (!ring->Create(kRingWidth, kImageHeight, 32)) return false;
  for (int y = 0; y < kImageHeight; ++y)
    for (int x = 0; x < kRingWidth; ++x) {
      const int64_t dx = 2 * x + 1 - kRingWidth, dy = 2 * y + 1 - kImageHeight;
      const bool inEllipse = dx * dx * kImageHeight * kImageHeight + dy * dy * kRingWidth * kRingWidth <
                             static_cast<int64_t>(kRingWidth) * kRingWidth * kImageHeight * kImageHeight;
      ring->GetBits(x, y)[3] = inEllipse && dx * dx + dy * dy >= kHole * kHole ? 255 : 0;
    }
  return true;
}

bool LoadCells() {
  int index = 0;
  FCObjImage rgba;
  for (const imagingtest::Fixture& fixture : imagingtest::ReadManifest()) {
    if (!fixture.good) continue;
    FCObjImage image;
    if (!image.Load(imagingtest::FixturePath(fixture.name).c_str())) return false;
    if (fixture.name == "rgba.png") rgba = image;
    const int opacity = image.ColorBits() == 32 ? 100 : -1;
    std::string label = fixture.name + " " + std::to_string(image.ColorBits());
    AddCell(fixture.name, std::move(label), std::move(image), opacity, index++);
  }
  if (!rgba.IsValidImage()) return false;
  index = (index + kColumns - 1) / kColumns * kColumns;  // a row of its own
  for (int opacity : {0, 50, 100})
    AddCell("rgba.png", "opacity " + std::to_string(opacity), rgba, opacity, index++);
  FCObjImage block;
  if (!rgba.GetSubBlock(&block, {12, 4, 24, 16}) || !g_tiled.Tile(block, 111, kImageHeight)) return false;
  return MakeRing(&g_shape);
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, LPWSTR, int) {
  if (!LoadCells()) return 2;
  WNDCLASSW windowClass = {};
  windowClass.lpfnWndProc = WindowProc;
  windowClass.hInstance = instance;
  windowClass.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512));
  windowClass.lpszClassName = kClassName;
  if (!RegisterClassW(&windowClass)) return 3;
  HWND window = CreateWindowExW(WS_EX_TOPMOST, kClassName, L"Imaging", WS_POPUP | WS_VISIBLE, kLeft, kTop, kWidth,
                                kHeight, nullptr, nullptr, instance, nullptr);
  if (!window) return 4;
  const int shapeX = kMargin + 5 * kCellWidth, shapeY = kGridTop + 5 * kCellHeight;
  HWND shaped = CreateWindowExW(0, kClassName, L"", WS_CHILD | WS_VISIBLE, shapeX, shapeY, g_shape.Width(),
                                g_shape.Height(), window, nullptr, instance, nullptr);
  if (!shaped || !SetWindowRgn(shaped, CreateRegionFromAlpha(g_shape), TRUE)) return 5;  // the window owns it
  UpdateWindow(window);
  GdiFlush();
  MSG message;
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);

  POINT origin = {0, 0};
  ClientToScreen(window, &origin);
  printf("client %ld %ld\n", origin.x, origin.y);
  for (const Cell& cell : g_cells) {
    const int scale = cell.image.ColorBits() < 8 ? kScale : 1;  // see DrawEnlarged
    printf("cell %s %d %d %d %d %d\n", cell.name.c_str(), cell.opacity, cell.x, cell.y, cell.image.Width() * scale,
           cell.image.Height() * scale);
  }
  printf("shape %d %d\n", shapeX, shapeY);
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
