/*
 * Holds the text, alignment and colours of skinned elements and, for the single-colour text, turns
 * them into DrawText flags and draws. Attributes and properties write the fields directly; flags
 * are worked out again at each draw, so a changed text or alignment takes effect the next time
 * without further calls.
 */
#include "FCController_Text.h"

#include <cwchar>

// --- FCController_Text ------------------------------------------------------------------------

void FCController_Text::Reset() {
  m_text = L"";
  m_nHAlign = m_nVAlign = 0;
  m_crText = 0;
  // Negative means no explicit format, so GetDrawTextFlags chooses by the text; 0 would already
  // count as a format.
  m_nFormat = -1;
}

void FCController_Text::LoadAttrib(const FCAttrNode* node) {
  const FCAttrAccessor attributes(node);
  attributes.GetString(kText, &m_text);
  attributes.GetInt(kHAlign, &m_nHAlign);
  attributes.GetInt(kVAlign, &m_nVAlign);
  attributes.GetColor(kColor, &m_crText);
  attributes.GetInt(kFormat, &m_nFormat);
}

void FCController_Text::RegisterProperties(FCPropertyMap* map, ptrdiff_t offset) {
  typedef FCController_Text Self;
  FCRegisterFieldProperty<&Self::m_text>(map, kText, offset);
  FCRegisterFieldProperty<&Self::m_nHAlign>(map, kHAlign, offset);
  FCRegisterFieldProperty<&Self::m_nVAlign>(map, kVAlign, offset);
  FCRegisterFieldProperty<&Self::m_crText>(map, kColor, offset);
  FCRegisterFieldProperty<&Self::m_nFormat>(map, kFormat, offset);
}

UINT FCController_Text::GetDrawTextFlags() const {
  const UINT horizontal = static_cast<UINT>(m_nHAlign), vertical = static_cast<UINT>(m_nVAlign);
  if (m_nFormat >= 0) return static_cast<UINT>(m_nFormat) | vertical | horizontal;
  // An empty _bstr_t can convert to a null pointer, so a literal stands in for it.
  const wchar_t* text = m_text.length() ? static_cast<const wchar_t*>(m_text) : L"";
  const bool lines = std::wmemchr(text, L'\n', m_text.length()) || std::wmemchr(text, L'\r', m_text.length());
  // DrawText honours vertical alignment only with DT_SINGLELINE, so it is left out here. With
  // alignments 1 and 4, a text with a line break gives 0x8011 and one without gives 0x8025.
  if (lines) return horizontal | DT_WORDBREAK | DT_END_ELLIPSIS;
  return horizontal | vertical | DT_SINGLELINE | DT_END_ELLIPSIS;
}

int FCController_Text::DrawText(CDC* dc, const RECT& rect, RECT* measure) const {
  const UINT flags = GetDrawTextFlags();
  const wchar_t* text = m_text.length() ? static_cast<const wchar_t*>(m_text) : L"";
  const int length = static_cast<int>(m_text.length());
  const int height = m_line.Draw(dc->GetSafeHdc(), text, length, rect, flags);
  if (measure) {
    *measure = rect;
    // DT_CALCRECT draws nothing and only adjusts the rectangle, which starts as a copy of `rect`
    // so that wrapping uses the same width.
    dc->DrawText(text, length, measure, flags | DT_CALCRECT);
  }
  return height;
}

// --- FCController_3StateText ------------------------------------------------------------------

void FCController_3StateText::Reset() {
  // The colours are only stored here; the host picks the one for the button's state.
  m_text = L"";
  m_nHAlign = m_nVAlign = 0;
  m_crNormal = m_crHover = m_crClick = 0;
}

void FCController_3StateText::LoadAttrib(const FCAttrNode* node) {
  const FCAttrAccessor attributes(node);
  attributes.GetString(kText, &m_text);
  attributes.GetInt(kHAlign, &m_nHAlign);
  attributes.GetInt(kVAlign, &m_nVAlign);
  attributes.GetColor(kColorNormal, &m_crNormal);
  attributes.GetColor(kColorHover, &m_crHover);
  attributes.GetColor(kColorClick, &m_crClick);
}

void FCController_3StateText::RegisterProperties(FCPropertyMap* map, ptrdiff_t offset) {
  typedef FCController_3StateText Self;
  FCRegisterFieldProperty<&Self::m_text>(map, kText, offset);
  FCRegisterFieldProperty<&Self::m_nHAlign>(map, kHAlign, offset);
  FCRegisterFieldProperty<&Self::m_nVAlign>(map, kVAlign, offset);
  FCRegisterFieldProperty<&Self::m_crNormal>(map, kColorNormal, offset);
  FCRegisterFieldProperty<&Self::m_crHover>(map, kColorHover, offset);
  FCRegisterFieldProperty<&Self::m_crClick>(map, kColorClick, offset);
}
