// The leaf panel items in a window: the sample skin's Items.xml (uikit/tests/skingen.py,
// items_window) built into an item tree and painted on every WM_PAINT through a memory DC,
// with the cards' captions drawn over it. The three-state buttons 801, 802 and 803 are put
// into their normal, hover and pressed states; the image list 900 animates on its timer.
// The host test (items_window_test.py) drives it:
//   uikit_items_window.exe SAMPLES_ROOT   selects Default 2052 and shows the window
// After the first paint it prints "ready X Y" (the client area's top-left corner on the
// screen); it ends when its standard input ends or reads a line.
#include <windows.h>

#include <cstdio>
#include <memory>
#include <string>

#include "FCDCState.h"
#include "FCMemDC.h"
#include "FCPanelItemTop.h"
#include "FCSkinUIManager.h"
#include "Samples.h"
#include "TestWindow.h"

namespace {

const int kButtonIds[] = {801, 802, 803};
const int kButtonStates[] = {0, 1, 3};  // normal, hover, pressed
const SIZE kClient = {640, 432};
const COLORREF kText = RGB(0x1F, 0x23, 0x29), kSecondary = RGB(0x6B, 0x74, 0x80), kWhite = RGB(255, 255, 255);

// A text of the picture: its rectangle in client coordinates, colour, pixel height, weight and
// horizontal alignment.
struct Caption {
  RECT rect;
  const wchar_t* text;
  COLORREF colour;
  int px, weight;
  UINT align;
};

const Caption kCaptions[] = {
    {{16, 0, 624, 48}, L"\u9762\u677F\u5143\u7D20", kWhite, 18, FW_BOLD, DT_LEFT},  // 面板元素
    {{32, 74, 300, 96}, L"\u72B6\u6001\u4E0E\u8FDB\u5EA6", kText, 14, FW_BOLD, DT_LEFT},  // 状态与进度
    {{344, 74, 612, 96}, L"\u56FE\u6807\u4E0E\u6309\u94AE", kText, 14, FW_BOLD, DT_LEFT},  // 图标与按钮
    {{32, 290, 600, 312}, L"\u56FE\u50CF\u5217\u8868\u4E0E\u52A8\u753B", kText, 14, FW_BOLD, DT_LEFT},  // 图像列表与动画
    // Under the status items: 已保护, 已关闭, 已暂停.
    {{24, 160, 104, 176}, L"\u5DF2\u4FDD\u62A4", kSecondary, 12, FW_NORMAL, DT_CENTER},
    {{96, 160, 176, 176}, L"\u5DF2\u5173\u95ED", kSecondary, 12, FW_NORMAL, DT_CENTER},
    {{168, 160, 248, 176}, L"\u5DF2\u6682\u505C", kSecondary, 12, FW_NORMAL, DT_CENTER},
    // Under the icons: 资源, 资源 48, 皮肤文件, 仅皮肤.
    {{344, 160, 408, 176}, L"\u8D44\u6E90", kSecondary, 12, FW_NORMAL, DT_CENTER},
    {{408, 160, 472, 176}, L"\u8D44\u6E90 48", kSecondary, 12, FW_NORMAL, DT_CENTER},
    {{480, 160, 544, 176}, L"\u76AE\u80A4\u6587\u4EF6", kSecondary, 12, FW_NORMAL, DT_CENTER},
    {{544, 160, 608, 176}, L"\u4EC5\u76AE\u80A4", kSecondary, 12, FW_NORMAL, DT_CENTER},
    // Under the buttons: 正常, 悬停, 按下.
    {{352, 224, 428, 240}, L"\u6B63\u5E38", kSecondary, 12, FW_NORMAL, DT_CENTER},
    {{438, 224, 514, 240}, L"\u60AC\u505C", kSecondary, 12, FW_NORMAL, DT_CENTER},
    {{524, 224, 600, 240}, L"\u6309\u4E0B", kSecondary, 12, FW_NORMAL, DT_CENTER},
    // Under the frames and the animation: 帧 0 .. 帧 3, 动画 150 毫秒.
    {{24, 370, 104, 386}, L"\u5E27 0", kSecondary, 12, FW_NORMAL, DT_CENTER},
    {{88, 370, 168, 386}, L"\u5E27 1", kSecondary, 12, FW_NORMAL, DT_CENTER},
    {{152, 370, 232, 386}, L"\u5E27 2", kSecondary, 12, FW_NORMAL, DT_CENTER},
    {{216, 370, 296, 386}, L"\u5E27 3", kSecondary, 12, FW_NORMAL, DT_CENTER},
    {{290, 384, 410, 400}, L"\u52A8\u753B 150 \u6BEB\u79D2", kSecondary, 12, FW_NORMAL, DT_CENTER},
    // Beside them: 四帧并排的图像条，洋红色透明 / 计时器每 150 毫秒换一帧.
    {{440, 326, 620, 342}, L"\u56DB\u5E27\u5E76\u6392\u7684\u56FE\u50CF\u6761\uFF0C\u6D0B\u7EA2\u8272\u900F\u660E",
     kSecondary, 12, FW_NORMAL, DT_LEFT},
    {{440, 348, 620, 364}, L"\u8BA1\u65F6\u5668\u6BCF 150 \u6BEB\u79D2\u6362\u4E00\u5E27", kSecondary, 12,
     FW_NORMAL, DT_LEFT},
};

class ItemsWindow {
 public:
  bool Build(HWND window) {
    m_host.Attach(window);
    m_top.reset(new FCPanelItemTop(&m_host));
    if (!m_top->LoadSkin(L"Items.xml")) return false;
    RECT client;
    ::GetClientRect(window, &client);
    m_top->Layout(client.right, client.bottom, m_top->GetWidth(), m_top->GetHeight());
    for (int i = 0; i < 3; ++i) {
      FCPanelItemBase* button = m_top->FindItemById(kButtonIds[i]);
      if (!button || !button->SetPropertyValue(L"tristate", _variant_t(static_cast<long>(kButtonStates[i])))) return false;
    }
    return true;
  }

  void Paint(HWND window, HDC target) {
    RECT client;
    ::GetClientRect(window, &client);
    CDC* dc = CDC::FromHandle(target);
    FCMemDC memory(dc, client);
    {
      FCDCState state(&memory);
      memory.SelectObject(GetSkinUIManager()->GetFontCache().GetDefaultFont());
      m_top->Draw(&memory);
    }
    DrawCaptions(&memory);
    memory.BlitBack();
  }

  void Announce(HWND window) {
    if (m_announced) return;
    m_announced = true;
    POINT origin = {0, 0};
    ::ClientToScreen(window, &origin);
    std::printf("ready %ld %ld\n", origin.x, origin.y);
    std::fflush(stdout);
  }

  void Close() {
    m_top.reset();
    m_host.Detach();
  }

 private:
  static void DrawCaptions(CDC* dc) {
    FCDCState state(dc);
    dc->SetBkMode(TRANSPARENT);
    for (const Caption& caption : kCaptions) {
      LOGFONTW font = {};
      font.lfHeight = -caption.px;
      font.lfWeight = caption.weight;
      font.lfCharSet = DEFAULT_CHARSET;
      lstrcpynW(font.lfFaceName, L"\u5FAE\u8F6F\u96C5\u9ED1", LF_FACESIZE);  // 微软雅黑
      dc->SelectObject(GetCachedFont(font));
      dc->SetTextColor(caption.colour);
      RECT rect = caption.rect;
      dc->DrawText(caption.text, -1, &rect, caption.align | DT_VCENTER | DT_SINGLELINE);
    }
  }

  CWnd m_host;
  std::unique_ptr<FCPanelItemTop> m_top;
  bool m_announced = false;
};

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc != 2) return 2;
  uikittest::UseSkinFolders(argv[1]);
  if (!SelectSkin(L"Default", 2052)) return 3;
  ItemsWindow picture;
  bool built = false;
  uikittest::TestWindowSpec spec = {L"\u9762\u677F\u5143\u7D20", kClient, false};
  spec.created = [&](HWND window) { built = picture.Build(window); };
  spec.paint = [&](HWND window, HDC dc) {
    if (built) picture.Paint(window, dc);
  };
  spec.painted = [&](HWND window) {
    if (built) picture.Announce(window);
  };
  const int result = uikittest::RunTestWindow(spec, uikittest::CloseWhenHostSays);
  picture.Close();
  return built ? result : 4;
}
