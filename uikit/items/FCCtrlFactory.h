#pragma once
// The control factory: turns the control type name of a "win32_ctrl" element into a real
// child control. The toolkit's factory knows the toolkit's types, which each control class
// enters when the program starts, from its own source, with its maker:
//
//   const BOOL kRegistered = FCPanelItemWIN32Ctrl::CtrlFactory::RegisterType(FCStatic::GetTypeName(), MakeStatic);
//   CWnd* MakeStatic(FCAttrNode* node, const RECT& rect, CWnd* parent, int id) {
//     return FCCreateSkinnedControl<FCStatic>(node, [&](FCStatic* control) {
//       return control->Create(L"", 0x54010000, rect, parent, id);
//     });
//   }
//
// A program installs a factory derived from it at start-up, before any skinned window exists,
// that creates its own types and passes every other name on:
//
//   class CCtrlFactory : public FCPanelItemWIN32Ctrl::CtrlFactory {
//     CWnd* Create(FCAttrNode* node, const RECT& rect, CWnd* parent, const _bstr_t& type, int id) override {
//       if (type == _bstr_t(L"link_button"))
//         return FCCreateSkinnedControl<CWndLinkButton>(node, [&](CWndLinkButton* button) {
//           return button->Create(parent, rect, id, WS_VISIBLE);
//         });
//       return FCPanelItemWIN32Ctrl::CtrlFactory::Create(node, rect, parent, type, id);
//     }
//   };
//   SetCtrlFactory(std::make_unique<CCtrlFactory>());
//
// Type names compare exactly (case-sensitive). A control is a new CWnd subclass object whose
// window exists, a child of `parent` at `rect` (the parent's client coordinates); its
// owner (the item) deletes it, which destroys the window.
//
// Reuse: while a window rebuilds its panel (FCPanelWindowImpl::ReloadSkin), the controls the
// old tree hosted wait in the factory's reuse map: BeginReuse, AddReusable(detached controls),
// the panel rebuilt, EndReuse. An item of the new tree asking for a type and id that a waiting
// control has gets that control back (its window, text, selection and contents kept) after it
// read its new element (FC_SKINUI_WM_RELOAD_ATTRIBUTE). A control whose id or type changed is
// made anew; the old window stays a child of the window, unhosted.
#include <map>
#include <memory>

#include "FCOwnerDrawWndBase.h"
#include "FCPanelItemWIN32Ctrl.h"

// How the toolkit makes a control of one of its types: the window created as the type wants
// it and the element read; null when that failed.
typedef CWnd* (*FCCtrlMaker)(FCAttrNode* node, const RECT& rect, CWnd* parent, int id);

class FCPanelItemWIN32Ctrl::CtrlFactory {
 public:
  CtrlFactory() = default;
  CtrlFactory(const CtrlFactory&) = delete;
  CtrlFactory& operator=(const CtrlFactory&) = delete;
  // Virtual: the holder deletes a program's derived factory through this class.
  virtual ~CtrlFactory() = default;

  // A new control of the type, or null for a type the factory does not know or a failed
  // creation. The toolkit's: the maker registered under that exact name.
  virtual CWnd* Create(FCAttrNode* node, const RECT& rect, CWnd* parent, const _bstr_t& type, int id);

  // Enters a type of the toolkit, or gives a registered one the new maker; 1.
  static BOOL RegisterType(const _bstr_t& type, FCCtrlMaker maker);

  // What items call: while reusing, the parent's child with the id when it waits in the reuse
  // map under exactly that type (taken out of the map and sent the element); otherwise
  // Create. A child with the id that is not reused stays where it is.
  CWnd* CreateControl(FCAttrNode* node, const RECT& rect, CWnd* parent, const _bstr_t& type, int id);

  // The reuse counter. When EndReuse brings it back to 0, the controls still waiting are
  // forgotten (their windows stay): an entry left over could match a later control whose object
  // took a freed one's address.
  void BeginReuse() { ++m_nReuse; }
  void EndReuse();
  BOOL IsReusing() const { return m_nReuse > 0; }
  // Enters every (control, type) pair; a control already waiting keeps its entry.
  void AddReusable(const FCDetachedControlList& controls);
  // Empties the reuse map (the controls are left alone).
  void Clear() { m_reusable.clear(); }
  size_t GetReusableCount() const { return m_reusable.size(); }

 private:
  int m_nReuse = 0;
  std::map<CWnd*, _bstr_t> m_reusable;
};

// The process's current factory; the first call (of either) makes the toolkit's own.
FCPanelItemWIN32Ctrl::CtrlFactory* GetCtrlFactory();
// Makes the factory current and owned: the one it replaces is emptied and deleted, and the
// current one is at process exit. Without a factory nothing changes.
void SetCtrlFactory(std::unique_ptr<FCPanelItemWIN32Ctrl::CtrlFactory> factory);

// The usual making of a skinned control: a new Control, its window created by
// createWindow(control) (nonzero on success), then the element sent to it
// (FC_SKINUI_WM_RELOAD_ATTRIBUTE) so that it has read its look before it is returned; null,
// and nothing left, when the window could not be created.
template <class Control, class CreateWindow>
CWnd* FCCreateSkinnedControl(FCAttrNode* node, CreateWindow createWindow) {
  std::unique_ptr<Control> control(new Control);
  if (!createWindow(control.get()) || !control->GetSafeHwnd()) return nullptr;
  FCOwnerDrawWndBaseImpl::SendReloadAttribute(control.get(), node);
  return control.release();
}

// The maker of a control type whose class creates its window with Create(style, rect, parent,
// id), as the common controls do: made with `kStyle` and its element read.
template <class Control, DWORD kStyle>
CWnd* FCMakeStyledControl(FCAttrNode* node, const RECT& rect, CWnd* parent, int id) {
  return FCCreateSkinnedControl<Control>(
      node, [&](Control* control) { return control->Create(kStyle, rect, parent, static_cast<UINT>(id)); });
}
