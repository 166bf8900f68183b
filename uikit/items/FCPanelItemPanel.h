#pragma once
// FCPanelItemPanel (element "panel"): the ordinary container of a skin. It paints a
// background under its children (filltype 1 a solid colour, 2 an image stretched over it,
// alpha-blended at 32 bits per pixel; other types nothing), gives its shape to the window
// region (a 32-bit image by its alpha channel), and with hittest 1 makes its whole area,
// children included, a caption that drags the window.
#include "FCColorScheme.h"
#include "FCController_Basic.h"
#include "FCController_Fill.h"
#include "FCPanelItemComposite.h"

class FCPanelItemPanel : public FCPanelItemComposite,
                         public FCController_Fill,
                         public FCController_ColorScheme,
                         public FCController_HitTest {
 public:
  static constexpr const wchar_t* kElementName = L"panel";

  explicit FCPanelItemPanel(CWnd* host);
  ~FCPanelItemPanel() override;

  // The children and base attributes, then "filltype", "fillvalue", "color_scheme",
  // "hittest".
  void LoadAttributes(FCAttrNode* node) override;
  // The composite's layout; a shown panel with a fill also invalidates its old and new
  // rectangles when either changed.
  void Layout(int newParentWidth, int newParentHeight, int oldParentWidth, int oldParentHeight) override;
  // Nothing while hidden; else the fill over (0, 0, width, height) through the colour scheme,
  // then the children.
  void Draw(CDC* dc) override;
  // Nothing while hidden (not even the children's). A colour fill or an image without alpha
  // marks the whole rectangle; a 32-bit image ORs its alpha channel, stretched over the
  // panel, into the mask; other fill types mark nothing of their own. Then the children's.
  void PaintRegionMask(FCObjImage* mask) override;
  // The base reset, a white colour fill without image, color_scheme 1, hittest 0.
  void ResetAttributes() override;
  std::unique_ptr<FCPanelItemBase> Clone(CWnd* host, FCAttrNode* node) const override;
  // WM_NCHITTEST inside a hittest panel is handled here (the window answers HTCAPTION), with
  // no event and no child asked; everything else as the composite.
  void OnMouseMessage(UINT message, WPARAM wParam, LPARAM lParam, CPoint point, BOOL* handled, BOOL* changed,
                      ItemEventQueue* events) override;
  // The base names, "filltype", "fillcolor", "fillimage", "fillvalue", "color_scheme",
  // "hittest".
  BOOL SetProperty(const _bstr_t& name, const VARIANT& value) override;
  BOOL GetProperty(const _bstr_t& name, VARIANT* value) override;

 private:
  // ORs the alpha of the 32-bit fill image, stretched to the panel, into the mask.
  void OrImageAlpha(FCObjImage* mask) const;
  static FCPropertyMap& ClassProperties();
};
