#pragma once
// FCPanelItemTop (element "mainframe"): the root of a skinned window's item tree. Besides the
// composite's children it holds the window's first position and minimum tracking size and the
// behaviour switches with which the window's panel (FCPanelWindowImpl) decides which messages
// it handles itself (use_memdc, use_rgn, use_mouse, use_cursor, use_hittest and the four
// resizable edges). The panel makes one for its window and has it load the window's skin file:
//
//   std::unique_ptr<FCPanelItemTop> top(new FCPanelItemTop(window));
//   top->LoadSkin(L"Main.xml");     // <language folder>/Main.xml of the current skin
#include "FCController_Basic.h"
#include "FCPanelItemComposite.h"

class FCPanelItemTop : public FCPanelItemComposite, public FCController_WndPosSize, public FCController_UsePolicy {
 public:
  static constexpr const wchar_t* kElementName = L"mainframe";

  explicit FCPanelItemTop(CWnd* window);
  ~FCPanelItemTop() override;

  // The children and base attributes, then init_x, init_y, min_width, min_height and the nine
  // use_* switches.
  void LoadAttributes(FCAttrNode* node) override;
  // The base reset, the position and minimum size to -1, the five use_ switches off and the
  // four edges on.
  void ResetAttributes() override;
  // The composite's clone with the window values and switches copied.
  std::unique_ptr<FCPanelItemBase> Clone(CWnd* host, FCAttrNode* node) const override;
  // The base names, "init_x", "init_y", "min_width", "min_height" and the nine switches.
  BOOL SetProperty(const _bstr_t& name, const VARIANT& value) override;
  BOOL GetProperty(const _bstr_t& name, VARIANT* value) override;

  // Builds the tree from <current skin's language folder>/<name>, read through the skin loader
  // (the custom loader is not asked), and sizes and places the window. Nothing without a
  // current skin or when the file does not load; answers whether the tree was built.
  BOOL LoadSkin(const _bstr_t& name);
  // The root element's attributes and children (the root is the "mainframe" element), the
  // modes then forced so that the root always takes the window's client size; the window is
  // sized to the item (plus its frame unless it is minimised) and moved to (init_x, init_y),
  // or centred on its owner when both are -1 (the answer is then 0, else SetWindowPos's). 0 for
  // a null tree.
  BOOL BuildFromTree(I_FCAttrTree* tree);

 private:
  static FCPropertyMap& ClassProperties();
};
