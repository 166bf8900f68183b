// The control wrappers where they do more than send one message: texts longer than a first
// buffer, check boxes kept in the state image, owner-drawn lists measured through reflection, the
// header of a list, and the modal loop's end on WM_QUIT.
#include <afxcmn.h>
#include <afxext.h>
#include <afxwin.h>

#include <gtest/gtest.h>

#include "TestApp.h"

namespace {

struct ParentFixture : ::testing::Test {
  CWnd parent;
  void SetUp() override {
    ASSERT_TRUE(parent.CreateEx(0, nullptr, nullptr, WS_POPUP, 0, 0, 400, 300, nullptr, nullptr));
  }
};

TEST_F(ParentFixture, ListControlTextsAndCheckBoxes) {
  CListCtrl list;
  ASSERT_TRUE(list.Create(WS_CHILD | LVS_REPORT, CRect(0, 0, 300, 200), &parent, 5));
  list.SetExtendedStyle(LVS_EX_CHECKBOXES);
  ASSERT_EQ(list.InsertColumn(0, L"文件", LVCFMT_LEFT, 100), 0);
  ASSERT_EQ(list.InsertColumn(1, L"病毒名"), 1);
  EXPECT_EQ(list.GetHeaderCtrl()->GetItemCount(), 2);
  CString longText(L'病', 700);  // longer than the first buffer the text is read into
  ASSERT_EQ(list.InsertItem(0, longText), 0);
  ASSERT_EQ(list.InsertItem(1, L"二"), 1);
  ASSERT_TRUE(list.SetItemText(1, 1, L"Worm.AutoRun"));
  EXPECT_EQ(list.GetItemText(0, 0), longText);
  EXPECT_EQ(list.GetItemText(1, 1), CString(L"Worm.AutoRun"));
  EXPECT_EQ(list.GetItemText(1, 0), CString(L"二"));

  EXPECT_EQ(list.GetCheck(0), FALSE);  // check boxes start unchecked (state image 1)
  ASSERT_TRUE(list.SetCheck(0));
  EXPECT_EQ(list.GetCheck(0), TRUE);
  EXPECT_EQ(list.GetItemState(0, LVIS_STATEIMAGEMASK), static_cast<UINT>(INDEXTOSTATEIMAGEMASK(2)));
  ASSERT_TRUE(list.SetCheck(0, FALSE));
  EXPECT_EQ(list.GetItemState(0, LVIS_STATEIMAGEMASK), static_cast<UINT>(INDEXTOSTATEIMAGEMASK(1)));

  ASSERT_TRUE(list.SetItemData(1, 0x1234));
  EXPECT_EQ(list.GetItemData(1), 0x1234u);
  ASSERT_TRUE(list.SetItemState(1, LVIS_SELECTED, LVIS_SELECTED));
  EXPECT_EQ(list.GetNextItem(-1, LVNI_SELECTED), 1);
  EXPECT_TRUE(list.DeleteItem(0));
  EXPECT_EQ(list.GetItemCount(), 1);
}

TEST_F(ParentFixture, TreeControlTextsAndCheckBoxes) {
  CTreeCtrl tree;
  ASSERT_TRUE(tree.Create(WS_CHILD | TVS_CHECKBOXES | TVS_HASBUTTONS, CRect(0, 0, 200, 200), &parent, 6));
  HTREEITEM root = tree.InsertItem(L"我的电脑");
  CString longName(L'盘', 600);
  HTREEITEM child = tree.InsertItem(longName, root);
  ASSERT_NE(child, nullptr);
  EXPECT_EQ(tree.GetItemText(child), longName);
  EXPECT_EQ(tree.GetParentItem(child), root);
  EXPECT_EQ(tree.GetChildItem(root), child);
  EXPECT_TRUE(tree.ItemHasChildren(root));
  EXPECT_FALSE(tree.GetCheck(child));
  ASSERT_TRUE(tree.SetCheck(child));
  EXPECT_TRUE(tree.GetCheck(child));
  ASSERT_TRUE(tree.SetItemData(child, 99));
  EXPECT_EQ(tree.GetItemData(child), 99u);
  EXPECT_TRUE(tree.DeleteAllItems());
  EXPECT_EQ(tree.GetCount(), 0u);
}

// A list box whose PreSubclassWindow makes it owner-drawn fixed: the list box measures its
// one height while it is created, and the parent reflects that WM_MEASUREITEM to it.
class CMeasuredList : public CListBox {
 public:
  int measured = 0;
  void MeasureItem(LPMEASUREITEMSTRUCT lpMeasureItemStruct) override {
    ++measured;
    lpMeasureItemStruct->itemHeight = 27;
  }

 protected:
  void PreSubclassWindow() override { ModifyStyle(0, LBS_OWNERDRAWFIXED | LBS_HASSTRINGS); }
};

TEST_F(ParentFixture, AListBoxMeasuredWhileItIsCreated) {
  CMeasuredList list;
  ASSERT_TRUE(list.Create(WS_CHILD | WS_VISIBLE, CRect(0, 0, 100, 100), &parent, 7));
  EXPECT_EQ(list.measured, 1);
  list.AddString(L"一");
  list.AddString(L"二");
  EXPECT_EQ(list.measured, 1);  // fixed: one height for every row
  EXPECT_EQ(list.GetItemHeight(1), 27);
  CString text;
  list.GetText(1, text);
  EXPECT_EQ(text, CString(L"二"));
  BOOL outside = FALSE;
  EXPECT_EQ(list.ItemFromPoint(CPoint(5, 30), outside), 1u);
  EXPECT_FALSE(outside);
  list.ItemFromPoint(CPoint(5, 95), outside);
  EXPECT_TRUE(outside);
}

TEST_F(ParentFixture, ProgressSliderAndTabs) {
  CProgressCtrl progress;
  ASSERT_TRUE(progress.Create(WS_CHILD, CRect(0, 0, 100, 10), &parent, 8));
  progress.SetRange32(-50, 150);
  progress.SetPos(25);
  int lower = 0;
  int upper = 0;
  progress.GetRange(lower, upper);
  EXPECT_EQ(lower, -50);
  EXPECT_EQ(upper, 150);
  EXPECT_EQ(progress.GetPos(), 25);
  CSliderCtrl slider;
  ASSERT_TRUE(slider.Create(WS_CHILD, CRect(0, 20, 100, 40), &parent, 9));
  slider.SetRange(1, 3);
  slider.SetPos(7);  // clipped to the range
  EXPECT_EQ(slider.GetPos(), 3);
  CTabCtrl tabs;
  ASSERT_TRUE(tabs.Create(WS_CHILD, CRect(0, 50, 200, 80), &parent, 10));
  EXPECT_EQ(tabs.InsertItem(0, L"首页"), 0);
  EXPECT_EQ(tabs.InsertItem(1, L"设置"), 1);
  EXPECT_EQ(tabs.SetCurSel(1), 0);
  EXPECT_EQ(tabs.GetCurSel(), 1);
}

TEST_F(ParentFixture, ModalLoopsEndOnQuitAndPostItAgain) {
  CWnd modal;
  ASSERT_TRUE(modal.CreateEx(0, nullptr, nullptr, WS_POPUP, 0, 0, 10, 10, parent.m_hWnd, nullptr));
  ::PostQuitMessage(31);
  EXPECT_EQ(modal.RunModalLoop(), -1);
  MSG msg = {};
  ASSERT_TRUE(::PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
  EXPECT_EQ(msg.wParam, 31u);  // posted again with its exit code
  modal.PostMessage(WM_NULL);
  modal.EndModalLoop(4);
  EXPECT_EQ(modal.m_nModalResult, 4);
  EXPECT_FALSE(modal.ContinueModal());
}

}  // namespace
