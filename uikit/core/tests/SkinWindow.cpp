// A window that shows skin images read through the folder loader, the package loader and the
// custom entry's override, under a menu bar whose "#" texts the language table translated.
// The host test (skin_window_test.py) drives it over the standard handles:
//   skin_window.exe SAMPLES_ROOT      selects Default 2052 and shows the window
//   stdin "1033" / "2052"             applies that language of Default and repaints
//   stdin "quit"                      ends it
// After every paint it prints "ready X Y" (the client area's top-left corner on the screen),
// one line "image <column> <row> <x> <y>" per image drawn (client coordinates) and one line
// "menu <path> <id> <text>" per menu item, in UTF-8, then "end".
#include <ImageDraw.h>
#include <windows.h>

#include <cstdio>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "FCSkinUIManager.h"
#include "Samples.h"
#include "TestWindow.h"

namespace {

// The layout, in client coordinates: a header band with the title, then three columns.
const int kClientWidth = 832;
const int kClientHeight = 376;
const int kHeaderHeight = 40;
const int kColumnWidth = 272;
const int kMargin = 16;
const int kLabelHeight = 32;
const int kRowHeight = 60;
const int kImageSlot = 48;  // images are centred in a slot this high
const COLORREF kBrand = RGB(0x1E, 0x6F, 0xD9);
const COLORREF kBrandDark = RGB(0x15, 0x57, 0xB0);
const COLORREF kGround = RGB(0xF4, 0xF6, 0xF9);
const COLORREF kPanel = RGB(0xFF, 0xFF, 0xFF);
const COLORREF kHairline = RGB(0xE2, 0xE6, 0xEC);
const COLORREF kText = RGB(0x1F, 0x23, 0x29);
const COLORREF kSecondaryText = RGB(0x6B, 0x74, 0x80);

// The menu bar as a template: "#" + key texts, command ids, submenus.
struct MenuItem {
  const wchar_t* text;
  UINT id;
  const MenuItem* submenu;
};
const MenuItem kFileMenu[] = {{L"#Menu.Quick", 101, nullptr},
                              {L"#Menu.Full", 102, nullptr},
                              {nullptr, 0, nullptr},
                              {L"#Menu.Exit", 103, nullptr},
                              {L"", 0, nullptr}};
const MenuItem kHelpMenu[] = {{L"#Menu.About", 105, nullptr}, {L"", 0, nullptr}};
const MenuItem kMenuBar[] = {
    {L"#Menu.File", 0, kFileMenu}, {L"#Menu.Setting", 104, nullptr}, {L"#Menu.Help", 0, kHelpMenu}, {L"", 0, nullptr}};

HMENU BuildMenu(const MenuItem* items, bool bar) {
  HMENU menu = bar ? ::CreateMenu() : ::CreatePopupMenu();
  for (const MenuItem* item = items; !item->text || *item->text; ++item) {
    if (!item->text)
      ::AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
    else if (item->submenu)
      ::AppendMenuW(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(BuildMenu(item->submenu, false)), item->text);
    else
      ::AppendMenuW(menu, MF_STRING, item->id, item->text);
  }
  return menu;
}

void PrintMenu(HMENU menu, const std::string& path) {
  for (int i = 0; i < ::GetMenuItemCount(menu); ++i) {
    wchar_t text[128] = {};
    ::GetMenuStringW(menu, i, text, 128, MF_BYPOSITION);
    const std::string here = path + std::to_string(i);
    std::printf("menu %s %d %s\n", here.c_str(), static_cast<int>(::GetMenuItemID(menu, i)), uikittest::Utf8(text).c_str());
    if (HMENU sub = ::GetSubMenu(menu, i)) PrintMenu(sub, here + ".");
  }
}

// The images each column shows, with a caption each; where their loaders come from is said at
// DrawImageOf.
struct Column {
  const wchar_t* label;  // a language key
  const wchar_t* images[4];
  const wchar_t* captions[4];
  int captionLeft;  // from the images' left edge: past the column's widest image
};
const Column kColumns[] = {
    {L"Label.Folder",
     {L"images/strip3.bmp", L"images/frame9.bmp", L"images/badge.png", L"images/badge.tga"},
     {L"strip3.bmp", L"frame9.bmp", L"badge.png (RGBA)", L"badge.tga"},
     106},
    {L"Label.Package",
     {L"images/strip3.bmp", L"images/badge32.bmp", L"images/\u626B\u63CF.bmp", L"images/logo.bmp"},
     {L"strip3.bmp", L"badge32.bmp (alpha)", L"\u626B\u63CF.bmp (GBK)", L"logo.bmp"},
     106},
    {L"Label.Custom",
     {L"images/logo.bmp", L"images/logo.bmp", nullptr, nullptr},
     {L"logo.bmp \u00B7 custom\\C1", L"logo.bmp \u00B7 skin\\Default", nullptr, nullptr},
     64},
};

class SkinWindow {
 public:
  explicit SkinWindow(HWND window) : m_window(window) {}

  void ApplyLanguage(int code) {
    FCSkinUIManager* manager = GetSkinUIManager();
    manager->ApplySkin(manager->FindSkin(L"Default", code));
    HMENU old = ::GetMenu(m_window);
    HMENU bar = BuildMenu(kMenuBar, true);
    TranslateMenu(bar);
    ::SetMenu(m_window, bar);
    if (old) ::DestroyMenu(old);
    ::SetWindowTextW(m_window, GetLanguageString(L"Window.Title"));
    m_announce = true;
    ::InvalidateRect(m_window, nullptr, TRUE);
  }

  void Paint(HDC dc) {
    RECT client;
    ::GetClientRect(m_window, &client);
    Fill(dc, client, kGround);
    PaintHeader(dc, client.right);
    FCFontCache& fonts = GetSkinUIManager()->GetFontCache();
    ::SelectObject(dc, fonts.GetDefaultFont()->GetSafeHandle());
    ::SetBkMode(dc, TRANSPARENT);
    m_drawn.clear();
    for (int c = 0; c < 3; ++c) {
      const int left = kMargin + c * kColumnWidth;
      const int top = kHeaderHeight + kMargin;
      RECT panel = {left, top, left + kColumnWidth - kMargin, kClientHeight - kMargin};
      Fill(dc, panel, kHairline);
      ::InflateRect(&panel, -1, -1);
      Fill(dc, panel, kPanel);
      RECT label = {left + 12, top, panel.right, top + kLabelHeight};
      ::SetTextColor(dc, kText);
      ::DrawTextW(dc, GetLanguageString(kColumns[c].label), -1, &label, DT_SINGLELINE | DT_VCENTER | DT_LEFT);
      for (int row = 0; row < 4; ++row) {
        const int x = left + 12, slot = top + kLabelHeight + row * kRowHeight;
        if (!kColumns[c].images[row] || !DrawImageOf(dc, c, row, x, slot)) continue;
        RECT caption = {x + kColumns[c].captionLeft, slot, panel.right - 8, slot + kImageSlot};
        ::SetTextColor(dc, kSecondaryText);
        ::DrawTextW(dc, kColumns[c].captions[row], -1, &caption,
                    DT_SINGLELINE | DT_VCENTER | DT_LEFT | DT_END_ELLIPSIS);
      }
    }
  }

  void Announce() {
    if (!m_announce) return;
    m_announce = false;
    POINT origin = {0, 0};
    ::ClientToScreen(m_window, &origin);
    std::printf("ready %ld %ld\n", origin.x, origin.y);
    for (const Drawn& image : m_drawn) std::printf("image %d %d %d %d\n", image.column, image.row, image.x, image.y);
    PrintMenu(::GetMenu(m_window), "");
    std::printf("end\n");
    std::fflush(stdout);
  }

 private:
  struct Drawn {
    int column, row, x, y;
  };

  static void Fill(HDC dc, const RECT& rect, COLORREF colour) {
    HBRUSH brush = ::CreateSolidBrush(colour);
    ::FillRect(dc, &rect, brush);
    ::DeleteObject(brush);
  }

  // The brand band with the window's title in the skin's face, 16 pixels, bold.
  static void PaintHeader(HDC dc, int width) {
    TRIVERTEX corners[2] = {
        {0, 0, static_cast<COLOR16>(GetRValue(kBrand) << 8), static_cast<COLOR16>(GetGValue(kBrand) << 8),
         static_cast<COLOR16>(GetBValue(kBrand) << 8), 0},
        {width, kHeaderHeight, static_cast<COLOR16>(GetRValue(kBrandDark) << 8),
         static_cast<COLOR16>(GetGValue(kBrandDark) << 8), static_cast<COLOR16>(GetBValue(kBrandDark) << 8), 0}};
    GRADIENT_RECT band = {0, 1};
    ::GradientFill(dc, corners, 2, &band, 1, GRADIENT_FILL_RECT_V);
    FCSkinUIManager* manager = GetSkinUIManager();
    const FCSkinInfo* skin = manager->GetCurrentSkin();
    CFont* title = manager->GetFontCache().GetFont(skin->fontName, 16, FW_BOLD, FALSE, FALSE, DEFAULT_CHARSET);
    ::SelectObject(dc, title->GetSafeHandle());
    ::SetBkMode(dc, TRANSPARENT);
    ::SetTextColor(dc, RGB(0xFF, 0xFF, 0xFF));
    RECT text = {kMargin, 0, width - kMargin, kHeaderHeight};
    ::DrawTextW(dc, GetLanguageString(L"Window.Title"), -1, &text, DT_SINGLELINE | DT_VCENTER | DT_LEFT);
  }

  // Column 0: the current skin (the folder Default, completed by the custom entry C1).
  // Column 1: the package's own loader. Column 2: the current skin's logo (the custom
  // override) beside the folder skin's own.
  bool DrawImageOf(HDC dc, int column, int row, int x, int slot) {
    const wchar_t* name = kColumns[column].images[row];
    FCSkinUIManager* manager = GetSkinUIManager();
    FCObjImage image;
    bool loaded = false;
    if (column == 1)
      loaded = manager->FindSkin(L"Pack", 2052)->pSkinLoader->LoadImage(name, &image);
    else if (column == 2 && row == 1)
      loaded = manager->GetCurrentSkin()->pSkinLoader->LoadImage(name, &image);
    else
      loaded = manager->LoadSkinImage(name, &image);
    if (!loaded) return false;
    const int y = slot + (kImageSlot - image.Height()) / 2;
    m_drawn.push_back({column, row, x, y});
    if (image.ColorBits() == 32)
      AlphaDrawImage(image, dc, x, y, x + image.Width(), y + image.Height(), 100);
    else
      DrawImageAt(image, dc, x, y);
    return true;
  }

  HWND m_window;
  bool m_announce = true;
  std::vector<Drawn> m_drawn;
};

// Reads the host's commands and posts them to the window.
DWORD WINAPI ReadCommands(void* window) {
  std::string line;
  while (std::getline(std::cin, line)) {
    if (line == "quit") break;
    ::PostMessageW(static_cast<HWND>(window), WM_APP, static_cast<WPARAM>(std::stoi(line)), 0);
  }
  ::PostMessageW(static_cast<HWND>(window), WM_APP, 0, 0);
  return 0;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc != 2) return 2;
  uikittest::UseSkinFolders(argv[1]);

  std::unique_ptr<SkinWindow> skinWindow;
  uikittest::TestWindowSpec spec = {L"", {kClientWidth, kClientHeight}, true};
  spec.created = [&skinWindow](HWND window) {
    skinWindow.reset(new SkinWindow(window));
    skinWindow->ApplyLanguage(2052);
  };
  spec.paint = [&skinWindow](HWND, HDC dc) { skinWindow->Paint(dc); };
  spec.painted = [&skinWindow](HWND) { skinWindow->Announce(); };
  // A line from the host: a language code, or 0 to end.
  spec.message = [&skinWindow](HWND window, UINT message, WPARAM wParam, LPARAM) {
    if (message != WM_APP) return false;
    if (wParam == 0)
      ::DestroyWindow(window);
    else
      skinWindow->ApplyLanguage(static_cast<int>(wParam));
    return true;
  };
  return uikittest::RunTestWindow(spec, ReadCommands);
}
