// The text items and the markup static in a visible window: a skinned panel with two string
// items (one fitted to its text), a markup item and a markup static ("staticex") drawn by the
// markup renderer's GDI drawing (Wine's rich edit renders nothing), coloured runs included.
// The host test (markup_window_test.py) captures and checks it:
//   uikit_markup_window.exe [SAMPLES_ROOT]   (the samples' root that window_program passes is unused)
// After the first paint it prints "ready X Y" (the client area's top-left corner on the
// screen), "item ID LEFT TOP RIGHT BOTTOM" for each text item and the static (client
// coordinates, the static's window rectangle), then "end". It ends when its standard input
// ends or reads a line.
#include <windows.h>

#include <cstdio>
#include <memory>

#include "FCPanelItemTop.h"
#include "FCPanelItemWIN32Ctrl.h"
#include "FCSkinUIManager.h"
#include "TestWindow.h"

namespace {

const int kWidth = 480, kHeight = 300;
const int kItemIds[] = {1, 2, 3, 4};

// The panel (background 0xF2F5FA), a title, a fitted string, a markup item and a markup
// static; the static's markup is an attribute, so it is escaped.
const char kSkin[] =
    u8"<mainframe width=\"480\" height=\"300\" init_x=\"40\" init_y=\"40\">"
    u8"<panel width=\"480\" height=\"300\" filltype=\"1\" fillvalue=\"16446962\" color_scheme=\"0\">"
    u8"<string_item id=\"1\" x=\"20\" y=\"14\" width=\"440\" height=\"26\" font_px=\"18\" font_weight=\"700\""
    u8" txt_color=\"3158064\" color_scheme=\"0\" text=\"标记文本 Markup text\"/>"
    u8"<string_item id=\"2\" x=\"20\" y=\"44\" width=\"400\" height=\"40\" auto_fit=\"1\" txt_color=\"8421504\""
    u8" color_scheme=\"0\" text=\"自动适应的说明文字\"/>"
    u8"<string_item_ex id=\"3\" x=\"20\" y=\"72\" width=\"440\" height=\"96\" font_px=\"14\" linespacing=\"24\">"
    u8"<![CDATA[<b>实时防护</b> 已开启，病毒库 <u>已更新</u><br>"
    u8"<font color=#D02020>红色 red run</font> 与 <font color=#2050D0>蓝色 blue run</font><br>"
    u8"<center><i>居中的一行 centred line</i></center>]]></string_item_ex>"
    u8"<win32_ctrl id=\"4\" x=\"20\" y=\"180\" width=\"440\" height=\"100\" ctrl_name=\"staticex\" ctrl_id=\"1201\""
    u8" linespace=\"26\" text=\"&lt;h4 color=#208040&gt;绿色标题 green heading&lt;/h&gt;&lt;br&gt;"
    u8"&lt;right&gt;&lt;font color=#D02020&gt;&lt;b&gt;右对齐 red right&lt;/b&gt;&lt;/font&gt;&lt;/right&gt;&lt;br&gt;"
    u8"一行很长的文字会在矩形的宽度处换行，超出底部的部分不会画出来。 A long line wraps at the width, "
    u8"and what runs below the bottom is cut off.\"/>"
    u8"</panel></mainframe>";

class MarkupWindow {
 public:
  void Create(HWND window) {
    ::SetWindowLongW(window, GWL_STYLE, ::GetWindowLongW(window, GWL_STYLE) | WS_CLIPCHILDREN);
    m_host.Attach(window);
    m_top.reset(new FCPanelItemTop(&m_host));
    FCAttrTreePtr tree(CreateAttrTree());
    FCMemorySource source = {const_cast<char*>(kSkin), FALSE, CP_UTF8};
    if (tree && tree->Load(FC_ATTRTREE_MEMORY, &source)) m_top->BuildFromTree(tree.get());
    m_top->Layout(kWidth, kHeight, m_top->GetWidth(), m_top->GetHeight());
    // A first frame before anything paints, for a child that paints before the window.
    CDC* screen = m_host.GetDC();
    m_frame.reset(new CBitmap);
    m_frame->CreateCompatibleBitmap(screen, kWidth, kHeight);
    DrawFrame(screen);
    m_host.ReleaseDC(screen);
  }

  void Destroy() {
    m_top.reset();
    m_host.Detach();
  }

  // The tree into a bitmap kept for the static's background, then onto the screen.
  void Paint(HDC dc) { DrawFrame(CDC::FromHandle(dc)); }

  // FC_SKINUI_WM_PARENTDRAW: the part of the last frame under the child.
  bool Message(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message != GetSkinUIManager()->GetMessages().FC_SKINUI_WM_PARENTDRAW || !m_frame) return false;
    RECT rect;
    ::GetWindowRect(reinterpret_cast<HWND>(lParam), &rect);
    ::MapWindowPoints(HWND_DESKTOP, window, reinterpret_cast<POINT*>(&rect), 2);
    CDC memory;
    memory.CreateCompatibleDC(nullptr);
    CBitmap* old = memory.SelectObject(m_frame.get());
    ::BitBlt(reinterpret_cast<HDC>(wParam), 0, 0, rect.right - rect.left, rect.bottom - rect.top, memory.GetSafeHdc(),
             rect.left, rect.top, SRCCOPY);
    memory.SelectObject(old);
    return true;
  }

  void Announce(HWND window) {
    if (m_announced || !m_top) return;
    m_announced = true;
    POINT origin = {0, 0};
    ::ClientToScreen(window, &origin);
    std::printf("ready %ld %ld\n", origin.x, origin.y);
    for (int id : kItemIds) {
      FCPanelItemBase* item = m_top->FindItemById(id);
      if (!item) continue;
      const CPoint corner = item->ItemToWindow(CPoint(0, 0));
      std::printf("item %d %ld %ld %ld %ld\n", id, corner.x, corner.y, corner.x + item->GetWidth(),
                  corner.y + item->GetHeight());
    }
    std::printf("end\n");
    std::fflush(stdout);
  }

 private:
  void DrawFrame(CDC* dc) {
    if (!m_top || !m_frame) return;
    CDC memory;
    memory.CreateCompatibleDC(dc);
    CBitmap* old = memory.SelectObject(m_frame.get());
    m_top->Draw(&memory);
    ::BitBlt(dc->GetSafeHdc(), 0, 0, kWidth, kHeight, memory.GetSafeHdc(), 0, 0, SRCCOPY);
    memory.SelectObject(old);
  }

  CWnd m_host;
  std::unique_ptr<FCPanelItemTop> m_top;
  std::unique_ptr<CBitmap> m_frame;
  bool m_announced = false;
};

}  // namespace

int wmain(int, wchar_t**) {
  MarkupWindow window;
  uikittest::TestWindowSpec spec = {L"\u6807\u8BB0\u6587\u672C", SIZE{kWidth, kHeight}, false};
  spec.created = [&window](HWND hwnd) { window.Create(hwnd); };
  spec.paint = [&window](HWND, HDC dc) { window.Paint(dc); };
  spec.painted = [&window](HWND hwnd) { window.Announce(hwnd); };
  spec.message = [&window](HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    return window.Message(hwnd, message, wParam, lParam);
  };
  const int result = uikittest::RunTestWindow(spec, uikittest::CloseWhenHostSays);
  window.Destroy();
  return result;
}
