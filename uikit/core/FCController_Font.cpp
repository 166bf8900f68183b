/*
 * Keeps a pointer to the shared font of a skinned element and changes it by description. A setter
 * copies the LOGFONTW of the current font, edits one member and asks the font cache for a font of
 * the result, so the font object itself is not modified. The new font then goes through SetFont,
 * where a host's override can pass it on.
 */
#include "FCController_Font.h"

#include "FCSkinUIManager.h"

namespace {

FCFontCache& Fonts() { return GetSkinUIManager()->GetFontCache(); }

void CopyFace(LOGFONTW* font, const wchar_t* face) { ::lstrcpynW(font->lfFaceName, face ? face : L"", LF_FACESIZE); }

BYTE Switch(int value) { return value ? 1 : 0; }

}  // namespace

// While this constructor runs, the virtual SetFont is the one of this class, so a derived host's
// override does not see the default font.
FCController_Font::FCController_Font() : m_pFont(nullptr) { UseDefaultFont(); }

void FCController_Font::UseDefaultFont() { SetFont(Fonts().GetDefaultFont()); }

LOGFONTW FCController_Font::CurrentLogFont() const {
  LOGFONTW font = {};
  CFont* current = GetFont();
  // Without a usable font the zeros stay, so a later edit starts from height 0 and weight 0.
  if (current && current->GetSafeHandle()) current->GetLogFont(&font);
  return font;
}

void FCController_Font::TakeFont(const LOGFONTW& font) { SetFont(Fonts().GetFontIndirect(font)); }

void FCController_Font::LoadAttrib(const FCAttrNode* node) {
  LOGFONTW font = CurrentLogFont();
  const FCAttrAccessor attributes(node);
  _bstr_t face;
  if (attributes.GetString(kFontName, &face)) CopyFace(&font, face);
  // The BYTE members are widened because GetInt writes through int pointers.
  int height = font.lfHeight, weight = font.lfWeight, italic = font.lfItalic, underline = font.lfUnderline;
  attributes.GetInt(kFontPx, &height);
  attributes.GetInt(kFontWeight, &weight);
  attributes.GetInt(kFontItalic, &italic);
  attributes.GetInt(kFontUnderline, &underline);
  // Only these values and the default charset go to the cache, whereas the setters hand over the
  // whole LOGFONTW, other members included.
  SetFont(Fonts().GetFont(font.lfFaceName, height, weight, Switch(italic), Switch(underline), DEFAULT_CHARSET));
}

void FCController_Font::RegisterProperties(FCPropertyMap* map, ptrdiff_t offset) {
  typedef FCController_Font Self;
  FCRegisterMethodProperty<&Self::GetFontName, &Self::SetFontName>(map, kFontName, offset);
  FCRegisterMethodProperty<&Self::GetFontPx, &Self::SetFontPx>(map, kFontPx, offset);
  FCRegisterMethodProperty<&Self::GetFontWeight, &Self::SetFontWeight>(map, kFontWeight, offset);
  FCRegisterMethodProperty<&Self::GetFontItalic, &Self::SetFontItalic>(map, kFontItalic, offset);
  FCRegisterMethodProperty<&Self::GetFontUnderline, &Self::SetFontUnderline>(map, kFontUnderline, offset);
}

void FCController_Font::SetUnderline(BOOL underline) {
  LOGFONTW font = CurrentLogFont();
  font.lfUnderline = Switch(underline);
  TakeFont(font);
}

_bstr_t FCController_Font::GetFontName() const { return _bstr_t(CurrentLogFont().lfFaceName); }

void FCController_Font::SetFontName(const _bstr_t& face) {
  LOGFONTW font = CurrentLogFont();
  CopyFace(&font, face);
  TakeFont(font);
}

void FCController_Font::SetFontPx(int height) {
  LOGFONTW font = CurrentLogFont();
  font.lfHeight = height;
  TakeFont(font);
}

void FCController_Font::SetFontWeight(int weight) {
  LOGFONTW font = CurrentLogFont();
  font.lfWeight = weight;
  TakeFont(font);
}

void FCController_Font::SetFontItalic(int italic) {
  LOGFONTW font = CurrentLogFont();
  font.lfItalic = Switch(italic);
  TakeFont(font);
}
