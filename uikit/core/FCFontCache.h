#pragma once
// The shared fonts of the toolkit: every control that asks for the same face, height, weight,
// slant and underline gets the same CFont. Fonts live until the cache goes.
#include <afxwin.h>

#include <memory>
#include <vector>

class FCFontCache {
 public:
  typedef HFONT(WINAPI* CreateFunction)(const LOGFONTW* font);

  // The default font starts as the system's menu font. Tests pass a creation function that
  // can fail.
  explicit FCFontCache(CreateFunction create = ::CreateFontIndirectW);
  FCFontCache(const FCFontCache&) = delete;
  FCFontCache& operator=(const FCFontCache&) = delete;

  // The font of controls without a font of their own.
  CFont* GetDefaultFont() const { return m_pDefaultFont; }
  void SetDefaultFont(CFont* font) { m_pDefaultFont = font; }

  // The font of the face (cut to 31 characters) and pixel height (a character height whatever
  // its sign), with the other fields given and all the rest 0.
  CFont* GetFont(LPCWSTR face, int pixelHeight, int weight, BOOL italic, BOOL underline, BYTE charSet);
  // The first cached font with the same lfHeight, lfWeight, lfItalic, lfUnderline and face;
  // else a new one, created and kept. A font whose creation failed has no handle: it is
  // returned and kept, but never matched.
  CFont* GetFontIndirect(const LOGFONTW& font);

  size_t GetCount() const { return m_fonts.size(); }

 private:
  CreateFunction m_pfnCreate;
  CFont* m_pDefaultFont;
  std::vector<std::unique_ptr<CFont>> m_fonts;
};
