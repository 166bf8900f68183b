// The guard item on a shown panel: off (the strip's hover image and the off text) until its state
// is set, then on (the normal image and the on text); disabled, a grey icon at half opacity and
// grey texts; the arrow cursor over it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include "ProgramPanel.h"
#include "ControlSupport.h"
#include "FCSkinUIManager.h"
#include "WndGuardItem.h"

using uikittest::ControlPanel;
using uikittest::CountColour;
using uikittest::Grey;
using uikittest::ImagePixel;

namespace {

// The sample skin's strip: three 30 x 20 blocks, normal, hover, pressed. Texts in red and green
// would not show which state is drawn; the state texts differ in length instead.
const char kGuard[] =
    "<c three_state_bk=\"images/strip3.bmp\" title=\"文件监控\" on=\"已开启保护\" off=\"关\"/>";

class GuardItem : public ProgramPanelTest {
 protected:
  // How many pixels of the rectangle (item coordinates) show the colour now.
  int Count(CWndGuardItem* item, const RECT& rect, unsigned rgb) {
    return CountColour(*m_panel.Capture(item), rect, rgb);
  }
};


// Half of each channel over the panel's ground, allowing for the blend's rounding.
bool IsHalfOver(unsigned seen, unsigned top, unsigned ground) {
  for (int shift = 0; shift <= 16; shift += 8) {
    const int expected = (static_cast<int>((top >> shift) & 0xFF) + static_cast<int>((ground >> shift) & 0xFF)) / 2;
    if (std::abs(static_cast<int>((seen >> shift) & 0xFF) - expected) > 2) return false;
  }
  return true;
}

}  // namespace

TEST_F(GuardItem, IsOffUntilItsOwnerSetsItsStateThenOn) {
  auto made = m_panel.Make(L"guard_item", kGuard, CRect(20, 20, 320, 44), 401);
  auto* item = dynamic_cast<CWndGuardItem*>(made.get());
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(item->GetStyle() & (WS_VISIBLE | BS_TYPEMASK), static_cast<DWORD>(WS_VISIBLE | BS_OWNERDRAW));
  EXPECT_FALSE(item->GetGuardState());
  const unsigned normal = ImagePixel(L"images/strip3.bmp", 5, 5), hover = ImagePixel(L"images/strip3.bmp", 35, 5);
  const CRect icon(0, 0, 30, 24), shortText(33, 0, 60, 24), longText(60, 0, 80, 24), title(80, 0, 300, 24);
  const unsigned slate = Rgb(kControlSlateText);

  EXPECT_EQ(Count(item, icon, hover), icon.Width() * icon.Height());
  EXPECT_GT(Count(item, shortText, slate), 0);
  EXPECT_EQ(Count(item, longText, slate), 0);  // "关" is one character
  EXPECT_GT(Count(item, title, slate), 0);

  item->SetGuardState(TRUE);
  EXPECT_TRUE(item->GetGuardState());
  EXPECT_EQ(Count(item, icon, normal), icon.Width() * icon.Height());
  EXPECT_GT(Count(item, longText, slate), 0);  // "已开启保护" runs on past x = 60
}

TEST_F(GuardItem, DisabledDrawsAGreyIconAtHalfOpacityAndGreyTexts) {
  auto made = m_panel.Make(L"guard_item", kGuard, CRect(20, 60, 320, 84), 402);
  auto* item = dynamic_cast<CWndGuardItem*>(made.get());
  ASSERT_NE(item, nullptr);
  item->EnableWindow(FALSE);
  const unsigned hover = ImagePixel(L"images/strip3.bmp", 35, 5);
  const auto screen = m_panel.Capture(item);
  const unsigned ground = screen->Rgb(298, 2);  // the item's background, where nothing is drawn
  EXPECT_TRUE(IsHalfOver(screen->Rgb(10, 10), Grey(hover), ground))
      << std::hex << screen->Rgb(10, 10) << " grey " << Grey(hover) << " over " << ground;
  EXPECT_GT(CountColour(*screen, CRect(33, 0, 300, 24), Rgb(kControlGreyText)), 0);
  EXPECT_EQ(CountColour(*screen, CRect(33, 0, 300, 24), Rgb(kControlSlateText)), 0);
}

TEST_F(GuardItem, ShowsTheArrowCursorWhereButtonsShowTheHand) {
  auto item = m_panel.Make(L"guard_item", kGuard, CRect(20, 100, 320, 124), 403);
  ASSERT_NE(dynamic_cast<CWndGuardItem*>(item.get()), nullptr);
  ::SetCursor(nullptr);
  const LRESULT handled = item->SendMessage(WM_SETCURSOR, reinterpret_cast<WPARAM>(item->GetSafeHwnd()),
                                            MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
  EXPECT_EQ(handled, TRUE);
  EXPECT_EQ(::GetCursor(), ::LoadCursorW(nullptr, IDC_ARROW));
}

TEST_F(GuardItem, ATypeDifferingOnlyInCaseGoesToTheToolkitFactory) {
  // The toolkit knows no "Guard_Item": nothing is made; its own types still are.
  EXPECT_EQ(m_panel.Make(L"Guard_Item", kGuard, CRect(20, 140, 320, 164), 404), nullptr);
  auto button = m_panel.Make(L"button", "<c/>", CRect(20, 140, 120, 164), 405);
  EXPECT_NE(dynamic_cast<FCButtonBase*>(button.get()), nullptr);
  EXPECT_EQ(dynamic_cast<CWndGuardItem*>(button.get()), nullptr);
}

TEST_F(GuardItem, ReadsAnElementSentFromAnotherThreadNever) {
  auto made = m_panel.Make(L"guard_item", kGuard, CRect(20, 180, 320, 204), 406);
  auto* item = dynamic_cast<CWndGuardItem*>(made.get());
  ASSERT_NE(item, nullptr);
  uikittest::TestElement other("<c title=\"别处\" on=\"x\" off=\"y\"/>");
  struct Request {
    HWND window;
    UINT message;
    FCAttrNode* node;
  } request = {item->GetSafeHwnd(), GetSkinUIManager()->GetMessages().FC_SKINUI_WM_RELOAD_ATTRIBUTE, other.Node()};
  struct Sender {
    static DWORD WINAPI Run(LPVOID param) {
      const Request* sent = static_cast<const Request*>(param);
      ::SendMessageW(sent->window, sent->message, reinterpret_cast<WPARAM>(sent->node), 0);
      return 0;
    }
  };
  HANDLE thread = ::CreateThread(nullptr, 0, Sender::Run, &request, 0, nullptr);
  ASSERT_NE(thread, nullptr);
  // The sent message is handled while this thread waits for the sender to end.
  DWORD waited;
  MSG message;
  while ((waited = ::MsgWaitForMultipleObjects(1, &thread, FALSE, 5000, QS_SENDMESSAGE)) == WAIT_OBJECT_0 + 1)
    ::PeekMessageW(&message, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
  EXPECT_EQ(waited, WAIT_OBJECT_0);
  ::CloseHandle(thread);
  EXPECT_EQ(item->GetTitle(), CString(L"文件监控"));
  // From the window's own thread the element is read.
  FCOwnerDrawWndBaseImpl::SendReloadAttribute(item, other.Node());
  EXPECT_EQ(item->GetTitle(), CString(L"别处"));
}
