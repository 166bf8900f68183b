#pragma once
// FCPanelItemWIN32Ctrl (element "win32_ctrl"): the panel item that places a real Win32 child
// control in a skinned window. The element gives the item's rectangle, a control type name
// ("ctrl_name") and a dialog item id ("ctrl_id"); the item asks the process-wide control
// factory (FCCtrlFactory.h) for a control of that type at its rectangle, owns it, keeps it
// there on every layout and gives it its font. The control reads its own look from the same
// element (FC_SKINUI_WM_RELOAD_ATTRIBUTE), and the dialog reaches it by its id (GetDlgItem,
// DDX) like any dialog control.
//
// The item draws nothing and marks nothing in the window's shape mask. When the window's skin
// is reloaded, the tree's DetachControls hands the controls to the factory for reuse
// (FCPanelItemWIN32Ctrl::CtrlFactory::AddReusable), so an item of the new skin with the same
// id and type takes the existing window with its state.
#include <memory>

#include "FCController_Font.h"
#include "FCPanelItemBase.h"

class FCPanelItemWIN32Ctrl : public FCPanelItemBase, public FCController_Font {
 public:
  class CtrlFactory;

  static constexpr const wchar_t* kElementName = L"win32_ctrl";
  static constexpr const wchar_t* kCtrlName = L"ctrl_name";
  static constexpr const wchar_t* kCtrlId = L"ctrl_id";

  explicit FCPanelItemWIN32Ctrl(CWnd* host);

  // The base attributes, "ctrl_name" and "ctrl_id" (empty and 0 when absent), then the control
  // from the factory at the item's rectangle in the host's client area (the item is in the
  // tree by now, so that is its final place; a reused control is moved there), then the font
  // attributes, whose font the control receives (WM_SETFONT).
  void LoadAttributes(FCAttrNode* node) override;
  // Deletes the control, which destroys its window.
  ~FCPanelItemWIN32Ctrl() override;
  // The base layout, then the control moved (with repaint) to the item's rectangle, changed
  // or not; RepositionControls moves it without a layout.
  void Layout(int newParentWidth, int newParentHeight, int oldParentWidth, int oldParentHeight) override;
  void RepositionControls() override;
  // Marks nothing: the control paints itself, and the item under it must cover it in the
  // window's shape.
  void PaintRegionMask(FCObjImage* mask) override {}
  // The base reset, the skin's default font, no control (forgotten, not destroyed), no type
  // name, id 0.
  void ResetAttributes() override;
  // The attributes and the font copied; when this item has a control, the clone gets a new one
  // of the same type and id from the factory with `node`, given this item's font.
  std::unique_ptr<FCPanelItemBase> Clone(CWnd* host, FCAttrNode* node) const override;
  // Forgets the control without destroying it.
  void ReleaseControls() override;
  // Appends (control, type name) and forgets the control without destroying it.
  void DetachControls(FCDetachedControlList* controls) override;
  // The thirteen base names, the five font names (a new font reaches the control), "ctrl_name"
  // (stored only: the control is not re-created) and "ctrl_id" (the control's id changes too).
  BOOL SetProperty(const _bstr_t& name, const VARIANT& value) override;
  BOOL GetProperty(const _bstr_t& name, VARIANT* value) override;

  // Stores the font and hands it to the control (WM_SETFONT, redrawn).
  void SetFont(CFont* font) override;
  // The control's font (WM_GETFONT) while its window lives and answers one, else the stored.
  CFont* GetFont() const override;

  CWnd* GetControl() const { return m_pControl.get(); }
  const _bstr_t& GetCtrlName() const { return m_ctrlName; }
  int GetCtrlId() const { return m_nCtrlId; }
  void SetCtrlId(int id);

 private:
  static FCPropertyMap& ClassProperties();
  // The item's rectangle in the host's client coordinates.
  CRect ControlRect() const;
  void MoveControl(const RECT& rect);
  BOOL HasControlWindow() const { return m_pControl && ::IsWindow(m_pControl->GetSafeHwnd()); }

  std::unique_ptr<CWnd> m_pControl;
  _bstr_t m_ctrlName;
  int m_nCtrlId;
};
