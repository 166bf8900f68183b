#pragma once
// The font of a skinned element: a shared font of the toolkit's font cache (never owned, so
// replacing it deletes nothing). Hosts that own a real control override SetFont to hand the
// font to the control as well.
#include <afxwin.h>

#include <cstddef>

#include "FCAttrTree.h"
#include "FCPropertyMap.h"

class FCController_Font {
 public:
  static constexpr const wchar_t* kFontName = L"font_name";
  static constexpr const wchar_t* kFontPx = L"font_px";
  static constexpr const wchar_t* kFontWeight = L"font_weight";
  static constexpr const wchar_t* kFontItalic = L"font_italic";
  static constexpr const wchar_t* kFontUnderline = L"font_underline";

  // Starts with the toolkit's default font (the skin's).
  FCController_Font();
  virtual ~FCController_Font() = default;
  FCController_Font(const FCController_Font&) = default;
  FCController_Font& operator=(const FCController_Font&) = default;

  virtual void SetFont(CFont* font) { m_pFont = font; }
  virtual CFont* GetFont() const { return m_pFont; }
  // SetFont of the toolkit's default font.
  void UseDefaultFont();

  // Starts from the current font and changes what the element gives: the face (cut to 31
  // characters), "font_px" as a character height whatever its sign, the weight, and italic
  // and underline (on when non-zero); then SetFont of the cache's font of that description.
  void LoadAttrib(const FCAttrNode* node);
  // "font_name" (string), "font_px", "font_weight", "font_italic", "font_underline" (numbers).
  static void RegisterProperties(FCPropertyMap* map, ptrdiff_t offset);
  // The current font with underline switched.
  void SetUnderline(BOOL underline);

  // The properties: each reads the member of the current font's description, or changes it
  // and takes the cache's font of the new description. "font_px" is lfHeight as it stands:
  // negative for a character height, positive for a cell height.
  _bstr_t GetFontName() const;
  void SetFontName(const _bstr_t& face);
  int GetFontPx() const { return CurrentLogFont().lfHeight; }
  void SetFontPx(int height);
  int GetFontWeight() const { return CurrentLogFont().lfWeight; }
  void SetFontWeight(int weight);
  int GetFontItalic() const { return CurrentLogFont().lfItalic; }
  void SetFontItalic(int italic);
  int GetFontUnderline() const { return CurrentLogFont().lfUnderline; }
  void SetFontUnderline(int underline) { SetUnderline(underline); }

 protected:
  // The description of the current font; all zero without one.
  LOGFONTW CurrentLogFont() const;
  // SetFont of the cache's font for the description.
  void TakeFont(const LOGFONTW& font);

  CFont* m_pFont;
};
