#pragma once
// What the leaf items' tests share: a host window off the screen with the sample skin Default (and
// its custom entry C1) applied, items loaded from XML text, and a CDC over a test canvas.
#include <gtest/gtest.h>

#include <memory>

#include "FCPanelItemBase.h"
#include "Samples.h"
#include "TestHelpers.h"

namespace leafitems {

// The palette of uikit/tests/skingen.py as 0xRRGGBB.
const unsigned kBrand = 0x1E6FD9, kBrandHover = 0x3580E0, kBrandPressed = 0x1B64C3, kSafe = 0x2E9E5B,
               kWarning = 0xE8A33D, kDanger = 0xD93A3A, kHairline = 0xE2E6EC, kWhite = 0xFFFFFF;
// The test programs' icon resource (skingen.py icon), brand blue.
const int kResourceIconId = 101;

// A CDC over a canvas's DC, without owning it.
class CanvasDC : public CDC {
 public:
  explicit CanvasDC(const uikittest::TestCanvas& canvas) { Attach(canvas.GetDC()); }
  ~CanvasDC() override { Detach(); }
};

class LeafItems : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(uikittest::SelectSampleSkin());
    // Shown (so that it collects what items invalidate), but far off the screen.
    ASSERT_TRUE(m_host.CreateEx(WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE, L"STATIC", L"", WS_POPUP | WS_VISIBLE, -4000,
                                -4000, 400, 300, nullptr, nullptr));
  }
  void TearDown() override { m_host.DestroyWindow(); }

  // A new item of the class on the host, loaded from the element.
  template <class Item>
  std::unique_ptr<Item> Load(const char* xml) {
    std::unique_ptr<Item> item(new Item(&m_host));
    uikittest::TestElement element(xml);
    EXPECT_NE(element.Node(), nullptr) << xml;
    if (element.Node()) item->LoadAttributes(element.Node());
    return item;
  }

  // Whether the host has anything to paint, which it then forgets.
  bool TakeUpdate() {
    RECT update;
    const bool pending = ::GetUpdateRect(m_host.GetSafeHwnd(), &update, FALSE) != FALSE;
    m_host.ValidateRect(nullptr);
    return pending;
  }

  CWnd m_host;
};

}  // namespace leafitems
