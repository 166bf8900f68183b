// The program's controls in their skinned test dialog (Controls.xml): every type made by the
// program's factory from the skin, the one whose type differs only in case left to the toolkit
// (which knows no such type), the hidden place holder, the GIF pictures found through the
// custom entry and the skin in turn and playing, and the update mode text that follows the
// setting.
#include <gtest/gtest.h>

#include <memory>

#include "ControlsDialog.h"
#include "FCPanelListBox.h"
#include "FCPanelListCtrl.h"
#include "FCSkinUIManager.h"
#include "ListBoxUninstall.h"
#include "MySliderCtrl.h"
#include "PictureEx.h"
#include "RunValues.h"
#include "TabButton.h"
#include "TestHelpers.h"
#include "WndGuardItem.h"
#include "WndIcoTextButton.h"
#include "WndLinkButton.h"
#include "WndSettingButton.h"
#include "WndUpdateButton.h"
#include "WndUpdateTypeShow.h"

using namespace controlstest;

namespace {

class ControlsDialog : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    ASSERT_TRUE(SelectControlsSkin(ControlsSkinRoot()));
    s_dialog = new CControlsDialog;
    ASSERT_TRUE(s_dialog->Create(CControlsDialog::IDD));
    s_dialog->ShowWindow(SW_SHOW);
    s_dialog->UpdateWindow();
  }
  static void TearDownTestSuite() {
    if (s_dialog) s_dialog->DestroyWindow();
    delete s_dialog;
    s_dialog = nullptr;
  }

  template <class T>
  static T* Control(int id) {
    return dynamic_cast<T*>(s_dialog->GetDlgItem(id));
  }

  static CControlsDialog* s_dialog;
};

CControlsDialog* ControlsDialog::s_dialog = nullptr;

}  // namespace

TEST_F(ControlsDialog, TheSkinMakesEveryProgramTypeAndLeavesOtherNamesToTheToolkit) {
  EXPECT_NE(Control<CWndGuardItem>(kGuardOn), nullptr);
  EXPECT_NE(Control<CWndGuardItem>(kGuardOff), nullptr);
  EXPECT_NE(Control<CMySliderCtrl>(kSlider), nullptr);
  EXPECT_NE(Control<CWndIcoTextButton>(kIconLabel), nullptr);
  EXPECT_NE(Control<CWndLinkButton>(kLink), nullptr);
  EXPECT_NE(Control<WndUpdateTypeShow>(kUpdateMode), nullptr);
  EXPECT_NE(Control<CWndUpdateButton>(kUpdateButton), nullptr);
  EXPECT_NE(Control<CTabButton>(kTabScan), nullptr);
  EXPECT_NE(Control<CWndSettingButton>(kSettingGeneral), nullptr);
  EXPECT_NE(Control<CComboBox>(kCombo), nullptr);
  EXPECT_NE(Control<FCPanelListCtrl>(kList), nullptr);
  EXPECT_NE(Control<CListCtrl>(kSafeList), nullptr);
  EXPECT_NE(Control<CListBoxUninstall>(kUninstallList), nullptr);
  EXPECT_NE(Control<CPictureEx>(kGifSkin), nullptr);
  // "Link_Button" is not "link_button", and the toolkit has no such type: no control.
  EXPECT_EQ(s_dialog->GetDlgItem(kWrongCase), nullptr);
  // The place holder keeps its id and never shows.
  CButton* holder = Control<CButton>(kHolder);
  ASSERT_NE(holder, nullptr);
  EXPECT_FALSE(holder->IsWindowVisible());
  // The second guard item was never set: off.
  EXPECT_FALSE(Control<CWndGuardItem>(kGuardOff)->GetGuardState());
  EXPECT_TRUE(Control<CWndGuardItem>(kGuardOn)->GetGuardState());
}

TEST_F(ControlsDialog, AGifIsTakenFromTheFirstFinderWhoseFileLoads) {
  // Only the custom entry has it.
  CPictureEx* custom = Control<CPictureEx>(kGifCustom);
  ASSERT_NE(custom, nullptr);
  EXPECT_TRUE(custom->IsGif());
  EXPECT_GT(custom->GetFrames().size(), 1u);
  // The custom entry's file is damaged: the skin's is shown.
  CPictureEx* skin = Control<CPictureEx>(kGifSkin);
  ASSERT_NE(skin, nullptr);
  EXPECT_TRUE(skin->IsGif());
  EXPECT_EQ(skin->GetFrames().size(), custom->GetFrames().size());
  EXPECT_EQ(skin->GetSize().cx, 48);
  // Neither has it: the control stays empty.
  CPictureEx* missing = Control<CPictureEx>(kGifMissing);
  ASSERT_NE(missing, nullptr);
  EXPECT_FALSE(missing->IsGif());
  EXPECT_TRUE(missing->GetFrames().empty());
  EXPECT_EQ(missing->GetMemDC(), nullptr);
  // The shown one plays: its frame moves on.
  const int first = skin->GetCurrentFrame();
  EXPECT_TRUE(uikittest::PumpMessagesUntil([&] { return skin->GetCurrentFrame() != first; }, 3000));
}

TEST_F(ControlsDialog, TheUpdateModeTextFollowsTheSettingWhenItPaints) {
  WndUpdateTypeShow* mode = Control<WndUpdateTypeShow>(kUpdateMode);
  ASSERT_NE(mode, nullptr);
  const struct {
    int setting;
    const wchar_t* text;
  } cases[] = {{0, L"自动升级"}, {1, L"手动升级"}, {2, L"每天定时升级"}, {3, L""}, {-1, L""}};
  for (const auto& c : cases) {
    GetAppSettings().m_nUpdateMode = c.setting;
    mode->RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    CString text;
    mode->GetWindowText(text);
    EXPECT_EQ(text, CString(c.text)) << c.setting;
  }
  GetAppSettings().m_nUpdateMode = 2;
}
