/*
 * Draws a text item and, with auto-fit on, sizes it to its measured text. MeasureText stores the
 * extent of the text in the item's font; Layout then has FitSize cap that extent by the room the
 * parent leaves, and goes on to the base layout through FCLayoutTextItem. Loading and SetText
 * therefore call MeasureText before Layout. Measuring needs a host window for its DC, and fitting
 * at those two points also needs a parent.
 */
#include "FCPanelItemText.h"

#include <algorithm>

#include "FCDCState.h"
#include "FCGeometry.h"

namespace {

const BOOL kRegistered =
    GetPanelItemFactory()->RegisterCreator(FCPanelItemText::kElementName, FCCreatePanelItem<FCPanelItemText>);

// The rectangle a text is measured in.
const int kMeasureExtent = 10000;

// The room a position mode leaves an auto-fit text: up to the old parent edge for a position
// that follows the far edge, up to the new one for a fixed position, the new parent's whole
// size when centred; the current size for any other mode.
int Room(int mode, int position, int newParent, int oldParent, int current) {
  // With position 20 and a parent growing from 300 to 400, a near position leaves 380, a centred
  // one 400 and a far one 280: the far item shifts with the edge, so its distance to the edge
  // stays that of the old parent.
  switch (mode) {
    case FCController_Resize::kPositionFar:
      return oldParent - position;
    case FCController_Resize::kPositionNear:
      return newParent - position;
    case FCController_Resize::kPositionCentre:
      return newParent;
    default:
      return current;
  }
}

}  // namespace

void FCLayoutTextItem(FCPanelItemBase* item, bool watch, int newParentWidth, int newParentHeight, int oldParentWidth,
                      int oldParentHeight) {
  const CPoint oldPos = item->GetPos();
  const CSize oldSize = item->GetSize();
  // The qualified call runs the base layout itself; a virtual call would come back through
  // FCPanelItemText::Layout and recurse without end.
  item->FCPanelItemBase::Layout(newParentWidth, newParentHeight, oldParentWidth, oldParentHeight);
  if (!watch || (oldPos == item->GetPos() && oldSize == item->GetSize())) return;
  item->InvalidatePart(CPoint(oldPos.x - item->GetX(), oldPos.y - item->GetY()), oldSize);
  item->Invalidate();
}

FCPanelItemText::FCPanelItemText(CWnd* host)
    : FCPanelItemBase(host), m_nAutoFit(0), m_nMeasuredWidth(0), m_nMeasuredHeight(0) {
  FCPropertyMap& map = ClassProperties();
  if (map.IsEmpty()) RegisterTextProperties(&map);
}

FCPanelItemText::~FCPanelItemText() = default;

FCPropertyMap& FCPanelItemText::ClassProperties() {
  static FCPropertyMap map;
  return map;
}

void FCPanelItemText::RegisterTextProperties(FCPropertyMap* map) const {
  RegisterBaseProperties(map);
  // A setter or getter is registered with the offset of the class it belongs to: 0 for methods of
  // this class, this one for those of the text controller.
  const ptrdiff_t text = OffsetOf<FCController_Text>(this);
  // Has to run before the registration of kText below, which puts this class's SetText in place
  // for that name.
  FCController_Text::RegisterProperties(map, text);
  // Setting the text measures it again.
  map->RegisterMemberProperty(kText, FCSetMethodThunk<&FCPanelItemText::SetText>, 0,
                              FCGetMethodThunk<&FCController_Text::GetText>, text);
  FCController_Font::RegisterProperties(map, OffsetOf<FCController_Font>(this));
  FCController_ColorScheme::RegisterProperties(map, OffsetOf<FCController_ColorScheme>(this));
  map->RegisterMemberProperty(kAutoFit, FCSetMethodThunk<&FCPanelItemText::SetAutoFit>, 0,
                              FCGetMethodThunk<&FCPanelItemText::GetAutoFit>, 0);
}

BOOL FCPanelItemText::SetProperty(const _bstr_t& name, const VARIANT& value) {
  return SetPropertyIn(ClassProperties(), name, value);
}

BOOL FCPanelItemText::GetProperty(const _bstr_t& name, VARIANT* value) {
  return GetPropertyIn(ClassProperties(), name, value);
}

void FCPanelItemText::LoadAttributes(FCAttrNode* node) {
  LoadBaseAttributes(node);
  FCController_Text::LoadAttrib(node);
  FCController_Font::LoadAttrib(node);
  FCController_ColorScheme::LoadAttrib(node);
  FCAttrAccessor(node).GetInt(kAutoFit, &m_nAutoFit);
  if (m_nAutoFit && m_pParent) {
    MeasureText();
    // Old and new parent sizes are equal, so this only fits the item: with a parent of 300 and x
    // 20, near and far positions both leave 280.
    Layout(m_pParent->GetWidth(), m_pParent->GetHeight(), m_pParent->GetWidth(), m_pParent->GetHeight());
  }
}

void FCPanelItemText::ResetAttributes() {
  FCPanelItemBase::ResetAttributes();
  FCController_Text::Reset();
  UseDefaultFont();
  FCController_ColorScheme::Reset();
  m_nAutoFit = m_nMeasuredWidth = m_nMeasuredHeight = 0;
}

void FCPanelItemText::CopyTextAttributes(FCPanelItemText* clone) const {
  clone->CopyBaseAttributes(*this);
  static_cast<FCController_Font&>(*clone) = *this;
  static_cast<FCController_Text&>(*clone) = *this;
  static_cast<FCController_ColorScheme&>(*clone) = *this;
  clone->m_nAutoFit = m_nAutoFit;
  // The measured extent goes along because cloning does not measure; the clone's next Layout can
  // fit from it.
  clone->m_nMeasuredWidth = m_nMeasuredWidth;
  clone->m_nMeasuredHeight = m_nMeasuredHeight;
}

std::unique_ptr<FCPanelItemBase> FCPanelItemText::Clone(CWnd* host, FCAttrNode*) const {
  std::unique_ptr<FCPanelItemText> clone(new FCPanelItemText(host));
  CopyTextAttributes(clone.get());
  clone->AttachTo(host);
  return clone;
}

void FCPanelItemText::SetText(const _variant_t& value) {
  FCController_Text::SetText(FCVariantToBstr(value));
  if (!m_nAutoFit || !m_pParent || !GetHostWnd()) return;
  MeasureText();
  Layout(m_pParent->GetWidth(), m_pParent->GetHeight(), m_pParent->GetWidth(), m_pParent->GetHeight());
}

void FCPanelItemText::MeasureText() {
  CWnd* host = GetHostWnd();
  if (!m_nAutoFit || !host) return;
  CDC* dc = host->GetDC();
  if (!dc) return;
  {
    // The inner block ends the state's life before ReleaseDC gives the DC back.
    FCDCState state(dc);
    if (m_pFont) dc->SelectObject(m_pFont);
    // DT_CALCRECT makes DrawText write the extent here and draw nothing; the wide rectangle keeps
    // word breaking from wrapping an ordinary line.
    RECT extent = RectFromXYWH(0, 0, kMeasureExtent, kMeasureExtent);
    const _bstr_t& text = GetText();
    // The vertical alignment moves the text, not its extent; DrawText (Wine's at least) counts
    // the offset of DT_VCENTER or DT_BOTTOM in the 10000-pixel rectangle into the height.
    const UINT flags = (GetDrawTextFlags() & ~static_cast<UINT>(DT_VCENTER | DT_BOTTOM)) | DT_CALCRECT;
    dc->DrawText(text.length() ? static_cast<const wchar_t*>(text) : L"", static_cast<int>(text.length()), &extent,
                 flags);
    m_nMeasuredWidth = extent.right - extent.left;
    m_nMeasuredHeight = extent.bottom - extent.top;
  }
  host->ReleaseDC(dc);
}

void FCPanelItemText::FitSize(int newParentWidth, int newParentHeight, int oldParentWidth, int oldParentHeight) {
  // Reads the position before the base layout moves the item, as Room expects. A measured width of
  // 120 with room for 80 gives 80.
  const int width = Room(m_nPositionXMode, m_nX, newParentWidth, oldParentWidth, m_nWidth);
  const int height = Room(m_nPositionYMode, m_nY, newParentHeight, oldParentHeight, m_nHeight);
  FCController_Dimention::SetSize(SIZE{std::min(width, m_nMeasuredWidth), std::min(height, m_nMeasuredHeight)});
}

void FCPanelItemText::Layout(int newParentWidth, int newParentHeight, int oldParentWidth, int oldParentHeight) {
  if (m_nAutoFit) FitSize(newParentWidth, newParentHeight, oldParentWidth, oldParentHeight);
  // A hidden item or an empty text paints nothing, so its moves need no invalidating.
  FCLayoutTextItem(this, m_nShow && GetText().length(), newParentWidth, newParentHeight, oldParentWidth,
                   oldParentHeight);
}

void FCPanelItemText::Draw(CDC* dc) {
  if (!m_nShow) return;
  FCDCState state(dc);
  dc->SetBkMode(TRANSPARENT);
  dc->SetTextColor(m_nColorScheme ? AdjustColor(m_crText) : m_crText);
  if (m_pFont) dc->SelectObject(m_pFont);
  FCController_Text::DrawText(dc, RectFromXYWH(0, 0, m_nWidth, m_nHeight));
}
