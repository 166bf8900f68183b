// The renderer without RICHED20.DLL: norichedit_test.py runs this program with the library
// disabled (WINEDLLOVERRIDES=riched20=d). The first rich edit of the process tries to load it
// once; that and every later Create fail, and a renderer then draws nothing.
#include <gtest/gtest.h>

#include "CRichEditCtrl2.h"
#include "FCDrawTextEx.h"
#include "TestHelpers.h"

namespace {

int g_loadAttempts = 0;

HMODULE WINAPI CountingLoadLibrary(LPCWSTR name) {
  ++g_loadAttempts;
  return ::LoadLibraryW(name);
}

TEST(WithoutRichEdit, EveryCreateFailsAfterOneLoadAttemptAndNothingIsDrawn) {
  CRichEditCtrl2::SetLibraryLoader(CountingLoadLibrary);
  FCDrawTextEx renderer;
  EXPECT_EQ(1, g_loadAttempts);
  EXPECT_FALSE(renderer.GetRichEdit().GetSafeHwnd());

  CRichEditCtrl2 other;
  EXPECT_FALSE(other.Create(WS_CHILD | ES_MULTILINE, CRect(0, 0, 10, 10), &renderer, 1));
  EXPECT_FALSE(other.CreateEx(WS_EX_TRANSPARENT, WS_CHILD, CRect(0, 0, 10, 10), &renderer, 2));
  EXPECT_FALSE(other.GetSafeHwnd());
  EXPECT_EQ(1, g_loadAttempts) << "the failed load is not tried again";

  uikittest::TestCanvas canvas(120, 40);
  renderer.Draw(canvas.GetDC(), L"<font color=#FF0000><b>text</b></font>", RECT{0, 0, 120, 40});
  renderer.Draw(canvas.GetDC(), L"other text", RECT{0, 0, 120, 40});
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 120; ++x) ASSERT_EQ(0xFFFFFFu, canvas.Rgb(x, y)) << "drawn at " << x << "," << y;
  EXPECT_EQ(1, g_loadAttempts);
}

}  // namespace
