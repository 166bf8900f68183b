// The tray icon of the skinned dialog through a recording notification-area system: the
// records it hands the shell (size, id, flags, callback message, the texts cut to their
// fields), the five callback notifications, a re-created taskbar, and the icon deleted when
// the window goes and when the dialog object goes first.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "FCSkinUIManager.h"
#include "FCTrayIconWndBase.h"
#include "Samples.h"
#include "SkinnedTestDialog.h"
#include "TestCtrlFactory.h"

using uikittest::CSkinnedTestDialog;
using uikittest::RecordingNotifyIcon;

namespace {

// m_shell is declared before m_dialog, so it is built first and destroyed last: whatever the
// dialog sends the shell while it is torn down still finds a live recorder.
class TrayIcon : public ::testing::Test {
 protected:
  // Runs once for the whole suite. The control factory and the sample skin must be in place before
  // any dialog is created.
  static void SetUpTestSuite() {
    uikittest::InstallTestCtrlFactory();
    ASSERT_TRUE(uikittest::SelectSampleSkin());
  }
  // Each test gets a new dialog. Creating it sends the shell no record, which the exact record
  // counts below rely on.
  void SetUp() override {
    m_dialog.reset(new CSkinnedTestDialog);
    ASSERT_TRUE(m_dialog->Create(IDD_SKINNED_TEST));
  }
  void TearDown() override { m_dialog.reset(); }

  // Plays the shell's part: the icon id travels in wParam and the notification in lParam. The id
  // is read at each call, because a re-created taskbar changes it. SendMessage returns only after
  // the handler ran, so its result and its effects can be checked at once.
  LRESULT Notify(LPARAM notification) {
    return m_dialog->SendMessage(GetSkinUIManager()->GetMessages().FC_SKINUI_WM_TRAYICON, FCTrayIconWndBaseImpl::GetTrayIconId(),
                                 notification);
  }

  RecordingNotifyIcon m_shell;
  std::unique_ptr<CSkinnedTestDialog> m_dialog;
};

// Appends whole units until the text is long enough, then cuts it to exactly `count` characters.
// `unit` must not be empty, or the loop would never end.
std::wstring Repeat(const wchar_t* unit, size_t count) {
  std::wstring text;
  while (text.size() < count) text += unit;
  return text.substr(0, count);
}

}  // namespace

TEST_F(TrayIcon, RecordsCarryTheWindowTheProcessIdAndTextsCutToTheirFields) {
  // 200 characters are more than szTip can hold, so the record has to show a cut.
  const std::wstring tip = Repeat(L"\u5B9E\u65F6\u9632\u62A4", 200);  // 实时防护…
  EXPECT_TRUE(m_dialog->AddIcon(m_dialog.get(), IDI_TEST_SHIELD, tip.c_str()));
  // The recorder's answer becomes SetTip's result, but the refused call is recorded all the same
  // and counts among the six below.
  m_shell.answer = FALSE;
  EXPECT_FALSE(m_dialog->SetTip(m_dialog.get(), L"\u5DF2\u5F00\u542F")) << "the shell's answer";
  m_shell.answer = TRUE;
  // A shared system icon, which needs no DestroyIcon.
  const HICON icon = ::LoadIconW(nullptr, IDI_INFORMATION);
  EXPECT_TRUE(m_dialog->SetIcon(m_dialog.get(), icon));
  EXPECT_TRUE(m_dialog->SetIconResource(m_dialog.get(), IDI_TEST_SHIELD));
  // Both texts are longer than their fields, 300 against 255 and 100 against 63.
  const std::wstring text = Repeat(L"\u53D1\u73B0\u5A01\u80C1", 300), title = Repeat(L"\u63D0\u793A", 100);
  EXPECT_TRUE(m_dialog->ShowBalloon(m_dialog.get(), text.c_str(), title.c_str(), 5000));
  m_dialog->DeleteIcon(m_dialog.get());

  // One record for each of the six calls. This one is an ASSERT because the checks below index up
  // to records[5].
  ASSERT_EQ(m_shell.records.size(), 6u);
  const UINT id = FCTrayIconWndBaseImpl::GetTrayIconId();
  EXPECT_EQ(FCTrayIconWndBaseImpl::GetTrayIconId(), id) << "one id for the process";
  for (const auto& record : m_shell.records) {
    EXPECT_EQ(record.data.cbSize, 936u);
    EXPECT_EQ(record.data.hWnd, m_dialog->GetSafeHwnd());
    EXPECT_EQ(record.data.uID, id);
  }
  // The expected records in call order: add, tip, icon, icon resource, balloon, delete. Each
  // change flags just the field it sets, and the delete flags none, since the window and the id
  // are enough to find the icon.
  const struct {
    DWORD message;
    UINT flags;
  } expected[] = {{NIM_ADD, NIF_MESSAGE | NIF_ICON | NIF_TIP}, {NIM_MODIFY, NIF_TIP}, {NIM_MODIFY, NIF_ICON},
                  {NIM_MODIFY, NIF_ICON},                      {NIM_MODIFY, NIF_INFO}, {NIM_DELETE, 0}};
  for (size_t i = 0; i < 6; ++i) {
    EXPECT_EQ(m_shell.records[i].message, expected[i].message) << i;
    EXPECT_EQ(m_shell.records[i].data.uFlags, expected[i].flags) << i;
  }
  const NOTIFYICONDATAW& added = m_shell.records[0].data;
  EXPECT_EQ(added.uCallbackMessage, GetSkinUIManager()->GetMessages().FC_SKINUI_WM_TRAYICON);
  EXPECT_NE(added.hIcon, nullptr) << "the icon resource of the program";
  // szTip has room for 128 characters, one of them the closing NUL, which leaves 127 of the 200.
  EXPECT_EQ(std::wstring(added.szTip), tip.substr(0, 127));
  EXPECT_EQ(m_shell.records[2].data.hIcon, icon);
  // SetIconResource named the same resource as AddIcon, so both records must hold the same handle.
  EXPECT_EQ(m_shell.records[3].data.hIcon, added.hIcon);
  const NOTIFYICONDATAW& balloon = m_shell.records[4].data;
  // The same rule for the balloon: fields of 256 and 64 characters keep 255 and 63.
  EXPECT_EQ(std::wstring(balloon.szInfo), text.substr(0, 255));
  EXPECT_EQ(std::wstring(balloon.szInfoTitle), title.substr(0, 63));
  EXPECT_EQ(balloon.uTimeout, 5000u);
  EXPECT_EQ(balloon.dwInfoFlags, static_cast<DWORD>(NIIF_INFO));
  EXPECT_EQ(balloon.szTip[0], L'\0') << "every other field 0";
  EXPECT_EQ(m_shell.records[5].data.hIcon, nullptr);
}

TEST_F(TrayIcon, TheFiveNotificationsCallTheWindowClassAndOthersPassOn) {
  const struct {
    LPARAM notification;
    const wchar_t* call;
  } cases[] = {{WM_LBUTTONDOWN, L"lbuttondown"},      {WM_LBUTTONDBLCLK, L"lbuttondblclk"},
               {WM_RBUTTONUP, L"rbuttonup"},          {NIN_BALLOONUSERCLICK, L"balloonclick"},
               {NIN_BALLOONTIMEOUT, L"balloontimeout"}};
  // The handlers' results are expected to run from 1 to 5, so a result that is dropped or left
  // over from an earlier call shows up as a mismatch.
  LRESULT expected = 0;
  for (const auto& c : cases) {
    EXPECT_EQ(Notify(c.notification), ++expected) << "the operation's result: " << c.call;
    EXPECT_EQ(m_dialog->trayCalls.back(), c.call);
  }
  // Close relatives of the handled notifications. They must return 0 and leave the five recorded
  // calls as they are.
  for (LPARAM other : {WM_RBUTTONDOWN, WM_MOUSEMOVE, WM_LBUTTONUP, NIN_BALLOONSHOW}) {
    EXPECT_EQ(Notify(other), 0) << other;
    EXPECT_EQ(m_dialog->trayCalls.size(), 5u) << other;
  }
}

TEST_F(TrayIcon, AReCreatedTaskbarGetsTheIconAgainUnderANewId) {
  m_dialog->trayTip = L"\u94E0\u7532";
  // Read before the message is sent, because handling it replaces the id.
  const UINT before = FCTrayIconWndBaseImpl::GetTrayIconId();
  ASSERT_TRUE(m_dialog->AddIcon(m_dialog.get(), IDI_TEST_SHIELD, m_dialog->trayTip.c_str()));
  // Drops the record of the first add, so that the two counted below come from the taskbar message
  // alone.
  m_shell.records.clear();
  EXPECT_EQ(m_dialog->SendMessage(GetSkinUIManager()->GetMessages().WM_TASKBARCREATED), 1) << "OnTaskbarCreated's";
  const UINT after = FCTrayIconWndBaseImpl::GetTrayIconId();
  EXPECT_NE(after, before);
  ASSERT_EQ(m_shell.records.size(), 2u);
  EXPECT_EQ(m_shell.records[0].message, static_cast<DWORD>(NIM_DELETE));
  EXPECT_EQ(m_shell.records[0].data.uID, before) << "the old icon goes under its old id";
  EXPECT_EQ(m_shell.records[1].message, static_cast<DWORD>(NIM_ADD));
  EXPECT_EQ(m_shell.records[1].data.uID, after);
  EXPECT_EQ(m_dialog->trayCalls, std::vector<std::wstring>{L"taskbarcreated"});

  // A change sent under the old id would address an icon that is already deleted.
  m_dialog->SetTip(m_dialog.get(), L"\u65B0");
  EXPECT_EQ(m_shell.records.back().data.uID, after) << "later records address the new icon";
}

TEST_F(TrayIcon, TheIconGoesWithTheWindowAndWithTheDialogObject) {
  // No icon was added in this test, yet destroying the window still sends one delete.
  m_dialog->DestroyWindow();
  ASSERT_EQ(m_shell.records.size(), 1u);
  EXPECT_EQ(m_shell.records[0].message, static_cast<DWORD>(NIM_DELETE)) << "at WM_DESTROY";
  m_dialog.reset();
  EXPECT_EQ(m_shell.records.size(), 1u) << "no window left: nothing more";

  m_dialog.reset(new CSkinnedTestDialog);
  ASSERT_TRUE(m_dialog->Create(IDD_SKINNED_TEST));
  // Kept aside because the dialog object is gone when the handle is compared.
  const HWND window = m_dialog->GetSafeHwnd();
  m_shell.records.clear();
  m_dialog.reset();
  EXPECT_FALSE(::IsWindow(window));
  // Exactly one record: the destructor and the window's destruction must not each send a delete.
  ASSERT_EQ(m_shell.records.size(), 1u) << "the destructor's, before the window went";
  EXPECT_EQ(m_shell.records[0].message, static_cast<DWORD>(NIM_DELETE));
  EXPECT_EQ(m_shell.records[0].data.hWnd, window);
}
