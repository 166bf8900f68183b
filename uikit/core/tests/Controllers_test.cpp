// The controllers without images or text: how skin values read, the layout of a resized
// parent, the window switches and the border policy, "url:" events with the shell behind a
// recording seam, and the shared timer map under a real message loop.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "FCController_Basic.h"
#include "FCController_Event.h"
#include "FCController_Timer.h"
#include "TestHelpers.h"

using uikittest::ExplorerCall;
using uikittest::PumpMessagesUntil;
using uikittest::RecordingShell;
using uikittest::TestElement;

// Feeds small XML elements to the controllers through LoadAttrib and checks what their getters,
// layout and hit-test rules make of the attributes. The event tests put a RecordingShell in place
// while RunUrlEvent or OpenInExplorer runs, then compare the recorded calls. The timer test needs
// real thread messages: it starts timers, pumps the queue and watches the static map that leads
// from a timer id to its controller. That map exists only while some controller lives, so the
// scopes in that test are part of what it checks.
TEST(Controllers, IntegersReadAsDecimalAndMissingAttributesKeepTheirValue) {
  const struct {
    const char* xml;
    int x;
  } cases[] = {
      {"<e x=\"12px\"/>", 12}, {"<e x=\"px\"/>", 0},    {"<e x=\"0x10\"/>", 0}, {"<e x=\" -7\"/>", -7},
      {"<e x=\"+3\"/>", 3},    {"<e x=\"\"/>", 0},      {"<e/>", 42},           {"<e X=\"5\"/>", 42},
  };
  for (const auto& c : cases) {
    TestElement element(c.xml);
    ASSERT_NE(element.Node(), nullptr) << c.xml;
    FCController_Dimention dimension;
    // A start value of 42 tells a kept value from a parsed 0. An empty or non-numeric attribute
    // gives 0, while a missing one, or one spelled with a capital X, leaves 42. "0x10" gives 0
    // because reading stops at the x.
    dimension.SetX(42);
    dimension.LoadAttrib(element.Node());
    EXPECT_EQ(dimension.GetX(), c.x) << c.xml;
  }

  // Texts are taken as they stand; an element without "show" is visible.
  TestElement element("<e show=\"0\" tooltip=\"  \xE6\x89\xAB\xE6\x8F\x8F \" id=\"7\"/>");
  FCController_Show show;
  FCController_Tooltip tooltip;
  FCController_ItemID id;
  // Read before LoadAttrib, so this is the constructor's default and not a parsed value.
  EXPECT_EQ(show.GetShow(), 1);
  show.LoadAttrib(element.Node());
  tooltip.LoadAttrib(element.Node());
  id.LoadAttrib(element.Node());
  EXPECT_EQ(show.GetShow(), 0);
  // The spaces at both ends survive, and the UTF-8 bytes of the element arrive as the same two
  // UTF-16 characters.
  EXPECT_EQ(std::wstring(tooltip.GetTooltip()), L"  \u626B\u63CF ");
  EXPECT_EQ(id.GetId(), 7);
}

TEST(Controllers, ResetGivesTheDefaultsOfTheSkinFormat) {
  // The attributes that are given move their settings away from the defaults, so that Reset below
  // has something to undo.
  TestElement element(
      "<e position_x_mode=\"0\" resize_y_mode=\"2\" init_x=\"5\" min_height=\"9\" use_memdc=\"1\" "
      "use_borderbottom=\"0\" cursor=\"1\" hittest=\"1\"/>");
  FCController_Resize resize;
  FCController_WndPosSize position;
  FCController_UsePolicy policy;
  FCController_Cursor cursor;
  FCController_HitTest hitTest;
  resize.LoadAttrib(element.Node());
  position.LoadAttrib(element.Node());
  policy.LoadAttrib(element.Node());
  cursor.LoadAttrib(element.Node());
  hitTest.LoadAttrib(element.Node());
  EXPECT_EQ(resize.GetPositionXMode(), 0);
  EXPECT_EQ(resize.GetResizeYMode(), 2);
  // Only init_x is given, so the y coordinate keeps its default of -1.
  EXPECT_EQ(position.GetInitPos(), CPoint(5, -1));
  EXPECT_EQ(policy.GetUseMemDC(), 1);
  EXPECT_EQ(policy.GetUseBorderBottom(), 0);

  resize.Reset();
  position.Reset();
  policy.Reset();
  cursor.Reset();
  hitTest.Reset();
  // Mode 1 is the default on both axes for position and size, which makes the sum 4.
  EXPECT_EQ(resize.GetPositionXMode() + resize.GetPositionYMode() + resize.GetResizeXMode() + resize.GetResizeYMode(), 4);
  EXPECT_EQ(position.GetInitPos(), CPoint(-1, -1));
  EXPECT_EQ(position.GetMinSize(), CSize(-1, -1));
  // These switches are off unless a skin asks for them, while the four border switches below are
  // on unless a skin turns them off.
  EXPECT_EQ(policy.GetUseMemDC() + policy.GetUseRgn() + policy.GetUseMouse() + policy.GetUseCursor() +
                policy.GetUseHitTest(),
            0);
  EXPECT_EQ(policy.GetUseBorderLeft() + policy.GetUseBorderRight() + policy.GetUseBorderTop() +
                policy.GetUseBorderBottom(),
            4);
  EXPECT_EQ(cursor.GetCursor(), 0);
  EXPECT_EQ(hitTest.GetHitTest(), 0);
}

TEST(Controllers, LayoutFollowsTheParentByMode) {
  // The item (10, 20, 50, 30) in a parent that changes from 200 x 100 to the new size.
  const struct {
    const char* label;
    int positionX, positionY, resizeX, resizeY;
    int parentWidth, parentHeight;
    RECT expected;  // x, y, width, height
  } cases[] = {
      {"defaults keep the rectangle", 1, 1, 1, 1, 300, 150, {10, 20, 50, 30}},
      {"position 0 keeps the far distance", 0, 0, 1, 1, 300, 150, {110, 70, 50, 30}},
      {"resize 0 stretches", 1, 1, 0, 0, 300, 150, {10, 20, 150, 80}},
      {"position 2 centres", 2, 2, 1, 1, 300, 150, {125, 60, 50, 30}},
      {"position 2 centres with the new size", 2, 1, 0, 1, 300, 150, {75, 20, 150, 30}},
      {"an odd remainder leaves its pixel right", 2, 2, 1, 1, 301, 151, {125, 60, 50, 30}},
      {"centred in a narrower parent", 2, 1, 1, 1, 41, 100, {-4, 20, 50, 30}},
      {"other values act like 1", 7, -1, 3, 9, 300, 150, {10, 20, 50, 30}},
      {"a shrinking parent", 0, 1, 0, 1, 150, 100, {-40, 20, 0, 30}},
  };
  for (const auto& c : cases) {
    FCController_Resize resize;
    resize.SetModes(c.positionX, c.positionY, c.resizeX, c.resizeY);
    POINT position;
    SIZE size;
    // The new parent size comes before the old one, which is 200 x 100. Position mode 0 adds the
    // parent's growth to the coordinate: 10 + (300 - 200) = 110. Resize mode 0 adds it to the
    // extent: 50 + 100 = 150. Centring needs the new extent first: (300 - 150) / 2 = 75. Division
    // drops the fraction towards zero, so (301 - 50) / 2 is 125 and (41 - 50) / 2 is -4, not -5.
    resize.Layout(10, 20, 50, 30, c.parentWidth, c.parentHeight, 200, 100, &position, &size);
    EXPECT_EQ(position.x, c.expected.left) << c.label;
    EXPECT_EQ(position.y, c.expected.top) << c.label;
    EXPECT_EQ(size.cx, c.expected.right) << c.label;
    EXPECT_EQ(size.cy, c.expected.bottom) << c.label;
  }
}

TEST(Controllers, TheBorderPolicyTurnsOffEdgesAndCorners) {
  const struct {
    const char* switches;
    // A corner is two edges. With one of them off it becomes the other edge, and with both off it
    // becomes the client area; a single edge that is off becomes the client area at once. Codes
    // that are no border, such as HTCAPTION, pass unchanged.
    UINT hit, expected;
  } cases[] = {
      {"", HTTOPLEFT, HTTOPLEFT},
      {"use_bordertop=\"0\" use_borderleft=\"0\"", HTTOPLEFT, HTCLIENT},
      {"use_bordertop=\"0\"", HTTOPLEFT, HTLEFT},
      {"use_bordertop=\"0\"", HTTOP, HTCLIENT},
      {"use_borderleft=\"0\"", HTTOPLEFT, HTTOP},
      {"use_borderleft=\"0\"", HTBOTTOMLEFT, HTBOTTOM},
      {"use_borderright=\"0\"", HTBOTTOMRIGHT, HTBOTTOM},
      {"use_borderright=\"0\" use_borderbottom=\"0\"", HTBOTTOMRIGHT, HTCLIENT},
      {"use_borderbottom=\"0\"", HTBOTTOMLEFT, HTLEFT},
      {"use_borderleft=\"0\" use_borderright=\"0\" use_bordertop=\"0\" use_borderbottom=\"0\"", HTCAPTION,
       HTCAPTION},
  };
  for (const auto& c : cases) {
    // A switch left out of the row keeps its default of 1, so each row turns off just the edges it
    // names.
    const std::string xml = std::string("<e ") + c.switches + "/>";
    TestElement element(xml.c_str());
    FCController_UsePolicy policy;
    policy.LoadAttrib(element.Node());
    EXPECT_EQ(policy.FilterBorderHit(c.hit), c.expected) << c.switches << " " << c.hit;
  }
}

TEST(Controllers, OnlyBothInitialCoordinatesAtMinusOneCentreTheWindow) {
  const struct {
    const char* xml;
    bool centred;
    CPoint position;
    // A minimum size counts only when both width and height are given; min_width alone leaves the
    // height at -1 and the answer false.
    bool minSize;
  } cases[] = {
      {"<e/>", true, {-1, -1}, false},
      {"<e init_x=\"-1\" init_y=\"100\" min_width=\"300\"/>", false, {-1, 100}, false},
      {"<e init_x=\"0\" init_y=\"0\" min_width=\"300\" min_height=\"200\"/>", false, {0, 0}, true},
  };
  for (const auto& c : cases) {
    TestElement element(c.xml);
    FCController_WndPosSize position;
    position.LoadAttrib(element.Node());
    // The controller answers with a BOOL, and comparing it with FALSE turns it into a bool that
    // can be matched against the table.
    EXPECT_EQ(position.IsCentredAtStart() != FALSE, c.centred) << c.xml;
    EXPECT_EQ(position.GetInitPos(), c.position) << c.xml;
    EXPECT_EQ(position.HasMinSize() != FALSE, c.minSize) << c.xml;
  }
}

TEST(EventController, OpensOnlyWebAddressesOfUrlEvents) {
  const struct {
    const wchar_t* event;
    // Handled means that the event was taken as a web address, not that a program was started: the
    // last row returns true although nothing is run.
    bool handled;
    const wchar_t* opened;  // the address given to Explorer, or null
  } cases[] = {
      {L"url:http://a.example/x?q=1", true, L"http://a.example/x?q=1"},
      {L"url:https://a.example", true, L"https://a.example"},
      {L"url:HTTPS://A.EXAMPLE", true, L"HTTPS://A.EXAMPLE"},
      {L"url:", false, nullptr},                    // exactly the prefix
      {L"url:x", false, nullptr},                   // no web address
      {L"url:file:///C:/windows/notepad.exe", false, nullptr},
      {L"url:javascript:alert(1)", false, nullptr},
      {L"url:http://", false, nullptr},             // the scheme alone
      {L"URL:http://a.example", false, nullptr},    // the prefix is case-sensitive
      {L" url:http://a.example", false, nullptr},
      {L"scan", false, nullptr},
      {L"", false, nullptr},
      {L"url:http://a.example/\" -new", true, nullptr},  // handled, but refused by OpenInExplorer
  };
  for (const auto& c : cases) {
    // A new recorder for each row keeps the calls of earlier rows out of the comparison. It is
    // created before the event runs, so the call cannot reach the real shell.
    RecordingShell shell;
    FCController_Event event;
    event.SetEvent(c.event);
    EXPECT_EQ(event.RunUrlEvent(), c.handled) << c.event;
    if (c.opened)
      EXPECT_EQ(shell.executed, std::vector<std::wstring>{ExplorerCall(c.opened)}) << c.event;
    else
      EXPECT_TRUE(shell.executed.empty()) << c.event;
    // The browser is only a fallback, so it stays unused both when Explorer is started and when
    // the address is refused.
    EXPECT_TRUE(shell.browsed.empty()) << c.event;
  }
}

TEST(EventController, OpenInExplorerQuotesWithinItsBufferAndFallsBackToTheBrowser) {
  {
    RecordingShell shell;
    EXPECT_FALSE(OpenInExplorer(L"a\" /root,C:\\")) << "a quote would end the quoted address";
    EXPECT_TRUE(shell.executed.empty());
    EXPECT_TRUE(shell.browsed.empty());
  }
  {
    // 2000 characters: both quotes kept within 1024 with the terminator, and the browser of
    // the fallback gets the whole address.
    RecordingShell shell;
    // ShellExecute reports success with a value above 32, so this is the highest result that must
    // still lead to the browser.
    shell.executeResult = 32;  // the last failure value
    // The fixed start has 17 characters, and 17 + 1983 makes 2000, well beyond what the parameter
    // buffer can hold.
    const std::wstring address = L"http://a.example/" + std::wstring(1983, L'p');
    EXPECT_TRUE(OpenInExplorer(address.c_str()));
    ASSERT_EQ(shell.executed.size(), 1u);
    // Takes the parameters out of the recorded call: from character 9 up to the last '|'.
    const std::wstring parameters = shell.executed[0].substr(9, shell.executed[0].rfind(L'|') - 9);
    // Two quotes and 1021 characters of the address make 1023, and the terminator fills the 1024th
    // place.
    EXPECT_EQ(parameters.size(), 1023u);
    EXPECT_EQ(parameters, L"\"" + address.substr(0, 1021) + L"\"");
    EXPECT_EQ(shell.browsed, std::vector<std::wstring>{address});
    // With Explorer and the browser both failing there is no way left to open the address, so the
    // result must be false.
    shell.browseResult = false;
    EXPECT_FALSE(OpenInExplorer(address.c_str()));
  }
  {
    // A cut never splits a surrogate pair.
    RecordingShell shell;
    // The emoji takes two UTF-16 units, which makes 1022 in all. A plain cut at 1021 would keep
    // half of the pair, so the cut has to fall back to 1020.
    const std::wstring address = std::wstring(1020, L'p') + L"\U0001F600";
    OpenInExplorer(address.c_str());
    ASSERT_EQ(shell.executed.size(), 1u);
    EXPECT_EQ(shell.executed[0], ExplorerCall(std::wstring(1020, L'p')));
  }
}

namespace {

// Counts expiries, so a test can tell whose timer was delivered.
struct CountingTimer : FCController_Timer {
  void OnTimer() override { ++ticks; }
  int ticks = 0;
};

}  // namespace

// Waits until an expired timer's message is queued, without taking it.
bool WaitForTimerMessage() { return ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 5000, QS_TIMER) == WAIT_OBJECT_0; }

// Dispatches what is queued.
void DispatchQueued() {
  // Runs until the queue is empty and does not wait for new messages.
  MSG message;
  while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) ::DispatchMessageW(&message);
}

TEST(TimerController, RestartsUnderANewIdAndSharesOneMapWhileControllersLive) {
  // Holds only if no timer controller is alive anywhere in the process, so a static or leaked one
  // in another test would break this line.
  EXPECT_EQ(FCController_Timer::GetTimerMap(), nullptr) << "no controller, no map";
  {
    CountingTimer first;
    ASSERT_NE(FCController_Timer::GetTimerMap(), nullptr);
    {
      CountingTimer second;
      first.StartTimer(1);
      const UINT_PTR oldId = first.GetTimerId();
      ASSERT_NE(oldId, 0u);
      // The expiry has to be pending before the restart; otherwise the test would not show what
      // happens to a message of the old id.
      ASSERT_TRUE(WaitForTimerMessage()) << "the 1 ms timer expired before anyone looks";

      // Restarted with a long interval: a new id, and the old one's expiry never arrives while
      // the other controller's timer ticks three times.
      first.StartTimer(60000);
      const UINT_PTR newId = first.GetTimerId();
      // A reused id would make the pending expiry look like one of the new timer. With a new id,
      // the old one is simply no longer in the map.
      EXPECT_NE(newId, oldId);
      EXPECT_EQ(FCController_Timer::GetTimerMap()->count(oldId), 0u);
      EXPECT_EQ(FCController_Timer::GetTimerMap()->at(newId), &first);
      second.StartTimer(10);
      // Three ticks of the second timer give the stale message time to arrive while the queue is
      // being pumped. The first timer, now at 60 seconds, must still count 0.
      EXPECT_TRUE(PumpMessagesUntil([&] { return second.ticks >= 3; }, 5000));
      EXPECT_EQ(first.ticks, 0);
      first.StopTimer();
      first.StopTimer();  // not running: nothing
      EXPECT_EQ(first.GetTimerId(), 0u);
    }
    EXPECT_NE(FCController_Timer::GetTimerMap(), nullptr) << "one controller still lives";
    // The first controller was stopped by hand and the second was destroyed while running, so
    // neither may leave an entry behind.
    EXPECT_TRUE(FCController_Timer::GetTimerMap()->empty()) << "the destroyed one stopped its timer";
    // A stopped controller can be started again.
    first.StartTimer(10);
    EXPECT_TRUE(PumpMessagesUntil([&] { return first.ticks >= 1; }, 5000));
    // Leaves another expiry pending on purpose: the controller is destroyed at the end of this
    // scope, and the message is dispatched only after the map is gone.
    ASSERT_TRUE(WaitForTimerMessage());
  }
  EXPECT_EQ(FCController_Timer::GetTimerMap(), nullptr) << "gone with the last controller";
  DispatchQueued();  // an expiry queued before the end reaches nobody
}
