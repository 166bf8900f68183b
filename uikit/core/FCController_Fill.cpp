/*
 * Loads, exposes and paints backgrounds whose one value means a colour or an image path depending
 * on the fill type. The type therefore has to be set before the value, both when loading and
 * through the property table. The list controller reuses the same fill four times under its own
 * keys and picks one per row, while the edge controller only stores its settings.
 */
#include "FCController_Fill.h"

#include <ImageDraw.h>

// --- FCController_Fill ------------------------------------------------------------------------

void FCController_Fill::Reset() {
  m_nFillType = kFillColour;
  m_crFill = RGB(0xFF, 0xFF, 0xFF);
  m_image.Reset();
}

void FCController_Fill::LoadAttrib(const FCAttrNode* node, const wchar_t* typeKey, const wchar_t* valueKey) {
  // LoadValue branches on the type just read; in the other order a new path would be judged by the
  // old type.
  LoadType(node, typeKey);
  LoadValue(node, valueKey);
}

void FCController_Fill::LoadValue(const FCAttrNode* node, const wchar_t* valueKey) {
  const FCAttrAccessor attributes(node);
  _bstr_t path;
  // A missing path skips SetPath, so the current image stays. With any other type the value is not
  // read at all.
  if (m_nFillType == kFillColour)
    attributes.GetColor(valueKey, &m_crFill);
  else if (m_nFillType == kFillPicture && attributes.GetString(valueKey, &path))
    m_image.SetPath(path);
}

void FCController_Fill::RegisterProperties(FCPropertyMap* map, ptrdiff_t offset) {
  typedef FCController_Fill Self;
  FCRegisterFieldProperty<&Self::m_nFillType>(map, kFillType, offset);
  // Goes through methods, not a field, because the type decides at each access which member is
  // meant.
  FCRegisterMethodProperty<&Self::GetFillValue, &Self::SetFillValue>(map, kFillValue, offset);
  FCRegisterFieldProperty<&Self::m_crFill>(map, kFillColor, offset);
  FCRegisterMethodProperty<&Self::GetFillImagePath, &Self::SetFillImagePath>(map, kFillImage, offset);
}

_variant_t FCController_Fill::GetFillValue() const {
  if (m_nFillType == kFillColour) return FCIntToVariant(static_cast<int>(m_crFill));
  if (m_nFillType == kFillPicture) return _variant_t(m_image.GetName());
  return _variant_t();
}

void FCController_Fill::SetFillValue(const _variant_t& value) {
  if (m_nFillType == kFillColour)
    m_crFill = static_cast<COLORREF>(FCVariantToInt(value));
  else if (m_nFillType == kFillPicture)
    m_image.SetPath(FCVariantToBstr(value));
}

void FCController_Fill::DrawFill(HDC dc, const RECT& rect, const FCController_ColorScheme* scheme) const {
  if (m_nFillType == kFillColour) {
    const COLORREF colour = scheme ? scheme->AdjustColor(m_crFill) : m_crFill;
    // The DC's own brush in the colour: no brush object made and deleted for every fill.
    const COLORREF previous = ::SetDCBrushColor(dc, colour);
    ::FillRect(dc, &rect, static_cast<HBRUSH>(::GetStockObject(DC_BRUSH)));
    // CLR_INVALID means setting the colour failed, so there is nothing to put back. Otherwise the
    // DC gets its earlier brush colour again; the stock brush itself must not be deleted.
    if (previous != CLR_INVALID) ::SetDCBrushColor(dc, previous);
    return;
  }
  if (m_nFillType != kFillPicture || !m_image.GetImage()->IsValidImage()) return;
  FCImageHolder picture;
  if (scheme && scheme->IsSchemeActive()) {
    // Recolouring works on an owned picture so that the image held by m_image keeps its original
    // colours for later draws.
    picture.CreateOwned();
    picture.SetFromRef(m_image);
    scheme->AdjustImage(picture.GetImage());
  } else {
    picture.SetFromRef(m_image);
  }
  DrawImageBlendedOrCopied(*picture.GetImage(), dc, rect);
}

// --- FCController_2BK -------------------------------------------------------------------------

namespace {

struct RowFillKeys {
  const wchar_t* type;
  const wchar_t* value;
};
// Indexed by the Fill enum, so the rows must keep its order: even, odd, selected, hovered.
const RowFillKeys kRowFillKeys[FCController_2BK::kFillCount] = {
    {FCController_2BK::kFillType1, FCController_2BK::kFillValue1},
    {FCController_2BK::kFillType2, FCController_2BK::kFillValue2},
    {FCController_2BK::kFillTypeSel, FCController_2BK::kFillValueSel},
    {FCController_2BK::kFillTypeHover, FCController_2BK::kFillValueHover},
};

}  // namespace

void FCController_2BK::Reset() {
  for (FCController_Fill& fill : m_fills) {
    fill.Reset();
    // The fill's own Reset leaves type 1 in white, which would paint every row; type 0 draws
    // nothing until the skin sets a type.
    fill.SetFillType(0);
  }
  m_nEnableHover = m_nEnableSel = 0;
}

void FCController_2BK::LoadAttrib(const FCAttrNode* node) {
  for (int fill = 0; fill < kFillCount; ++fill) m_fills[fill].LoadType(node, kRowFillKeys[fill].type);
  for (int fill = 0; fill < kFillCount; ++fill) m_fills[fill].LoadValue(node, kRowFillKeys[fill].value);
  const FCAttrAccessor attributes(node);
  attributes.GetInt(kEnableHover, &m_nEnableHover);
  attributes.GetInt(kEnableSel, &m_nEnableSel);
}

const FCController_Fill& FCController_2BK::GetRowFill(int row, bool selectedOrFocused, bool hovered) const {
  // The switch decides, not the fill: an enabled selected fill of type 0 is still returned and
  // draws nothing, without falling back to the hover or row fill. A row both selected and hovered
  // gets the selected fill.
  if (selectedOrFocused && m_nEnableSel) return m_fills[kFillSelected];
  if (hovered && m_nEnableHover) return m_fills[kFillHovered];
  // Row 0 is even and row 3 odd. Comparing with 0 also keeps a negative index within the array: -1
  // % 2 is -1, which selects the odd fill.
  return m_fills[row % 2 == 0 ? kFillEven : kFillOdd];
}

// --- FCController_Border ----------------------------------------------------------------------

void FCController_Border::LoadAttrib(const FCAttrNode* node) {
  // The colours are read even when the border is 0, and each missing key leaves its own field
  // alone.
  const FCAttrAccessor attributes(node);
  attributes.GetInt(kBorder, &m_nBorder);
  attributes.GetColor(kColorLT, &m_crLT);
  attributes.GetColor(kColorRB, &m_crRB);
}
