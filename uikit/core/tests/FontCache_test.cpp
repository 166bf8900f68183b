// The font cache: which descriptions share a font, the default font, and fonts whose creation
// failed. Wine answers the menu font with its own face, so no test names a resolved face.
#include <gtest/gtest.h>

#include <string>

#include "FCFontCache.h"
#include "Samples.h"

using uikittest::Wide;

// Sharing is judged by pointer: each row changes one thing from the first request, so a failing
// label names the field at fault. The rows for 12, -12 and GB2312_CHARSET must return the first
// font, since neither the sign of the height nor the character set tells fonts apart.
TEST(FontCache, SharesOneFontPerFaceHeightAndStyle) {
  FCFontCache cache;
  const std::wstring song = Wide("宋体");
  CFont* font = cache.GetFont(song.c_str(), 12, FW_NORMAL, FALSE, FALSE, DEFAULT_CHARSET);
  ASSERT_NE(font, nullptr);
  ASSERT_NE(font->GetSafeHandle(), nullptr);
  LOGFONTW logFont;
  ASSERT_TRUE(font->GetLogFont(&logFont));
  EXPECT_EQ(logFont.lfHeight, -12) << "a character height";
  EXPECT_EQ(std::wstring(logFont.lfFaceName), song);

  const struct {
    const char* label;
    int height, weight;
    BOOL italic, underline;
    BYTE charSet;
    bool same;
  } cases[] = {
      {"the same", 12, FW_NORMAL, FALSE, FALSE, DEFAULT_CHARSET, true},
      {"height -12", -12, FW_NORMAL, FALSE, FALSE, DEFAULT_CHARSET, true},
      {"another character set", 12, FW_NORMAL, FALSE, FALSE, GB2312_CHARSET, true},
      {"height 13", 13, FW_NORMAL, FALSE, FALSE, DEFAULT_CHARSET, false},
      {"bold", 12, FW_BOLD, FALSE, FALSE, DEFAULT_CHARSET, false},
      {"italic", 12, FW_NORMAL, TRUE, FALSE, DEFAULT_CHARSET, false},
      {"underlined", 12, FW_NORMAL, FALSE, TRUE, DEFAULT_CHARSET, false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(cache.GetFont(song.c_str(), c.height, c.weight, c.italic, c.underline, c.charSet) == font, c.same)
        << c.label;
  EXPECT_NE(cache.GetFont(L"Tahoma", 12, FW_NORMAL, FALSE, FALSE, DEFAULT_CHARSET), font);
  // Seven is 1 default font made with the cache, 5 forms of 宋体 (plain, height 13, bold, italic,
  // underlined) and 1 Tahoma. The three rows marked as the same must add nothing.
  EXPECT_EQ(cache.GetCount(), 7u) << "the default font, 宋体 in five forms, Tahoma";

  // A description with fields GetFont leaves 0 still finds the font: only five fields count.
  logFont.lfQuality = ANTIALIASED_QUALITY;
  logFont.lfWidth = 3;
  EXPECT_EQ(cache.GetFontIndirect(logFont), font);
}

// LOGFONTW has room for 32 characters of face name, the last of them the terminating zero, which
// leaves 31.
TEST(FontCache, FacesAreCutToThirtyOneCharacters) {
  FCFontCache cache;
  const std::wstring longFace(40, L'F');
  CFont* font = cache.GetFont(longFace.c_str(), 12, FW_NORMAL, FALSE, FALSE, DEFAULT_CHARSET);
  LOGFONTW logFont;
  ASSERT_TRUE(font->GetLogFont(&logFont));
  EXPECT_EQ(std::wstring(logFont.lfFaceName), std::wstring(31, L'F'));
  // The long name must be cut before the lookup, not just on creation; otherwise 40 and 31 letters
  // would make two entries for one real face.
  EXPECT_EQ(cache.GetFont(std::wstring(31, L'F').c_str(), 12, FW_NORMAL, FALSE, FALSE, DEFAULT_CHARSET), font);
}

TEST(FontCache, TheDefaultFontIsTheMenuFont) {
  FCFontCache cache;
  CFont* font = cache.GetDefaultFont();
  ASSERT_NE(font, nullptr);
  EXPECT_NE(font->GetSafeHandle(), nullptr);
  NONCLIENTMETRICSW metrics = {};
  // The call checks cbSize, so it is filled beforehand and agrees with the size passed as an
  // argument.
  metrics.cbSize = 500;
  ASSERT_TRUE(::SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, 500, &metrics, 0));
  EXPECT_EQ(cache.GetFontIndirect(metrics.lfMenuFont), font);
  // Looking up the menu font's own description finds the default font and adds no entry.
  EXPECT_EQ(cache.GetCount(), 1u);
  CFont* other = cache.GetFont(L"Tahoma", 20, FW_BOLD, FALSE, FALSE, DEFAULT_CHARSET);
  cache.SetDefaultFont(other);
  EXPECT_EQ(cache.GetDefaultFont(), other);
}

namespace {
// Nothing resets this counter, so another test that uses FailingCreate has to set it to 0 first.
int g_failures = 0;
// Stands in for the system call that creates fonts. Counting its calls tells a new attempt from a
// cache hit.
HFONT WINAPI FailingCreate(const LOGFONTW* font) {
  ++g_failures;
  return nullptr;
}
}  // namespace

// A font that could not be created is handed out and kept, but never matched again.
TEST(FontCache, FontsWithoutAHandleAreNeverMatched) {
  FCFontCache cache(&FailingCreate);
  EXPECT_EQ(g_failures, 1) << "the default font";
  CFont* first = cache.GetFont(L"Tahoma", 12, FW_NORMAL, FALSE, FALSE, DEFAULT_CHARSET);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->GetSafeHandle(), nullptr);
  CFont* second = cache.GetFont(L"Tahoma", 12, FW_NORMAL, FALSE, FALSE, DEFAULT_CHARSET);
  EXPECT_NE(second, first);
  // One attempt for the default font and one for each GetFont: the second request tries again,
  // because the kept font without a handle does not match.
  EXPECT_EQ(g_failures, 3);
  EXPECT_EQ(cache.GetCount(), 3u);
}
