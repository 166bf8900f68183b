#include "FCFontCache.h"

#include <cwchar>

namespace {

// NONCLIENTMETRICSW without its last field (iPaddedBorderWidth), which every Windows version
// accepts.
const UINT kNonClientMetricsSize = 500;

bool SameFont(const LOGFONTW& a, const LOGFONTW& b) {
  return a.lfHeight == b.lfHeight && a.lfWeight == b.lfWeight && a.lfItalic == b.lfItalic &&
         a.lfUnderline == b.lfUnderline && std::wcsncmp(a.lfFaceName, b.lfFaceName, LF_FACESIZE) == 0;
}

}  // namespace

FCFontCache::FCFontCache(CreateFunction create) : m_pfnCreate(create), m_pDefaultFont(nullptr) {
  static_assert(offsetof(NONCLIENTMETRICSW, lfMessageFont) + sizeof(LOGFONTW) == kNonClientMetricsSize,
                "the metrics without iPaddedBorderWidth");
  NONCLIENTMETRICSW metrics = {};
  metrics.cbSize = kNonClientMetricsSize;
  ::SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, kNonClientMetricsSize, &metrics, 0);
  m_pDefaultFont = GetFontIndirect(metrics.lfMenuFont);
}

CFont* FCFontCache::GetFont(LPCWSTR face, int pixelHeight, int weight, BOOL italic, BOOL underline, BYTE charSet) {
  LOGFONTW font = {};
  ::lstrcpynW(font.lfFaceName, face ? face : L"", LF_FACESIZE);
  font.lfHeight = pixelHeight < 0 ? pixelHeight : -pixelHeight;
  font.lfWeight = weight;
  font.lfItalic = static_cast<BYTE>(italic);
  font.lfUnderline = static_cast<BYTE>(underline);
  font.lfCharSet = charSet;
  return GetFontIndirect(font);
}

CFont* FCFontCache::GetFontIndirect(const LOGFONTW& font) {
  for (const auto& cached : m_fonts) {
    LOGFONTW own;
    if (cached->GetSafeHandle() && cached->GetLogFont(&own) && SameFont(own, font)) return cached.get();
  }
  m_fonts.push_back(std::make_unique<CFont>());
  CFont* created = m_fonts.back().get();
  if (HFONT handle = m_pfnCreate(&font)) created->Attach(handle);
  return created;
}
