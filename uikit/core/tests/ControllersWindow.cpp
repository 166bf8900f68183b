// The controllers' picture: the sample skin's Controllers.xml drawn element by element, each
// through the controllers its element names (see uikit/tests/skingen.py, controllers_window):
// fills with borders, labels in their fonts, three-state strips cut by state and composed as
// buttons, nine-part frames stretched and tiled, and one image under four colour schemes.
// The host test (controllers_window_test.py) drives it:
//   controllers_window.exe SAMPLES_ROOT   selects Default 2052 and shows the window
// After the first paint it prints "ready X Y" (the client area's top-left corner on the screen),
// "drawn <index> <element>" for every child of the root it drew (index among the children,
// from 0), "text <index> <left> <top> <right> <bottom>" for the text over each button (client
// coordinates), then "end". It ends when its standard input ends or reads a line.
#include <ImageDraw.h>
#include <windows.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "FCColorScheme.h"
#include "FCController_Basic.h"
#include "FCController_Fill.h"
#include "FCController_Font.h"
#include "FCController_Image.h"
#include "FCController_Text.h"
#include "FCGeometry.h"
#include "FCSkinUIManager.h"
#include "Samples.h"
#include "TestWindow.h"

namespace {

// One child of the root: its element name and every controller an element may carry, loaded
// from it (a controller whose keys the element lacks keeps its defaults).
struct Sample {
  explicit Sample(const FCAttrNode& node) {
    _bstr_t name;
    node.m_pTree->GetName(node.m_hNode, &name);
    tag = name;
    rect.LoadAttrib(&node);
    fill.LoadAttrib(&node);
    border.LoadAttrib(&node);
    text.LoadAttrib(&node);
    font.LoadAttrib(&node);
    stateText.LoadAttrib(&node);
    strip.LoadAttrib(&node);
    frame.LoadAttrib(&node);
    image.LoadAttrib(&node);
    const FCAttrAccessor attributes(&node);
    attributes.GetInt(L"state", &state);
    attributes.GetInt(L"hue", &hue);
    attributes.GetInt(L"saturation", &saturation);
    attributes.GetInt(L"brightness", &brightness);
    attributes.GetInt(L"contrast", &contrast);
  }

  RECT Rect() const { return RectFromXYWH(rect.GetX(), rect.GetY(), rect.GetWidth(), rect.GetHeight()); }

  std::wstring tag;
  FCController_Dimention rect;
  FCController_Fill fill;
  FCController_Border border;
  FCController_Text text;
  FCController_Font font;
  FCController_3StateText stateText;
  FCController_3StateBK9Part strip;
  FCController_Image9Part frame;
  FCController_Image image;
  FCController_ColorScheme scheme;
  int state = 0, hue = 100, saturation = 100, brightness = 100, contrast = 100;
};

class ControllersWindow {
 public:
  bool Load() {
    const FCSkinInfo* skin = GetSkinUIManager()->GetCurrentSkin();
    FCAttrTreePtr tree(CreateAttrTree());
    const _bstr_t path = skin->file + L"/Controllers.xml";
    if (!tree || !skin->pSkinLoader->LoadAttrTree(path, tree.get())) return false;
    FCAttrNode root(tree.get());
    if (!tree->GetRoot(&root.m_hNode)) return false;
    FCAttrAccessor(&root).GetInt(L"width", &m_width);
    FCAttrAccessor(&root).GetInt(L"height", &m_height);
    ForEachChildElement(root, [this](const FCAttrNode& child) { m_samples.emplace_back(new Sample(child)); });
    root.Release();
    return !m_samples.empty();
  }

  SIZE ClientSize() const { return SIZE{m_width, m_height}; }

  void Paint(CDC* dc) {
    m_report.clear();
    dc->SetBkMode(TRANSPARENT);
    for (size_t index = 0; index < m_samples.size(); ++index)
      if (Draw(dc, *m_samples[index], static_cast<int>(index)))
        m_report.push_back("drawn " + std::to_string(index) + " " + uikittest::Utf8(m_samples[index]->tag.c_str()));
  }

  void Announce(HWND window) {
    if (m_announced) return;
    m_announced = true;
    POINT origin = {0, 0};
    ::ClientToScreen(window, &origin);
    std::printf("ready %ld %ld\n", origin.x, origin.y);
    for (const std::string& line : m_report) std::printf("%s\n", line.c_str());
    std::printf("end\n");
    std::fflush(stdout);
  }

 private:
  bool Draw(CDC* dc, const Sample& sample, int index) {
    const RECT rect = sample.Rect();
    FCObjImage picture;
    if (sample.tag == L"fill") {
      sample.fill.DrawFill(dc->GetSafeHdc(), rect, &sample.scheme);
      if (sample.border.GetBorder()) dc->Draw3dRect(&rect, sample.border.GetColorLT(), sample.border.GetColorRB());
      return true;
    }
    if (sample.tag == L"label") {
      dc->SetTextColor(sample.scheme.AdjustColor(sample.text.GetTextColor()));
      CFont* old = dc->SelectObject(sample.font.GetFont());
      sample.text.DrawText(dc, rect);
      dc->SelectObject(old);
      return true;
    }
    if (sample.tag == L"state_image") {
      const FCImageRef* states[] = {&sample.strip.GetNormal(), &sample.strip.GetHover(), &sample.strip.GetPressed()};
      const FCObjImage* image = states[sample.state]->GetImage();
      if (!image->IsValidImage()) return false;
      DrawImageAt(*image, dc->GetSafeHdc(), rect.left, rect.top);
      return true;
    }
    if (sample.tag == L"button") return DrawButton(dc, sample, index);
    if (sample.tag == L"frame") {
      if (!sample.frame.Draw(CSize(rect.right - rect.left, rect.bottom - rect.top), &picture)) return false;
      DrawImageAt(picture, dc->GetSafeHdc(), rect.left, rect.top);
      return true;
    }
    if (sample.tag == L"scheme") {
      picture = *sample.image.GetImage();
      SetCurrentColorScheme(std::make_unique<FCColorScheme_BasicAdjust>(sample.hue, sample.saturation,
                                                                        sample.brightness, sample.contrast));
      sample.scheme.AdjustImage(&picture);
      SetCurrentColorScheme(std::make_unique<FCColorScheme_BasicAdjust>());
      DrawImageAt(picture, dc->GetSafeHdc(), rect.left, rect.top);
      return true;
    }
    return false;
  }

  // The state composed at the button's size, its text single-line and centred vertically in
  // the state's colour, as skinned buttons draw themselves.
  bool DrawButton(CDC* dc, const Sample& sample, int index) {
    const RECT rect = sample.Rect();
    const SIZE size = {rect.right - rect.left, rect.bottom - rect.top};
    FCObjImage picture;
    typedef bool (FCController_3StateBK9Part::*DrawState)(SIZE, FCObjImage*) const;
    const DrawState draws[] = {&FCController_3StateBK9Part::DrawNormal, &FCController_3StateBK9Part::DrawHover,
                               &FCController_3StateBK9Part::DrawClick};
    const COLORREF colours[] = {sample.stateText.GetColorNormal(), sample.stateText.GetColorHover(),
                                sample.stateText.GetColorClick()};
    if (!(sample.strip.*draws[sample.state])(size, &picture)) return false;
    DrawImageAt(picture, dc->GetSafeHdc(), rect.left, rect.top);
    CFont* old = dc->SelectObject(sample.font.GetFont());
    dc->SetTextColor(colours[sample.state]);
    const _bstr_t& text = sample.stateText.GetText();
    RECT area = rect;
    dc->DrawText(text, static_cast<int>(text.length()), &area,
                 DT_SINGLELINE | DT_VCENTER | static_cast<UINT>(sample.stateText.GetHAlign()));
    const CSize extent = dc->GetTextExtent(text, static_cast<int>(text.length()));
    dc->SelectObject(old);
    const int left = rect.left + (size.cx - extent.cx) / 2, top = rect.top + (size.cy - extent.cy) / 2;
    m_report.push_back("text " + std::to_string(index) + " " + std::to_string(left - 1) + " " + std::to_string(top - 1) +
                       " " + std::to_string(left + extent.cx + 1) + " " + std::to_string(top + extent.cy + 1));
    return true;
  }

  int m_width = 0, m_height = 0;
  std::vector<std::unique_ptr<Sample>> m_samples;
  std::vector<std::string> m_report;
  bool m_announced = false;
};

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc != 2) return 2;
  uikittest::UseSkinFolders(argv[1]);
  if (!SelectSkin(L"Default", 2052)) return 3;
  ControllersWindow picture;
  if (!picture.Load()) return 4;

  uikittest::TestWindowSpec spec = {L"\u63A7\u5236\u5668\u5916\u89C2", picture.ClientSize(), false};
  spec.paint = [&picture](HWND, HDC dc) { picture.Paint(CDC::FromHandle(dc)); };
  spec.painted = [&picture](HWND window) { picture.Announce(window); };
  return uikittest::RunTestWindow(spec, uikittest::CloseWhenHostSays);
}
