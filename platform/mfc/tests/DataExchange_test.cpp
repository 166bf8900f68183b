// Data exchange through a real dialog from the test's resources: every DDX_ function in both
// directions, the texts that do not parse (out-of-range numbers among them) with their prompts,
// and the dialog's own life (OnInitDialog's exchange, EndDialog during it, OnOK).
#include <afxwin.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "TestApp.h"
#include "window_test_ids.h"

namespace {

class CExchangeDialog : public CDialog {
 public:
  CExchangeDialog() : CDialog(IDD_EXCHANGE_TEST) {}
  std::function<void(CDataExchange*)> exchange;

 protected:
  void DoDataExchange(CDataExchange* pDX) override {
    // Creating the dialog already runs an exchange from OnInitDialog, before a test has set one,
    // and calling an empty std::function would throw.
    if (exchange) exchange(pDX);
  }
};

struct DataExchangeTest : ::testing::Test {
  CExchangeDialog dialog;
  void SetUp() override {
    ASSERT_TRUE(dialog.Create(IDD_EXCHANGE_TEST));
    // The application object and its prompts are shared by the tests, so earlier prompts have to
    // go before a test counts its own.
    TestApp().m_prompts.clear();
  }
  // Runs one exchange of the control's text into `value`; answers UpdateData's result.
  template <class T>
  BOOL Save(const wchar_t* text, T& value) {
    dialog.SetDlgItemText(IDC_INT, text);
    // The lambda holds a reference to the caller's variable and stays in the dialog after Save
    // returns. Set a new exchange before the next UpdateData if that variable is gone by then.
    dialog.exchange = [&value](CDataExchange* pDX) { DDX_Text(pDX, IDC_INT, value); };
    return dialog.UpdateData(TRUE);
  }
  template <class T>
  CString Load(T value) {
    // Refers to this function's own parameter, so the lambda is good only for the UpdateData that
    // follows it.
    dialog.exchange = [&value](CDataExchange* pDX) { DDX_Text(pDX, IDC_INT, value); };
    EXPECT_TRUE(dialog.UpdateData(FALSE));
    CString text;
    dialog.GetDlgItemText(IDC_INT, text);
    return text;
  }
};

// One text, whether it parses, and the number it gives. The value is a long long so that it holds
// both -2147483648 and 4294967295; it is compared only when parses is true.
struct NumberCase {
  const wchar_t* text;
  bool parses;
  long long value;
};

// Saves each text into a fresh T and checks the value or the prompt. T appears in no parameter, so
// callers must name it. Prompts are cleared for each case, which is why a failure must leave
// exactly one.
template <class T>
void ExpectNumbers(DataExchangeTest& test, const std::vector<NumberCase>& cases, UINT prompt) {
  for (size_t index = 0; index < cases.size(); ++index) {
    const NumberCase& c = cases[index];
    TestApp().m_prompts.clear();
    T value = 0;
    BOOL saved = test.Save(c.text, value);
    EXPECT_EQ(saved != FALSE, c.parses) << "case " << index;
    if (c.parses) {
      EXPECT_EQ(static_cast<long long>(value), c.value);
      EXPECT_TRUE(TestApp().m_prompts.empty());
    } else {
      // An assertion that returns, because the next line reads the first element.
      ASSERT_EQ(TestApp().m_prompts.size(), 1u);
      EXPECT_EQ(TestApp().m_prompts[0].promptId, prompt);
    }
  }
}

TEST_F(DataExchangeTest, IntegersParseWholeTextsInTheirTypesRange) {
  // Both limits of int parse and 2147483648, one past the top, is refused instead of wrapping.
  // White space may surround the number but not split it, and an empty or blank text is not taken
  // as 0.
  ExpectNumbers<int>(*this,
                     {{L"12", true, 12},
                      {L"  -7\t", true, -7},
                      {L"-2147483648", true, -2147483648LL},
                      {L"2147483647", true, 2147483647},
                      {L"2147483648", false, 0},
                      {L"99999999999999999999", false, 0},
                      {L"12abc", false, 0},
                      {L"", false, 0},
                      {L"   ", false, 0},
                      {L"1 2", false, 0}},
                     AFX_IDP_PARSE_INT);
  // 32768 fits an int but not a short, so the range has to be checked before the value is
  // narrowed; cutting it down would give -32768.
  ExpectNumbers<short>(*this, {{L"32767", true, 32767}, {L"32768", false, 0}, {L"-32769", false, 0}},
                       AFX_IDP_PARSE_INT);
  ExpectNumbers<long>(*this, {{L"-5", true, -5}, {L"3000000000", false, 0}}, AFX_IDP_PARSE_INT);
  // Unsigned types refuse a minus sign. If -1 were converted it would wrap to 4294967295, which is
  // a valid UINT.
  ExpectNumbers<UINT>(*this, {{L"4294967295", true, 4294967295LL}, {L"4294967296", false, 0}, {L"-1", false, 0}},
                      AFX_IDP_PARSE_UINT);
  // Even -0, whose value would fit, is refused.
  ExpectNumbers<DWORD>(*this, {{L"7", true, 7}, {L"-0", false, 0}}, AFX_IDP_PARSE_UINT);
  ExpectNumbers<BYTE>(*this, {{L"255", true, 255}, {L"256", false, 0}, {L"-1", false, 0}}, AFX_IDP_PARSE_BYTE);
}

TEST_F(DataExchangeTest, RealsParseFiniteNumbersOfTheirType) {
  double d = 0;
  EXPECT_TRUE(Save(L" 3.25 ", d));
  EXPECT_EQ(d, 3.25);
  // The next three texts fail for different reasons: 1e400 is too large for a double, nan is not a
  // finite number, and 2.5x has a rest that was not parsed.
  EXPECT_FALSE(Save(L"1e400", d));
  EXPECT_FALSE(Save(L"nan", d));
  EXPECT_FALSE(Save(L"2.5x", d));
  float f = 0;
  EXPECT_TRUE(Save(L"0.5", f));
  EXPECT_EQ(f, 0.5f);
  EXPECT_FALSE(Save(L"1e39", f));  // beyond a float
  // Save doesn't clear the prompts, so the three failures for the double and the one for the float
  // add up here.
  ASSERT_EQ(TestApp().m_prompts.size(), 4u);
  for (const RecordedPrompt& prompt : TestApp().m_prompts) EXPECT_EQ(prompt.promptId, static_cast<UINT>(AFX_IDP_PARSE_REAL));
  EXPECT_EQ(TestApp().m_prompts[0].text, L"请输入一个数字。");
}

TEST_F(DataExchangeTest, LoadingWritesTheValueAsText) {
  // The argument's type picks the DDX_Text overload, so each line tests a different conversion.
  EXPECT_EQ(Load(-42), CString(L"-42"));
  EXPECT_EQ(Load(4294967295u), CString(L"4294967295"));
  EXPECT_EQ(Load(static_cast<BYTE>(200)), CString(L"200"));
  EXPECT_EQ(Load(0.1), CString(L"0.1"));
  // 0.1f widened to a double is about 0.100000001490116. The float overload must write fewer
  // digits than that for the text to come back as 0.1.
  EXPECT_EQ(Load(0.1f), CString(L"0.1"));
  EXPECT_EQ(Load(CString(L"病毒库")), CString(L"病毒库"));
}

TEST_F(DataExchangeTest, AFailedCheckSelectsTheControlsText) {
  int value = 0;
  EXPECT_FALSE(Save(L"12abc", value));
  // EM_GETSEL packs the start into the low word and the end into the high word. 0 to 5 covers all
  // of "12abc", so the user's next key replaces it.
  DWORD selection = static_cast<DWORD>(dialog.SendDlgItemMessage(IDC_INT, EM_GETSEL));
  EXPECT_EQ(LOWORD(selection), 0);
  EXPECT_EQ(HIWORD(selection), 5);
  ASSERT_EQ(TestApp().m_prompts.size(), 1u);
  EXPECT_EQ(TestApp().m_prompts[0].text, L"请输入一个整数。");
}

TEST_F(DataExchangeTest, AMissingControlFailsTheExchangeWithAReport) {
  CString text;
  dialog.exchange = [&text](CDataExchange* pDX) { DDX_Text(pDX, 9999, text); };
  // The exception for the missing control doesn't leave UpdateData, which turns it into one prompt
  // and FALSE.
  EXPECT_FALSE(dialog.UpdateData(TRUE));
  ASSERT_EQ(TestApp().m_prompts.size(), 1u);
  EXPECT_EQ(TestApp().m_prompts[0].text, L"不支持所请求的操作。");
  // The exception itself, as the toolkit's wrappers catch it.
  CDataExchange dx(&dialog, TRUE);
  bool thrown = false;
  try {
    dx.PrepareCtrl(9999);
  } catch (CNotSupportedException* e) {
    thrown = true;
    // MFC throws its exceptions by pointer, and whoever catches one releases it with Delete.
    e->Delete();
  }
  EXPECT_TRUE(thrown);
}

TEST_F(DataExchangeTest, ButtonsListsAndCombos) {
  // The order fixes the indexes checked below. Items 1 and 2 both begin with the text in prefix,
  // and only item 2 equals the text in exact.
  for (const wchar_t* item : {L"隔离区", L"信任区", L"信任列表"}) {
    dialog.SendDlgItemMessage(IDC_LIST, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item));
    dialog.SendDlgItemMessage(IDC_DROPDOWN, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item));
    dialog.SendDlgItemMessage(IDC_DROPLIST, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item));
  }
  int check = 5;  // out of range: loaded as unchecked
  int radio = 2;
  CString prefix = L"信任";
  CString exact = L"信任列表";
  CString typed = L"不在列表中的文字";
  int dropIndex = 1;
  dialog.exchange = [&](CDataExchange* pDX) {
    DDX_Check(pDX, IDC_CHECK_BOX, check);
    DDX_Radio(pDX, IDC_RADIO_A, radio);
    DDX_LBString(pDX, IDC_LIST, prefix);
    DDX_CBStringExact(pDX, IDC_DROPDOWN, exact);
    DDX_CBIndex(pDX, IDC_DROPLIST, dropIndex);
  };
  ASSERT_TRUE(dialog.UpdateData(FALSE));
  // Loading corrects the variable as well as the control: 5 has become 0.
  EXPECT_EQ(check, 0);
  // The radio value counts from the first button of the group, so 2 means the third one.
  EXPECT_EQ(dialog.IsDlgButtonChecked(IDC_RADIO_C), static_cast<UINT>(BST_CHECKED));
  EXPECT_EQ(dialog.SendDlgItemMessage(IDC_LIST, LB_GETCURSEL), 1);  // the first item that begins with it
  EXPECT_EQ(dialog.SendDlgItemMessage(IDC_DROPDOWN, CB_GETCURSEL), 2);

  // The controls are moved away from what was just loaded, so the values saved next can't be left
  // over from the first exchange.
  dialog.CheckDlgButton(IDC_CHECK_BOX, BST_CHECKED);
  dialog.CheckRadioButton(IDC_RADIO_A, IDC_RADIO_C, IDC_RADIO_B);
  dialog.SendDlgItemMessage(IDC_LIST, LB_SETCURSEL, 0);
  dialog.SendDlgItemMessage(IDC_DROPLIST, CB_SETCURSEL, 2);
  dialog.exchange = [&](CDataExchange* pDX) {
    DDX_Check(pDX, IDC_CHECK_BOX, check);
    DDX_Radio(pDX, IDC_RADIO_A, radio);
    DDX_LBString(pDX, IDC_LIST, prefix);
    DDX_LBIndex(pDX, IDC_LIST, dropIndex);
    DDX_CBString(pDX, IDC_DROPLIST, exact);
  };
  ASSERT_TRUE(dialog.UpdateData(TRUE));
  EXPECT_EQ(check, 1);
  EXPECT_EQ(radio, 1);
  EXPECT_EQ(prefix, CString(L"隔离区"));
  EXPECT_EQ(dropIndex, 0);
  EXPECT_EQ(exact, CString(L"信任列表"));  // a drop list's text is its selected item's

  // A text that no item begins with stays the edit's text.
  dialog.exchange = [&](CDataExchange* pDX) { DDX_CBString(pDX, IDC_DROPDOWN, typed); };
  ASSERT_TRUE(dialog.UpdateData(FALSE));
  CString shown;
  dialog.GetDlgItemText(IDC_DROPDOWN, shown);
  EXPECT_EQ(shown, typed);
  dialog.CheckRadioButton(IDC_RADIO_A, IDC_RADIO_C, 0);
  // Leaves no button of the group checked, which saves as -1 and so stays distinct from index 0.
  for (int id : {IDC_RADIO_A, IDC_RADIO_B, IDC_RADIO_C}) dialog.CheckDlgButton(id, BST_UNCHECKED);
  dialog.exchange = [&](CDataExchange* pDX) { DDX_Radio(pDX, IDC_RADIO_A, radio); };
  ASSERT_TRUE(dialog.UpdateData(TRUE));
  EXPECT_EQ(radio, -1);
}

TEST_F(DataExchangeTest, MaxCharsChecksSavedTextsAndLimitsTheEdit) {
  CString text = L"一二三四五";
  dialog.exchange = [&text](CDataExchange* pDX) {
    DDX_Text(pDX, IDC_TEXT, text);
    // Follows the DDX_ call for the same control, since a failing check selects the text of the
    // control prepared last.
    DDV_MaxChars(pDX, text, 4);
  };
  // While loading, DDV_MaxChars only sets the edit's limit, so five characters go in. The limit
  // doesn't shorten text that is already there, and the save after it finds five where four are
  // allowed.
  ASSERT_TRUE(dialog.UpdateData(FALSE));
  EXPECT_FALSE(dialog.UpdateData(TRUE));
  ASSERT_EQ(TestApp().m_prompts.size(), 1u);
  EXPECT_EQ(TestApp().m_prompts[0].text, L"请输入不超过 4 个字符。");
  EXPECT_EQ(dialog.SendDlgItemMessage(IDC_TEXT, EM_GETLIMITTEXT), 4);
}

TEST_F(DataExchangeTest, DdxControlAttachesOnceAndCallsPreSubclassWindow) {
  struct CCountingEdit : CEdit {
    int attached = 0;
    void PreSubclassWindow() override { ++attached; }
  } edit;
  dialog.exchange = [&edit](CDataExchange* pDX) { DDX_Control(pDX, IDC_TEXT, edit); };
  ASSERT_TRUE(dialog.UpdateData(FALSE));
  ASSERT_TRUE(dialog.UpdateData(TRUE));
  // The first exchange attaches the edit; the second finds it attached and leaves it alone.
  EXPECT_EQ(edit.attached, 1);
  EXPECT_EQ(dialog.GetDlgItem(IDC_TEXT), &edit);
  // The dialog belongs to the fixture and outlives edit, so its window is destroyed here, while
  // the detaching can still be seen.
  dialog.DestroyWindow();
  EXPECT_EQ(edit.m_hWnd, nullptr);  // detached with its window
}

// A dialog whose OnInitDialog ends it: Create fails and DoModal answers the result unshown.
class CEndingDialog : public CDialog {
 public:
  CEndingDialog() : CDialog(IDD_INIT_ENDS) {}
  bool shown = false;

 protected:
  BOOL OnInitDialog() override {
    CDialog::OnInitDialog();
    EndDialog(12);
    return TRUE;
  }
  // Keeps true once set, so a later message for hiding can't erase that the dialog was shown.
  afx_msg void OnShowWindow(BOOL bShow, UINT) { shown = shown || bShow; }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CEndingDialog, CDialog)
  ON_WM_SHOWWINDOW()
END_MESSAGE_MAP()

TEST(DialogTest, EndDialogDuringOnInitDialogEndsItUnshown) {
  CEndingDialog modeless;
  EXPECT_FALSE(modeless.Create(IDD_INIT_ENDS));
  EXPECT_EQ(modeless.m_hWnd, nullptr);
  CEndingDialog modal;
  EXPECT_EQ(modal.DoModal(), 12);
  EXPECT_FALSE(modal.shown);
  CDialog missing(4242);
  // There is no template 4242, and -1 reports that the dialog could not be created.
  EXPECT_EQ(missing.DoModal(), -1);
}

// OK runs the exchange; a check that fails keeps the modal dialog open.
class COkDialog : public CDialog {
 public:
  COkDialog() : CDialog(IDD_EXCHANGE_TEST) {}
  int value = 1;
  int attempts = 0;

 protected:
  BOOL OnInitDialog() override {
    CDialog::OnInitDialog();
    // Comes after the base class call, whose exchange writes the initial 1 into the control and
    // would overwrite this text.
    SetDlgItemText(IDC_INT, L"不是数字");
    // Posted and not sent, so that OK is handled by the modal loop after OnInitDialog has
    // returned.
    PostMessage(WM_COMMAND, IDOK);
    return TRUE;
  }
  void DoDataExchange(CDataExchange* pDX) override {
    DDX_Text(pDX, IDC_INT, value);
  }
  void OnOK() override {
    // The text is corrected before the base class runs the exchange, so the second attempt reads
    // 64 and ends the dialog.
    if (++attempts == 2) SetDlgItemText(IDC_INT, L"64");
    CDialog::OnOK();
    // After the first attempt the dialog is still open with its bad text; without a second OK the
    // modal loop would wait for input forever.
    if (attempts == 1) PostMessage(WM_COMMAND, IDOK);
  }
};

TEST(DialogTest, OkEndsTheModalLoopOnlyWhenTheExchangeSucceeds) {
  TestApp().m_prompts.clear();
  COkDialog dialog;
  EXPECT_EQ(dialog.DoModal(), IDOK);
  EXPECT_EQ(dialog.attempts, 2);
  EXPECT_EQ(dialog.value, 64);
  // Only the first attempt prompted.
  EXPECT_EQ(TestApp().m_prompts.size(), 1u);
}

}  // namespace
