/*
 * Turns a skin file into an item tree and fits the window to it. LoadSkin finds the file through
 * the current skin and reads it into an attribute tree; BuildFromTree loads the root element from
 * that, ties the root to the window's client area, then sizes and places the window. The window's
 * size comes from the loaded item, so loading has to come first.
 */
#include "FCPanelItemTop.h"

#include "FCFileLoader.h"
#include "FCSkinUIManager.h"

namespace {

const BOOL kRegistered =
    GetPanelItemFactory()->RegisterCreator(FCPanelItemTop::kElementName, FCCreatePanelItem<FCPanelItemTop>);

}  // namespace

FCPanelItemTop::FCPanelItemTop(CWnd* window) : FCPanelItemComposite(window) {
  FCPropertyMap& map = ClassProperties();
  if (map.IsEmpty()) {
    RegisterBaseProperties(&map);
    FCController_WndPosSize::RegisterProperties(&map, OffsetOf<FCController_WndPosSize>(this));
    FCController_UsePolicy::RegisterProperties(&map, OffsetOf<FCController_UsePolicy>(this));
  }
}

FCPanelItemTop::~FCPanelItemTop() = default;

FCPropertyMap& FCPanelItemTop::ClassProperties() {
  static FCPropertyMap map;
  return map;
}

BOOL FCPanelItemTop::SetProperty(const _bstr_t& name, const VARIANT& value) {
  return SetPropertyIn(ClassProperties(), name, value);
}

BOOL FCPanelItemTop::GetProperty(const _bstr_t& name, VARIANT* value) {
  return GetPropertyIn(ClassProperties(), name, value);
}

void FCPanelItemTop::LoadAttributes(FCAttrNode* node) {
  LoadChildren(node);
  FCController_WndPosSize::LoadAttrib(node);
  FCController_UsePolicy::LoadAttrib(node);
}

void FCPanelItemTop::ResetAttributes() {
  FCPanelItemComposite::ResetAttributes();
  FCController_WndPosSize::Reset();
  FCController_UsePolicy::Reset();
}

std::unique_ptr<FCPanelItemBase> FCPanelItemTop::Clone(CWnd* host, FCAttrNode* node) const {
  std::unique_ptr<FCPanelItemTop> clone(new FCPanelItemTop(host));
  clone->CopyBaseAttributes(*this);
  static_cast<FCController_WndPosSize&>(*clone) = *this;
  static_cast<FCController_UsePolicy&>(*clone) = *this;
  CloneChildren(clone.get(), host, node);
  return clone;
}

BOOL FCPanelItemTop::LoadSkin(const _bstr_t& name) {
  FCAttrTreePtr tree(CreateAttrTree());
  const FCSkinInfo* skin = GetSkinUIManager()->GetCurrentSkin();
  if (!tree || !skin || !skin->pSkinLoader) return FALSE;
  const _bstr_t path = skin->file + L"/" + name;
  if (!skin->pSkinLoader->LoadAttrTree(path, tree.get())) return FALSE;
  // BuildFromTree answers FALSE after centring the window too, so its answer is not passed on;
  // TRUE here means that the file was read.
  BuildFromTree(tree.get());
  return TRUE;
}

BOOL FCPanelItemTop::BuildFromTree(I_FCAttrTree* tree) {
  if (!tree) return FALSE;
  FCAttrNode root(tree);
  if (tree->GetRoot(&root.m_hNode)) {
    LoadAttributes(&root);
    root.Release();
    // Set after loading, so that they override the position and modes the element gave.
    SetPos(CPoint(0, 0));
    SetModes(kPositionNear, kPositionNear, kResizeFollow, kResizeFollow);
  }
  CWnd* window = GetHostWnd();
  if (!window) return FALSE;
  int width = m_nWidth, height = m_nHeight;
  CRect frame, client;
  window->GetWindowRect(&frame);
  window->GetClientRect(&client);
  // The item's size is a client size, so the frame's share is added: an item of 400 x 300 in a
  // window of 216 x 139 with a client area of 200 x 100 gives 416 x 339. A minimised window's
  // rectangles do not show that share, so the bare item size is used.
  if (!window->IsIconic() && frame.Width() >= client.Width() && frame.Height() >= client.Height()) {
    width += frame.Width() - client.Width();
    height += frame.Height() - client.Height();
  }
  if (IsCentredAtStart()) {
    // SWP_NOMOVE leaves the two -1 values unused. The size is set first because CenterWindow works
    // from the window's current size.
    window->SetWindowPos(nullptr, -1, -1, width, height, SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOMOVE);
    window->CenterWindow();
    return FALSE;
  }
  return window->SetWindowPos(nullptr, m_nInitX, m_nInitY, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
}
