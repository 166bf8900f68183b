// The skinned dialog at the message level: the tray template over translation over the panel
// template, built from the sample skin's Test.xml with the test control factory's controls.
// The panel built at WM_CREATE, the texts translated after WM_INITDIALOG, the window placed by
// its skin; the dialog's size handler before the relayout; the frame test with the border
// policy and the caption panels; the minimum and maximum sizes; the frame commands; item
// events; the data-exchange wrappers; a skin reload with control reuse; the background that
// children copy; the window region; the activation that paints no caption.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "FCCtrlFactory.h"
#include "FCSkinUIManager.h"
#include "Samples.h"
#include "SkinnedTestDialog.h"
#include "TestCtrlFactory.h"
#include "TestHelpers.h"

using uikittest::CSkinnedTestDialog;
using uikittest::PumpMessagesUntil;
using uikittest::TestCanvas;
using uikittest::Wide;

namespace {

// The framework's prompts (a text that does not parse as a number) are recorded, not shown.
class CPromptRecordingApp : public CWinApp {
 public:
  // MFC sends AfxMessageBox through this virtual function, so overriding it keeps a failed number
  // conversion from opening a modal box that would block the test run. The answer is the one an OK
  // button gives.
  int DoMessageBox(LPCTSTR prompt, UINT, UINT) override {
    prompts.push_back(prompt);
    return IDOK;
  }
  std::vector<std::wstring> prompts;
};
// MFC expects one global application object. Its prompts pile up for the life of the process,
// across tests, so a test compares against the count it took beforehand.
CPromptRecordingApp theApp;

// One report of the manager's error sink.
struct Report {
  int channel;
  std::wstring text, skinFile;
  int controlId;
};

// The cast is made without looking at the channel, so this callback suits channels whose arguments
// are an FCDataExchangeReport. userData must be the vector given to SetCallback. The strings are
// copied into the Report, which can then be read after the call has returned.
void CALLBACK RecordReport(int channel, LPCWSTR text, void* arguments, void* userData) {
  const auto* exchange = static_cast<const FCDataExchangeReport*>(arguments);
  static_cast<std::vector<Report>*>(userData)->push_back(
      {channel, text, exchange->pszSkinFile, exchange->nControlId});
}

// Googletest makes a new fixture object for each test, so each one starts with its own dialog at
// the skin's size and with an empty report list, while the control factory and the skin are set up
// once for the suite.
class PanelWindow : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    uikittest::InstallTestCtrlFactory();
    ASSERT_TRUE(uikittest::SelectSampleSkin());
  }
  // The callback goes in before Create because the first data exchange runs during creation; a
  // report raised there would otherwise be lost.
  void SetUp() override {
    FCSkinUIErrorSink& sink = GetSkinUIManager()->GetErrorSink();
    sink.SetCallback(RecordReport, &m_reports);
    sink.EnableChannel(FC_SKINUI_ERROR_DDX, TRUE);
    ASSERT_TRUE(m_dialog.Create(IDD_SKINNED_TEST));
  }
  // A test may have destroyed the dialog itself, hence the check of the handle. The callback is
  // cleared last: reports during destruction are still recorded, and the manager's sink keeps no
  // pointer to m_reports once the fixture is gone.
  void TearDown() override {
    if (m_dialog.m_hWnd) m_dialog.DestroyWindow();
    GetSkinUIManager()->GetErrorSink().SetCallback(nullptr, nullptr);
  }

  // The screen point of a client point of the dialog.
  CPoint Screen(int x, int y) const {
    CPoint point(x, y);
    m_dialog.ClientToScreen(&point);
    return point;
  }
  // WM_NCHITTEST carries screen coordinates, so the tables can be written in client points and are
  // converted here.
  LRESULT HitTest(int x, int y) {
    const CPoint point = Screen(x, y);
    return m_dialog.SendMessage(WM_NCHITTEST, 0, MAKELPARAM(point.x, point.y));
  }
  // A null window gives an empty string, so a control that was not found fails the comparison
  // instead of crashing the test.
  static std::wstring TextOf(CWnd* window) {
    CString text;
    if (window) window->GetWindowText(text);
    return std::wstring(text);
  }

  // Declared before m_dialog so that it is destroyed after it: members go in reverse order, and
  // the recorder must still be there when the dialog deletes its icon.
  uikittest::RecordingNotifyIcon m_shell;  // the dialog's tray hook deletes its icon at WM_DESTROY
  CSkinnedTestDialog m_dialog;
  std::vector<Report> m_reports;
};

}  // namespace

TEST_F(PanelWindow, TheSkinBuildsThePanelAtCreateAndTheTextsAreTranslatedAfterInitDialog) {
  EXPECT_FALSE(m_dialog.topItemAtCreate) << "the dialog's own WM_CREATE handler runs before the panel";
  EXPECT_TRUE(m_dialog.topItemAtInitDialog);
  EXPECT_TRUE(m_dialog.controlsAtInitDialog) << "the skin's controls exist for OnInitDialog";
  EXPECT_TRUE(m_dialog.IsPanelBuilt());

  CRect window;
  m_dialog.GetWindowRect(&window);
  // This rectangle is 480 by 320 (600 - 120, 416 - 96), the size the other tests reckon from.
  EXPECT_EQ(window, CRect(120, 96, 600, 416)) << "placed by the skin and not centred again";
  // WS_CAPTION is made of two bits, WS_BORDER and WS_DLGFRAME; comparing the masked style with 0
  // demands that both are off.
  EXPECT_EQ(m_dialog.GetStyle() & WS_CAPTION, 0u);
  EXPECT_NE(m_dialog.GetStyle() & WS_CLIPCHILDREN, 0u);

  EXPECT_EQ(TextOf(&m_dialog), Wide("扫描设置"));
  EXPECT_EQ(TextOf(m_dialog.GetDlgItem(IDC_TEST_NAME_LABEL)), Wide("任务名称"));
  EXPECT_EQ(TextOf(m_dialog.GetDlgItem(IDC_TEST_NAME)), Wide("每日快速扫描")) << "the first data exchange";
  EXPECT_EQ(m_dialog.GetDataExchangeCount(), 1);
  // Creation already ran one exchange, so a plain counter would stand at 3 after these two calls.
  m_dialog.UpdateData(TRUE);
  m_dialog.UpdateData(TRUE);
  EXPECT_EQ(m_dialog.GetDataExchangeCount(), 2) << "counted up to 2";

  // The "#" rule on single windows; a control made after WM_INITDIALOG keeps its key.
  const struct {
    const char* text;
    const char* translated;
  } cases[] = {{"#Test.Title", "扫描设置"}, {"##Test.Title", "##Test.Title"}, {"#", "#"}, {"Test.Title", "Test.Title"}};
  // Of the four texts, one leading "#" followed by a key is replaced. A doubled "#", a lone "#"
  // and a key without "#" come back unchanged. Each child is destroyed at the end of its turn, so
  // id 2000 is free for the next.
  for (const auto& c : cases) {
    CWnd child;
    ASSERT_TRUE(child.Create(L"STATIC", Wide(c.text).c_str(), WS_CHILD, CRect(0, 0, 10, 10), &m_dialog, 2000));
    EXPECT_EQ(TextOf(&child), Wide(c.text)) << "translation ran once, at WM_INITDIALOG";
    FCParseWndTextBaseImpl::TranslateWindowText(child.GetSafeHwnd());
    EXPECT_EQ(TextOf(&child), Wide(c.translated)) << c.text;
    child.DestroyWindow();
  }

  // Bound by reference, so that the second count below reads the list as it stands after
  // DestroyWindow has taken the dialog out.
  const std::vector<CWnd*>& windows = GetSkinUIManager()->GetWindowList().GetWindows();
  EXPECT_EQ(std::count(windows.begin(), windows.end(), &m_dialog), 1);
  m_dialog.DestroyWindow();
  EXPECT_EQ(std::count(windows.begin(), windows.end(), &m_dialog), 0);
}

TEST_F(PanelWindow, TheDialogsSizeHandlerRunsBeforeTheRelayoutAndMinimisingChangesNothing) {
  // Sizes logged during creation are dropped, so that back() can come from the resize alone; the
  // ASSERT guards back() against an empty vector.
  m_dialog.sizes.clear();
  m_dialog.SetWindowPos(nullptr, 0, 0, 560, 360, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  ASSERT_FALSE(m_dialog.sizes.empty());
  EXPECT_EQ(m_dialog.sizes.back().client, CSize(560, 360));
  EXPECT_EQ(m_dialog.sizes.back().topItem, CSize(480, 320)) << "the handler saw the old layout";
  FCPanelItemTop* top = m_dialog.GetTopItem();
  EXPECT_EQ(top->GetSize(), CSize(560, 360));
  // The window grew by 80 and 40. An item held at the right edge moves by 80 in x, from 444 to
  // 524, and keeps its y; one held at the bottom right moves by both, from (264, 268) to (344,
  // 308).
  EXPECT_EQ(top->FindItemById(ID_ITEM_CLOSE)->GetPos(), CPoint(524, 8)) << "kept at the right edge";
  EXPECT_EQ(top->FindItemById(ID_ITEM_START)->GetPos(), CPoint(344, 308)) << "kept at the bottom right";
  CRect start;
  m_dialog.HostedControl(IDC_TEST_START_LABEL)->GetWindowRect(&start);
  m_dialog.ScreenToClient(&start);
  EXPECT_EQ(start.TopLeft(), CPoint(344, 308)) << "the control follows its item";

  CRgn region;
  // GetWindowRgn copies into a region that must already exist, so an empty one is made first. It
  // returns ERROR when the window has no region.
  region.CreateRectRgn(0, 0, 0, 0);
  ASSERT_NE(m_dialog.GetWindowRgn(region), ERROR);
  // x = 558 lies outside a region still cut for the old width of 480, so this point shows that the
  // region was rebuilt.
  EXPECT_TRUE(region.PtInRegion(558, 200));
  EXPECT_FALSE(region.PtInRegion(559, 359)) << "the round corner at the new size";

  // The message is sent by hand and the window keeps its real size. A relayout that took these
  // parameters would shrink the tree to 160 by 30.
  m_dialog.SendMessage(WM_SIZE, SIZE_MINIMIZED, MAKELPARAM(160, 30));
  EXPECT_EQ(top->GetSize(), CSize(560, 360));
  CRgn after;
  after.CreateRectRgn(0, 0, 0, 0);
  m_dialog.GetWindowRgn(after);
  EXPECT_TRUE(after.EqualRgn(&region));
}

// A fixed edge answers HTCLIENT and does not fall through to the caption: (2, 2) and (200, 2) lie
// on the caption panel, yet do not drag. In a corner square with one fixed edge the other edge's
// answer remains, so (477, 2) gives HTRIGHT and not HTTOPRIGHT.
TEST_F(PanelWindow, HitTestsGoThroughTheFrameTheBorderPolicyAndTheCaptionPanels) {
  // Test.xml: left and top edges fixed, right and bottom resizable; the caption panel covers
  // (0, 0, 400, 40) with the logo inside it; the glyphs lie beside it.
  const struct {
    int x, y;
    LRESULT hit;
    const char* what;
  } cases[] = {
      {2, 2, HTCLIENT, "the top-left corner square, left and top off"},
      {2, 200, HTCLIENT, "2 pixels inside the left edge"},
      {200, 2, HTCLIENT, "the top edge, over the caption panel"},
      {477, 200, HTRIGHT, "2 pixels inside the right edge"},
      {477, 2, HTRIGHT, "the top-right corner square, top off"},
      {2, 317, HTBOTTOM, "the bottom-left corner square, left off"},
      {475, 315, HTBOTTOMRIGHT, "the bottom-right corner square"},
      {200, 317, HTBOTTOM, "the bottom edge"},
      {300, 20, HTCAPTION, "the caption panel"},
      {28, 20, HTCAPTION, "the logo inside the caption panel"},
      {424, 20, HTCLIENT, "the minimise glyph, beside the caption"},
      {240, 250, HTCLIENT, "the body"},
  };
  for (const auto& c : cases) EXPECT_EQ(HitTest(c.x, c.y), c.hit) << c.what;

  // Without a thick frame no point is frame: the corner over the caption drags.
  m_dialog.ModifyStyle(WS_THICKFRAME, 0);
  // Both points are in the table above: (2, 2) changes from HTCLIENT to HTCAPTION and (477, 200)
  // from HTRIGHT to HTCLIENT, so the border policy depends on WS_THICKFRAME.
  EXPECT_EQ(HitTest(2, 2), HTCAPTION);
  EXPECT_EQ(HitTest(477, 200), HTCLIENT);
}

TEST_F(PanelWindow, MinMaxInfoGivesTheWorkAreaAndTheSkinsMinimumSize) {
  RECT work;
  ::SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
  MINMAXINFO info = {};
  // 7 by 7 is a marker no skin value here matches; it tells a field that was written from one left
  // alone.
  info.ptMinTrackSize = CPoint(7, 7);
  m_dialog.SendMessage(WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info));
  EXPECT_EQ(CPoint(info.ptMaxPosition), CPoint(work.left, work.top));
  // ptMaxSize is an extent, not a corner: a work area of (0, 40, 1920, 1080) gives 1920 by 1040.
  EXPECT_EQ(CPoint(info.ptMaxSize), CPoint(work.right - work.left, work.bottom - work.top));
  EXPECT_EQ(CPoint(info.ptMinTrackSize), CPoint(480, 320));

  // Clearing the width's minimum is enough to keep the height's from being applied too: the
  // expected result is 7 by 7, not 7 by 320. The marker has to be set again because the first call
  // overwrote it.
  m_dialog.GetTopItem()->SetProperty(L"min_width", FCIntToVariant(0));
  info.ptMinTrackSize = CPoint(7, 7);
  m_dialog.SendMessage(WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info));
  EXPECT_EQ(CPoint(info.ptMinTrackSize), CPoint(7, 7)) << "a minimum of 0 leaves the system's";
}

// A sent message is in the log when SendMessage returns; a posted one waits in the queue until
// messages are pumped. The size checks straight after a command tell the two apart.
TEST_F(PanelWindow, FrameCommandsSendOrPostTheirMessages) {
  m_dialog.SendMessage(WM_COMMAND, kPanelCommandMinimize);
  EXPECT_EQ(m_dialog.sysCommands, std::vector<UINT>{SC_MINIMIZE}) << "sent";
  m_dialog.SendMessage(WM_COMMAND, kPanelCommandMaximize);
  EXPECT_EQ(m_dialog.sysCommands.size(), 1u) << "posted";
  EXPECT_TRUE(PumpMessagesUntil([&] { return m_dialog.sysCommands.size() == 2; }, 2000));
  EXPECT_EQ(m_dialog.sysCommands.back(), static_cast<UINT>(SC_MAXIMIZE));
  m_dialog.ModifyStyle(0, WS_MAXIMIZE);  // as a maximised window has it
  // The same command id leads to SC_MAXIMIZE or SC_RESTORE depending on the WS_MAXIMIZE bit of the
  // style.
  m_dialog.SendMessage(WM_COMMAND, kPanelCommandMaximize);
  EXPECT_TRUE(PumpMessagesUntil([&] { return m_dialog.sysCommands.size() == 3; }, 2000));
  EXPECT_EQ(m_dialog.sysCommands.back(), static_cast<UINT>(SC_RESTORE));
  m_dialog.ModifyStyle(WS_MAXIMIZE, 0);

  // The high word of wParam is the notification code, here 1, so this is no command although the
  // id is the close command's. With the unrelated id 6702 next, two of the three messages must
  // have no effect.
  m_dialog.SendMessage(WM_COMMAND, MAKEWPARAM(kPanelCommandClose, BN_CLICKED + 1));  // a notification
  m_dialog.SendMessage(WM_COMMAND, 6702);
  m_dialog.SendMessage(WM_COMMAND, kPanelCommandClose);
  EXPECT_EQ(m_dialog.closeRequests, 0) << "posted";
  EXPECT_TRUE(PumpMessagesUntil([&] { return m_dialog.closeRequests == 1; }, 2000));
  // The condition is never true, so this pumps for the full 100 ms and gives a wrongly posted
  // second close time to arrive before the count is checked again.
  PumpMessagesUntil([] { return false; }, 100);
  EXPECT_EQ(m_dialog.closeRequests, 1);
  EXPECT_EQ(m_dialog.sysCommands.size(), 3u);
}

TEST_F(PanelWindow, ItemEventsReachTheWindowInQueueOrder) {
  // The badge (31) inside the status row (30), at the badge's centre.
  const CPoint badge(57, 199);
  const LPARAM at = MAKELPARAM(badge.x, badge.y);
  // One point hits both nested items, and their events are queued from the outer item to the inner
  // one: "status", then "badge".
  m_dialog.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, at);
  ASSERT_EQ(m_dialog.itemEvents.size(), 2u);
  EXPECT_EQ(m_dialog.itemEvents[0].event, L"status");
  EXPECT_EQ(m_dialog.itemEvents[0].id, ID_ITEM_STATUS);
  EXPECT_EQ(m_dialog.itemEvents[1].event, L"badge");
  EXPECT_EQ(m_dialog.itemEvents[1].message, static_cast<UINT>(WM_LBUTTONDOWN));
  EXPECT_EQ(m_dialog.buttonDowns, 1) << "not handled: the dialog's own handler ran";

  // The window now reports the first of the two events as handled. The second is still delivered,
  // but the button message stops there, so buttonDowns stays at 1.
  m_dialog.handleEvent = L"status";
  m_dialog.itemEvents.clear();
  EXPECT_EQ(m_dialog.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, at), 0);
  EXPECT_EQ(m_dialog.itemEvents.size(), 2u) << "every queued event is handed over";
  EXPECT_EQ(m_dialog.buttonDowns, 1) << "handled by the window class: consumed";

  // The hand over a cursor item: WM_SETCURSOR answers TRUE where the real pointer is.
  m_dialog.ShowWindow(SW_SHOWNOACTIVATE);
  // WM_SETCURSOR has no coordinates in its parameters, so the pointer itself has to stand on the
  // badge.
  const CPoint screen = Screen(badge.x, badge.y);
  ::SetCursorPos(screen.x, screen.y);
  m_dialog.itemEvents.clear();
  EXPECT_EQ(m_dialog.SendMessage(WM_SETCURSOR, reinterpret_cast<WPARAM>(m_dialog.m_hWnd), MAKELPARAM(HTCLIENT, WM_MOUSEMOVE)),
            TRUE);
  // LoadCursorW returns a shared handle for a system cursor, so comparing handles is enough to
  // identify the hand.
  EXPECT_EQ(::GetCursor(), ::LoadCursorW(nullptr, IDC_HAND));
  ASSERT_FALSE(m_dialog.itemEvents.empty());
  EXPECT_EQ(m_dialog.itemEvents.back().message, static_cast<UINT>(WM_SETCURSOR));

  // "close" released over its glyph posts the close command.
  m_dialog.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(456, 20));
  EXPECT_TRUE(PumpMessagesUntil([&] { return m_dialog.closeRequests == 1; }, 2000));
}

TEST_F(PanelWindow, DataExchangeReportsAMissingControlAndGoesOnWithTheNext) {
  m_dialog.exchangeMissing = true;
  m_dialog.path = L"D:\\\u65B0";
  // The call succeeds although one control does not exist: the wrapper reports the failure and
  // returns, and the exchanges after it still run.
  EXPECT_TRUE(m_dialog.UpdateData(FALSE));
  ASSERT_EQ(m_reports.size(), 1u);
  EXPECT_EQ(m_reports[0].channel, FC_SKINUI_ERROR_DDX);
  EXPECT_EQ(m_reports[0].text, L"Error in DDX_Text(CDataExchange*, int, CString&);");
  EXPECT_EQ(m_reports[0].skinFile, L"Test.xml");
  EXPECT_EQ(m_reports[0].controlId, CSkinnedTestDialog::kMissingControl);
  EXPECT_EQ(TextOf(m_dialog.GetDlgItem(IDC_TEST_PATH)), L"D:\\\u65B0") << "the next exchange ran";

  // A text that is no number: the framework's prompt, then its CUserException, swallowed.
  m_dialog.exchangeMissing = false;
  m_dialog.exchangeNumber = true;
  m_dialog.GetDlgItem(IDC_TEST_PATH)->SetWindowText(L"E:\\");
  // Taken first because theApp is shared with the other tests; one more prompt than this is
  // expected.
  const size_t prompts = theApp.prompts.size();
  // The name edit holds text, which cannot become an int. If the exception left the wrapper,
  // UpdateData would return FALSE and the path after it would not be saved.
  EXPECT_TRUE(m_dialog.UpdateData(TRUE));
  EXPECT_EQ(theApp.prompts.size(), prompts + 1);
  // The report of the first half is still in the list, so the new one is at index 1.
  ASSERT_EQ(m_reports.size(), 2u);
  EXPECT_EQ(m_reports[1].text, L"Error in DDX_Text(CDataExchange*, int, int&);");
  EXPECT_EQ(m_reports[1].controlId, IDC_TEST_NAME);
  EXPECT_EQ(std::wstring(m_dialog.path), L"E:\\") << "saved after the failed number";
}

TEST_F(PanelWindow, ASkinReloadKeepsTheControlsWhoseIdAndTypeStay) {
  CWnd* name = m_dialog.GetDlgItem(IDC_TEST_NAME);
  CWnd* oldPath = m_dialog.HostedControl(IDC_TEST_PATH);
  ASSERT_NE(name, nullptr);
  ASSERT_NE(oldPath, nullptr);
  // Window handles are kept for the comparisons after the reload, because they identify the
  // windows whatever becomes of the CWnd objects.
  const HWND nameWindow = name->GetSafeHwnd(), oldPathWindow = oldPath->GetSafeHwnd();
  // The text is changed so that a control created anew, with its initial text, could not pass for
  // the kept one.
  name->SetWindowText(L"\u5DF2\u6539");  // 已改

  m_dialog.SetSkinFile(L"TestVariant.xml");
  // SetSkinFile names the file; this message carries out the reload, so the order of the two calls
  // matters. Its number is read from the manager's table at run time.
  m_dialog.SendMessage(GetSkinUIManager()->GetMessages().FC_SKINUI_WM_PANELWINDOWBASE_RELOAD_SKIN);
  EXPECT_EQ(m_dialog.HostedControl(IDC_TEST_NAME)->GetSafeHwnd(), nameWindow) << "same id and type: the window is kept";
  EXPECT_EQ(TextOf(CWnd::FromHandle(nameWindow)), L"\u5DF2\u6539") << "with its text";
  CWnd* newPath = m_dialog.HostedControl(IDC_TEST_PATH);
  ASSERT_NE(newPath, nullptr);
  EXPECT_NE(newPath->GetSafeHwnd(), oldPathWindow) << "the type changed: a new control";
  wchar_t className[32] = {};
  ::GetClassNameW(newPath->GetSafeHwnd(), className, 32);
  EXPECT_EQ(_wcsicmp(className, L"Static"), 0) << className;
  EXPECT_TRUE(::IsWindow(oldPathWindow)) << "the old window stays, unhosted";
  EXPECT_EQ(::GetParent(oldPathWindow), m_dialog.GetSafeHwnd());
  EXPECT_EQ(GetCtrlFactory()->GetReusableCount(), 0u) << "nothing left waiting after the reload";
  EXPECT_EQ(m_dialog.GetTopItem()->GetSize(), CSize(480, 320));

  // The dialog's data into the new control: the leftover goes first, so that the id is one.
  ::DestroyWindow(oldPathWindow);
  m_dialog.reloadingSeen.clear();
  m_dialog.SendMessage(GetSkinUIManager()->GetMessages().FC_SKINUI_WM_PANELWINDOWBASE_REDDX);
  // One entry means that one exchange ran, and its value that the reloading flag was set while it
  // did. The next check shows that the flag is cleared afterwards.
  EXPECT_EQ(m_dialog.reloadingSeen, std::vector<bool>{true});
  EXPECT_FALSE(m_dialog.IsReloadingData());
  EXPECT_EQ(TextOf(newPath), std::wstring(m_dialog.path));
  m_dialog.SetSkinFile(L"Test.xml");
}

TEST_F(PanelWindow, ChildrenCopyTheLastFrameAsTheirBackground) {
  // The message takes the target DC in wParam and the asking child in lParam. The part of the
  // frame beneath that child is copied to the DC, so canvas pixel (0, 0) is the point under the
  // child's top-left corner.
  const UINT parentDraw = GetSkinUIManager()->GetMessages().FC_SKINUI_WM_PARENTDRAW;
  CWnd* label = m_dialog.GetDlgItem(IDC_TEST_NAME_LABEL);
  CWnd* title = m_dialog.GetDlgItem(IDC_TEST_TITLE);
  // Filled with a colour the skin does not show there, so that an untouched canvas can be
  // recognised.
  TestCanvas canvas(8, 8, 0x123456);
  m_dialog.SendMessage(parentDraw, reinterpret_cast<WPARAM>(canvas.GetDC()), reinterpret_cast<LPARAM>(label->m_hWnd));
  EXPECT_EQ(canvas.Rgb(0, 0), 0x123456u) << "nothing before the first paint";
  EXPECT_EQ(m_dialog.GetBackground().GetSafeHandle(), nullptr);

  m_dialog.ShowWindow(SW_SHOWNOACTIVATE);
  // UpdateWindow paints at once, without the message queue, so the frame exists on the next line.
  m_dialog.UpdateWindow();
  ASSERT_NE(m_dialog.GetBackground().GetSafeHandle(), nullptr);
  m_dialog.SendMessage(parentDraw, reinterpret_cast<WPARAM>(canvas.GetDC()), reinterpret_cast<LPARAM>(label->m_hWnd));
  EXPECT_EQ(canvas.Rgb(0, 0), 0xFFFFFFu) << "the white card under the label";
  m_dialog.SendMessage(parentDraw, reinterpret_cast<WPARAM>(canvas.GetDC()), reinterpret_cast<LPARAM>(title->m_hWnd));
  const unsigned header = canvas.Rgb(0, 0);  // the header band's row 10, between #1E6FD9 and #1557B0
  // The expected colour lies about a quarter of the way down the gradient: red 30 - 9/4 is about
  // 28 (0x1C), green 111 - 24/4 is 105 (0x69). The tolerance of 1 covers rounding.
  EXPECT_NEAR(static_cast<int>(header >> 16), 0x1C, 1);
  EXPECT_NEAR(static_cast<int>(header >> 8 & 0xFF), 0x69, 1);
  EXPECT_NEAR(static_cast<int>(header & 0xFF), 0xCE, 1);

  // Every paint keeps its own frame and deletes the previous one.
  const HGDIOBJ first = m_dialog.GetBackground().GetSafeHandle();
  m_dialog.Invalidate();
  m_dialog.UpdateWindow();
  const HGDIOBJ second = m_dialog.GetBackground().GetSafeHandle();
  ASSERT_NE(second, nullptr);
  // GetObjectType gives 0 for a deleted object. The system may hand the same handle value to the
  // new bitmap, and then the old one can no longer be asked, so equal handles are accepted as
  // well.
  EXPECT_TRUE(second == first || ::GetObjectType(first) == 0) << "the previous frame is deleted";
  EXPECT_EQ(::GetObjectType(second), static_cast<DWORD>(OBJ_BITMAP));
}

TEST_F(PanelWindow, TheRegionFollowsTheItemsMaskAndActivationPaintsNoCaption) {
  CRgn region;
  region.CreateRectRgn(0, 0, 0, 0);
  ASSERT_NE(m_dialog.GetWindowRgn(region), ERROR);
  const struct {
    int x, y;
    bool inside;
  } points[] = {{0, 0, false}, {1, 1, false}, {3, 3, true}, {5, 0, true}, {479, 0, false}, {0, 319, false},
                {479, 319, false}, {0, 100, true}, {240, 160, true}, {476, 316, true}};
  // The corners are rounded: (1, 1) is outside, while (3, 3) and (5, 0) are inside. (476, 316)
  // mirrors (3, 3) in the bottom right corner, as 479 - 3 and 319 - 3.
  for (const auto& p : points) EXPECT_EQ(region.PtInRegion(p.x, p.y) != FALSE, p.inside) << p.x << ", " << p.y;

  m_dialog.ShowWindow(SW_SHOWNOACTIVATE);
  // Showing the window may already have logged entries; after this the log holds the two messages
  // sent below.
  m_dialog.visibleDuringNcActivate.clear();
  m_dialog.SendMessage(WM_NCACTIVATE, TRUE);
  m_dialog.SendMessage(WM_NCACTIVATE, FALSE);
  // WS_VISIBLE is off while each message is handled, on activation and deactivation alike. The
  // default handling therefore takes the window for hidden and draws no caption over the skin.
  EXPECT_EQ(m_dialog.visibleDuringNcActivate, (std::vector<bool>{false, false}));
  EXPECT_NE(m_dialog.GetStyle() & WS_VISIBLE, 0u) << "the style is given back";
}

namespace {

// The tip window's stack: mouse tracking over translation over the panel.
class CTrackedTestDialog : public FCTrackWndBaseT<FCParseWndTextBaseT<FCPanelWindowT<CDialog>>> {
 public:
  // The skin file is set in the constructor because the panel is built from it during Create.
  CTrackedTestDialog() : FCTrackWndBaseT(IDD_SKINNED_TEST) { SetSkinFile(L"Test.xml"); }
  void OnMouseEnter() override { log.push_back(L"enter"); }
  void OnMouseLeave() override { log.push_back(L"leave"); }
  // The BOOL result is left untouched, so no event counts as handled and the messages go on their
  // way.
  void OnItemEvent(UINT, WPARAM, LPARAM, int, const _bstr_t& event, BOOL*) override {
    log.push_back(std::wstring(event, event.length()));
  }
  // Mouse tracking and item events share one log, which is what makes their order relative to each
  // other testable.
  std::vector<std::wstring> log;
};

}  // namespace

TEST(TrackedPanelWindow, TracksTheMouseBeforeThePanelAndConsumesNothing) {
  // This test has no fixture, so it installs the factory and selects the skin itself, before the
  // dialog is created.
  uikittest::InstallTestCtrlFactory();
  ASSERT_TRUE(uikittest::SelectSampleSkin());
  CTrackedTestDialog dialog;
  ASSERT_TRUE(dialog.Create(IDD_SKINNED_TEST));
  CString title;
  dialog.GetWindowText(title);
  EXPECT_EQ(std::wstring(title), Wide("扫描设置")) << "translated after WM_INITDIALOG";

  const LPARAM badge = MAKELPARAM(57, 199);  // inside the status row (30) and its badge (31)
  // No messages are pumped between the three sends, so a leave message posted for the real pointer
  // cannot get into the log. The second move adds "status" and "badge" again but no second
  // "enter".
  dialog.SendMessage(WM_MOUSEMOVE, 0, badge);
  dialog.SendMessage(WM_MOUSEMOVE, 0, badge);
  dialog.SendMessage(WM_MOUSELEAVE);
  EXPECT_EQ(dialog.log, (std::vector<std::wstring>{L"enter", L"status", L"badge", L"status", L"badge", L"leave"}))
      << "entering once, before the items see the move";
  dialog.DestroyWindow();
}
