// The win32 control item and the control factory in a real (hidden) host window, with the
// test factory's controls: the control made at the item's rectangle in the host's client area
// with the item's font and its element read, its id and font followed through the properties,
// layouts moving it, detaching and cloning, unknown types; the reuse map of a skin reload; and
// the process's factory replaced through the base class.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "FCCtrlFactory.h"
#include "FCPanelItemWIN32Ctrl.h"
#include "TestCtrlFactory.h"
#include "TestHelpers.h"

using uikittest::InstallTestCtrlFactory;
using uikittest::TestCtrlFactory;
using uikittest::TestEdit;
using uikittest::TestElement;
using uikittest::TestStatic;

namespace {

class Win32Ctrl : public ::testing::Test {
 protected:
  void SetUp() override {
    InstallTestCtrlFactory();
    ASSERT_TRUE(m_host.CreateEx(0, L"STATIC", L"", WS_POPUP, 0, 0, 400, 300, nullptr, nullptr));
    m_parent.SetPos(CPoint(10, 20));
  }
  void TearDown() override { m_host.DestroyWindow(); }

  // The item factory's item of the element, inside the parent item (at 10, 20), loaded.
  std::unique_ptr<FCPanelItemWIN32Ctrl> Load(const char* xml) {
    TestElement element(xml);
    std::unique_ptr<FCPanelItemBase> made(GetPanelItemFactory()->CreateItem(&m_host, element.Node()));
    std::unique_ptr<FCPanelItemWIN32Ctrl> item(dynamic_cast<FCPanelItemWIN32Ctrl*>(made.get()));
    if (!item) return item;
    made.release();
    item->SetParentItem(&m_parent);
    item->LoadAttributes(element.Node());
    return item;
  }

  // The control's window rectangle in the host's client coordinates.
  CRect PlaceOf(CWnd* control) {
    CRect rect;
    control->GetWindowRect(&rect);
    m_host.ScreenToClient(&rect);
    return rect;
  }

  static LONG FontHeightOf(CWnd* control) {
    LOGFONTW font = {};
    ::GetObjectW(reinterpret_cast<HFONT>(control->SendMessage(WM_GETFONT)), sizeof font, &font);
    return font.lfHeight;
  }

  CWnd m_host;
  FCPanelItemBase m_parent{&m_host};
};

// A type of the toolkit's own table, as the toolkit's controls enter theirs.
CWnd* MakeProbe(FCAttrNode* node, const RECT& rect, CWnd* parent, int id) {
  return FCCreateSkinnedControl<TestStatic>(
      node, [&](TestStatic* control) { return control->Create(L"", TestCtrlFactory::kStaticStyle, rect, parent, id); });
}
const BOOL kProbeRegistered = FCPanelItemWIN32Ctrl::CtrlFactory::RegisterType(L"toolkit_probe", MakeProbe);

// A factory that says when it is deleted.
class CountedFactory : public FCPanelItemWIN32Ctrl::CtrlFactory {
 public:
  explicit CountedFactory(int* deleted) : m_pDeleted(deleted) {}
  ~CountedFactory() override { ++*m_pDeleted; }

 private:
  int* m_pDeleted;
};

}  // namespace

TEST_F(Win32Ctrl, MakesItsControlAtItsPlaceWithItsFontAndElement) {
  auto item = Load(
      "<win32_ctrl x=\"5\" y=\"6\" width=\"80\" height=\"24\" ctrl_name=\"test_edit\" ctrl_id=\"1201\" "
      "font_px=\"-20\" border=\"1\" color_lt=\"255\"/>");
  ASSERT_NE(item, nullptr) << "the item factory knows win32_ctrl";
  auto* edit = dynamic_cast<TestEdit*>(item->GetControl());
  ASSERT_NE(edit, nullptr);
  EXPECT_EQ(::GetDlgItem(m_host.GetSafeHwnd(), 1201), edit->GetSafeHwnd());
  EXPECT_EQ(PlaceOf(edit), CRect(15, 26, 95, 50));
  // The control read its element before the factory returned it, and has the item's font.
  EXPECT_EQ(edit->GetBorder(), 1);
  EXPECT_EQ(edit->GetColorLT(), RGB(255, 0, 0));
  EXPECT_EQ(FontHeightOf(edit), -20);
  EXPECT_EQ(item->GetFont()->GetSafeHandle(), reinterpret_cast<HGDIOBJ>(edit->SendMessage(WM_GETFONT)));

  _variant_t value;
  ASSERT_TRUE(item->GetProperty(L"ctrl_name", &value));
  EXPECT_EQ(std::wstring(_bstr_t(value)), L"test_edit");
  ASSERT_TRUE(item->GetProperty(L"ctrl_id", &value));
  EXPECT_EQ(V_I4(&value), 1201);

  // The id follows at once; a new type name is only stored; a new font reaches the control.
  ASSERT_TRUE(item->SetProperty(L"ctrl_id", _variant_t(1300L)));
  EXPECT_EQ(edit->GetDlgCtrlID(), 1300);
  ASSERT_TRUE(item->SetProperty(L"ctrl_name", _variant_t(L"test_static")));
  EXPECT_EQ(item->GetControl(), edit);
  EXPECT_EQ(std::wstring(item->GetCtrlName()), L"test_static");
  ASSERT_TRUE(item->SetProperty(L"font_px", _variant_t(L"-30")));
  EXPECT_EQ(FontHeightOf(edit), -30);
  ASSERT_TRUE(item->GetProperty(L"font_px", &value));
  EXPECT_EQ(V_I4(&value), -30);

  // Layouts and repositioning move it to the item's rectangle.
  item->SetModes(0, 1, 0, 1);
  item->Layout(130, 100, 100, 100);
  EXPECT_EQ(PlaceOf(edit), CRect(45, 26, 155, 50));
  ASSERT_TRUE(item->SetProperty(L"y", _variant_t(40L)));
  item->RepositionControls();
  EXPECT_EQ(PlaceOf(edit), CRect(45, 60, 155, 84));

  // The control paints itself: the item marks nothing of the window's shape.
  FCObjImage mask;
  ASSERT_TRUE(mask.Create(200, 100, 32));
  item->PaintRegionMask(&mask);
  EXPECT_EQ(mask.GetBits(50, 70)[3], 0);
}

TEST_F(Win32Ctrl, TypesCompareExactlyAndFallBackToTheToolkit) {
  // The test factory passes the names it lacks to the toolkit's table.
  auto probe = Load("<win32_ctrl width=\"30\" height=\"20\" ctrl_id=\"76\" ctrl_name=\"toolkit_probe\" fillvalue=\"255\"/>");
  auto* made = dynamic_cast<TestStatic*>(probe->GetControl());
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->GetFillColor(), RGB(255, 0, 0));

  for (const char* type : {"Toolkit_probe", "Test_Edit", "test_edit ", "Button", ""}) {
    const std::string xml =
        std::string("<win32_ctrl width=\"30\" height=\"20\" ctrl_id=\"77\" ctrl_name=\"") + type + "\"/>";
    auto item = Load(xml.c_str());
    EXPECT_EQ(item->GetControl(), nullptr) << type;
    EXPECT_EQ(::GetDlgItem(m_host.GetSafeHwnd(), 77), nullptr) << type;
    item->Layout(50, 50, 40, 40);
    item->RepositionControls();
    ASSERT_TRUE(item->SetProperty(L"ctrl_id", _variant_t(78L)));
    ASSERT_TRUE(item->SetProperty(L"font_px", _variant_t(-17L)));
    _variant_t height;
    ASSERT_TRUE(item->GetProperty(L"font_px", &height));
    EXPECT_EQ(V_I4(&height), -17) << type;
  }
}

TEST_F(Win32Ctrl, DetachedControlsOutliveTheItemAndHostedOnesDieWithIt) {
  auto hosted = Load("<win32_ctrl width=\"30\" height=\"20\" ctrl_name=\"test_static\" ctrl_id=\"5\"/>");
  const HWND hostedWindow = hosted->GetControl()->GetSafeHwnd();
  hosted.reset();
  EXPECT_FALSE(::IsWindow(hostedWindow));

  auto item = Load("<win32_ctrl width=\"30\" height=\"20\" ctrl_name=\"test_static\" ctrl_id=\"6\"/>");
  CWnd* control = item->GetControl();
  FCDetachedControlList detached;
  item->DetachControls(&detached);
  ASSERT_EQ(detached.size(), 1u);
  EXPECT_EQ(detached[0].pWnd, control);
  EXPECT_EQ(std::wstring(detached[0].type), L"test_static");
  EXPECT_EQ(item->GetControl(), nullptr);
  item->DetachControls(&detached);
  EXPECT_EQ(detached.size(), 1u);
  item.reset();
  EXPECT_TRUE(::IsWindow(control->GetSafeHwnd()));
  delete control;
}

TEST_F(Win32Ctrl, ClonesMakeTheirOwnControl) {
  auto item = Load("<win32_ctrl x=\"2\" y=\"3\" width=\"40\" height=\"20\" ctrl_name=\"test_edit\" ctrl_id=\"9\" "
                   "font_px=\"-22\"/>");
  TestElement element("<win32_ctrl/>");
  std::unique_ptr<FCPanelItemBase> clone = item->Clone(&m_host, element.Node());
  auto* copy = static_cast<FCPanelItemWIN32Ctrl*>(clone.get());
  ASSERT_NE(copy->GetControl(), nullptr);
  EXPECT_NE(copy->GetControl(), item->GetControl());
  EXPECT_NE(dynamic_cast<TestEdit*>(copy->GetControl()), nullptr);
  EXPECT_EQ(copy->GetControl()->GetDlgCtrlID(), 9);
  EXPECT_EQ(copy->GetParentItem(), nullptr);
  EXPECT_EQ(PlaceOf(copy->GetControl()), CRect(2, 3, 42, 23));
  EXPECT_EQ(FontHeightOf(copy->GetControl()), -22);

  auto empty = Load("<win32_ctrl width=\"40\" height=\"20\" ctrl_name=\"none\"/>");
  std::unique_ptr<FCPanelItemBase> emptyClone = empty->Clone(&m_host, element.Node());
  EXPECT_EQ(static_cast<FCPanelItemWIN32Ctrl*>(emptyClone.get())->GetControl(), nullptr);
}

TEST_F(Win32Ctrl, ReusesWaitingControlsOfTheSameIdAndType) {
  FCPanelItemWIN32Ctrl::CtrlFactory* factory = GetCtrlFactory();
  TestElement first("<win32_ctrl border=\"0\"/>"), second("<win32_ctrl border=\"1\"/>");
  const RECT rect = {0, 0, 50, 20};
  std::unique_ptr<CWnd> edit(factory->CreateControl(first.Node(), rect, &m_host, L"test_edit", 5));
  ASSERT_NE(edit, nullptr);
  edit->SetWindowText(L"typed");

  // Outside a reload a waiting control is not taken.
  factory->AddReusable({{edit.get(), L"test_edit"}});
  std::unique_ptr<CWnd> fresh(factory->CreateControl(first.Node(), rect, &m_host, L"test_edit", 5));
  EXPECT_NE(fresh.get(), edit.get());
  fresh.reset();
  factory->Clear();

  // Same id and type: the same control, with its text, after reading the new element.
  factory->BeginReuse();
  factory->AddReusable({{edit.get(), L"test_edit"}, {edit.get(), L"test_static"}});
  EXPECT_EQ(factory->GetReusableCount(), 1u);
  CWnd* reused = factory->CreateControl(second.Node(), rect, &m_host, L"test_edit", 5);
  EXPECT_EQ(reused, edit.get());
  EXPECT_EQ(static_cast<TestEdit*>(reused)->GetBorder(), 1);
  CString text;
  reused->GetWindowText(text);
  EXPECT_EQ(std::wstring(text), L"typed");
  EXPECT_EQ(factory->GetReusableCount(), 0u);
  factory->EndReuse();

  // Another type, or another id: a new control; the old window stays, and its entry is
  // forgotten when the last reload ends.
  factory->BeginReuse();
  factory->BeginReuse();
  factory->AddReusable({{edit.get(), L"test_edit"}});
  std::unique_ptr<CWnd> other(factory->CreateControl(first.Node(), rect, &m_host, L"test_static", 5));
  std::unique_ptr<CWnd> moved(factory->CreateControl(first.Node(), rect, &m_host, L"test_edit", 6));
  EXPECT_NE(dynamic_cast<TestStatic*>(other.get()), nullptr);
  EXPECT_NE(moved.get(), edit.get());
  EXPECT_TRUE(::IsWindow(edit->GetSafeHwnd()));
  factory->EndReuse();
  EXPECT_TRUE(factory->IsReusing());
  EXPECT_EQ(factory->GetReusableCount(), 1u);
  factory->EndReuse();
  EXPECT_FALSE(factory->IsReusing());
  EXPECT_EQ(factory->GetReusableCount(), 0u);
  factory->EndReuse();
  EXPECT_FALSE(factory->IsReusing());
}

TEST_F(Win32Ctrl, AReusedControlMovesToItsNewPlace) {
  auto item = Load("<win32_ctrl x=\"5\" y=\"5\" width=\"60\" height=\"20\" ctrl_name=\"test_edit\" ctrl_id=\"31\"/>");
  CWnd* edit = item->GetControl();
  FCDetachedControlList detached;
  item->DetachControls(&detached);
  item.reset();
  FCPanelItemWIN32Ctrl::CtrlFactory* factory = GetCtrlFactory();
  factory->BeginReuse();
  factory->AddReusable(detached);
  auto reloaded = Load("<win32_ctrl x=\"50\" y=\"60\" width=\"70\" height=\"22\" ctrl_name=\"test_edit\" ctrl_id=\"31\"/>");
  factory->EndReuse();
  EXPECT_EQ(reloaded->GetControl(), edit);
  EXPECT_EQ(PlaceOf(edit), CRect(60, 80, 130, 102));
}

TEST(CtrlFactoryHolder, DeletesReplacedFactoriesThroughTheBase) {
  int deleted = 0;
  SetCtrlFactory(std::make_unique<CountedFactory>(&deleted));
  FCPanelItemWIN32Ctrl::CtrlFactory* first = GetCtrlFactory();
  EXPECT_NE(dynamic_cast<CountedFactory*>(first), nullptr);
  // The current one handed in again, or none: nothing changes.
  SetCtrlFactory(std::unique_ptr<FCPanelItemWIN32Ctrl::CtrlFactory>(first));
  SetCtrlFactory(nullptr);
  EXPECT_EQ(GetCtrlFactory(), first);
  EXPECT_EQ(deleted, 0);
  InstallTestCtrlFactory();
  EXPECT_EQ(deleted, 1);
  EXPECT_NE(dynamic_cast<TestCtrlFactory*>(GetCtrlFactory()), nullptr);
}
