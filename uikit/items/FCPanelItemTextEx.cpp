/*
 * Draws a panel item's markup string. Loading puts the element's content into m_text, Layout goes
 * through the helper of the plain text item, and Draw hands the string and the item's rectangle to
 * one renderer. Line spacing has no field in the item: it lives in that renderer, so loading one
 * item or setting its line space changes how the others draw next.
 */
#include "FCPanelItemTextEx.h"

#include <memory>

#include "FCDCState.h"
#include "FCGeometry.h"
#include "FCPanelItemText.h"

namespace {

const BOOL kRegistered =
    GetPanelItemFactory()->RegisterCreator(FCPanelItemTextEx::kElementName, FCCreatePanelItem<FCPanelItemTextEx>);

const int kNoLineSpace = -1;

}  // namespace

FCDrawTextEx* GetSharedDrawTextEx() {
  static const std::unique_ptr<FCDrawTextEx> renderer(new FCDrawTextEx);
  return renderer.get();
}

FCPanelItemTextEx::FCPanelItemTextEx(CWnd* host) : FCPanelItemBase(host), m_text(L"") {
  // The map is static and only the first instance fills it. The font entries carry the offset of
  // the font base inside the object, which does not differ between instances, so later items can
  // use them.
  FCPropertyMap& map = ClassProperties();
  if (map.IsEmpty()) {
    RegisterBaseProperties(&map);
    FCController_Font::RegisterProperties(&map, OffsetOf<FCController_Font>(this));
    FCRegisterFieldProperty<&FCPanelItemTextEx::m_text>(&map, kText, 0);
    FCRegisterMethodProperty<&FCPanelItemTextEx::GetLineSpace, &FCPanelItemTextEx::SetLineSpace>(&map, kLineSpace, 0);
  }
}

FCPanelItemTextEx::~FCPanelItemTextEx() = default;

FCPropertyMap& FCPanelItemTextEx::ClassProperties() {
  static FCPropertyMap map;
  return map;
}

BOOL FCPanelItemTextEx::SetProperty(const _bstr_t& name, const VARIANT& value) {
  return SetPropertyIn(ClassProperties(), name, value);
}

BOOL FCPanelItemTextEx::GetProperty(const _bstr_t& name, VARIANT* value) {
  return GetPropertyIn(ClassProperties(), name, value);
}

void FCPanelItemTextEx::LoadAttributes(FCAttrNode* node) {
  LoadBaseAttributes(node);
  FCController_Font::LoadAttrib(node);
  if (node) node->GetText(&m_text);
  // Preset, so that an element without the attribute puts -1 into the renderer instead of keeping
  // the last item's value.
  int lineSpacing = kNoLineSpace;
  FCAttrAccessor(node).GetInt(kLineSpacing, &lineSpacing);
  SetLineSpace(lineSpacing);
}

void FCPanelItemTextEx::ResetAttributes() {
  FCPanelItemBase::ResetAttributes();
  m_text = L"";
}

std::unique_ptr<FCPanelItemBase> FCPanelItemTextEx::Clone(CWnd* host, FCAttrNode*) const {
  std::unique_ptr<FCPanelItemTextEx> clone(new FCPanelItemTextEx(host));
  clone->CopyBaseAttributes(*this);
  static_cast<FCController_Font&>(*clone) = *this;
  clone->m_text = m_text;
  clone->AttachTo(host);
  return clone;
}

void FCPanelItemTextEx::Layout(int newParentWidth, int newParentHeight, int oldParentWidth, int oldParentHeight) {
  FCLayoutTextItem(this, m_nShow && m_text.length(), newParentWidth, newParentHeight, oldParentWidth, oldParentHeight);
}

void FCPanelItemTextEx::Draw(CDC* dc) {
  if (!m_nShow) return;
  FCDCState state(dc);
  dc->SetBkMode(TRANSPARENT);
  if (m_pFont) dc->SelectObject(m_pFont);
  // A null _bstr_t also has length 0, so the literal keeps a null pointer from reaching the
  // renderer.
  GetSharedDrawTextEx()->Draw(dc->GetSafeHdc(), m_text.length() ? static_cast<const wchar_t*>(m_text) : L"",
                              RectFromXYWH(0, 0, m_nWidth, m_nHeight));
}
