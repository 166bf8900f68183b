// The typed message maps: every kind of entry reaches its member with the message cracked, base
// maps serve what a class leaves out, reflection gives the control the first word, and the
// guard at the window procedure turns exceptions into MFC's results and reports.
#include <afxcmn.h>
#include <afxwin.h>

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "TestApp.h"

namespace {

// The number is assigned by the system at run time, so unlike kAppMessage it cannot be a
// constexpr.
const UINT g_registeredPing = ::RegisterWindowMessageW(L"ZynMessageMapTestPing");
constexpr UINT kAppMessage = WM_APP + 5;

class CBaseWnd : public CWnd {
 public:
  // Shared log of handler calls in order; derived handlers append to it too, so one comparison
  // checks both which member ran and when.
  std::vector<std::wstring> calls;

 protected:
  afx_msg void OnOpen() { calls.push_back(L"base open"); }
  afx_msg void OnSize(UINT nType, int cx, int cy) {
    calls.push_back(L"size " + std::to_wstring(nType) + L" " + std::to_wstring(cx) + L"x" + std::to_wstring(cy));
  }
  afx_msg void OnBaseOnly() { calls.push_back(L"base only"); }
  DECLARE_MESSAGE_MAP()
};

// CDerivedWnd's map names 100 again but neither 101 nor WM_SIZE, so those two can only be served
// by the lookup continuing into this map.
BEGIN_MESSAGE_MAP(CBaseWnd, CWnd)
  ON_COMMAND(100, OnOpen)
  ON_COMMAND(101, OnBaseOnly)
  ON_WM_SIZE()
END_MESSAGE_MAP()

class CDerivedWnd : public CBaseWnd {
 public:
  // Returned by OnCommandEx: TRUE ends the routing of the command, FALSE lets the search go on as
  // if the entry had not matched.
  BOOL exAnswer = FALSE;

 protected:
  afx_msg void OnDerivedOpen() { calls.push_back(L"derived open"); }
  afx_msg void OnRange(UINT id) { calls.push_back(L"range " + std::to_wstring(id)); }
  afx_msg void OnEditChange() { calls.push_back(L"edit change"); }
  afx_msg BOOL OnCommandEx(UINT id) {
    calls.push_back(L"ex " + std::to_wstring(id));
    return exAnswer;
  }
  // What is written to *result becomes the return value of the WM_NOTIFY SendMessage, here 77.
  afx_msg void OnClickNotify(NMHDR* header, LRESULT* result) {
    calls.push_back(L"click " + std::to_wstring(header->idFrom));
    *result = 77;
  }
  afx_msg void OnNotifyRange(UINT id, NMHDR*, LRESULT*) { calls.push_back(L"notify range " + std::to_wstring(id)); }
  afx_msg LRESULT OnAppMessage(WPARAM wParam, LPARAM lParam) { return static_cast<LRESULT>(wParam + lParam); }
  afx_msg LRESULT OnRegistered(WPARAM wParam, LPARAM) { return static_cast<LRESULT>(wParam * 2); }
  afx_msg void OnLButtonDown(UINT flags, CPoint point) {
    calls.push_back(L"down " + std::to_wstring(flags) + L" " + std::to_wstring(point.x) + L"," + std::to_wstring(point.y));
  }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CDerivedWnd, CBaseWnd)
  ON_COMMAND(100, OnDerivedOpen)
  ON_COMMAND_RANGE(200, 205, OnRange)
  ON_CONTROL(EN_CHANGE, 300, OnEditChange)
  ON_COMMAND_EX(600, OnCommandEx)
  ON_NOTIFY(NM_CLICK, 400, OnClickNotify)
  ON_NOTIFY_RANGE(NM_DBLCLK, 500, 510, OnNotifyRange)
  ON_MESSAGE(kAppMessage, OnAppMessage)
  ON_REGISTERED_MESSAGE(g_registeredPing, OnRegistered)
  ON_WM_LBUTTONDOWN()
END_MESSAGE_MAP()

struct WindowFixture : ::testing::Test {
  // Destroyed after the test body, so child controls declared inside a test go before their
  // parent.
  CDerivedWnd wnd;
  void SetUp() override {
    ASSERT_TRUE(wnd.CreateEx(0, nullptr, nullptr, WS_POPUP, 0, 0, 200, 100, nullptr, nullptr));
    // Creating the window can itself send WM_SIZE, which OnSize would log ahead of the test's own
    // messages.
    wnd.calls.clear();
  }
  // The id goes in the low word and the code in the high word: id 300 with EN_CHANGE (0x0300)
  // gives 0x0300012C. The defaults, code 0 and no control, make it a menu command.
  LRESULT Command(UINT id, UINT code = 0, HWND control = nullptr) {
    return wnd.SendMessage(WM_COMMAND, MAKEWPARAM(id, code), reinterpret_cast<LPARAM>(control));
  }
  // The header lives on this stack frame, which is enough because SendMessage returns only after
  // the handler has finished with it.
  LRESULT Notify(HWND from, UINT_PTR id, UINT code) {
    NMHDR header = {from, id, code};
    return wnd.SendMessage(WM_NOTIFY, id, reinterpret_cast<LPARAM>(&header));
  }
};

TEST_F(WindowFixture, EntriesReachTheirMembersWithTheMessageCracked) {
  Command(100);
  Command(101);
  Command(203);
  Command(206);  // outside the range: nobody
  wnd.SendMessage(WM_SIZE, SIZE_RESTORED, MAKELPARAM(120, 45));
  // As a WORD, -3 is 0xFFFD; the handler sees -3 rather than 65533 only if the coordinate is
  // sign-extended when cracked.
  wnd.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(static_cast<WORD>(-3), 9));
  // Command 100 appears once, as "derived open": the derived entry ends the search, so the base
  // handler for the same id is not called as well.
  const std::vector<std::wstring> expected = {L"derived open", L"base only", L"range 203", L"size 0 120x45",
                                              L"down 1 -3,9"};
  EXPECT_EQ(wnd.calls, expected);
  EXPECT_EQ(wnd.SendMessage(kAppMessage, 40, 2), 42);
  // The handler doubles wParam, so 21 comes back as 42.
  EXPECT_EQ(wnd.SendMessage(g_registeredPing, 21, 0), 42);
}

TEST_F(WindowFixture, ControlNotificationsAndNotifiesMatchCodeAndId) {
  CEdit edit;
  ASSERT_TRUE(edit.Create(WS_CHILD, CRect(0, 0, 50, 20), &wnd, 300));
  CEdit other;
  // Id 505 lies inside the 500 to 510 range of the NM_DBLCLK entry, while edit's id 300 has only a
  // command entry.
  ASSERT_TRUE(other.Create(WS_CHILD, CRect(0, 20, 50, 40), &wnd, 505));
  wnd.calls.clear();
  Command(300, EN_CHANGE, edit.m_hWnd);
  Command(300, EN_UPDATE, edit.m_hWnd);  // another code: nobody
  EXPECT_EQ(Notify(edit.m_hWnd, 400, NM_CLICK), 0);  // the id comes from the control, not idFrom
  // The handler runs, yet the answer is 0 because OnNotifyRange leaves its result untouched; only
  // the log shows the call.
  EXPECT_EQ(Notify(other.m_hWnd, 505, NM_DBLCLK), 0);
  const std::vector<std::wstring> expected = {L"edit change", L"notify range 505"};
  EXPECT_EQ(wnd.calls, expected);

  // This control really has id 400, so the notification that found nobody above now matches and
  // its result comes back.
  CEdit clicked;
  ASSERT_TRUE(clicked.Create(WS_CHILD, CRect(0, 40, 50, 60), &wnd, 400));
  wnd.calls.clear();
  EXPECT_EQ(Notify(clicked.m_hWnd, 400, NM_CLICK), 77);
  ASSERT_EQ(wnd.calls.size(), 1u);
  EXPECT_EQ(wnd.calls[0], L"click 400");
}

TEST_F(WindowFixture, ACommandExEntryThatDeclinesLeavesTheCommandUnhandled) {
  wnd.exAnswer = FALSE;
  // The handler is called, but its FALSE makes the whole routing report the command as unhandled.
  // The log at the end holds "ex 600" twice, once for each answer.
  EXPECT_FALSE(wnd.OnCmdMsg(600, CN_COMMAND, nullptr, nullptr));
  wnd.exAnswer = TRUE;
  EXPECT_TRUE(wnd.OnCmdMsg(600, CN_COMMAND, nullptr, nullptr));
  // With an info structure OnCmdMsg only looks the handler up and fills in the target, so "base
  // only" must not appear in the log. The entry sits in the base map, but the target is still this
  // object.
  AFX_CMDHANDLERINFO info = {};
  EXPECT_TRUE(wnd.OnCmdMsg(101, CN_COMMAND, nullptr, &info));  // asks without calling
  EXPECT_EQ(info.pTarget, &wnd);
  const std::vector<std::wstring> expected = {L"ex 600", L"ex 600"};
  EXPECT_EQ(wnd.calls, expected);
}

// A control that answers its parent's notifications itself.
class CReflectingEdit : public CEdit {
 public:
  // Inverted in OnReflectedClick: FALSE keeps the click in the control, TRUE lets the parent have
  // it too.
  BOOL passOn = FALSE;
  HBRUSH brush = nullptr;
  // Points at the parent's vector, so calls in parent and child land in one list and their
  // relative order can be compared. It must be set before a reflected message arrives, since the
  // handlers use it without a test.
  std::vector<std::wstring>* trace = nullptr;

 protected:
  afx_msg BOOL OnReflectedClick(NMHDR*, LRESULT* result) {
    trace->push_back(L"child notify");
    *result = 5;
    // An _EX reflection handler answers TRUE to stop the notification here and FALSE to pass it on
    // to the parent.
    return !passOn;
  }
  afx_msg void OnReflectedChange() { trace->push_back(L"child change"); }
  // A null brush means no answer, and the default colors are used instead.
  afx_msg HBRUSH CtlColor(CDC*, UINT) {
    trace->push_back(L"child color");
    return brush;
  }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CReflectingEdit, CEdit)
  ON_NOTIFY_REFLECT_EX(NM_CLICK, OnReflectedClick)
  ON_CONTROL_REFLECT(EN_CHANGE, OnReflectedChange)
  ON_WM_CTLCOLOR_REFLECT()
END_MESSAGE_MAP()

class CParentWnd : public CWnd {
 public:
  std::vector<std::wstring> trace;

 protected:
  afx_msg void OnClick(NMHDR*, LRESULT* result) {
    trace.push_back(L"parent notify");
    *result = 9;
  }
  afx_msg void OnChange() { trace.push_back(L"parent change"); }
  // Colors run the other way round from the notifications: the parent's handler comes first, and
  // the control is asked from within the base class call. Without that call the control's CtlColor
  // would not run.
  afx_msg HBRUSH OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor) {
    trace.push_back(L"parent color");
    return CWnd::OnCtlColor(pDC, pWnd, nCtlColor);
  }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CParentWnd, CWnd)
  ON_NOTIFY(NM_CLICK, 10, OnClick)
  ON_EN_CHANGE(10, OnChange)
  ON_WM_CTLCOLOR()
END_MESSAGE_MAP()

TEST(ReflectionTest, TheControlHandlesItsNotificationsFirst) {
  CParentWnd parent;
  ASSERT_TRUE(parent.CreateEx(0, nullptr, nullptr, WS_POPUP, 0, 0, 200, 100, nullptr, nullptr));
  CReflectingEdit edit;
  // Done before Create so that messages sent during creation already find a list to write to.
  edit.trace = &parent.trace;
  ASSERT_TRUE(edit.Create(WS_CHILD | WS_VISIBLE, CRect(0, 0, 80, 20), &parent, 10));

  NMHDR header = {edit.m_hWnd, 10, static_cast<UINT>(NM_CLICK)};
  EXPECT_EQ(parent.SendMessage(WM_NOTIFY, 10, reinterpret_cast<LPARAM>(&header)), 5);
  edit.passOn = TRUE;
  // The child still runs first and writes 5, then the parent's handler overwrites it with 9.
  EXPECT_EQ(parent.SendMessage(WM_NOTIFY, 10, reinterpret_cast<LPARAM>(&header)), 9);
  // ON_CONTROL_REFLECT has no way to decline, so the parent's own entry for this change stays
  // silent and only "child change" is logged.
  parent.SendMessage(WM_COMMAND, MAKEWPARAM(10, EN_CHANGE), reinterpret_cast<LPARAM>(edit.m_hWnd));

  // WM_CTLCOLOR: a brush from the control is the answer; no brush leaves it to the default.
  CBrush yellow(RGB(255, 255, 0));
  // Only the handle is copied; yellow keeps ownership and outlives its use here.
  edit.brush = yellow;
  CClientDC dc(&edit);
  EXPECT_EQ(parent.SendMessage(WM_CTLCOLOREDIT, reinterpret_cast<WPARAM>(dc.m_hDC), reinterpret_cast<LPARAM>(edit.m_hWnd)),
            reinterpret_cast<LRESULT>(yellow.m_hObject));
  edit.brush = nullptr;
  LRESULT fallback =
      parent.SendMessage(WM_CTLCOLOREDIT, reinterpret_cast<WPARAM>(dc.m_hDC), reinterpret_cast<LPARAM>(edit.m_hWnd));
  EXPECT_NE(fallback, reinterpret_cast<LRESULT>(yellow.m_hObject));

  // The first click gives one entry, the second gives child then parent, the change gives one, and
  // each of the two color requests gives parent then child.
  const std::vector<std::wstring> expected = {L"child notify", L"child notify", L"parent notify", L"child change",
                                              L"parent color", L"child color", L"parent color", L"child color"};
  EXPECT_EQ(parent.trace, expected);
}

// A dialog-like parent whose data exchange sets an edit's text: the edit's EN_CHANGE is held back.
class CLockoutWnd : public CParentWnd {
 protected:
  // The text is a local, so this exchange is only meaningful towards the control, as
  // UpdateData(FALSE) does it.
  void DoDataExchange(CDataExchange* pDX) override {
    CString text = L"新的文字";
    DDX_Text(pDX, 10, text);
  }
};

TEST(ReflectionTest, UpdateDataHoldsBackTheControlsNotifications) {
  CLockoutWnd parent;
  ASSERT_TRUE(parent.CreateEx(0, nullptr, nullptr, WS_POPUP, 0, 0, 200, 100, nullptr, nullptr));
  CEdit edit;
  ASSERT_TRUE(edit.Create(WS_CHILD | WS_VISIBLE, CRect(0, 0, 80, 20), &parent, 10));
  ASSERT_TRUE(parent.UpdateData(FALSE));
  // Setting the text makes the edit send EN_CHANGE, and the parent has a handler for it, so an
  // empty trace shows that the notification was suppressed.
  EXPECT_TRUE(parent.trace.empty());
  // Outside UpdateData a similar change must get through, which proves that the suppression ended
  // with the call.
  edit.SetWindowText(L"用户输入");
  const std::vector<std::wstring> expected = {L"parent change"};
  EXPECT_EQ(parent.trace, expected);
}

// Handlers that throw.
class CThrowingWnd : public CWnd {
 public:
  bool failCreate = false;

 protected:
  // Returning 0 lets creation go on and -1 cancels it; the exception has to be turned into the
  // latter.
  afx_msg int OnCreate(LPCREATESTRUCT) {
    if (failCreate) throw std::runtime_error("creation failed");
    return 0;
  }
  afx_msg void OnMenuCommand() { AfxThrowNotSupportedException(); }
  afx_msg void OnUserCheck() { AfxThrowUserException(); }
  afx_msg void OnOutOfMemory() { throw std::bad_alloc(); }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CThrowingWnd, CWnd)
  ON_WM_CREATE()
  ON_COMMAND(1, OnMenuCommand)
  ON_COMMAND(2, OnUserCheck)
  ON_COMMAND(3, OnOutOfMemory)
END_MESSAGE_MAP()

TEST(WindowProcGuardTest, ExceptionsBecomeMfcsResultsAndReports) {
  CThrowingWnd failing;
  // Must be set before CreateEx, because OnCreate runs inside that call.
  failing.failCreate = true;
  EXPECT_FALSE(failing.CreateEx(0, nullptr, nullptr, WS_POPUP, 0, 0, 10, 10, nullptr, nullptr));  // WM_CREATE: -1
  EXPECT_EQ(failing.m_hWnd, nullptr);

  CThrowingWnd wnd;
  ASSERT_TRUE(wnd.CreateEx(0, nullptr, nullptr, WS_POPUP, 0, 0, 10, 10, nullptr, nullptr));
  // Drops whatever the failed creation may have reported, so the count below covers only the three
  // commands.
  TestApp().m_prompts.clear();
  EXPECT_EQ(wnd.SendMessage(WM_COMMAND, 1, 0), TRUE);  // a failed menu command answers TRUE
  EXPECT_EQ(wnd.SendMessage(WM_COMMAND, 2, 0), TRUE);  // the user was told already: no report
  wnd.SendMessage(WM_COMMAND, 3, 0);
  // Three commands throw but only two prompts are recorded: the user exception is silent, so index
  // 1 belongs to command 3.
  ASSERT_EQ(TestApp().m_prompts.size(), 2u);
  EXPECT_EQ(TestApp().m_prompts[0].text, L"不支持所请求的操作。");
  EXPECT_EQ(TestApp().m_prompts[0].type & MB_ICONMASK, static_cast<UINT>(MB_ICONSTOP));
  EXPECT_EQ(TestApp().m_prompts[1].text, L"内存不足。");
  EXPECT_TRUE(::IsWindow(wnd.m_hWnd));
}

// PreTranslateMessage: from the message's window up through its parents, until one handles it.
class CTranslatingWnd : public CWnd {
 public:
  // One list shared by all windows of the test, so it shows the order in which they were asked.
  std::vector<std::wstring>* trace = nullptr;
  std::wstring name;
  bool handle = false;
  BOOL PreTranslateMessage(MSG* pMsg) override {
    // Other messages may pass through the loop as well; only the test's own is logged or handled.
    if (pMsg->message == kAppMessage) trace->push_back(name);
    return handle && pMsg->message == kAppMessage;
  }
};

TEST(PreTranslateTest, TheLoopWalksFromTheWindowUpThroughItsParents) {
  std::vector<std::wstring> trace;
  CTranslatingWnd top;
  top.trace = &trace;
  top.name = L"top";
  ASSERT_TRUE(top.CreateEx(0, nullptr, nullptr, WS_POPUP, 0, 0, 100, 100, nullptr, nullptr));
  CTranslatingWnd middle;
  middle.trace = &trace;
  middle.name = L"middle";
  ASSERT_TRUE(middle.Create(nullptr, nullptr, WS_VISIBLE, CRect(0, 0, 50, 50), &top, 1));
  // It logs nothing, so the trace starts at "middle" although the message is addressed to this
  // window.
  CWnd plain;  // a window without its own PreTranslateMessage in between
  ASSERT_TRUE(plain.Create(nullptr, nullptr, WS_VISIBLE, CRect(0, 0, 20, 20), &middle, 2));

  CWinApp& app = TestApp();
  plain.PostMessage(kAppMessage);
  // One call takes one message from the queue, and posted messages come before paint messages, so
  // this is the one just posted.
  ASSERT_TRUE(app.PumpMessage());
  middle.handle = true;
  plain.PostMessage(kAppMessage);
  ASSERT_TRUE(app.PumpMessage());
  // The first message goes unhandled past middle to top; the second stops at middle, so top is not
  // asked again.
  const std::vector<std::wstring> expected = {L"middle", L"top", L"middle"};
  EXPECT_EQ(trace, expected);
}

TEST(MainWindowTest, DestroyingTheMainWindowPostsQuit) {
  CWinApp& app = TestApp();
  // Allocated on the heap so that the test can choose the moment of its destruction.
  auto* wnd = new CWnd;
  ASSERT_TRUE(wnd->CreateEx(0, nullptr, nullptr, WS_POPUP, 0, 0, 10, 10, nullptr, nullptr));
  app.m_pMainWnd = wnd;
  EXPECT_EQ(AfxGetMainWnd(), wnd);
  delete wnd;  // its destructor destroys the window
  EXPECT_EQ(app.m_pMainWnd, nullptr);
  MSG msg = {};
  // The queue is emptied completely rather than up to the first WM_QUIT, so that no quit message
  // is left to end a later test's message loop.
  bool quit = false;
  while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) quit = quit || msg.message == WM_QUIT;
  EXPECT_TRUE(quit);
}

}  // namespace
